/*
 * Runs report queries against a real test database and checks how the given values are matched to
 * the placeholders in the SQL. The fixture fills EMPRESA with three rows, opens a read transaction
 * and lends it to the report through the global LigacoesRelatorioHtml hooks, so a TRelatorioHtml
 * is never handed a connection. The tests then judge the outcome by the row count, by the cells of
 * the generated page or by the exception thrown.
 */
#include "BancoDeTeste.h"
#include "PaginaHtml.h"
#include "PastaDeTeste.h"

#include "base/Excecoes.h"
#include "platform/db/Conexao.h"
#include "shell/uRelatorioHtml.h"

#include <gtest/gtest.h>

using namespace kalvo;
using kalvo::teste::PaginaHtml;

namespace {

// ExecutarSQL on a real database: the values reach the engine as bound parameters.
class RelatorioHtmlBanco : public teste::PastaDeTeste {
protected:
    void SetUp() override
    {
        PastaDeTeste::SetUp();
        conexao.conectar(banco.parametros());
        teste::Executar(conexao, QStringLiteral("insert into EMPRESA (CODIGO, RAZAO) values (1, 'Alfa')"));
        teste::Executar(conexao, QStringLiteral("insert into EMPRESA (CODIGO, RAZAO) values (2, 'Beta')"));
        teste::Executar(conexao, QStringLiteral("insert into EMPRESA (CODIGO, RAZAO) values (3, 'Gama')"));
        // Opened after the inserts, so the rows are there whatever snapshot this transaction reads
        // from.
        leitura = std::make_unique<db::Transacao>(conexao, db::OpcoesTransacao::Leitura());
        LigacoesRelatorioHtml() = {};
        LigacoesRelatorioHtml().Transacao = [this] { return leitura.get(); };
    }
    void TearDown() override
    {
        // The hook hands out the raw pointer held by leitura, so it is cleared before that
        // transaction is destroyed, and the transaction goes before its connection closes.
        LigacoesRelatorioHtml() = {};
        leitura.reset();
        conexao.desconectar();
        PastaDeTeste::TearDown();
    }

    PaginaHtml Pagina(TRelatorioHtml& r) { return PaginaHtml(Ler(r.GerarArquivo())); }

    teste::BancoDeTeste banco;
    db::Conexao conexao;
    std::unique_ptr<db::Transacao> leitura;
};

TEST_F(RelatorioHtmlBanco, ParametrosPorPosicaoNaOrdemEmQueAparecem)
{
    TRelatorioHtml r(QStringLiteral("Empresas"));
    r.AddColuna(QStringLiteral("Código"), QStringLiteral("codigo"), raDireita, QStringLiteral("inteiro"), true);
    r.AddColuna(QStringLiteral("Razão"), QStringLiteral("RAZAO"));
    // :MIN appears twice and is one parameter; "?" is one of its own.
    r.ExecutarSQL(QStringLiteral("select CODIGO, RAZAO from EMPRESA where CODIGO >= :MIN and RAZAO <> ? "
                                 "and CODIGO + 0 >= :MIN order by CODIGO"),
                  {2, QStringLiteral("Gama")});
    // 2 fills both :MIN and "Gama" fills the "?". CODIGO >= 2 keeps Beta and Gama, and the second
    // condition drops Gama.
    EXPECT_EQ(r.QtdLinhas(), 1);
    const PaginaHtml p = Pagina(r);
    EXPECT_EQ(p.textos("//tbody/tr/td"), QStringList({"2", "Beta"}));
    EXPECT_EQ(p.texto("//tfoot/tr/td[1]"), "2,00");
}

TEST_F(RelatorioHtmlBanco, TextoDoParametroNaoViraSql)
{
    TRelatorioHtml r(QStringLiteral("Busca"));
    r.AddColuna(QStringLiteral("Razão"), QStringLiteral("RAZAO"));
    // Spliced into the SQL, this text would close the quote and make the condition true for all
    // three rows; as a bound value it equals no RAZAO.
    r.ExecutarSQL(QStringLiteral("select RAZAO from EMPRESA where RAZAO = :R"), {QStringLiteral("x' or '1'='1")});
    EXPECT_EQ(r.QtdLinhas(), 0);
    // The same query with a stored name finds its row, so the zero above comes from the value and
    // not from the query.
    r.ExecutarSQL(QStringLiteral("select RAZAO from EMPRESA where RAZAO = :R"), {QStringLiteral("Alfa")});
    EXPECT_EQ(r.QtdLinhas(), 1);
}

TEST_F(RelatorioHtmlBanco, ContagemDeParametrosErrada)
{
    const struct {
        const char* sql;
        QVariantList valores;
    } casos[] = {
        {"select RAZAO from EMPRESA where CODIGO = :A or CODIGO = :B", {1}},
        {"select RAZAO from EMPRESA where CODIGO = ?", {1, 2}},
        {"select RAZAO from EMPRESA where CODIGO = :A", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        TRelatorioHtml r(QStringLiteral("Contas"));
        try {
            r.ExecutarSQL(QString::fromUtf8(c.sql), c.valores);
            ADD_FAILURE() << "executou";
        } catch (const Exception& e) {
            // The check stops at the prefix, so the counts named later in the message are not
            // pinned here.
            EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("O relatório \"Contas\" pede "))) << e.what();
        }
    }
}

TEST_F(RelatorioHtmlBanco, SemConexaoLigadaRecusa)
{
    LigacoesRelatorioHtml().Transacao = {};
    TRelatorioHtml r(QStringLiteral("Solto"));
    EXPECT_THROW(r.ExecutarSQL(QStringLiteral("select 1 from RDB$DATABASE")), Exception);
}

} // namespace
