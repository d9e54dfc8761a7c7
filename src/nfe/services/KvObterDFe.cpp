/*
 * Writes the request for listing NFC-e keys or downloading one key's documents, and reads the
 * answer back into lists. GerarXML puts its fields under the root named by the caller. LerXml
 * fills the status fields first, then turns each note and event node into a TDocObtido that keeps
 * the node's own XML beside the values picked from it.
 */
#include "nfe/services/KvObterDFe.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/services/KvNFeRetornoXml.h"

namespace kalvo::nfe {

using namespace retorno;

QString TObterDFe::GerarXML() const
{
    // The enum's position is the code sent: listing gives 1, download gives 2.
    QString corpo = QStringLiteral("<tpAmb>%1</tpAmb><tpConsulta>%2</tpConsulta>")
                        .arg(TipoAmbienteParaCodigo(tpAmb), QString::number(int(Tipo)));
    if (!dhInicial.isEmpty())
        corpo += QStringLiteral("<dhInicial>%1</dhInicial>").arg(dhInicial);
    if (!dhFinal.isEmpty())
        corpo += QStringLiteral("<dhFinal>%1</dhFinal>").arg(dhFinal);
    // The key is trimmed and escaped, while the dates above go in exactly as given.
    if (!chNFCe.trimmed().isEmpty())
        corpo += QStringLiteral("<chNFCe>%1</chNFCe>").arg(chNFCe.trimmed().toHtmlEscaped());
    // One call replaces all four places in a single pass, so a percent sign inside the body is not
    // taken for a placeholder.
    return QStringLiteral("<%1 xmlns=\"%2\" versao=\"%3\">%4</%1>")
        .arg(Raiz, QString::fromLatin1(NAME_SPACE_NFE), Versao, corpo);
}

namespace {

TDocObtido Nota(const TKvXmlNode* no)
{
    TDocObtido d;
    d.XML = no->OuterXml();
    // Accepts a bare NFe or a wrapper around one.
    const TKvXmlNode* nfe = no->LocalName() == QLatin1String("NFe") ? no : Filho(no, "NFe");
    const TKvXmlNode* inf = Filho(nfe, "infNFe");
    d.Chave = Texto(Filho(Filho(no, "protNFe"), "infProt"), "chNFe");
    // A note without a protocol has its key only in the Id, where "NFe" precedes the digits and is
    // cut off.
    if (d.Chave.isEmpty()) {
        d.Chave = Atributo(inf, "Id");
        if (d.Chave.startsWith(QLatin1String("NFe")))
            d.Chave = d.Chave.mid(3);
    }
    d.Data = DataHora(Filho(inf, "ide"), "dhEmi");
    const TKvXmlNode* emitente = Filho(inf, "emit");
    d.CNPJCPF = Texto(emitente, "CNPJ").isEmpty() ? Texto(emitente, "CPF") : Texto(emitente, "CNPJ");
    return d;
}

// Chave stays empty for an event; the Id is kept whole, prefix included.
TDocObtido Evento(const TKvXmlNode* no)
{
    TDocObtido d;
    d.XML = no->OuterXml();
    const TKvXmlNode* ev = no->LocalName() == QLatin1String("evento") ? no : Filho(no, "evento");
    const TKvXmlNode* inf = Filho(ev, "infEvento");
    d.Id = Atributo(inf, "Id");
    d.tpEvento = Texto(inf, "tpEvento");
    d.Data = DataHora(inf, "dhEvento");
    d.CNPJCPF = Texto(inf, "CNPJ").isEmpty() ? Texto(inf, "CPF") : Texto(inf, "CNPJ");
    return d;
}

} // namespace

bool TRetObterDFe::LerXml()
{
    // Only the lists are emptied. After a false result the status fields still hold what an
    // earlier reading left.
    Chaves.clear();
    NFe.clear();
    Eventos.clear();
    TKvXmlDocument doc;
    const TKvXmlNode* raiz = CarregarRetorno(doc, XmlRetorno);
    // An answer without cStat is refused before any field is touched.
    if (!raiz || !Filho(raiz, "cStat"))
        return false;
    versao = Atributo(raiz, "versao");
    tpAmb = Ambiente(raiz, "tpAmb");
    verAplic = Texto(raiz, "verAplic");
    cStat = Inteiro(raiz, "cStat");
    xMotivo = Texto(raiz, "xMotivo");
    dhReq = DataHora(raiz, "dhReq");
    dhEmisUltNFCe = DataHora(raiz, "dhEmisUltNFCe");
    for (const TKvXmlNode* no : raiz->Childrens().FindAllAnyNs(QStringLiteral("chNFCe")))
        Chaves << no->Content().trimmed();
    // Results are grouped by element name: notes under nfeProc come before bare ones, whatever
    // their order in the answer.
    for (const char* nome : {"nfeProc", "NFe"})
        for (const TKvXmlNode* no : raiz->Childrens().FindAllAnyNs(QString::fromLatin1(nome)))
            NFe << Nota(no);
    for (const char* nome : {"procEventoNFe", "evento"})
        for (const TKvXmlNode* no : raiz->Childrens().FindAllAnyNs(QString::fromLatin1(nome)))
            Eventos << Evento(no);
    return true;
}

} // namespace kalvo::nfe
