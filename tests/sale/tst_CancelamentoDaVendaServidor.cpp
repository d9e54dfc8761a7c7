// A cancellation whose commit gets no answer, for real: a relay swallows the commit and resets
// the server's side. Redone on the new attachment, the finance reversal, the stock, the audit
// and the bank's write-off happen once; left uncertain, nothing outside the database follows.

#include "FechamentoDeTeste.h"
#include "GravacaoPeloRele.h"
#include "data/services/uGanchosServicos.h"

#include <utility>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Holds one open sale of three units and a relay that cuts the cancellation's commit. The tests
// differ in whether the connection may come back, which semVolta decides.
class CancelamentoSemRespostaNoCommit : public GravacaoPeloRele {
protected:
    void SetUp() override
    {
        KALVO_EXIGE_SERVIDOR_PRIVADO();
        GravacaoNoBanco::SetUp();
        TDados& d = AbrirPeloRele();
        // Makes a new attachment wait until the cut is complete, so that it does not race with the
        // relay. valid() is checked first because there is no cut to wait for before the first one
        // starts.
        d.Conexao().antesDeAnexar = [this](const db::ParametrosConexao&) {
            if (corte.valid())
                corte.wait();
        };
        for (const char* s : {"insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')",
                              "insert into EMPRESA (CODIGO, FANTASIA, RAZAO, BLOQUEAR_ESTOQUE_NEGATIVO) values (1, 'L', 'L', 'N')",
                              "insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO) values (1, 1)",
                              "insert into USUARIOS (CODIGO, LOGIN, SUPERVISOR) values (10, 'ANA', 'N')",
                              "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL) values (1, 1, 'P', 10, 97)"})
            exec(T(s));
        d.idEmpresa = 1;
        d.qryEmpresa().abrir();
        d.idCaixa = 4;
        d.Lote = 9;
        d.idUsuario = 10;
        d.TerminalCaixa = true;
        d.FTIpoKalvo = kModoKalvo;
        d.tela = kModoKalvo;
        CriarDMEstoque();
        venda = std::make_unique<TVendaKalvo>(tela);
        cancelamento = std::make_unique<TCancelamentoDaVenda>(tela, tela, *venda);
        venda->inserevenda();
        v = venda->VendaCarregada();
        // The stock of 97 already has these three units out: inserting the line this way takes
        // none. A cancellation therefore brings it to 100, and an undone one leaves 97.
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, ITEM, QTD, PRECO, VALOR_ITEM, TOTAL, SITUACAO, "
               "FK_GRADE, FK_LOTE, ID_SERIAL, OS) values (501, %1, 1, 1, 3, 10, 30, 30, 'X', 0, 0, 0, 'N')").arg(v));
        exec(T("insert into CAIXA (CODIGO, FKVENDA, ENTRADA) values (1, %1, 30)").arg(v));
        d.ComitarConexao();
        // The line was written by SQL, so the totals are computed and the items read again, after
        // the commit, before the cancellation uses them.
        venda->RecalcularTotaisDaVenda(v);
        venda->qryItem().atualizar();
        armado = true;
        LigacoesServicos().BaixarBoletosDaVenda = [this](qint64, QString&) {
            ++baixas;
            return true;
        };
        cancelamento->depoisDoCancelamento = [this] {
            // The exchange lets only the first commit be cut: when the writing is redone the hook
            // runs again and finds the flag cleared. semVolta is read here, at the cut, so a test
            // can still set it after SetUp.
            if (std::exchange(armado, false))
                CortarOCommit({}, semVolta);
        };
    }
    void TearDown() override
    {
        // The hook refers to this fixture, so it goes first. The cut must be over before the
        // objects are destroyed, and the cancellation goes before the sale it refers to.
        LigacoesServicos().BaixarBoletosDaVenda = nullptr;
        EsperarCorte();
        cancelamento.reset();
        venda.reset();
        LiberarDMEstoque();
        LimparCacheDeTabelaDePreco();
        FecharPeloRele();
    }
    qint64 Contar(const QString& tabela, const QString& onde)
    {
        return ler(T("select count(*) from %1 where %2").arg(tabela, onde)).comoInteiro();
    }

    TelaCompletaDeTeste tela;
    std::unique_ptr<TVendaKalvo> venda;
    std::unique_ptr<TCancelamentoDaVenda> cancelamento;
    qint64 v = 0;
    bool armado = false;
    bool semVolta = false;
    int baixas = 0; // the boletos' write-offs asked of the bank
};

TEST_F(CancelamentoSemRespostaNoCommit, RefeitoUmaVezComEstornoEstoqueEAuditoria)
{
    cancelamento->btnCancVendaClick();
    EsperarCorte();
    // A cleared flag proves that the hook ran; otherwise the checks below could pass without any
    // lost commit.
    EXPECT_FALSE(armado) << "the cancellation never reached its commit";
    // The redo is logged in one of two wordings. Their sum must be 1, whichever was used.
    EXPECT_EQ(log(T("commit perdido: gravacao atomica refeita")) + log(T("gravacao atomica refeita depois da reconexao")), 1);
    EXPECT_EQ(ler(T("select SITUACAO from VENDAS_MASTER where CODIGO = %1").arg(v)).comoTexto(), T("C"));
    // 97 + 3. A second redo would show here as 103, and as extra audit rows below, whereas
    // deleting the cash row twice would leave no trace.
    EXPECT_DOUBLE_EQ(ler(T("select QTD_ATUAL from PRODUTO where CODIGO = 1")).comoReal(), 100);
    EXPECT_EQ(Contar(T("CAIXA"), T("FKVENDA = %1").arg(v)), 0);
    EXPECT_EQ(Contar(T("AUDITORIA_KALVO"), T("EVENTO = 'CANCELA_CUPOM'")), 1);
    EXPECT_EQ(Contar(T("AUDITORIA_KALVO_ITEM"), T("EVENTO = 'CANCELA_CUPOM'")), 1);
    EXPECT_EQ(tela.ofertasPix, 1);
    EXPECT_EQ(baixas, 1);
}

TEST_F(CancelamentoSemRespostaNoCommit, IncertoNaoOfereceNadaENaoAtualizaAVenda)
{
    semVolta = true;
    const int atualizacoes = tela.atualizacoes;
    EXPECT_THROW(cancelamento->btnCancVendaClick(), std::exception);
    EsperarCorte();
    // The relay forwards again before the database is checked.
    rele->encaminhar();
    EXPECT_FALSE(armado);
    EXPECT_EQ(log(T("cancelamento incerto (a conexao caiu no commit)"), T("Kalvo")), 1);
    EXPECT_EQ(log(T("venda cancelada"), T("Kalvo")), 0);
    EXPECT_EQ(tela.ofertasPix, 0);
    EXPECT_EQ(baixas, 0);
    EXPECT_EQ(tela.atualizacoes, atualizacoes);
    // Whatever the server kept, it kept whole.
    const bool cancelada = ler(T("select SITUACAO from VENDAS_MASTER where CODIGO = %1").arg(v)).comoTexto() == u"C";
    // The server may have kept the commit or not, and both are accepted. What must not happen is a
    // mixture: C goes with no cash row, stock 100 and one audit row; otherwise one cash row, 97
    // and none.
    EXPECT_EQ(Contar(T("CAIXA"), T("FKVENDA = %1").arg(v)), cancelada ? 0 : 1);
    EXPECT_DOUBLE_EQ(ler(T("select QTD_ATUAL from PRODUTO where CODIGO = 1")).comoReal(), cancelada ? 100 : 97);
    EXPECT_EQ(Contar(T("AUDITORIA_KALVO"), T("EVENTO = 'CANCELA_CUPOM'")), cancelada ? 1 : 0);
}

} // namespace
