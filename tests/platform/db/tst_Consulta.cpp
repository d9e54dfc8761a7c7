/*
 * Runs Consulta against a Firebird database: binding by name and position, typed columns,
 * affected-row counts, rounding of money, column origins and the one-value helper LerValor. A
 * statement runs inside a Transacao, which may be started by hand or by the execution itself, and
 * the tests often commit first and read back in another transaction to see what was really stored.
 * Engine failures are recognised by their numeric codes, wrong use by a message that names what
 * was missing. The fixture supplies a table with one column for each of many types.
 */
#include "BancoDeTeste.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::db;

namespace {

// These are compared with the codes an ErroBanco carries, so the checks do not depend on the
// wording of the server's messages.
constexpr intptr_t kViolacaoUnica = 335544665;
constexpr intptr_t kDeadlock = 335544336;
constexpr intptr_t kConflitoDeAtualizacao = 335544451;

class ConsultaNoBanco : public ::testing::Test {
protected:
    teste::BancoDeTeste banco;
    Conexao c;
    void SetUp() override
    {
        c.conectar(banco.parametros());
        // The round-trip test inserts without a column list, so the order of these columns must
        // match its markers. REAL_ ends in an underscore because REAL is a reserved word in SQL.
        teste::Executar(c, QStringLiteral("create table T_TIPOS (ID integer not null primary key, NOME varchar(40), "
                                   "FLAG char(1), VALOR numeric(15,2), QTD numeric(15,4), REAL_ double precision, "
                                   "DIA date, MOMENTO timestamp, HORA time, TEXTO blob sub_type 1, "
                                   "BIN blob sub_type 0, GRANDE bigint, OK boolean)"));
    }
};

} // namespace

TEST_F(ConsultaNoBanco, LinhasAfetadasDeCadaExecucaoTambemDepoisDoFim)
{
    teste::Executar(c, QStringLiteral("insert into T_TIPOS (ID, NOME) select 1, 'A' from rdb$database union all "
                                      "select 2, 'A' from rdb$database union all select 3, 'B' from rdb$database"));
    Transacao tr(c);
    // u and adiada use the same filter in one transaction, so their counts must agree, although
    // adiada obtains its count only when asked. Neither changes NOME, so the filter finds the same
    // rows in every round.
    Consulta u(tr, QStringLiteral("update T_TIPOS set FLAG = 'X' where NOME = :N"));
    Consulta adiada(tr, QStringLiteral("update T_TIPOS set FLAG = 'Y' where NOME = :N"));
    adiada.contarLinhasSoQuandoPedidas();
    struct Caso {
        const char* nome;
        bool fimAntes; // the transaction ends before the count is asked
        qint64 linhas;
    };
    // NOME 'A' has two rows, 'B' one and 'C' none. Coming back to 'A' after 'C' shows that a count
    // kept from the previous execution is not returned for the new one.
    const Caso casos[] = {{"A", false, 2}, {"B", true, 1}, {"C", true, 0}, {"A", true, 2}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        tr.iniciar();
        u.param(QStringLiteral("N"), QString::fromLatin1(k.nome)).executar();
        adiada.param(QStringLiteral("N"), QString::fromLatin1(k.nome)).executar();
        if (k.fimAntes)
            tr.commit();
        EXPECT_EQ(u.linhasAfetadas(), k.linhas);
        EXPECT_EQ(adiada.linhasAfetadas(), k.linhas);
        EXPECT_EQ(adiada.linhasAfetadas(), k.linhas); // asked once, kept
        if (!k.fimAntes)
            tr.commit();
    }
    // A statement that had the transaction to itself, ended with it.
    Transacao sozinha(c, OpcoesTransacao::Gravacao());
    Consulta d(sozinha, QStringLiteral("delete from T_TIPOS where NOME = 'A'"));
    d.executar();
    EXPECT_FALSE(sozinha.ativa());
    EXPECT_EQ(d.linhasAfetadas(), 2);
}

TEST_F(ConsultaNoBanco, TodosOsTiposIdaEVolta)
{
    // The length is given because the first byte is zero; a constructor that looks for a
    // terminator would stop there and yield an empty array.
    const QByteArray binario("\x00\x01\xFF\x7F", 4);
    // Each ç takes two bytes in UTF-8, so the text is 140000 bytes long, more than one blob
    // segment of at most 65535 bytes can carry.
    const QString longo = QString(70000, QChar(u'ç'));
    {
        Transacao tr(c);
        Consulta q(tr, QStringLiteral("insert into T_TIPOS values (:ID, :NOME, :FLAG, :VALOR, :QTD, :REAL, :DIA, "
                                      ":MOMENTO, :HORA, :TEXTO, :BIN, :GRANDE, :OK)"));
        // Names are matched regardless of case, so "id" fills :ID. paramDecimal takes an integer
        // and a power of ten: -123456 with -2 is -1234.56, and 25000 with -4 is 2.5000.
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
    // A second transaction, begun after the commit, reads what the database stored and not what
    // the insert was given.
    Transacao tr(c, OpcoesTransacao{true});
    Consulta q(tr, QStringLiteral("select * from T_TIPOS where ID = ?"));
    // Positions start at 0, so this is the first and only marker.
    q.param(0, 1);
    q.executar();
    ASSERT_EQ(q.quantidadeDeLinhas(), 1);
    EXPECT_EQ(q.campo(QStringLiteral("NOME")).comoTexto(), QStringLiteral("Pão de açúcar"));
    EXPECT_EQ(q.campo(QStringLiteral("FLAG")).comoTexto(), QStringLiteral("S"));
    EXPECT_EQ(q.campo(QStringLiteral("VALOR")).escalado(), -123456);
    EXPECT_EQ(q.campo(QStringLiteral("VALOR")).escala(), -2);
    // comoTexto uses a decimal point and keeps the column's decimals, trailing zeros included, as
    // the 2.5000 below shows.
    EXPECT_EQ(q.campo(QStringLiteral("VALOR")).comoTexto(), QStringLiteral("-1234.56"));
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
        // One param call fills both :NOME markers, and a null suits the varchar and the numeric
        // alike. Counted from 0, :ID is 0, the two :NOME are 1 and 2, and the ? is 3.
        Consulta q(tr, QStringLiteral("insert into T_TIPOS (ID, NOME, VALOR, DIA) values (:ID, :NOME, :NOME, ?)"));
        EXPECT_THROW(q.param(QStringLiteral("NAO_EXISTE"), 1), ErroUsoBanco);
        // An empty QVariant binds a null. That differs from binding nothing, which makes executar
        // throw.
        q.param(QStringLiteral("ID"), 2).param(QStringLiteral("NOME"), QVariant());
        EXPECT_THROW(q.executar(), ErroUsoBanco); // the positional date is still unbound
        q.param(3, QVariant()); // positions count every marker
        q.executar();
        tr.commit();
    }
    Transacao tr(c);
    Consulta q(tr, QStringLiteral("select NOME, VALOR, DIA, TEXTO from T_TIPOS where ID = 2"));
    q.executar();
    for (const char* campo : {"NOME", "VALOR", "DIA", "TEXTO"}) {
        SCOPED_TRACE(campo);
        EXPECT_TRUE(q.campo(QString::fromLatin1(campo)).nulo());
    }
    // Conversions of a null give an empty text or 0, so nulo() is what tells a null from a real
    // empty or zero value.
    EXPECT_EQ(q.campo(QStringLiteral("NOME")).comoTexto(), QString());
    EXPECT_EQ(q.campo(QStringLiteral("VALOR")).comoInteiro(), 0);
}

TEST_F(ConsultaNoBanco, ErrosDoMotorTrazemSeusCodigos)
{
    teste::Executar(c, QStringLiteral("insert into T_TIPOS (ID) values (1)"));
    try {
        teste::Executar(c, QStringLiteral("insert into T_TIPOS (ID) values (1)"));
        FAIL() << "chave duplicada aceita";
    } catch (const ErroBanco& e) {
        EXPECT_TRUE(e.tem(kViolacaoUnica)) << e.mensagem().toStdString();
    }

    // A row locked by another attachment, with a transaction that does not wait.
    Conexao outra;
    outra.conectar(banco.parametros());
    // tr1 is left uncommitted on purpose: its update keeps the row locked while u2 tries the same
    // row.
    Transacao tr1(c);
    Consulta u1(tr1, QStringLiteral("update T_TIPOS set NOME = 'a' where ID = 1"));
    u1.executar();
    // With a waiting transaction u2 would wait for tr1, which this same thread holds, and the test
    // would never end.
    Transacao tr2(outra, OpcoesTransacao{false, false});
    Consulta u2(tr2, QStringLiteral("update T_TIPOS set NOME = 'b' where ID = 1"));
    try {
        u2.executar();
        FAIL() << "conflito de trava não acusado";
    } catch (const ErroBanco& e) {
        // Both codes arrive in one error, so tem has to look through the whole list and not just
        // at its first entry.
        EXPECT_TRUE(e.tem(kDeadlock) && e.tem(kConflitoDeAtualizacao)) << e.mensagem().toStdString();
    }
}

// Needs no fixture, since the path names a database that does not exist. Besides reporting the
// error, the failed conectar must leave c disconnected.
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
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("nada.fdb"))) << e.mensagem().toStdString();
    }
    EXPECT_FALSE(c.conectado());
}

TEST_F(ConsultaNoBanco, NumericosComoMoedaEmCadaArmazenamento)
{
    // NUMERIC(4,2) is stored as SMALLINT, (9,3) as INTEGER, (15,2) and (15,4) as BIGINT.
    teste::Executar(c, QStringLiteral("create table T_DEC (ID smallint not null primary key, P numeric(4,2), "
                               "M numeric(9,3), G numeric(15,2), Q numeric(15,4))"));
    struct Caso {
        const char* texto;
        const char* p;
        const char* m;
        const char* g;
        const char* q;
    };
    const Caso casos[] = {
        {"zero", "0", "0", "0", "0"},
        {"negativos", "-99,99", "-123456,789", "-1.234.567,89", "-0,0001"},
        {"arredonda ao gravar", "12,345", "1,0005", "2,675", "3,14159"},
    };
    // Runs parallel to casos, with columns in the order P, M, G, Q. The row is id - 1 because id
    // is raised before the check.
    const char* esperados[][4] = {
        {"0,00", "0,000", "0,00", "0,0000"},
        {"-99,99", "-123.456,789", "-1.234.567,89", "-0,0001"},
        {"12,35", "1,001", "2,68", "3,1416"}, // half away from zero to the column's decimals
    };
    int id = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.texto);
        Transacao tr(c);
        // returning hands back the values as stored, after conversion to the column type. They are
        // checked after the commit, so the row must already have been fetched by executar.
        Consulta ins(tr, QStringLiteral("insert into T_DEC values (:ID, :P, :M, :G, :Q) returning P, M, G, Q"));
        ins.param(QStringLiteral("ID"), ++id);
        // The value is brought to the column's scale on this side: 12,345 at -2 becomes the
        // integer 1235, sent as 12,35.
        ins.paramDecimal(QStringLiteral("P"), Currency::FromString(QString::fromLatin1(caso.p)).ToScaled(-2), -2);
        ins.paramDecimal(QStringLiteral("M"), Currency::FromString(QString::fromLatin1(caso.m)).ToScaled(-3), -3);
        // paramMoeda gets no scale from the caller, yet 2,675 must still end as 2,68 in a column
        // with two decimals.
        ins.paramMoeda(QStringLiteral("G"), Currency::FromString(QString::fromLatin1(caso.g)));
        ins.paramMoeda(QStringLiteral("Q"), Currency::FromString(QString::fromLatin1(caso.q)));
        ins.executar();
        tr.commit();
        const int casas[] = {2, 3, 2, 4};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(ins.campo(k).comoMoeda().ToString(casas[k]), QString::fromLatin1(esperados[id - 1][k])) << k;
    }
    Transacao tr(c);
    Consulta q(tr, QStringLiteral("select ID, G from T_DEC where ID = 2"));
    q.executar();
    // ID is a SMALLINT without decimals and reads as Inteiro, while the column info reports G as
    // Decimal with its scale of -2.
    EXPECT_EQ(q.campo(QStringLiteral("ID")).tipo(), Valor::Tipo::Inteiro);
    EXPECT_EQ(q.campo(QStringLiteral("G")).comoMoeda(), Currency::FromString(QStringLiteral("-1234567,89")));
    EXPECT_EQ(q.infoDosCampos()[1].tipo, TipoCampo::Decimal);
    EXPECT_EQ(q.infoDosCampos()[1].escala, -2);
}

TEST_F(ConsultaNoBanco, ErrosDeUsoNomeiamOQueFaltou)
{
    Transacao tr(c);
    struct Caso {
        const char* sql;
        const char* parametro; // bound before running; empty: none
        const char* trecho;    // the message must name it
    };
    // The cases are a named marker left unbound, an unclosed quote, a positional marker left
    // unbound and an unknown column. Messages count positions from 1, so the marker that param
    // would call 0 is reported as "parâmetro 1".
    const Caso casos[] = {
        {"select * from T_TIPOS where ID = :ID and NOME = :NOME", "ID", "NOME"},
        {"select * from T_TIPOS where NOME = 'sem fim", "", "aspas"},
        {"select * from T_TIPOS where ID = ?", "", "parâmetro 1"},
        {"select NADA from T_TIPOS", "", "NADA"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.sql);
        try {
            // Built inside the try, because bad text may be refused by the constructor as well as
            // by executar.
            Consulta q(tr, QString::fromLatin1(caso.sql));
            if (*caso.parametro)
                q.param(QString::fromLatin1(caso.parametro), 1);
            q.executar();
            // ADD_FAILURE lets the loop go on to the remaining cases, whereas FAIL would leave the
            // test.
            ADD_FAILURE() << "aceito";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.mensagem().contains(QString::fromUtf8(caso.trecho))) << e.mensagem().toStdString();
        }
    }
    Consulta q(tr, QStringLiteral("select ID from T_TIPOS where ID = :ID"));
    try {
        q.param(QStringLiteral("CODIGO"), 1);
        FAIL();
    } catch (const ErroUsoBanco& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("CODIGO")));
    }
    EXPECT_TRUE(c.conectado()); // bad input never costs the connection
}

TEST_F(ConsultaNoBanco, ComandoPreparadoServeDeNovoEAposReconectar)
{
    teste::Executar(c, QStringLiteral("insert into T_TIPOS (ID, NOME) values (1, 'um')"));
    teste::Executar(c, QStringLiteral("insert into T_TIPOS (ID, NOME) values (2, 'dois')"));
    Transacao tr(c, OpcoesTransacao::Leitura());
    Consulta q(tr, QStringLiteral("select NOME from T_TIPOS where ID = :ID"));
    q.param(QStringLiteral("ID"), 1).executar();
    EXPECT_EQ(q.campo(0).comoTexto(), QStringLiteral("um"));
    // Running the statement again replaces the previous result, so campo(0) now belongs to row 2.
    q.param(QStringLiteral("ID"), 2).executar();
    EXPECT_EQ(q.campo(0).comoTexto(), QStringLiteral("dois"));

    // A new attachment makes the old statement handle useless: it is prepared again.
    c.desconectar();
    c.conectar(banco.parametros());
    // q and tr are the same objects as before the reconnection; the caller binds and executes as
    // usual and rebuilds neither.
    q.param(QStringLiteral("ID"), 1).executar();
    EXPECT_EQ(q.campo(0).comoTexto(), QStringLiteral("um"));
}

TEST_F(ConsultaNoBanco, OrigemDasColunas)
{
    Transacao tr(c);
    // T_TIPOS has no rows in this test, so the column info must come from the statement and not
    // from fetched data. SetUp does not create EMPRESA, so the test database has to bring it.
    Consulta q(tr, QStringLiteral("select t.NOME, t.VALOR * 2 as DOBRO, e.RAZAO from T_TIPOS t "
                                  "left join EMPRESA e on e.CODIGO = t.ID"));
    q.executar();
    const auto& info = q.infoDosCampos();
    ASSERT_EQ(info.size(), 3u);
    // The table's real name is expected here, not the alias t used in the select.
    EXPECT_EQ(info[0].tabela, QStringLiteral("T_TIPOS"));
    EXPECT_EQ(info[0].origem, QStringLiteral("NOME"));
    EXPECT_EQ(info[0].tamanho, 40);
    EXPECT_TRUE(info[1].tabela.isEmpty()); // an expression is written nowhere
    EXPECT_EQ(info[2].tabela, QStringLiteral("EMPRESA"));
}

TEST_F(ConsultaNoBanco, UmValorNaTransacaoDadaOuNumaPropria)
{
    Transacao tr(c);
    tr.iniciar();
    Consulta q(tr, QStringLiteral("insert into T_TIPOS (ID, NOME) values (7, 'sete')"));
    q.executar();
    // Returns a function that binds :ID on the Consulta that LerValor hands to it. The inner
    // lambda copies id, since the parameter is gone when it runs.
    auto nome = [](int id) { return [id](Consulta& x) { x.param(QStringLiteral("ID"), id); }; };
    const QString sql = QStringLiteral("select NOME from T_TIPOS where ID = :ID");
    // The given transaction sees its own uncommitted row; a transaction of its own does not.
    EXPECT_EQ(LerValor(tr, sql, nome(7)).comoTexto(), QStringLiteral("sete"));
    // Row 7 is still uncommitted and therefore invisible here; finding no row gives a null value,
    // not an exception.
    EXPECT_TRUE(LerValor(c, sql, nome(7)).nulo());
    // Neither call may end the caller's transaction, or the commit below would no longer be the
    // one that saves the row.
    EXPECT_TRUE(tr.ativa());
    tr.commit();
    EXPECT_EQ(LerValor(c, sql, nome(7)).comoTexto(), QStringLiteral("sete"));
    EXPECT_TRUE(LerValor(c, sql, nome(8)).nulo()); // no row
    EXPECT_EQ(LerValor(c, QStringLiteral("select count(*) from T_TIPOS")).comoInteiro(), 1);
    EXPECT_THROW(LerValor(c, QStringLiteral("select NOME from T_TIPOS where ID = :ID")), ErroUsoBanco); // unbound
}
