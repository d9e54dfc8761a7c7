// Payment of the NF-e writer: pag with detPag, card and the change.

#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

namespace kalvo::nfe {

namespace {

using namespace escrita;

// Turns the payments in FNFe.pag into nodes, in one of two shapes chosen by the layout version.
// GerarPag decides on the shape and GerarDetPag fills one payment under the element name it is
// told to use. The model is only read.
constexpr int cMaxPag = 100;

} // namespace

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarPag()
{
    const TpagCollection& lista = FNFe.pag;
    const bool de400 = VersaoMinima(4.00);
    std::vector<TKvXmlNode*> nos;
    if (de400) {
        // The group is created before the loop, so from 4.00 on one pag node is returned even
        // without payments. Three payments give one pag with three detPag children and the change.
        TKvXmlNode* pag = CriarElemento(QStringLiteral("pag"));
        for (int i = 0; i < lista.Count(); ++i)
            Anexar(pag, GerarDetPag(i, QStringLiteral("detPag"), true));
        Anexar(pag, GerarCampo(TC::tcDe2, "YA09", "vTroco", 1, 15, 0, lista.vTroco, "Valor do Pagamento"));
        nos.push_back(pag);
    } else {
        // Before 4.00 each payment is a pag of its own: three payments give three nodes, none
        // gives an empty list, and the change is not written.
        for (int i = 0; i < lista.Count(); ++i)
            nos.push_back(GerarDetPag(i, QStringLiteral("pag"), false));
    }
    // Counts the payments and not the returned nodes, so 101 payments raise the alert even when
    // they sit in a single pag.
    if (lista.Count() > cMaxPag)
        RegistrarAlerta("YA01", "pag", "", cMaximoOcorrencias + QString::number(cMaxPag));
    return nos;
}

// The index must be valid in FNFe.pag. The flag de400 affects indPag only; the remaining fields
// are generated for both shapes.
TKvXmlNode* TNFeXmlWriter::GerarDetPag(int i, const QString& nome, bool de400)
{
    const TpagCollectionItem& p = FNFe.pag.Items(i);
    TKvXmlNode* no = CriarElemento(nome);
    if (de400)
        Anexar(no, GerarCampo(TC::tcStr, "YA01b", "indPag", 1, 1, 0, IndicadorPagamentoParaCodigo(p.indPag),
                              "Indicador da forma de pagamento"));
    Anexar(no, GerarCampo(TC::tcStr, "YA02", "tPag", 2, 2, 1, TipoPagamentoParaCodigo(p.tPag), "Forma de Pagamento"));
    Anexar(no, GerarCampo(TC::tcStr, "YA02a", "xPag", 2, 60, 0, p.xPag, "Descrição da forma de Pagamento"));
    Anexar(no, GerarCampo(TC::tcDe2, "YA03", "vPag", 1, 15, 1, p.vPag, "Valor do Pagamento"));
    Anexar(no, GerarCampo(TC::tcDat, "YA03a", "dPag", 10, 10, 0, p.dPag,
                          "Data de pagamento do Documento de Arrecadação"));
    // The two fields go together: filling either one makes both required.
    if (!p.CNPJPag.isEmpty() || !p.UFPag.isEmpty()) {
        Anexar(no, GerarCampo(TC::tcStr, "YA03c", "CNPJPag", 14, 14, 1, p.CNPJPag, "CNPJ Transacional do Pagamento"));
        Anexar(no, GerarCampo(TC::tcStr, "YA03d", "UFPag", 2, 2, 1, p.UFPag,
                              "UF do CNPJ do estabelecimento onde o pagamento foi processado/transacionado/recebido"));
    }
    // The card group depends on tpIntegra alone. With tiNaoInformado a brand, authorisation or
    // terminal present in the model is not written.
    if (p.tpIntegra != TtpIntegra::tiNaoInformado) {
        TKvXmlNode* card = CriarElemento(QStringLiteral("card"));
        Anexar(card, GerarCampo(TC::tcStr, "YA04a", "tpIntegra", 1, 1, 1, TpIntegraParaCodigo(p.tpIntegra),
                                "Tipo de Integração para pagamento"));
        Anexar(card, GerarCampo(TC::tcStr, "YA05", "CNPJ", 14, 14, 0, p.CNPJ, "CNPJ(MF)"));
        Anexar(card, GerarCampo(TC::tcStr, "YA06", "tBand", 2, 2, 0, BandeiraCartaoParaCodigo(p.tBand),
                                "Bandeira da Operadora de Cartão"));
        Anexar(card, GerarCampo(TC::tcStr, "YA07", "cAut", 1, 128, 0, p.cAut, "Número da Autorização"));
        Anexar(card, GerarCampo(TC::tcStr, "YA07a", "CNPJReceb", 14, 14, 0, p.CNPJReceb,
                                "CNPJ do beneficiário do pagamento"));
        Anexar(card, GerarCampo(TC::tcStr, "YA07b", "idTermPag", 0, 40, 0, p.idTermPag,
                                "Identificador do terminal de pagamento"));
        Anexar(no, card);
    }
    return no;
}

} // namespace kalvo::nfe
