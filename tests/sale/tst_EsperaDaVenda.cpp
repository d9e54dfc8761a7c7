// The hold (F12) and the import entry (F5) over a store database.

#include "FechamentoDeTeste.h"

using namespace kalvo;
using namespace kalvo::teste;

TEST_F(Fechamento, EsperaGravaGComMarcaEAbreOutraVenda)
{
    Lancar(1, 2);
    const qint64 v = V();
    // The row is changed through another path than the sale's open query, so the query is
    // refreshed before the click; otherwise it would still hold the old name. The blanks around
    // JOSE test that the proposal is trimmed.
    teste::Executar(direto, T("update VENDAS_MASTER set OBSERVACOES = 'levar sacola', NOME = '  JOSE ' where CODIGO = %1").arg(v));
    Dados->ComitarConexao();
    venda->qryVenda().atualizar();
    espera->btnEsperaClick();
    EXPECT_EQ(tela.textoProposto, T("JOSE"));
    EXPECT_EQ(tela.sucessos, QStringList{T("Venda colocada em espera com sucesso!")});
    EXPECT_EQ(Venda(v, "SITUACAO").comoTexto(), T("G"));
    // The mark goes on a line of its own after the existing note, which must survive the hold.
    EXPECT_EQ(Venda(v, "OBSERVACOES").comoTexto(), T("levar sacola\r\nESPERA KALVO: JOSE"));
    EXPECT_EQ(Venda(v, "FK_CAIXA").comoInteiro(), 4);
    EXPECT_EQ(Venda(v, "LOTE").comoInteiro(), 9);
    // A hold ends with a fresh sale on screen: V() moves to a higher code in status X, while the
    // held one stays in G.
    EXPECT_GT(V(), v);
    EXPECT_EQ(Venda(V(), "SITUACAO").comoTexto(), T("X"));
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("identificacao \"JOSE\" | total 20.00")), 1);

    // Brought back (as the import would) and held again: the old identification is proposed,
    // the new one replaces it.
    teste::Executar(direto, T("update VENDAS_MASTER set SITUACAO = 'X' where CODIGO = %1").arg(v));
    // The sale opened by the first hold is removed before v is reopened. The assertion below stops
    // the test if another sale came up, since the later checks all read v.
    teste::Executar(direto, T("delete from VENDAS_MASTER where CODIGO = %1").arg(V()));
    Dados->ComitarConexao();
    venda->qryItem().fechar();
    venda->AbrirVenda(v, kModoKalvo);
    ASSERT_EQ(V(), v);
    tela.textoDigitado = T("JOSE DA SILVA");
    espera->btnEsperaClick();
    EXPECT_EQ(tela.textoProposto, T("JOSE"));
    // There is still one mark: a second hold rewrites the old line instead of adding another below
    // it.
    EXPECT_EQ(Venda(v, "OBSERVACOES").comoTexto(), T("levar sacola\r\nESPERA KALVO: JOSE DA SILVA"));
}

TEST_F(Fechamento, EsperaRecusada)
{
    const qint64 v = V();
    // Without items.
    espera->btnEsperaClick();
    // An assertion rather than an expectation, because the next line indexes the first message.
    ASSERT_EQ(tela.mensagens.size(), 1u);
    EXPECT_EQ(tela.mensagens[0].texto, T("Não há itens na venda atual para colocar em espera."));
    Lancar(1, 1);
    // The proposal of a sale with no name, the identification cleared, the box cancelled.
    tela.textoDigitado = T("   ");
    // Blanks alone count as no identification, so the box is confirmed and the hold is still
    // refused.
    espera->btnEsperaClick();
    EXPECT_EQ(tela.textoProposto, T("CLIENTE BALCAO"));
    EXPECT_EQ(tela.mensagens.back().texto, T("Informe uma identificação para a venda em espera."));
    tela.textoDigitado = T("ANA");
    // ANA is a valid identification, so only the cancelled box can keep the sale from being held.
    // Status X and a null note show that nothing was written.
    tela.responderTexto = false;
    espera->btnEsperaClick();
    EXPECT_EQ(Venda(v, "SITUACAO").comoTexto(), T("X"));
    EXPECT_TRUE(Venda(v, "OBSERVACOES").nulo());
    EXPECT_TRUE(tela.sucessos.isEmpty());
    try {
        // Called without the button, the method checks the identification itself and raises its
        // own, differently worded message. The failure line is reached only if it doesn't raise.
        espera->ColocarEmEspera(T(" "));
        ADD_FAILURE() << "em espera sem identificacao";
    } catch (const Exception& e) {
        EXPECT_EQ(MensagemDaExcecao(e), T("Informe uma identificação para colocar a venda em espera."));
    }
    // Only on the counter page of a cash register.
    tela.responderTexto = true;
    // ANA is still typed and the box now answers yes, so a click that got past the guards would
    // hold the sale. The page is put back before TerminalCaixa is turned off, so each guard is
    // tried alone.
    tela.pagina = TPaginaVenda::Mesas;
    espera->btnEsperaClick();
    tela.pagina = TPaginaVenda::Caixa;
    Dados->TerminalCaixa = false;
    espera->btnEsperaClick();
    EXPECT_EQ(Venda(v, "SITUACAO").comoTexto(), T("X"));
}

TEST_F(Fechamento, ImportacaoSoComOCaixaAberto)
{
    struct Caso { bool aberto; bool abrir; bool abreNoFormulario; int importacoes; int aberturas; };
    // An open register imports without asking. A closed one asks once, and a yes leads to the
    // import only if the register is really open afterwards: the third row opens the form yet
    // imports nothing.
    const Caso casos[] = {
        {true, false, false, 1, 0},
        {false, false, false, 0, 0}, // "Agora não"
        {false, true, false, 0, 1},  // the opening cancelled: the register is still closed
        {false, true, true, 1, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.aberto << c.abrir << c.abreNoFormulario);
        tela.caixaAberto = c.aberto;
        tela.abreNoFormulario = c.abreNoFormulario;
        tela.respostas = {c.abrir};
        tela.perguntas.clear();
        tela.mensagens.clear();
        tela.importacoes = tela.aberturas = 0;
        espera->btnImportarClick();
        EXPECT_EQ(tela.importacoes, c.importacoes);
        EXPECT_EQ(tela.aberturas, c.aberturas);
        EXPECT_EQ(tela.perguntas.size(), c.aberto ? 0u : 1u);
        if (!c.aberto) {
            EXPECT_EQ(tela.perguntas[0].titulo, T("Caixa fechado"));
            EXPECT_EQ(tela.perguntas[0].sim, T("Abrir o caixa"));
        }
        // Until the import screen lands, the seam says so.
        EXPECT_EQ(tela.mensagens.size(), size_t(c.importacoes));
        if (c.importacoes) {
            EXPECT_EQ(tela.mensagens[0].texto, T("A importação de pedidos ainda não está disponível neste caixa."));
        }
    }
    // The server guard stops it before anything.
    tela.paradaSemServidor = true;
    // The register is open here, so the missing server is the only thing that can stop the import.
    tela.caixaAberto = true;
    tela.importacoes = 0;
    espera->btnImportarClick();
    EXPECT_EQ(tela.importacoes, 0);
}
