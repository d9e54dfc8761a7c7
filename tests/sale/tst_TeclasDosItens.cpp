// The actions the sale screen binds its keys to, driven through a stand-in screen: F11, the
// item grid's double click, "Cadastrar produto" and what the item bar offers.
#include "ItensDaVendaDeTeste.h"

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Adds nothing to the base fixture; the subclass only gives these tests a suite name of their own.
class TeclasDosItens : public ItensDaVenda {};

// The message expected when an action gets past authorization while no product screen is
// connected. It is compared as a whole string, accents included.
const QString kIndisponivel = T("Cadastro de produto indisponível neste caixa.");

} // namespace

// Presses F11 three times: without a line it only gives a message, with a line and
// paradaSemServidor set it does nothing, and with the flag cleared it opens the removal dialog
// once. The final size check proves that the last two presses added no message.
TEST_F(TeclasDosItens, F11SemLinhaAvisaComLinhaAbreODialogo)
{
    itens->btnRemoveProdutoClick();
    EXPECT_EQ(dialogosItens.infos, std::vector<QString>{T("Não exite item para remover.")});
    EXPECT_EQ(dialogosItens.remocoes, 0);
    Lancar(kSimples, 1, "10");
    tela.paradaSemServidor = true;
    itens->btnRemoveProdutoClick();
    EXPECT_EQ(dialogosItens.remocoes, 0);
    tela.paradaSemServidor = false;
    itens->btnRemoveProdutoClick();
    EXPECT_EQ(dialogosItens.remocoes, 1);
    EXPECT_EQ(dialogosItens.infos.size(), 1u);
}

// Runs each handler through a member pointer. The "indisponível" message marks that the action got
// past authorization, so a refused case expects the supervisor window's text and no message.
TEST_F(TeclasDosItens, CadastroDoProdutoDepoisDoSupervisor)
{
    struct Caso {
        const char* nome;
        bool comLinha, supervisor, autoriza;
        void (TItensDaVenda::*acao)();
        const char* motivo; // the supervisor window's text, empty when none opens
        bool indisponivel;
    };
    // In the first row autoriza is true, so its silence can come only from the missing line. In
    // the rows with a logged supervisor autoriza is false, yet the action goes on because no
    // window is opened to ask.
    const Caso casos[] = {
        {"duplo clique sem linha", false, false, true, &TItensDaVenda::DBGridPDblClick, "", false},
        {"duplo clique, operador autorizado", true, false, true, &TItensDaVenda::DBGridPDblClick,
         "Abrir o cadastro do produto pelo grid da venda.", true},
        {"duplo clique, recusado", true, false, false, &TItensDaVenda::DBGridPDblClick,
         "Abrir o cadastro do produto pelo grid da venda.", false},
        {"duplo clique, supervisor logado", true, true, false, &TItensDaVenda::DBGridPDblClick, "", true},
        {"produto novo sem linha", false, false, true, &TItensDaVenda::CadProdutoClick,
         "Cadastrar um produto novo pelo Kalvo.", true},
        {"produto novo, recusado", false, false, false, &TItensDaVenda::CadProdutoClick,
         "Cadastrar um produto novo pelo Kalvo.", false},
        {"produto novo, supervisor logado", false, true, false, &TItensDaVenda::CadProdutoClick, "", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The previous case's line is deleted over the direct connection; the module then commits
        // and reloads its item query, so the screen also starts from an empty sale.
        teste::Executar(direto, T("delete from VENDAS_DETALHE"));
        Dados->ComitarConexao();
        venda->qryItem().atualizar();
        if (c.comLinha)
            Lancar(kSimples, 1, "10");
        // The recorders keep adding up between cases, and the checks below compare whole lists.
        dialogosItens.supervisores.clear();
        dialogosItens.infos.clear();
        dialogosItens.autoriza = c.autoriza;
        dados->eSupervisor = c.supervisor;
        (itens.get()->*c.acao)();
        EXPECT_EQ(dialogosItens.supervisores, *c.motivo ? QStringList{T(c.motivo)} : QStringList{});
        EXPECT_EQ(dialogosItens.infos, c.indisponivel ? std::vector<QString>{kIndisponivel} : std::vector<QString>{});
    }
}

TEST_F(TeclasDosItens, CadastroLigadoAbreOProdutoDaLinhaOuUmNovo)
{
    QList<qint64> editados;
    int novos = 0;
    // The hooks live in one object reached by reference and these lambdas capture locals of this
    // test, so they must be cleared before it returns.
    LigacoesCadastroProdutoVenda() = {.Editar = [&](qint64 p) { editados << p; }, .Novo = [&] { ++novos; }};
    dados->eSupervisor = true;
    Lancar(kSimples, 1, "10");
    itens->DBGridPDblClick();
    itens->CadProdutoClick();
    LigacoesCadastroProdutoVenda() = {};
    EXPECT_EQ(editados, QList<qint64>{kSimples});
    EXPECT_EQ(novos, 1);
    EXPECT_TRUE(dialogosItens.infos.empty());
}

// Lines pile up in the same sale from case to case, so each check also requires the bar to
// describe the line just entered. With quantity 1 the plus/minus pair shows but minus is off; with
// 2 both work.
TEST_F(TeclasDosItens, BarraDoItem)
{
    struct Caso { const char* nome; int produto; double qtd; const char* extra; bool maisMenos, menos; };
    const Caso casos[] = {
        {"uma unidade: o menos fica parado", kSimples, 1, "", true, false},
        {"duas unidades", kSimples, 2, "", true, true},
        {"kit: só o X", kKit, 2, "", false, false},
        {"linha de grade", kGrade, 2, "FK_GRADE = 21", false, false},
        {"com acréscimo", kSimples, 2, "ACRESCIMO = 1", false, false},
    };
    // Must run before the first Lancar: with no line there is nothing to remove.
    EXPECT_FALSE(itens->BarraDoItem().Excluir);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Lancar(c.produto, c.qtd, "10", c.extra);
        const TBarraDoItem b = itens->BarraDoItem();
        EXPECT_TRUE(b.Excluir);
        EXPECT_EQ(b.MaisMenos, c.maisMenos);
        EXPECT_EQ(b.Menos, c.menos);
    }
}
