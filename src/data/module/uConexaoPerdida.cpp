/*
 * Brings a database connection back into a usable state after the server was lost and returned. A
 * loss turns automatic connection off and queues the release of the transactions tied to the dead
 * attachment; a new connection queues a check that rebuilds it completely if something dead is
 * still attached. Both steps run from zero-delay timers, after the event that reported the change,
 * so the owning thread needs a running event loop. Flags link the stages: whether the connection
 * is lost, whether the release succeeded and whether a full rebuild is due.
 */
#include "data/module/uConexaoPerdida.h"

#include "base/Excecoes.h"
#include "platform/db/Conexao.h"
#include "platform/db/ErroBanco.h"

#include <QTimer>

namespace kalvo {

// The deferred steps: a queued call is a single-shot timer, so it can be taken back.
struct TConexaoPerdida::Fila {
    QTimer liberar;
    QTimer conferir;
};

TConexaoPerdida::TConexaoPerdida(db::Conexao& AConexao, std::vector<db::Transacao*> ATransacoes, TRegistroQueda ARegistrar)
    : FConexao(AConexao), FTransacoes(std::move(ATransacoes)), FRegistrar(std::move(ARegistrar)),
      fila_(std::make_unique<Fila>())
{
    fila_->liberar.setSingleShot(true);
    fila_->conferir.setSingleShot(true);
    // The timer is also the context object, so destroying it drops the connection and the lambda
    // cannot run on a dead object. The lambdas keep the raw this pointer, so the object must stay
    // at one address.
    QObject::connect(&fila_->liberar, &QTimer::timeout, &fila_->liberar, [this] { Liberar(); });
    QObject::connect(&fila_->conferir, &QTimer::timeout, &fila_->conferir, [this] { Conferir(); });
}

// Defined here, where Fila is a complete type, because unique_ptr needs that to delete it.
TConexaoPerdida::~TConexaoPerdida() = default;

void TConexaoPerdida::AoPerder()
{
    // A repeated report must stop here: automatic connection is already off by then, and saving it
    // again would make FAutoConnect false and lose the real setting.
    if (FPerdida)
        return;
    FPerdida = true;
    FLiberada = false;
    // No new attempt from a dataset until the release is done.
    FAutoConnect = FConexao.conexaoAutomatica();
    FConexao.definirConexaoAutomatica(false);
    FRegistrar(1, QStringLiteral("conexao com o servidor perdida"),
               QStringLiteral("o AutoReconnect desistiu; a conexao se refaz na proxima ida ao banco"));
    fila_->liberar.start(0); // after the current event has finished
}

// Returns the collected errors, empty when all went well. One failed rollback does not stop the
// others, and transactions of other connections are skipped. The loop runs on a copy of the list,
// so a change to the member meanwhile does not disturb it.
QString TConexaoPerdida::SoltarTransacoes()
{
    QString erros;
    const auto transacoes = FTransacoes;
    for (db::Transacao* t : transacoes) {
        if (!t || &t->conexao() != &FConexao)
            continue;
        try {
            t->rollback(); // drops what is left of its dead physical transaction
        } catch (const std::exception& e) {
            erros += QStringLiteral("%1: %2; ").arg(QStringLiteral("transacao"), DetalheDaExcecao(e));
        }
    }
    return erros;
}

void TConexaoPerdida::Liberar()
{
    // If the connection came back first there is nothing left to release here; AoConectar then
    // restores automatic connection and orders the full rebuild.
    if (!FPerdida || FConexao.conectado())
        return;
    // Restores the saved setting on every way out, exceptions included. It is destroyed at the end
    // of the method, so automatic connection stays off while FAntesDeVoltar adjusts the
    // parameters.
    struct Restaurar {
        TConexaoPerdida& s;
        ~Restaurar() { s.FConexao.definirConexaoAutomatica(s.FAutoConnect); }
    } restaurar{*this};
    try {
        // Datasets of this layer keep their fetched rows and prepare again on the next
        // attachment: only the transactions hold anything of the dead one.
        const QString erros = SoltarTransacoes();
        // A partial release counts as none, so the next connection goes through a full rebuild. A
        // failure in FAntesDeVoltar is only logged and does not change this flag.
        FLiberada = erros.isEmpty();
        if (!erros.isEmpty())
            FRegistrar(1, QStringLiteral("conexao perdida: soltos da morta, com falha em parte"), erros);
        else
            FRegistrar(0, QStringLiteral("conexao perdida: datasets e transacoes soltos da morta"),
                       QStringLiteral("%1 transacoes").arg(FTransacoes.size()));
        if (FAntesDeVoltar && !FConexao.conectado()) {
            try {
                FAntesDeVoltar();
            } catch (const std::exception& e) {
                FRegistrar(1, QStringLiteral("conexao perdida: acertar os parametros da volta"), DetalheDaExcecao(e));
            }
        }
    } catch (const std::exception& e) {
        FRegistrar(2, QStringLiteral("falha ao soltar o que a conexao morta deixou"), DetalheDaExcecao(e));
    }
}

void TConexaoPerdida::AoConectar()
{
    // Connections made by Refazer itself are ignored, as are ordinary ones with no loss before
    // them.
    if (FRefazendo || !FPerdida)
        return;
    FPerdida = false;
    fila_->liberar.stop();
    if (!FLiberada)
        FConexao.definirConexaoAutomatica(FAutoConnect);
    // When the release did not finish, the new connection may still be mixed with remains of the
    // dead one, so it is rebuilt without probing first.
    FCicloObrigatorio = !FLiberada;
    FConferir = true;
    if (FLiberada)
        FRegistrar(0, QStringLiteral("servidor de volta"), QStringLiteral("conexao nova; o ExecSQL se confere depois desta operacao"));
    else
        FRegistrar(1, QStringLiteral("servidor de volta antes de soltar a conexao morta"),
                   QStringLiteral("esta operacao ainda pode falhar; a conexao se refaz inteira logo depois"));
    fila_->conferir.start(0);
}

bool TConexaoPerdida::TransacaoAberta() const
{
    for (db::Transacao* t : FTransacoes)
        if (t && &t->conexao() == &FConexao && t->ativa())
            return true;
    return false;
}

void TConexaoPerdida::Conferir()
{
    if (!FConferir)
        return;
    // Lost again before the check; the next AoConectar raises FConferir once more.
    if (!FConexao.conectado()) {
        FConferir = false;
        return;
    }
    // With a rebuild due, an open transaction is rolled back, as it began while the dead
    // attachment was still held. Without one it may be valid work, so the check is postponed until
    // no transaction is active. A failed rollback is only logged here, because Refazer tries to
    // release the transactions again.
    if (FCicloObrigatorio && TransacaoAberta()) {
        try {
            for (db::Transacao* t : FTransacoes)
                if (t && &t->conexao() == &FConexao && t->ativa())
                    t->rollback();
            FRegistrar(1, QStringLiteral("transacao que sobrou da volta desfeita"),
                       QStringLiteral("aberta por uma operacao que falhou com a conexao ainda presa a morta"));
        } catch (const std::exception& e) {
            FRegistrar(2, QStringLiteral("falha ao desfazer a transacao que sobrou da volta"), DetalheDaExcecao(e));
        }
    } else if (!FCicloObrigatorio && TransacaoAberta()) {
        fila_->conferir.start(IntervaloConferirMs); // a running write is never disturbed
        return;
    }
    FConferir = false;
    try {
        if (FCicloObrigatorio || ComandoMorto())
            Refazer();
    } catch (const std::exception& e) {
        FRegistrar(2, QStringLiteral("falha ao refazer a conexao depois da volta"), DetalheDaExcecao(e));
    }
}

// Runs an empty block that changes no data, just to see whether the command handle still works.
// Only a dead handle gives true; any other database error goes up to Conferir, which logs it and
// does not rebuild.
bool TConexaoPerdida::ComandoMorto()
{
    try {
        FConexao.executarImediato(QStringLiteral("EXECUTE BLOCK AS BEGIN END"));
        return false;
    } catch (const db::ErroBanco& e) {
        if (e.eh(db::TipoErroBanco::HandleMorto))
            return true; // the connection still holds a handle of the dead one
        throw;
    }
}

void TConexaoPerdida::Refazer()
{
    FRegistrar(0, QStringLiteral("refazendo a conexao inteira"),
               QStringLiteral("o fechamento que a camada de acesso pulou na queda (o comando do ExecSQL da morta)"));
    // Clears FRefazendo even when disconnecting or connecting throws; left set, it would make
    // AoConectar ignore every later return of the server.
    struct Marca {
        bool& f;
        explicit Marca(bool& x) : f(x) { f = true; }
        ~Marca() { f = false; }
    } marca(FRefazendo);
    const QString erros = SoltarTransacoes();
    // The connection is not closed while a transaction could not be released; the attempt ends
    // here with the error logged.
    if (!erros.isEmpty()) {
        FRegistrar(2, QStringLiteral("conexao nao refeita: transacao nao saiu"), erros);
        return;
    }
    FConexao.desconectar();
    if (!FConexao.conectado())
        FConexao.conectar();
    FCicloObrigatorio = false;
    FRegistrar(0, QStringLiteral("conexao refeita"), QStringLiteral("a conexao da volta substitui a da queda"));
}

} // namespace kalvo
