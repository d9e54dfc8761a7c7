/*
 * Keeps a product's purchase price, cost and sale price consistent with the two percentages
 * between them. Four pure functions do the arithmetic; AoSairDoCampoDePreco applies them forward
 * or backward depending on the field just left, and ReconciliarPrecosAoGravar settles at save time
 * whether the typed cost or the computed one wins. All values travel through the dataset row, so a
 * step that reads PR_CUSTO2 must come after the one that writes it.
 */
#include "catalogue/rules/uPrecosProduto.h"

#include "log/uLogOperacao.h"
#include "platform/db/ConjuntoDados.h"

namespace kalvo {

namespace {

const Currency kCem = Currency::FromInt(100);

// A column the dataset lacks reads as zero, and Definir skips it in the same way, so these rules
// also run on rows with fewer columns.
Currency Valor(const db::ConjuntoDados& p, const char* nome)
{
    const db::Campo* c = p.acharCampo(QLatin1String(nome));
    return c ? c->comoMoeda() : Currency();
}

void Definir(db::ConjuntoDados& p, const char* nome, Currency v)
{
    if (db::Campo* c = p.acharCampo(QLatin1String(nome)))
        c->definirMoeda(v);
}

// The sale price from cost and margin (the purchase and percentage links before it when asked).
void RecalcularDaCompra(db::ConjuntoDados& p)
{
    // The sale price reads the PR_CUSTO2 written here, so the order matters: 100,00 with 10% costs
    // gives 110,00, and a 50% margin on that gives 165,00.
    Definir(p, "PR_CUSTO2", CalcularCusto(Valor(p, "PR_CUSTO"), Valor(p, "PERC_CUSTO")));
    Definir(p, "PR_VENDA", CalcularPrecoVenda(Valor(p, "PR_CUSTO2"), Valor(p, "MARGEM")));
}

} // namespace

Currency CalcularCusto(Currency compra, Currency percentual)
{
    // 10,00 with 10,05% is 10,00 x 110,05 / 100 = 11,005, rounded to 11,01.
    return Currency::Proporcao(compra, kCem + percentual, kCem, 2);
}

Currency CalcularPrecoVenda(Currency custo, Currency margem)
{
    return Currency::Proporcao(custo, kCem + margem, kCem, 2);
}

Currency CalcularPercCustos(Currency compra, Currency custo)
{
    if (compra.EhZero())
        return {};
    // May be negative: a purchase of 100,00 with a cost of 90,00 gives -10,00.
    return Currency::Proporcao(custo - compra, kCem, compra, 2);
}

Currency CalcularMargem(Currency custo, Currency venda)
{
    if (custo.EhZero())
        return {};
    // 100,00 sold at 150,00 gives 50,00; sold at 90,00 it gives -10,00, returned as 0.
    const Currency m = Currency::Proporcao(venda - custo, kCem, custo, 2);
    return m < Currency() ? Currency() : m;
}

void AoSairDoCampoDePreco(db::ConjuntoDados& p, TCampoPreco campo)
{
    const Currency zero;
    switch (campo) {
    case TCampoPreco::Compra:
        if (Valor(p, "PR_CUSTO") > zero)
            RecalcularDaCompra(p);
        Definir(p, "PR_CUSTO_ANTERIOR", Valor(p, "PR_CUSTO"));
        break;
    case TCampoPreco::PercCustos:
        if (Valor(p, "PR_CUSTO") > zero)
            RecalcularDaCompra(p);
        break;
    case TCampoPreco::Custo:
        // Both prices are needed here, since the percentage is worked back from them before the
        // sale price moves forward.
        if (Valor(p, "PR_CUSTO") > zero && Valor(p, "PR_CUSTO2") > zero) {
            Definir(p, "PERC_CUSTO", CalcularPercCustos(Valor(p, "PR_CUSTO"), Valor(p, "PR_CUSTO2")));
            Definir(p, "PR_VENDA", CalcularPrecoVenda(Valor(p, "PR_CUSTO2"), Valor(p, "MARGEM")));
        }
        break;
    case TCampoPreco::Lucro:
        if (Valor(p, "PR_CUSTO2") > zero)
            Definir(p, "PR_VENDA", CalcularPrecoVenda(Valor(p, "PR_CUSTO2"), Valor(p, "MARGEM")));
        break;
    case TCampoPreco::Venda:
    case TCampoPreco::QtdAtacado:
    case TCampoPreco::PrecoAtacado:
        // The typed sale price stands and the margin follows it; the wholesale fields lead to the
        // same computation from PR_VENDA.
        if (Valor(p, "PR_CUSTO2") > zero)
            Definir(p, "MARGEM", CalcularMargem(Valor(p, "PR_CUSTO2"), Valor(p, "PR_VENDA")));
        break;
    }
}

bool CampoMudou(const db::Campo& campo)
{
    const db::Valor& lido = campo.valorLido();
    // A null that became 0 is no change, whereas a value that became null is one, even if that
    // value was 0.
    if (lido.nulo())
        return !campo.nulo() && !campo.comoMoeda().EhZero();
    if (campo.nulo())
        return true;
    // 0,00004 is below the fixed point's last place: any difference at all.
    return campo.comoMoeda() != lido.comoMoeda();
}

void ReconciliarPrecosAoGravar(db::ConjuntoDados& p)
{
    const Currency zero;
    if (Valor(p, "PR_CUSTO") > zero) {
        const Currency tela = Valor(p, "PR_CUSTO2").Arredondado(2);
        const Currency calc = CalcularCusto(Valor(p, "PR_CUSTO"), Valor(p, "PERC_CUSTO"));
        const bool editando = p.estado() == db::EstadoDados::Editando;
        auto mudou = [&](const char* nome) {
            const db::Campo* c = p.acharCampo(QLatin1String(nome));
            return c && CampoMudou(*c);
        };
        const bool mudouBase = editando && (mudou("PR_CUSTO") || mudou("PERC_CUSTO"));
        const bool mudouCusto = editando && mudou("PR_CUSTO2");
        // In an edit where the purchase went from 100,00 to 200,00 at 10% and the cost stayed at
        // 110,00, the cost becomes 220,00. Outside editing both flags are false, so a typed
        // positive cost is kept.
        if (tela <= zero || (mudouBase && !mudouCusto)) {
            Definir(p, "PR_CUSTO2", calc);
        } else if ((calc - tela).Abs() > Currency::FromRaw(40)) { // beyond 0,004
            // Purchase 100,00 at 10% gives 110,00; with 120,00 on the screen, the cost stays
            // 120,00 and the percentage becomes 20,00.
            const Currency perc = CalcularPercCustos(Valor(p, "PR_CUSTO"), tela);
            Definir(p, "PR_CUSTO2", tela);
            Definir(p, "PERC_CUSTO", perc);
            const db::Campo* codigo = p.acharCampo(QStringLiteral("CODIGO"));
            LogInfo(QStringLiteral("Produtos"), QStringLiteral("custo da tela mantido no gravar"),
                    QStringLiteral("produto %1 | compra %2 | custo %3 | % custos %4")
                        .arg(codigo ? codigo->comoInteiro() : 0)
                        .arg(Valor(p, "PR_CUSTO").ToStringPonto(2), tela.ToStringPonto(2), perc.ToStringPonto(2)));
        }
    }
    // Comes last so that it uses the cost settled above.
    const db::Campo* venda = p.acharCampo(QStringLiteral("PR_VENDA"));
    if ((!venda || venda->nulo() || venda->comoMoeda().EhZero()) && Valor(p, "MARGEM") > zero)
        Definir(p, "PR_VENDA", CalcularPrecoVenda(Valor(p, "PR_CUSTO2"), Valor(p, "MARGEM")));
}

} // namespace kalvo
