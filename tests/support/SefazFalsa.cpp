/*
 * Scripts a fake tax service on top of a TLS test server: it writes an endpoint table whose URLs
 * lead to that server, and queues the answers the server is to give. Url and Enfileirar build the
 * same "/authority/service" path, which is what ties a table entry to its scripted answer. The
 * public queueing methods wrap a body or a failure mode in a RespostaRoteirizada and end in
 * Enfileirar, which picks the queue for one path or the common one. The static helpers build SOAP
 * answers, pull elements out of request bodies and convert gzip in Base64.
 */
#include "SefazFalsa.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <zlib.h>

namespace kalvo::teste {

namespace {
// Each name becomes a table section for both models and both environments, so one added here gets
// its sections without further changes.
const QStringList& Autoridades()
{
    static const QStringList lista = {
        QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AP"), QStringLiteral("AM"), QStringLiteral("BA"),
        QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"), QStringLiteral("GO"), QStringLiteral("MA"),
        QStringLiteral("MT"), QStringLiteral("MS"), QStringLiteral("MG"), QStringLiteral("PA"), QStringLiteral("PB"),
        QStringLiteral("PR"), QStringLiteral("PE"), QStringLiteral("PI"), QStringLiteral("RJ"), QStringLiteral("RN"),
        QStringLiteral("RS"), QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("SC"), QStringLiteral("SP"),
        QStringLiteral("SE"), QStringLiteral("TO"), QStringLiteral("SVRS"), QStringLiteral("SVAN"),
        QStringLiteral("SVC-AN"), QStringLiteral("SVC-RS"), QStringLiteral("AN")};
    return lista;
}
const QStringList& Servicos()
{
    static const QStringList lista = {
        QStringLiteral("NfeStatusServico"),    QStringLiteral("NfeAutorizacao"),   QStringLiteral("NfeRetAutorizacao"),
        QStringLiteral("NfeConsultaProtocolo"), QStringLiteral("NfeInutilizacao"), QStringLiteral("NfeConsultaCadastro"),
        QStringLiteral("RecepcaoEvento"),      QStringLiteral("EventoEPEC")};
    return lista;
}
// Services whose layouts have versions of their own; every section lists them too.
const QList<std::pair<QString, QString>>& ServicosDeVersaoPropria()
{
    static const QList<std::pair<QString, QString>> lista = {
        {QStringLiteral("NFeDistribuicaoDFe"), QStringLiteral("1.01")},
        {QStringLiteral("AdministrarCSCNFCe"), QStringLiteral("1.00")},
        {QStringLiteral("NFCeListagemChaves"), QStringLiteral("1.00")},
        {QStringLiteral("NFCeDownloadXML"), QStringLiteral("1.00")}};
    return lista;
}
// These states get a "Usar" line in place of URLs, so the table holds no address under /AC/ or
// /RJ/.
bool ServidoPeloSVRS(const QString& a)
{
    return a == QLatin1String("AC") || a == QLatin1String("RJ");
}
// The prefix covers SVRS, SVAN, SVC-AN and SVC-RS; no state code in the list begins with SV.
bool NoSegundoHost(const QString& a)
{
    return a.startsWith(QLatin1String("SV")) || a == QLatin1String("AN");
}
} // namespace

SefazFalsa::SefazFalsa(const QByteArray& certPem, const QByteArray& chavePem, const QByteArray& caClientesPem)
    : FServidor(certPem, chavePem, caClientesPem)
{
}

QString SefazFalsa::Url(const QString& Autoridade, const QString& Servico) const
{
    return QStringLiteral("https://%1:%2/%3/%4")
        .arg(NoSegundoHost(Autoridade) ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost"))
        .arg(FServidor.porta())
        .arg(Autoridade, Servico);
}

// Builds the whole table in memory and returns the path of the file written. The port comes from
// the running server, so the table fits this object alone.
QString SefazFalsa::EscreverIniServicos(const QString& extra, const QString& linhasDasSecoes)
{
    QString ini;
    for (const QString& modelo : {QStringLiteral("NFe"), QStringLiteral("NFCe")})
        for (const QString& amb : {QStringLiteral("P"), QStringLiteral("H")})
            for (const QString& a : Autoridades()) {
                // Gives headers such as [NFe_SP_H]; the "Usar" value below must follow the same
                // model, authority, environment order to name a real section.
                ini += QStringLiteral("[%1_%2_%3]\n").arg(modelo, a, amb);
                if (ServidoPeloSVRS(a)) {
                    ini += QStringLiteral("Usar=%1_SVRS_%2\n\n").arg(modelo, amb);
                    continue;
                }
                // Inserted as it stands, so the text must end in a newline or the first service
                // key would run into its last line. Sections that only carry "Usar" do not get it.
                ini += linhasDasSecoes;
                for (const QString& s : Servicos())
                    for (const QString& v : {QStringLiteral("3.10"), QStringLiteral("4.00")})
                        ini += QStringLiteral("%1_%2=%3\n").arg(s, v, Url(a, s));
                for (const auto& [s, v] : ServicosDeVersaoPropria())
                    ini += QStringLiteral("%1_%2=%3\n").arg(s, v, Url(a, s));
                ini += QLatin1Char('\n');
            }
    ini += extra;
    // The name is fixed, so a second call replaces the table written by the first. The file lives
    // in the temporary folder and goes away with this object.
    const QString nome = FPasta.filePath(QStringLiteral("servicos.ini"));
    QFile f(nome);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(ini.toUtf8());
    return nome;
}

// The document goes in unescaped and must already be well-formed XML without a declaration of its
// own. Both values are put in by one arg call, so a "%1" inside the document stays as it is.
QByteArray SefazFalsa::RespostaSoap(const QString& resultado, const QString& documento)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                          "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><%1 "
                          "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/x\">%2</%1></soap:Body></soap:Envelope>")
        .arg(resultado, documento)
        .toUtf8();
}

// Matches on the text without parsing XML. The namespace prefix is optional in both tags, and the
// name must be followed by a space or ">", so nfeDadosMsg does not match a longer name that begins
// the same way. The dot has to match newlines as well, since the content may span lines.
QByteArray SefazFalsa::ConteudoDe(const QByteArray& corpo, const QByteArray& elemento)
{
    const QRegularExpression re(QStringLiteral("<(?:[\\w.-]+:)?%1(?:\\s[^>]*)?>(.*)</(?:[\\w.-]+:)?%1>")
                                    .arg(QString::fromLatin1(elemento)),
                                QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(QString::fromUtf8(corpo));
    return m.hasMatch() ? m.captured(1).toUtf8() : QByteArray();
}

QByteArray SefazFalsa::Descompactar(const QByteArray& base64)
{
    const QByteArray gz = QByteArray::fromBase64(base64.trimmed());
    z_stream z{};
    // 15 is the largest window, and the added 16 makes zlib insist on a gzip header; plain zlib or
    // raw deflate data ends in an error and so in an empty result.
    if (inflateInit2(&z, 15 + 16) != Z_OK) // gzip only
        return {};
    QByteArray saida;
    char bloco[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.constData()));
    z.avail_in = uInt(gz.size());
    int r = Z_OK;
    // Each turn drains one block: 40000 bytes of output come as 16384, 16384 and 7232. Truncated
    // or empty input ends the loop with an error code because inflate can make no more progress.
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(bloco);
        z.avail_out = sizeof bloco;
        r = inflate(&z, Z_NO_FLUSH);
        saida.append(bloco, int(sizeof bloco - z.avail_out));
    }
    inflateEnd(&z);
    // Only a stream that reached its end counts; partial output is thrown away.
    return r == Z_STREAM_END ? saida : QByteArray();
}

QByteArray SefazFalsa::Compactar(const QByteArray& dados)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // Sized for the worst case, so that the single deflate call below can finish the stream.
    QByteArray saida(int(deflateBound(&z, uLong(dados.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = uInt(saida.size());
    const int r = deflate(&z, Z_FINISH);
    // Cuts the buffer to the bytes really written, or the Base64 would carry trailing zeros.
    saida.resize(int(z.total_out));
    deflateEnd(&z);
    return r == Z_STREAM_END ? saida.toBase64() : QByteArray();
}

namespace {
// For answers that are a behaviour and not a body; the other fields keep their defaults.
RespostaRoteirizada DoModo(RespostaRoteirizada::Modo modo)
{
    RespostaRoteirizada r;
    r.modo = modo;
    return r;
}
RespostaRoteirizada Corpo(const QByteArray& corpo, int status)
{
    RespostaRoteirizada r;
    r.status = status;
    r.corpo = corpo;
    return r;
}
} // namespace

// An empty authority selects the common queue, and the service is then ignored. Otherwise the key
// must equal the path that Url writes, or the scripted answer would not belong to the address in
// the table.
void SefazFalsa::Enfileirar(const QString& Autoridade, const QString& Servico, const RespostaRoteirizada& resposta)
{
    if (Autoridade.isEmpty())
        FServidor.Roteirizar(resposta);
    else
        FServidor.Roteirizar(QStringLiteral("/%1/%2").arg(Autoridade, Servico).toUtf8(), resposta);
}

// Takes a ready-made answer, for cases that need more than a body with a status or a bare mode.
void SefazFalsa::Roteirizar(const QString& Autoridade, const QString& Servico, const RespostaRoteirizada& resposta)
{
    Enfileirar(Autoridade, Servico, resposta);
}

// The empty pair in these four sends the answer to the common queue.
void SefazFalsa::Responder(const QByteArray& corpo, int status) { Enfileirar({}, {}, Corpo(corpo, status)); }
void SefazFalsa::Silenciar() { Enfileirar({}, {}, DoModo(RespostaRoteirizada::Silenciar)); }
void SefazFalsa::Resetar() { Enfileirar({}, {}, DoModo(RespostaRoteirizada::Resetar)); }
void SefazFalsa::ResponderInvalido() { Enfileirar({}, {}, DoModo(RespostaRoteirizada::Invalida)); }

void SefazFalsa::Responder(const QString& Autoridade, const QString& Servico, const QByteArray& corpo, int status)
{
    Enfileirar(Autoridade, Servico, Corpo(corpo, status));
}
void SefazFalsa::Silenciar(const QString& Autoridade, const QString& Servico)
{
    Enfileirar(Autoridade, Servico, DoModo(RespostaRoteirizada::Silenciar));
}
void SefazFalsa::Resetar(const QString& Autoridade, const QString& Servico)
{
    Enfileirar(Autoridade, Servico, DoModo(RespostaRoteirizada::Resetar));
}
void SefazFalsa::ResponderInvalido(const QString& Autoridade, const QString& Servico)
{
    Enfileirar(Autoridade, Servico, DoModo(RespostaRoteirizada::Invalida));
}

} // namespace kalvo::teste
