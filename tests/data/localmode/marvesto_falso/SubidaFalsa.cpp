/*
 * Carries the rows created in a local copy up to the server under new server keys, and then raises
 * the fiscal counters. SubirDaCopia orders the tables so that referenced ones go first, and
 * SubirTabela copies each one, rewriting references through a map of copy key to server key. That
 * map lives in SYNC_SUBIDA_MAPA and is loaded at the start, so a later upload knows what has
 * already gone up. Rows, map and counters share one server transaction: a failure undoes them
 * together.
 */
#include "SubidaFalsa.h"

#include "base/Excecoes.h"
#include "data/localmode/uPoliticaLocal.h"
#include "data/module/uNomesSql.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace kalvo::teste {

namespace {

using Mapa = QHash<QString, QHash<qint64, qint64>>; // table -> copy key -> server key

// The single-column primary key of a table, empty when it has none or several.
QString ChavePrimaria(db::Transacao& tr, const QString& tabela)
{
    // The query gives one row per key column, so a key of two columns gives two rows and an empty
    // result. The trim removes the padding of the system table's names. The table name must be
    // spelled as the database stores it.
    db::Consulta q(tr, QStringLiteral("select trim(s.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS c join "
                                      "RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME where "
                                      "c.RDB$RELATION_NAME = :T and c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"));
    q.param(QStringLiteral("T"), tabela);
    q.executar();
    return q.quantidadeDeLinhas() == 1 ? q.campo(0).comoTexto() : QString();
}

void GarantirMapa(db::Conexao& servidor)
{
    // The check has its own transaction, ended before the table is created. Creation must come
    // before the upload transaction starts, so that it can see the table.
    db::Transacao tr(servidor, db::OpcoesTransacao::Gravacao());
    tr.iniciar();
    const bool existe = TabelaExiste(tr, QStringLiteral("SYNC_SUBIDA_MAPA"));
    tr.commit();
    if (!existe)
        servidor.executarImediato(QStringLiteral("create table SYNC_SUBIDA_MAPA (TABELA varchar(31) not null, "
                                                 "CODIGO_LOCAL bigint not null, CODIGO_SERVIDOR bigint not null, "
                                                 "primary key (TABELA, CODIGO_LOCAL))"));
}

Mapa LerMapa(db::Transacao& tr)
{
    Mapa m;
    db::Consulta q(tr, QStringLiteral("select trim(TABELA), CODIGO_LOCAL, CODIGO_SERVIDOR from SYNC_SUBIDA_MAPA"));
    q.executar();
    for (int i = 0; i < q.quantidadeDeLinhas(); ++i) {
        const auto& l = q.linha(i);
        m[l[0].comoTexto()][l[1].comoInteiro()] = l[2].comoInteiro();
    }
    return m;
}

// ",COL=TABLE," pairs of the policy.
QHash<QString, QString> Referencias(const QString& texto)
{
    // Names come out trimmed and in upper case: " fkpai = pai ," gives FKPAI -> PAI. A piece
    // without '=' or with nothing before it is skipped, and a repeated column keeps its last
    // table.
    QHash<QString, QString> r;
    for (const QString& par : texto.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype igual = par.indexOf(u'=');
        if (igual > 0)
            r.insert(par.left(igual).trimmed().toUpper(), par.mid(igual + 1).trimmed().toUpper());
    }
    return r;
}

bool Sobe(const QString& tabela)
{
    const auto& p = PoliticaDoPerfil(0);
    return std::any_of(p.begin(), p.end(), [&](const TTabelaLocal& t) {
        return t.Destino == dlSobe && t.Faixa > 0 && t.Nome.compare(tabela, Qt::CaseInsensitive) == 0;
    });
}

qint64 NovaChave(db::Transacao& tr, db::Conexao& servidor, const TTabelaLocal& t, const QString& chave)
{
    // Generators work outside the transaction, so an upload that is rolled back leaves a gap in
    // the numbers and does not hand them out again.
    if (t.ChaveServidor == csGerador && !t.Gerador.isEmpty())
        return db::LerValor(tr, QStringLiteral("select gen_id(%1, 1) from RDB$DATABASE").arg(GeradorCitado(tr, t.Gerador)))
            .comoInteiro();
    return MaiorComReserva(servidor, &tr, t.Nome, chave) + 1;
}

// Returns how many rows went up in this call; rows already in the map do not count. The parents
// must be in mapa by now, which is why the tables come in reference order. A table missing on
// either side, or without a single-column key, gives 0.
int SubirTabela(db::Transacao& deCopia, db::Transacao& tr, db::Conexao& servidor, const TTabelaLocal& t, Mapa& mapa)
{
    if (!TabelaExiste(deCopia, t.Nome) || !TabelaExiste(tr, t.Nome))
        return 0;
    const QString chave = ChavePrimaria(deCopia, t.Nome);
    if (chave.isEmpty())
        return 0;
    // The names are quoted as the server has them and serve both the select on the copy and the
    // insert on the server.
    const QString tabela = TabelaCitada(tr, t.Nome);
    const QString coluna = ColunaCitada(tr, t.Nome, chave);
    // Only keys in the table's band are rows born in the copy. Key order lets a row that points at
    // a lower key of its own table find it in the map; one pointing at a higher key would stop the
    // upload.
    db::Consulta linhas(deCopia, QStringLiteral("select * from %1 where %2 between :A and :B order by %2").arg(tabela, coluna));
    linhas.param(QStringLiteral("A"), InicioDoBloco(t.Faixa)).param(QStringLiteral("B"), FimDoBloco(t.Faixa));
    linhas.executar();
    if (linhas.vazia())
        return 0;
    const QStringList campos = linhas.nomesDosCampos();
    const QHash<QString, QString> refs = Referencias(t.Referencias);
    QStringList citadas, marcas;
    for (const QString& c : campos) {
        citadas << ColunaCitada(tr, t.Nome, c);
        marcas << QStringLiteral("?");
    }
    const QString insere =
        QStringLiteral("insert into %1 (%2) values (%3)").arg(tabela, citadas.join(u','), marcas.join(u','));
    // This reference stays valid through the loop because nothing below inserts a table into mapa
    // itself.
    auto& daTabela = mapa[t.Nome];
    const int ic = int(campos.indexOf(chave));
    int n = 0;
    for (int i = 0; i < linhas.quantidadeDeLinhas(); ++i) {
        const auto& l = linhas.linha(i);
        const qint64 antiga = l[size_t(ic)].comoInteiro();
        // Skipped before a key is taken, so repeating an upload neither duplicates the row nor
        // uses up a number.
        if (daTabela.contains(antiga))
            continue;
        const qint64 nova = NovaChave(tr, servidor, t, chave);
        db::Consulta q(tr, insere);
        for (int c = 0; c < int(campos.size()); ++c) {
            db::Valor v = l[size_t(c)];
            if (c == ic) {
                v = db::Valor::inteiro(nova);
            } else if (!v.nulo() && refs.contains(campos[c].toUpper())) {
                // A reference into a row carried before follows it; one to a server row stays. One
                // into the copy's band that was not carried is a row written while this upload read:
                // the whole upload waits for the next round rather than leave a copy key behind.
                const QString pai = refs.value(campos[c].toUpper());
                // For a table with nothing carried, value() gives an empty map and adds no entry,
                // so the reference goes on to the band check.
                const auto& alvo = mapa.value(pai);
                const auto achou = alvo.find(v.comoInteiro());
                if (achou != alvo.end())
                    v = db::Valor::inteiro(*achou);
                else if (v.comoInteiro() >= InicioDoBloco(1) && Sobe(pai))
                    throw Exception(QStringLiteral("%1 %2 aponta para %3 %4, que ainda nao subiu")
                                        .arg(t.Nome)
                                        .arg(antiga)
                                        .arg(pai)
                                        .arg(v.comoInteiro()));
            }
            q.param(c, v);
        }
        q.executar();
        // Written in the same transaction as the row: if only one of them were kept, the next
        // upload would duplicate the row or skip it.
        db::Consulta m(tr, QStringLiteral("insert into SYNC_SUBIDA_MAPA (TABELA, CODIGO_LOCAL, CODIGO_SERVIDOR) "
                                          "values (:T, :L, :S)"));
        m.param(QStringLiteral("T"), t.Nome).param(QStringLiteral("L"), antiga).param(QStringLiteral("S"), nova);
        m.executar();
        // Later rows and tables of this same upload find the new key here, without reading the
        // table again.
        daTabela.insert(antiga, nova);
        ++n;
    }
    return n;
}

// Counters only go up. With 120 in the copy, a server at 100 goes to 120 and is counted, while a
// server at 150 stays as it is. Returns how many counters were changed or created.
int SubirContadores(db::Transacao& deCopia, db::Transacao& tr)
{
    db::Consulta c(deCopia, QStringLiteral("select FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO, NUMERO_INICIAL from CONTADOR_FISCAL"));
    c.executar();
    int n = 0;
    for (int i = 0; i < c.quantidadeDeLinhas(); ++i) {
        const auto& l = c.linha(i);
        db::Consulta u(tr, QStringLiteral("update CONTADOR_FISCAL set ULTIMO_NUMERO = :N where FKEMPRESA = :E and "
                                          "MODELO = :M and SERIE = :S and ULTIMO_NUMERO < :N"));
        u.param(QStringLiteral("N"), l[3]).param(QStringLiteral("E"), l[0]).param(QStringLiteral("M"), l[1]);
        u.param(QStringLiteral("S"), l[2]);
        u.executar();
        if (u.linhasAfetadas() > 0) {
            ++n;
            continue;
        }
        // No row updated means either that the server is already at or above the number, or that
        // it has no such counter. The "not exists" separates the two: only a missing counter is
        // inserted, with its initial number.
        db::Consulta i2(tr, QStringLiteral("insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO, "
                                           "NUMERO_INICIAL) select :E, :M, :S, :N, :I from RDB$DATABASE where not "
                                           "exists (select 1 from CONTADOR_FISCAL where FKEMPRESA = :E and MODELO = :M "
                                           "and SERIE = :S)"));
        i2.param(QStringLiteral("E"), l[0]).param(QStringLiteral("M"), l[1]).param(QStringLiteral("S"), l[2]);
        i2.param(QStringLiteral("N"), l[3]).param(QStringLiteral("I"), l[4]);
        i2.executar();
        n += int(i2.linhasAfetadas());
    }
    return n;
}

// The uploaded tables with every referenced table before the ones pointing at it (a table may
// point at itself: its rows go in key order); a cycle keeps the policy's order.
std::vector<TTabelaLocal> NaOrdemDasReferencias()
{
    std::vector<TTabelaLocal> falta;
    for (const TTabelaLocal& t : PoliticaDoPerfil(0))
        if (t.Destino == dlSobe && t.Faixa > 0)
            falta.push_back(t);
    std::vector<TTabelaLocal> ordem;
    QStringList feitas;
    while (!falta.empty()) {
        // A table is ready when none of its parents is still waiting; parents outside the upload
        // do not hold it back. With A pointing at B, the list [A, B] passes over A, takes B, then
        // A.
        auto pronta = std::find_if(falta.begin(), falta.end(), [&](const TTabelaLocal& t) {
            const QHash<QString, QString> refs = Referencias(t.Referencias);
            return std::all_of(refs.cbegin(), refs.cend(), [&](const QString& pai) {
                return pai == t.Nome.toUpper() || feitas.contains(pai)
                    || std::none_of(falta.begin(), falta.end(), [&](const TTabelaLocal& f) { return f.Nome.toUpper() == pai; });
            });
        });
        // Nothing is ready only in a cycle. Taking the first table shrinks the list on each pass,
        // so the loop ends.
        if (pronta == falta.end())
            pronta = falta.begin();
        feitas << pronta->Nome.toUpper();
        // Copied before the erase, which invalidates the iterator.
        ordem.push_back(*pronta);
        falta.erase(pronta);
    }
    return ordem;
}

} // namespace

TSubida SubirDaCopia(db::Conexao& copia, db::Conexao& servidor)
{
    GarantirMapa(servidor);
    TSubida r;
    // One read transaction covers the whole pass over the copy, tables and counters alike.
    db::Transacao deCopia(copia, db::OpcoesTransacao::Leitura());
    deCopia.iniciar();
    db::Transacao tr(servidor, db::OpcoesTransacao::Gravacao());
    tr.iniciar();
    try {
        // Set before the first write. A session variable is not undone by a rollback, so both ways
        // out have to clear it.
        db::LerValor(tr, QStringLiteral("select rdb$set_context('USER_SESSION', 'SYNC_SUBIDA', '1') from RDB$DATABASE"));
        Mapa mapa = LerMapa(tr);
        for (const TTabelaLocal& t : NaOrdemDasReferencias())
            r.linhas += SubirTabela(deCopia, tr, servidor, t, mapa);
        r.contadores = SubirContadores(deCopia, tr);
        db::LerValor(tr, QStringLiteral("select rdb$set_context('USER_SESSION', 'SYNC_SUBIDA', null) from RDB$DATABASE"));
        tr.commit();
    } catch (...) {
        tr.rollback();
        // The attachment lives on: it must not keep the upload identity.
        try {
            // Runs on the connection because tr has already been rolled back. A failure here is
            // swallowed so that the caller still gets the error that stopped the upload.
            db::LerValor(servidor, QStringLiteral("select rdb$set_context('USER_SESSION', 'SYNC_SUBIDA', null) from RDB$DATABASE"));
        } catch (...) {
        }
        throw;
    }
    // Nothing was written to the copy; this only ends the read, after the server has committed.
    deCopia.commit();
    return r;
}

} // namespace kalvo::teste
