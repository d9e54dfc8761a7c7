/*
 * Turns the XML of NF-e events into the members of TRetEventoNFe. LerXml branches on the root's
 * local name: the event goes through LerEvento into InfEvento and its detail through LerDetalhe,
 * while batch data and results go through LerLote and LerResultado into retEvento. The detail is
 * table-driven: one table of single elements is run for every event type, the other holds groups
 * picked by tpEvento, so tpEvento has to be set before LerDetalhe runs. A conversion that throws
 * ends the whole reading in LerXml, and the members filled before it keep their values.
 */
#include "nfe/model/KvNFeEventoXmlReader.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeConversao.h"
#include "nfe/model/KvNFeTipoEvento.h"

#include <QVariant>
#include <cmath>
#include <type_traits>

namespace kalvo::nfe {

namespace {

using TC = TKvTipoCampo;
using enum TKvTipoEvento;

// A null parent gives a null child, so lookups chain without checks: in Filho(Filho(raiz, "a"),
// "b") a missing "a" simply yields null at the end.
const TKvXmlNode* Filho(const TKvXmlNode* no, const char* nome)
{
    return no ? no->Childrens().FindAnyNs(QString::fromLatin1(nome)) : nullptr;
}

// A null parent gives an empty array, so the loops over the result run zero times instead of
// needing their own check.
TKvXmlNodeArray Filhos(const TKvXmlNode* no, const char* nome)
{
    return no ? no->Childrens().FindAll(QString::fromLatin1(nome)) : TKvXmlNodeArray{};
}

// Callers take an empty result as "not there", so an element that is present but empty is handled
// like an absent one.
QString Texto(const TKvXmlNode* no, const char* nome)
{
    return ObterConteudoTag(Filho(no, nome), TC::tcStr).toString();
}

int Inteiro(const TKvXmlNode* no, const char* nome)
{
    return ObterConteudoTag(Filho(no, nome), TC::tcInt).toInt();
}

// "nan" and "inf" are no amounts: they read as 0.
double Decimal(const TKvXmlNode* no, const char* nome, TC tipo = TC::tcDe2)
{
    const double v = ObterConteudoTag(Filho(no, nome), tipo).toDouble();
    // Valor passes this result to Currency::FromDouble, which therefore gets a finite number even
    // for such a text.
    return std::isfinite(v) ? v : 0.0;
}

Currency Valor(const TKvXmlNode* no, const char* nome, TC tipo = TC::tcDe2)
{
    // The text is read first so that an absent or empty element gives a default Currency without
    // any conversion. A text such as "inf" is not empty, so it is converted from the 0 that
    // Decimal returns.
    const QString t = Texto(no, nome);
    return t.isEmpty() ? Currency() : Currency::FromDouble(Decimal(no, nome, tipo));
}

// Every element of that name becomes one entry, numbered by position, not by its nItem.
template <class Colecao, class Ler>
void LerItens(const TKvXmlNode* d, const char* nome, Colecao& colecao, Ler ler)
{
    // The counter is the source of e.nItem: if the XML carries items 5 and 9, the entries get 1
    // and 2.
    int n = 0;
    for (const TKvXmlNode* g : Filhos(d, nome)) {
        // The entry joins the collection before ler fills it, so an exception in ler leaves a
        // partly filled entry behind.
        auto& e = colecao.New();
        e.nItem = ++n;
        ler(g, e);
    }
}

QDateTime Momento(const TKvXmlNode* no, const char* nome)
{
    return ObterConteudoTag(Filho(no, nome), TC::tcDatHor).toDateTime();
}

QString Atributo(const TKvXmlNode* no, const char* nome)
{
    return no ? ObterConteudoAtributo(no->Attributes().Items(QString::fromLatin1(nome))) : QString();
}

// An unknown code becomes teNaoMapeado instead of an exception, so the common fields of such an
// event are still read. LerDetalhe then finds no group for it, because gruposDoEvento has no row
// of that type.
TKvTipoEvento TipoDoCodigo(const QString& codigo)
{
    bool ok = false;
    const TKvTipoEvento t = CodigoParaTipoEventoNFe(ok, codigo);
    return ok ? t : teNaoMapeado;
}

// Throws for an empty code or one outside the table.
TKvTipoAmbiente Ambiente(const QString& codigo)
{
    return CodigoParaTipoAmbiente(codigo);
}

} // namespace

// A root with a name not tested here reads at most a Signature and still gives true, so true means
// that the reading met no failure, not that an event was found.
bool TRetEventoNFe::LerXml()
{
    if (XmlRetorno.isEmpty())
        return false;
    try {
        TKvXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        const TKvXmlNode* raiz = doc.Root();
        if (!raiz)
            return false;
        const QString nome = raiz->LocalName();
        if (nome == QLatin1String("procEventoNFe") || nome == QLatin1String("envEvento")) {
            // LerLote reads versao again from the same root; this earlier read keeps it when
            // evento is missing and the method leaves before LerLote.
            versao = Atributo(raiz, "versao");
            // Filho returns one element, so one evento goes into InfEvento however many the batch
            // holds.
            const TKvXmlNode* evento = Filho(raiz, "evento");
            if (!evento)
                return false;
            LerEvento(Filho(evento, "infEvento"));
            LerLote(raiz);
        } else if (nome == QLatin1String("NFeDFe")) {
            // The processed event is nested twice under the same name here, and evento hangs from
            // the inner procEventoNFe. Either level missing gives null and ends in the false
            // below.
            const TKvXmlNode* interno = Filho(Filho(raiz, "procEventoNFe"), "procEventoNFe");
            if (!interno)
                return false;
            LerEvento(Filho(Filho(interno, "evento"), "infEvento"));
            LerLote(raiz);
        } else if (nome == QLatin1String("retEnvEvento")) {
            // An answer to a batch has results only, so InfEvento stays as it was and the data
            // lands in retEvento.
            LerLote(raiz);
        } else if (nome == QLatin1String("evento")) {
            LerEvento(Filho(raiz, "infEvento"));
        }
        for (const TKvXmlNode* f : raiz->Childrens())
            if (f->Name() == QLatin1String("Signature"))
                LerAssinaturaXml(f, signature);
        return true;
    } catch (...) {
        // Ambiente throws on a tpAmb outside its table and the exception stops here: callers see
        // false, not an exception.
        return false;
    }
}

void TRetEventoNFe::LerEvento(const TKvXmlNode* e)
{
    // An evento without infEvento arrives here as null; InfEvento stays untouched and LerXml goes
    // on.
    if (!e)
        return;
    InfEvento.id = Atributo(e, "Id");
    InfEvento.SetcOrgao(Inteiro(e, "cOrgao"));
    // An event needs its tpAmb: an empty one throws, and then only id and cOrgao have been read.
    // LerLote and LerResultado skip an empty one instead.
    InfEvento.tpAmb = Ambiente(Texto(e, "tpAmb"));
    InfEvento.CNPJ = ObterCNPJCPFNo(e);
    InfEvento.chNFe = Texto(e, "chNFe");
    InfEvento.dhEvento = Momento(e, "dhEvento");
    // Has to be set before LerDetalhe, which compares it with the rows of gruposDoEvento.
    InfEvento.tpEvento = TipoDoCodigo(Texto(e, "tpEvento"));
    InfEvento.nSeqEvento = Inteiro(e, "nSeqEvento");
    InfEvento.versaoEvento = Texto(e, "verEvento");
    LerDetalhe(Filho(e, "detEvento"));
}

namespace {

// One element directly under detEvento, read in the table's order: a failing code leaves
// what came before it read.
struct TTagDoDetalhe {
    // Handed back to ler on each call, which lets one function shape serve elements of different
    // names.
    const char* tag;
    void (*ler)(const TKvXmlNode* d, const char* tag, TDetEvento& det);
};

// A member read by its type: text, integer, date-time or a six-decimal coordinate.
template <auto membro>
void LerMembro(const TKvXmlNode* d, const char* tag, TDetEvento& det)
{
    // A reference, so that the branches below write into det. M is the same type without the
    // reference and picks the branch at compile time.
    auto& m = det.*membro;
    using M = std::remove_reference_t<decltype(m)>;
    if constexpr (std::is_same_v<M, QString>)
        m = Texto(d, tag);
    else if constexpr (std::is_same_v<M, int>)
        m = Inteiro(d, tag);
    else if constexpr (std::is_same_v<M, QDateTime>)
        m = Momento(d, tag);
    else {
        // A member of another type stops the build here, so a table row for one needs a new branch
        // or a lambda of its own.
        static_assert(std::is_same_v<M, double>);
        m = Decimal(d, tag, TC::tcDe6);
    }
}

// A code converted only when present; an absent one keeps the member as it was.
template <auto membro, auto deCodigo>
void LerCodigo(const TKvXmlNode* d, const char* tag, TDetEvento& det)
{
    const QString t = Texto(d, tag);
    if (t.isEmpty())
        return;
    // The converter's signature decides the call: one takes the text alone, the other takes a flag
    // first. The flag is not looked at, so the member gets whatever the converter returns for a
    // code it does not know.
    if constexpr (std::is_invocable_v<decltype(deCodigo), const QString&>) {
        det.*membro = deCodigo(t);
    } else {
        bool ok = false;
        det.*membro = deCodigo(ok, t);
    }
}

// Each row runs for every event type, whether or not the element is there. xCondUso has a lambda
// because it is stored through a setter, while LerMembro needs a pointer to a data member.
const TTagDoDetalhe tagsDoDetalhe[] = {
    {"descEvento", LerMembro<&TDetEvento::descEvento>},
    {"xCorrecao", LerMembro<&TDetEvento::xCorrecao>},
    {"xCondUso", [](const TKvXmlNode* d, const char* tag, TDetEvento& det) { det.SetxCondUso(Texto(d, tag)); }},
    {"nProt", LerMembro<&TDetEvento::nProt>},
    {"xJust", LerMembro<&TDetEvento::xJust>},
    {"cOrgaoAutor", LerMembro<&TDetEvento::cOrgaoAutor>},
    {"tpAutor", LerCodigo<&TDetEvento::tpAutor, CodigoParaTipoAutor>},
    {"verAplic", LerMembro<&TDetEvento::verAplic>},
    {"dhEmi", LerMembro<&TDetEvento::dhEmi>},
    {"tpNF", LerCodigo<&TDetEvento::tpNF, CodigoParaTipoNFe>},
    {"IE", LerMembro<&TDetEvento::IE>},
    {"dhEntrega", LerMembro<&TDetEvento::dhEntrega>},
    {"nDoc", LerMembro<&TDetEvento::nDoc>},
    {"xNome", LerMembro<&TDetEvento::xNome>},
    {"latGPS", LerMembro<&TDetEvento::latGPS>},
    {"longGPS", LerMembro<&TDetEvento::longGPS>},
    {"hashComprovante", LerMembro<&TDetEvento::hashComprovante>},
    {"dhHashComprovante", LerMembro<&TDetEvento::dhHashComprovante>},
    {"nProtEvento", LerMembro<&TDetEvento::nProtEvento>},
    {"idPedidoCancelado", LerMembro<&TDetEvento::idPedidoCancelado>},
    {"tpAutorizacao", LerCodigo<&TDetEvento::tpAutorizacao, CodigoParaAutorizacao>},
    {"dhTentativaEntrega", LerMembro<&TDetEvento::dhTentativaEntrega>},
    {"nTentativa", LerMembro<&TDetEvento::nTentativa>},
    // Converted even when absent: outside the table it is the first reason.
    {"tpMotivo",
     [](const TKvXmlNode* d, const char* tag, TDetEvento& det) {
         bool ok = false;
         det.tpMotivo = CodigoParaTpMotivo(ok, Texto(d, tag));
     }},
    {"xJustMotivo", LerMembro<&TDetEvento::xJustMotivo>},
    {"hashTentativaEntrega", LerMembro<&TDetEvento::hashTentativaEntrega>},
    {"dhHashTentativaEntrega", LerMembro<&TDetEvento::dhHashTentativaEntrega>},
};

void LerDestinatario(const TKvXmlNode* d, TDetEvento& det)
{
    // The three amounts are children of dest in the XML but are stored in det itself. Without
    // dest, both keep what they had.
    if (const TKvXmlNode* dest = Filho(d, "dest")) {
        det.dest.UF = Texto(dest, "UF");
        det.dest.CNPJCPF = ObterCNPJCPFNo(dest);
        det.dest.idEstrangeiro = Texto(dest, "idEstrangeiro");
        det.dest.IE = Texto(dest, "IE");
        det.vNF = Valor(dest, "vNF");
        det.vICMS = Valor(dest, "vICMS");
        det.vST = Valor(dest, "vST");
    }
}

void LerAutXML(const TKvXmlNode* d, TDetEvento& det)
{
    // At most one autXML is read, in line with the writer, which raises an alert when there is
    // more than one.
    if (const TKvXmlNode* aut = Filho(d, "autXML"))
        det.autXML.New().CNPJCPF = ObterCNPJCPFNo(aut);
}

void LerItensDoPedido(const TKvXmlNode* d, TDetEvento& det)
{
    for (const TKvXmlNode* p : Filhos(d, "itemPedido")) {
        TitemPedidoCollectionItem& e = det.itemPedido.New();
        // The item number is an attribute, not an element. A text that is no number gives 0
        // through QString::toInt.
        e.numItem = Atributo(p, "numItem").toInt();
        e.qtdeItem = Valor(p, "qtdeItem", TC::tcDe4);
    }
}

void LerPagamentos(const TKvXmlNode* d, TDetEvento& det)
{
    bool ok = false;
    for (const TKvXmlNode* p : Filhos(d, "detPag")) {
        TdetPagCollectionItem& pag = det.detPag.New();
        // indPag is converted even from an empty text. tPag and tBand are converted only when
        // there is text, so without it they keep the default of the new entry.
        pag.indPag = CodigoParaIndicadorPagamento(Texto(p, "indPag"));
        if (const QString t = Texto(p, "tPag"); !t.isEmpty())
            pag.tPag = CodigoParaTipoPagamento(ok, t);
        pag.xPag = Texto(p, "xPag");
        pag.vPag = Valor(p, "vPag");
        pag.dPag = ObterConteudoTag(Filho(p, "dPag"), TC::tcDat).toDate();
        pag.CNPJPag = Texto(p, "CNPJPag");
        pag.UFPag = Texto(p, "UFPag");
        pag.CNPJIF = Texto(p, "CNPJIF");
        if (const QString t = Texto(p, "tBand"); !t.isEmpty())
            pag.tBand = CodigoParaBandeiraCartao(ok, t);
        pag.cAut = Texto(p, "cAut");
        pag.CNPJReceb = Texto(p, "CNPJReceb");
        pag.UFReceb = Texto(p, "UFReceb");
    }
}

// vIBS and vCBS of an item.
template <class Item>
void LerValores(const TKvXmlNode* g, Item& e)
{
    e.vIBS = Decimal(g, "vIBS");
    e.vCBS = Decimal(g, "vCBS");
}

// The quantity and unit of an item's gControleEstoque when present.
void LerEstoque(const TKvXmlNode* g, const char* q, const char* u, double& qtde, QString& unidade)
{
    // The names of the two elements change with the event type, so they come in as q and u.
    // Without the group, qtde and unidade are left as the caller had them.
    if (const TKvXmlNode* c = Filho(g, "gControleEstoque")) {
        qtde = Decimal(c, q, TC::tcDe4);
        unidade = Texto(c, u);
    }
}

// The groups of one event type.

void LerCancSubst(const TKvXmlNode* d, TDetEvento& det)
{
    det.chNFeRef = Texto(d, "chNFeRef");
}

void LerCancGenerico(const TKvXmlNode* d, TDetEvento& det)
{
    det.tpEventoAut = Texto(d, "tpEventoAut");
}

// Reads the same element name as LerConsumoPessoal, gConsumo, but into another list and with other
// names in the stock group; only the event type tells the two apart.
void LerConsumoZFM(const TKvXmlNode* d, TDetEvento& det)
{
    LerItens(d, "gConsumo", det.gConsumoZFM, [](const TKvXmlNode* g, TgConsumoZFMCollectionItem& e) {
        LerValores(g, e);
        LerEstoque(g, "qtde", "unidade", e.gControleEstoque.qtde, e.gControleEstoque.unidade);
    });
}

void LerConsumoPessoal(const TKvXmlNode* d, TDetEvento& det)
{
    LerItens(d, "gConsumo", det.gConsumo, [](const TKvXmlNode* g, TgConsumoCollectionItem& e) {
        LerValores(g, e);
        LerEstoque(g, "qConsumo", "uConsumo", e.gControleEstoque.qConsumo, e.gControleEstoque.uConsumo);
        if (const TKvXmlNode* r = Filho(g, "DFeReferenciado")) {
            // This nItem comes from the XML, unlike e.nItem, which LerItens counts.
            e.DFeReferenciado.nItem = Inteiro(r, "nItem");
            e.DFeReferenciado.chaveAcesso = Texto(r, "chaveAcesso");
        }
    });
}

void LerPerecimentoDoFornecedor(const TKvXmlNode* d, TDetEvento& det)
{
    LerItens(d, "gPerecimento", det.gPerecimentoForn, [](const TKvXmlNode* g, TgPerecimentoFornCollectionItem& e) {
        LerValores(g, e);
        auto& c = e.gControleEstoque;
        LerEstoque(g, "qPerecimento", "uPerecimento", c.qPerecimento, c.uPerecimento);
        // vIBS and vCBS occur at two levels: those directly under gPerecimento went to e, these
        // under gControleEstoque go to c. Reading both from g would lose the second pair.
        if (const TKvXmlNode* n = Filho(g, "gControleEstoque")) {
            c.vIBS = Decimal(n, "vIBS");
            c.vCBS = Decimal(n, "vCBS");
        }
    });
}

// Shares the element name gPerecimento with LerPerecimentoDoFornecedor, but fills gPerecimento
// instead of gPerecimentoForn and takes no amounts from the stock group.
void LerPerecimentoDoAdquirente(const TKvXmlNode* d, TDetEvento& det)
{
    LerItens(d, "gPerecimento", det.gPerecimento, [](const TKvXmlNode* g, TgPerecimentoCollectionItem& e) {
        LerValores(g, e);
        LerEstoque(g, "qPerecimento", "uPerecimento", e.gControleEstoque.qPerecimento, e.gControleEstoque.uPerecimento);
    });
}

void LerItensNaoFornecidos(const TKvXmlNode* d, TDetEvento& det)
{
    LerItens(d, "gItemNaoFornecido", det.gItemNaoFornecido,
             [](const TKvXmlNode* g, TgItemNaoFornecidoCollectionItem& e) {
                 LerValores(g, e);
                 LerEstoque(g, "qNaoFornecida", "uNaoFornecida", e.gControleEstoque.qNaoFornecida,
                            e.gControleEstoque.uNaoFornecida);
             });
}

void LerImobilizacao(const TKvXmlNode* d, TDetEvento& det)
{
    LerItens(d, "gImobilizacao", det.gImobilizacao, [](const TKvXmlNode* g, TgImobilizacaoCollectionItem& e) {
        LerValores(g, e);
        LerEstoque(g, "qImobilizado", "uImobilizado", e.gControleEstoque.qImobilizado, e.gControleEstoque.uImobilizado);
    });
}

void LerConsumoDeCombustivel(const TKvXmlNode* d, TDetEvento& det)
{
    LerItens(d, "gConsumoComb", det.gConsumoComb, [](const TKvXmlNode* g, TgConsumoCombCollectionItem& e) {
        LerValores(g, e);
        LerEstoque(g, "qComb", "uComb", e.gControleEstoque.qComb, e.gControleEstoque.uComb);
    });
}

void LerCreditoPresumido(const TKvXmlNode* d, TDetEvento& det)
{
    LerItens(d, "gCredPresOper", det.gCredPres, [](const TKvXmlNode* g, TgCredPresCollectionItem& e) {
        e.vBCCredPres = Decimal(g, "vBCCredPres");
        e.cCredPres = CodigoParaCCredPres(Texto(g, "cCredPres"));
        const TKvXmlNode* ibs = Filho(g, "gIBSCredPres");
        const TKvXmlNode* cbs = Filho(g, "gCBSCredPres");
        // Filled by position, the p value first and then the v value. ibs and cbs may be null
        // here; Filho passes that on, so no check is needed.
        e.gIBSCredPres = {Decimal(ibs, "pCredPres"), Decimal(ibs, "vCredPres")};
        e.gCBSCredPres = {Decimal(cbs, "pCredPres"), Decimal(cbs, "vCredPres")};
    });
}

void LerCreditos(const TKvXmlNode* d, TDetEvento& det)
{
    LerItens(d, "gCredito", det.gCredito, [](const TKvXmlNode* g, TgCreditoCollectionItem& e) {
        e.vCredIBS = Decimal(g, "vCredIBS");
        e.vCredCBS = Decimal(g, "vCredCBS");
    });
}

// Serves three rows of gruposDoEvento, because those event types add nothing but indAceitacao.
void LerAceitacao(const TKvXmlNode* d, TDetEvento& det)
{
    det.indAceitacao = CodigoParaIndAceitacao(Texto(d, "indAceitacao"));
}

void LerPrevisaoDeEntrega(const TKvXmlNode* d, TDetEvento& det)
{
    det.dPrevEntrega = ObterConteudoTag(Filho(d, "dPrevEntrega"), TC::tcDat).toDate();
}

// The event types whose detail carries groups of their own; the others have none.
struct TGruposDoEvento {
    TKvTipoEvento tipo;
    void (*ler)(const TKvXmlNode* d, TDetEvento& det);
};

// One row per type: LerDetalhe stops at the first match, so a second row for the same type would
// not run.
const TGruposDoEvento gruposDoEvento[] = {
    {teCancSubst, LerCancSubst},
    {teCancGenerico, LerCancGenerico},
    {teImporALCZFM, LerConsumoZFM},
    {teDestItemConsPessoal, LerConsumoPessoal},
    {tePerecPerdaRouboFurtoTranspContratFornec, LerPerecimentoDoFornecedor},
    {tePerecPerdaRouboFurtoTranspContratAqu, LerPerecimentoDoAdquirente},
    {teFornecNaoRealizPagAntec, LerItensNaoFornecidos},
    {teImobilizacaoItem, LerImobilizacao},
    {teSolicApropCredCombustivel, LerConsumoDeCombustivel},
    {teSolicApropCredPres, LerCreditoPresumido},
    {teSolicApropCredBensServicos, LerCreditos},
    {teAceiteDebitoApuracaoNotaCredito, LerAceitacao},
    {teManifPedTransfCredIBSSucessao, LerAceitacao},
    {teManifPedTransfCredCBSSucessao, LerAceitacao},
    {teAtualizacaoDataPrevisaoEntrega, LerPrevisaoDeEntrega},
};

} // namespace

void TRetEventoNFe::LerDetalhe(const TKvXmlNode* d)
{
    if (!d)
        return;
    TDetEvento& det = InfEvento.detEvento;
    // An exception in any row skips the rest of the detail, the groups below included, and travels
    // up to LerXml.
    for (const TTagDoDetalhe& t : tagsDoDetalhe)
        t.ler(d, t.tag, det);
    LerDestinatario(d, det);
    LerAutXML(d, det);
    LerItensDoPedido(d, det);
    LerPagamentos(d, det);
    // Relies on the tpEvento that LerEvento has just stored. A type without a row ends the loop
    // with only the common elements read.
    for (const TGruposDoEvento& g : gruposDoEvento)
        if (g.tipo == InfEvento.tpEvento) {
            g.ler(d, det);
            break;
        }
}

void TRetEventoNFe::LerLote(const TKvXmlNode* b)
{
    versao = Atributo(b, "versao");
    // Read as 64 bits because the writer allows up to 15 digits, while an int ends at 2147483647,
    // which has ten.
    idLote = ObterConteudoTag(Filho(b, "idLote"), TC::tcInt64).toLongLong();
    // This method also runs on event roots that need not carry tpAmb, and Ambiente would throw on
    // the empty text.
    if (const QString t = Texto(b, "tpAmb"); !t.isEmpty())
        tpAmb = Ambiente(t);
    verAplic = Texto(b, "verAplic");
    cOrgao = Inteiro(b, "cOrgao");
    cStat = Inteiro(b, "cStat");
    xMotivo = Texto(b, "xMotivo");
    // A retEvento without infEvento is skipped and adds no entry.
    for (const TKvXmlNode* r : Filhos(b, "retEvento"))
        if (const TKvXmlNode* i = Filho(r, "infEvento"))
            LerResultado(i);
}

void TRetEventoNFe::LerResultado(const TKvXmlNode* i)
{
    // The entry is appended before it is filled, so a tpAmb that throws leaves it with XML and Id
    // only.
    TRetInfEvento& r = retEvento.New().RetInfEvento;
    // Holds infEvento alone, as UTF-8 bytes, without the retEvento around it.
    r.XML = i->OuterXml().toUtf8();
    r.Id = Atributo(i, "Id");
    // A result without its ambient reads the rest; the ambient stays unset.
    if (const QString t = Texto(i, "tpAmb"); !t.isEmpty())
        r.tpAmb = Ambiente(t);
    r.verAplic = Texto(i, "verAplic");
    r.cOrgao = Inteiro(i, "cOrgao");
    r.cStat = Inteiro(i, "cStat");
    r.xMotivo = Texto(i, "xMotivo");
    r.chNFe = Texto(i, "chNFe");
    r.tpEvento = TipoDoCodigo(Texto(i, "tpEvento"));
    r.xEvento = Texto(i, "xEvento");
    r.nSeqEvento = Inteiro(i, "nSeqEvento");
    r.CNPJDest = Texto(i, "CNPJDest");
    // CNPJDest holds either document: the CPF is taken only when no CNPJ came.
    if (r.CNPJDest.isEmpty())
        r.CNPJDest = Texto(i, "CPFDest");
    r.emailDest = Texto(i, "emailDest");
    r.cOrgaoAutor = Inteiro(i, "cOrgaoAutor");
    r.dhRegEvento = Momento(i, "dhRegEvento");
    r.nProt = Texto(i, "nProt");
    // The pending key sits in a chNFePend nested in each chNFePend child.
    for (const TKvXmlNode* p : Filhos(i, "chNFePend"))
        r.chNFePend.New().ChavePend = Texto(p, "chNFePend");
}

} // namespace kalvo::nfe
