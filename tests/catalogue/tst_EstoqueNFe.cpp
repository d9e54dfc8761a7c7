// The NF-e stock record and its reversal on a real database, in both stock regimes of the NF-e.

#include "EstoqueDeTeste.h"

#include <algorithm>
#include <array>

using namespace kalvo;
using teste::EstoqueNoBanco;

namespace {

// Selects the settings that regime() writes: Gravar turns on BAIXAR_ESTOQUE_NFE, GeraFiES turns on
// GERA_FI_ES and writes N to the other, and Nenhum leaves both off.
enum class Regime { Gravar, GeraFiES, Nenhum };

// Products 1, 2 and 3 with 10 each; size/colour 7 and lot 12 of product 1 with 10 each; note 50
// with three items (product 1 in size 7 and lot 12, product 2 from another document, product 3)
// and the record of what the save moved of it (product 1 in size 7, and lot 12).
class EstoqueNFe : public EstoqueNoBanco {
protected:
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        for (int p : {1, 2, 3})
            produto(p, QStringLiteral("QTD_ATUAL"), QStringLiteral("10"));
        exec(QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, QTD) values (7, 1, 10)"));
        lote(12, 1, 10, QDate());
        exec(QStringLiteral("insert into NFE_MASTER (CODIGO, GERA_ES) values (50, 'S')"));
        exec(QStringLiteral("insert into NFE_DETALHE (CODIGO, FKNFE, ID_PRODUTO, FK_GRADE, FK_LOTE, QTD) values (1, 50, 1, 7, 12, 5)"));
        // EVENDA 'S' sets this item apart: the GERA_FI_ES reversal passes over it, which is why
        // the cases expect 2 of 3 items and no change in product 2.
        exec(QStringLiteral("insert into NFE_DETALHE (CODIGO, FKNFE, ID_PRODUTO, QTD, EVENDA) values (2, 50, 2, 3, 'S')"));
        exec(QStringLiteral("insert into NFE_DETALHE (CODIGO, FKNFE, ID_PRODUTO, QTD) values (3, 50, 3, 2)"));
        gravarRegistro();
    }
    void gravarRegistro()
    {
        // Deletes before inserting because a reversal under Gravar consumes these rows while the
        // other regimes leave them. Either way the next case starts with exactly one product row
        // and one lot row.
        exec(QStringLiteral("delete from NFE_ESTOQUE_BAIXADO"));
        exec(QStringLiteral("delete from NFE_LOTE_BAIXADO"));
        exec(QStringLiteral("insert into NFE_ESTOQUE_BAIXADO (FKNFE, ID_PRODUTO, FK_GRADE, QTD) values (50, 1, 7, 5)"));
        exec(QStringLiteral("insert into NFE_LOTE_BAIXADO (FKNFE, FK_LOTE, ID_PRODUTO, QTD) values (50, 12, 1, 5)"));
    }
    void regime(Regime r)
    {
        // Both settings are written on each call, so a case inherits nothing from the regime of
        // the case before it.
        parametro("GERA_FI_ES", r == Regime::GeraFiES ? "S" : nullptr);
        empresa("BAIXAR_ESTOQUE_NFE", r == Regime::Gravar ? "S" : "N");
    }
    void repor()
    {
        // The cases of a test share one database, so balances and record go back to the starting
        // state before each of them.
        exec(QStringLiteral("update PRODUTO set QTD_ATUAL = 10"));
        exec(QStringLiteral("update PRODUTO_GRADE set QTD = 10"));
        exec(QStringLiteral("update ESTOQUE_LOTE set QTD = 10"));
        gravarRegistro();
    }
    // Products 1, 2, 3, size 7 and lot 12, less 10 each.
    std::array<double, 5> variacao()
    {
        // The order must match Caso::variacao, since the test compares the two arrays by index. A
        // positive value means stock was given back, a negative one that it was taken out.
        return {real(1) - 10, real(2) - 10, real(3) - 10, qtdDe("PRODUTO_GRADE", 7) - 10, qtdDe("ESTOQUE_LOTE", 12) - 10};
    }
    // Counts rows in both tables: 2 while the record is untouched, 0 once the reversal has
    // consumed it.
    qint64 registro() { return linhas(QStringLiteral("NFE_ESTOQUE_BAIXADO")) + linhas(QStringLiteral("NFE_LOTE_BAIXADO")); }
    // One statement in the database fails on that product, as a broken row would.
    void quebrarProduto(int codigo)
    {
        direto.executarImediato(QStringLiteral("CREATE EXCEPTION EX_TESTE_ESTORNO 'falha do teste'"));
        // The trigger fires only when QTD_ATUAL really changes. That lets repor() write 10 over 10
        // on the broken product without failing, while a reversal that moves its balance raises
        // the exception.
        direto.executarImediato(QStringLiteral("CREATE TRIGGER TESTE_QUEBRA_PRODUTO FOR PRODUTO ACTIVE BEFORE UPDATE "
                                               "POSITION 0 AS BEGIN IF (NEW.CODIGO = %1 AND NEW.QTD_ATUAL IS DISTINCT FROM OLD.QTD_ATUAL) THEN "
                                               "EXCEPTION EX_TESTE_ESTORNO; END")
                                    .arg(codigo));
    }
};

} // namespace

TEST_F(EstoqueNFe, EstornoNosDoisRegimes)
{
    struct Caso {
        const char* nome;
        Regime regime;
        const char* movimento;
        qint64 fkVenda;
        std::array<double, 5> variacao; // products 1, 2, 3, size 7, lot 12
        qint64 registroQueFica;
        const char* log; // in the "NFe" log, empty: none expected
    };
    // Under Gravar the record is reversed: 5 of product 1 in size 7 and 5 of lot 12, so an
    // outgoing note gives {5, 0, 0, 5, 5} and the record is emptied. Under GERA_FI_ES the items of
    // the note are reversed: 5 of product 1 with its lot and 2 of product 3, while the size
    // balance and the record stay as they were. An incoming note flips the signs, and a nonzero
    // fkVenda moves nothing in either regime.
    const Caso casos[] = {
        {"Gravar, nota de saida", Regime::Gravar, "S", 0, {5, 0, 0, 5, 5}, 0, "devolvido o que o Gravar baixou (1 produto(s))"},
        {"Gravar, nota de entrada", Regime::Gravar, "E", 0, {-5, 0, 0, -5, -5}, 0, "devolvido o que o Gravar baixou"},
        {"Gravar, movimento vazio conta como saida", Regime::Gravar, " ", 0, {5, 0, 0, 5, 5}, 0, ""},
        {"Gravar, nota de venda", Regime::Gravar, "S", 9, {0, 0, 0, 0, 0}, 2, ""},
        {"GERA_FI_ES, nota de entrada", Regime::GeraFiES, "e", 0, {-5, 0, -2, 0, -5}, 2,
         "(GERA_FI_ES, movimento E): 2 de 3 item(ns) devolvido(s)"},
        {"GERA_FI_ES, nota de saida", Regime::GeraFiES, "S", 0, {5, 0, 2, 0, 5}, 2, "2 de 3 item(ns)"},
        {"GERA_FI_ES, movimento desconhecido", Regime::GeraFiES, "X", 0, {0, 0, 0, 0, 0}, 2, "MOVIMENTO \"X\""},
        {"GERA_FI_ES, nota de venda", Regime::GeraFiES, "S", 9, {0, 0, 0, 0, 0}, 2, ""},
        {"nenhum regime", Regime::Nenhum, "S", 0, {0, 0, 0, 0, 0}, 2, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        repor();
        regime(c.regime);
        const TItensEstornoNFe itens = DMEstoque->ItensNFeParaEstorno(50);
        // Gravar returns the two record rows, one for the product and one for the lot. The other
        // regimes return the three items of the note.
        EXPECT_EQ(itens.size(), c.regime == Regime::Gravar ? 2u : 3u);
        // Earlier cases leave their lines in the same log, and some texts contain others: "2 de 3
        // item(ns)" also matches the line of the incoming note. Hence the test looks for one line
        // more than before, not for a total.
        const int antes = log(QString::fromLatin1(c.log), QStringLiteral("NFe"));
        DMEstoque->EstornarItensNFe(itens, QString::fromLatin1(c.movimento), c.fkVenda);
        const auto v = variacao();
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_DOUBLE_EQ(v[i], c.variacao[i]) << "saldo " << i;
        EXPECT_EQ(registro(), c.registroQueFica);
        if (*c.log)
            EXPECT_EQ(log(QString::fromLatin1(c.log), QStringLiteral("NFe")), antes + 1);
        EXPECT_FALSE(dados->Conexao().emTransacao());
    }
}

TEST_F(EstoqueNFe, FalhaNoMeioDesfazSoEstaChamada)
{
    // Created once for both rounds of the loop, because the trigger stays in the database until
    // the test ends.
    quebrarProduto(3);
    for (Regime r : {Regime::Gravar, Regime::GeraFiES}) {
        SCOPED_TRACE(r == Regime::Gravar ? "Gravar" : "GERA_FI_ES");
        repor();
        regime(r);
        // Product 2 gives back first, then product 3 fails.
        const TItensEstornoNFe itens{{2, 0, 3, {}, {}, 50, 0}, {3, 0, 2, {}, {}, 50, 0}};
        // Clears the mark left by the previous round, so finding 'FICA' later proves that this
        // round's transaction was committed.
        exec(QStringLiteral("update NFE_MASTER set PROTOCOLO = null where CODIGO = 50"));
        // The exception is caught inside the lambda, so GravarAtomico sees a normal end and
        // commits. The caller's own update must survive while the return of product 2 is undone:
        // its balance stays 10 instead of 13.
        dados->GravarAtomico(QStringLiteral("exclusao da nota"), [&] {
            naConexao(QStringLiteral("update NFE_MASTER set PROTOCOLO = 'FICA' where CODIGO = 50"));
            EXPECT_THROW(DMEstoque->EstornarItensNFe(itens, QStringLiteral("S"), 0), Exception);
        });
        EXPECT_EQ(ler(QStringLiteral("select PROTOCOLO from NFE_MASTER where CODIGO = 50")).comoTexto(), QStringLiteral("FICA"));
        EXPECT_DOUBLE_EQ(real(2), 10);
        EXPECT_EQ(registro(), 2);
        // Without the caller's transaction the call is its own unit: a retry gives nothing back twice.
        EXPECT_THROW(DMEstoque->EstornarItensNFe(itens, QStringLiteral("S"), 0), Exception);
        EXPECT_DOUBLE_EQ(real(2), 10);
        EXPECT_FALSE(dados->Conexao().emTransacao());
    }
    // There are four failing calls, two in each regime, one inside the caller's transaction and
    // one outside it. Each of the two texts is expected twice.
    EXPECT_EQ(log(QStringLiteral("NAO devolvido | produto 2 grade 0 lote 0 qtd 3.0000 | produto 3 grade 0 lote 0 qtd 2.0000"),
                  QStringLiteral("NFe")),
              2);
    EXPECT_EQ(log(QStringLiteral("codigo da nota 50 (GERA_FI_ES): "), QStringLiteral("NFe")), 2);
}

TEST_F(EstoqueNFe, RegistroGravadoELido)
{
    // Replaces the record from SetUp: product 1 goes from 5 to 4 instead of adding up to 9. The
    // 0.0000004 of product 2 counts as zero and leaves no row, while the negative quantity of
    // product 3 is kept.
    DMEstoque->GravarBaixadoNFe(50, {{1, 7, 4, {}, {}, 50, 0}, {2, 0, 0.0000004, {}, {}, 50, 0}, {3, 0, -1.5, {}, {}, 50, 0}});
    // Only the first entry becomes a row. The second has no lot and the third has quantity zero.
    DMEstoque->GravarLotesBaixadosNFe(50, {{1, 0, 4, {}, {}, 50, 12}, {2, 0, 4, {}, {}, 50, 0}, {1, 0, 0, {}, {}, 50, 13}});
    dados->ComitarConexao();
    TItensEstornoNFe produtos = DMEstoque->BaixadoDaNFe(50); // in the order the database returns
    std::sort(produtos.begin(), produtos.end(), [](const auto& a, const auto& b) { return a.Produto < b.Produto; });
    ASSERT_EQ(produtos.size(), 2u);
    EXPECT_EQ(produtos[0].Produto, 1);
    EXPECT_EQ(produtos[0].Grade, 7);
    EXPECT_DOUBLE_EQ(produtos[0].Qtd, 4);
    EXPECT_EQ(produtos[1].Produto, 3);
    EXPECT_DOUBLE_EQ(produtos[1].Qtd, -1.5);
    const TItensEstornoNFe lotes = DMEstoque->LotesBaixadosDaNFe(50);
    ASSERT_EQ(lotes.size(), 1u);
    EXPECT_EQ(lotes[0].Lote, 12);
    EXPECT_EQ(lotes[0].Grade, 0);
    EXPECT_EQ(lotes[0].Nota, 50);

    // A deleted note takes its record with it: a note that reuses its code inherits nothing.
    exec(QStringLiteral("delete from NFE_DETALHE where FKNFE = 50"));
    exec(QStringLiteral("delete from NFE_MASTER where CODIGO = 50"));
    // No statement here touches the two record tables, so their rows must go through the deletion
    // of the note itself.
    EXPECT_EQ(registro(), 0);
}

TEST_F(EstoqueNFe, SemATabelaDoLotePedeAAtualizacaoDoBanco)
{
    exec(QStringLiteral("drop table NFE_LOTE_BAIXADO"));
    // Asked twice because the second call must fail with the same message and log its own line,
    // not pass on a remembered answer.
    for (int vez = 0; vez < 2; ++vez) {
        try {
            DMEstoque->LotesBaixadosDaNFe(50);
            FAIL() << "leu sem a tabela";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Este banco ainda não foi atualizado para a versão do sistema, e "
                                                               "o estoque da NF-e não pode ser movimentado.\nFeche e abra")));
        }
    }
    EXPECT_EQ(log(QStringLiteral("tabela NFE_LOTE_BAIXADO nao existe: migracao 20261014_10 pendente ou com erro"),
                  QStringLiteral("NFe")),
              2);
    EXPECT_EQ(DMEstoque->BaixadoDaNFe(50).size(), 1u); // the other table is there

    // The back-office program applies the migration; the same run goes on.
    exec(QStringLiteral("CREATE TABLE NFE_LOTE_BAIXADO (FKNFE INTEGER NOT NULL, FK_LOTE INTEGER NOT NULL, "
                        "ID_PRODUTO INTEGER NOT NULL, QTD NUMERIC(15,4) DEFAULT 0 NOT NULL, "
                        "CONSTRAINT PK_NFE_LOTE_BAIXADO PRIMARY KEY (FKNFE, FK_LOTE))"));
    exec(QStringLiteral("insert into NFE_LOTE_BAIXADO (FKNFE, FK_LOTE, ID_PRODUTO, QTD) values (50, 12, 1, 5)"));
    // The same DMEstoque that failed twice must now read the table, so its absence may not be
    // remembered for the life of the object.
    EXPECT_EQ(DMEstoque->LotesBaixadosDaNFe(50).size(), 1u);
}
