// Item insertion whose commit gets no answer, for real: a relay swallows the commit and resets
// the server's side, or holds only the server's answer. The write's own mark decides, even when another terminal wrote a line of
// the same item number and product, or added into the same line, in the meantime.

#include "GravacaoPeloRele.h"
#include "TelaDeVendaDeTeste.h"
#include "catalogue/uDMEstoque.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uInsereItem.h"
#include "sale/uPrecoVenda.h"
#include "sale/uVendaKalvo.h"

#include <chrono>
#include <future>
#include <thread>

using namespace kalvo;
using namespace std::chrono_literals;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// Each test arms a fault with engolirOProximoCommit and then sells one unit. The fault strikes
// between the written rows and the answer to the commit, so the program has to find out by itself
// whether the write was kept, and must end with the item in exactly once or with a warning.
class ItemSemRespostaNoCommit : public teste::GravacaoPeloRele {
protected:
    void SetUp() override
    {
        KALVO_EXIGE_SERVIDOR_PRIVADO();
        GravacaoNoBanco::SetUp();
        TDados& d = AbrirPeloRele();
        // A new attachment waits until the cut has finished. Without this the program could
        // reconnect and check its write before the other terminal's change was in place, and the
        // test would miss the case it is meant for.
        d.Conexao().antesDeAnexar = [this](const db::ParametrosConexao&) {
            if (corte.valid())
                corte.wait();
        };
        for (const char* s : {"insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')",
                              "insert into EMPRESA (CODIGO, FANTASIA, RAZAO, BLOQUEAR_ESTOQUE_NEGATIVO) values (1, 'L', 'L', 'N')",
                              "insert into VENDAS_PARAMETROS (EMPRESA) values (1)",
                              "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL) values (1, 1, 'P', 10, 100)"})
            exec(T(s));
        d.idEmpresa = 1;
        d.qryEmpresa().abrir();
        d.idCaixa = 4;
        d.idUsuario = 1;
        d.TerminalCaixa = true;
        d.FTIpoKalvo = kModoKalvo;
        d.tela = kModoKalvo;
        CriarDMEstoque();
        venda = std::make_unique<TVendaKalvo>(tela);
        insercao = std::make_unique<TInsercaoDeItem>(tela, *venda);
        venda->inserevenda();
        // The product is filled in by hand and has to agree with the PRODUTO row above: code 1 at
        // 10.00.
        produto.Codigo = 1;
        produto.Descricao = T("P");
        produto.PrVenda = produto.VirtualPreco = Currency::FromInt(10);
    }
    void TearDown() override
    {
        // The cut may still be running in the background and works on this fixture's members, so
        // it is waited for before anything is torn down.
        EsperarCorte();
        insercao.reset();
        venda.reset();
        LiberarDMEstoque();
        LimparCacheDeTabelaDePreco();
        FecharPeloRele();
    }
    // The first commit from now on is swallowed (or held by the frozen server); `depois` runs
    // once the cut is over, before the write's check.
    void engolirOProximoCommit(std::function<void()> depois = {})
    {
        entretanto = std::move(depois);
        armado = true;
        // The hook also runs when the write is done over. The flag lets the fault strike the first
        // attempt alone; with a cut at each attempt the redone write could never succeed.
        insercao->depoisDasLinhasDoItem = [this] {
            if (!armado)
                return;
            armado = false;
            if (congelar && !retido) {
                // The server holds the commit; whether it kept it is its own affair.
                const db::CanceladorConexao c = dados->Conexao().cancelador();
                servidor->congelar();
                // After 700 ms the client's wait is aborted, and 300 ms later the server runs
                // again. The future is kept in corte, so the reconnection waits for the thaw and
                // asks a server that can answer.
                corte = std::async(std::launch::async, [this, c] {
                    std::this_thread::sleep_for(700ms);
                    c.cancelar(db::ModoCancelamento::Abortar);
                    std::this_thread::sleep_for(300ms);
                    servidor->descongelar();
                });
                return;
            }
            CortarOCommit(entretanto, semVolta);
        };
    }
    void Lancar()
    {
        tela.Digitar(T("1"), T("1"), T("10,00"));
        insercao->InsereItem(&produto, T("1"), {}, Currency::FromInt(10), 1, Currency::FromInt(10));
    }
    qint64 Linhas() { return linhas(T("VENDAS_DETALHE")); }

    teste::TelaDeVendaDeTeste tela;
    std::unique_ptr<TVendaKalvo> venda;
    std::unique_ptr<TInsercaoDeItem> insercao;
    TProdutoDoItem produto;
    bool armado = false;
    bool semVolta = false; // the server stays out of reach after the cut
    bool congelar = false; // freeze the server at the commit instead of swallowing it
    std::function<void()> entretanto;
};

// The lost commit left nothing behind, so the write is repeated: one line, and the stock goes from
// 100 to 99, not 98. The operator sees no message.
TEST_F(ItemSemRespostaNoCommit, PerdidoERefeitoUmaVez)
{
    engolirOProximoCommit();
    Lancar();
    EXPECT_EQ(Linhas(), 1);
    EXPECT_DOUBLE_EQ(ler(T("select QTD_ATUAL from PRODUTO where CODIGO = 1")).comoReal(), 99);
    EXPECT_EQ(log(T("commit perdido: gravacao atomica refeita")), 1);
    EXPECT_TRUE(tela.mensagens.empty()) << tela.UltimoTexto().toStdString();
}

TEST_F(ItemSemRespostaNoCommit, LinhaDeOutroTerminalComOMesmoItemNaoPassaPorNossa)
{
    const qint64 v = venda->VendaCarregada();
    // The foreign line has the same sale, item number 1 and product 1 as ours. A check by those
    // columns would take it for our write and skip the repeat, leaving one line instead of two.
    engolirOProximoCommit([this, v] {
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, SITUACAO) "
               "values (900, %1, 1, 1, 1, 'X')")
                 .arg(v));
    });
    Lancar();
    EXPECT_EQ(Linhas(), 2); // theirs and ours
    EXPECT_EQ(log(T("commit perdido: gravacao atomica refeita")), 1);
}

TEST_F(ItemSemRespostaNoCommit, SomaDeOutroTerminalNaMesmaLinhaNaoPassaPorNossa)
{
    Lancar();
    ASSERT_EQ(Linhas(), 1);
    // The line starts at 1, the other terminal adds 1 and our repeated pass adds 1, which gives 3.
    // Taking their sum for ours would leave it at 2.
    engolirOProximoCommit([this] { exec(T("update VENDAS_DETALHE set QTD = QTD + 1")); });
    Lancar();
    EXPECT_EQ(Linhas(), 1);
    EXPECT_DOUBLE_EQ(ler(T("select QTD from VENDAS_DETALHE")).comoReal(), 3);
    EXPECT_EQ(log(T("commit perdido: gravacao atomica refeita")), 1);
}

TEST_F(ItemSemRespostaNoCommit, IncertoAvisaENuncaGravaDuasVezes)
{
    semVolta = true;
    engolirOProximoCommit();
    Lancar();
    // The relay forwards again after the cut has ended, so that the count below can reach the
    // server.
    corte.wait();
    rele->encaminhar();
    ASSERT_FALSE(tela.mensagens.empty());
    EXPECT_EQ(tela.mensagens.back().titulo, T("Conexão com o servidor"));
    EXPECT_EQ(insercao->Estado().vSerie, T("0"));
    // Zero or one line are both acceptable, because the outcome cannot be known while the server
    // is out of reach; two would mean that the write was repeated blindly.
    EXPECT_LE(Linhas(), 1);
}

TEST_F(ItemSemRespostaNoCommit, CongeladoNoCommitEntraUmaVezSoComEstoqueUmaVez)
{
    congelar = true;
    engolirOProximoCommit();
    Lancar();
    EXPECT_EQ(Linhas(), 1);
    EXPECT_DOUBLE_EQ(ler(T("select QTD_ATUAL from PRODUTO where CODIGO = 1")).comoReal(), 99);
    // The frozen server may or may not have kept the commit, so the test reads from the log which
    // way it went. A kept write must not be redone and a lost one must be redone once; line and
    // stock come out the same either way.
    const bool ficou = log(T("commit sem resposta: o servidor ficou com a gravacao")) == 1;
    EXPECT_EQ(log(T("commit perdido: gravacao atomica refeita")), ficou ? 0 : 1);
    EXPECT_TRUE(tela.mensagens.empty()) << tela.UltimoTexto().toStdString();
}

// Runs the same sale with the relay holding back just the server's answer, so the commit itself
// arrives and takes effect.
class ItemComRespostaRetida : public ItemSemRespostaNoCommit {
protected:
    bool RetemAResposta() const override { return true; }
};

TEST_F(ItemComRespostaRetida, GuardadoPeloServidorContaComoFeito)
{
    engolirOProximoCommit();
    Lancar();
    EXPECT_EQ(Linhas(), 1);
    EXPECT_DOUBLE_EQ(ler(T("select QTD_ATUAL from PRODUTO where CODIGO = 1")).comoReal(), 99);
    // The program must recognise its own write and count it as done. A repeat here would take the
    // stock to 98, which is why the absence of the redo entry is checked as well.
    EXPECT_EQ(log(T("commit sem resposta: o servidor ficou com a gravacao")), 1);
    EXPECT_EQ(log(T("commit perdido: gravacao atomica refeita")), 0);
    EXPECT_TRUE(tela.mensagens.empty()) << tela.UltimoTexto().toStdString();
}

} // namespace
