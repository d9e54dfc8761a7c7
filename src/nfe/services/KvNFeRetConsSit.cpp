/*
 * Writes the one-line request of the protocol query and reads its answer into plain fields. The
 * caller fills XmlRetorno and then calls LerXml, which takes the root's own fields first, because
 * the cStat found there decides whether the protocol and the old cancellation block are read.
 * Events are read whatever the status. An absent child reads as an empty value, so a sparse answer
 * still counts as read.
 */
#include "nfe/services/KvNFeRetConsSit.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/services/KvNFeProtocolo.h"
#include "nfe/services/KvNFeRecepcao.h"
#include "nfe/services/KvNFeRetornoXml.h"

namespace kalvo::nfe {

using namespace retorno;

QString TConsSitNFe::GerarXML() const
{
    // The arg overload with several values replaces them in one pass, so a "%" inside a value is
    // not taken for a marker.
    return QStringLiteral("<consSitNFe xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb><xServ>CONSULTAR</xServ>"
                          "<chNFe>%4</chNFe></consSitNFe>")
        .arg(QString::fromLatin1(NAME_SPACE_NFE), Versao, TipoAmbienteParaCodigo(tpAmb), chNFe);
}

QString TConsSitNFe::ObterNomeArquivo() const
{
    return RemoverPrefixoChaveAcesso(chNFe) + QStringLiteral("-ped-sit.xml");
}

TRetConsSitNFe::TRetConsSitNFe(const QString& AVersao) : protNFe(NovoProcNFe(AVersao)) {}

bool TRetConsSitNFe::LerXml()
{
    TKvXmlDocument doc;
    // On null the method leaves before any field is assigned.
    const TKvXmlNode* raiz = CarregarRetorno(doc, XmlRetorno);
    if (!raiz)
        return false;
    versao = Atributo(raiz, "versao");
    verAplic = Texto(raiz, "verAplic");
    tpAmb = Ambiente(raiz, "tpAmb");
    cUF = Inteiro(raiz, "cUF");
    nRec = Texto(raiz, "nRec");
    cStat = Inteiro(raiz, "cStat");
    xMotivo = Texto(raiz, "xMotivo");
    dhRecbto = DataHora(raiz, "dhRecbto");
    chNfe = Texto(raiz, "chNFe");

    // A denial (110, 301, 302, 303) is final too: its protocol is the note's.
    if (cStat == 100 || cStat == 101 || cStat == 104 || cStat == 150 || cStat == 151 || cStat == 155
        || UsoDenegado(cStat)) {
        if (const TKvXmlNode* prot = Filho(raiz, "protNFe")) {
            // Kept before infProt is looked for, so the element's text is there even when its
            // content is missing.
            XMLprotNFe = prot->OuterXml();
            if (const TKvXmlNode* inf = Filho(prot, "infProt")) {
                protNFe.Id = Atributo(inf, "Id");
                protNFe.tpAmb = Ambiente(inf, "tpAmb");
                protNFe.verAplic = Texto(inf, "verAplic");
                protNFe.chDFe = Texto(inf, "chNFe");
                protNFe.dhRecbto = DataHora(inf, "dhRecbto");
                protNFe.nProt = Texto(inf, "nProt");
                protNFe.digVal = Texto(inf, "digVal");
                protNFe.cStat = Inteiro(inf, "cStat");
                protNFe.xMotivo = Texto(inf, "xMotivo");
                protNFe.cMsg = Inteiro(inf, "cMsg");
                protNFe.xMsg = Texto(inf, "xMsg");
            }
        }
    }

    // Reset on each read, so a value other than 0 says that this answer brought a cancellation.
    retCancNFe.cStat = 0;
    // These codes are also in the list above: one answer can give both the protocol and the
    // cancellation.
    if (cStat == 101 || cStat == 151 || cStat == 155) {
        if (const TKvXmlNode* canc = Filho(raiz, "retCancNFe")) {
            retCancNFe.versao = Atributo(canc, "versao");
            if (const TKvXmlNode* inf = Filho(canc, "infCanc")) {
                retCancNFe.tpAmb = Ambiente(inf, "tpAmb");
                retCancNFe.verAplic = Texto(inf, "verAplic");
                retCancNFe.cStat = Inteiro(inf, "cStat");
                retCancNFe.xMotivo = Texto(inf, "xMotivo");
                retCancNFe.cUF = Inteiro(inf, "cUF");
                retCancNFe.chNFE = Texto(inf, "chNFe");
                retCancNFe.dhRecbto = DataHora(inf, "dhRecbto");
                retCancNFe.nProt = Texto(inf, "nProt");
            }
        }
    }

    procEventoNFe.Clear();
    for (const TKvXmlNode* no : raiz->Childrens().FindAllAnyNs(QStringLiteral("procEventoNFe"))) {
        TRetEventoNFe& ev = procEventoNFe.New().RetEventoNFe;
        // The item already holds its own XML when it is read, and nothing that ev.LerXml returns
        // is looked at here.
        ev.XmlRetorno = no->OuterXml();
        ev.XML = ev.XmlRetorno.toUtf8();
        ev.LerXml();
    }
    return true;
}

} // namespace kalvo::nfe
