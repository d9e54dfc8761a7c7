/*
 * Fills the detail node of one event with the fields that its kind requires. The author block goes
 * first, then a switch on the event type adds either a single indicator or date, or one element
 * per entry of that event's own collection. Small lambdas carry the repeated work: one writes rows
 * of fields, one wraps rows in a named group, one walks a collection and reports its size. Nodes
 * are appended as they are made, so the order of the calls is the order of the elements in the
 * XML.
 */
#include "nfe/model/KvNFeEventoXmlWriter.h"

#include "dfe/codes/KvDFeConversao.h"
#include "nfe/model/KvNFeConversao.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

// The detEvento of the tax-reform events and of the generic cancellation.

namespace kalvo::nfe {

namespace {

using TC = TKvTipoCampo;
using escrita::Anexar;
using enum TKvTipoEvento;

QString Id(const char* id)
{
    return QString::fromLatin1(id);
}

// One row of a tax-reform item: ID, tag, format and maximum size, the value.
struct TLinha {
    // id and tag share a type, so rows with the two swapped still compile and would write the
    // field ID as the element name.
    const char* id;
    const char* tag;
    TC tipo;
    int max;
    // Converted implicitly from what a row supplies, such as the doubles passed on by `valores`.
    TKvValor valor;
};

} // namespace

// Works on the det it is given and returns nothing. A new event type needs a case here and, when
// its author fields carry P20 and P21, an entry in the condition for h.
void TEventoNFe::GerarDetalheReforma(TKvXmlNode* det, const TInfEvento& ev)
{
    const TDetEvento& d = ev.detEvento;
    const QString tpAutor = TipoAutorParaCodigo(d.tpAutor);
    // Each row is written with minimum size 1, so a field that needs another minimum, such as
    // nProtEvento with 15 to 17, calls AdicionarCampo directly.
    auto linhas = [&](TKvXmlNode* pai, std::initializer_list<TLinha> rows) {
        for (const TLinha& l : rows)
            Anexar(pai, AdicionarCampo(l.tipo, Id(l.id), QString::fromLatin1(l.tag), 1, l.max, 1, l.valor));
    };
    // The group is attached to its parent whatever its rows hold, after the fields already written
    // there.
    auto grupo = [&](TKvXmlNode* pai, const char* nome, std::initializer_list<TLinha> rows) {
        TKvXmlNode* g = CriarElemento(QLatin1StringView(nome));
        linhas(g, rows);
        pai->AppendChild(g);
    };
    // One element per entry with the attribute nItem; `preencher` writes its children.
    auto lista = [&](const auto& colecao, const char* elemento, const char* tagAlerta, auto preencher) {
        // Entries keep the collection's order, and an empty collection adds no element.
        for (int i = 0; i < colecao.Count(); ++i) {
            const auto& e = colecao.Items(i);
            TKvXmlNode* no = CriarElemento(QLatin1StringView(elemento));
            // The number comes from the entry, not from the loop: entries holding 2 and 5 are
            // written as nItem 2 and 5, and gaps or duplicates pass through unchanged.
            no->SetAttribute(QStringLiteral("nItem"), QString::number(e.nItem));
            preencher(no, e);
            det->AppendChild(no);
        }
        // The count is compared after the loop, so nothing is cut off: with 991 entries, 991
        // elements are in the XML and the limit of 990 can only lead to an alert.
        AlertaOcorrencias(QString::fromLatin1(tagAlerta), colecao.Count(), 990);
    };
    // The IDs are parameters because the same two tags are numbered differently per event, for
    // example P25 and P26 in one and HP25 and HP26 in another.
    auto valores = [&](TKvXmlNode* no, const char* idIBS, const char* idCBS, double vIBS, double vCBS) {
        linhas(no, {{idIBS, "vIBS", TC::tcDe2, 15, vIBS}, {idCBS, "vCBS", TC::tcDe2, 15, vCBS}});
    };
    // Chooses the IDs of the author block and nothing else; the detail fields below name theirs
    // literally. An event type not excluded here gets HP20 and HP21, so
    // teAceiteDebitoApuracaoNotaCredito has HP20 in its block and then P23 for its indicator.
    const bool h = ev.tpEvento != teImporALCZFM && ev.tpEvento != tePerecPerdaRouboFurtoTranspContratFornec
        && ev.tpEvento != teFornecNaoRealizPagAntec && ev.tpEvento != teManifPedTransfCredIBSSucessao
        && ev.tpEvento != teManifPedTransfCredCBSSucessao && ev.tpEvento != teAtualizacaoDataPrevisaoEntrega;
    // Handled before the switch because its block takes version ID P21, no ID for the author type
    // and an empty author type. The return keeps the general block below from being added a second
    // time.
    if (ev.tpEvento == teCancGenerico) {
        GerarBlocoAutor(det, d, "HP20", nullptr, "P21", {});
        Anexar(det, AdicionarCampo(TC::tcStr, Id("HP22"), QStringLiteral("tpEventoAut"), 6, 6, 1, d.tpEventoAut));
        Anexar(det, AdicionarCampo(TC::tcStr, Id("HP23"), QStringLiteral("nProtEvento"), 15, 17, 1, d.nProtEvento));
        return;
    }
    GerarBlocoAutor(det, d, h ? "HP20" : "P20", h ? "HP21" : "P21", "P22", tpAutor);
    switch (ev.tpEvento) {
    case tePagIntegLibCredPresAdq:
        // The indicator is the constant 1; no field of the event detail is read for it.
        Anexar(det, AdicionarCampo(TC::tcStr, Id("P23"), QStringLiteral("indQuitacao"), 1, 1, 1, QStringLiteral("1")));
        break;
    case teImporALCZFM:
        lista(d.gConsumoZFM, "gConsumo", "gConsumo", [&](TKvXmlNode* no, const TgConsumoZFMCollectionItem& e) {
            valores(no, "P25", "P26", e.vIBS, e.vCBS);
            grupo(no, "gControleEstoque", {{"P28", "qtde", TC::tcDe4, 15, e.gControleEstoque.qtde},
                                           {"P29", "unidade", TC::tcStr, 6, e.gControleEstoque.unidade}});
        });
        break;
    case tePerecPerdaRouboFurtoTranspContratFornec:
        lista(d.gPerecimentoForn, "gPerecimento", "gPerecimento",
              [&](TKvXmlNode* no, const TgPerecimentoFornCollectionItem& e) {
                  // vIBS and vCBS occur twice per entry: here from the entry itself, and again
                  // inside gControleEstoque from that group's own fields. The two pairs are
                  // independent values.
                  valores(no, "P25", "P26", e.vIBS, e.vCBS);
                  const auto& g = e.gControleEstoque;
                  grupo(no, "gControleEstoque", {{"P28", "qPerecimento", TC::tcDe4, 15, g.qPerecimento},
                                                 {"P29", "uPerecimento", TC::tcStr, 6, g.uPerecimento},
                                                 {"P31", "vIBS", TC::tcDe2, 15, g.vIBS},
                                                 {"P32", "vCBS", TC::tcDe2, 15, g.vCBS}});
              });
        break;
    case teFornecNaoRealizPagAntec:
        lista(d.gItemNaoFornecido, "gItemNaoFornecido", "gItemNaoFornecido",
              [&](TKvXmlNode* no, const TgItemNaoFornecidoCollectionItem& e) {
                  // The amounts are numbered P24 and P25 in this event, one lower than in the
                  // other supplier events above.
                  valores(no, "P24", "P25", e.vIBS, e.vCBS);
                  const auto& g = e.gControleEstoque;
                  grupo(no, "gControleEstoque", {{"P28", "qNaoFornecida", TC::tcDe4, 14, g.qNaoFornecida},
                                                 {"P29", "uNaoFornecida", TC::tcStr, 6, g.uNaoFornecida}});
              });
        break;
    case teSolicApropCredPres:
        // The one list whose element name differs from the name used for the alert, which is why
        // `lista` takes both.
        lista(d.gCredPres, "gCredPresOper", "gCredPres", [&](TKvXmlNode* no, const TgCredPresCollectionItem& e) {
            linhas(no, {{"HP22", "vBCCredPres", TC::tcDe2, 15, e.vBCCredPres}});
            Anexar(no, AdicionarCampo(TC::tcStr, Id("P25a"), QStringLiteral("cCredPres"), 1, 2, 1,
                                      CCredPresParaCodigo(e.cCredPres)));
            // Both credit groups repeat the same IDs and tags, so only the enclosing gIBSCredPres
            // or gCBSCredPres tells the two rates and amounts apart.
            grupo(no, "gIBSCredPres", {{"HP28", "pCredPres", TC::tcDe2, 7, e.gIBSCredPres.pCredPres},
                                       {"HP29", "vCredPres", TC::tcDe2, 15, e.gIBSCredPres.vCredPres}});
            grupo(no, "gCBSCredPres", {{"HP28", "pCredPres", TC::tcDe2, 7, e.gCBSCredPres.pCredPres},
                                       {"HP29", "vCredPres", TC::tcDe2, 15, e.gCBSCredPres.vCredPres}});
        });
        break;
    case teDestItemConsPessoal:
        lista(d.gConsumo, "gConsumo", "gConsumo", [&](TKvXmlNode* no, const TgConsumoCollectionItem& e) {
            valores(no, "HP25", "HP26", e.vIBS, e.vCBS);
            grupo(no, "gControleEstoque", {{"HP28", "qConsumo", TC::tcDe4, 15, e.gControleEstoque.qConsumo},
                                           {"HP29", "uConsumo", TC::tcStr, 6, e.gControleEstoque.uConsumo}});
            // The nItem written here is a child element with the item number in the referenced
            // document, separate from the nItem attribute that `lista` sets on gConsumo.
            grupo(no, "DFeReferenciado", {{"HP31", "chaveAcesso", TC::tcStr, 44, e.DFeReferenciado.chaveAcesso},
                                          {"HP32", "nItem", TC::tcInt, 3, e.DFeReferenciado.nItem}});
        });
        break;
    case tePerecPerdaRouboFurtoTranspContratAqu:
        lista(d.gPerecimento, "gPerecimento", "gPerecimento",
              [&](TKvXmlNode* no, const TgPerecimentoCollectionItem& e) {
                  valores(no, "HP25", "HP26", e.vIBS, e.vCBS);
                  const auto& g = e.gControleEstoque;
                  grupo(no, "gControleEstoque", {{"HP28", "qPerecimento", TC::tcDe4, 15, g.qPerecimento},
                                                 {"HP29", "uPerecimento", TC::tcStr, 6, g.uPerecimento}});
              });
        break;
    case teAceiteDebitoApuracaoNotaCredito:
        // Only iaAceite gives 1; whatever else the field holds is written as 0. The succession
        // events below use the same tag but take their code from IndAceitacaoParaCodigo.
        Anexar(det, AdicionarCampo(TC::tcInt, Id("P23"), QStringLiteral("indAceitacao"), 1, 2, 1,
                                   d.indAceitacao == TIndAceitacao::iaAceite ? 1 : 0));
        break;
    case teImobilizacaoItem:
        lista(d.gImobilizacao, "gImobilizacao", "gImobilizacao",
              [&](TKvXmlNode* no, const TgImobilizacaoCollectionItem& e) {
                  valores(no, "HP25", "HP26", e.vIBS, e.vCBS);
                  const auto& g = e.gControleEstoque;
                  grupo(no, "gControleEstoque", {{"HP28", "qImobilizado", TC::tcDe4, 15, g.qImobilizado},
                                                 {"HP29", "uImobilizado", TC::tcStr, 6, g.uImobilizado}});
              });
        break;
    case teSolicApropCredCombustivel:
        lista(d.gConsumoComb, "gConsumoComb", "gConsumoComb",
              [&](TKvXmlNode* no, const TgConsumoCombCollectionItem& e) {
                  valores(no, "HP25", "HP26", e.vIBS, e.vCBS);
                  grupo(no, "gControleEstoque", {{"HP28", "qComb", TC::tcDe4, 15, e.gControleEstoque.qComb},
                                                 {"HP29", "uComb", TC::tcStr, 6, e.gControleEstoque.uComb}});
              });
        break;
    case teSolicApropCredBensServicos:
        lista(d.gCredito, "gCredito", "gCredito", [&](TKvXmlNode* no, const TgCreditoCollectionItem& e) {
            linhas(no, {{"HP25", "vCredIBS", TC::tcDe2, 15, e.vCredIBS}, {"HP26", "vCredCBS", TC::tcDe2, 15, e.vCredCBS}});
        });
        break;
    case teManifPedTransfCredIBSSucessao:
    case teManifPedTransfCredCBSSucessao:
        // The layout's size is 8 for a one-character code: checked as 1 so no alert comes of it.
        Anexar(det, AdicionarCampo(TC::tcStr, Id("P23"), QStringLiteral("indAceitacao"), 1, 8, 1,
                                   IndAceitacaoParaCodigo(d.indAceitacao)));
        break;
    case teAtualizacaoDataPrevisaoEntrega:
        Anexar(det, AdicionarCampo(TC::tcDat, Id("P23"), QStringLiteral("dPrevEntrega"), 10, 10, 1, d.dPrevEntrega));
        break;
    // A type without a case keeps just the author block, and no alert is raised here.
    default:
        break;
    }
}

} // namespace kalvo::nfe
