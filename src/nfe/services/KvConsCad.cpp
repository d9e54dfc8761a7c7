/*
 * Builds the registration query and turns its answer into typed fields. GerarXML puts a single
 * search key in the request. LerXML takes the query's own result from infCons, then adds one
 * InfCad record for each infCad child. Both levels pass their tax numbers through the same padding
 * helpers.
 */
#include "nfe/services/KvConsCad.h"

#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/services/KvNFeRetornoXml.h"

namespace kalvo::nfe {

using namespace retorno;

namespace {

// An empty value stays empty instead of becoming fourteen zeros, so a missing CNPJ can still be
// told apart; a 12-digit one gets two zeros in front.
QString PadCNPJ(const QString& v)
{
    return v.isEmpty() || v.size() >= 14 ? v : v.rightJustified(14, QLatin1Char('0'));
}

QString PadCPF(const QString& v)
{
    return v.isEmpty() || v.size() > 10 ? v : v.rightJustified(11, QLatin1Char('0'));
}

// Only the first ten characters count, so 2020-05-01T00:00:00-03:00 reads as 2020-05-01. Text in
// another form gives an invalid QDate.
QDate Data(const TKvXmlNode* no, const char* nome)
{
    return QDate::fromString(Texto(no, nome).left(10), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

QString TConsCad::GerarXML() const
{
    QString chave;
    if (!IE.isEmpty())
        chave = QStringLiteral("<IE>%1</IE>").arg(IE);
    else if (!CNPJ.isEmpty())
        chave = QStringLiteral("<CNPJ>%1</CNPJ>").arg(CNPJ);
    else
        chave = QStringLiteral("<CPF>%1</CPF>").arg(CPF);
    return QStringLiteral("<ConsCad xmlns=\"%1\" versao=\"%2\"><infCons><xServ>CONS-CAD</xServ><UF>%3</UF>%4"
                          "</infCons></ConsCad>")
        .arg(QString::fromLatin1(NAME_SPACE_NFE), Versao, UF, chave);
}

bool TRetConsCad::LerXML()
{
    TKvXmlDocument doc;
    const TKvXmlNode* raiz = CarregarRetorno(doc, XmlRetorno);
    if (!raiz)
        return false;
    versao = Atributo(raiz, "versao");
    const TKvXmlNode* inf = Filho(raiz, "infCons");
    // An answer without infCons still counts as read, but only versao has been set by then; cStat
    // is 0 on a fresh object.
    if (!inf)
        return true;
    CNPJ = PadCNPJ(Texto(inf, "CNPJ"));
    CPF = PadCPF(Texto(inf, "CPF"));
    verAplic = Texto(inf, "verAplic");
    cStat = Inteiro(inf, "cStat");
    xMotivo = Texto(inf, "xMotivo");
    UF = Texto(inf, "UF");
    IE = Texto(inf, "IE");
    dhCons = DataHora(inf, "dhCons");
    cUF = Inteiro(inf, "cUF");
    InfCad.Clear();
    // Comparing local names lets infCad match under a namespace prefix too; other children are
    // skipped.
    for (const TKvXmlNode* c : inf->Childrens()) {
        if (c->LocalName() != QLatin1String("infCad"))
            continue;
        TInfCadCollectionItem& i = InfCad.New();
        i.CNPJ = PadCNPJ(Texto(c, "CNPJ"));
        i.CPF = PadCPF(Texto(c, "CPF"));
        i.IE = Texto(c, "IE");
        i.UF = Texto(c, "UF");
        i.cSit = Inteiro(c, "cSit");
        i.indCredNFe = Inteiro(c, "indCredNFe");
        i.indCredCTe = Inteiro(c, "indCredCTe");
        i.xNome = Texto(c, "xNome");
        i.xFant = Texto(c, "xFant");
        i.xRegApur = Texto(c, "xRegApur");
        i.CNAE = Inteiro(c, "CNAE");
        i.dIniAtiv = Data(c, "dIniAtiv");
        i.dUltSit = Data(c, "dUltSit");
        i.dBaixa = Data(c, "dBaixa");
        i.IEUnica = Texto(c, "IEUnica");
        i.IEAtual = Texto(c, "IEAtual");
        // The address group is optional; without it the record keeps its empty strings and a cMun
        // of 0.
        if (const TKvXmlNode* e = Filho(c, "ender")) {
            i.xLgr = Texto(e, "xLgr");
            i.nro = Texto(e, "nro");
            i.xCpl = Texto(e, "xCpl");
            i.xBairro = Texto(e, "xBairro");
            i.cMun = Inteiro(e, "cMun");
            i.xMun = Texto(e, "xMun");
            i.CEP = Texto(e, "CEP");
        }
    }
    return true;
}

} // namespace kalvo::nfe
