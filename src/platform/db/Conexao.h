#pragma once

#include <QString>
#include <memory>

namespace Firebird {
class IAttachment;
class ITransaction;
} // namespace Firebird

namespace kalvo::db {

struct ParametrosConexao {
    QString servidor; // empty: embedded engine, the database is a local path
    int porta = 0;    // 0: the engine's default
    QString banco;    // path or alias on the server
    QString usuario = QStringLiteral("SYSDBA");
    QString senha;
    QString charset = QStringLiteral("UTF8");
    int tempoLimiteConexaoSeg = 0; // 0: the client's default

    // "host/port:path", "host:path" or the bare path for the embedded engine.
    QString textoDeConexao() const;
};

// One attachment to a database.
class Conexao {
public:
    Conexao();
    ~Conexao();
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    void conectar(const ParametrosConexao& p);
    void desconectar() noexcept;
    bool conectado() const noexcept;
    const ParametrosConexao& parametros() const noexcept;

    // Creates a new database (UTF8, dialect 3) and leaves this connection attached to it.
    void criarBanco(const ParametrosConexao& p, int tamanhoPagina = 8192);

    // Drops the attached database (the connection ends with it).
    void apagarBanco();

    Firebird::IAttachment* anexo() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

struct OpcoesTransacao {
    bool somenteLeitura = false;
    bool espera = true;        // wait for locks (else fail at once on a conflict)
    int tempoEsperaSeg = 0;    // with espera: 0 waits for ever
};

// A transaction on a connection; rolled back on destruction when still active.
class Transacao {
public:
    explicit Transacao(Conexao& conexao, OpcoesTransacao opcoes = {});
    ~Transacao();
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;

    void iniciar();
    void commit();
    void rollback() noexcept;
    bool ativa() const noexcept;

    Conexao& conexao() const noexcept { return conexao_; }
    Firebird::ITransaction* handle() const noexcept;

private:
    Conexao& conexao_;
    OpcoesTransacao opcoes_;
    Firebird::ITransaction* tr_ = nullptr;
};

} // namespace kalvo::db
