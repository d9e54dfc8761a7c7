// The grid over a Firebird-backed dataset: what the operator toggles or inserts reaches the table.

#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ModeloDados.h"
#include "shell/theme/grid/uGradeBS.h"
#include "BancoDeTeste.h"

#include <QTest>

#include <gtest/gtest.h>

namespace kalvo::teste {
namespace {

TEST(GradeNoBanco, MarcaAlternadaEGravadaAoSairDaLinha)
{
    BancoDeTeste banco;
    db::Conexao c;
    c.conectar(banco.parametros());
    Executar(c, QStringLiteral("create table T_ITEM (ID integer not null primary key, NOME varchar(30), "
                               "ATIVO char(1), VALOR numeric(15,2))"));
    Executar(c, QStringLiteral("insert into T_ITEM values (1, 'Arroz', 'S', 10)"));
    Executar(c, QStringLiteral("insert into T_ITEM values (2, 'Sal', 'n', 0)"));
    db::Transacao tr(c, db::OpcoesTransacao::Gravacao());
    // Ordering by ID fixes Arroz ('S') as grid row 0 and Sal ('n') as row 1, which the row numbers
    // below depend on.
    db::ConsultaDados q(tr, QStringLiteral("select ID, NOME, ATIVO, VALOR from T_ITEM order by ID"));
    q.abrir();

    TGradeBS grade;
    grade.resize(500, 200);
    grade.DefinirConjunto(&q);
    TColunaBS* ativo = grade.ColunaDoCampo(QStringLiteral("ATIVO"));
    ativo->Checkbox = true;
    // The two rows must start with opposite marks, so the lower-case 'n' cannot count as checked
    // along with 'S'.
    EXPECT_FALSE(ativo->Marcado(0) == ativo->Marcado(1));

    const int col = grade.ModeloDosDados()->colunaDoCampo(QStringLiteral("ATIVO"));
    grade.setCurrentIndex(grade.model()->index(1, col));
    // The key acts on the current cell, so row 1 has to be made current first.
    QTest::keyClick(&grade, Qt::Key_Space);
    grade.setCurrentIndex(grade.model()->index(0, col)); // leaving the row posts it
    EXPECT_FALSE(q.editando());
    // Firebird hides uncommitted changes from other transactions, and the read below goes through
    // c, not tr, so the commit has to come first.
    tr.commit();
    EXPECT_EQ(Ler(c, QStringLiteral("select ATIVO from T_ITEM where ID = 2")).comoTexto(), QStringLiteral("S")); // "n" was unchecked
}

} // namespace
} // namespace kalvo::teste
