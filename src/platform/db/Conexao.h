#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace Firebird {
class IAttachment;
class ITransaction;
} // namespace Firebird

namespace kalvo::db {

class Conexao;
class ErroBanco;
class Transacao;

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

// What the layer does after a connection went away in the middle of a call.
enum class AcaoRecuperacao {
    Padrao,         // the layer's own series: a few attempts with a pause between them
    Falhar,         // give up: the connection is lost and the call fails with its error
    Repetir,        // attach again now
    FecharAbortar,  // give up and end the call silently (EAbort)
    OfflineAbortar, // the same: fetched rows stay in memory either way
};

// Told of every attempt to bring a lost connection back, and of how the episode ended.
class RecuperacaoConexao {
public:
    virtual ~RecuperacaoConexao() = default;
    // Before each attempt. `acao` comes in as Padrao on the first attempt of an episode and as
    // the action of the previous attempt afterwards; the layer never makes more attempts than
    // Conexao::tentativasDeReconexao().
    virtual void recuperar(Conexao& conexao, const ErroBanco& erro, AcaoRecuperacao& acao) = 0;
    virtual void restaurada(Conexao&) {}
    virtual void perdida(Conexao&) {}
};

enum class ModoCancelamento {
    Interromper, // the running statement fails with a cancellation error; the attachment lives on
    Abortar,     // the attachment is cut on the client side: frees a call blocked on a frozen server
};

// Cancels the call running on a connection. The one operation that may be used from another
// thread than the connection's; it outlives the connection and then cancels nothing.
class CanceladorConexao {
public:
    CanceladorConexao() = default;
    // False when there is no open attachment or the engine refused.
    bool cancelar(ModoCancelamento modo = ModoCancelamento::Abortar) const noexcept;
    bool conectado() const noexcept;

    struct Estado;

private:
    friend class Conexao;
    explicit CanceladorConexao(std::shared_ptr<Estado> e) : estado_(std::move(e)) {}
    std::shared_ptr<Estado> estado_;
};

namespace detalhe {
// A transaction or a prepared statement of a connection: it lets go of its engine handles
// when the attachment ends or dies.
class Dependente {
public:
    virtual void soltar(bool anexoVivo) noexcept = 0;

protected:
    ~Dependente() = default;
};
} // namespace detalhe

// One attachment to a database. Used from one thread; only cancelador() crosses threads.
// The connection must outlive its transactions and statements.
class Conexao {
public:
    Conexao();
    ~Conexao();
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    void conectar(const ParametrosConexao& p);
    void conectar(); // with the parameters already given
    void definirParametros(const ParametrosConexao& p);
    void desconectar() noexcept;
    bool conectado() const noexcept;
    const ParametrosConexao& parametros() const noexcept;

    // Creates a new database (UTF8, dialect 3) and leaves this connection attached to it.
    void criarBanco(const ParametrosConexao& p, int tamanhoPagina = 8192);

    // Drops the attached database (the connection ends with it).
    void apagarBanco();

    // Reconnection: when a call finds the connection gone, attach again (asking the recovery
    // handler before each attempt) and, when the call can safely run again (it had the
    // transaction to itself, or only reads), run it. Each attempt waits up to the connect
    // time-out of the parameters: without one, a server that took the socket and froze holds it.
    bool reconexaoAutomatica() const noexcept;
    void definirReconexaoAutomatica(bool ligada) noexcept;
    int tentativasDeReconexao() const noexcept;
    void definirTentativasDeReconexao(int n) noexcept;
    int intervaloDeReconexaoMs() const noexcept;
    void definirIntervaloDeReconexaoMs(int ms) noexcept;
    void definirRecuperacao(std::shared_ptr<RecuperacaoConexao> r);
    RecuperacaoConexao* recuperacao() const noexcept;

    // Automatic connect: a transaction or statement on a closed connection connects first
    // (with the events), instead of failing.
    bool conexaoAutomatica() const noexcept;
    void definirConexaoAutomatica(bool ligada) noexcept;

    // The connection went away and was not brought back (until the next connect).
    bool perdida() const noexcept;

    // Events. antesDeConectar may refuse by throwing; aoRestaurar runs inside the call that
    // found the connection gone, and what it throws leaves through that call; aoErro sees every
    // engine failure before it is thrown and may replace its operator text.
    std::function<void(Conexao&)> antesDeConectar;
    std::function<void(Conexao&)> depoisDeConectar;
    std::function<void(Conexao&)> aoPerder;
    std::function<void(Conexao&)> aoRestaurar;
    std::function<void(Conexao&, const QString& iniciador, ErroBanco& erro)> aoErro;
    // Before every physical attach (connects and reconnection attempts); may refuse by throwing.
    std::function<void(const ParametrosConexao&)> antesDeAnexar;

    CanceladorConexao cancelador() const;

    // A statement run without preparation, in the transaction given or in one of its own.
    void executarImediato(const QString& sql, Transacao* transacao = nullptr);

    // The default transaction and its nesting (a nested start is a savepoint).
    void definirTransacaoPadrao(Transacao* t) noexcept;
    Transacao* transacaoPadrao() const noexcept;
    void iniciarTransacao();
    void confirmarTransacao();
    void desfazerTransacao();
    bool emTransacao() const noexcept;

    // While above 0, every transaction that starts on this connection waits for a row changed by
    // a transaction still running (no record versions, lock wait of that many seconds), whatever
    // its own options: a read then tells how a write in flight ended. 0 turns it off.
    void definirEsperaPorPendentes(int segundos) noexcept;
    int esperaPorPendentes() const noexcept;

    // Statements run on this connection (prepared and immediate), for measurements.
    quint64 comandosExecutados() const noexcept;
    void contarComando() noexcept;

    // Changes at every physical attach: prepared handles of an older one are useless.
    quint64 geracao() const noexcept;
    Firebird::IAttachment* anexo() const noexcept;

    // For the layer's own objects.
    Firebird::IAttachment* anexoParaUso();
    // After a failed call: when the failure means the connection is gone, lets go of it and,
    // with reconnection on, attaches again. True when a new attachment is in place.
    bool recuperarDe(ErroBanco& e);
    // Hands the failure to aoErro (which may rewrite it); never throws.
    void avisarErro(const QString& iniciador, ErroBanco& e) noexcept;
    void registrar(detalhe::Dependente* d);
    void desregistrar(detalhe::Dependente* d) noexcept;

private:
    void abrir(bool criando, int tamanhoPagina);
    void anexarFisico(bool criando, int tamanhoPagina);
    void soltarFisico(bool anexoVivo) noexcept;
    void declararPerdida(ErroBanco& e);

    struct Impl;
    std::unique_ptr<Impl> d;
};

struct OpcoesTransacao {
    bool somenteLeitura = false;
    bool espera = true;     // wait for locks (else fail at once on a conflict)
    int tempoEsperaSeg = 0; // with espera: 0 waits for ever
    // A transaction that a statement had to start ends with that statement: committed after
    // it, undone when it fails.
    bool encerrarSozinha = false;
    // A row that a transaction still running has changed is waited for instead of read as it
    // was before (no record versions): a read then tells how that transaction ended.
    bool esperarPendentes = false;

    // Reads and writes of the screens: read committed, waits up to 5 s for a locked row.
    static OpcoesTransacao Gravacao();
    // Lookups and lists: read committed, read only.
    static OpcoesTransacao Leitura();
    // Short writes that retry by themselves: a locked row fails at once.
    static OpcoesTransacao SemEspera();
    // The check of a write whose commit got no answer: read only, waits up to 5 s for a commit
    // of that write still under way on the server.
    static OpcoesTransacao Conferencia();
};

// A transaction on a connection; rolled back on destruction when still active.
class Transacao : private detalhe::Dependente {
public:
    explicit Transacao(Conexao& conexao, OpcoesTransacao opcoes = {});
    ~Transacao();
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;

    void iniciar();
    void commit();
    void rollback() noexcept;
    bool ativa() const noexcept;

    // Nested levels: the first start opens the transaction, each further one a savepoint;
    // confirming or undoing a level touches only that level.
    void iniciarNivel();
    void confirmarNivel();
    void desfazerNivel();
    int nivel() const noexcept { return nivel_; }

    void executarImediato(const QString& sql);

    const OpcoesTransacao& opcoes() const noexcept { return opcoes_; }
    void definirOpcoes(const OpcoesTransacao& o) noexcept { opcoes_ = o; }
    Conexao& conexao() const noexcept { return conexao_; }
    Firebird::ITransaction* handle() const noexcept;

    // For statements: starts the transaction when it is not active (true when this call did)
    // and ends it after the statement as the options say.
    bool iniciarParaComando();
    void encerrarComando(bool iniciou, bool deuCerto);

private:
    void soltar(bool anexoVivo) noexcept override;
    void iniciarFisica();
    void imediato(const QString& sql);

    Conexao& conexao_;
    OpcoesTransacao opcoes_;
    Firebird::ITransaction* tr_ = nullptr;
    int nivel_ = 0;         // 0: not active or started by a statement
    bool sozinha_ = false;  // started by a statement
};

// Runs passo as one level of tr: it enters whole or is undone (the whole transaction when even
// the undo fails), and the failure goes on to the caller.
template <typename F>
void EmUmNivel(Transacao& tr, F&& passo)
{
    tr.iniciarNivel();
    try {
        passo();
        tr.confirmarNivel();
    } catch (...) {
        try {
            tr.desfazerNivel();
        } catch (...) {
            tr.rollback();
        }
        throw;
    }
}

} // namespace kalvo::db
