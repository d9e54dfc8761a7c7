// Stock movements on a real database: kinds of product, the fiscal balance, lots, sizes and the
// retry of a locked row on this computer's copy.

#include "EstoqueDeTeste.h"
#include "base/Currency.h"
#include "platform/db/ErroBanco.h"

#include <array>

using namespace kalvo;
using teste::EstoqueNoBanco;

namespace {

// The base fixture has to be set up before abrirEstoque, and fixtures derived from this one call
// its SetUp first for the same reason.
class Estoque : public EstoqueNoBanco {
protected:
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
    }
};

// S does double duty: as a movement it takes stock out, as a switch it means yes. E brings stock
// in; R and F choose the real or the fiscal balance.
const QString kS = QStringLiteral("S");
const QString kE = QStringLiteral("E");
const QString kR = QStringLiteral("R");
const QString kF = QStringLiteral("F");

} // namespace

// Balances carry over from one case to the next, so each case compares the change against a
// reading taken just before it. The movement is the new quantity minus the previous one, with the
// sign turned for an exit: going from 5 to 3 on S gives back 2.
TEST_F(Estoque, CadaTipoDeProdutoMoveOQueLheCabe)
{
    // 1 plain, 2 a kit of 2 x 3 and 1 x 4, 5 a manufactured kit of 6, 7 a service, 8 a kit made of kit 2.
    for (int p : {1, 3, 4, 6})
        produto(p, QStringLiteral("QTD_ATUAL"), QStringLiteral("10"));
    // Columns and values are passed as SQL text in matching order, which is why the letters bring
    // their own quotes.
    produto(2, QStringLiteral("COMPOSICAO, QTD_ATUAL"), QStringLiteral("'S', 10"));
    produto(5, QStringLiteral("COMPOSICAO, FABRICADO, QTD_ATUAL"), QStringLiteral("'S', 'S', 10"));
    produto(7, QStringLiteral("SERVICO, QTD_ATUAL"), QStringLiteral("'S', 10"));
    produto(8, QStringLiteral("COMPOSICAO, QTD_ATUAL"), QStringLiteral("'S', 10"));
    // Arguments are the row's code, the kit, the component and the quantity per kit: three units
    // of kit 2 take 6 of product 3 and 3 of product 4.
    componente(1, 2, 3, 2);
    componente(2, 2, 4, 1);
    componente(3, 5, 6, 1);
    componente(4, 8, 2, 1);

    // Product 8 is left out of the measurements; its case shows that selling it reaches neither
    // kit 2 nor the components 3 and 4 of that kit.
    constexpr std::array<int, 7> produtos{1, 2, 3, 4, 5, 6, 7};
    struct Caso {
        const char* nome;
        int produto;
        double qtd, anterior;
        const char* movimento;
        std::array<double, 7> variacao; // of products 1..7, in that order
    };
    const Caso casos[] = {
        {"5 para 3 na saida devolve 2", 1, 3, 5, "S", {2, 0, 0, 0, 0, 0, 0}},
        {"quantidades iguais nao mudam nada", 1, 4, 4, "S", {0, 0, 0, 0, 0, 0, 0}},
        {"kit vendido 3 vezes move os componentes", 2, 3, 0, "S", {0, 0, -6, -3, 0, 0, 0}},
        {"kit fabricado move so a si", 5, 2, 0, "S", {0, 0, 0, 0, -2, 0, 0}},
        {"servico nunca move", 7, 2, 0, "E", {0, 0, 0, 0, 0, 0, 0}},
        {"outra letra com diferenca negativa nao move", 1, 0, 2, "X", {0, 0, 0, 0, 0, 0, 0}},
        {"kit de kit: um nivel so", 8, 1, 0, "S", {0, 0, 0, 0, 0, 0, 0}},
        {"entrada soma", 1, 1.5, 0, "E", {1.5, 0, 0, 0, 0, 0, 0}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::array<double, 7> antes{};
        for (size_t i = 0; i < produtos.size(); ++i)
            antes[i] = real(produtos[i]);
        // Callers call both with the same arguments; at most one of them moves anything.
        const QString mov = QString::fromLatin1(c.movimento);
        // AtualizaEstoque covers the plain product and the manufactured kit, AtualizaComposicao
        // the components of an ordinary kit. If both acted on one product, the sale would be
        // counted twice.
        DMEstoque->AtualizaEstoque(c.produto, c.qtd, c.anterior, mov, kR, false);
        DMEstoque->AtualizaComposicao(c.produto, c.qtd, c.anterior, mov, kR, false);
        for (size_t i = 0; i < produtos.size(); ++i)
            EXPECT_DOUBLE_EQ(real(produtos[i]) - antes[i], c.variacao[i]) << "produto " << produtos[i];
    }
    // With the last argument false, no transaction may stay open once the calls return.
    EXPECT_FALSE(dados->Conexao().emTransacao());
}

TEST_F(Estoque, SaldoFiscalNuloPassaAContarNoPrimeiroMovimento)
{
    produto(1, QStringLiteral("QTD_ATUAL"), QStringLiteral("10"));
    EXPECT_TRUE(saldo(1, "QTD_FISCAL").nulo()); // a new product has no fiscal balance yet
    // In SQL null minus 2 is still null, so the movement has to count a missing balance as zero to
    // arrive at -2. The real balance must not follow.
    DMEstoque->AtualizaEstoque(1, 2, 0, kS, kF, false);
    EXPECT_DOUBLE_EQ(fiscal(1), -2);
    EXPECT_DOUBLE_EQ(real(1), 10);

    produto(2);
    DMEstoque->IniciarSaldoFiscal(2);
    EXPECT_FALSE(saldo(2, "QTD_FISCAL").nulo());
    EXPECT_DOUBLE_EQ(fiscal(2), 0);
    DMEstoque->IniciarSaldoFiscal(1); // a balance already there stays
    EXPECT_DOUBLE_EQ(fiscal(1), -2);
    // One line for two calls: product 2 was started, while product 1 already had -2 and logged
    // nothing.
    EXPECT_EQ(log(QStringLiteral("saldo fiscal iniciado em zero"), QStringLiteral("Estoque")), 1);
}

class EstoqueFiscal : public Estoque {
protected:
    void SetUp() override
    {
        Estoque::SetUp();
        // Fiscal balances start at 110, 120 and 130, and the loop below gives the items quantities
        // 1, 2 and 3. One full exit therefore leaves 109, 118 and 127.
        for (int p : {11, 12, 13})
            produto(p, QStringLiteral("QTD_FISCAL"), QString::number(p * 10));
        exec(QStringLiteral("insert into NFCE_MASTER (CODIGO, FK_VENDA) values (40, 1)"));
        for (int p : {11, 12, 13})
            exec(QStringLiteral("insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD) values (%1, 40, %1, %2, %1)")
                     .arg(p - 10)
                     .arg(p));
        // Armed later by a row, not by a new trigger: the movements keep their statements
        // prepared, and those run the triggers there were when they were prepared.
        direto.executarImediato(QStringLiteral("CREATE EXCEPTION EX_TESTE_ESTOQUE 'falha do teste'"));
        // The table starts empty, so the trigger lets updates through until quebrarOTerceiro adds
        // a row. Exception and table come first because the trigger's body names both.
        direto.executarImediato(QStringLiteral("CREATE TABLE T_QUEBRA_13 (ID integer)"));
        direto.executarImediato(QStringLiteral(
            "CREATE TRIGGER TESTE_QUEBRA_13 FOR PRODUTO ACTIVE BEFORE UPDATE POSITION 0 AS "
            "BEGIN IF (NEW.CODIGO = 13 and exists (select 1 from T_QUEBRA_13)) THEN EXCEPTION EX_TESTE_ESTOQUE; END"));
    }
    // The third item's update fails, as a broken row would.
    void quebrarOTerceiro() { exec(QStringLiteral("insert into T_QUEBRA_13 (ID) values (1)")); }
};

TEST_F(EstoqueFiscal, NFCeMoveTodosOsItensOuNenhum)
{
    // The payment screen's order: movement "S", then the company's switch.
    DMEstoque->AtualizaEstoqueFiscal(QStringLiteral("NFCE"), 40, kS, QStringLiteral("N"));
    EXPECT_DOUBLE_EQ(fiscal(11), 110);
    DMEstoque->AtualizaEstoqueFiscal(QStringLiteral("NFCE"), 40, kS, kS);
    EXPECT_DOUBLE_EQ(fiscal(11), 109);
    EXPECT_DOUBLE_EQ(fiscal(12), 118);
    EXPECT_DOUBLE_EQ(fiscal(13), 127);
    EXPECT_FALSE(dados->Conexao().emTransacao());

    // From here product 13 refuses its update. The exits of 11 and 12 have to be undone with it,
    // so the balances stay as the previous call left them.
    quebrarOTerceiro();
    EXPECT_THROW(DMEstoque->AtualizaEstoqueFiscal(QStringLiteral("NFCE"), 40, kS, kS), db::ErroBanco);
    EXPECT_DOUBLE_EQ(fiscal(11), 109);
    EXPECT_DOUBLE_EQ(fiscal(12), 118);
    EXPECT_DOUBLE_EQ(fiscal(13), 127);
    EXPECT_FALSE(dados->Conexao().emTransacao());

    // An unknown document kind is refused with an exception, not silently ignored.
    EXPECT_THROW(DMEstoque->AtualizaEstoqueFiscal(QStringLiteral("CUPOM"), 40, kS, kS), Exception);
}

TEST_F(EstoqueFiscal, DentroDeUmaGravacaoQueFalhaNadaFica)
{
    // The movement asks for its own commit, yet inside GravarAtomico it must not end the outer
    // transaction. The exception thrown afterwards has to take the stock back too, so both rounds
    // find the starting values.
    for (bool fiscalDaNota : {false, true}) {
        SCOPED_TRACE(fiscalDaNota ? "NFC-e inteira" : "um item sem aSemCommit");
        EXPECT_THROW(dados->GravarAtomico(QStringLiteral("teste"), [&] {
            if (fiscalDaNota)
                DMEstoque->AtualizaEstoqueFiscal(QStringLiteral("NFCE"), 40, kS, kS);
            else
                DMEstoque->AtualizaEstoque(11, 3, 0, kS, kR, false);
            throw Exception(QStringLiteral("depois do estoque"));
        }),
                     Exception);
        EXPECT_DOUBLE_EQ(fiscal(11), 110);
        EXPECT_DOUBLE_EQ(real(11), 0);
    }
    // The same calls in a write that enters stay, once.
    dados->GravarAtomico(QStringLiteral("teste"), [&] {
        DMEstoque->AtualizaEstoque(11, 3, 0, kS, kR, false);
        DMEstoque->AtualizaEstoqueFiscal(QStringLiteral("NFCE"), 40, kS, kS);
    });
    // Each balance moved once: real from 0 by 3 units, fiscal from 110 by the note's single unit.
    EXPECT_DOUBLE_EQ(real(11), -3);
    EXPECT_DOUBLE_EQ(fiscal(11), 109);
}

TEST_F(Estoque, DocumentoForaDeVendaMoveOsItensQueGeramEstoque)
{
    produto(1, QStringLiteral("QTD_ATUAL"), QStringLiteral("10"));
    produto(2, QStringLiteral("QTD_ATUAL"), QStringLiteral("10"));
    exec(QStringLiteral("insert into NFE_MASTER (CODIGO) values (5)"));
    exec(QStringLiteral("insert into NFE_DETALHE (CODIGO, FKNFE, ID_PRODUTO, QTD, GERA_ES) values (1, 5, 1, 4, 'S')"));
    exec(QStringLiteral("insert into NFE_DETALHE (CODIGO, FKNFE, ID_PRODUTO, QTD, GERA_ES) values (2, 5, 2, 4, 'N')"));
    DMEstoque->AtualizaEstoqueReal(QStringLiteral("NFE"), 5, kS, 9); // made from a sale: the sale moved it
    EXPECT_DOUBLE_EQ(real(1), 10);
    // Without a sale behind the note, the item marked S goes from 10 to 6; the one marked N stays
    // at 10.
    DMEstoque->AtualizaEstoqueReal(QStringLiteral("NFE"), 5, kS, 0);
    EXPECT_DOUBLE_EQ(real(1), 6);
    EXPECT_DOUBLE_EQ(real(2), 10);
}

// LoteFEFO picks among active lots with a balance, earliest expiry first. The second argument set
// to true also drops expired lots.
TEST_F(Estoque, LotePrimeiroAVencer)
{
    const QDate hoje = QDate::currentDate();
    produto(1, QStringLiteral("CONTROLA_LOTE"), QStringLiteral("'S'"));
    lote(1, 1, 5, hoje.addMonths(1));
    lote(2, 1, 5, QDate());
    lote(3, 1, 5, hoje.addDays(-10), "N"); // inactive
    lote(4, 1, 0, hoje.addDays(-20));      // empty
    // The undated lot comes ahead of the one expiring in a month and counts as valid. Lots 3 and 4
    // have earlier dates but are passed over, being inactive and empty.
    EXPECT_EQ(DMEstoque->LoteFEFO(1, false), 2);
    EXPECT_EQ(DMEstoque->LoteFEFO(1, true), 2);

    produto(2, QStringLiteral("CONTROLA_LOTE"), QStringLiteral("'S'"));
    lote(5, 2, 5, hoje);
    lote(6, 2, 5, hoje.addDays(-1));
    EXPECT_EQ(DMEstoque->LoteFEFO(2, false), 6);
    EXPECT_EQ(DMEstoque->LoteFEFO(2, true), 5); // expiring today is still valid
    exec(QStringLiteral("update ESTOQUE_LOTE set QTD = 0 where CODIGO = 5"));
    EXPECT_EQ(DMEstoque->LoteFEFO(2, false), 6);
    EXPECT_EQ(DMEstoque->LoteFEFO(2, true), 0); // lots with balance, none valid: the caller refuses

    produto(3); // does not control lots
    lote(7, 3, 5, QDate());
    // The lot has balance, but the product lacks the control flag. 0 is therefore also the answer
    // for no lot control, and the number alone does not tell this from having no valid lot.
    EXPECT_EQ(DMEstoque->LoteFEFO(3, false), 0);
}

TEST_F(Estoque, GradeELotePelaPropriaQuantidade)
{
    produto(1);
    exec(QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, QTD, PRECO) values (7, 1, 10, 25)"));
    lote(12, 1, 10, QDate());
    // An empty price leaves the stored 25 alone; the entry further down carries 31,50 and replaces
    // it.
    DMEstoque->AtualizaGrade(1, 7, 3, kS, Currency(), false);
    EXPECT_DOUBLE_EQ(qtdDe("PRODUTO_GRADE", 7), 7);
    EXPECT_DOUBLE_EQ(ler(QStringLiteral("select PRECO from PRODUTO_GRADE where CODIGO = 7")).comoReal(), 25);
    DMEstoque->AtualizaGrade(1, 7, 2, kE, Currency::FromString(QStringLiteral("31,50")), false);
    EXPECT_DOUBLE_EQ(qtdDe("PRODUTO_GRADE", 7), 9);
    EXPECT_DOUBLE_EQ(ler(QStringLiteral("select PRECO from PRODUTO_GRADE where CODIGO = 7")).comoReal(), 31.5);
    DMEstoque->AtualizaGrade(1, 0, 2, kS, Currency(), false); // an item without size/colour
    EXPECT_DOUBLE_EQ(qtdDe("PRODUTO_GRADE", 7), 9);

    struct Caso { double qtd; double lote; };
    // The quantity is signed: negative takes out, positive brings in. Half a millionth counts as
    // no movement, so the lot goes from 10 to 8 and then to 9.5.
    const Caso casos[] = {{-0.0000005, 10}, {-2, 8}, {1.5, 9.5}, {0, 9.5}};
    dados->GravarAtomico(QStringLiteral("lotes"), [&] {
        for (const Caso& c : casos) {
            DMEstoque->MoverLoteComoEstoque(1, 12, c.qtd);
            DMEstoque->MoverLoteComoEstoque(1, 0, c.qtd); // no lot
        }
    });
    EXPECT_DOUBLE_EQ(qtdDe("ESTOQUE_LOTE", 12), 9.5);
    // A letter that is neither S nor E must leave the lot untouched.
    DMEstoque->AtualizaLote(1, 12, 1, QStringLiteral("X"), false);
    EXPECT_DOUBLE_EQ(qtdDe("ESTOQUE_LOTE", 12), 9.5);
}

// One set of rows goes through purchase, return and service order, so every expected balance
// builds on the steps before it. Moving a block or adding one in between changes the numbers after
// it.
TEST_F(Estoque, ComprasDevolucoesEOrdensDeServico)
{
    produto(1, QStringLiteral("QTD_ATUAL"), QStringLiteral("10"));
    produto(2, QStringLiteral("COMPOSICAO"), QStringLiteral("'S'"));
    produto(3, QStringLiteral("QTD_ATUAL"), QStringLiteral("10"));
    componente(1, 2, 3, 2);
    exec(QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, QTD, PRECO) values (7, 1, 10, 25)"));
    exec(QStringLiteral("insert into COMPRA (ID) values (1)"));
    exec(QStringLiteral("insert into COMPRA_ITENS (ID, FK_COMPRA, FK_PRODUTO, QTD) values (1, 1, 1, 5)"));
    exec(QStringLiteral("insert into COMPRA_ITENS (ID, FK_COMPRA, FK_PRODUTO, QTD) values (2, 1, 3, 0)"));
    exec(QStringLiteral("insert into COMPRA_GRADE (CODIGO, FK_COMPRA, FK_PRODUTO, FK_GRADE, QTD, PRECO) values (1, 1, 1, 7, 4, 30)"));
    // A line with quantity 0 must be skipped entirely: if it were applied, the size's price would
    // end at 99 instead of 30.
    exec(QStringLiteral("insert into COMPRA_GRADE (CODIGO, FK_COMPRA, FK_PRODUTO, FK_GRADE, QTD, PRECO) values (2, 1, 1, 7, 0, 99)"));

    // The fiscal balance moves with the purchase only when the company keeps it.
    DMEstoque->AddEstoqueCompra(1, kS);
    EXPECT_DOUBLE_EQ(real(1), 15);
    EXPECT_TRUE(saldo(1, "QTD_FISCAL").nulo());
    empresa("EXIBE_ESTOQUE_FISCAL", "S");
    DMEstoque->AddEstoqueCompra(1, kS);
    EXPECT_DOUBLE_EQ(real(1), 20);
    EXPECT_DOUBLE_EQ(fiscal(1), 5);
    // Now the setting is on and the argument is N, which again holds the fiscal balance still
    // while the real one goes back to 15.
    DMEstoque->RemoveEstoqueCompra(1, QStringLiteral("N"));
    EXPECT_DOUBLE_EQ(real(1), 15);
    EXPECT_DOUBLE_EQ(fiscal(1), 5);
    EXPECT_DOUBLE_EQ(real(3), 10);

    DMEstoque->AddEstoqueGRadeCompra(1);
    EXPECT_DOUBLE_EQ(qtdDe("PRODUTO_GRADE", 7), 14);
    EXPECT_DOUBLE_EQ(ler(QStringLiteral("select PRECO from PRODUTO_GRADE where CODIGO = 7")).comoReal(), 30);
    DMEstoque->RemoveEstoqueGRadeCompra(1);
    EXPECT_DOUBLE_EQ(qtdDe("PRODUTO_GRADE", 7), 10);
    DMEstoque->ApagaCompra_GRade(1);
    EXPECT_EQ(linhas(QStringLiteral("COMPRA_GRADE")), 1);

    exec(QStringLiteral("insert into DEVOLUCAO_COMPRA_D (CODIGO, FK_DEVOLUCAO_COMPRA_M, ID_PRODUTO, QTD_DEVOLVIDA) values (1, 3, 2, 1)"));
    exec(QStringLiteral("insert into DEVOLUCAO_COMPRA_GRADE (CODIGO, FK_DEVOLUCAO, FK_PRODUTO, FK_GRADE, QTD_DEVOLVIDA) values (1, 3, 1, 7, 2)"));
    exec(QStringLiteral("insert into DEVOLUCAO_COMPRA_GRADE (CODIGO, FK_DEVOLUCAO, FK_PRODUTO, FK_GRADE, QTD_DEVOLVIDA) values (2, 3, 1, 7, 0)"));
    // One returned kit 2 takes out two of product 3, from 10 to 8.
    DMEstoque->EstoqueDevCompra(3);
    EXPECT_DOUBLE_EQ(real(3), 8); // the kit's component leaves
    DMEstoque->EstoqueGRadeDevCompra(3);
    EXPECT_DOUBLE_EQ(qtdDe("PRODUTO_GRADE", 7), 8);
    // Neither line has code 3, so the argument is the number of the return, and one of its two
    // lines has to survive the call.
    DMEstoque->ApagaDevolucao_GRade(3);
    EXPECT_EQ(linhas(QStringLiteral("DEVOLUCAO_COMPRA_GRADE")), 1);

    exec(QStringLiteral("insert into OS_DETALHE (CODIGO, FK_OS_MASTER, FK_PRODUTO, FK_GRADE, QTD) values (1, 4, 1, 7, 3)"));
    exec(QStringLiteral("insert into OS_DETALHE (CODIGO, FK_OS_MASTER, FK_PRODUTO, FK_GRADE, QTD) values (2, 4, 2, 0, 1)"));
    // The size loses 3, from 8 to 5. The second item has size 0 and moves none.
    DMEstoque->EstoqueGradeOS(4, kS);
    EXPECT_DOUBLE_EQ(qtdDe("PRODUTO_GRADE", 7), 5);
    // Cancelling gives back the items' quantities: 15 + 3 for product 1, and through the kit 8 + 2
    // for product 3.
    DMEstoque->CancelaOS(4);
    EXPECT_DOUBLE_EQ(real(1), 18);
    EXPECT_DOUBLE_EQ(real(3), 10);

    DMEstoque->InsereProdutoFabricado(1, kE, 2, 1.5, QStringLiteral("FABRICA 9"), 9);
    // Concatenation with a null yields null in SQL, so this one comparison also proves that all
    // five columns were filled.
    EXPECT_EQ(ler(QStringLiteral("select E_S || '|' || QTD_A || '|' || QTD_F || '|' || TRANSACAO || '|' || FK_FABRICA "
                                 "from ACERTA_ESTOQUE where FKPRODUTO = 1"))
                  .comoTexto(),
              QStringLiteral("E|2.0000|1.5000|FABRICA 9|9"));
    EXPECT_DOUBLE_EQ(real(1), 18); // a journal line moves no balance
    EXPECT_FALSE(dados->Conexao().emTransacao());
}

// A real lock: the test's own connection holds the product row; the module does not wait for it.
class LinhaPresa : public Estoque {
protected:
    void SetUp() override
    {
        Estoque::SetUp();
        produto(1, QStringLiteral("QTD_ATUAL"), QStringLiteral("10"));
        presa = std::make_unique<db::Transacao>(direto);
        presa->iniciar();
        // The transaction is left open after this update; the uncommitted change is what keeps the
        // row locked.
        db::Consulta q(*presa, QStringLiteral("update PRODUTO set DESCRICAO = 'PRESO' where CODIGO = 1"));
        q.executar();
        dados->Transacao().definirOpcoes(db::OpcoesTransacao{false, false, 0, true});
    }
    void TearDown() override
    {
        // The lock's transaction has to end before the base fixture takes down what it runs on.
        presa.reset();
        Estoque::TearDown();
    }
    // Statements the movement ran.
    quint64 mover()
    {
        const quint64 antes = dados->Conexao().comandosExecutados();
        try {
            DMEstoque->AtualizaEstoque(1, 1, 0, kS, kR, false);
        } catch (...) {
            // When the movement throws, the return value is lost, so the counter is saved here
            // before the error goes on to the test.
            depois = dados->Conexao().comandosExecutados();
            throw;
        }
        depois = dados->Conexao().comandosExecutados();
        return depois - antes;
    }
    int avisos() { return log(QStringLiteral("baixa refeita: linha presa na copia"), QStringLiteral("Estoque")); }
    std::unique_ptr<db::Transacao> presa;
    // Counter reading at the end of the last mover call, set on success and on failure alike.
    quint64 depois = 0;
};

TEST_F(LinhaPresa, NaCopiaCincoExecucoesEDepoisOErro)
{
    modo->naCopia = true;
    // Read here as well because mover's own starting value is gone once it throws.
    const quint64 antes = dados->Conexao().comandosExecutados();
    try {
        mover();
        FAIL() << "a linha presa passou";
    } catch (const db::ErroBanco& e) {
        EXPECT_TRUE(e.eh(db::TipoErroBanco::RegistroTravado));
    }
    EXPECT_EQ(depois - antes, 5u); // five updates: the kind of product is tested by the update itself
    // Four pauses separate five attempts; the fifth failure passes the error on without another
    // wait or warning.
    EXPECT_EQ(pausas, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(avisos(), 4);
    EXPECT_EQ(log(QStringLiteral("produto 1, tentativa 4"), QStringLiteral("Estoque")), 1);
    presa->rollback();
    // None of the failed attempts left anything behind.
    EXPECT_DOUBLE_EQ(real(1), 10);
}

TEST_F(LinhaPresa, NaCopiaSoltaDepoisDaSegundaEntraUmaVez)
{
    modo->naCopia = true;
    // The hook receives the running number of the pause. Releasing the row during the second makes
    // the third execution the first to succeed, and the balance falls by exactly one unit.
    aoDormir = [this](int n) {
        if (n == 2)
            presa->rollback();
    };
    EXPECT_EQ(mover(), 3u);
    EXPECT_EQ(pausas, (std::vector<int>{25, 50}));
    EXPECT_EQ(avisos(), 2);
    EXPECT_DOUBLE_EQ(real(1), 9);
}

TEST_F(LinhaPresa, NoServidorNaoHaRetentativa)
{
    // Without naCopia the first lock error goes straight to the caller, with no pause and no
    // warning.
    EXPECT_THROW(mover(), db::ErroBanco);
    EXPECT_TRUE(pausas.empty());
    EXPECT_EQ(avisos(), 0);
}

TEST_F(LinhaPresa, NaCopiaDentroDaGravacaoOBlocoTambemRefaz)
{
    // The movement's own retries come first; the atomic write then redoes its whole block.
    modo->naCopia = true;
    int blocos = 0;
    aoDormir = [&](int n) {
        // Pauses are numbered across both layers: 1 to 4 are the movement's, 5 is the atomic
        // write's before it repeats the block, and 6 belongs to the movement again.
        if (n == 6) // the second block's first retry
            presa->rollback();
    };
    dados->GravarAtomico(QStringLiteral("item"), [&] {
        // A plain variable is not rolled back with the database, so it counts every run of the
        // block.
        ++blocos;
        // The last argument is true here: the movement leaves the commit to the surrounding write.
        DMEstoque->AtualizaEstoque(1, 1, 0, kS, kR, true);
    });
    EXPECT_EQ(blocos, 2);
    EXPECT_EQ(pausas, (std::vector<int>{25, 50, 75, 100, 25, 25}));
    // Four warnings from the first block and one from the second. The atomic write logs its own
    // repeat under another text.
    EXPECT_EQ(avisos(), 5);
    EXPECT_EQ(log(QStringLiteral("gravacao atomica refeita: linha presa na copia")), 1);
    // Two runs of the block, but one unit taken: the failed first run contributed nothing.
    EXPECT_DOUBLE_EQ(real(1), 9);
}
