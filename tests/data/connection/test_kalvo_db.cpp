/*
 * Runs the kalvo_db program as a separate process to create databases from a book of migrations,
 * then checks the result with TfrmExecute, the code that works out pending migrations. The two
 * must split and identify the migrations in the same way: if they disagreed, a database just
 * created would show pending ones. The remaining tests feed it books that must be refused and look
 * at the exit code and the message.
 */
#include "BancoDeTeste.h"
#include "data/connection/uExecute.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

struct Saida {
    int codigo;
    QString texto;
};

Saida kalvoDb(const QStringList& args)
{
    QProcess p;
    // Errors and normal output come back in one text, so a test can look for a message without
    // knowing which stream carried it.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(qEnvironmentVariable("KALVO_DB_EXE"), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

// Compares what the database records as applied with what the book contains. 0 means that every
// migration of the book is already registered there.
int pendentes(const db::ParametrosConexao& p, const QByteArray& livro)
{
    db::Conexao c;
    c.conectar(p);
    TAplicadas ap;
    EXPECT_TRUE(TfrmExecute::LerAplicadas(c, ap));
    const auto ms = TfrmExecute::LerMigracoes(TfrmExecute::LinhasDoLivro(livro));
    return int(TfrmExecute::CalcularPendentes(ms, ap).size());
}

// Two identical legacy blocks, a header with an empty identifier, a header inside a comment,
// a COMMIT kept inside a headed migration and a trigger that needs SET TERM.
const char livroEstranho[] =
    "ALTER TABLE CONFIG ADD EXTRA_1 INTEGER;\n"
    "COMMIT;\n"
    "UPDATE CONFIG SET EXTRA_1 = 1;\n"
    "COMMIT;\n"
    "UPDATE CONFIG SET EXTRA_1 = 1;\n"
    "COMMIT WORK;\n"
    "/*\n"
    "--#migracao dentro_do_comentario|nao conta\n"
    "*/\n"
    "CREATE TABLE T_A (ID INTEGER);\n"
    "--#migracao |sem identificador\n"
    "CREATE TABLE T_B (ID INTEGER);\n"
    "--#migracao 20261215_90_teste|Com commit dentro\n"
    "CREATE TABLE T_C (ID INTEGER);\n"
    "COMMIT;\n"
    "INSERT INTO T_C VALUES (1);\n"
    "--#migracao R:20261215_91_gatilho|Gatilho\n"
    "SET TERM ^ ;\n"
    "CREATE OR ALTER TRIGGER T_C_BI FOR T_C BEFORE INSERT AS\n"
    "BEGIN\n"
    "  IF (NEW.ID IS NULL) THEN NEW.ID = 0;\n"
    "END^\n"
    "SET TERM ; ^\n";

} // namespace

TEST(KalvoDb, ModeloDoTesteNaoTemPendentes)
{
    teste::BancoDeTeste banco;
    EXPECT_EQ(pendentes(banco.parametros(), TfrmExecute::LivroEmbutido()), 0);
}

TEST(KalvoDb, LivroComCasosEstranhosFicaSemPendentes)
{
    QTemporaryDir dir;
    const QString livro = dir.filePath(QStringLiteral("livro.sql"));
    QFile f(livro);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(livroEstranho);
    // Closed before the program starts, so that the buffered text is on disk when the other
    // process reads it.
    f.close();
    const QString alvo = dir.filePath(QStringLiteral("estranho.fdb"));
    const Saida s = kalvoDb({QStringLiteral("create"), QStringLiteral("--livro"), livro, alvo});
    ASSERT_EQ(s.codigo, 0) << s.texto.toStdString();

    db::ParametrosConexao p;
    p.banco = alvo;
    EXPECT_EQ(pendentes(p, QByteArray(livroEstranho)), 0);

    db::Conexao c;
    c.conectar(p);
    db::Transacao tr(c);
    db::Consulta q(tr, QStringLiteral("select ID, TIPO, SITUACAO, ORDEM from SCHEMA_MIGRACAO order by ORDEM"));
    q.executar();
    // ALTER, the two equal UPDATEs, T_A and T_B give five entries, the two named migrations the
    // other two. The header inside the comment adds none.
    ASSERT_EQ(q.quantidadeDeLinhas(), 7);
    // Equal text would give equal identifiers; the second occurrence gets the suffix _2, so both
    // can be registered.
    EXPECT_TRUE(q.linha(2)[0].comoTexto().endsWith(QStringLiteral("_2")));
    EXPECT_EQ(q.linha(5)[0].comoTexto(), QStringLiteral("20261215_90_teste"));
    // The R: before the identifier in the header becomes the type and is not part of the name.
    EXPECT_EQ(q.linha(6)[1].comoTexto(), QStringLiteral("R"));
    db::Consulta t(tr, QStringLiteral("select count(*) from T_C"));
    t.executar();
    EXPECT_EQ(t.campo(0).comoInteiro(), 1); // the COMMIT inside the migration did not cut it short
}

TEST(KalvoDb, IdentificadorLongoDemaisERecusadoAntesDeCriar)
{
    QTemporaryDir dir;
    const QString livro = dir.filePath(QStringLiteral("livro.sql"));
    QFile f(livro);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 61 characters, one more than the identifier may have.
    f.write("--#migracao " + QByteArray(61, 'x') + "|longo\nCREATE TABLE T_L (ID INTEGER);\n");
    f.close();
    const QString alvo = dir.filePath(QStringLiteral("longo.fdb"));
    const Saida s = kalvoDb({QStringLiteral("create"), QStringLiteral("--livro"), livro, alvo});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(s.texto.contains(QStringLiteral("60 caracteres"))) << s.texto.toStdString();
    // The book is checked before anything is created, so a refusal leaves no half-made database
    // behind.
    EXPECT_FALSE(QFile::exists(alvo));
}

TEST(KalvoDb, MigracaoComErroParaACriacaoEDizQual)
{
    QTemporaryDir dir;
    const QString livro = dir.filePath(QStringLiteral("livro.sql"));
    QFile f(livro);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("--#migracao 20261215_99_ruim|Ruim\nALTER TABLE NAO_EXISTE ADD X INTEGER;\n");
    f.close();
    const Saida s = kalvoDb({QStringLiteral("create"), QStringLiteral("--livro"), livro, dir.filePath(QStringLiteral("r.fdb"))});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(s.texto.contains(QStringLiteral("20261215_99_ruim"))) << s.texto.toStdString();
}
