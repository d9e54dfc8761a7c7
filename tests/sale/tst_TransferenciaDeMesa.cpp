// Ctrl+B over the central data module: the destination's sale is asked for only when the
// origin has an open sale, a refused check writes nothing, and the unit enters whole.

#include "BancoDeTeste.h"
#include "ModuloDeTeste.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "sale/uTransferenciaDeMesa.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// Each test gets a new database and a real data module opened on it. Seeding and checking go
// through a second connection, direto, so the checks do not read through the module's own
// transaction.
class TransferenciaNoModulo : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        // Table 1 is free and unnamed. Table 3 has the open sale 100 with one line, 2 x 9 = 18.
        // Table 5 is marked occupied, but its only sale, 90, is in state 'F', so it has no open
        // one.
        const char* base[] = {
            "insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')",
            "insert into EMPRESA (CODIGO, FANTASIA, RAZAO) values (1, 'Loja', 'Loja LTDA')",
            "insert into MESAS (CODIGO, SITUACAO) values (1, 'L')",
            "insert into MESAS (CODIGO, SITUACAO, NOME) values (3, 'O', 'VARANDA')",
            "insert into MESAS (CODIGO, SITUACAO, NOME) values (5, 'O', 'BALCAO')",
            "insert into VENDAS_MASTER (CODIGO, SITUACAO, FK_MESA, SUBTOTAL, TOTAL) values (100, 'X', 3, 18, 18)",
            "insert into VENDAS_DETALHE (CODIGO, FKVENDA, FK_MESA, ID_PRODUTO, ITEM, QTD, PRECO, VALOR_ITEM, TOTAL, "
            "SITUACAO) values (1, 100, 3, 1, 1, 2, 9, 18, 18, 'X')",
            "insert into VENDAS_MASTER (CODIGO, SITUACAO, FK_MESA) values (90, 'F', 5)",
        };
        // The rows must be in place before the module opens on this database.
        for (const char* s : base)
            teste::Executar(direto, T(s));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_FALSE(dados->vFechaPrograma);
    }
    void TearDown() override
    {
        // Taken down in reverse order: the global pointer is cleared before its module is
        // destroyed, and both users of the database are gone before the database and its folder.
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    // The screen's part: the destination's open sale opened (and committed) on the module.
    TTransferenciaDeMesa Transferencia()
    {
        return TTransferenciaDeMesa([this](int mesa) {
            // Records each request, so that a test can prove the destination's sale was not asked
            // for.
            pedidas.push_back(mesa);
            db::Consulta c(Dados->Transacao(), T("insert into VENDAS_MASTER (CODIGO, SITUACAO, FK_MESA, TIPO) "
                                                 "values (200, 'X', :M, 'R')"));
            c.param(T("M"), mesa);
            c.executar();
            Dados->ComitarConexao();
            return qint64(200);
        });
    }
    // Trims the padding that fixed-width columns add to short values.
    QString Ler(const char* sql) { return teste::Ler(direto, T(sql)).comoTexto().trimmed(); }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    // The module receives its hooks from this object, so it is declared ahead of dados and
    // outlives it.
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    std::vector<int> pedidas;
};

// An empty result means success. The blanks around " 3 " must be ignored.
TEST_F(TransferenciaNoModulo, MoveAVendaAbertaParaAVendaDoDestino)
{
    EXPECT_EQ(Transferencia().Transferir(T(" 3 "), T("1")), QString());
    EXPECT_EQ(pedidas, std::vector<int>{1});
    // The line keeps its code and state but now reads sale 200, state X, table 1.
    EXPECT_EQ(Ler("select FKVENDA || SITUACAO || FK_MESA from VENDAS_DETALHE where CODIGO = 1"), T("200X1"));
    EXPECT_EQ(Ler("select SITUACAO from VENDAS_MASTER where CODIGO = 100"), T("C"));
    // Sale 200 was inserted without a subtotal, so the 18.00 proves that its totals were worked
    // out after the move.
    EXPECT_EQ(Ler("select SUBTOTAL from VENDAS_MASTER where CODIGO = 200"), T("18.00"));
    // Table 1 takes over both the occupied state and the name, and table 3 is left free with no
    // name, shown as '-'.
    EXPECT_EQ(Ler("select list(CODIGO || SITUACAO || coalesce(NOME, '-')) from (select * from MESAS order by CODIGO)"),
              T("1OVARANDA,3L-,5OBALCAO"));
}

// The table's state and name still move from 5 to 1, but sale 90 stays as it was and the callback
// is not called.
TEST_F(TransferenciaNoModulo, OrigemSemVendaAbertaNaoAbreVendaNoDestino)
{
    EXPECT_EQ(Transferencia().Transferir(T("5"), T("1")), QString());
    EXPECT_TRUE(pedidas.empty());
    EXPECT_EQ(Ler("select SITUACAO from VENDAS_MASTER where CODIGO = 90"), T("F"));
    EXPECT_EQ(Ler("select list(CODIGO || SITUACAO || coalesce(NOME, '-')) from (select * from MESAS order by CODIGO)"),
              T("1OBALCAO,3OVARANDA,5L-"));
}

// All cases share one database, which works because none of them may write; the checks after the
// loop compare it with the seeded rows. Table 8 is not among them.
TEST_F(TransferenciaNoModulo, ConferenciaRecusadaNaoGrava)
{
    struct Caso {
        const char* origem;
        const char* destino;
        const char* texto;
    } casos[] = {
        {"3", "3", "Origem é igual ao Desinto!"},        {"", "1", "Informe a Mesa/Comanda de Origem!"},
        {"3", "", "Informe a Mesa/Comanda de Destino!"}, {"8", "1", "Mesa de Origem não Cadastrada!"},
        {"3", "8", "Mesa de Destino não Cadastrada!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(Transferencia().Transferir(T(c.origem), T(c.destino)), T(c.texto));
    }
    EXPECT_TRUE(pedidas.empty());
    EXPECT_EQ(Ler("select FKVENDA from VENDAS_DETALHE where CODIGO = 1"), T("100"));
    EXPECT_EQ(Ler("select list(CODIGO || SITUACAO) from (select * from MESAS order by CODIGO)"), T("1L,3O,5O"));
}

} // namespace
