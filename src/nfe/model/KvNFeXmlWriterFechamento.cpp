// The groups that close infNFe: intermediary, additional information, export, purchase, sugar
// cane, technical responsible and the agricultural group.

#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

#include "dfe/crypto/KvDFeUtilXml.h"
#include "dfe/codes/KvDFeValidacoes.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

namespace kalvo::nfe {

namespace {

using namespace escrita;

// Builds the optional groups at the end of infNFe from the model, each method returning an
// element, a list of elements, or null when its group has nothing to say. The parent methods for
// infAdic, cana and agropecuario call the list methods and attach the results in document order.
// Limits and bad content only register alerts, and the element is still written. These groups
// belong to infNFe, so GerarXmlDoFechamento does not refresh them; a change in their data needs a
// full GerarXml.
constexpr int cMaxObs = 10;
constexpr int cMaxProcRef = 100;
constexpr int cMaxForDia = 31;
constexpr int cMaxDeduc = 10;
constexpr int cMaxDefensivo = 20;
constexpr int cMaxXCampo = 20;

} // namespace

TKvXmlNode* TNFeXmlWriter::GerarInfIntermed()
{
    const TinfIntermed& i = FNFe.infIntermed;
    // Either field is enough to open the group, but once open both are written as required. A
    // document below 4.00 never gets it, whatever the model holds.
    if (!VersaoMinima(4.00) || (!Preenchido(i.CNPJ) && !Preenchido(i.idCadIntTran)))
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("infIntermed"));
    Anexar(no, GerarCampo(TC::tcStr, "YB02", "CNPJ", 14, 14, 1, i.CNPJ, "CNPJ do Intermediador da Transação"));
    Anexar(no, GerarCampo(TC::tcStr, "YB03", "idCadIntTran", 2, 60, 1, i.idCadIntTran,
                          "Nome do usuário ou identificação do perfil do vendedor no site do intermediador"));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarInfAdic()
{
    const TInfAdic& a = FNFe.InfAdic;
    // The lists are judged by their count alone, so a single entry opens the group even when its
    // own texts are blank. Keep this test in step with what is written below, or a new child could
    // be lost when it is the only one filled.
    if (!Preenchido(a.infAdFisco) && !Preenchido(a.infCpl) && a.obsCont.Count() == 0 && a.obsFisco.Count() == 0
        && a.procRef.Count() == 0)
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("infAdic"));
    Anexar(no, GerarCampo(TC::tcStr, "Z02", "infAdFisco", 1, 2000, 0, a.infAdFisco,
                          "Informações adicionais de interesse do Fisco"));
    Anexar(no, GerarCampo(TC::tcStr, "Z03", "infCpl", 1, 5000, 0, a.infCpl,
                          "Informações complementares de interesse do Contribuinte"));
    for (TKvXmlNode* o : GerarObsCont())
        Anexar(no, o);
    for (TKvXmlNode* o : GerarObsFisco())
        Anexar(no, o);
    for (TKvXmlNode* p : GerarProcRef())
        Anexar(no, p);
    return no;
}

namespace {

// obsCont and obsFisco are written alike, with their own ids.
struct Observacao {
    // Serves both as the element name and as the tag named in the alert about the list's size.
    const char* nome;
    const char* IDLista;
    const char* IDCampo;
    const char* IDTexto;
    const char* descricaoLista;
};

// A free template because the two lists have different types but entries with the same xCampo and
// xTexto members. It receives the writer so that nodes and alerts land in the same document as the
// rest.
template <class TLista>
std::vector<TKvXmlNode*> GerarObservacoes(TKvXmlWriter& w, const TLista& lista, const Observacao& o)
{
    const QString descCampo = QStringLiteral("Identificação do Campo");
    // Checked before the entries, so this alert precedes those of the single entries. Nothing is
    // dropped: 11 entries give 11 elements and one alert.
    if (lista.Count() > cMaxObs)
        w.RegistrarAlerta(o.IDLista, o.nome, QString::fromUtf8(o.descricaoLista),
                          cMaximoOcorrencias + QString::number(cMaxObs));
    std::vector<TKvXmlNode*> nos;
    for (int i = 0; i < lista.Count(); ++i) {
        const auto& item = lista.Items(i);
        const QString campo = item.xCampo.trimmed();
        // xCampo is an attribute and does not pass through GerarCampo, so its length and presence
        // have to be checked here. Exactly 20 characters pass, 21 raise the length alert, and a
        // text of spaces only counts as missing.
        if (campo.size() > cMaxXCampo)
            w.RegistrarAlerta(o.IDCampo, "xCampo", descCampo, QStringLiteral("Tamanho maior que o máximo permitido"));
        else if (campo.isEmpty())
            w.RegistrarAlerta(o.IDCampo, "xCampo", descCampo, QStringLiteral("Nenhum valor informado"));
        TKvXmlNode* no = w.CriarElemento(QLatin1StringView(o.nome));
        no->SetAttribute(QStringLiteral("xCampo"), item.xCampo);
        Anexar(no, w.GerarCampo(TC::tcStr, o.IDTexto, "xTexto", 1, 60, 1, item.xTexto, "Conteúdo do Campo"));
        nos.push_back(no);
    }
    return nos;
}

} // namespace

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarObsCont()
{
    return GerarObservacoes(*this, FNFe.InfAdic.obsCont,
                            {"obsCont", "Z04", "Z05", "Z06", "Observações de interesse do Contribuite"});
}

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarObsFisco()
{
    return GerarObservacoes(*this, FNFe.InfAdic.obsFisco,
                            {"obsFisco", "Z07", "Z08", "Z09", "Observações de interesse do Fisco"});
}

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarProcRef()
{
    const TprocRefCollection& lista = FNFe.InfAdic.procRef;
    std::vector<TKvXmlNode*> nos;
    for (int i = 0; i < lista.Count(); ++i) {
        const TprocRefCollectionItem& p = lista.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("procRef"));
        Anexar(no, GerarCampo(TC::tcStr, "Z11", "nProc", 1, 60, 1, p.nProc, "Identificador do processo ou ato concessório"));
        Anexar(no, GerarCampo(TC::tcStr, "Z12", "indProc", 1, 1, 1, IndicadorProcessoParaCodigo(p.indProc),
                              "Indicador da origem do processo"));
        // tpAto is left out entirely when the act has no type, so taNenhum never reaches the code
        // conversion.
        if (p.tpAto != TtpAto::taNenhum)
            Anexar(no, GerarCampo(TC::tcStr, "Z13", "tpAto", 2, 2, 0, TpAtoParaCodigo(p.tpAto), "Tipo do Ato Concessório"));
        nos.push_back(no);
    }
    if (lista.Count() > cMaxProcRef)
        RegistrarAlerta("Z10", "procRef", "Observações de interesse do Fisco",
                        cMaximoOcorrencias + QString::number(cMaxProcRef));
    return nos;
}

TKvXmlNode* TNFeXmlWriter::GerarExporta()
{
    const TExporta& e = FNFe.exporta;
    // Both descriptions are shared by the old and new tags, and the one for the state also serves
    // its alert.
    const QString descUF = QStringLiteral("Sigla da UF onde ocorrerá o embarque dos produtos");
    const QString descLocal = QStringLiteral("Local onde ocorrerá o embarque dos produtos");
    const bool de310 = VersaoMinima(3.10);
    // Before 3.10 the layout had only the state and the place of shipment.
    const QString& UF = de310 ? e.UFSaidaPais : e.UFembarq;
    const QString& local = de310 ? e.xLocExporta : e.xLocEmbarq;
    // Only the pair chosen for the document's version counts. A 4.00 document with just UFembarq
    // filled gets no exporta, and neither does one with only xLocDespacho.
    if (!Preenchido(UF) && !Preenchido(local))
        return nullptr;
    const QString tagUF = de310 ? QStringLiteral("UFSaidaPais") : QStringLiteral("UFEmbarq");
    TKvXmlNode* no = CriarElemento(QStringLiteral("exporta"));
    Anexar(no, GerarCampo(TC::tcStr, "ZA02", tagUF, 2, 2, 1, UF, descUF));
    // The field above is written whatever this check finds; an unknown state only adds an alert
    // under the tag that was actually used.
    if (!ValidarSiglaUF(UF.trimmed()))
        RegistrarAlerta("ZA02", tagUF, descUF, cConteudoInvalido);
    Anexar(no, GerarCampo(TC::tcStr, "ZA03", de310 ? QStringLiteral("xLocExporta") : QStringLiteral("xLocEmbarq"), 1,
                          60, 1, local, descLocal));
    // The dispatch place exists only in the newer form of the group, so an older document drops it
    // even when the model has it.
    if (de310)
        Anexar(no, GerarCampo(TC::tcStr, "ZA04", "xLocDespacho", 1, 60, 0, e.xLocDespacho, "Local de Despacho"));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarCompra()
{
    const TCompra& c = FNFe.compra;
    // One filled reference is enough, and the other two stay optional.
    if (!Preenchido(c.xNEmp) && !Preenchido(c.xPed) && !Preenchido(c.xCont))
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("compra"));
    Anexar(no, GerarCampo(TC::tcStr, "ZB02", "xNEmp", 1, 22, 0, c.xNEmp, "Nota de Empenho"));
    Anexar(no, GerarCampo(TC::tcStr, "ZB03", "xPed", 1, 60, 0, c.xPed, "Pedido"));
    Anexar(no, GerarCampo(TC::tcStr, "ZB04", "xCont", 1, 60, 0, c.xCont, "Contrato"));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarCana()
{
    const Tcana& c = FNFe.cana;
    // Quantities and values do not open the group: totals without a harvest, a reference month, a
    // day or a deduction are not written.
    if (!Preenchido(c.safra) && !Preenchido(c.ref) && c.fordia.Count() == 0 && c.deduc.Count() == 0)
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("cana"));
    Anexar(no, GerarCampo(TC::tcStr, "ZC02", "safra", 4, 9, 0, c.safra, "Identificação da safra"));
    Anexar(no, GerarCampo(TC::tcStr, "ZC03", "ref", 4, 9, 0, c.ref, "Mês e ano de referência"));
    // The daily supplies must come before the monthly totals, and the deductions between qTotGer
    // and vFor, because the layout fixes the sequence of the children.
    for (TKvXmlNode* f : GerarForDia())
        Anexar(no, f);
    Anexar(no, GerarCampo(TC::tcDe10, "ZC07", "qTotMes", 1, 21, 1, c.qTotMes, "Quantidade Total do Mês"));
    Anexar(no, GerarCampo(TC::tcDe10, "ZC08", "qTotAnt", 1, 21, 1, c.qTotAnt, "Quantidade Total Anterior"));
    Anexar(no, GerarCampo(TC::tcDe10, "ZC09", "qTotGer", 1, 21, 1, c.qTotGer, "Quantidade Total Geral"));
    for (TKvXmlNode* d : GerarDeduc())
        Anexar(no, d);
    Anexar(no, GerarCampo(TC::tcDe2, "ZC13", "vFor", 1, 15, 1, c.vFor, "Valor dos Fornecimentos"));
    Anexar(no, GerarCampo(TC::tcDe2, "ZC14", "vTotDed", 1, 15, 1, c.vTotDed, "Valor Total da Dedução"));
    Anexar(no, GerarCampo(TC::tcDe2, "ZC15", "vLiqFor", 1, 15, 1, c.vLiqFor, "Valor Líquido dos Fornecimentos"));
    return no;
}

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarForDia()
{
    const TForDiaCollection& lista = FNFe.cana.fordia;
    if (lista.Count() > cMaxForDia)
        RegistrarAlerta("ZC04", "forDia", "Grupo de Fornecimento diário de cana",
                        cMaximoOcorrencias + QString::number(cMaxForDia));
    std::vector<TKvXmlNode*> nos;
    for (int i = 0; i < lista.Count(); ++i) {
        const TForDiaCollectionItem& f = lista.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("forDia"));
        // The day is an attribute of forDia, not a child element, and is written without padding,
        // so day 5 gives "5".
        no->SetAttribute(QStringLiteral("dia"), QString::number(f.dia));
        Anexar(no, GerarCampo(TC::tcDe10, "ZC06", "qtde", 11, 21, 1, f.qtde, "Quantidade"));
        nos.push_back(no);
    }
    return nos;
}

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarDeduc()
{
    const TDeducCollection& lista = FNFe.cana.deduc;
    // More than 10 deductions raise one alert, and the loop still writes them all.
    if (lista.Count() > cMaxDeduc)
        RegistrarAlerta("ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições",
                        cMaximoOcorrencias + QString::number(cMaxDeduc));
    std::vector<TKvXmlNode*> nos;
    for (int i = 0; i < lista.Count(); ++i) {
        const TDeducCollectionItem& d = lista.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("deduc"));
        Anexar(no, GerarCampo(TC::tcStr, "ZC11", "xDed", 1, 60, 1, d.xDed, "Descrição da Dedução"));
        Anexar(no, GerarCampo(TC::tcDe2, "ZC12", "vDed", 1, 15, 1, d.vDed, "Valor da Dedução"));
        nos.push_back(no);
    }
    return nos;
}

TKvXmlNode* TNFeXmlWriter::GerarInfRespTec()
{
    const TinfRespTec& r = FNFe.infRespTec;
    // The CNPJ alone decides whether the group exists; contact, e-mail and phone without it are
    // not written.
    if (!VersaoMinima(4.00) || r.CNPJ.isEmpty())
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("infRespTec"));
    Anexar(no, GerarCampoCNPJ("#82", r.CNPJ, 1058, true));
    Anexar(no, GerarCampo(TC::tcStr, "#083", "xContato", 2, 60, 1, r.xContato, "Nome da pessoa a ser contatada"));
    Anexar(no, GerarCampo(TC::tcStr, "#084", "email", 6, 60, 1, r.email, "Endereço de E-mail"));
    Anexar(no, GerarCampo(TC::tcStr, "#085", "fone", 7, 12, 1, r.fone, "Telefone"));
    // A read note keeps the pair it came with: its hash was made by its own technical
    // responsible, whose code this program does not hold. A note made here gets the hash of the
    // configured code with this key; the code itself is never written.
    int id = 0;
    QString hash;
    // The flag picks the source once, with no fallback. A read document whose pair is incomplete
    // gets neither field, even when a code is configured in the writer.
    if (r.CSRTDoDocumento) {
        if (r.idCSRT != 0 && !r.hashCSRT.isEmpty()) {
            id = r.idCSRT;
            hash = r.hashCSRT;
        }
    } else if (IdCSRT != 0 && !CSRT.isEmpty()) {
        id = IdCSRT;
        // The hash depends on the access key, so FpChaveNFe must already hold this document's key
        // when the group is built. A key changed afterwards would leave a hash that no longer
        // matches it.
        hash = CalcularHashCSRT(CSRT, FpChaveNFe);
    }
    // An id of 0 means no pair was chosen, which keeps the two fields together: both are written
    // or neither is.
    if (id != 0) {
        Anexar(no, GerarCampo(TC::tcInt, "#086", "idCSRT", 2, 2, 1, id,
                              "Identificador do código de segurança do responsável técnico"));
        Anexar(no, GerarCampo(TC::tcStr, "#087", "hashCSRT", 28, 28, 1, hash,
                              "Hash do token do código de segurança do responsável técnico"));
    }
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarAgropecuario()
{
    const Tagropecuario& a = FNFe.agropecuario;
    // The two forms of the group exclude each other and the defensivo list wins: with one entry in
    // it, guiaTransito is not written even if filled.
    if (a.defensivo.Count() > 0) {
        TKvXmlNode* no = CriarElemento(QStringLiteral("agropecuario"));
        for (TKvXmlNode* d : GerarDefensivo())
            Anexar(no, d);
        return no;
    }
    const TguiaTransito& g = a.guiaTransito;
    // The guide's type decides alone, so number, series and state without a type produce nothing.
    if (g.tpGuia == TtpGuia::tpgNenhum)
        return nullptr;
    TKvXmlNode* no = CriarElemento(QStringLiteral("agropecuario"));
    TKvXmlNode* guia = CriarElemento(QStringLiteral("guiaTransito"));
    // The type goes before the state although its id is the higher one; the children follow this
    // order, not that of the ids.
    Anexar(guia, GerarCampo(TC::tcStr, "ZF06", "tpGuia", 0, 1, 1, TpGuiaParaCodigo(g.tpGuia)));
    Anexar(guia, GerarCampo(TC::tcStr, "ZF05", "UFGuia", 0, 2, 1, g.UFGuia));
    Anexar(guia, GerarCampo(TC::tcStr, "ZF07", "serieGuia", 1, 9, 0, g.serieGuia));
    Anexar(guia, GerarCampo(TC::tcStr, "ZF08", "nGuia", 1, 9, 1, g.nGuia));
    Anexar(no, guia);
    return no;
}

std::vector<TKvXmlNode*> TNFeXmlWriter::GerarDefensivo()
{
    const TdefensivoCollection& lista = FNFe.agropecuario.defensivo;
    std::vector<TKvXmlNode*> nos;
    for (int i = 0; i < lista.Count(); ++i) {
        const TdefensivoCollectionItem& d = lista.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("defensivo"));
        Anexar(no, GerarCampo(TC::tcStr, "ZF03", "nReceituario", 1, 30, 1, d.nReceituario));
        Anexar(no, GerarCampo(TC::tcStr, "ZF03a", "CPFRespTec", 1, 11, 1, d.CPFRespTec));
        nos.push_back(no);
    }
    // Counted after the loop, so 21 entries are all in the result and the alert comes after any
    // raised by their fields.
    if (lista.Count() > cMaxDefensivo)
        RegistrarAlerta("ZF02", "defensivo", "", cMaximoOcorrencias + QString::number(cMaxDefensivo));
    return nos;
}

} // namespace kalvo::nfe
