// The NF-e items: what a new item starts with, what choosing a product copies, the checks and
// taxes of a post, deletion with renumbering, the product search and the item's tax page.

#include "nfe_form/uEditorNFeInterno.h"

#include "base/Excecoes.h"
#include "catalogue/uSerieProduto.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "fiscal/rules/uRegrasFiscais.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"

#include <cmath>

namespace kalvo {

namespace {

// Carries a note item through its whole life in qryItem. Events installed by instalarItens fill a
// new row, copy the chosen product into it, recalculate its taxes before the post and commit,
// total and renumber afterwards. Taxes never work on the dataset directly: lerItem copies the
// fields into a TItemImpostosNFe, a rule from the tax unit changes it and gravarItem writes it
// back. The values kept before an edit and the flags produtoTrocado, rateando and FExplodindoKit
// are shared state that decides how much a post does. A pending header is posted before an item
// enters insertion or edit.
const QString kNFe = QStringLiteral("NFe");

// An unset optional becomes an invalid QVariant rather than a 0, so gravarItem can tell "no value"
// from a real zero. A set 0.0 still goes out as 0.
QVariant Opcional(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant Opcional(const std::optional<int>& v) { return v ? QVariant(*v) : QVariant(); }

// Counterpart of Opcional for reading: a null column gives nullopt, while a stored 0 gives 0.
// Plain Dbl has no way to report that difference.
std::optional<double> RealOpcional(const db::ConjuntoDados& c, const char* campo)
{
    return Nulo(c, campo) ? std::nullopt : std::optional<double>(Dbl(c, campo));
}
// Same rule for integer columns, with the 64-bit field value narrowed to int; meant for small
// codes such as MODBCST and MOTDESICMS, not for record keys.
std::optional<int> InteiroOpcional(const db::ConjuntoDados& c, const char* campo)
{
    return Nulo(c, campo) ? std::nullopt : std::optional<int>(int(Int(c, campo)));
}

} // namespace

namespace {

// The item's lookups into the company's products.
const struct {
    // Calculated field of the item. instalarItens creates it and calcularItem fills it under this
    // exact name, so a spelling changed here must also change wherever the field is read.
    const char* campo;
    // Column of qryProd the value is copied from. If the opened query does not have it, the
    // calculated field is simply cleared.
    const char* coluna;
    // Type the calculated field is created with; text fields get a size of 120, the others 0.
    db::TipoCampo tipo;
} kLookupsDoProduto[] = {
    {"VIRTUAL_PRODUTO", "DESCRICAO", db::TipoCampo::Texto},  {"VITUAL_CODBARRA", "CODBARRA", db::TipoCampo::Texto},
    {"VIRTUAL_UN", "UNIDADE", db::TipoCampo::Texto},         {"VIRTUAL_PRECO", "PR_VENDA", db::TipoCampo::Real},
    {"VIRTUAL_ALIQ_ICMS", "ALIQ_ICM", db::TipoCampo::Real},  {"VIRTUAL_ALIQ_PIS", "ALIQ_PIS", db::TipoCampo::Real},
    {"VIRTUAL_ALIQ_COF", "ALIQ_COF", db::TipoCampo::Real},   {"VIRTUAL_CST", "CSTICMS", db::TipoCampo::Texto},
    {"VIRTUAL_CST_S", "CSTS", db::TipoCampo::Texto},         {"VIRTUAL_CSOSN", "CSOSN", db::TipoCampo::Texto},
    {"VIRTUAL_CFOPI", "CFOP", db::TipoCampo::Texto},         {"VIRTUAL_CFOPE", "CFOP_EXTERNO", db::TipoCampo::Texto},
    {"VIRTUAL_FCP", "FCP", db::TipoCampo::Real},             {"VIRTUAL_MVA", "MVA", db::TipoCampo::Real},
    {"VIRTUAL_REDUCAO", "REDUCAO_BASE", db::TipoCampo::Real},
};

} // namespace

// Fills the lookups by row position: linhaDoProduto gives the row of the product in qryProd and
// the values are read there without moving that dataset. The map therefore has to match the
// current row order of qryProd; after a reload with an old map, items would show another product's
// data.
void TEditorNFe::Impl::calcularItem(db::ConjuntoDados& c)
{
    // Stays -1 for an item without a product or with one absent from the map, and then every
    // lookup is cleared, so nothing from a previously calculated row lingers.
    int linha = -1;
    if (!Nulo(c, "ID_PRODUTO")) {
        const auto it = linhaDoProduto.find(Int(c, "ID_PRODUTO"));
        if (it != linhaDoProduto.end())
            linha = it->second;
    }
    for (const auto& l : kLookupsDoProduto) {
        const db::Campo* origem = qryProd.acharCampo(QLatin1String(l.coluna));
        if (linha < 0 || !origem)
            c.campo(QLatin1String(l.campo)).limpar();
        else
            c.campo(QLatin1String(l.campo)).definir(qryProd.valorEm(linha, origem->indice()));
    }
    const auto& motivos = dados.Conjuntos().qryDesoneracao;
    // MOTDESICMS is used directly as a row position in qryDesoneracao, not searched for: a value
    // of 3 reads the row at index 3. The order of that dataset is thus part of the meaning. A null
    // reason gives an empty text.
    Def(c, "VIRTUAL_MOTIVO", Nulo(c, "MOTDESICMS") ? QString() : TextoEm(motivos, int(Int(c, "MOTDESICMS")), "DESCRICAO"));
}

// Creates the calculated fields first and then connects the events. The handlers capture this, so
// the Impl must outlive any use of qryItem.
void TEditorNFe::Impl::instalarItens()
{
    for (const auto& l : kLookupsDoProduto)
        qryItem.adicionarCalculado(QLatin1String(l.campo), l.tipo, l.tipo == db::TipoCampo::Texto ? 120 : 0);
    qryItem.adicionarCalculado(QStringLiteral("VIRTUAL_MOTIVO"), db::TipoCampo::Texto, 200);
    qryItem.aoCalcularCampos = [this](db::ConjuntoDados& c) { calcularItem(c); };
    qryItem.aoNovoRegistro = [this](db::ConjuntoDados&) { aoNovoItem(); };
    qryItem.antesDeInserir = [this](db::ConjuntoDados&) { antesDeInserirItem(); };
    qryItem.antesDeEditar = [this](db::ConjuntoDados&) { antesDeEditarItem(); };
    // Entering insertion or edit already marks the note as needing a save, even if the user then
    // changes nothing or cancels.
    qryItem.depoisDeEditar = qryItem.depoisDeInserir = [this](db::ConjuntoDados&) { e.MarcarPrecisaGravar(); };
    qryItem.antesDeGravar = [this](db::ConjuntoDados&) { antesDeGravarItem(); };
    qryItem.depoisDeGravar = [this](db::ConjuntoDados&) { depoisDeGravarItem(); };
    qryItem.antesDeExcluir = [this](db::ConjuntoDados&) { antesDeExcluirItem(); };
    qryItem.depoisDeExcluir = [this](db::ConjuntoDados&) { depoisDeExcluirItem(); };
    // A cancelled edit never reaches depoisDeGravarItem, so the flag is dropped here too;
    // otherwise it would leak into the next item edited.
    qryItem.depoisDeCancelar = [this](db::ConjuntoDados&) { produtoTrocado = false; };
    // Each insert, update or delete of an item is handed to estoqueDoItem as a function to run, so
    // the stock movement and the row write can share one unit of work.
    qryItem.envolver = [this](const std::function<void()>& gravar, TConsultaNFe::TTipoGravacao tipo) {
        estoqueDoItem(gravar, tipo);
    };
    // The hooks on individual fields are set each time the dataset opens, unlike the dataset
    // events above, which are set once.
    qryItem.depoisDeAbrir = [this](db::ConjuntoDados& c) {
        // Fires for any change of the product, typed or set by code. PesquisarProduto relies on
        // this to have the item filled in.
        c.campo(QStringLiteral("ID_PRODUTO")).aoMudar = [this](db::Campo&) { produtoEscolhido(); };
        // the description with the size/colour suffix
        c.campo(QStringLiteral("VIRTUAL_PRODUTO")).aoObterTexto = [this](const db::Campo& campo) {
            QString texto;
            dados.GradeGetText(campo, texto, true);
            return texto;
        };
        // Keeps TOTAL equal to QTD times PRECO with two decimals: 3 units at 2.50 give 7.50. Both
        // fields share the handler, so the order in which they are changed does not matter.
        // Freight, discount and the other extras stay out of TOTAL. Outside an edit nothing is
        // written, as the row could not take the value.
        const auto total = [this](db::Campo&) {
            if (qryItem.editando())
                Def(qryItem, "TOTAL", QVariant((Currency::Produto(Currency::FromDouble(Dbl(qryItem, "QTD")),
                                                                  Currency::FromDouble(Dbl(qryItem, "PRECO")), 2))
                                                   .ToDouble()));
        };
        c.campo(QStringLiteral("QTD")).aoMudar = total;
        c.campo(QStringLiteral("PRECO")).aoMudar = total;
    };
}

// Gives the new row its keys and starting values. It needs the header's CODIGO, which links the
// item to the note and limits the numbering of ITEM to it.
void TEditorNFe::Impl::aoNovoItem()
{
    auto& i = qryItem;
    const qint64 nota = Int(qryVenda, "CODIGO");
    Def(i, "CODIGO", dados.CodigoNFe(QStringLiteral("NFE_DETALHE")));
    // The number is asked for among the rows whose FKNFE is this note, so each note has its own
    // sequence. Gaps left by deletions are closed later by RenumerarItens.
    Def(i, "ITEM", dados.Numerador(QStringLiteral("NFE_DETALHE"), QStringLiteral("ITEM"), QStringLiteral("S"),
                                   QStringLiteral("FKNFE"), QString::number(nota)));
    Def(i, "FKNFE", nota);
    Def(i, "QTD", 1);
    // These start at 0 rather than null. MVA, MODBCST and MOTDESICMS are left out on purpose of
    // the list's effect: for them null means "not informed", which lerItem preserves.
    for (const char* c : {"PRECO", "FRETE", "DESCONTO", "OUTROS", "SEGURO", "VICMSDESON", "BASE_ICMS", "ALIQ_ICMS", "VALOR_ICMS",
                          "BASE_PIS_ICMS", "ALIQ_PIS_ICMS", "VALOR_PIS_ICMS", "BASE_COFINS_ICMS", "ALIQ_COFINS_ICMS",
                          "VALOR_COFINS_ICMS", "BASE_IPI", "ALIQ_IPI", "VALOR_IPI", "PICMSDEFERIDO", "VICMSDEFERIDO"})
        Def(i, c, 0);
    produtoTrocado = false;
}

// Refuses the insertion while the header lacks what the item depends on: the CFOP is the item's
// default, and the client's state decides rates and tax codes in produtoEscolhido. The checks come
// before anything is changed, so a refusal leaves the pending header edit as it was.
void TEditorNFe::Impl::antesDeInserirItem()
{
    auto& v = qryVenda;
    // A CFOP of 0 counts as not chosen, the same as null.
    if (Nulo(v, "CFOP") || Int(v, "CFOP") == 0)
        throw Exception(QStringLiteral("Escolha a natureza da operação da nota antes de lançar o item."));
    if (!e.GarantirCFOPNaLista(int(Int(v, "CFOP"))))
        throw Exception(QStringLiteral("A natureza da operação da nota está com o CFOP %1, que não existe na tabela de "
                                       "CFOP. Escolha outra natureza no cabeçalho da nota.")
                            .arg(Int(v, "CFOP")));
    if (Nulo(v, "ID_CLIENTE"))
        throw Exception(QStringLiteral("Cliente não encontrado!"));
    // A new item replaces nothing, so the previous quantity, product and lot are zero. Values left
    // from an earlier edit would describe another row.
    e.QuantidadeAnterior = 0;
    e.ProdutoAnterior = e.LoteAnterior = 0;
    // The header is posted before the item starts, so pending header changes are not left behind
    // while items are being entered.
    if (v.editando())
        v.gravar();
}

// Takes the picture of the item before the user changes it. Once the edit begins the fields hold
// new values, so this is the moment to keep the old ones; contexto later passes the old total and
// the PIS/COFINS bases to the tax rules.
void TEditorNFe::Impl::antesDeEditarItem()
{
    auto& i = qryItem;
    e.QuantidadeAnterior = Dbl(i, "QTD");
    e.TotalAnterior = Cur(i, "TOTAL");
    e.BasePisAnterior = Cur(i, "BASE_PIS_ICMS");
    e.BaseCofinsAnterior = Cur(i, "BASE_COFINS_ICMS");
    e.ProdutoAnterior = Int(i, "ID_PRODUTO");
    e.LoteAnterior = Int(i, "FK_LOTE");
    if (qryVenda.editando())
        qryVenda.gravar();
    // A pending edit of the invoice data is posted as well, before the item's own edit starts.
    if (QryFatura.editando())
        QryFatura.gravar();
}

// Copies the product's data and tax codes into the item. The order matters: later steps override
// earlier ones, and the exemption, the CFOP fallback and the final rate all read the CST or CSOSN
// set just before. Changing the product again overwrites what was typed in these fields.
void TEditorNFe::Impl::produtoEscolhido()
{
    auto& i = qryItem;
    // Ignores changes made outside an edit, and the clearing of the product, which leaves the
    // other fields as they are.
    if (!i.editando() || Nulo(i, "ID_PRODUTO"))
        return;
    produtoTrocado = true;
    auto& p = qryProduto;
    // The query is closed and opened again so that it runs with the new ID;
    // CalculaDesoneracaoDoItem later reads this same open row.
    p.fechar();
    p.param(QStringLiteral("ID"), Int(i, "ID_PRODUTO"));
    p.abrir();
    // With no such product the item keeps its previous values, though produtoTrocado is already
    // set.
    if (p.vazio())
        return;
    const TClienteNFe cli = cliente();
    const QString ufEmpresa = empresa("UF").trimmed();
    // Letter case does not matter, but a client without a state differs from a company that has
    // one and is therefore treated as being in another state.
    const bool outroEstado = cli.UF.compare(ufEmpresa, Qt::CaseInsensitive) != 0;

    Def(i, "PRECO", Dbl(p, "PR_VENDA"));
    Def(i, "UNIDADE", Txt(p, "UNIDADE").trimmed().left(3));
    Def(i, "DESCRICAO", Txt(p, "DESCRICAO").trimmed().left(100));
    Def(i, "CEST", Txt(p, "CEST").trimmed().left(8));
    Def(i, "PESO_L", Dbl(p, "PESO_L"));
    Def(i, "PESO_B", Dbl(p, "PESO_B"));
    Def(i, "CFOP", Txt(qryVenda, "CFOP").trimmed().left(4));
    Def(i, "ALIQ_ICMS", Dbl(p, "ALIQ_ICM"));
    Def(i, "CST", Txt(p, "CSTICMS").trimmed().left(3));
    Def(i, "CSOSN", Txt(p, "CSOSN").trimmed().left(4));
    // For another state the three values just copied are replaced by the product's external ones,
    // even when those are empty. Company in SP and client in RJ take CST_EXTERNO; both in SP keep
    // CSTICMS.
    if (outroEstado) {
        Def(i, "ALIQ_ICMS", Dbl(p, "ALIQ_ICMS_EXTERNO"));
        Def(i, "CST", Txt(p, "CST_EXTERNO").trimmed().left(3));
        Def(i, "CSOSN", Txt(p, "CSOSN_EXTERNO").trimmed().left(4));
    }
    Def(i, "PICMSDEFERIDO", Dbl(p, "ICMS_DIFERIDO"));
    // Runs only after CST, CSOSN, rate and deferral are in the fields, because the rule reads them
    // back through lerItem.
    e.CalculaDesoneracaoDoItem(true);
    // The header's CFOP gives way to the product's only when the company has this option on. An
    // empty CFOP in the product wipes the header's one, and the fallback below then applies.
    if (empresa("PUXA_CFOP_PRODUTO").trimmed() == QLatin1String("S"))
        Def(i, "CFOP", Txt(p, outroEstado ? "CFOP_EXTERNO" : "CFOP").trimmed().left(4));
    if (Txt(i, "CFOP").trimmed().isEmpty()) {
        // Last resort when neither header nor product gave a CFOP: CST ending in 60 or CSOSN 500
        // gives 5405, anything else 5102.
        const bool st = DigitosFinais(Txt(i, "CST"), 2) == QLatin1String("60") || Txt(i, "CSOSN").trimmed() == QLatin1String("500");
        Def(i, "CFOP", st ? QStringLiteral("5405") : QStringLiteral("5102"));
    }
    Def(i, "CST_COFINS", Txt(p, "CSTS").trimmed().left(2));
    // PIS and COFINS share the single code CSTS of the product.
    Def(i, "CST_PIS", Txt(p, "CSTS").trimmed().left(2));
    Def(i, "CST_IPI", Txt(p, "CSTIPI").trimmed().left(2));
    Def(i, "NCM", Txt(p, "NCM").trimmed().left(10));
    Def(i, "ALIQ_COFINS_ICMS", Dbl(p, "ALIQ_COF"));
    Def(i, "ALIQ_PIS_ICMS", Dbl(p, "ALIQ_PIS"));
    Def(i, "ALIQ_IPI", Dbl(p, "ALIQ_IPI"));
    Def(i, "TIPO", Txt(p, "TIPO").trimmed().left(1));
    const QString barra = Txt(p, "CODBARRA").trimmed();
    // An item without a barcode carries the literal text "SEM GTIN" instead of an empty field.
    Def(i, "COD_BARRA", barra.isEmpty() ? QStringLiteral("SEM GTIN") : barra.left(14));

    const QString cst2 = DigitosFinais(Txt(i, "CST"), 2);
    // Settles the rate by CST, over what was copied above. The codes in this list take the ICMS
    // table rate between the two states, or the product's ALIQ_ICM within the same state. So for
    // CST 00 and another state, ALIQ_ICMS_EXTERNO is replaced by the table rate, while for CST 60,
    // found in neither list, it stays.
    if (QStringList{QStringLiteral("00"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("70"), QStringLiteral("51"),
                    QStringLiteral("90")}
            .contains(cst2)) {
        Def(i, "ALIQ_ICMS", outroEstado ? icms(ufEmpresa, cli.UF) : Dbl(p, "ALIQ_ICM"));
    } else if (QStringList{QStringLiteral("40"), QStringLiteral("41"), QStringLiteral("50")}.contains(cst2)) {
        // CST 40, 41 and 50 carry no rate, except when the CSOSN is one that CSOSNComAliquota
        // accepts; then the copied rate is kept.
        if (!CSOSNComAliquota(Txt(i, "CSOSN")))
            Def(i, "ALIQ_ICMS", 0);
    }
}

// Last stop before the row is written: checks the serial number rule, then recalculates the taxes
// from the current fields. Whatever was calculated on the tax page goes through
// RecalcularImpostosDoItem again here, so a new tax rule has to hold in that function and not only
// in a button of the page.
void TEditorNFe::Impl::antesDeGravarItem()
{
    auto& i = qryItem;
    const bool inserindo = i.estado() == db::EstadoDados::Inserindo;
    const qint64 produtoId = Int(i, "ID_PRODUTO");
    // An existing item whose product did not change is not checked again, so a later post, such as
    // one for a new quantity, is not refused over the serial number.
    const bool produtoMudou = inserindo || i.campo(QStringLiteral("ID_PRODUTO")).alterado();
    // The cheap conditions come first and the product is looked up last. Returns, and items that
    // already carry a serial number, pass.
    if (!e.EhDevolucao() && produtoId > 0 && Txt(i, "NUMERO_SERIE").trimmed().isEmpty() && produtoMudou
        && TSerieProduto::ProdutoControlaSerie(produtoId)) {
        LogAviso(kNFe, QStringLiteral("produto com serie recusado na nota digitada"), QStringLiteral("produto %1").arg(produtoId));
        throw Exception(QStringLiteral(
            "Este produto controla número de série, e a série de cada unidade é informada no caixa (KALVO). Para a "
            "NF-e, faça a venda no caixa e traga-a para a nota (F6 · Importar > Venda)."));
    }
    // Context, product and item are gathered before the rule runs, and only the item is written
    // back.
    const TContextoImpostosNFe c = contexto();
    const TProdutoImpostosNFe p = produto(produtoId);
    TAvisosImpostosNFe avisos;
    TItemImpostosNFe item = lerItem();
    RecalcularImpostosDoItem(item, c, p, avisos);
    gravarItem(item);
    // Logged with the old and new values, since these bases may differ from what the user saw
    // before the post.
    if (avisos.BasePisCofinsMudou)
        LogInfo(kNFe, QStringLiteral("base de PIS/COFINS do item alterada"),
                QString::asprintf("item %d | total %.2f -> %.2f | base PIS %.2f -> %.2f | base COFINS %.2f -> %.2f", item.Item,
                                  c.TotalAnterior.ToDouble(), item.Total.ToDouble(), c.BasePisAnterior.ToDouble(),
                                  item.BasePis.ToDouble(), c.BaseCofinsAnterior.ToDouble(), item.BaseCofins.ToDouble()));
    if (avisos.FCPIgnorado)
        LogAviso(QStringLiteral("Fiscal"), QStringLiteral("FCP do produto ignorado: a empresa esta marcada como quem NAO recolhe FCP"),
                 QString::asprintf("produto %lld, FCP %.2f%%, FCP-ST %.2f%%", static_cast<long long>(produtoId), p.FCP, p.FCPST));
    // Set on every post, after the taxes, whatever the field held before.
    Def(i, "GERA_ES", QStringLiteral("N"));
}

// Finishes a post in stages that depend on who caused it. During a kit explosion nothing is
// committed here; during the spreading of the header the item is committed but not totalled; a
// normal post also updates the totals and the nature of the operation and checks the NCM.
void TEditorNFe::Impl::depoisDeGravarItem()
{
    produtoTrocado = false;
    if (e.FExplodindoKit)
        return;
    // Comes before the totals and the NCM check, so the item is already stored when the exception
    // at the end is thrown: that exception reports the NCM and does not undo the post.
    dados.ComitarConexao();
    // the spreading totals once at its end; it changes neither the CFOP nor the NCM of an item
    if (rateando)
        return;
    e.TotalizarNota();
    e.NaturezaPelosItens();
    const QString ncm = item("NCM").trimmed();
    // An item without NCM is not looked up and raises no error here.
    if (ncm.isEmpty())
        return;
    db::Consulta q(dados.Transacao(), QStringLiteral("select ibpt.codigo, ibpt.nacionalfederal, ibpt.importadosfederal, "
                                                     "ibpt.estadual, ibpt.municipal from ibpt where codigo = :cod"));
    q.param(QStringLiteral("cod"), ncm);
    q.executar();
    if (!q.vazia())
        return;
    const qint64 produtoId = Int(qryItem, "ID_PRODUTO");
    const QString descricao = item("DESCRICAO");
    LogErro(kNFe, QStringLiteral("NCM do item fora da tabela IBPT"),
            QStringLiteral("produto %1 \"%2\" NCM \"%3\"").arg(produtoId).arg(descricao, ncm));
    throw Exception(QStringLiteral("O NCM \"%1\" do produto %2 - \"%3\" não está na tabela IBPT. Confira o NCM no cadastro "
                                   "do produto ou importe a tabela IBPT.")
                        .arg(ncm)
                        .arg(produtoId)
                        .arg(descricao));
}

// Items can be deleted only while SITUACAO is 1. EAbort stops the deletion without a message of
// its own.
void TEditorNFe::Impl::antesDeExcluirItem()
{
    if (venda("SITUACAO").trimmed() != QLatin1String("1"))
        throw EAbort();
}

// After a deletion the remaining items are renumbered before the note is totalled. In a kit
// explosion these steps are skipped, which avoids repeating them for each row removed.
void TEditorNFe::Impl::depoisDeExcluirItem()
{
    if (e.FExplodindoKit)
        return;
    dados.ComitarConexao();
    e.RenumerarItens();
    e.TotalizarNota();
}

// Numbers the items 1 to n in the current order of the dataset; after the third of four is
// deleted, 1, 2, 4 becomes 1, 2, 3. The updates go straight to the table, so none of the item
// events, taxes or stock movements run.
void TEditorNFe::RenumerarItens()
{
    auto& i = d->qryItem;
    if (!i.ativo() || i.vazio())
        return;
    const int col = i.campo(QStringLiteral("CODIGO")).indice();
    // The keys are collected without moving the dataset, and CODIGO identifies the row because
    // ITEM is the very column being changed.
    std::vector<qint64> codigos;
    for (int l = 0; l < i.quantidade(); ++l)
        codigos.push_back(i.valorEm(l, col).comoInteiro());
    db::Consulta u(d->dados.Transacao(), QStringLiteral("update nfe_detalhe set item=:item where codigo=:cod"));
    for (size_t n = 0; n < codigos.size(); ++n) {
        u.param(QStringLiteral("item"), int(n + 1)).param(QStringLiteral("cod"), codigos[n]);
        u.executar();
        // Each renumbered row is committed by itself, so a failure midway leaves the earlier ones
        // with their new numbers.
        d->dados.ComitarConexao();
    }
    // The dataset still holds the old numbers, as the updates did not pass through it.
    i.atualizar();
}

// Lets the user pick a product through the search plugged into LigacoesEditorNFe. A note whose
// SITUACAO is not 1 ignores the request in silence, while a missing search is reported.
void TEditorNFe::PesquisarProduto()
{
    if (d->venda("SITUACAO").trimmed() != QLatin1String("1"))
        return;
    const auto& pesquisa = LigacoesEditorNFe().PesquisarProduto;
    if (!pesquisa) {
        d->aviso(QStringLiteral("Pesquisa de produtos"),
                 QStringLiteral("A pesquisa avançada de produtos não está disponível nesta instalação."));
        return;
    }
    const auto escolhido = pesquisa(d->empresa("CODIGO").toInt());
    // A cancelled search or a code that is not positive leaves the item untouched.
    if (!escolhido || escolhido->Codigo <= 0)
        return;
    auto& i = d->qryItem;
    if (!i.editando()) {
        if (!i.vazio())
            i.acrescentar();
        else
            i.editar();
    }
    // This assignment must come first: it triggers produtoEscolhido, which sets PRECO from the
    // product's PR_VENDA. The price returned by the search then replaces it and TOTAL follows. In
    // the opposite order the chosen price would be lost.
    Def(i, "ID_PRODUTO", escolhido->Codigo);
    Def(i, "PRECO", escolhido->Preco.ToDouble());
}

// Opens the edit when the tax page is entered, which also makes antesDeEditarItem keep the old
// values. Other situations leave the page without an edit.
void TEditorNFe::EntrarNosImpostos()
{
    if (d->venda("SITUACAO").trimmed() == QLatin1String("1") && !d->qryItem.editando())
        d->qryItem.editar();
}

// The post goes through antesDeGravarItem, so the taxes are recalculated before the items page is
// shown. If the post throws, the tax page stays in front.
void TEditorNFe::SalvarAlteracoesDoItem()
{
    if (d->qryItem.editando())
        d->qryItem.gravar();
    if (d->dialogos.MostrarItens)
        d->dialogos.MostrarItens();
}

// Leaves the grid ready for the next item. The append passes through antesDeInserirItem, so a
// header without CFOP or client makes it throw and the items page is not shown.
void TEditorNFe::VoltarAosItens()
{
    auto& i = d->qryItem;
    if (i.editando())
        i.gravar();
    i.ultimo();
    i.acrescentar();
    if (d->dialogos.MostrarItens)
        d->dialogos.MostrarItens();
}

// Recalculates the ICMS value from the typed rate: a base of 250.00 at 18 gives 45.00. Only
// VALOR_ICMS changes; the base is taken as it stands.
void TEditorNFe::SairDaAliquota()
{
    auto& i = d->qryItem;
    if (i.editando())
        DefM(i, "VALOR_ICMS", Currency::Proporcao(Cur(i, "BASE_ICMS"), Currency::FromDouble(Dbl(i, "ALIQ_ICMS")),
                                                  Currency::FromInt(100), 2));
}

// Copies the fields into the structure the tax rules work on. It pairs with gravarItem: a tax
// field added to only one of them is either never read or never saved.
TItemImpostosNFe TEditorNFe::Impl::lerItem() const
{
    const auto& c = qryItem;
    TItemImpostosNFe i;
    i.Item = int(Int(c, "ITEM"));
    i.Produto = Int(c, "ID_PRODUTO");
    i.CST = Txt(c, "CST");
    i.CSOSN = Txt(c, "CSOSN");
    i.Qtd = Dbl(c, "QTD");
    i.Total = Cur(c, "TOTAL");
    i.Frete = Cur(c, "FRETE");
    i.Seguro = Cur(c, "SEGURO");
    i.Outros = Cur(c, "OUTROS");
    i.Desconto = Cur(c, "DESCONTO");
    i.BaseIcms = Cur(c, "BASE_ICMS");
    i.AliqIcms = Dbl(c, "ALIQ_ICMS");
    i.ValorIcms = Cur(c, "VALOR_ICMS");
    // MVA, MODBCST and MOTDESICMS stay optional so that a null survives the trip through comItem
    // instead of coming back as 0.
    i.Mva = RealOpcional(c, "MVA");
    i.ModBCST = InteiroOpcional(c, "MODBCST");
    i.PRedBCST = Dbl(c, "P_RED_BC_ST");
    i.BaseIcmsST = Cur(c, "BASE_ICMS_ST");
    i.ValorIcmsST = Cur(c, "VALOR_ICMS_ST");
    i.VIcmsSubstituto = Cur(c, "VICMS_SUBSTITUTO");
    i.PSTRet = Dbl(c, "PST_RET");
    i.VBCFCP = Cur(c, "VBCFCP");
    i.PFCP = Dbl(c, "P_FCP");
    i.ValorFCP = Cur(c, "VALOR_FCP");
    i.VBCFCPST = Cur(c, "VBCFCPST");
    i.PFCPST = Dbl(c, "P_FCP_ST");
    i.ValorFCPST = Cur(c, "VALOR_FCP_ST");
    i.VBCFCPSTRet = Cur(c, "VBCFCPSTRET");
    i.PFCPSTRet = Dbl(c, "P_FCP_ST_RET");
    i.ValorFCPSTRet = Cur(c, "VALOR_FCP_ST_RET");
    i.VBCUFDest = Cur(c, "VBCUFDEST");
    i.VFCP = Dbl(c, "VFCP");
    i.PIcmsUFDest = Dbl(c, "PICMSUFDEST");
    i.PIcmsInter = Dbl(c, "PICMSINTER");
    i.PIcmsInterPart = Dbl(c, "PICMSINTERPART");
    i.VFCPUFDest = Cur(c, "VFCPUFDEST");
    i.VIcmsUFDest = Cur(c, "VICMSUFDEST");
    i.VIcmsUFRemet = Cur(c, "VICMSUFREMET");
    i.BasePis = Cur(c, "BASE_PIS_ICMS");
    i.AliqPis = Dbl(c, "ALIQ_PIS_ICMS");
    i.ValorPis = Cur(c, "VALOR_PIS_ICMS");
    i.BaseCofins = Cur(c, "BASE_COFINS_ICMS");
    i.AliqCofins = Dbl(c, "ALIQ_COFINS_ICMS");
    i.ValorCofins = Cur(c, "VALOR_COFINS_ICMS");
    i.BaseIpi = Cur(c, "BASE_IPI");
    i.AliqIpi = Dbl(c, "ALIQ_IPI");
    i.ValorIpi = Cur(c, "VALOR_IPI");
    i.VIcmsDeson = Cur(c, "VICMSDESON");
    i.MotDesIcms = InteiroOpcional(c, "MOTDESICMS");
    i.DeduzDeson = Txt(c, "DEDUZ_DESON");
    i.BaseDesoneracao = Cur(c, "BASE_DESONERACAO");
    i.AliqDesoneracao = Dbl(c, "ALIQ_DESONERACAO");
    i.PIcmsDeferido = Dbl(c, "PICMSDEFERIDO");
    i.VIcmsDeferido = Cur(c, "VICMSDEFERIDO");
    i.ValorIcmsMonoReten = Cur(c, "VALOR_ICMS_MONO_RETEN");
    i.TribFed = Cur(c, "TRIB_FED");
    i.TribImp = Cur(c, "TRIB_IMP");
    i.TribEst = Cur(c, "TRIB_EST");
    i.TribMun = Cur(c, "TRIB_MUN");
    return i;
}

// Writes back the tax results only. ITEM, ID_PRODUTO, CST, CSOSN, QTD, TOTAL, FRETE, SEGURO,
// OUTROS and DESCONTO are inputs: a rule that changed them in the structure would have no effect
// on the row.
void TEditorNFe::Impl::gravarItem(const TItemImpostosNFe& i)
{
    auto& c = qryItem;
    DefM(c, "BASE_ICMS", i.BaseIcms);
    Def(c, "ALIQ_ICMS", i.AliqIcms);
    DefM(c, "VALOR_ICMS", i.ValorIcms);
    Def(c, "MVA", Opcional(i.Mva));
    Def(c, "MODBCST", Opcional(i.ModBCST));
    Def(c, "P_RED_BC_ST", i.PRedBCST);
    DefM(c, "BASE_ICMS_ST", i.BaseIcmsST);
    DefM(c, "VALOR_ICMS_ST", i.ValorIcmsST);
    DefM(c, "VICMS_SUBSTITUTO", i.VIcmsSubstituto);
    Def(c, "PST_RET", i.PSTRet);
    DefM(c, "VBCFCP", i.VBCFCP);
    Def(c, "P_FCP", i.PFCP);
    DefM(c, "VALOR_FCP", i.ValorFCP);
    DefM(c, "VBCFCPST", i.VBCFCPST);
    Def(c, "P_FCP_ST", i.PFCPST);
    DefM(c, "VALOR_FCP_ST", i.ValorFCPST);
    DefM(c, "VBCFCPSTRET", i.VBCFCPSTRet);
    Def(c, "P_FCP_ST_RET", i.PFCPSTRet);
    DefM(c, "VALOR_FCP_ST_RET", i.ValorFCPSTRet);
    DefM(c, "VBCUFDEST", i.VBCUFDest);
    Def(c, "VFCP", i.VFCP);
    Def(c, "PICMSUFDEST", i.PIcmsUFDest);
    Def(c, "PICMSINTER", i.PIcmsInter);
    Def(c, "PICMSINTERPART", i.PIcmsInterPart);
    DefM(c, "VFCPUFDEST", i.VFCPUFDest);
    DefM(c, "VICMSUFDEST", i.VIcmsUFDest);
    DefM(c, "VICMSUFREMET", i.VIcmsUFRemet);
    DefM(c, "BASE_PIS_ICMS", i.BasePis);
    Def(c, "ALIQ_PIS_ICMS", i.AliqPis);
    DefM(c, "VALOR_PIS_ICMS", i.ValorPis);
    DefM(c, "BASE_COFINS_ICMS", i.BaseCofins);
    Def(c, "ALIQ_COFINS_ICMS", i.AliqCofins);
    DefM(c, "VALOR_COFINS_ICMS", i.ValorCofins);
    DefM(c, "BASE_IPI", i.BaseIpi);
    Def(c, "ALIQ_IPI", i.AliqIpi);
    DefM(c, "VALOR_IPI", i.ValorIpi);
    DefM(c, "VICMSDESON", i.VIcmsDeson);
    Def(c, "MOTDESICMS", Opcional(i.MotDesIcms));
    // An empty option is stored as "N", so after any tax calculation the field holds an explicit
    // answer.
    Def(c, "DEDUZ_DESON", i.DeduzDeson.isEmpty() ? QStringLiteral("N") : i.DeduzDeson);
    DefM(c, "BASE_DESONERACAO", i.BaseDesoneracao);
    Def(c, "ALIQ_DESONERACAO", i.AliqDesoneracao);
    Def(c, "PICMSDEFERIDO", i.PIcmsDeferido);
    DefM(c, "VICMSDEFERIDO", i.VIcmsDeferido);
    DefM(c, "VALOR_ICMS_MONO_RETEN", i.ValorIcmsMonoReten);
    DefM(c, "TRIB_FED", i.TribFed);
    DefM(c, "TRIB_IMP", i.TribImp);
    DefM(c, "TRIB_EST", i.TribEst);
    DefM(c, "TRIB_MUN", i.TribMun);
}

// Gathers what the tax rules need from outside the item: company, header, client, table rates and
// the values kept by antesDeEditarItem. It is built anew on each call, so it follows header
// changes made between two calculations.
TContextoImpostosNFe TEditorNFe::Impl::contexto() const
{
    TContextoImpostosNFe c;
    const auto& emp = dados.qryEmpresa();
    c.CRT = crt();
    c.RecolheFCP = empresa("RECOLHE_FCP").trimmed() == QLatin1String("S");
    // Without an open company record both DIFAL shares are 0.
    c.DifalOrigem = emp.ativo() && !emp.vazio() ? Dbl(emp, "DIFAL_ORIGEM") : 0;
    c.DifalDestino = emp.ativo() && !emp.vazio() ? Dbl(emp, "DIFAL_DESTINO") : 0;
    c.Finalidade = venda("FINALIDADE").trimmed();
    c.ConsumidorFinal = venda("CONSUMIDOR_FINAL").trimmed() == QLatin1String("S");
    const TClienteNFe cli = cliente();
    c.UFEmpresa = empresa("UF").trimmed();
    c.UFCliente = cli.UF;
    c.IsentoCliente = cli.Isento;
    // The same state on both sides asks for its internal rate. With SP and RJ the three lookups
    // are SP to SP, RJ to RJ and SP to RJ.
    c.AliqInternaEmpresa = icms(c.UFEmpresa, c.UFEmpresa);
    c.AliqInternaDestino = icms(c.UFCliente, c.UFCliente);
    c.AliqInterestadual = icms(c.UFEmpresa, c.UFCliente);
    c.Inserindo = qryItem.estado() == db::EstadoDados::Inserindo;
    c.TotalAnterior = e.TotalAnterior;
    c.BasePisAnterior = e.BasePisAnterior;
    c.BaseCofinsAnterior = e.BaseCofinsAnterior;
    return c;
}

// Reads the product from the database each time, except while the header is being spread, when
// results are kept in produtosDoRateio. A product that was not found is kept as well, so it is not
// queried again. Outside the spreading a change in the product's record is seen at the next
// calculation.
TProdutoImpostosNFe TEditorNFe::Impl::produto(qint64 codigo) const
{
    if (!rateando)
        return lerProduto(codigo);
    // the spreading reads each product once for its taxes and again for the item's post
    const auto it = produtosDoRateio.find(codigo);
    if (it != produtosDoRateio.end())
        return it->second;
    return produtosDoRateio.emplace(codigo, lerProduto(codigo)).first->second;
}

// Reads the tax data straight from PRODUTO, not from the row left open in qryProduto. The left
// join keeps a product whose NCM has no IBPT row.
TProdutoImpostosNFe TEditorNFe::Impl::lerProduto(qint64 codigo) const
{
    TProdutoImpostosNFe p;
    db::Consulta q(dados.Transacao(),
                   QStringLiteral("select p.REDUCAO_BASE, p.MVA, p.MODBCST, p.RED_BC_ST, p.PAUTA_ST, p.FCP, p.FCP_ST, p.PST_RET, "
                                  "p.VICMS_SUBSTITUTO, p.VBCSTRET, p.VICMSSTRET, p.P_FCP_ST_RET, p.VBCFCPSTRET, p.VFCPSTRET, "
                                  "p.COMBUSTIVEL, p.ANP, p.CSTICMS, p.ADREMICMSRET, p.FATOR_CONV_TRIBUTAVEL, p.NCM, "
                                  "i.NACIONALFEDERAL, i.IMPORTADOSFEDERAL, i.ESTADUAL, i.MUNICIPAL "
                                  "from PRODUTO p left join IBPT i on i.CODIGO = p.NCM where p.CODIGO = :ID"));
    q.param(QStringLiteral("ID"), codigo);
    q.executar();
    if (q.vazia()) {
        // The caller gets a structure with Existe false instead of an exception.
        p.Existe = false;
        return p;
    }
    const auto real = [&](const char* c) { return q.campo(QLatin1String(c)).comoReal(); };
    const auto moeda = [&](const char* c) { return q.campo(QLatin1String(c)).comoMoeda(); };
    const auto texto = [&](const char* c) { return q.campo(QLatin1String(c)).comoTexto(); };
    p.ReducaoBase = real("REDUCAO_BASE");
    // Set only when the column has a value, so the rules can tell an absent MVA from one of 0;
    // MODBCST follows the same rule.
    if (!q.campo(QStringLiteral("MVA")).nulo())
        p.Mva = real("MVA");
    if (!q.campo(QStringLiteral("MODBCST")).nulo())
        p.ModBCST = int(q.campo(QStringLiteral("MODBCST")).comoInteiro());
    p.RedBCST = real("RED_BC_ST");
    p.PautaST = moeda("PAUTA_ST");
    p.FCP = real("FCP");
    p.FCPST = real("FCP_ST");
    p.PSTRet = real("PST_RET");
    p.VIcmsSubstituto = moeda("VICMS_SUBSTITUTO");
    p.VBCSTRet = moeda("VBCSTRET");
    p.VIcmsSTRet = moeda("VICMSSTRET");
    p.PFCPSTRet = real("P_FCP_ST_RET");
    p.VBCFCPSTRet = moeda("VBCFCPSTRET");
    p.VFCPSTRet = moeda("VFCPSTRET");
    p.Combustivel = texto("COMBUSTIVEL").trimmed() == QLatin1String("S");
    p.ANP = texto("ANP");
    p.CSTIcms = texto("CSTICMS");
    p.AdRemIcmsRet = real("ADREMICMSRET");
    p.FatorConvTributavel = real("FATOR_CONV_TRIBUTAVEL");
    // Tells only that the column is not null; it does not say that the IBPT table has the code.
    p.TemNCM = !q.campo(QStringLiteral("NCM")).nulo();
    p.IbptNacional = texto("NACIONALFEDERAL");
    p.IbptImportado = texto("IMPORTADOSFEDERAL");
    p.IbptEstadual = texto("ESTADUAL");
    p.IbptMunicipal = texto("MUNICIPAL");
    return p;
}

// Recalculates the ICMS exemption of the item. With the flag on, the reason and the deduction
// option are first taken again from the product; with it off, what is in the item is respected.
// The flag requires qryProduto to be open on the item's product.
void TEditorNFe::CalculaDesoneracaoDoItem(bool produtoEscolhido)
{
    auto& i = d->qryItem;
    if (produtoEscolhido) {
        auto& p = d->qryProduto;
        Def(i, "DEDUZ_DESON", QStringLiteral("N"));
        // Only a product with a benefit code brings a reason. Otherwise MOTDESICMS is set back to
        // null, so the reason of the product chosen before does not remain.
        if (p.ativo() && !p.vazio() && !Txt(p, "COD_BENEFICIO").trimmed().isEmpty()) {
            const QString motivo = Txt(p, "MOTIVO_DESONERACAO").trimmed();
            Def(i, "MOTDESICMS", motivo.isEmpty() ? QVariant() : QVariant(motivo.toInt()));
            // Starts from the "N" written above: if the option cannot be read, the failure is
            // logged, the item keeps "N" and the choice of the product goes on.
            try {
                const QString deduz = db::LerValor(d->dados.Transacao(),
                                                   QStringLiteral("select DEDUZ_DESONERACAO from PRODUTO where CODIGO = :P"),
                                                   [&](db::Consulta& q) { q.param(QStringLiteral("P"), Int(i, "ID_PRODUTO")); })
                                          .comoTexto()
                                          .trimmed();
                if (deduz == QLatin1String("S"))
                    Def(i, "DEDUZ_DESON", QStringLiteral("S"));
            } catch (const std::exception& erro) {
                LogAviso(QStringLiteral("NFe"), QStringLiteral("opcao de deduzir o ICMS desonerado ilegivel"), MensagemDaExcecao(erro));
            }
        } else {
            Def(i, "MOTDESICMS", QVariant());
        }
    }
    const TContextoImpostosNFe c = d->contexto();
    const double reducao = d->produto(Int(i, "ID_PRODUTO")).ReducaoBase;
    // The kalvo:: prefix is needed: inside the member function the bare name would find the member
    // itself and not the rule of the tax unit.
    d->comItem([&](TItemImpostosNFe& item) { kalvo::CalculaDesoneracaoDoItem(item, c, reducao); });
}

// Like the methods below, it reads the context and product first and then applies one rule to the
// current item through comItem. The dataset has to accept writes, since gravarItem assigns the
// fields without checking for an edit.
void TEditorNFe::ZeraImpostos()
{
    const TContextoImpostosNFe c = d->contexto();
    const double reducao = d->produto(Int(d->qryItem, "ID_PRODUTO")).ReducaoBase;
    d->comItem([&](TItemImpostosNFe& i) { kalvo::ZeraImpostos(i, c, reducao); });
}

void TEditorNFe::Calcula_Icms_Proprio()
{
    const TContextoImpostosNFe c = d->contexto();
    d->comItem([&](TItemImpostosNFe& i) { kalvo::Calcula_Icms_Proprio(i, c); });
}

// Differs from Calcula_Icms_Proprio in also needing the product's base reduction, which is read
// from PRODUTO and not from the VIRTUAL_REDUCAO lookup.
void TEditorNFe::Calcula_ICMS_Proprio_Reducao()
{
    const TContextoImpostosNFe c = d->contexto();
    const double reducao = d->produto(Int(d->qryItem, "ID_PRODUTO")).ReducaoBase;
    d->comItem([&](TItemImpostosNFe& i) { kalvo::Calcula_ICMS_Proprio_Reducao(i, c, reducao); });
}

void TEditorNFe::Aplica_Diferimento_ICMS()
{
    const TContextoImpostosNFe c = d->contexto();
    d->comItem([&](TItemImpostosNFe& i) { kalvo::Aplica_Diferimento_ICMS(i, c); });
}

// The warnings gathered here are dropped; an ignored FCP is logged only at the post, by
// antesDeGravarItem.
void TEditorNFe::CalcularSTeFCP()
{
    const TContextoImpostosNFe c = d->contexto();
    const TProdutoImpostosNFe p = d->produto(Int(d->qryItem, "ID_PRODUTO"));
    TAvisosImpostosNFe avisos;
    d->comItem([&](TItemImpostosNFe& i) { kalvo::CalcularSTeFCP(i, c, p, avisos); });
}

// Depends on the item and the product alone, so no context is built and the rates between states
// are not looked up.
void TEditorNFe::CalcularICMSMonofasico()
{
    const TProdutoImpostosNFe p = d->produto(Int(d->qryItem, "ID_PRODUTO"));
    d->comItem([&](TItemImpostosNFe& i) { kalvo::CalcularICMSMonofasico(i, p); });
}

void TEditorNFe::CalcularDIFAL()
{
    const TContextoImpostosNFe c = d->contexto();
    const TProdutoImpostosNFe p = d->produto(Int(d->qryItem, "ID_PRODUTO"));
    d->comItem([&](TItemImpostosNFe& i) { kalvo::CalcularDIFAL(i, c, p); });
}

// Uses the IBPT percentages that lerProduto joined by NCM, and leaves its results in the TRIB_
// fields through gravarItem.
void TEditorNFe::CalcularTributosAproximados()
{
    const TContextoImpostosNFe c = d->contexto();
    const TProdutoImpostosNFe p = d->produto(Int(d->qryItem, "ID_PRODUTO"));
    d->comItem([&](TItemImpostosNFe& i) { kalvo::CalcularTributosAproximados(i, c, p); });
}

} // namespace kalvo
