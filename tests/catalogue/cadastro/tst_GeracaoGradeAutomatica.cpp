// The automatic grade on a store database: the rows and journal lines of each mode, the
// parent's balance, and a generation that fails or is refused leaving nothing behind.
#include "EstoqueDeTeste.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/cadastro/uGradeAutomatica.h"
#include "catalogue/rules/uCodigosProduto.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"

#include <deque>

using namespace kalvo;

namespace {

// The expected texts and the transaction names carry accents, so they are decoded as UTF-8 before
// being compared or placed in SQL.
QString U(const char* t)
{
    return QString::fromUtf8(t);
}

// Works without a window: the generator runs directly over a product record in edit. Product 10
// has a known value in each column that a generation should copy, replace or leave empty.
class GeracaoGrade : public teste::EstoqueNoBanco {
protected:
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        dados->idEmpresa = 1;
        dados->vUsuario = QStringLiteral("TESTE");
        produto(10,
                QStringLiteral("PR_VENDA, PRECO_ATACADO, QTD_ATUAL, COR, REFERENCIA, CODBARRA, COD_BARRA_ATACADO, "
                               "QTD_FISCAL, DT_CADASTRO, MEDIDAS"),
                QStringLiteral("49.90, 45, 5, 'PRETO', 'REF-1', '7891234567895', '7891234567888', 9, '2020-01-02', "
                               "'UNICO'"));
        cad = std::make_unique<TCadastroProduto>(*dados);
        // Makes a recorder for one kind of box, so entries read "kind|title|text". tipo is
        // captured by value because the inner lambda is called long after this one has returned.
        auto caixa = [this](const char* tipo) {
            return [this, tipo](const QString& t, const QString& x) { vistos << QLatin1String(tipo) + t + u'|' + x; };
        };
        cad->caixas.aviso = caixa("aviso|");
        cad->caixas.pronto = caixa("pronto|");
        cad->caixas.erro = caixa("erro|");
        cad->caixas.informacao = caixa("info|");
        // The record's own questions are accepted without leaving a trace. The only question that
        // appears in vistos is the generator's, answered by paiSim.
        cad->caixas.confirmar = [this](const QString&, const QString&, const QString&, const QString&) { return true; };
        gerador = std::make_unique<TGradeAutomatica>(*cad);
        gerador->caixas.aviso = caixa("aviso|");
        gerador->caixas.pronto = caixa("pronto|");
        gerador->caixas.erro = caixa("erro|");
        // The button captions are recorded too, with the refusing one first, so a test can tell if
        // they were swapped.
        gerador->caixas.confirmar = [this](const QString& t, const QString& x, const QString& nao, const QString& sim) {
            vistos << QStringLiteral("pergunta|") + t + u'|' + x + QStringLiteral(" [") + nao + u'/' + sim + u']';
            return paiSim;
        };
        cad->Abrir(10);
        cad->DefinirUltimoPreco(cad->qryProdutos().campo(QStringLiteral("PR_VENDA")).comoMoeda());
        cad->Editar();
        cad->ReabrirDetalhes();
    }
    void TearDown() override
    {
        // The generator was built on cad, and cad on dados, so they are destroyed in the reverse
        // order.
        gerador.reset();
        cad.reset();
        EstoqueNoBanco::TearDown();
    }
    // Builds the entry as the operator would type it, with numbers as text. The colour is in lower
    // case on purpose, since the grouped mode has to store it as AZUL. The kind of entry keeps its
    // default, which is the range.
    static TEntradaGrade Faixa(const char* ini, const char* fim, const char* saldo, TModoGrade modo = mgAgrupado)
    {
        TEntradaGrade e;
        e.Modo = modo;
        e.Inicial = U(ini);
        e.Final = U(fim);
        e.Saldo = U(saldo);
        e.Cor = QStringLiteral("azul");
        return e;
    }
    // Compares the whole transaction name. "IMPLANTAÇÃO DE SALDO" therefore does not count the
    // lines ending in GRADE, and the parent's entry can be told from those of the sizes.
    qint64 diario(const char* transacao)
    {
        return linhas(QStringLiteral("ACERTA_ESTOQUE where TRANSACAO = '%1'").arg(U(transacao)));
    }
    QString texto(const QString& sql) { return ler(sql).comoTexto(); }
    // A failure the engine raises while the given size is being written.
    void falharNoTamanho(const char* tabela, const char* coluna, const char* tamanho)
    {
        // The trigger fires only for the given size, so the sizes before it have already been
        // written when the failure comes. Both objects have fixed names and must be dropped before
        // this is called again.
        exec(QStringLiteral("create exception E_GRADE_TESTE 'falha de teste no tamanho'"));
        exec(QStringLiteral("create trigger T_GRADE_TESTE for %1 before insert as begin "
                            "if (new.%2 = '%3') then exception E_GRADE_TESTE; end")
                 .arg(QLatin1String(tabela), QLatin1String(coluna), QLatin1String(tamanho)));
    }

    std::unique_ptr<TCadastroProduto> cad;
    std::unique_ptr<TGradeAutomatica> gerador;
    QStringList vistos;
    // The answer to the question about the parent's balance; no unless a test changes it.
    bool paiSim = false;
};

// The usual case: 28 to 39 gives 12 sizes, each with its row, its barcode and its journal line,
// while the parent keeps its balance of 5 because the question is answered with no.
TEST_F(GeracaoGrade, AgrupadoSemSaldoDoPai)
{
    ASSERT_TRUE(gerador->Gerar(Faixa("28", "39", "12")));
    EXPECT_EQ(linhas(QStringLiteral("PRODUTO_GRADE where FK_PRODUTO = 10")), 12);
    // Ordering by CODIGO shows that the sizes were created in ascending order, not just that all
    // of them exist.
    EXPECT_EQ(
        texto(QStringLiteral("select list(TAMANHO, ',') from (select TAMANHO from PRODUTO_GRADE order by CODIGO)")),
        QStringLiteral("28,29,30,31,32,33,34,35,36,37,38,39"));
    EXPECT_EQ(texto(QStringLiteral("select first 1 DESCRICAO || '|' || COR || '|' || QTD || '|' || PRECO || '|' || "
                                   "PRECO_ATACADO from PRODUTO_GRADE")),
              QStringLiteral("PRODUTO 10|AZUL|12.0000|49.9000|45.00"));
    EXPECT_EQ(linhas(QStringLiteral("PRODUTO_GRADE where CODBARRAS like '7898888%'")), 12);
    EXPECT_EQ(diario("IMPLANTAÇÃO DE SALDO GRADE"), 12);
    EXPECT_EQ(linhas(QStringLiteral("ACERTA_ESTOQUE where FKPRODUTO = 10 and E_S = 'E' and QTD_A = 12 and "
                                    "coalesce(QTD_F, 0) = 0 and DATA = current_date")),
              12);
    EXPECT_EQ(diario("IMPLANTAÇÃO DE SALDO"), 0);
    // The grade option is switched on even though the parent's balance was refused; the two do not
    // depend on each other.
    EXPECT_EQ(texto(QStringLiteral("select GRADE from PRODUTO where CODIGO = 10")), QStringLiteral("S"));
    EXPECT_EQ(real(10), 5);
    // The form shows the new rows and stays in edit.
    EXPECT_EQ(cad->qryGrade().quantidade(), 12);
    EXPECT_TRUE(cad->Editando());
    ASSERT_EQ(vistos.size(), 2);
    EXPECT_EQ(vistos[0], U("pergunta|Confirmação|Deseja atualizar Saldo do Produto Pai ? [Não/Sim]"));
    EXPECT_EQ(vistos[1], U("aviso|Atenção|12 tamanho(s) gerado(s) na grade do produto."));
    EXPECT_FALSE(dados->Transacao().ativa());
}

TEST_F(GeracaoGrade, SaldoDoPaiSomaTodaAGradeEUmaVendaNoMeioFicaComOSeuMovimento)
{
    // A row from before the generation, outside the range 1 to 3, so that the sum of the whole
    // grade differs from the sum of the new rows.
    exec(QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, TAMANHO, QTD) values (900, 10, 'ANTIGO', 3)"));
    // A sale from another terminal after the form read the product.
    exec(QStringLiteral("update PRODUTO set QTD_ATUAL = QTD_ATUAL - 1 where CODIGO = 10"));
    paiSim = true;
    ASSERT_TRUE(gerador->Gerar(Faixa("1", "3", "2")));
    // The sum replaces the parent's balance and is not added to it: the 4 left after the sale
    // disappears and 9 takes its place.
    EXPECT_EQ(real(10), 9); // 3 + 3 x 2
    EXPECT_EQ(linhas(QStringLiteral("ACERTA_ESTOQUE where TRANSACAO = '%1' and QTD_A = 9 and FKPRODUTO = 10")
                         .arg(U("IMPLANTAÇÃO DE SALDO"))),
              1);
    db::ConsultaDados& p = cad->qryProdutos();
    EXPECT_EQ(p.campo(QStringLiteral("QTD_ATUAL")).comoReal(), 9);
    // The form shows the new balance, but the field is not marked as changed. If it were, the next
    // post would write 9 again and erase the sale made below.
    EXPECT_FALSE(p.campo(QStringLiteral("QTD_ATUAL")).alterado());
    // Another sale, then the record is posted with another change: the balance is not written back.
    exec(QStringLiteral("update PRODUTO set QTD_ATUAL = QTD_ATUAL - 2 where CODIGO = 10"));
    p.campo(QStringLiteral("MEDIDAS")).definir(QStringLiteral("NOVA"));
    p.gravar();
    dados->ComitarConexao();
    EXPECT_EQ(texto(QStringLiteral("select MEDIDAS from PRODUTO where CODIGO = 10")), QStringLiteral("NOVA"));
    // 9 less the 2 just sold. Posting MEDIDAS changed only that column.
    EXPECT_EQ(real(10), 7);
}

TEST_F(GeracaoGrade, GradeJaLigadaSoPostaOProdutoQuandoOSaldoDoPaiEPedido)
{
    struct Caso {
        bool sim;
        const char* descricao; // in the database after the generation
        double saldo;
    };
    // With no, the product is not posted, so the typed description stays out of the database and
    // the balance stays 5. With yes, the post carries the description along and the balance
    // becomes 2 x 1 = 2.
    const Caso casos[] = {{false, "PRODUTO 10", 5}, {true, "PRODUTO 10 EDITADO", 2}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sim);
        exec(QStringLiteral("delete from ACERTA_ESTOQUE"));
        exec(QStringLiteral("delete from PRODUTO_GRADE"));
        exec(QStringLiteral(
            "update PRODUTO set GRADE = 'S', QTD_ATUAL = 5, DESCRICAO = 'PRODUTO 10' where CODIGO = 10"));
        // The rows were changed directly in the database, so the record is closed and read again;
        // otherwise the second case would start from what the first one left in memory.
        cad->Fechar();
        cad->Abrir(10);
        cad->Editar();
        // A change typed and not saved.
        cad->qryProdutos().campo(QStringLiteral("DESCRICAO")).definir(QStringLiteral("PRODUTO 10 EDITADO"));
        paiSim = c.sim;
        ASSERT_TRUE(gerador->Gerar(Faixa("1", "2", "1")));
        EXPECT_EQ(texto(QStringLiteral("select DESCRICAO from PRODUTO where CODIGO = 10")), U(c.descricao));
        EXPECT_EQ(real(10), c.saldo);
    }
}

// In individual mode, the journal lines belong to the new products and not to product 10. A
// balance of zero still gives one line for each of the 4 sizes.
TEST_F(GeracaoGrade, SaldoZeroAindaEscreveODiario)
{
    ASSERT_TRUE(gerador->Gerar(Faixa("1", "4", "0", mgIndividual)));
    EXPECT_EQ(linhas(QStringLiteral("ACERTA_ESTOQUE where QTD_A = 0 and FKPRODUTO <> 10")), 4);
}

// Four sizes are already written when the fifth fails, so the empty tables prove that everything
// was undone and not merely that nothing had begun.
TEST_F(GeracaoGrade, FalhaNoQuintoDeOitoNaoDeixaNada)
{
    struct Caso {
        TModoGrade modo;
        const char* tabela;
        const char* coluna;
    };
    // Each mode stores the size in a different place, a grade row or the MEDIDAS of a new product,
    // so the trigger goes on a different table and column.
    const Caso casos[] = {{mgAgrupado, "PRODUTO_GRADE", "TAMANHO"}, {mgIndividual, "PRODUTO", "MEDIDAS"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tabela);
        falharNoTamanho(c.tabela, c.coluna, "5");
        vistos.clear();
        paiSim = true;
        // Counted beforehand because the second case finds the first one's line already in the
        // log; only the increase of one matters.
        const int falhas = log(QStringLiteral("grade automatica NAO gerada"), QStringLiteral("Produtos"));
        EXPECT_FALSE(gerador->Gerar(Faixa("1", "8", "3", c.modo)));
        EXPECT_EQ(linhas(QStringLiteral("PRODUTO_GRADE")), 0);
        EXPECT_EQ(linhas(QStringLiteral("PRODUTO")), 1);
        EXPECT_EQ(linhas(QStringLiteral("ACERTA_ESTOQUE")), 0);
        // With paiSim on, the generation would also have changed the option and the balance of the
        // parent, so both are checked to be untouched.
        EXPECT_EQ(texto(QStringLiteral("select GRADE || '|' || QTD_ATUAL from PRODUTO where CODIGO = 10")),
                  QStringLiteral("N|5.0000"));
        EXPECT_FALSE(dados->Transacao().ativa());
        // The form as it was: still editing, no grade rows, the window's own query closed.
        EXPECT_TRUE(cad->Editando());
        EXPECT_EQ(cad->qryGrade().quantidade(), 0);
        ASSERT_FALSE(vistos.isEmpty());
        EXPECT_TRUE(vistos.last().startsWith(
            U("erro|Gerar Grade Automática|Nada foi gerado: o produto, a grade e o estoque continuam como estavam. "
              "Tente de novo; persistindo, mande a pasta de logs de hoje. ")))
            << vistos.last().toStdString();
        EXPECT_TRUE(vistos.last().contains(QStringLiteral("falha de teste no tamanho"))) << vistos.last().toStdString();
        EXPECT_EQ(log(QStringLiteral("grade automatica NAO gerada"), QStringLiteral("Produtos")), falhas + 1);
        // The trigger refers to the exception, so it is dropped first.
        exec(QStringLiteral("drop trigger T_GRADE_TESTE"));
        exec(QStringLiteral("drop exception E_GRADE_TESTE"));
        // The same generation goes through once the fault is gone.
        EXPECT_TRUE(gerador->Gerar(Faixa("1", "8", "3", c.modo)));
        // The repeated generation succeeded, so its rows are removed, the parent goes back to its
        // starting values and the record is read again before the other mode runs.
        exec(QStringLiteral("delete from ACERTA_ESTOQUE"));
        exec(QStringLiteral("delete from PRODUTO_GRADE"));
        exec(QStringLiteral("delete from PRODUTO where CODIGO <> 10"));
        exec(QStringLiteral("update PRODUTO set GRADE = 'N', QTD_ATUAL = 5 where CODIGO = 10"));
        cad->Fechar();
        cad->Abrir(10);
        cad->Editar();
        cad->ReabrirDetalhes();
        dados->ComitarConexao();
    }
}

// The generator needs a transaction of its own. With one already open on the connection it refuses
// in both modes, because committing or undoing would take the other screen's write with it.
TEST_F(GeracaoGrade, GravacaoPendenteRecusa)
{
    db::Transacao& tr = dados->Transacao();
    tr.iniciar();
    // Written inside the open transaction, which the rollback at the end shows by restoring
    // 'UNICO'. Had the generator committed, 'PENDENTE' would have remained.
    naConexao(QStringLiteral("update PRODUTO set MEDIDAS = 'PENDENTE' where CODIGO = 10"));
    for (TModoGrade modo : {mgAgrupado, mgIndividual}) {
        vistos.clear();
        EXPECT_FALSE(gerador->Gerar(Faixa("1", "3", "1", modo)));
        ASSERT_FALSE(vistos.isEmpty());
        EXPECT_EQ(vistos.last(), U("aviso|Gerar Grade Automática|Há outra gravação em andamento neste terminal. "
                                   "Termine ou feche a operação pendente e tente de novo."));
        // The other screen's write is still its own to commit or undo.
        EXPECT_TRUE(tr.ativa());
    }
    tr.rollback();
    EXPECT_EQ(linhas(QStringLiteral("PRODUTO_GRADE")) + linhas(QStringLiteral("ACERTA_ESTOQUE")), 0);
    EXPECT_EQ(linhas(QStringLiteral("PRODUTO")), 1);
    EXPECT_EQ(texto(QStringLiteral("select MEDIDAS from PRODUTO where CODIGO = 10")), QStringLiteral("UNICO"));
}

TEST_F(GeracaoGrade, IndividualCopiaOProdutoComOTamanhoEmMedidas)
{
    // A generated code already in use elsewhere is never drawn again.
    produto(20, QStringLiteral("CODBARRA"), QStringLiteral("'%1'").arg(CodigoInterno(21)));
    // The range is left empty because the list is used instead. The uneven spaces in "P, M ,G"
    // must not reach the stored sizes.
    TEntradaGrade e = Faixa("", "", "4", mgIndividual);
    e.Tipo = ttLista;
    e.Lista = QStringLiteral("P, M ,G");
    ASSERT_TRUE(gerador->Gerar(e));
    const QString novos = QStringLiteral("PRODUTO where CODIGO not in (10, 20)");
    ASSERT_EQ(linhas(novos), 3);
    EXPECT_EQ(
        texto(QStringLiteral("select list(MEDIDAS, ',') from (select MEDIDAS from %1 order by CODIGO)").arg(novos)),
        QStringLiteral("P,M,G"));
    // Price, colour and reference are copied; the colour is the product's PRETO and not the
    // entry's azul. The balance comes from the entry and the date is today's. The wholesale
    // barcode and the fiscal quantity stay empty, although product 10 has both.
    EXPECT_EQ(linhas(novos
                     + QStringLiteral(" and DESCRICAO = 'PRODUTO 10' and GRADE = 'N' and QTD_ATUAL = 4 and "
                                      "PR_VENDA = 49.90 and COR = 'PRETO' and REFERENCIA = 'REF-1' and "
                                      "DT_CADASTRO = current_date and COD_BARRA_ATACADO is null and "
                                      "QTD_FISCAL is null and FOTO is null")),
              3);
    QSet<QString> codigos;
    for (const QString& c :
         texto(QStringLiteral("select list(CODBARRA, ',') from PRODUTO where CODIGO not in (10, 20)")).split(u',')) {
        SCOPED_TRACE(c.toStdString());
        EXPECT_TRUE(c.startsWith(QStringLiteral("7898888")));
        ASSERT_EQ(c.size(), 13);
        // The last digit of an EAN-13 code is a check digit calculated from the first 12.
        EXPECT_EQ(c.right(1), DigitoEAN13(c.left(12)));
        EXPECT_NE(c, CodigoInterno(21));
        codigos << c;
    }
    // The set discards repeated values, so a size of 3 means that the three codes differ from one
    // another.
    EXPECT_EQ(codigos.size(), 3);
    EXPECT_EQ(linhas(QStringLiteral("ACERTA_ESTOQUE where QTD_A = 4 and FKPRODUTO not in (10, 20)")), 3);
    EXPECT_EQ(linhas(QStringLiteral("PRODUTO_GRADE")), 0);
    // The open product is left as it was.
    EXPECT_EQ(
        texto(QStringLiteral("select GRADE || '|' || QTD_ATUAL || '|' || CODBARRA from PRODUTO where CODIGO = 10")),
        QStringLiteral("N|5.0000|7891234567895"));
    ASSERT_EQ(vistos.size(), 1); // no question in this mode
    EXPECT_EQ(vistos[0], U("pronto|Pronto|3 produto(s) gerado(s) com sucesso (um por tamanho)."));
}

} // namespace
