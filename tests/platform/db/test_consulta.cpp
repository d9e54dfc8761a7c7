/*
 * Exercises the database layer against a Firebird engine: values travel to a table and back, nulls
 * and parameters are bound by name and by position, and failures must arrive as the right
 * exception. A Consulta runs inside a Transacao, which belongs to a Conexao, so a test opens them
 * in that order and commits what another transaction is to see. The fixture connects and creates
 * the table before each of its tests. Engine failures come as ErroBanco with the engine's codes,
 * while misuse of parameters comes as ErroUsoBanco.
 */
#include "BancoDeTeste.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::db;

namespace {

// Firebird's own status codes. One error can carry several of them, so the tests ask tem() for a
// code and do not compare message texts, which may change with the engine.
constexpr intptr_t kViolacaoUnica = 335544665;
constexpr intptr_t kDeadlock = 335544336;
constexpr intptr_t kConflitoDeAtualizacao = 335544451;

// Runs one statement in a transaction of its own. If the statement throws, commit is not reached
// and the exception goes to the caller, which the duplicate key test depends on.
void executar(Conexao& c, const QString& sql)
{
    Transacao tr(c);
    Consulta q(tr, sql);
    q.executar();
    tr.commit();
}

// banco is declared before c, so the connection is destroyed first and is gone by the time the
// test database is torn down.
class ConsultaNoBanco : public ::testing::Test {
protected:
    teste::BancoDeTeste banco;
    Conexao c;
    void SetUp() override
    {
        c.conectar(banco.parametros());
        executar(c, QStringLiteral("create table T_TIPOS (ID integer not null primary key, NOME varchar(40), "
                                   "FLAG char(1), VALOR numeric(15,2), QTD numeric(15,4), REAL_ double precision, "
                                   "DIA date, MOMENTO timestamp, HORA time, TEXTO blob sub_type 1, "
                                   "BIN blob sub_type 0, GRANDE bigint, OK boolean)"));
    }
};

} // namespace

TEST_F(ConsultaNoBanco, TodosOsTiposIdaEVolta)
{
    // The length is explicit because the first byte is zero: read as a C string this would be
    // empty. It checks that binary data is not cut at a zero.
    const QByteArray binario("\x00\x01\xFF\x7F", 4);
    // A Firebird blob segment holds at most 65535 bytes, so this text cannot pass in one piece. In
    // UTF-8 each ç takes two bytes, 140000 in all, and a character may fall across a cut.
    const QString longo = QString(70000, QChar(u'ç'));
    {
        // The inner block ends the writing query and transaction before the reading one starts;
        // the row is visible there because it was committed.
        Transacao tr(c);
        Consulta q(tr, QStringLiteral("insert into T_TIPOS values (:ID, :NOME, :FLAG, :VALOR, :QTD, :REAL, :DIA, "
                                      ":MOMENTO, :HORA, :TEXTO, :BIN, :GRANDE, :OK)"));
        // The lower-case id finds :ID, so names match without regard to case. Decimals go in as an
        // integer and a power of ten: -123456 with -2 is -1234.56, and 25000 with -4 is 2.5000,
        // with no floating point in between.
        q.param(QStringLiteral("id"), 1)
            .param(QStringLiteral("NOME"), QStringLiteral("Pão de açúcar"))
            .param(QStringLiteral("FLAG"), QStringLiteral("S"))
            .paramDecimal(QStringLiteral("VALOR"), -123456, -2)
            .paramDecimal(QStringLiteral("QTD"), 25000, -4)
            .param(QStringLiteral("REAL"), 0.5)
            .param(QStringLiteral("DIA"), QDate(2024, 2, 29))
            .param(QStringLiteral("MOMENTO"), QDateTime(QDate(2026, 12, 15), QTime(23, 59, 58, 123)))
            .param(QStringLiteral("HORA"), QTime(7, 5, 3))
            .param(QStringLiteral("TEXTO"), longo)
            .param(QStringLiteral("BIN"), binario)
            .param(QStringLiteral("GRANDE"), qint64(9000000000LL))
            .param(QStringLiteral("OK"), true);
        q.executar();
        EXPECT_EQ(q.linhasAfetadas(), 1);
        tr.commit();
    }
    Transacao tr(c, OpcoesTransacao{true});
    Consulta q(tr, QStringLiteral("select * from T_TIPOS where ID = ?"));
    // Positions count from 0.
    q.param(0, 1);
    q.executar();
    ASSERT_EQ(q.quantidadeDeLinhas(), 1);
    EXPECT_EQ(q.campo(QStringLiteral("NOME")).comoTexto(), QStringLiteral("Pão de açúcar"));
    EXPECT_EQ(q.campo(QStringLiteral("FLAG")).comoTexto(), QStringLiteral("S"));
    EXPECT_EQ(q.campo(QStringLiteral("VALOR")).escalado(), -123456);
    EXPECT_EQ(q.campo(QStringLiteral("VALOR")).escala(), -2);
    EXPECT_EQ(q.campo(QStringLiteral("VALOR")).comoTexto(), QStringLiteral("-1234.56"));
    // The text keeps the scale of the column, trailing zeros included.
    EXPECT_EQ(q.campo(QStringLiteral("QTD")).comoTexto(), QStringLiteral("2.5000"));
    EXPECT_DOUBLE_EQ(q.campo(QStringLiteral("REAL_")).comoReal(), 0.5);
    EXPECT_EQ(q.campo(QStringLiteral("DIA")).comoData(), QDate(2024, 2, 29));
    EXPECT_EQ(q.campo(QStringLiteral("MOMENTO")).comoDataHora(), QDateTime(QDate(2026, 12, 15), QTime(23, 59, 58, 123)));
    EXPECT_EQ(q.campo(QStringLiteral("TEXTO")).comoTexto(), longo);
    EXPECT_EQ(q.campo(QStringLiteral("BIN")).comoBytes(), binario);
    EXPECT_EQ(q.campo(QStringLiteral("GRANDE")).comoInteiro(), 9000000000LL);
    EXPECT_TRUE(q.campo(QStringLiteral("OK")).comoLogico());
}

TEST_F(ConsultaNoBanco, NulosPorNomeRepetidoEPosicao)
{
    {
        Transacao tr(c);
        // Four markers, numbered 0 to 3: ID, NOME, NOME again and the date. Binding NOME once
        // fills both places, so the null reaches the columns NOME and VALOR.
        Consulta q(tr, QStringLiteral("insert into T_TIPOS (ID, NOME, VALOR, DIA) values (:ID, :NOME, :NOME, ?)"));
        EXPECT_THROW(q.param(QStringLiteral("NAO_EXISTE"), 1), ErroUsoBanco);
        q.param(QStringLiteral("ID"), 2).param(QStringLiteral("NOME"), QVariant());
        // The refusal leaves the query usable: after the missing value is bound, the same object
        // runs.
        EXPECT_THROW(q.executar(), ErroUsoBanco); // the positional date is still unbound
        q.param(3, QVariant()); // positions count every marker
        q.executar();
        tr.commit();
    }
    Transacao tr(c);
    Consulta q(tr, QStringLiteral("select NOME, VALOR, DIA, TEXTO from T_TIPOS where ID = 2"));
    q.executar();
    // The first three were bound as null; TEXTO was left out of the insert and is null for that
    // reason.
    for (const char* campo : {"NOME", "VALOR", "DIA", "TEXTO"}) {
        SCOPED_TRACE(campo);
        EXPECT_TRUE(q.campo(QString::fromLatin1(campo)).nulo());
    }
    // A null converts to empty text and to 0, so nulo() is needed to tell it from a real zero.
    EXPECT_EQ(q.campo(QStringLiteral("NOME")).comoTexto(), QString());
    EXPECT_EQ(q.campo(QStringLiteral("VALOR")).comoInteiro(), 0);
}

TEST_F(ConsultaNoBanco, ErrosDoMotorTrazemSeusCodigos)
{
    executar(c, QStringLiteral("insert into T_TIPOS (ID) values (1)"));
    try {
        executar(c, QStringLiteral("insert into T_TIPOS (ID) values (1)"));
        FAIL() << "chave duplicada aceita";
    } catch (const ErroBanco& e) {
        EXPECT_TRUE(e.tem(kViolacaoUnica)) << e.mensagem().toStdString();
    }

    // A row locked by another attachment, with a transaction that does not wait.
    Conexao outra;
    outra.conectar(banco.parametros());
    // tr1 stays open without a commit, which keeps the row locked while the second attachment
    // tries to update it.
    Transacao tr1(c);
    Consulta u1(tr1, QStringLiteral("update T_TIPOS set NOME = 'a' where ID = 1"));
    u1.executar();
    // The second false turns waiting off. A waiting transaction would block on tr1, which this
    // same thread holds, and the test would never end.
    Transacao tr2(outra, OpcoesTransacao{false, false});
    Consulta u2(tr2, QStringLiteral("update T_TIPOS set NOME = 'b' where ID = 1"));
    try {
        u2.executar();
        FAIL() << "conflito de trava não acusado";
    } catch (const ErroBanco& e) {
        // Firebird reports the general deadlock code together with the specific update conflict,
        // and the exception must keep both.
        EXPECT_TRUE(e.tem(kDeadlock) && e.tem(kConflitoDeAtualizacao)) << e.mensagem().toStdString();
    }
}

TEST(ConexaoFirebird, BancoInexistenteFalhaComMensagem)
{
    Conexao c;
    ParametrosConexao p;
    p.banco = QStringLiteral("/tmp/kalvo-nao-existe/nada.fdb");
    try {
        c.conectar(p);
        FAIL();
    } catch (const ErroBanco& e) {
        EXPECT_FALSE(e.codigos().empty());
        // The engine's message names the file, so the operator can see which database could not be
        // opened.
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("nada.fdb"))) << e.mensagem().toStdString();
    }
    // A failed conectar must not leave the object looking connected.
    EXPECT_FALSE(c.conectado());
}
