/*
 * Decides from plain values what the sale screen shows and enables, without touching a widget or a
 * database. Each function depends only on its arguments and returns a text or a filled structure
 * for the form to apply.
 */
#include "sale/tela/uFormaDaVenda.h"

namespace kalvo {

namespace {

// Only a capital "S", with or without spaces around it, is a yes; "s", "N" and an empty field are
// all no.
bool Sim(const QString& v) { return v.trimmed() == QLatin1String("S"); }

} // namespace

QString ModoDaPagina(TPaginaVenda pagina)
{
    switch (pagina) {
    case TPaginaVenda::Mesas: return QStringLiteral("RESTAURANTE");
    case TPaginaVenda::Delivery: return QStringLiteral("DELIVERY");
    case TPaginaVenda::Caixa: break;
    }
    return QStringLiteral("KALVO");
}

// `campos` governs only the sale buttons and the item areas. The shortcut flags follow the mode
// alone, so they are set even with `campos` false, and an unknown mode is treated as the counter.
TCamposDoCaixa CamposDoCaixa(bool campos, const QString& modo)
{
    TCamposDoCaixa c;
    c.botoesDeVenda = campos;
    c.areas = campos;
    if (modo == QLatin1String("DELIVERY")) {
        c.imprimeItem = c.imprimirPedidos = true;
    } else if (modo == QLatin1String("RESTAURANTE")) {
        c.transferirMesa = c.imprimirPedidos = c.imprimeItem = c.atualizaMesa = c.abrirMesa = true;
    } else {
        // The counter shows its search, import and remove buttons by mode, register open or
        // not: their keys still obey the buttons' enabled state.
        c.porModo = true;
    }
    return c;
}

QString TextoDaSaida(bool vendaNaTela, bool caixaAberto)
{
    QString texto;
    if (vendaNaTela)
        texto = QStringLiteral("Há uma venda em andamento na tela: ela fica gravada e volta quando o Kalvo abrir de novo. ");
    texto += caixaAberto ? QStringLiteral("O caixa continua aberto nesta estação; para fechá-lo, use o F2 antes de sair.")
                         : QStringLiteral("O caixa desta estação está fechado.");
    return texto;
}

TFormaDaVenda FormaDaVenda(const TEntradaDaForma& e)
{
    TFormaDaVenda f;
    // The other members keep their defaults, so the caller must test `fechar` first.
    if (!e.terminalCadastrado) {
        f.fechar = true;
        return f;
    }
    // The two differ when only the company's setting is on: superTef = 1 with usaTef "N" gives tef
    // true and iniciarTef false.
    f.tef = Sim(e.usaTef) || e.superTef == 1;
    f.iniciarTef = Sim(e.usaTef);
    f.desconto = Sim(e.descontoItem);
    f.resumo = Sim(e.exibeResumo);
    // An empty field shows the stock, because only "N" turns it off. For the quantity below, an
    // empty field leaves it not editable, because only "N" turns that on.
    f.estoqueNaBusca = e.exibeEstoqueBusca.trimmed() != QLatin1String("N");
    f.estoqueFiscal = Sim(e.exibeEstoqueFiscal);
    f.quantidadeEditavel = e.caixaRapido.trimmed() == QLatin1String("N");
    if (!e.terminalCaixa) {
        f.preVenda = true;
        f.habilitar = true;
        f.status = QStringLiteral("PRÉ-VENDA");
        f.botaoCaixa = QStringLiteral("Abrir caixa");
        f.caixaLigado = f.importarLigado = f.resumoLigado = f.sangriaLigada = f.suprimentoLigado = false;
    } else if (e.caixaAberto) {
        f.habilitar = true;
        f.status = QStringLiteral("CAIXA ABERTO");
        f.botaoCaixa = QStringLiteral("Fechar caixa");
        f.tagCaixa = 2;
    } else {
        f.status = QStringLiteral("CAIXA FECHADO");
        f.botaoCaixa = QStringLiteral("Abrir caixa");
    }
    // Comes after the branches so that a pending closing overrides the `habilitar` they set, even
    // with the register open.
    if (e.fecharNaVoltaPendente)
        f.habilitar = false;
    f.espera = e.terminalCaixa && e.naAbaCaixa;
    f.timerInatividade = e.terminalCaixa && e.caixaAberto;
    f.tempoOciosoVisivel = Sim(e.bloqueioInatividade);
    return f;
}

} // namespace kalvo
