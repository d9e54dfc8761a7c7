// A deletion cut off by the network, for real: a relay swallows what is sent after the delete and
// resets the server's side. The write is redone on the new attachment, with the audit capture
// set again there, so the deleted line is audited once with its reason and the stock comes back
// once.

#include "GravacaoPeloRele.h"
#include "ItensDaVendaDeTeste.h"

using namespace kalvo;

namespace {

class ExclusaoSemRespostaNoCommit : public teste::GravacaoPeloRele {
protected:
    void SetUp() override
    {
        KALVO_EXIGE_SERVIDOR_PRIVADO();
        GravacaoNoBanco::SetUp();
        TDados& d = AbrirPeloRele();
        d.Conexao().antesDeAnexar = [this](const db::ParametrosConexao&) {
            if (corte.valid())
                corte.wait();
        };
        for (const char* s : {"insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')",
                              "insert into EMPRESA (CODIGO, FANTASIA, RAZAO, BLOQUEAR_ESTOQUE_NEGATIVO) values (1, 'L', 'L', 'N')",
                              "insert into VENDAS_PARAMETROS (EMPRESA) values (1)",
                              "insert into USUARIOS (CODIGO, LOGIN, SUPERVISOR) values (10, 'ANA', 'N')",
                              "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, CODBARRA) "
                              "values (1, 1, 'P', 10, 100, '789')"})
            exec(teste::T(s));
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
        insercao = std::make_unique<TInsercaoDeItem>(tela, *venda);
        itens = std::make_unique<TItensDaVenda>(tela, dialogosItens, *venda, *insercao);
        venda->inserevenda();
    }
    void TearDown() override
    {
        EsperarCorte();
        itens.reset();
        insercao.reset();
        venda.reset();
        LiberarDMEstoque();
        LimparCacheDeTabelaDePreco();
        FecharPeloRele();
    }
    // A line of three units as the insertion leaves it, its stock out.
    qint64 Lancar(qint64 codigo)
    {
        exec(teste::T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, ITEM, COD_BARRA, QTD, PRECO, VALOR_ITEM, "
                      "VDESCONTO, TOTAL, SITUACAO, ACRESCIMO, FK_GRADE, FK_LOTE, ID_SERIAL, OS) "
                      "values (%1, %2, 1, %1, '789', 3, 10, 30, 0, 30, 'X', 0, 0, 0, 0, 'N')")
                 .arg(codigo).arg(venda->VendaCarregada()));
        exec(teste::T("update PRODUTO set QTD_ATUAL = QTD_ATUAL - 3 where CODIGO = 1"));
        dados->ComitarConexao();
        venda->qryItem().atualizar();
        venda->qryItem().localizar(QStringLiteral("CODIGO"), codigo);
        return codigo;
    }
    qint64 Contar(const char* tabela, const char* onde)
    {
        return ler(teste::T("select count(*) from %1 where %2").arg(teste::T(tabela), teste::T(onde))).comoInteiro();
    }

    teste::TelaDeVendaDeTeste tela;
    teste::TelaDeItensDeTeste dialogosItens;
    std::unique_ptr<TVendaKalvo> venda;
    std::unique_ptr<TInsercaoDeItem> insercao;
    std::unique_ptr<TItensDaVenda> itens;
};

TEST_F(ExclusaoSemRespostaNoCommit, RefeitaNaNovaConexaoAuditaUmaVezComOMotivo)
{
    const qint64 linha = Lancar(501);
    Lancar(502);
    venda->qryItem().localizar(QStringLiteral("CODIGO"), linha);
    bool armado = true;
    itens->depoisDaExclusao = [&] {
        if (std::exchange(armado, false))
            CortarOCommit();
    };
    ASSERT_EQ(itens->LinhaAtual().Codigo, linha);
    itens->btnDelItemClick();
    EsperarCorte();
    for (const auto& v : dialogos.vistos)
        ADD_FAILURE() << v.texto.toStdString();
    EXPECT_FALSE(armado) << "the deletion never reached its commit";
    // Cut while the capture was being switched off: the write is redone on the new attachment.
    EXPECT_EQ(log(teste::T("gravacao atomica refeita depois da reconexao")) +
                  log(teste::T("commit perdido: gravacao atomica refeita")),
              1);
    EXPECT_EQ(Contar("VENDAS_DETALHE", "CODIGO = 501"), 0);
    EXPECT_DOUBLE_EQ(ler(teste::T("select QTD_ATUAL from PRODUTO where CODIGO = 1")).comoReal(), 97);
    EXPECT_EQ(Contar("AUDITORIA_KALVO", "EVENTO = 'EXCLUI_ITEM'"), 1);
    EXPECT_EQ(Contar("AUDITORIA_KALVO_ITEM", "1 = 1"), 1);
    EXPECT_EQ(Contar("AUDITORIA_KALVO_ITEM", "EVENTO = 'EXCLUI_ITEM' and ORIGEM = 'TRIGGER' and "
                                             "MOTIVO = 'cliente desistiu' and FK_AUDITORIA is not null"),
              1);
    EXPECT_TRUE(tela.mensagens.empty()) << tela.UltimoTexto().toStdString();

    // The capture did not outlive the write on the new attachment either.
    naConexao(teste::T("delete from VENDAS_DETALHE where CODIGO = 502"));
    dados->ComitarConexao();
    EXPECT_EQ(Contar("AUDITORIA_KALVO_ITEM", "EVENTO = 'NAO_AUDITADO' and FK_AUDITORIA is null"), 1);
}

} // namespace
