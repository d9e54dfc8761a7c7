#pragma once

#include "platform/db/ConjuntoDados.h"
#include "platform/db/Consulta.h"

#include <memory>

namespace kalvo::db {

class Transacao;

// A dataset read by a select. Rows are fetched into memory when it opens; posts and deletes
// are written back to one table by its key, through parameterised statements.
class ConsultaDados : public ConjuntoDados {
public:
    explicit ConsultaDados(Transacao& transacao, const QString& sql = {},
                           Consulta::Modo modo = Consulta::Modo::Parametros);
    ~ConsultaDados() override;

    // Closes the dataset; the parameter values given before are kept.
    void definirSql(const QString& sql, Consulta::Modo modo = Consulta::Modo::Parametros);
    const QString& sql() const noexcept;
    ConsultaDados& param(const QString& nome, const QVariant& valor);
    ConsultaDados& param(const QString& nome, const Valor& valor);
    ConsultaDados& paramMoeda(const QString& nome, Currency valor);
    QStringList nomesDosParametros() const;

    // Runs a statement that returns no rows; gives the rows it touched.
    qint64 executar();

    Transacao& transacao() const noexcept;
    // Writes go through this transaction (default: the one that reads).
    void definirTransacaoDeAtualizacao(Transacao* t) noexcept;
    // While set, the rows are read (open, refresh, the master's moves) in that transaction
    // instead: a read-only one already open sees what is committed and costs no start and no
    // end of a transaction of its own. Writes keep theirs. nullptr: back to the own.
    void lerNa(Transacao* t) noexcept;
    // The table and key columns the rows are written back to. Without it, the table is the one
    // the first column comes from and the key its primary key.
    void definirAtualizacao(const QString& tabela, const QStringList& chaves = {});

    // Lets go of the statement on the connection and keeps the rows; the next read or write
    // prepares it again.
    void ficarOffline() noexcept;
    bool offline() const noexcept;

protected:
    void lerDados(std::vector<DefinicaoCampo>& campos, std::vector<std::vector<Valor>>& linhas) override;
    void gravarFora(Gravacao g) override;

private:
    void decidirAtualizacao();

    struct Impl;
    std::unique_ptr<Impl> q_;
};

} // namespace kalvo::db
