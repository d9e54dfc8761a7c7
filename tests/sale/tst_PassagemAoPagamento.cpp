// F7 over a store database: the refusals, the caller's sequence around the payment screen, the
// pre-sale terminal and the next sale.

#include "FechamentoDeTeste.h"

using namespace kalvo;
using namespace kalvo::teste;

TEST_F(Fechamento, NFCeTravaOFechamentoComNumeroSerieESituacao)
{
    Lancar(1, 1);
    struct Caso { bool caixa; const char* situacao; const char* texto; };
    // The hint about F12 belongs to the cash terminal with an authorised note. The other terminal,
    // with situation Z, gets the shorter text that names the situation.
    const Caso casos[] = {
        {true, "T", "Esta venda já tem a NFC-e nº 77, série 1, autorizada, e o pagamento não pode ser refeito.\r\n\r\n"
                    "Para tirá-la do caixa e seguir vendendo, use F12 · Espera."},
        {false, "Z", "Esta venda já tem a NFC-e nº 77, série 1, na situação Z, e o pagamento não pode ser refeito."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.situacao);
        // The notes are wiped in each round so that the message can come from no note but the one
        // this case adds.
        teste::Executar(direto, T("delete from NFCE_MASTER"));
        NFCe(V(), c.situacao);
        Dados->TerminalCaixa = c.caixa;
        tela.mensagens.clear();
        passagem->btnFinalizaClick();
        ASSERT_EQ(tela.mensagens.size(), 1u);
        EXPECT_EQ(tela.mensagens[0].titulo, T("Venda com nota fiscal"));
        EXPECT_EQ(tela.mensagens[0].texto, T(c.texto));
        EXPECT_FALSE(tela.pagamento.executou);
    }
    // A note still following the sale does not lock it.
    teste::Executar(direto, T("update NFCE_MASTER set SITUACAO = 'G'"));
    // The loop's last case left TerminalCaixa false. It goes back to true here, so the unlocked
    // sale is tried on the cash terminal.
    Dados->TerminalCaixa = true;
    passagem->btnFinalizaClick();
    EXPECT_TRUE(tela.pagamento.executou);
}

TEST_F(Fechamento, RecusasAntesDaTelaDePagamento)
{
    // No final-consumer setting.
    teste::Executar(direto, T("update VENDAS_PARAMETROS set CLIENTE_PADRAO = null"));
    // The setting was changed by a direct update, so the query is closed to have the row read
    // again. Left open, it could go on serving the customer code it loaded earlier.
    Dados->qryConfig().fechar();
    Lancar(1, 1);
    passagem->btnFinalizaClick();
    ASSERT_EQ(tela.mensagens.size(), 1u);
    EXPECT_EQ(tela.mensagens[0].texto, T("Vá à em configurações e informe o código do cliente Consumidor Final!"));
    teste::Executar(direto, T("update VENDAS_PARAMETROS set CLIENTE_PADRAO = 1"));
    Dados->qryConfig().fechar();

    // A delivery sale to the final consumer.
    Dados->FTIpoKalvo = kModoDelivery;
    // This refusal comes as an exception instead of a recorded message, and the try block lets its
    // text be compared. ADD_FAILURE does not leave the test, so the checks below run in either
    // case.
    try {
        passagem->btnFinalizaClick();
        ADD_FAILURE() << "seguiu sem cliente";
    } catch (const Exception& e) {
        EXPECT_EQ(MensagemDaExcecao(e), T("Informe o Cliente!"));
    }
    EXPECT_EQ(tela.telefoneFocado, 1);
    EXPECT_FALSE(tela.pagamento.executou);
    Dados->FTIpoKalvo = kModoKalvo;
}

TEST_F(Fechamento, SemItensNaoAbreAPagamento)
{
    for (bool caixa : {true, false}) {
        SCOPED_TRACE(caixa);
        Dados->TerminalCaixa = caixa;
        // Messages pile up in the fake screen. Without the clear, the second round would count two
        // and fail the size check.
        tela.mensagens.clear();
        passagem->btnFinalizaClick();
        ASSERT_EQ(tela.mensagens.size(), 1u);
        EXPECT_EQ(tela.mensagens[0].texto, T("Digite os itens!"));
        EXPECT_FALSE(tela.pagamento.executou);
    }
}

TEST_F(Fechamento, TelaDePagamentoLigadaNaPartidaOuOAvisoSemEla)
{
    Lancar(1, 1);
    // A sale screen that leaves the payment screen to the start-up's binding.
    struct PelaLigacao : ITelaDoFechamento {} fechamento;
    TPassagemAoPagamento f7(tela, fechamento, *venda);
    for (bool caixa : {true, false}) {
        SCOPED_TRACE(caixa);
        Dados->TerminalCaixa = caixa;
        // With no factory bound, F7 has to warn and leave the sale mode as it was. The null also
        // drops the previous round's lambda, whose reference to r has expired by now.
        LigacoesPassagem().CriarFechaVenda = nullptr;
        tela.mensagens.clear();
        f7.btnFinalizaClick();
        ASSERT_EQ(tela.mensagens.size(), 1u);
        EXPECT_EQ(tela.mensagens[0].titulo, T("Tela de pagamento"));
        EXPECT_EQ(tela.mensagens[0].texto, T("A tela de pagamento não está disponível neste programa. A venda continua aberta."));
        EXPECT_EQ(Dados->tela, kModoKalvo);

        FechaVendaDeTeste::Registro r;
        LigacoesPassagem().CriarFechaVenda = [&r] {
            return std::make_unique<FechaVendaDeTeste>(r, false, std::function<void()>{});
        };
        f7.btnFinalizaClick();
        EXPECT_TRUE(r.executou);
        // The same click opens the screen with payment on the cash terminal and without it on the
        // pre-sale terminal.
        EXPECT_EQ(r.comPagamento, caixa);
        // Dados->tela is "FPG" only while the screen runs. The fake records it at that moment,
        // because it is back to kModoKalvo once the click returns.
        EXPECT_EQ(r.telaAoExecutar, T("FPG"));
        EXPECT_EQ(Dados->tela, kModoKalvo);
    }
    // The binding outlives this test and its lambda refers to a local r, so it must be cleared
    // before another test presses F7.
    LigacoesPassagem().CriarFechaVenda = nullptr;
}

TEST_F(Fechamento, LinhasSemTefZeradasESaidaSemConcluirMantemAVenda)
{
    Lancar(1, 2);
    const qint64 v = V();
    teste::Executar(direto, T("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, VALOR, FEZ_TEF) values (1, %1, 15, 'N')").arg(v));
    teste::Executar(direto, T("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, VALOR, FEZ_TEF) values (2, %1, 5, 'S')").arg(v));
    // The fake payment screen now returns without finishing the sale, which is the path that has
    // to keep it open.
    tela.concluir = false;
    passagem->btnFinalizaClick();
    ASSERT_TRUE(tela.pagamento.executou);
    EXPECT_EQ(tela.pagamento.venda, v);
    EXPECT_TRUE(tela.pagamento.comPagamento);
    EXPECT_TRUE(tela.pagamento.podeEditar);
    EXPECT_EQ(tela.pagamento.telaAoExecutar, T("FPG"));
    // The row without TEF drops from 15 to 0.00 before the screen runs, while the row with FEZ_TEF
    // = 'S' keeps its 5.00. The values are captured inside the fake screen, so zeroing them
    // afterwards would not pass.
    EXPECT_EQ(tela.pagamento.valoresAoExecutar, (std::vector<QString>{T("0.00"), T("5.00")}));
    EXPECT_EQ(tela.escurecimentos, 1);
    EXPECT_EQ(Dados->tela, kModoKalvo);
    EXPECT_EQ(Dados->vEnviarSefa, T("N"));
    // Leaving without finishing starts no new sale: the same one stays current, still in situation
    // X and with the final consumer's name.
    EXPECT_EQ(V(), v);
    EXPECT_EQ(Venda(v, "SITUACAO").comoTexto(), T("X"));
    EXPECT_EQ(Venda(v, "NOME").comoTexto(), T("CONSUMIDOR FINAL"));
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("fechamento abandonado")), 1);
    EXPECT_EQ(tela.focosDaGrade, 1);
}

TEST_F(Fechamento, PagamentoQueFalhaAindaDevolveATela)
{
    Lancar(1, 1);
    tela.concluir = false;
    tela.aoPagar = [] { throw Exception(T("falhou na tela de pagamento")); };
    // The exception must reach the caller, yet the clean-up still happens: the mode is restored,
    // the grid gets the focus and the abandoned closing is logged once.
    EXPECT_THROW(passagem->btnFinalizaClick(), Exception);
    EXPECT_EQ(Dados->tela, kModoKalvo);
    EXPECT_EQ(tela.focosDaGrade, 1);
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("fechamento abandonado")), 1);
}

TEST_F(Fechamento, TerminalDePrevendaGravaG)
{
    // Set before the item goes in, so the whole sale is handled as one of a pre-sale terminal.
    Dados->TerminalCaixa = false;
    Lancar(1, 3);
    const qint64 v = V();
    passagem->btnFinalizaClick();
    ASSERT_TRUE(tela.pagamento.executou);
    EXPECT_FALSE(tela.pagamento.comPagamento);
    EXPECT_TRUE(tela.pagamento.podeEditar);
    // The cash path darkens the screen once; the pre-sale path does not.
    EXPECT_EQ(tela.escurecimentos, 0);
    EXPECT_EQ(Venda(v, "SITUACAO").comoTexto(), T("G"));
    EXPECT_EQ(Venda(v, "FK_CAIXA").comoInteiro(), 4);
    EXPECT_EQ(Venda(v, "LOTE").comoInteiro(), 9);
    // Three units come to 30.00, so the total is expected to be stored on the sale together with
    // situation G.
    EXPECT_EQ(Venda(v, "TOTAL").comoMoeda().ToStringPonto(2), T("30.00"));
    // A higher number shows that the next sale was opened right after this one was stored.
    EXPECT_GT(V(), v);
    EXPECT_EQ(Dados->tela, kModoKalvo);
}

TEST_F(Fechamento, ProximaVendaNaoMexeEmOutraVendaAberta)
{
    // Another open sale of this cash register (the one left open on the server, say).
    const qint64 outra = V();
    // Customer 7 marks this sale. Had the next sale reused or reset it, the customer would have
    // turned into 1, the final consumer.
    teste::Executar(direto, T("update VENDAS_MASTER set ID_CLIENTE = 7 where CODIGO = %1").arg(outra));
    // Both queries are closed first so that inserevenda starts a second sale beside the open one
    // instead of going on with loaded rows.
    venda->qryItem().fechar();
    venda->qryVenda().fechar();
    venda->inserevenda();
    const qint64 v = V();
    // Guards the premise: without two distinct sales the checks below would prove nothing.
    ASSERT_GT(v, outra);
    Lancar(1, 1);
    tela.aoPagar = [&] {
        // The payment screen finishes its sale.
        teste::Executar(direto, T("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = %1").arg(v));
    };
    passagem->btnFinalizaClick();
    EXPECT_EQ(Venda(outra, "SITUACAO").comoTexto(), T("X"));
    EXPECT_EQ(Venda(outra, "ID_CLIENTE").comoInteiro(), 7);
    // The new number must be above the finished sale's. Picking up the other open sale would give
    // a lower one.
    const qint64 nova = V();
    EXPECT_GT(nova, v);
    EXPECT_EQ(Venda(nova, "SITUACAO").comoTexto(), T("X"));
    EXPECT_EQ(Venda(nova, "ID_CLIENTE").comoInteiro(), 1); // back to the final consumer
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("venda concluida no caixa")), 1);
}
