/*
 * Turns each SAT command into a request to the Integrador. The command methods build a list of
 * "name=value" parameters and hand it to Comando, which fills in the shared integrator object,
 * sends the request and returns the answer as Windows-1252 bytes. The payment exchanges go through
 * NoComando instead, which opens and closes the owner's command state around the integrator call
 * and returns a typed answer. The object holds only a reference to the integrator and swaps two of
 * its handlers for its own lifetime, so the integrator must outlive it.
 */
#include "sat/backends/KvSATMFe.h"

#include "base/Cp1252.h"
#include "sat/integrator/KvVFPe.h"

namespace kalvo {

namespace {

// Runs in the constructor's initialiser list, where the reference member has to be bound. With no
// integrator it throws before any handler has been replaced.
TKvIntegrador& IntegradorDoDono(TKvSATDono& dono)
{
    TKvIntegrador* i = dono.Integrador();
    if (!i)
        throw EKvSATErro(QStringLiteral("Componente KvIntegrador não atribuido a KvSAT"));
    return *i;
}

QString Par(const char* nome, const QString& valor)
{
    return QLatin1String(nome) + QLatin1Char('=') + valor;
}

QString Latin1(const QByteArray& b)
{
    return QString::fromLatin1(b);
}

// The component hands sale data as UTF-8 XML; anything else is read as the 8-bit text it is.
QString TextoDosDados(const QByteArray& b)
{
    // Invalid UTF-8 decodes to the replacement character, which serves as the test: "São" as bytes
    // 53 C3 A3 6F decodes cleanly, while 53 E3 6F does not and is read as Windows-1252.
    const QString utf8 = QString::fromUtf8(b);
    return utf8.contains(QChar::ReplacementCharacter) ? DeCp1252(b) : utf8;
}

QString CDATA(const QByteArray& dados)
{
    return QStringLiteral("<![CDATA[") + PrepararTextoCDATA(TextoDosDados(dados)) + QStringLiteral("]]>");
}

} // namespace

QString PrepararTextoCDATA(const QString& texto)
{
    QString r = texto;
    r.remove(u'\r');
    r.remove(u'\n');
    // One pass only halves a run, so it repeats: four blanks become two, then one.
    while (r.contains(QLatin1String("  ")))
        r.replace(QLatin1String("  "), QLatin1String(" "));
    // Comes last because it matches exactly one blank: "<a>   <b>" must first shrink to "<a> <b>"
    // before it can close up to "<a><b>". An element holding only blanks ends up empty too.
    r.replace(QLatin1String("> <"), QLatin1String("><"));
    return r;
}

TKvSATMFe_integrador_XML::TKvSATMFe_integrador_XML(TKvSATDono& dono)
    : TKvSATClass(dono), integrador_(IntegradorDoDono(dono))
{
    modeloStr_ = QStringLiteral("MFe_Integrador_XML");
    // The current handlers are saved before being replaced, so that the destructor can put them
    // back.
    sessaoAnterior_ = integrador_.OnGetNumeroSessao;
    logAnterior_ = integrador_.OnGravarLog;
    // Each Integrador command, and its file name, carries the SAT session.
    integrador_.OnGetNumeroSessao = [this](int& n) { n = GetnumeroSessao(); };
    // Sends the integrator's log lines to the owner's log and marks them as handled. Both handlers
    // capture this, so they must not stay installed after the object is gone.
    integrador_.OnGravarLog = [this](const QString& linha, bool& tratado) {
        dono_.DoLog(linha);
        tratado = true;
    };
}

TKvSATMFe_integrador_XML::~TKvSATMFe_integrador_XML()
{
    // Two back ends on one integrator must be destroyed in reverse order of creation, or the
    // handlers of one already destroyed would be put back.
    integrador_.OnGetNumeroSessao = sessaoAnterior_;
    integrador_.OnGravarLog = logAnterior_;
}

QString TKvSATMFe_integrador_XML::Codigo()
{
    return Latin1(GetcodigoDeAtivacao());
}

QByteArray TKvSATMFe_integrador_XML::Comando(const QString& metodo, const QStringList& parametros)
{
    // The same integrator object serves every command, so it is cleared before the new fields are
    // set.
    integrador_.Clear();
    integrador_.NomeComponente = QStringLiteral("MF-e");
    integrador_.NomeMetodo = metodo;
    integrador_.Parametros = parametros;
    return ParaCp1252(integrador_.Enviar(true));
}

QByteArray TKvSATMFe_integrador_XML::AssociarAssinatura(const QByteArray& CNPJvalue, const QByteArray& assinaturaCNPJs)
{
    return Comando(QStringLiteral("AssociarAssinatura"),
                   {Par("codigoDeAtivacao", Codigo()), Par("cnpjValue", Latin1(CNPJvalue)),
                    Par("assinaturaCNPJs", Latin1(assinaturaCNPJs))});
}

QByteArray TKvSATMFe_integrador_XML::AtivarSAT(int subComando, const QByteArray& CNPJ, int cUF)
{
    // The method name sent can differ from the C++ one. The ending is "MFe" here but "MFE" for the
    // network and operational status commands; the strings go out exactly as written.
    return Comando(QStringLiteral("AtivarMFe"),
                   {Par("subComando", QString::number(subComando)), Par("codigoDeAtivacao", Codigo()),
                    Par("CNPJ", Latin1(CNPJ)), Par("cUF", QString::number(cUF))});
}

QByteArray TKvSATMFe_integrador_XML::AtualizarSoftwareSAT()
{
    return Comando(QStringLiteral("AtualizarSoftwareMFe"), {Par("codigoDeAtivacao", Codigo())});
}

QByteArray TKvSATMFe_integrador_XML::BloquearSAT()
{
    return Comando(QStringLiteral("BloquearMFe"), {Par("codigoDeAtivacao", Codigo())});
}

QByteArray TKvSATMFe_integrador_XML::CancelarUltimaVenda(const QByteArray& chave, const QByteArray& dadosCancelamento)
{
    // Only the ASCII digits of the key are sent, so "CFe3512" goes out as "3512".
    QString digitos;
    for (const char c : chave)
        if (c >= '0' && c <= '9')
            digitos += QLatin1Char(c);
    return Comando(QStringLiteral("CancelarUltimaVenda"), {Par("codigoDeAtivacao", Codigo()), Par("chave", digitos),
                                                           Par("dadosCancelamento", CDATA(dadosCancelamento))});
}

QByteArray TKvSATMFe_integrador_XML::ComunicarCertificadoICPBRASIL(const QByteArray& certificado)
{
    return Comando(QStringLiteral("ComunicarCertificadoICPBRASIL"),
                   {Par("codigoDeAtivacao", Codigo()), Par("certificado", Latin1(certificado))});
}

QByteArray TKvSATMFe_integrador_XML::ConfigurarInterfaceDeRede(const QByteArray& dadosConfiguracao)
{
    // Built without the CDATA helper because "|||" has to follow the prepared text inside the
    // section: "x" becomes "<![CDATA[x|||]]>".
    return Comando(
        QStringLiteral("ConfigurarInterfaceDeRedeMFE"),
        {Par("codigoDeAtivacao", Codigo()),
         Par("dadosConfiguracao", QStringLiteral("<![CDATA[") + PrepararTextoCDATA(TextoDosDados(dadosConfiguracao))
                                      + QStringLiteral("|||]]>"))});
}

QByteArray TKvSATMFe_integrador_XML::ConsultarNumeroSessao(int cNumeroDeSessao)
{
    return Comando(QStringLiteral("ConsultarNumeroSessao"),
                   {Par("codigoDeAtivacao", Codigo()), Par("cNumeroDeSessao", QString::number(cNumeroDeSessao))});
}

QByteArray TKvSATMFe_integrador_XML::ConsultarSAT()
{
    // The one command sent with an empty parameter list, without even the activation code.
    return Comando(QStringLiteral("ConsultarMFe"), {});
}

QByteArray TKvSATMFe_integrador_XML::ConsultarStatusOperacional()
{
    return Comando(QStringLiteral("ConsultarStatusOperacionalMFE"), {Par("codigoDeAtivacao", Codigo())});
}

QByteArray TKvSATMFe_integrador_XML::DesbloquearSAT()
{
    return Comando(QStringLiteral("DesbloquearMFe"), {Par("codigoDeAtivacao", Codigo())});
}

QByteArray TKvSATMFe_integrador_XML::EnviarDadosVenda(const QByteArray& dadosVenda)
{
    // nrDocumento is filled from GetnumeroSessao, the same source that the integrator's session
    // handler uses.
    return Comando(QStringLiteral("EnviarDadosVenda"),
                   {Par("codigoDeAtivacao", Codigo()), Par("dadosVenda", CDATA(dadosVenda)),
                    Par("nrDocumento", QString::number(GetnumeroSessao()))});
}

QByteArray TKvSATMFe_integrador_XML::ExtrairLogs()
{
    return Comando(QStringLiteral("ExtrairLogs"), {Par("codigoDeAtivacao", Codigo())});
}

QByteArray TKvSATMFe_integrador_XML::TesteFimAFim(const QByteArray& dadosVenda)
{
    return Comando(QStringLiteral("TesteFimAFim"),
                   {Par("codigoDeAtivacao", Codigo()), Par("dadosVenda", CDATA(dadosVenda))});
}

QByteArray TKvSATMFe_integrador_XML::TrocarCodigoDeAtivacao(const QByteArray& codigoDeAtivacaoOuEmergencia, int opcao,
                                                            const QByteArray& novoCodigo)
{
    // An empty argument falls back to the configured activation code, as in the library back end.
    const QString codigo = codigoDeAtivacaoOuEmergencia.isEmpty() ? Codigo() : Latin1(codigoDeAtivacaoOuEmergencia);
    return Comando(QStringLiteral("TrocarCodigoDeAtivacao"),
                   {Par("codigoDeAtivacao", codigo), Par("opcao", QString::number(opcao)),
                    Par("novoCodigo", Latin1(novoCodigo)), Par("confNovoCodigo", Latin1(novoCodigo))});
}

// Runs one exchange between IniciaComando and FinalizaComando. Troca must return a unique_ptr to
// Resposta, and Resposta must offer XML() for the closing call.
template <class Resposta, class Troca>
std::unique_ptr<Resposta> TKvSATMFe_integrador_XML::NoComando(const QString& nome, Troca&& troca)
{
    dono_.DoLog(nome);
    dono_.IniciaComando();
    std::unique_ptr<Resposta> r;
    try {
        r = troca();
    } catch (...) {
        // The bracket closes on a failed exchange too, or the component stays busy.
        dono_.FinalizaComando({});
        // Rethrows the original exception, so the caller sees the real cause of the failure.
        throw;
    }
    // The exchange must have returned a non-null answer: its XML is handed to the owner before the
    // answer itself goes to the caller.
    dono_.FinalizaComando(ParaCp1252(r->XML()));
    return r;
}

std::unique_ptr<TRespostaPagamento> TKvSATMFe_integrador_XML::EnviarPagamento(TEnviarPagamento& Pagamento)
{
    // Capturing by reference is enough, since NoComando runs the lambda before it returns.
    return NoComando<TRespostaPagamento>(QStringLiteral("EnviarPagamento"),
                                         [&] { return integrador_.EnviarPagamento(Pagamento); });
}

std::unique_ptr<TRespostaStatusPagamento>
TKvSATMFe_integrador_XML::EnviarStatusPagamento(TStatusPagamento& StatusPagamento)
{
    return NoComando<TRespostaStatusPagamento>(QStringLiteral("EnviarStatusPagamento"),
                                               [&] { return integrador_.EnviarStatusPagamento(StatusPagamento); });
}

std::unique_ptr<TRespostaVerificarStatusValidador>
TKvSATMFe_integrador_XML::VerificarStatusValidador(TVerificarStatusValidador& AVerificarStatusValidador)
{
    return NoComando<TRespostaVerificarStatusValidador>(QStringLiteral("VerificarStatusValidador"), [&] {
        return integrador_.VerificarStatusValidador(AVerificarStatusValidador);
    });
}

std::unique_ptr<TRetornoRespostaFiscal> TKvSATMFe_integrador_XML::RespostaFiscal(TRespostaFiscal& ARespostaFiscal)
{
    return NoComando<TRetornoRespostaFiscal>(QStringLiteral("RespostaFiscal"),
                                             [&] { return integrador_.RespostaFiscal(ARespostaFiscal); });
}

} // namespace kalvo
