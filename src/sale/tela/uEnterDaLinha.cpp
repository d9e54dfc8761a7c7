/*
 * Runs one Enter of the product field from the typed text to the inserted item, through the steps
 * given in FPassos. Fluxo checks the text, looks it up by code and then by description, fills the
 * line, and either inserts at once or leaves the operator on the line. In the second case
 * SaiuDoPreco inserts later. FRapido is the state that joins them: each completed lookup sets it
 * again from the company's setting and the current product, and Enter, SaiuDoPreco and the closing
 * clear all read it.
 */
#include "sale/tela/uEnterDaLinha.h"

#include "log/uLogOperacao.h"
#include "sale/uEntradaDaVenda.h"

namespace kalvo {

namespace {

bool SoDigitos(const QString& s)
{
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true; // an empty text counts as digits
}

} // namespace

TEnterDaLinha::TEnterDaLinha(ITelaDeVenda& tela, TPassosDoEnter passos, bool caixaRapidoDaEmpresa)
    : FTela(tela), FPassos(std::move(passos)), FRapidoEmpresa(caixaRapidoDaEmpresa), FRapido(caixaRapidoDaEmpresa)
{
}

void TEnterDaLinha::Limpar()
{
    // The counter page has no note to clear; the other two pages lose theirs with the product.
    FTela.DefinirCampo(TCampoEntrada::Produto, {});
    if (FTela.PaginaAtiva() != TPaginaVenda::Caixa)
        FTela.DefinirCampo(TCampoEntrada::Observacao, {});
}

void TEnterDaLinha::LerPeso()
{
    if (FPassos.lerPeso)
        FPassos.lerPeso();
}

// The weight first: the line is filled with the quantity the scale gave.
void TEnterDaLinha::Selecionar(const QString& entrada)
{
    LerPeso();
    FPassos.selecionar(entrada);
}

void TEnterDaLinha::Enter()
{
    const QString campo = FTela.TextoDoCampo(TCampoEntrada::Produto);
    bool passouDaBusca = false;
    try {
        // Fluxo sets passouDaBusca by reference, so it is known here even when a step throws. A
        // failure before the lookup keeps the typed text, and so does a grid product.
        Fluxo(campo, passouDaBusca);
    } catch (...) {
        // A half-entered line must not be entered again by the next Enter.
        if (passouDaBusca && FRapido && !(FPassos.produto && FPassos.produto().grade))
            Limpar();
        throw;
    }
}

void TEnterDaLinha::Fluxo(const QString& campo, bool& passouDaBusca)
{
    const TBuscaDaEntrada busca = TextoDeBusca(campo);
    LogPasso(QStringLiteral("Kalvo"), QStringLiteral("entrada no caixa"),
             QStringLiteral("texto=\"%1\" | busca=\"%2\" | qtd=%3")
                 .arg(campo, busca.vPesquisa, FTela.TextoDoCampo(TCampoEntrada::Quantidade)));
    if (FPassos.paradaSemServidor && FPassos.paradaSemServidor())
        return;
    if (const QString q = QuantidadeIlegivelDaEntrada(campo); !q.isEmpty()) {
        // Said, not sold as one: the operator corrects what is still in the field.
        FTela.MostrarAviso(QStringLiteral("Quantidade inválida"),
                           QStringLiteral("\"%1\" não é uma quantidade. Digite a quantidade, o * e o código "
                                          "(por exemplo 3*7891234567895).")
                               .arg(q));
        FTela.Refocar();
        return;
    }
    if (FPassos.antesDaBusca)
        FPassos.antesDaBusca();
    // From here on a failure may leave a half-filled line, which is what Enter's handler tests.
    passouDaBusca = true;
    if (FPassos.sombra)
        FPassos.sombra(campo, busca.vPesquisa);

    // Closes each path that went past the lookup. On the early exits FRapido still holds the value
    // from the previous entry, since it is recomputed only further down.
    const auto fim = [&] {
        if (FRapido && !FPassos.produto().grade)
            Limpar();
    };

    QString entrada = campo;
    if (!busca.vPesquisa.isEmpty()) {
        const TAchadoDoEnter achado = FPassos.localizar(busca.vPesquisa, campo);
        if (achado.achou && achado.porEmbalagem) {
            // A packaging code enters at once whatever the quick-cash mode.
            Selecionar(achado.entrada);
            const TProdutoDoEnter p = FPassos.produto();
            if (p.grade)
                FPassos.escolherGrade();
            else if (p.serial)
                FPassos.pedirSerie();
            else
                FPassos.inserir(achado.entrada);
            return fim();
        }
        // Digits that match nothing end here as not found. Any other text that matches nothing
        // goes on to the description search.
        if (achado.achou) {
            entrada = achado.entrada;
            Selecionar(entrada);
        } else if (SoDigitos(busca.vPesquisa)) {
            FPassos.naoEncontrado();
            FTela.DefinirCampo(TCampoEntrada::Produto, {});
            FTela.Refocar();
            return fim();
        }
    }
    // An empty search counts as digits, so an empty line skips the description search and can
    // reach the payment step.
    if (!SoDigitos(busca.vPesquisa)) {
        if (!FPassos.buscarDescricao(entrada)) {
            FPassos.naoEncontrado();
            FTela.DefinirCampo(TCampoEntrada::Produto, {});
            FTela.Refocar();
            return fim();
        }
        Selecionar(entrada);
    }
    if (PassoDoEnter(campo) == pePagamento) {
        FTela.LimparEntrada();
        FPassos.finalizar();
    }
    // A variable-price product always stops for its price.
    const TProdutoDoEnter p = FPassos.produto();
    // Recomputed from the company's setting each time, so one variable-price product does not keep
    // later products out of quick cash.
    FRapido = FRapidoEmpresa && !p.precoVariavel;
    if (FPassos.modoRapido)
        FPassos.modoRapido();

    // Outside quick cash nothing is inserted here: grid and serial questions may both run, then
    // the quantity gets the focus. In quick cash they are alternatives, and only a product with
    // neither is inserted directly.
    if (!FRapido) {
        if (entrada.trimmed().isEmpty() || busca.vPesquisa.isEmpty())
            FTela.Refocar();
        else {
            if (p.grade)
                FPassos.escolherGrade();
            if (p.serial)
                FPassos.pedirSerie();
            FPassos.focarQuantidade();
        }
    } else if (!busca.vPesquisa.isEmpty()) {
        if (p.grade)
            FPassos.escolherGrade();
        else if (p.serial)
            FPassos.pedirSerie();
        else {
            FTela.Refocar();
            LerPeso();
            if (FPassos.ajustarPreco)
                FPassos.ajustarPreco();
            FPassos.inserir(entrada);
        }
    }
    fim();
}

// In quick cash, or with a blank product field, leaving the price only returns the focus.
void TEnterDaLinha::SaiuDoPreco()
{
    FTela.Refocar();
    if (!FRapido && !FTela.TextoDoCampo(TCampoEntrada::Produto).trimmed().isEmpty())
        FPassos.inserir(FTela.TextoDoCampo(TCampoEntrada::Produto));
}

} // namespace kalvo
