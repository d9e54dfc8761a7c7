/*
 * Turns table, column and generator names received as text into names that can be placed in SQL,
 * where a name cannot be a bound parameter. NomeSqlConferido checks the form, the lookups ask the
 * Firebird system tables, and TabelaCitada, ColunaCitada and GeradorCitado do both before
 * returning the name in quotes. A name that fails either step raises an Exception with text for
 * the operator.
 */
#include "data/module/uNomesSql.h"

#include "base/Excecoes.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QRegularExpression>

namespace kalvo {

namespace {

// A null b, the default, means that the SQL has no :B. An empty string that is not null would
// still be bound.
bool existe(db::Transacao& tr, const QString& sql, const QString& a, const QString& b = {})
{
    return db::LerValor(tr, sql, [&](db::Consulta& q) {
               q.param(QStringLiteral("A"), a);
               if (!b.isNull())
                   q.param(QStringLiteral("B"), b);
           }).comoInteiro()
        > 0;
}

} // namespace

QString NomeSqlConferido(const QString& nome, const QString& oQue)
{
    // CLIENTE_2 passes; 2CLIENTE and AÇÃO do not.
    static const QRegularExpression padrao(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    if (!padrao.match(nome).hasMatch())
        throw Exception(QStringLiteral("O nome \"%1\" não serve como %2 do banco: use só letras sem acento, números "
                                       "e \"_\", começando por letra (até 31 caracteres).")
                            .arg(nome, oQue));
    // Firebird stores names created without quotes in upper case and compares quoted ones exactly,
    // so clientes has to become CLIENTES for both the lookup and the quoted form. A table created
    // in quotes with small letters is therefore not found.
    return nome.toUpper();
}

// Adds the quotes and checks nothing, so the name must come from NomeSqlConferido. Quoting also
// lets a reserved word such as ORDER serve as a column name.
QString NomeCitado(const QString& nomeConferido) { return u'"' + nomeConferido + u'"'; }

bool TabelaExiste(db::Transacao& tr, const QString& tabela)
{
    return existe(tr, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = :A"),
                  NomeSqlConferido(tabela, QStringLiteral("tabela")));
}

bool ColunaExiste(db::Transacao& tr, const QString& tabela, const QString& coluna)
{
    return existe(tr,
                  QStringLiteral("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :A "
                                 "and RDB$FIELD_NAME = :B"),
                  NomeSqlConferido(tabela, QStringLiteral("tabela")), NomeSqlConferido(coluna, QStringLiteral("coluna")));
}

bool GeradorExiste(db::Transacao& tr, const QString& gerador)
{
    return existe(tr, QStringLiteral("select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME = :A"),
                  NomeSqlConferido(gerador, QStringLiteral("gerador")));
}

QString TabelaCitada(db::Transacao& tr, const QString& tabela)
{
    const QString t = NomeSqlConferido(tabela, QStringLiteral("tabela"));
    // TabelaExiste checks the name again, which changes nothing: a name already converted passes
    // the same pattern.
    if (!TabelaExiste(tr, t))
        throw Exception(QStringLiteral("A tabela %1 não existe no banco.").arg(t));
    return NomeCitado(t);
}

QString ColunaCitada(db::Transacao& tr, const QString& tabela, const QString& coluna)
{
    const QString t = NomeSqlConferido(tabela, QStringLiteral("tabela"));
    const QString c = NomeSqlConferido(coluna, QStringLiteral("coluna"));
    // The column is looked up first, so a good name costs one query; the table is checked only to
    // choose the right message.
    if (!ColunaExiste(tr, t, c)) {
        if (!TabelaExiste(tr, t))
            throw Exception(QStringLiteral("A tabela %1 não existe no banco.").arg(t));
        throw Exception(QStringLiteral("A coluna %1 não existe na tabela %2.").arg(c, t));
    }
    return NomeCitado(c);
}

QString GeradorCitado(db::Transacao& tr, const QString& gerador)
{
    const QString g = NomeSqlConferido(gerador, QStringLiteral("gerador"));
    if (!GeradorExiste(tr, g))
        throw Exception(QStringLiteral("O gerador %1 não existe no banco.").arg(g));
    return NomeCitado(g);
}

} // namespace kalvo
