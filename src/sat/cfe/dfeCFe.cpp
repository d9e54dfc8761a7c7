/*
 * Moves one sale document between its fields, XML bytes, files and INI text. A file load evens out
 * the line ends and hands the bytes to SetXMLString, which decodes them, checks that the root is
 * closed, runs the reader and keeps the bytes. AsXMLString and SaveToFile prefer those kept bytes
 * to the fields, so a field changed after a load or a generation reaches the output only once
 * GerarXML runs again or the kept copy is cleared.
 */
#include "sat/cfe/dfeCFe.h"

#include "base/Cp1252.h"
#include "base/Excecoes.h"
#include "log/uLogOperacao.h"
#include "sat/cfe/dfeCFeIniR.h"
#include "sat/cfe/dfeCFeR.h"
#include "sat/cfe/dfeCFeW.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace kalvo::cfe {

void ErroIndiceLista(int indice)
{
    throw Exception(QStringLiteral("Índice da lista fora dos limites (%1)").arg(indice));
}

void Tide::SetdEmi(const QDate& dia)
{
    // Read before dhEmi_ changes, because hEmi() takes the time from it while the day is valid.
    // With no day yet, SethEmi(14:30) parks the time in horaSemDia_, and a day set later is joined
    // to 14:30. An invalid day does the reverse and parks the time again.
    const QTime hora = hEmi();
    if (!dia.isValid()) {
        dhEmi_ = {};
        horaSemDia_ = hora;
        return;
    }
    // A floating wall-clock instant: no zone can skip the time written.
    dhEmi_ = QDateTime(dia, hora.isValid() ? hora : QTime(0, 0), Qt::UTC);
}

void Tide::SethEmi(const QTime& hora)
{
    // An invalid time becomes midnight when there is a day, but is stored as invalid when there is
    // none.
    if (dhEmi_.isValid())
        dhEmi_.setTime(hora.isValid() ? hora : QTime(0, 0));
    else
        horaSemDia_ = hora;
}

bool TEntrega::Vazia() const
{
    // Blanks count as empty, so an address holding only spaces in its six fields is still Vazia.
    for (const QString* t : {&xLgr, &nro, &xCpl, &xBairro, &xMun, &UF})
        if (!t->trimmed().isEmpty())
            return false;
    return true;
}

TCFe::TCFe()
{
    Clear();
}

void TCFe::Clear()
{
    // Resets what ClearSessao leaves alone: the layout data, the whole of ide and the issuer. The
    // output options, such as IdentarXML, survive both.
    infCFe = {};
    const Tide vazio;
    ide = vazio;
    Emit = {};
    ClearSessao();
}

void TCFe::ClearSessao()
{
    // The kept XML goes too, or AsXMLString would still answer with the previous sale. The issuer,
    // signAC, CNPJ and numeroCaixa stay for the next one.
    xmlOriginal_.clear();
    NomeArquivo.clear();
    ide.cNF = 0;
    ide.nCFe = 0;
    ide.LimparEmissao();
    ide.cDV = 0;
    ide.assinaturaQRCODE.clear();
    Dest = {};
    Entrega = {};
    Det.Clear();
    Total = {};
    Pagto.Clear();
    InfAdic.infCpl.clear();
    InfAdic.obsFisco.Clear();
    obsFisco.Clear();
    signature.URI.clear();
    signature.DigestValue.clear();
    signature.SignatureValue.clear();
    signature.X509Certificate.clear();
}

bool DeclaraUtf8(const QByteArray& texto)
{
    // The name must follow "encoding" and carry its hyphen: encoding="UTF-8" passes,
    // encoding="utf8" does not.
    const QByteArray inicio = texto.left(50).toLower();
    const int encoding = int(inicio.indexOf("encoding"));
    return encoding >= 0 && inicio.indexOf("utf-8", encoding) >= 0;
}

namespace {

// The encoding the declaration names, lower-cased; empty without one.
QByteArray CodificacaoDeclarada(const QByteArray& bytes)
{
    // A declaration that does not close within these 200 bytes counts as none.
    const QByteArray inicio = bytes.left(200).toLower();
    const qsizetype abre = inicio.indexOf("<?xml");
    const qsizetype fecha = abre < 0 ? -1 : inicio.indexOf("?>", abre);
    if (fecha < 0)
        return {};
    const QByteArray declaracao = inicio.mid(abre, fecha - abre);
    const qsizetype e = declaracao.indexOf("encoding");
    if (e < 0)
        return {};
    qsizetype i = declaracao.indexOf('=', e);
    if (i < 0)
        return {};
    // The increment comes first, so the scan starts after the equals sign and stops at the opening
    // quote.
    while (++i < declaracao.size() && (declaracao[i] == ' ' || declaracao[i] == '\t'))
        ;
    if (i >= declaracao.size() || (declaracao[i] != '"' && declaracao[i] != '\''))
        return {};
    // The value ends at the same kind of quote that opened it, so encoding='ISO-8859-1' gives
    // iso-8859-1.
    const qsizetype fim = declaracao.indexOf(declaracao[i], i + 1);
    return fim < 0 ? QByteArray() : declaracao.mid(i + 1, fim - i - 1).trimmed();
}

// The text made UTF-8, its declaration (when it has one) saying so.
QByteArray ComoUtf8(const QString& texto)
{
    // The text is already decoded here. If it kept a declaration naming windows-1252, SetXMLString
    // would decode the new UTF-8 bytes by that name and spoil the accents, so any other name is
    // replaced.
    const QByteArray nome = CodificacaoDeclarada(texto.left(200).toUtf8());
    if (nome.isEmpty() || nome == "utf-8" || nome == "utf8")
        return texto.toUtf8();
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + SemDeclaracaoXml(texto).toUtf8();
}

} // namespace

QString DecodificarXmlCFe(const QByteArray& bytes)
{
    // The mark is tested first and so wins over whatever the declaration says.
    if (auto marcada = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decodificar(*marcada);
        return SemDeclaracaoXml(QString(decodificar(bytes)));
    }
    const QByteArray nome = CodificacaoDeclarada(bytes);
    if (nome == "windows-1252" || nome == "cp1252")
        return SemDeclaracaoXml(DeCp1252(bytes));
    if (nome == "iso-8859-1" || nome == "latin1" || nome == "iso_8859-1")
        return SemDeclaracaoXml(QString::fromLatin1(bytes));
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString texto = utf8(bytes);
    // A lone E7 byte before an ASCII letter is invalid UTF-8 but is "ç" in Windows-1252. When a
    // declaration exists the UTF-8 reading stands, errors included.
    if (utf8.hasError() && nome.isEmpty())
        return SemDeclaracaoXml(DeCp1252(bytes)); // no UTF-8 at all: an old 8-bit file
    return SemDeclaracaoXml(texto);
}

QString SemDeclaracaoXml(const QString& texto)
{
    const int abre = int(texto.indexOf(QLatin1String("<?xml")));
    if (abre < 0)
        return texto;
    // Searched from the opening mark, so an earlier "?>" is not taken for its end. Text before the
    // declaration is kept, and an unclosed declaration leaves the text unchanged.
    const int fecha = int(texto.indexOf(QLatin1String("?>"), abre));
    if (fecha < 0)
        return texto;
    return texto.left(abre) + texto.mid(fecha + 2);
}

QByteArray TCFe::GerarXML(bool ApenasTagsAplicacao)
{
    TCFeW escritor(*this);
    escritor.Gerador.Opcoes.RetirarAcentos = RetirarAcentos;
    escritor.Gerador.Opcoes.RetirarEspacos = RetirarEspacos;
    escritor.Gerador.Opcoes.IdentarXML = IdentarXML;
    escritor.Gerador.Opcoes.TamanhoIdentacao = TamanhoIdentacao;
    escritor.Opcoes.AjustarTagNro = AjustarTagNro;
    escritor.GerarXml(ApenasTagsAplicacao);
    const QString texto = escritor.Gerador.ArquivoFormatoXML;
    // The output must be UTF-8 and say so; when the writer's text does not declare it, its
    // declaration is swapped for one that does.
    QByteArray xml;
    if (DeclaraUtf8(texto.left(50).toUtf8()))
        xml = texto.toUtf8();
    else
        xml = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + SemDeclaracaoXml(texto).toUtf8();
    // The form asked for last is the one kept: after GerarXML(true), AsXMLString answers with the
    // sale data, not the full form.
    xmlOriginal_ = xml;
    return xml;
}

QByteArray TCFe::AsXMLString()
{
    return xmlOriginal_.isEmpty() ? GerarXML(false) : xmlOriginal_;
}

void TCFe::SetXMLString(const QByteArray& AValue)
{
    const QString texto = DecodificarXmlCFe(AValue);
    // Checked before the reader starts, so a cut text raises while the fields are still untouched.
    ConferirFimDoCFe(texto, QStringLiteral("CFe"));
    TCFeR leitor(*this);
    leitor.Leitor.Arquivo = texto;
    leitor.LerXml();
    // Assigned last, so a reader that raises does not leave the new bytes as the kept copy.
    xmlOriginal_ = AValue;
}

void ConferirFimDoCFe(const QString& texto, const QString& raiz)
{
    // The blank or ">" after the name keeps CFe from matching CFeCanc. A text that never opens the
    // root passes.
    const QRegularExpression abre(QStringLiteral("<%1[\\s>]").arg(raiz));
    if (abre.match(texto).hasMatch() && !texto.contains(QStringLiteral("</%1>").arg(raiz)))
        throw Exception(QStringLiteral("O CF-e está incompleto: o texto acaba antes de </%1>.").arg(raiz));
}

bool TCFe::SaveToFile(const QString& AFileName)
{
    const QByteArray xml = AsXMLString();
    if (!xml.isEmpty()) {
        QFile arquivo(AFileName);
        // A short write raises like a failed open, and NomeArquivo then keeps its former value.
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(xml) != xml.size())
            throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(AFileName));
    }
    NomeArquivo = AFileName;
    return true;
}

namespace {

// Every line ended by CR LF, the last one too.
template <typename Texto, typename Unidade>
Texto LinhasComCRLF(Texto texto, Unidade cr, Unidade lf)
{
    // The pairs are reduced first, or each CR LF would turn into two line ends. With CR LF after
    // a, CR after b and nothing after c, the result is three lines, each ended by CR LF.
    texto.replace(Texto(1, cr) + Texto(1, lf), Texto(1, lf));
    texto.replace(cr, lf);
    auto linhas = texto.split(lf);
    // A text ending in a line break splits into one extra empty piece, which would add a blank
    // line. An empty text stays empty.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    Texto junto;
    for (const auto& linha : linhas)
        junto += linha + cr + lf;
    return junto;
}

} // namespace

bool TCFe::LoadFromFile(const QString& AFileName)
{
    QFile arquivo(AFileName);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível ler o arquivo \"%1\".").arg(AFileName));
    const QByteArray bytes = arquivo.readAll();
    QByteArray xml;
    if (auto codificacao = QStringConverter::encodingForData(bytes)) {
        // A marked file is decoded by its mark and handed on in the encoding its declaration
        // names, so the accents survive.
        QStringDecoder decodificar(*codificacao);
        const QString texto = LinhasComCRLF(QString(decodificar(bytes)), QChar(u'\r'), QChar(u'\n'));
        xml = ComoUtf8(texto);
    } else {
        // Unmarked: the file's own bytes, decoded by their declaration when read.
        xml = LinhasComCRLF(bytes, '\r', '\n');
    }
    // XMLOriginal therefore holds the bytes with their line ends evened out, not the file's exact
    // content.
    SetXMLString(xml);
    NomeArquivo = AFileName;
    return true;
}

bool TCFe::LoadFromIni(const QString& IniArquivoOuString)
{
    // Outside the try, so a bad argument raises to the caller instead of answering false.
    const QStringList linhas = LinhasDoIniCFe(IniArquivoOuString);
    try {
        LerCFeIni(*this, linhas);
        return true;
    } catch (const std::exception& e) {
        // The caller gets only false: the cause is kept in the log.
        LogErro(QStringLiteral("SAT"), QStringLiteral("CF-e em INI nao lido"), MensagemDaExcecao(e));
    }
    // Also wipes what the document held before the call, the issuer included, so no half-read mix
    // remains.
    Clear();
    return false;
}

} // namespace kalvo::cfe
