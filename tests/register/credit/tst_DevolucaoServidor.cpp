// A sale return's finalisation whose commit gets no answer, for real: a relay swallows the commit
// and resets the server's side, or holds only the server's answers. Either way the return ends
// finalised once, with one credit row and its NF-e number drawn once.

#include "GravacaoPeloRele.h"

#include "register/credit/uDevolucaoController.h"

using namespace kalvo;

namespace {

// Finalises one sale return through a relay that breaks in at the commit, and checks that the
// store holds a single set of effects afterwards. The controller's AntesDoCommit hook triggers the
// cut, UmaFinalizacao makes the call and reads the tables, and the two fixtures differ in
// RetemAResposta alone. The log then tells which way was taken: the lost write done again, or the
// write found already kept by the server.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

class FinalizacaoSemRespostaNoCommit : public teste::GravacaoPeloRele {
protected:
    void SetUp() override
    {
        KALVO_EXIGE_SERVIDOR_PRIVADO();
        GravacaoNoBanco::SetUp();
        TDados& d = AbrirPeloRele();
        d.idUsuario = 5;
        exec(T("insert into EMPRESA (CODIGO, RAZAO, UF, CRT, NFE_SERIE, N_INICIAL_NFE) values (1, 'LOJA', 'SP', 3, 1, "
               "1)"));
        exec(T("insert into CFOP (CODIGO, DESCRICAO) values (1202, 'DEVOLUCAO DE VENDA')"));
        exec(T("insert into PESSOA (CODIGO, RAZAO, UF) values (10, 'CLIENTE', 'SP')"));
        exec(T("insert into PRODUTO (CODIGO, DESCRICAO, QTD_ATUAL) values (100, 'ARROZ', 0)"));
        exec(T("insert into VENDAS_MASTER (CODIGO, SITUACAO) values (50, 'X')"));
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, TOTAL, SITUACAO) values (1, 50, 1, "
               "100, 3, 30, 'X')"));
        exec(T("update VENDAS_MASTER set SITUACAO = 'F'"));
        exec(T("insert into NFCE_MASTER (CODIGO, FK_VENDA, SITUACAO, CHAVE) values (7, 50, 'T', "
               "'35260111222333000181650010000000151000000011')"));
        exec(T("insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, CFOP, CST) values (1, 7, 1, "
               "100, 3, 10, '5102', '000')"));
        // The counter stands at 14, so one draw gives 15 and a second one would show as 16.
        exec(T("insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO) values (1, '55', '1', 14)"));
        exec(
            T("insert into DEVOLUCAO_MASTER (CODIGO, FK_VENDA, FK_CLIENTE, FKEMPRESA, SITUACAO, TIPO_DEVOLUCAO) values "
              "(9, 50, 10, 1, 'A', 'GERA CREDITO')"));
        exec(T("insert into DEVOLUCAO_DETALHE (CODIGO, FK_DEVOLUCAO, FK_PRODUTO, QTD, PRECO, TOTAL, FK_DEVOLUCAO_ITEM) "
               "values (1, 9, 100, 1, 10, 10, 1)"));
        c = std::make_unique<TDevolucaoController>();
        c->AntesDoCommit = [this] {
            // Cuts the first commit and lets later ones pass. Without the flag, a repeated write
            // coming through this hook would be cut as well.
            if (armado)
                return;
            armado = true;
            CortarOCommit();
        };
    }
    void TearDown() override
    {
        // The cut has to be over before the controller and the relay it works through are taken
        // down.
        EsperarCorte();
        c.reset();
        FecharPeloRele();
    }
    // Had the return been written twice, there would be two credit rows and two stock rows, and
    // the stock would read 2.000 instead of 1.000.
    void UmaFinalizacao()
    {
        const TResultadoDevolucao r = c->FinalizarDevolucaoVenda(9, dfGeraCredito, true);
        EXPECT_EQ(r.NumeroNFe, 15);
        EXPECT_EQ(ler(T("select SITUACAO from DEVOLUCAO_MASTER")).comoTexto(), T("F"));
        EXPECT_EQ(linhas(T("CLIENTE_CREDITO")), 1);
        EXPECT_EQ(linhas(T("NFE_MASTER")), 1);
        EXPECT_EQ(linhas(T("ACERTA_ESTOQUE")), 1);
        EXPECT_EQ(ler(T("select cast(QTD_ATUAL as numeric(15,3)) from PRODUTO")).comoTexto(), T("1.000"));
        EXPECT_EQ(ler(T("select ULTIMO_NUMERO from CONTADOR_FISCAL")).comoTexto(), T("15"));
    }

    std::unique_ptr<TDevolucaoController> c;
    bool armado = false;
};

TEST_F(FinalizacaoSemRespostaNoCommit, PerdidoERefeitoUmaVez)
{
    UmaFinalizacao();
    EXPECT_EQ(log(T("commit perdido: gravacao atomica refeita")), 1);
}

class FinalizacaoComRespostaRetida : public FinalizacaoSemRespostaNoCommit {
protected:
    // Switches the relay from losing the commit to holding back the answer, so the write is
    // already stored while the client hears nothing.
    bool RetemAResposta() const override { return true; }
};

TEST_F(FinalizacaoComRespostaRetida, GuardadoPeloServidorNaoERefeito)
{
    UmaFinalizacao();
    EXPECT_EQ(log(T("commit sem resposta: o servidor ficou com a gravacao")), 1);
    // Repeating a write the server had kept would double its effects, so the redo must not appear
    // in the log.
    EXPECT_EQ(log(T("commit perdido: gravacao atomica refeita")), 0);
}

} // namespace
