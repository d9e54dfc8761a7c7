// Kits on fiscal documents: one line per component, sharing the kit line's value, discount
// and surcharge so that the document's totals stay those of the sale.

#include "data/services/uKitFiscal.h"

#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <algorithm>
#include <cmath>

namespace kalvo {

namespace {

// Ten-thousandths to cents, half away from zero.
long long Centavos(long double decimosDeMilesimo)
{
    const long double x = decimosDeMilesimo / 100;
    // Negative amounts are rounded on their mirrored value: -250 gives -2.5 and then -3, where
    // floor(x + 0.5) alone would give -2.
    return x >= 0 ? static_cast<long long>(std::floor(x + 0.5L)) : -static_cast<long long>(std::floor(-x + 0.5L));
}

// Moves `quanto` cents onto lines that still have room under their cap, last line first.
long long Acomodar(std::vector<long long>& partes, const std::vector<long long>& teto, long long quanto, size_t fora)
{
    // The index is unsigned, so it is tested before being decremented. Line `fora` is the one
    // giving the cents away and must not get them back. The result is what found no room.
    for (size_t k = partes.size(); k-- > 0 && quanto > 0;) {
        if (k == fora)
            continue;
        const long long folga = teto[k] - partes[k];
        if (folga <= 0)
            continue;
        const long long m = std::min(folga, quanto);
        partes[k] += m;
        quanto -= m;
    }
    return quanto;
}

// Shares a value by weight in whole cents. Each line but the last is rounded by itself and the
// last takes the remainder, so the parts add up to the value in cents: 10.00 over three equal
// weights gives 333, 333 and 334. The weights must not add up to zero, which Repartir ensures for
// its callers.
std::vector<long long> PartesEmCentavos(Currency valor, const std::vector<double>& pesos)
{
    std::vector<long long> partes(pesos.size(), 0);
    if (pesos.empty())
        return partes;
    long double total = 0;
    for (double w : pesos)
        total += w;
    const long double bruto = static_cast<long double>(valor.Raw());
    long long soma = 0;
    const size_t n = pesos.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        partes[i] = Centavos(bruto * pesos[i] / total);
        soma += partes[i];
    }
    partes[n - 1] = Currency::FromRaw(valor.Raw() - soma * 100).Arredondado(2).Raw() / 100;
    // The last line takes what is left; when that would be negative, the lines before it give
    // the deficit back, last first.
    if (valor >= Currency() && partes[n - 1] < 0) {
        // Rounding up can hand out too much: 0.02 over four equal weights gives 1, 1, 1 and a
        // remainder of -1. The last line becomes 0 and the third gives its cent back, leaving 1,
        // 1, 0, 0.
        long long deficit = -partes[n - 1];
        partes[n - 1] = 0;
        for (size_t k = n - 1; k-- > 0 && deficit > 0;) {
            const long long m = std::min(partes[k], deficit);
            partes[k] -= m;
            deficit -= m;
        }
    }
    return partes;
}

Currency EmReais(long long centavos) { return Currency::FromRaw(centavos * (Currency::Escala / 100)); }

} // namespace

// Gives one amount per weight, in the same order, and an empty list when there are no weights.
std::vector<Currency> RepartirCentavos(Currency valor, const std::vector<double>& pesos)
{
    std::vector<Currency> r;
    for (long long c : PartesEmCentavos(valor, pesos))
        r.push_back(EmReais(c));
    return r;
}

// The lists run in parallel and are indexed by the size of pesos, so produtos and quantidades must
// be at least as long. Value, discount and surcharge are shared separately with the same weights,
// and each keeps its own total.
TItensKitFiscal RepartirKit(const std::vector<int>& produtos, const std::vector<double>& quantidades,
                            const std::vector<double>& pesos, Currency valor, Currency desconto, Currency acrescimo)
{
    TItensKitFiscal itens;
    if (pesos.empty())
        return itens;
    const auto v = PartesEmCentavos(valor, pesos);
    auto d = PartesEmCentavos(desconto, pesos);
    const auto a = PartesEmCentavos(acrescimo, pesos);
    // A line's discount stays within its value: the excess goes to lines with room.
    if (desconto >= Currency() && valor >= Currency()) {
        for (size_t i = 0; i < d.size(); ++i) {
            if (d[i] <= v[i] || d[i] <= 0)
                continue;
            // Separate rounding can put a discount on a line worth nothing. Value 0.02 and
            // discount 0.01 over three equal weights give 1, 1, 0 and 0, 0, 1; the third line's
            // cent moves to the second, so the discounts become 0, 1, 0.
            const long long excesso = d[i] - std::max(v[i], 0LL);
            d[i] -= excesso;
            d[i] += Acomodar(d, v, excesso, i); // what finds no room stays where it was
        }
    }
    for (size_t i = 0; i < pesos.size(); ++i) {
        TItemKitFiscal it;
        it.ID_PRODUTO = produtos[i];
        it.QTD = quantidades[i];
        it.VALOR_ITEM = EmReais(v[i]);
        it.VDESCONTO = EmReais(d[i]);
        it.ACRESCIMO = EmReais(a[i]);
        // The quantity as the document keeps it (four decimals); below that it counts as 0.
        const Currency qtd = Currency::FromDouble(it.QTD);
        // A quantity of 3 and a value of 10.00 give 3.3333. A quantity such as 0.00004 is zero at
        // four decimals and would divide by zero, so the whole value stands as the price.
        it.PRECO = qtd.EhZero() ? it.VALOR_ITEM : Currency::Quociente(it.VALOR_ITEM, qtd, 4);
        itens.push_back(it);
    }
    return itens;
}

namespace {

// Rows of (component, quantity, recipe price, sale price) shared by their weights.
TItensKitFiscal Repartir(db::Consulta& q, double fatorQtd, Currency valor, Currency desconto, Currency acrescimo)
{
    std::vector<int> produtos;
    std::vector<double> qtds, pesos;
    for (; !q.eof(); q.proximo()) {
        const double qtd = q.campo(1).comoReal() * fatorQtd;
        const Currency receita = q.campo(2).comoMoeda();
        // The recipe's own price wins when it is above zero; otherwise the product's sale price is
        // used.
        const Currency preco = receita > Currency() ? receita : q.campo(3).comoMoeda();
        double w = preco.ToDouble() * qtd;
        // A component without a price weighs by its quantity, and one without a quantity either
        // weighs 1. Every weight is thus positive, which keeps the division by their total valid.
        if (w <= 0)
            w = qtd;
        if (w <= 0)
            w = 1;
        produtos.push_back(int(q.campo(0).comoInteiro()));
        qtds.push_back(qtd);
        pesos.push_back(w);
    }
    return RepartirKit(produtos, qtds, pesos, valor, desconto, acrescimo);
}

} // namespace

// Both flags must be 'S' after trimming; an unknown product or an id of zero or less answers
// false.
bool TDados::DeveExplodirKitFiscal(qint64 aIdProduto)
{
    if (aIdProduto <= 0)
        return false;
    auto q = ConsultaDeCadastro();
    q->definirSql(QStringLiteral("select COMPOSICAO, EXPLODIR_NF from produto where codigo=:c"));
    q->param(QStringLiteral("c"), aIdProduto);
    q->abrir();
    return !q->vazio() && q->campo(QStringLiteral("EXPLODIR_NF")).comoTexto().trimmed() == QLatin1String("S")
        && q->campo(QStringLiteral("COMPOSICAO")).comoTexto().trimmed() == QLatin1String("S");
}

// Takes the components recorded for this sale line, not the current recipe, which only supplies
// prices through the left join. A component since dropped from the recipe is still listed and
// falls back to its sale price. Stored quantities are used as they are, hence the factor 1.0.
TItensKitFiscal TDados::ExplodirKitFiscal(qint64 aFkVendaDetalhe, qint64 aIdKit, Currency aValorItem,
                                          Currency aDesconto, Currency aAcrescimo)
{
    if (aFkVendaDetalhe <= 0)
        return {};
    db::Consulta q(Transacao(), QStringLiteral(
        "select vc.id_produto, vc.qtd, coalesce(pc.preco, 0) as preco_receita, coalesce(p.pr_venda, 0) as pr_venda "
        "from vendas_composicao vc "
        "left join produto_composicao pc on (pc.fk_produto = :idkit and pc.id_produto = vc.id_produto) "
        "left join produto p on (p.codigo = vc.id_produto) where vc.fk_venda_detalhe = :fkvd order by vc.codigo"));
    q.param(QStringLiteral("idkit"), aIdKit);
    q.param(QStringLiteral("fkvd"), aFkVendaDetalhe);
    q.executar();
    return Repartir(q, 1.0, aValorItem, aDesconto, aAcrescimo);
}

// Takes the components from the recipe itself, for when there is no sale line to read. Recipe
// quantities are per kit and are multiplied by aQtdKit: 3 units in the recipe and 2 kits give 6.
TItensKitFiscal TDados::ExplodirKitFiscalPorReceita(qint64 aIdKit, double aQtdKit, Currency aValorItem,
                                                    Currency aDesconto, Currency aAcrescimo)
{
    if (aIdKit <= 0)
        return {};
    db::Consulta q(Transacao(), QStringLiteral(
        "select pc.id_produto, pc.quantidade as qtd_receita, coalesce(pc.preco, 0) as preco_receita, "
        "coalesce(p.pr_venda, 0) as pr_venda from produto_composicao pc "
        "left join produto p on (p.codigo = pc.id_produto) where pc.fk_produto = :idkit order by pc.id_produto"));
    q.param(QStringLiteral("idkit"), aIdKit);
    q.executar();
    return Repartir(q, aQtdKit, aValorItem, aDesconto, aAcrescimo);
}

// Builds the text appended to a product name, such as " - M Azul", or nothing when there is
// nothing to show. A grid id takes precedence: if its row is missing or blank, the product's
// measures are not tried.
QString TDados::SufixoGrade(qint64 aProduto, qint64 aGrade)
{
    QString texto;
    auto q = ConsultaDeCadastro();
    if (aGrade > 0) {
        q->definirSql(QStringLiteral("select tamanho, cor from produto_grade where codigo=:c"));
        q->param(QStringLiteral("c"), aGrade);
        q->abrir();
        if (!q->vazio()) {
            texto = q->campo(QStringLiteral("TAMANHO")).comoTexto().trimmed();
            const QString cor = q->campo(QStringLiteral("COR")).comoTexto().trimmed();
            // The outer trim covers a colour without a size, which would otherwise leave a double
            // space after the dash.
            if (!cor.isEmpty())
                texto = (texto + u' ' + cor).trimmed();
        }
    } else if (aProduto > 0) {
        q->definirSql(QStringLiteral("select medidas from produto where codigo=:c"));
        q->param(QStringLiteral("c"), aProduto);
        q->abrir();
        if (!q->vazio())
            texto = q->campo(QStringLiteral("MEDIDAS")).comoTexto().trimmed();
    }
    return texto.isEmpty() ? QString() : QStringLiteral(" - ") + texto;
}

// The suffix is added only to displayed text, so an editor gets the bare stored value. Each
// displayed row with a grid id runs a query through SufixoGrade, and product 0 is passed because
// only the grid matters here.
void TDados::GradeGetText(const db::Campo& Sender, QString& Text, bool DisplayText)
{
    Text = Sender.comoTexto();
    if (!DisplayText)
        return;
    const db::Campo* grade = Sender.conjunto().acharCampo(QStringLiteral("FK_GRADE"));
    if (grade && grade->comoInteiro() > 0)
        Text += SufixoGrade(0, grade->comoInteiro());
}

} // namespace kalvo
