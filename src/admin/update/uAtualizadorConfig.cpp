/*
 * Links the updater to the database: it reads the update address from CONFIG and records a
 * computer's program version in VENDAS_TERMINAIS. InstalarAtualizadorConfig binds both paths, and
 * each begins by requiring a connected central connection. The address path copies the connection
 * parameters first and returns a reading that opens its own connection later. The version path
 * writes directly, or, when the program works on the local copy, polls from a pool task until the
 * server answers, the time runs out or the application quits. Both writes end in the same update
 * statement.
 */
#include "admin/update/uAtualizadorConfig.h"

#include "admin/update/uAtualizador.h"
#include "base/Computador.h"
#include "base/Excecoes.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <memory>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Atualizacao");
// A pause of 2000 ms is slept in 20 steps of 100 ms, so a quitting program is noticed after about
// one step.
constexpr int kIntervaloMs = 2000;
constexpr int kPassoMs = 100;
constexpr qint64 kDesistirMs = 120000;
constexpr int kTamanhoVersao = 40; // VENDAS_TERMINAIS.VERSAO_EXE

// The computer's row is found whatever case its name was stored in.
void GravarVersao(db::Conexao& conexao, const QString& versao, const QString& computador)
{
    db::Transacao t(conexao, db::OpcoesTransacao::Gravacao());
    t.iniciar();
    // Only an existing row is updated: for a computer name with no row the statement changes
    // nothing and the commit still goes through. A longer version text is cut to its first 40
    // characters.
    db::Consulta q(t, QStringLiteral("update VENDAS_TERMINAIS set VERSAO_EXE = :V, DATA_VERSAO_EXE = :D "
                                     "where upper(NOME) = upper(:N)"));
    q.param(QStringLiteral("V"), versao.left(kTamanhoVersao))
        .param(QStringLiteral("D"), QDateTime::currentDateTime())
        .param(QStringLiteral("N"), computador);
    q.executar();
    t.commit();
}

QString Computador(const TAmbienteAtualizadorConfig& a)
{
    // A bound function's answer is taken as it is, even when empty.
    return a.Computador ? a.Computador() : NomeDoComputador();
}

} // namespace

std::function<QString()> PrepararLeituraDaUrl(const TAmbienteAtualizadorConfig& aAmbiente)
{
    db::Conexao* central = aAmbiente.Central ? aAmbiente.Central() : nullptr;
    if (!central || !central->conectado())
        return [] { return QString(); };
    // Copied here because the returned reading may run on another thread, where the central
    // connection must not be touched.
    const db::ParametrosConexao parametros = central->parametros();
    const auto acertar = aAmbiente.Acertar;
    return [parametros, acertar]() -> QString {
        try {
            // A fresh copy for each reading, so Acertar always adjusts the original parameters, at
            // the moment of the reading rather than when it was prepared.
            db::ParametrosConexao p = parametros;
            if (acertar)
                acertar(p);
            db::Conexao c;
            c.definirReconexaoAutomatica(false);
            c.conectar(p);
            const db::Valor v = db::LerValor(c, QStringLiteral("select first 1 FTP_SERVIDOR from CONFIG"));
            c.desconectar();
            return v.comoTexto().trimmed();
        } catch (const std::exception& e) {
            LogErro(kArea, QStringLiteral("ler url"), MensagemDaExcecao(e));
        } catch (...) {
            LogErro(kArea, QStringLiteral("ler url"), QStringLiteral("falha desconhecida"));
        }
        // A failed reading gives the same empty text as a blank address; only the log tells them
        // apart.
        return {};
    };
}

void GravarVersaoDoTerminal(const QString& aVersao, const TAmbienteAtualizadorConfig& aAmbiente)
{
    db::Conexao* central = aAmbiente.Central ? aAmbiente.Central() : nullptr;
    if (!central || !central->conectado())
        return;
    // With CopiaPermanente unbound, the version goes straight to the central connection.
    if (aAmbiente.CopiaPermanente && aAmbiente.CopiaPermanente()) {
        GravarVersaoNoServidor(aVersao, aAmbiente);
        return;
    }
    GravarVersao(*central, aVersao, Computador(aAmbiente));
}

void GravarVersaoNoServidor(const QString& aVersao, const TAmbienteAtualizadorConfig& aAmbiente)
{
    QString computador;
    try {
        // Resolved before the task starts, so the task receives a plain text; a failure ends here
        // in the log instead of reaching the caller.
        computador = Computador(aAmbiente);
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("versao no servidor"), DetalheDaExcecao(e));
        return;
    }
    // Shared by the quit handler and the pool task, so the flag outlives whichever of them
    // finishes first.
    auto parar = std::make_shared<std::atomic_bool>(false);
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(
            app, &QCoreApplication::aboutToQuit, app, [parar] { *parar = true; }, Qt::SingleShotConnection);
    QThreadPool::globalInstance()->start([aVersao, computador, aAmbiente, parar] {
        GravarVersaoNoServidorAgora(aVersao, computador, aAmbiente, parar.get());
    });
}

void GravarVersaoNoServidorAgora(const QString& aVersao, const QString& aComputador,
                                 const TAmbienteAtualizadorConfig& aAmbiente, const std::atomic_bool* aParar)
{
    QElapsedTimer relogio;
    relogio.start();
    const auto tick = [&]() -> qint64 { return aAmbiente.Tick ? aAmbiente.Tick() : relogio.elapsed(); };
    const auto parando = [aParar] { return aParar && aParar->load(); };
    try {
        // Only differences from this start are used, so a bound Tick may count from any origin.
        const qint64 inicio = tick();
        for (;;) {
            // Tested before each probe, which also catches a quit during the pause. Once the
            // server has answered, the write is no longer interrupted.
            if (parando()) {
                LogInfo(
                    kArea, QStringLiteral("versao no servidor"),
                    QStringLiteral("o programa fechou antes de o servidor responder: fica para a proxima abertura"));
                return;
            }
            // An unbound ServidorResponde counts as no answer, so the loop runs until the limit or
            // the quit.
            if (aAmbiente.ServidorResponde && aAmbiente.ServidorResponde()) {
                // Asked only after the server answers, so the description is the one in force
                // then, not at start-up. With none published, the wait ends without a write.
                const std::optional<db::ParametrosConexao> p =
                    aAmbiente.ConexaoPublicada ? aAmbiente.ConexaoPublicada() : std::nullopt;
                if (p) {
                    db::Conexao c;
                    c.definirReconexaoAutomatica(false);
                    c.conectar(*p);
                    GravarVersao(c, aVersao, aComputador);
                    c.desconectar();
                    LogInfo(kArea, QStringLiteral("versao no servidor"), aVersao);
                }
                return;
            }
            // Comes after the probe, so a server that answers late, say on a poll at 121000 ms, is
            // still written to.
            if (tick() - inicio > kDesistirMs) {
                LogAviso(kArea, QStringLiteral("versao no servidor"),
                         QStringLiteral("o servidor nao respondeu em 2 min: fica para a proxima abertura"));
                return;
            }
            if (aAmbiente.Dormir) {
                aAmbiente.Dormir(kIntervaloMs);
            } else {
                // In short steps: the program's exit must not wait out the pause.
                for (int ms = 0; ms < kIntervaloMs && !parando(); ms += kPassoMs)
                    QThread::msleep(kPassoMs);
            }
        }
    } catch (const std::exception& e) {
        // Nothing may escape: on a pool thread an uncaught exception would end the whole program.
        LogAviso(kArea, QStringLiteral("versao no servidor"), DetalheDaExcecao(e));
    } catch (...) {
        LogAviso(kArea, QStringLiteral("versao no servidor"), QStringLiteral("falha desconhecida"));
    }
}

void InstalarAtualizadorConfig(TAmbienteAtualizadorConfig aAmbiente)
{
    TLigacoesAtualizador& l = LigacoesAtualizador();
    // Both bindings hold their own copy of the environment, so what its functions refer to must
    // live as long as the bindings do.
    l.PrepararEndereco = [aAmbiente] { return PrepararLeituraDaUrl(aAmbiente); };
    l.GravarVersao = [aAmbiente](const QString& versao) { GravarVersaoDoTerminal(versao, aAmbiente); };
}

} // namespace kalvo
