/*
 * Pins down the fixed data of the local mode: the key block each table writes in, the two table
 * profiles, the list of number reservations and the check on names placed in SQL text.
 * AplicarPerfilLocal switches a profile shared by the whole process, and PoliticaLocal,
 * IndiceDaTabelaLocal and PerfilLocal answer for the one applied last. A test must therefore apply
 * a profile before reading the table list. Both lookups return -1 for an unknown name.
 */
#include "base/Excecoes.h"
#include "data/module/uNomesSql.h"
#include "data/localmode/uPoliticaLocal.h"

#include <gtest/gtest.h>

using namespace kalvo;

TEST(PoliticaLocal, BlocosDeChaves)
{
    struct Caso {
        int k;
        qint64 inicio;
        qint64 fim;
    };
    // Each block holds 5,000,000 keys and starts at 2000000000 + (k - 1) * 5000000. For k = 3 that
    // is 2000000000 + 10000000 = 2010000000, ending one key before block 4.
    const Caso casos[] = {
        {1, 2000000000, 2004999999},
        {3, 2010000000, 2014999999},
        {25, 2120000000, 2124999999},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(InicioDoBloco(c.k), c.inicio);
        EXPECT_EQ(FimDoBloco(c.k), c.fim);
    }
    EXPECT_LT(FimDoBloco(25), qint64(2147483647)); // still a 32-bit key
}

TEST(PoliticaLocal, PerfisETabelas)
{
    AplicarPerfilLocal(0);
    ASSERT_EQ(PoliticaLocal().size(), 44u);
    EXPECT_EQ(PoliticaLocal().front().Nome, QStringLiteral("VENDAS_MASTER"));
    EXPECT_EQ(PoliticaLocal().back().Nome, QStringLiteral("SYNC_NO"));
    // Blocks 1 to 25 belong to one table each, in order.
    for (int k = 1; k <= 25; ++k)
        EXPECT_EQ(PoliticaLocal()[size_t(k - 1)].Faixa, k);
    // Lookup ignores case and outer spaces. Index 2 is the table of block 3, since blocks count
    // from 1 and the list from 0.
    const int fpg = IndiceDaTabelaLocal(QStringLiteral(" vendas_fpg "));
    ASSERT_EQ(fpg, 2);
    EXPECT_EQ(PoliticaLocal()[2].Referencias, QStringLiteral(",VENDAS_MASTER=VENDAS_MASTER,"));
    // The index is cast without a check, so the name must exist in the applied profile: -1 would
    // become a huge size_t.
    const auto& mov = PoliticaLocal()[size_t(IndiceDaTabelaLocal(QStringLiteral("CONTAS_MOVIMENTO")))];
    EXPECT_EQ(mov.Gerador, QStringLiteral("GEN_CONTAS_MOVIMENTO_ID"));
    EXPECT_EQ(mov.ChaveServidor, csGerador);
    EXPECT_EQ(PoliticaLocal()[size_t(IndiceDaTabelaLocal(QStringLiteral("RESUMO_CAIXA")))].Destino, dlSoLocal);
    EXPECT_EQ(IndiceDaTabelaLocal(QStringLiteral("ORCAMENTO_ITEM")), -1);
    EXPECT_EQ(NomeDoPerfil(PerfilLocal()), QStringLiteral("CAIXA"));

    AplicarPerfilLocal(1);
    ASSERT_EQ(PoliticaLocal().size(), 38u);
    EXPECT_EQ(NomeDoPerfil(PerfilLocal()), QStringLiteral("TARVELA"));
    const auto& produto = PoliticaLocal()[size_t(IndiceDaTabelaLocal(QStringLiteral("PRODUTO")))];
    EXPECT_TRUE(produto.ProibeApagar);
    EXPECT_TRUE(produto.Grupos.startsWith(QStringLiteral("|PR_CUSTO,")));
    EXPECT_EQ(PoliticaLocal()[size_t(IndiceDaTabelaLocal(QStringLiteral("MENSAGEM_ZAP")))].Faixa, 18);
    EXPECT_EQ(PoliticaLocal().back().Nome, QStringLiteral("XML_DUPLICATA"));
    AplicarPerfilLocal(7); // anything else is the cash register's
    EXPECT_EQ(PoliticaLocal().size(), 44u);
    // Puts the default profile back, because the choice outlives this test.
    AplicarPerfilLocal(0);

    EXPECT_TRUE(EhPapelConsulta(QStringLiteral(" q ")));
    EXPECT_FALSE(EhPapelConsulta(QStringLiteral("C")));
}

TEST(PoliticaLocal, ListaDeReservas)
{
    ASSERT_EQ(ListaDeReservas().size(), 15u);
    EXPECT_EQ(IndiceDaReserva(QStringLiteral(" orcamento "), QStringLiteral("codigo")), 0);
    EXPECT_EQ(IndiceDaReserva(QStringLiteral("COMPRA"), QStringLiteral("ID")), 9);
    // Table and column are matched together: COMPRA is found through ID only.
    EXPECT_EQ(IndiceDaReserva(QStringLiteral("COMPRA"), QStringLiteral("CODIGO")), -1);
    EXPECT_EQ(IndiceDaReserva(QStringLiteral("PROMOCOES"), QStringLiteral("CODIGO")), 14);
    EXPECT_EQ(ListaDeReservas()[0].Palavra, QStringLiteral("orçamento"));
    EXPECT_EQ(ListaDeReservas()[1].Blocos, 200);
    EXPECT_EQ(ListaDeReservas()[1].BlocosMinimo, 50);
    // Keys from 2000000000 up belong to the local blocks, so the table's maximum leaves them out.
    // The union with SYNC_RESERVA counts ranges already handed out whose numbers are not in the
    // table yet.
    EXPECT_EQ(SqlMaiorComReserva(QStringLiteral("pessoa"), QStringLiteral("codigo")),
              QStringLiteral("select max(M) as MAIOR from (select max(\"CODIGO\") as M from \"PESSOA\" where \"CODIGO\" < "
                             "2000000000 union all select max(FIM) from SYNC_RESERVA where TABELA = :TABELA)"));
}

TEST(NomesSql, SoNomesSimplesEntramNoTexto)
{
    EXPECT_EQ(NomeSqlConferido(QStringLiteral("gen_nfe_master"), QStringLiteral("gerador")), QStringLiteral("GEN_NFE_MASTER"));
    EXPECT_EQ(NomeSqlConferido(QStringLiteral("RDB$DATABASE"), QStringLiteral("tabela")), QStringLiteral("RDB$DATABASE"));
    EXPECT_EQ(NomeCitado(QStringLiteral("PESSOA")), QStringLiteral("\"PESSOA\""));
    // A name must start with a letter, so the digit and the underscore in front fail. The last
    // entry has 32 characters, one above the limit accepted below.
    for (const char* ruim : {"", "1TABELA", "_X", "A B", "A\"B", "A'B", "A;B", "A--", "A.B", "PESSOA)", "AÇÃO",
                             "X234567890123456789012345678901X"}) {
        SCOPED_TRACE(ruim);
        EXPECT_THROW(NomeSqlConferido(QString::fromUtf8(ruim), QStringLiteral("tabela")), Exception);
    }
    EXPECT_NO_THROW(NomeSqlConferido(QStringLiteral("X234567890123456789012345678901"), QStringLiteral("tabela"))); // 31
}
