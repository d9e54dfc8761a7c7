/*
 * Runs PrepararParametros over SQL texts and compares the rewritten text, with ? in place of each
 * named parameter, and the names in placeholder order.
 */
#include "platform/db/ErroBanco.h"
#include "platform/db/Parametros.h"

#include <gtest/gtest.h>

using namespace kalvo::db;

struct CasoSql {
    const char* entrada;
    const char* sql;
    // One upper-case name per placeholder, repeats included, so :X and :x give X,X. A bare ? takes
    // an empty slot: ",C" is an unnamed first value and then C.
    const char* nomes; // joined by ","
};

// The doubled quote in it''s must not end the literal, while the line break must end the --
// comment, so that :B after it is still found.
const CasoSql casos[] = {
    {"select * from t where a = :A and b = :b", "select * from t where a = ? and b = ?", "A,B"},
    {"insert into t values (:X, :x)", "insert into t values (?, ?)", "X,X"},
    {"select ':NAO' from t where a = :SIM", "select ':NAO' from t where a = ?", "SIM"},
    {"select 'it''s :NAO' from t", "select 'it''s :NAO' from t", ""},
    {"select \"COL:NAO\" from t", "select \"COL:NAO\" from t", ""},
    {"select a -- :NAO\nfrom t where b = :B", "select a -- :NAO\nfrom t where b = ?", "B"},
    {"select /* :NAO */ a from t where b = ?", "select /* :NAO */ a from t where b = ?", ""},
    {"select a from t where b = ? and c = :C", "select a from t where b = ? and c = ?", ",C"},
    {"select cast('10:30' as time) from rdb$database", "select cast('10:30' as time) from rdb$database", ""},
};

TEST(PrepararParametros, NomesForaDeAspasEComentarios)
{
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        const auto r = PrepararParametros(QString::fromUtf8(c.entrada));
        EXPECT_EQ(r.sql, QString::fromUtf8(c.sql));
        EXPECT_EQ(r.nomes.join(','), QString::fromUtf8(c.nomes));
    }
}

TEST(PrepararParametros, AspasOuComentarioSemFechamento)
{
    EXPECT_THROW(PrepararParametros(QStringLiteral("select 'aberto from t")), ErroUsoBanco);
    EXPECT_THROW(PrepararParametros(QStringLiteral("select a /* sem fim")), ErroUsoBanco);
}
