/*
 * Writes the request that voids a range of invoice numbers and reads it back, alone or together
 * with the authority's answer. GerarXML computes the Id and builds the text from the public
 * members; LerXMLFromString fills those members from a request or a processed voiding, then hands
 * the same text to the TRetInutDFe it owns, which picks out the answer. The suffix and the two
 * number tags come from the constructor, so the element names are not fixed here. The file name is
 * taken from the Id, so it needs a GerarXML or a read first.
 */
#include "nfe/model/KvInutDFe.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/xml/KvXmlDocument.h"

#include <QFile>
#include <exception>

namespace kalvo::nfe {

namespace {

using TC = TKvTipoCampo;

// Passes a null parent on as null, so lookups can be chained without a check at each step.
const TKvXmlNode* Filho(const TKvXmlNode* no, const char* nome)
{
    return no ? no->Childrens().FindAnyNs(QString::fromLatin1(nome)) : nullptr;
}

QString Texto(const TKvXmlNode* no, const char* nome)
{
    return ObterConteudoTag(Filho(no, nome), TC::tcStr).toString();
}

int Inteiro(const TKvXmlNode* no, const char* nome)
{
    return ObterConteudoTag(Filho(no, nome), TC::tcInt).toInt();
}

QString Atributo(const TKvXmlNode* no, const char* nome)
{
    return no ? ObterConteudoAtributo(no->Attributes().Items(QString::fromLatin1(nome))) : QString();
}

// Anything but "1", a missing tag included, counts as homologação.
TKvTipoAmbiente Ambiente(const TKvXmlNode* no, const char* nome)
{
    return Texto(no, nome) == QLatin1String("1") ? TKvTipoAmbiente::taProducao : TKvTipoAmbiente::taHomologacao;
}

// The time as written, the zone dropped.
QDateTime DataHora(const TKvXmlNode* no, const char* nome)
{
    // Of "2024-05-10T14:30:00-03:00" the first 19 characters remain, "2024-05-10T14:30:00". A
    // missing or malformed time gives an invalid QDateTime.
    return QDateTime::fromString(Texto(no, nome).left(19), Qt::ISODate);
}

// The parsed root, or null for an empty text or one that is no XML.
const TKvXmlNode* Carregar(TKvXmlDocument& doc, const QString& xml)
{
    if (xml.trimmed().isEmpty())
        return nullptr;
    try {
        doc.LoadFromXml(xml);
    } catch (const std::exception&) {
        return nullptr;
    }
    // The node belongs to doc, which the caller must keep alive while reading from it.
    return doc.Root();
}

QString LetrasEDigitosMaiusculas(const QString& texto)
{
    // Letters are kept because a CNPJ may contain them: "12.ABc.345/01DE-35" becomes
    // "12ABC34501DE35".
    QString r;
    for (QChar c : texto)
        if (c.isLetterOrNumber())
            r += c.toUpper();
    return r;
}

QString Escapar(const QString& texto)
{
    QString r = texto;
    // The ampersand must go first; otherwise the "&lt;" made from "<" would turn into "&amp;lt;".
    r.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    r.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    r.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return r;
}

// Case-insensitive local name: a processed voiding's root is written "ProcInutNFe".
bool NomeIgual(const TKvXmlNode* no, const QString& nome)
{
    return no && no->LocalName().compare(nome, Qt::CaseInsensitive) == 0;
}

} // namespace

TRetInutDFe::TRetInutDFe(QString ASufixo, QString ATagNumIni, QString ATagNumFin)
    : FSufixo(std::move(ASufixo)), FTagNumIni(std::move(ATagNumIni)), FTagNumFin(std::move(ATagNumFin))
{
}

bool TRetInutDFe::LerXml()
{
    TKvXmlDocument doc;
    const TKvXmlNode* raiz = Carregar(doc, XmlRetorno);
    if (!raiz)
        return false;
    versao = Atributo(raiz, "versao");
    const QByteArray nomeRet = (QStringLiteral("retInut") + FSufixo).toLatin1();
    // The answer may be wrapped in a processed voiding or be the root itself, so the root stands
    // in when no such child exists.
    const TKvXmlNode* ret = Filho(raiz, nomeRet.constData());
    if (!ret)
        ret = raiz;
    if (versao.isEmpty())
        versao = Atributo(ret, "versao");
    // Without infInut the result is still true, and the fields below keep their earlier values.
    const TKvXmlNode* inf = Filho(ret, "infInut");
    if (!inf)
        return true;
    Id = Atributo(inf, "Id");
    tpAmb = Ambiente(inf, "tpAmb");
    verAplic = Texto(inf, "verAplic");
    cStat = Inteiro(inf, "cStat");
    xMotivo = Texto(inf, "xMotivo");
    cUF = Inteiro(inf, "cUF");
    ano = Inteiro(inf, "ano");
    CNPJ = Filho(inf, "CNPJ") ? Texto(inf, "CNPJ") : Texto(inf, "CPF");
    Modelo = Inteiro(inf, "mod");
    Serie = Inteiro(inf, "serie");
    nNumIni = Inteiro(inf, FTagNumIni.toLatin1().constData());
    nNumFin = Inteiro(inf, FTagNumFin.toLatin1().constData());
    dhRecbto = DataHora(inf, "dhRecbto");
    nProt = Texto(inf, "nProt");
    xJust = Texto(inf, "xJust");
    return true;
}

// FRetInutDFe is declared last in the class and so is built after the names it is given. It must
// use the members, as the parameters have already been moved from.
TinutDFe::TinutDFe(QString ANameSpace, QString ATagNumIni, QString ATagNumFin, QString ASufixo)
    : FNameSpace(std::move(ANameSpace)), FTagNumIni(std::move(ATagNumIni)), FTagNumFin(std::move(ATagNumFin)),
      FSufixo(std::move(ASufixo)), FRetInutDFe(std::make_unique<TRetInutDFe>(FSufixo, FTagNumIni, FTagNumFin))
{
}

TinutDFe::~TinutDFe() = default;

QString TinutDFe::GerarXML()
{
    const QString documento = LetrasEDigitosMaiusculas(CNPJ);
    // State 51 takes a CPF as issuer; its Id still needs 14 places.
    const bool cpf = cUF == 51 && documento.size() == 11;
    const QString noId = cpf ? QStringLiteral("000") + documento : documento;
    // State 35, year 2024, CNPJ 12345678000195, model 55, series 1 and numbers 10 to 20 give "ID"
    // + "35" + "24" + "12345678000195" + "55" + "001" + "000000010" + "000000020". The widths pad
    // but never cut.
    FID = QStringLiteral("ID%1%2%3%4%5%6%7")
              .arg(cUF, 2, 10, QLatin1Char('0'))
              .arg(QStringLiteral("%1").arg(ano, 4, 10, QLatin1Char('0')).right(2))
              .arg(noId)
              .arg(modelo, 2, 10, QLatin1Char('0'))
              .arg(serie, 3, 10, QLatin1Char('0'))
              .arg(nNumIni, 9, 10, QLatin1Char('0'))
              .arg(nNumFin, 9, 10, QLatin1Char('0'));
    // Both 2024 and 24 give 24.
    const int anoCurto = ano > 2000 ? ano - 2000 : ano;
    const QString tag = cpf ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
    // The justification is filled in by the very last arg call, together with the suffix, so a
    // "%6" typed by the user stays as text instead of being taken for a placeholder.
    return QStringLiteral("<inut%1 %2 versao=\"%3\"><infInut Id=\"%4\"><tpAmb>%5</tpAmb><xServ>INUTILIZAR</xServ>"
                          "<cUF>%6</cUF><ano>%7</ano><%8>%9</%8><mod>%10</mod><serie>%11</serie>")
               .arg(FSufixo, FNameSpace, Versao, FID, TipoAmbienteParaCodigo(tpAmb))
               .arg(cUF)
               .arg(anoCurto)
               .arg(tag, documento)
               .arg(modelo)
               .arg(serie)
           + QStringLiteral("<%1>%2</%1><%3>%4</%3><xJust>%5</xJust></infInut></inut%6>")
                 .arg(FTagNumIni)
                 .arg(nNumIni)
                 .arg(FTagNumFin)
                 .arg(nNumFin)
                 .arg(Escapar(xJust), FSufixo);
}

QString TinutDFe::ObterNomeArquivo() const
{
    // Drops the "ID" prefix.
    return FID.mid(2) + QStringLiteral("-ped-inu.xml");
}

bool TinutDFe::LerXML(const QString& CaminhoArquivo)
{
    QFile f(CaminhoArquivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return LerXMLFromString(QString::fromUtf8(f.readAll()));
}

bool TinutDFe::LerXMLFromString(const QString& AXML)
{
    TKvXmlDocument doc;
    const TKvXmlNode* raiz = Carregar(doc, AXML);
    if (!raiz)
        return false;
    const QByteArray nomeInut = (QStringLiteral("inut") + FSufixo).toLatin1();
    const TKvXmlNode* inut = raiz;
    // Any other root is taken as the request itself, whatever its name.
    if (NomeIgual(raiz, QStringLiteral("procinut") + FSufixo)) {
        Versao = Atributo(raiz, "versao");
        inut = Filho(raiz, nomeInut.constData());
    }
    if (const TKvXmlNode* inf = inut ? Filho(inut, "infInut") : nullptr) {
        FID = Atributo(inf, "Id");
        tpAmb = Ambiente(inf, "tpAmb");
        cUF = Inteiro(inf, "cUF");
        ano = Inteiro(inf, "ano");
        CNPJ = Filho(inf, "CNPJ") ? Texto(inf, "CNPJ") : Texto(inf, "CPF");
        modelo = Inteiro(inf, "mod");
        serie = Inteiro(inf, "serie");
        nNumIni = Inteiro(inf, FTagNumIni.toLatin1().constData());
        nNumFin = Inteiro(inf, FTagNumFin.toLatin1().constData());
        xJust = Texto(inf, "xJust");
        if (const TKvXmlNode* s = Filho(inut, "Signature"))
            LerAssinaturaXml(s, signature);
    }
    XML = AXML;
    TRetInutDFe& ret = *FRetInutDFe;
    ret.XmlRetorno = AXML;
    if (ret.LerXml()) {
        // Covers a text whose request part is missing or has no Id: the answer then supplies both
        // values.
        if (FID.isEmpty()) {
            FID = ret.Id;
            tpAmb = ret.tpAmb;
        }
        // The justification belongs to the request, so it is copied over when the answer has none.
        if (ret.xJust.isEmpty())
            ret.xJust = xJust;
    }
    return true;
}

} // namespace kalvo::nfe
