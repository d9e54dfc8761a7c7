#pragma once

#include "platform/db/Valor.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace kalvo::db {

class Conexao;
struct OpcoesTransacao;
class Transacao;

// A column of a result, as the engine describes it.
struct InfoCampo {
    QString nome;   // the alias, upper case
    QString tabela; // the table it comes from (empty for expressions)
    QString origem; // the column of that table
    TipoCampo tipo = TipoCampo::Texto;
    int tamanho = 0; // characters of a text column, bytes of a binary one
    int escala = 0;  // decimal exponent of a NUMERIC column (-2: cents)
    bool anulavel = true;
};

// A parameterised statement. Parameters are ":NAME" markers (or "?" positional);
// values are bound by name or position and converted to what the statement expects.
// The statement is prepared once and run again with new values while the attachment lives.
class Consulta {
public:
    enum class Modo { Parametros, Bruto }; // Bruto: the text goes as it is (PSQL bodies)

    Consulta(Transacao& transacao, const QString& sql, Modo modo = Modo::Parametros);
    ~Consulta();
    Consulta(const Consulta&) = delete;
    Consulta& operator=(const Consulta&) = delete;

    // Binds a value to every marker of that name. Throws on an unknown name.
    Consulta& param(const QString& nome, const QVariant& valor);
    Consulta& param(const QString& nome, const Valor& valor);
    Consulta& paramDecimal(const QString& nome, qint64 escalado, int escala);
    Consulta& paramMoeda(const QString& nome, Currency valor);
    Consulta& param(int posicao, const QVariant& valor); // from 0
    Consulta& param(int posicao, const Valor& valor);
    QStringList nomesDosParametros() const; // one per marker, upper case; empty for "?"

    // Runs it; rows of a select (or of RETURNING) are fetched into memory.
    // Every marker must have been bound.
    void executar();

    int quantidadeDeLinhas() const noexcept;
    bool vazia() const noexcept { return quantidadeDeLinhas() == 0; }
    const std::vector<Valor>& linha(int i) const;
    // Hands the fetched rows over (the result is left empty).
    std::vector<std::vector<Valor>> tomarLinhas();
    // Current row cursor over the fetched rows.
    bool eof() const noexcept;
    void proximo() noexcept;
    const Valor& campo(const QString& nome) const;
    const Valor& campo(int coluna) const;
    int indiceDoCampo(const QString& nome) const; // -1 when absent
    QStringList nomesDosCampos() const;
    const std::vector<InfoCampo>& infoDosCampos() const noexcept;
    qint64 linhasAfetadas() const noexcept;
    // The rows a write touched are asked of the server only when linhasAfetadas wants them
    // (the question is a round trip of its own after each execution). Only the count waits:
    // the write still runs at its own executar() and its failure (a constraint, a lock) is
    // raised there, since the engine's client defers nothing of a write, only the fetches of a
    // select. The stock writes rely on that.
    Consulta& contarLinhasSoQuandoPedidas();
    const QString& sql() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One value: the first column of the first row of a parameterised query (null when there is no
// row); ligar binds the parameters. In the caller's transaction:
Valor LerValor(Transacao& transacao, const QString& sql, const std::function<void(Consulta&)>& ligar = {});
// in a read-only transaction of its own, ended before it returns:
Valor LerValor(Conexao& conexao, const QString& sql, const std::function<void(Consulta&)>& ligar = {});
// the same in a transaction of its own with those options:
Valor LerValor(Conexao& conexao, const QString& sql, const std::function<void(Consulta&)>& ligar,
               const OpcoesTransacao& opcoes);

// True when reads of the transaction wait for a row that a transaction still running changed
// (read committed without record versions, as the engine reports it): servers that read with
// statement-level consistency give every read committed transaction that mode instead.
bool LeituraEsperaPendentes(Transacao& transacao);

} // namespace kalvo::db
