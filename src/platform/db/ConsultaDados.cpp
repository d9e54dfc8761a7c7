/*
 * Feeds an in-memory dataset from a select and turns each posted or deleted row into an insert,
 * update or delete on one table. Reading goes through lerDados, which prepares the select once for
 * each transaction it is read in, binds it with vincular and hands columns and rows to the base
 * class. Writing goes through gravarFora, which first has decidirAtualizacao settle the table and
 * its key, then builds the statement from the fields and keeps it prepared by its text. The
 * transactions are held by reference or bare pointer, so they must outlive their use here.
 */
#include "platform/db/ConsultaDados.h"

#include "platform/db/Conexao.h"
#include "platform/db/ErroBanco.h"

#include <QHash>
#include <QRegularExpression>
#include <map>

namespace kalvo::db {

// The prepared statements are owned here; leitura, gravacao and lerNa belong to the caller.
// consulta is the select prepared in leitura, while leiturasNa holds one for each other
// transaction passed to lerNa, keyed by its address.
struct ConsultaDados::Impl {
    Transacao& leitura;
    Transacao* gravacao = nullptr;
    QString sql;
    Consulta::Modo modo;
    std::unique_ptr<Consulta> consulta;
    Transacao* lerNa = nullptr;
    std::map<Transacao*, std::unique_ptr<Consulta>> leiturasNa; // the select, prepared in each
    QHash<QString, Valor> params;
    QString tabela;       // where rows are written, as the engine spells it
    QStringList chaves;   // key columns of that table
    // True once tabela and chaves are final, so the catalogue is asked for the primary key at most
    // once until definirSql or definirAtualizacao reopens the question.
    bool decidido = false;
    bool offline = false;
    std::map<QString, std::unique_ptr<Consulta>> comandos; // write statements by text

    Impl(Transacao& t, QString s, Consulta::Modo m) : leitura(t), sql(std::move(s)), modo(m) {}
    Transacao& paraGravar() const { return gravacao ? *gravacao : leitura; }
};

namespace {

// Names come from the engine's description of the columns or from the program; a name that
// is not a plain identifier is quoted, so nothing read can change the statement.
QString identificador(const QString& nome)
{
    // Only upper case passes unquoted, because the engine folds bare names to upper case: a column
    // created as "Nome" must keep its quotes to be found. Inner quotes are doubled, so Nome "A"
    // becomes "Nome ""A""".
    static const QRegularExpression simples(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    if (simples.match(nome).hasMatch())
        return nome;
    QString q = nome;
    q.replace('"', QStringLiteral("\"\""));
    return '"' + q + '"';
}

} // namespace

ConsultaDados::ConsultaDados(Transacao& transacao, const QString& sql, Consulta::Modo modo)
    : q_(std::make_unique<Impl>(transacao, sql, modo))
{
}

ConsultaDados::~ConsultaDados() = default;

void ConsultaDados::definirSql(const QString& sql, Consulta::Modo modo)
{
    // The dataset closes before its statements go. params is left alone, and clearing decidido
    // makes the next write settle the table against the new columns.
    fechar();
    q_->sql = sql;
    q_->modo = modo;
    q_->consulta.reset();
    q_->leiturasNa.clear();
    q_->decidido = false;
}

const QString& ConsultaDados::sql() const noexcept { return q_->sql; }

ConsultaDados& ConsultaDados::param(const QString& nome, const Valor& valor)
{
    // Names are stored in upper case because vincular looks them up by the statement's own marker
    // names, which come in upper case.
    q_->params.insert(nome.toUpper(), valor);
    return *this;
}

ConsultaDados& ConsultaDados::param(const QString& nome, const QVariant& valor)
{
    return param(nome, Valor::deVariant(valor));
}

ConsultaDados& ConsultaDados::paramMoeda(const QString& nome, Currency valor) { return param(nome, Valor::moeda(valor)); }

QStringList ConsultaDados::nomesDosParametros() const
{
    if (q_->modo == Consulta::Modo::Bruto)
        return {};
    // A throwaway statement is built just to read the marker names, so the call works before the
    // dataset is opened and leaves the kept select untouched. Raw text has no markers to name.
    Consulta q(q_->leitura, q_->sql, q_->modo);
    return q.nomesDosParametros();
}

Transacao& ConsultaDados::transacao() const noexcept { return q_->leitura; }
void ConsultaDados::definirTransacaoDeAtualizacao(Transacao* t) noexcept { q_->gravacao = t; }
void ConsultaDados::lerNa(Transacao* t) noexcept { q_->lerNa = t; }

void ConsultaDados::definirAtualizacao(const QString& tabela, const QStringList& chaves)
{
    q_->tabela = tabela.toUpper();
    q_->chaves.clear();
    for (const QString& c : chaves)
        q_->chaves << c.toUpper();
    // Only a table given together with its key settles the matter here. With the table alone,
    // decidirAtualizacao still looks up the primary key; with neither, it also takes the table
    // from the columns.
    q_->decidido = !q_->tabela.isEmpty() && !q_->chaves.isEmpty();
}

void ConsultaDados::ficarOffline() noexcept
{
    // Only prepared statements are dropped. The parameter values and the settled table and key
    // stay, so each statement can be built again when next needed.
    q_->consulta.reset();
    q_->leiturasNa.clear();
    q_->comandos.clear();
    q_->offline = true;
}

bool ConsultaDados::offline() const noexcept { return q_->offline; }

namespace {
// Binds every marker: first the dataset's own values, then the master's fields of the same names.
void vincular(Consulta& q, const QHash<QString, Valor>& params, const ConjuntoDados* mestre, const QStringList& campos)
{
    // The list has one name per marker, so a name used twice is bound twice with the same value,
    // which is harmless. Positional markers have no name and are not filled here.
    const QStringList nomes = q.nomesDosParametros();
    for (const QString& n : nomes) {
        if (n.isEmpty())
            continue;
        // A marker without a value is passed over without an error, since the master may still
        // supply it below.
        if (auto it = params.constFind(n); it != params.constEnd())
            q.param(n, *it);
    }
    if (!mestre)
        return;
    // Running after the dataset's own values, this lets the master win when both have the name.
    // Master fields that the statement does not mention are skipped, because binding an unknown
    // name throws.
    for (const QString& c : campos)
        if (nomes.contains(c.toUpper()))
            q.param(c, mestre->campo(c).valor());
}
} // namespace

void ConsultaDados::lerDados(std::vector<DefinicaoCampo>& campos, std::vector<std::vector<Valor>>& linhas)
{
    if (q_->sql.trimmed().isEmpty())
        throw ErroUsoBanco(QStringLiteral("%1 não tem comando SQL para abrir.").arg(nome()));
    // c is a reference to the slot itself, so the statement made below stays there for the next
    // read. Passing the own transaction to lerNa uses the same slot as passing none.
    std::unique_ptr<Consulta>& c = q_->lerNa && q_->lerNa != &q_->leitura ? q_->leiturasNa[q_->lerNa] : q_->consulta;
    if (!c)
        c = std::make_unique<Consulta>(q_->lerNa ? *q_->lerNa : q_->leitura, q_->sql, q_->modo);
    vincular(*c, q_->params, mestre(), camposDoMestre());
    c->executar();
    q_->offline = false;
    campos.clear();
    for (const InfoCampo& i : c->infoDosCampos())
        campos.push_back({i.nome, i.tipo, i.tamanho, i.escala, false, i.tabela, i.origem});
    linhas = c->tomarLinhas();
}

qint64 ConsultaDados::executar()
{
    // Shares its slot with reads in the own transaction, so a statement prepared by one serves the
    // other. lerNa is not consulted: the statement runs in leitura.
    if (!q_->consulta)
        q_->consulta = std::make_unique<Consulta>(q_->leitura, q_->sql, q_->modo);
    vincular(*q_->consulta, q_->params, mestre(), camposDoMestre());
    q_->consulta->executar();
    q_->offline = false;
    return q_->consulta->linhasAfetadas();
}

void ConsultaDados::decidirAtualizacao()
{
    if (q_->decidido)
        return;
    // The table as the engine spells it: the given one matched to the columns, else the first
    // column's.
    QString tabela;
    // Calculated fields and expressions have no table and are skipped. The spelling is taken from
    // the column because the catalogue query below compares the name exactly, while the caller's
    // name was put in upper case.
    for (int i = 0; i < quantidadeDeCampos() && tabela.isEmpty(); ++i) {
        const Campo& c = campo(i);
        if (c.calculado() || c.tabela().isEmpty())
            continue;
        if (q_->tabela.isEmpty() || c.tabela().compare(q_->tabela, Qt::CaseInsensitive) == 0)
            tabela = c.tabela();
    }
    if (tabela.isEmpty())
        throw ErroUsoBanco(QStringLiteral("%1 não tem tabela onde gravar.").arg(nome()));
    QStringList chaves = q_->chaves;
    if (chaves.isEmpty()) {
        Consulta pk(q_->paraGravar(), QStringLiteral(
            "select s.RDB$FIELD_NAME from RDB$RELATION_CONSTRAINTS c "
            "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
            "where c.RDB$RELATION_NAME = :TABELA and c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
            "order by s.RDB$FIELD_POSITION"));
        pk.param(QStringLiteral("TABELA"), tabela);
        pk.executar();
        // The catalogue pads names with blanks, hence the trimming. A key of several columns gives
        // one row per column, in key order.
        for (; !pk.eof(); pk.proximo())
            chaves << pk.campo(0).comoTexto().trimmed();
        if (chaves.isEmpty())
            throw ErroUsoBanco(QStringLiteral("A tabela %1 de %2 não tem chave primária: diga as colunas da chave.")
                                   .arg(tabela, nome()));
    }
    q_->tabela = tabela;
    q_->chaves = chaves;
    q_->decidido = true;
}

void ConsultaDados::gravarFora(Gravacao g)
{
    decidirAtualizacao();
    // In a join, only columns that come straight from the target table may be written or serve as
    // key; origem is the column's real name there, whatever alias the select gave it.
    auto daTabela = [&](const Campo& c) {
        return !c.calculado() && !c.origem().isEmpty() && c.tabela().compare(q_->tabela, Qt::CaseInsensitive) == 0;
    };
    QStringList colunas;
    std::vector<Valor> valores;
    // valores follows the order of the "?" marks: column values first, then the key values added
    // below. A delete has only the key.
    if (g != Gravacao::Exclusao) {
        for (int i = 0; i < quantidadeDeCampos(); ++i) {
            const Campo& c = campo(i);
            if (!daTabela(c) || c.somenteLeitura())
                continue;
            // A new row sends what it has (the table's defaults fill the rest); an edit only what changed.
            if (g == Gravacao::Inclusao ? c.nulo() : !c.alterado())
                continue;
            colunas << identificador(c.origem());
            valores.push_back(c.valor());
        }
        // An edit that changed no writable column of this table sends nothing and counts as done.
        if (g == Gravacao::Alteracao && colunas.isEmpty())
            return;
    }
    QString sql;
    const QString tabela = identificador(q_->tabela);
    if (g == Gravacao::Inclusao) {
        // Two filled columns A and B give "insert into T (A, B) values (?, ?)". With none filled,
        // the row is made of the table's defaults alone.
        sql = colunas.isEmpty()
            ? QStringLiteral("insert into %1 default values").arg(tabela)
            : QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(tabela, colunas.join(QStringLiteral(", ")),
                       QStringList(colunas.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    } else {
        QStringList onde;
        // Every key column must be among the fields, otherwise the condition could match more rows
        // than the one being written; hence the exception instead of a shorter where.
        for (const QString& k : q_->chaves) {
            const Campo* achado = nullptr;
            for (int i = 0; i < quantidadeDeCampos() && !achado; ++i)
                if (daTabela(campo(i)) && campo(i).origem().compare(k, Qt::CaseInsensitive) == 0)
                    achado = &campo(i);
            if (!achado)
                throw ErroUsoBanco(QStringLiteral("A chave %1 da tabela %2 não está entre os campos de %3.")
                                       .arg(k, q_->tabela, nome()));
            onde << identificador(achado->origem()) + QStringLiteral(" = ?");
            // The key is matched on valorLido while the set part carries valor, as the two can
            // differ when a key column itself was edited. Changing NOME in row 7 gives "update T
            // set NOME = ? where ID = ?" with the new name, then 7.
            valores.push_back(achado->valorLido());
        }
        if (g == Gravacao::Alteracao) {
            QStringList sets;
            for (const QString& c : colunas)
                sets << c + QStringLiteral(" = ?");
            sql = QStringLiteral("update %1 set %2 where %3")
                      .arg(tabela, sets.join(QStringLiteral(", ")), onde.join(QStringLiteral(" and ")));
        } else {
            sql = QStringLiteral("delete from %1 where %2").arg(tabela, onde.join(QStringLiteral(" and ")));
        }
    }
    // Rows that fill or change the same columns produce the same text and reuse one prepared
    // statement; another set of columns gets its own.
    auto& comando = q_->comandos[sql];
    if (!comando)
        comando = std::make_unique<Consulta>(q_->paraGravar(), sql);
    for (size_t i = 0; i < valores.size(); ++i)
        comando->param(int(i), valores[i]);
    comando->executar();
    // The key should hit exactly one row. Zero means it was deleted or its key changed since it
    // was read; a null key value also ends here, since "=" never matches null. Inserts are not
    // counted.
    if (g != Gravacao::Inclusao && comando->linhasAfetadas() != 1)
        throw Exception(QStringLiteral("O registro de %1 não foi gravado: ele mudou ou saiu do banco depois de lido. "
                                       "Leia de novo e refaça a alteração.")
                            .arg(nome().isEmpty() ? q_->tabela : nome()));
}

} // namespace kalvo::db
