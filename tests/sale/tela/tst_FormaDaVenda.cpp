// What each showing of the sale screen shows, the cash register's fields by mode and the
// options menu's availability, as tables.
#include "sale/tela/uFormaDaVenda.h"
#include "sale/tela/uOpcoesDaVenda.h"
#include "sale/tela/uTecladoDaVenda.h"
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

QString T(const char* s) { return QString::fromUtf8(s); }

// An entry with only the register's state chosen. The rest keeps its defaults, among them a
// registered terminal that is a register and shows the counter tab; the tests switch these off one
// at a time.
TEntradaDaForma Caixa(bool aberto)
{
    TEntradaDaForma e;
    e.caixaAberto = aberto;
    return e;
}

} // namespace

TEST(FormaDaVenda, EstadoDoCaixaEPreVenda)
{
    // caixaLigado stands for five flags at once: the register button, import, summary, withdrawal
    // and supply.
    struct Caso {
        const char* nome;
        TEntradaDaForma e;
        const char* status;
        bool habilitar, timer, preVenda, caixaLigado, espera;
        int tag;
    };
    // The register is open here, so the tag 1 and the stopped timer come from the terminal not
    // being a register.
    TEntradaDaForma preVenda = Caixa(true);
    preVenda.terminalCaixa = false;
    // A close still pending turns the entry off, but the register is in fact open: the status, the
    // tag 2 and the idle timer stay as for an open one.
    TEntradaDaForma volta = Caixa(true);
    volta.fecharNaVoltaPendente = true;
    // Away from the counter tab only the hold goes away; all else equals the open case.
    TEntradaDaForma mesas = Caixa(true);
    mesas.naAbaCaixa = false;
    const Caso casos[] = {
        {"fechado", Caixa(false), "CAIXA FECHADO", false, false, false, true, true, 1},
        {"aberto", Caixa(true), "CAIXA ABERTO", true, true, false, true, true, 2},
        // A pre-sale terminal has no register: it sells, without idle lock nor its cash buttons.
        {"pre-venda", preVenda, "PRÉ-VENDA", true, false, true, false, false, 1},
        {"fechar pelo servidor", volta, "CAIXA ABERTO", false, true, false, true, true, 2},
        {"espera so no balcao", mesas, "CAIXA ABERTO", true, true, false, true, false, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const TFormaDaVenda f = FormaDaVenda(c.e);
        EXPECT_FALSE(f.fechar);
        EXPECT_EQ(f.status, T(c.status));
        EXPECT_EQ(f.habilitar, c.habilitar);
        EXPECT_EQ(f.timerInatividade, c.timer);
        EXPECT_EQ(f.preVenda, c.preVenda);
        // Joined by and, so a true expectation needs all five to be on.
        EXPECT_EQ(f.caixaLigado && f.importarLigado && f.resumoLigado && f.sangriaLigada && f.suprimentoLigado,
                  c.caixaLigado);
        EXPECT_EQ(f.espera, c.espera);
        EXPECT_EQ(f.tagCaixa, c.tag);
    }
}

// The register is open, so the missing terminal alone accounts for the entry and the timer being
// off.
TEST(FormaDaVenda, SemTerminalSoFecha)
{
    TEntradaDaForma e = Caixa(true);
    e.terminalCadastrado = false;
    const TFormaDaVenda f = FormaDaVenda(e);
    EXPECT_TRUE(f.fechar);
    EXPECT_FALSE(f.habilitar);
    EXPECT_FALSE(f.timerInatividade);
}

TEST(FormaDaVenda, BandeirasDaEmpresaEDoTerminal)
{
    // The strings are the raw database values in the order they are assigned below; the flags
    // after superTef are the expected results.
    struct Caso {
        const char* nome;
        const char *usaTef, *desconto, *resumo, *estoque, *fiscal, *rapido, *bloqueio;
        int superTef;
        bool tef, iniciarTef, vDesconto, vResumo, vEstoque, vFiscal, qtdEditavel, ocioso;
    };
    // An empty value does not mean the same for each switch. Stock in the search shows unless the
    // value is N, and the quantity is editable only with an explicit N for quick cash, while the
    // others need an S. So the empty row turns on the stock alone. Spaces around the letter are
    // ignored, as " S" and "N " show, and superTef counts only when it is exactly 1, not 2.
    const Caso casos[] = {
        {"tudo vazio", "", "", "", "", "", "", "", 0, false, false, false, false, true, false, false, false},
        {"tef do terminal", "S", "S", "S", "S", "S", "N", "S", 0, true, true, true, true, true, true, true, true},
        // Only the terminal's own TEF starts the TEF layer; the smart POS shows the button alone.
        {"super tef", "N", "N", "N", "N", "N", "S", "N", 1, true, false, false, false, false, false, false, false},
        {"super tef 2 nao", "", "", "", "", "", "", "", 2, false, false, false, false, true, false, false, false},
        {"brancos ao redor", " S", "S ", "", "N ", " S", " N ", "S", 0, true, true, true, false, false, true, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The register is open in each row, so the results depend on the switches alone.
        TEntradaDaForma e = Caixa(true);
        e.usaTef = T(c.usaTef);
        e.descontoItem = T(c.desconto);
        e.exibeResumo = T(c.resumo);
        e.exibeEstoqueBusca = T(c.estoque);
        e.exibeEstoqueFiscal = T(c.fiscal);
        e.caixaRapido = T(c.rapido);
        e.bloqueioInatividade = T(c.bloqueio);
        e.superTef = c.superTef;
        const TFormaDaVenda f = FormaDaVenda(e);
        EXPECT_EQ(f.tef, c.tef);
        EXPECT_EQ(f.iniciarTef, c.iniciarTef);
        EXPECT_EQ(f.desconto, c.vDesconto);
        EXPECT_EQ(f.resumo, c.vResumo);
        EXPECT_EQ(f.estoqueNaBusca, c.vEstoque);
        EXPECT_EQ(f.estoqueFiscal, c.vFiscal);
        EXPECT_EQ(f.quantidadeEditavel, c.qtdEditavel);
        EXPECT_EQ(f.tempoOciosoVisivel, c.ocioso);
    }
}

// Leaving never closes the register: the question says what stays.
TEST(FormaDaVenda, TextoDaSaidaDizOQueFica)
{
    // contem must appear in the text and naoContem must not: with the register open the text may
    // not say it will be closed, and with no sale on the screen it may not mention one.
    const struct {
        bool venda, caixa;
        const char* contem;
        const char* naoContem;
    } casos[] = {
        {true, true, "venda em andamento na tela: ela fica gravada", "fechado"},
        {true, true, "O caixa continua aberto", "será fechado"},
        {false, true, "O caixa continua aberto", "venda"},
        {false, false, "O caixa desta estação está fechado", "venda"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.venda << c.caixa);
        const QString t = TextoDaSaida(c.venda, c.caixa);
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.contem))) << t.toStdString();
        EXPECT_FALSE(t.contains(QString::fromUtf8(c.naoContem))) << t.toStdString();
    }
}

TEST(FormaDaVenda, CamposPorModo)
{
    // campos is both the input and the expected value of botoesDeVenda and areas, which follow the
    // register; the remaining flags are expected by mode.
    struct Caso {
        const char* modo;
        bool campos;
        bool porModo, imprimeItem, imprimirPedidos, transferir, atualiza, abrir;
    };
    // RESTAURANTE appears with the register open and closed and expects the same mode flags both
    // times, so the table buttons depend on the mode alone. DELIVERY shares the printing flags
    // with it but none of the table ones.
    const Caso casos[] = {
        {"KALVO", true, true, false, false, false, false, false},
        // The counter's search, import and remove come back by mode even with the register closed.
        {"KALVO", false, true, false, false, false, false, false},
        {"DELIVERY", true, false, true, true, false, false, false},
        {"RESTAURANTE", true, false, true, true, true, true, true},
        {"RESTAURANTE", false, false, true, true, true, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.modo) + (c.campos ? " aberto" : " fechado"));
        const TCamposDoCaixa k = CamposDoCaixa(c.campos, T(c.modo));
        EXPECT_EQ(k.botoesDeVenda, c.campos);
        EXPECT_EQ(k.areas, c.campos);
        EXPECT_EQ(k.porModo, c.porModo);
        EXPECT_EQ(k.imprimeItem, c.imprimeItem);
        EXPECT_EQ(k.imprimirPedidos, c.imprimirPedidos);
        EXPECT_EQ(k.transferirMesa, c.transferir);
        EXPECT_EQ(k.atualizaMesa, c.atualiza);
        EXPECT_EQ(k.abrirMesa, c.abrir);
    }
    // The page has to give the same words that CamposDoCaixa takes as its mode; a different
    // spelling would match none of them.
    EXPECT_EQ(ModoDaPagina(TPaginaVenda::Caixa), T("KALVO"));
    EXPECT_EQ(ModoDaPagina(TPaginaVenda::Mesas), T("RESTAURANTE"));
    EXPECT_EQ(ModoDaPagina(TPaginaVenda::Delivery), T("DELIVERY"));
}

TEST(OpcoesDaVenda, AcoesLiberadasGuardamAUltimaSemServidor)
{
    struct Caso {
        bool semServidor, naCopia, anterior, aberto, esperado;
    };
    // The previous answer counts in one situation only, without the server and off the copy. In
    // the second row the server is there, so the register being closed wins over an earlier yes.
    const Caso casos[] = {
        {false, false, false, true, true},
        {false, false, true, false, false},
        // The server gone and not on the copy: the register cannot be asked, the last answer stays.
        {true, false, true, false, true},
        {true, false, false, true, false},
        {true, true, false, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.semServidor << c.naCopia << c.anterior << c.aberto);
        EXPECT_EQ(AcoesLiberadasNasOpcoes(c.semServidor, c.naCopia, c.anterior, c.aberto), c.esperado);
    }
}

namespace {

// Returns a pointer into the vector passed in, or null when the option has no row, so the vector
// has to be kept alive while the result is used.
const TLinhaDasOpcoes* Linha(const std::vector<TLinhaDasOpcoes>& l, TOpcaoDoMenu o)
{
    for (const TLinhaDasOpcoes& x : l)
        if (x.opcao == o)
            return &x;
    return nullptr;
}

} // namespace

TEST(OpcoesDaVenda, LinhasEmOrdemELigadas)
{
    // ligado is off, which stands for a closed register: the rows that need a sale are off, while
    // opening the register or the drawer stays available.
    TEstadoDasOpcoes e;
    e.ligado = false;
    const auto l = LinhasDasOpcoes(e);
    // Checked with an assertion because the fixed positions read below need the rows to exist.
    ASSERT_EQ(l.size(), 23u); // no last item without a copy
    EXPECT_EQ(l.front().texto, T("F2 - Abrir/Fechar Caixa"));
    // The space at the end belongs to the text and is compared with it.
    EXPECT_EQ(l[11].texto, T("Ctrl+C - Selecionar Cliente "));
    EXPECT_EQ(l[16].texto, T("Atalhos p/ Módulo Mesas"));
    EXPECT_TRUE(l[16].separador);
    EXPECT_FALSE(l[16].ligada);
    EXPECT_EQ(l.back().texto, T("Configurar este computador"));
    // A separator says how the row is drawn, not whether it can be used: this one is on, while the
    // heading at position 16 is off.
    EXPECT_TRUE(l.back().separador);

    using O = TOpcaoDoMenu;
    struct Caso {
        const char* nome;
        TEstadoDasOpcoes e;
        O opcao;
        bool ligada;
    };
    TEstadoDasOpcoes copia;
    copia.naCopia = true;
    TEstadoDasOpcoes mesas;
    mesas.mesas = true;
    // Starts from the tables state and adds the copy, to show that the copy refuses some table
    // actions and not others: transferring is off, refreshing the tables is on.
    TEstadoDasOpcoes mesasNaCopia = mesas;
    mesasNaCopia.naCopia = true;
    const Caso casos[] = {
        {"caixa sempre", e, O::Caixa, true},
        {"vendedor desligado", e, O::Vendedor, false},
        {"excluir desligado", e, O::ExcluirItem, false},
        {"desconto desligado", e, O::Desconto, false},
        {"gaveta sempre", e, O::AbrirGaveta, true},
        {"receber na copia", copia, O::Receber, false},
        {"devolucao na copia", copia, O::DevolucaoRapida, false},
        {"cadastro na copia", copia, O::CadastrarCliente, false},
        {"reimprimir na copia", copia, O::ReimprimirPedido, true},
        {"mesa fora das mesas", e, O::AbrirMesa, false},
        {"mesa nas mesas", mesas, O::AbrirMesa, true},
        {"transferir nas mesas", mesas, O::TransferirMesa, true},
        {"transferir na copia", mesasNaCopia, O::TransferirMesa, false},
        {"atualizar mesas na copia", mesasNaCopia, O::AtualizarMesas, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Kept in a variable because the pointer from Linha refers to its elements.
        const auto linhas = LinhasDasOpcoes(c.e);
        const TLinhaDasOpcoes* x = Linha(linhas, c.opcao);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->ligada, c.ligada);
    }
}

TEST(OpcoesDaVenda, UltimaLinhaPeloModoLocal)
{
    using O = TOpcaoDoMenu;
    struct Caso {
        const char* nome;
        bool permanente, naCopia, disponivel, semServidor;
        const char* texto;
        bool ligada;
    };
    // The first condition that holds names the row: the permanent copy before being on the copy,
    // that before a copy merely available, and with none of them the computer's configuration. The
    // available copy can be used only without the server, so the same text is off in the third row
    // and on in the fourth.
    const Caso casos[] = {
        {"copia permanente", true, true, true, false, "Abrir pelo servidor", true},
        {"na copia", false, true, true, false, "Voltar ao servidor", true},
        {"copia disponivel, servidor ok", false, false, true, false, "Vender sem o servidor", false},
        {"copia disponivel, sem servidor", false, false, true, true, "Vender sem o servidor", true},
        {"sem copia", false, false, false, true, "Configurar este computador", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TEstadoDasOpcoes e;
        e.copiaPermanente = c.permanente;
        e.naCopia = c.naCopia;
        e.copiaDeCaixaDisponivel = c.disponivel;
        e.semServidor = c.semServidor;
        const auto l = LinhasDasOpcoes(e);
        EXPECT_EQ(l.back().texto, T(c.texto));
        EXPECT_EQ(l.back().ligada, c.ligada);
        // Whatever its text, the last row must carry an option, or choosing it would do nothing.
        EXPECT_NE(l.back().opcao, O::Nenhuma);
    }
}

// A row runs what its shortcut runs; the rows the screen runs itself have no key action.
TEST(OpcoesDaVenda, LinhaFazOQueSuaTeclaFaz)
{
    using O = TOpcaoDoMenu;
    using A = TAcaoDoTeclado;
    struct Caso {
        O opcao;
        // Empty when no key action stands behind the row, so the comparison covers both the right
        // action and the absence of one.
        std::optional<A> acao;
    };
    const Caso casos[] = {
        {O::Caixa, A::Caixa},
        {O::ExcluirItem, A::ExcluirItem},
        {O::Desconto, A::Desconto},
        {O::SelecionarCliente, std::nullopt}, // the sale card's identification, not Ctrl+C's registry
        {O::CadastrarCliente, A::Cliente},
        {O::DevolucaoRapida, A::DevolucaoRapida},
        {O::TransferirMesa, A::TransferirMesa},
        {O::Nenhuma, std::nullopt},
        {O::CadastrarProduto, std::nullopt},
        {O::ConfigurarComputador, std::nullopt},
        {O::VenderSemServidor, std::nullopt},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(AcaoDaOpcao(c.opcao), c.acao) << int(c.opcao);
    EXPECT_FALSE(TextoDaOpcaoAusente().isEmpty());

    // Every row that names a key reaches an action.
    for (const TLinhaDasOpcoes& l : LinhasDasOpcoes({}))
        if ((l.texto.contains(u'+') || l.texto.startsWith(u'F') || l.texto.startsWith(QLatin1String("DEL")))
            && l.opcao != O::SelecionarCliente)
            EXPECT_TRUE(AcaoDaOpcao(l.opcao).has_value()) << l.texto.toStdString();
}
