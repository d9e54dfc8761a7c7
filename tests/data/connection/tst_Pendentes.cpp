/*
 * Checks how HaPendentes compares a book of migrations with the rows of SCHEMA_MIGRACAO and counts
 * those still to run. The fixture connects to a database of its own and empties that table, so the
 * rows a test writes through registrar are the whole history. Each check then looks at both
 * results: the returned flag and the count left in qtd. Besides the per-row rule, the tests cover
 * the embedded book, a missing table and a user who may not read it.
 */
#include "BancoDeTeste.h"
#include "data/connection/uExecute.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

const QByteArray livroUnico = "--#migracao 20261215_50_teste|Unica\nALTER TABLE CONFIG ADD T_50 INTEGER;\n";
// The R: prefix marks the migration as repeatable and is not part of the stored ID: its row is
// written as 20261215_51_teste.
const QByteArray livroRepetivel = "--#migracao R:20261215_51_teste|Repetivel\nUPDATE CONFIG SET TITULO_SISTEMA = 'x';\n";

// The book must hold at least one migration, since front() of an empty list is undefined; only the
// first checksum is returned.
QString checksumDe(const QByteArray& livro)
{
    return TfrmExecute::LerMigracoes(TfrmExecute::LinhasDoLivro(livro)).front().Checksum;
}

class Pendentes : public ::testing::Test {
protected:
    teste::BancoDeTeste banco;
    // Declared after banco, so it is destroyed first and the connection is gone before the
    // database it uses.
    db::Conexao c;
    void SetUp() override
    {
        c.conectar(banco.parametros());
        c.executarImediato(QStringLiteral("delete from SCHEMA_MIGRACAO"));
    }
    // QVariant lets a case write NULL, given as QVariant(). The commit makes the row visible to
    // other connections, which the LEITOR test needs.
    void registrar(const QString& id, const QVariant& situacao, const QVariant& checksum)
    {
        db::Transacao tr(c);
        db::Consulta q(tr, QStringLiteral("insert into SCHEMA_MIGRACAO (ID, SITUACAO, CHECKSUM) values (:I, :S, :C)"));
        q.param(QStringLiteral("I"), id).param(QStringLiteral("S"), situacao).param(QStringLiteral("C"), checksum);
        q.executar();
        tr.commit();
    }
};

} // namespace

TEST_F(Pendentes, RegraDaLinhaAplicada)
{
    const QString outro = QStringLiteral("0123456789abcdef0123456789abcdef");
    struct Caso {
        const char* nome;
        const QByteArray* livro;
        const char* id; // the row written; null: none
        QVariant situacao;
        QVariant checksum;
        int pendentes;
    };
    // Only an exact 'O' counts as applied: 'E', 'o' and NULL leave the migration pending. A
    // different checksum matters only to a repeatable one: with the same foreign checksum the
    // one-off gives 0 and the repeatable gives 1.
    const Caso casos[] = {
        {"sem linha", &livroUnico, nullptr, {}, {}, 1},
        {"aplicada", &livroUnico, "20261215_50_teste", QStringLiteral("O"), checksumDe(livroUnico), 0},
        {"com erro", &livroUnico, "20261215_50_teste", QStringLiteral("E"), checksumDe(livroUnico), 1},
        {"situacao nula", &livroUnico, "20261215_50_teste", QVariant(), checksumDe(livroUnico), 1},
        {"situacao minuscula", &livroUnico, "20261215_50_teste", QStringLiteral("o"), checksumDe(livroUnico), 1},
        {"unica editada depois", &livroUnico, "20261215_50_teste", QStringLiteral("O"), outro, 0},
        {"repetivel igual em maiusculas", &livroRepetivel, "20261215_51_teste", QStringLiteral("O"),
         checksumDe(livroRepetivel).toUpper(), 0},
        {"repetivel mudou", &livroRepetivel, "20261215_51_teste", QStringLiteral("O"), outro, 1},
        {"repetivel sem checksum", &livroRepetivel, "20261215_51_teste", QStringLiteral("O"), QVariant(), 1},
        {"linha de outro id", &livroUnico, "20261215_49_outra", QStringLiteral("O"), checksumDe(livroUnico), 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        c.executarImediato(QStringLiteral("delete from SCHEMA_MIGRACAO"));
        if (caso.id)
            registrar(QString::fromLatin1(caso.id), caso.situacao, caso.checksum);
        // No valid count is -1, so a call that left qtd untouched would fail the check.
        int qtd = -1;
        EXPECT_EQ(TfrmExecute::HaPendentes(c, qtd, *caso.livro), caso.pendentes > 0);
        EXPECT_EQ(qtd, caso.pendentes);
    }
}

TEST_F(Pendentes, LivroDoProgramaEBancoSemLivroDeMigracoes)
{
    // A second database that keeps its rows, unlike the fixture's: it starts with the embedded
    // book fully applied.
    teste::BancoDeTeste modelo;
    db::Conexao m;
    m.conectar(modelo.parametros());
    int qtd = -1;
    EXPECT_FALSE(TfrmExecute::HaPendentes(m, qtd));
    EXPECT_EQ(qtd, 0);

    const int total = int(TfrmExecute::LerMigracoes(TfrmExecute::LinhasDoLivro(TfrmExecute::LivroEmbutido())).size());
    ASSERT_GT(total, 0);
    // Without the table, the whole embedded book is pending and no error comes out.
    c.executarImediato(QStringLiteral("drop table SCHEMA_MIGRACAO"));
    EXPECT_TRUE(TfrmExecute::HaPendentes(c, qtd));
    EXPECT_EQ(qtd, total);

    EXPECT_FALSE(TfrmExecute::HaPendentes(c, qtd, QByteArray("\n  \n")));
    EXPECT_EQ(qtd, 0); // a book with no migration starts the program
}

TEST_F(Pendentes, SemDireitoDeLerTudoFicaPendente)
{
    // Embedded: the user name is taken as given and the table's rights apply to it.
    auto p = banco.parametros();
    p.usuario = QStringLiteral("LEITOR");
    db::Conexao leitor;
    leitor.conectar(p);
    registrar(QStringLiteral("20261215_50_teste"), QStringLiteral("O"), checksumDe(livroUnico));
    int qtd = -1;
    EXPECT_TRUE(TfrmExecute::HaPendentes(leitor, qtd, livroUnico + livroRepetivel));
    // LEITOR cannot read the table, so the applied row does not count: a readable table would give
    // 1 here, not 2.
    EXPECT_EQ(qtd, 2);
    EXPECT_TRUE(leitor.conectado());
}
