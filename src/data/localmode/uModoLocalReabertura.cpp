/*
 * Ends this process and starts the program again on the copy or on the server. The public variants
 * differ only in the switches they hand to ReabrirComChaves, which releases the instance lock,
 * launches the new process and then leaves through GarantirSaida and terminar.
 * TratarCopiaDesatualizada handles a copy that lacks migrations and reopens on the server, unless
 * the user closes or writes are still waiting in the copy. With a replaced environment terminar
 * may return, so the code after it must still be correct.
 */
#include "data/localmode/uModoLocal.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/localmode/uMarvestoCliente.h"
#include "data/localmode/uModoLocalEstado.h"
#include "platform/db/Conexao.h"
#include "platform/os/TravaInstancia.h"
#include "log/uLogOperacao.h"

#include <QProcess>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace kalvo {

using namespace modolocal;

namespace {

const QString kSqlPendentes = QStringLiteral("select count(*) from SYNC_LOCAL_TX where ESTADO = 'P'");

bool semResposta() { return est().amb.SemResposta ? est().amb.SemResposta() : TSentinelaConexao::SemResposta(); }

} // namespace

// Puts a limit on how long the exit may take. Without an answer from the server it ends at once;
// otherwise it returns, and the caller's normal exit has 10 seconds before the process is cut off.
void TModoLocal::GarantirSaida(const QString& motivo)
{
    try {
        if (semResposta()) {
            LogAviso(kArea, QStringLiteral("saida sem o servidor"),
                     motivo + QStringLiteral(": o processo termina sem a finalizacao (a camada de acesso seguraria o fechamento na rede)"));
            terminar(0);
            return;
        }
        if (est().amb.TerminarDepois) {
            est().amb.TerminarDepois(10000);
            return;
        }
        // Detached so that nobody has to join it: if the normal exit finishes first, the thread
        // dies with the process.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10000));
            // _exit skips destructors and the flushing of C streams, so the buffers are written
            // out here.
            std::fflush(nullptr);
            ::_exit(0);
        }).detach();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("saida garantida"), DetalheDaExcecao(e));
    }
}

// Old local-mode switches are removed before the new ones are added, or the new process could
// receive both /local and /servidor. For example, "/local /x" reopened on the server becomes "/x
// /servidor".
QStringList TModoLocal::ArgumentosDaReabertura(const QStringList& chaves)
{
    QStringList r;
    for (const QString& a : argumentos())
        if (!EhChaveDoModoLocal(a))
            r << a;
    for (const QString& c : chaves)
        if (!c.trimmed().isEmpty())
            r << c.trimmed();
    return r;
}

// ReabrirComChaves uses this text for its log; the launch itself receives the argument list.
// Quotes are added only around arguments that contain a space.
QString TModoLocal::LinhaDeComando(const QStringList& argumentos)
{
    QStringList partes;
    for (const QString& a : argumentos)
        partes << (a.contains(u' ') ? u'"' + a + u'"' : a);
    return partes.join(u' ').trimmed();
}

// Returns false only when the new process could not be started, and then this program still holds
// its turn and may go on. The order counts: release the lock, start, and only then hide the window
// and leave.
bool TModoLocal::ReabrirComChaves(const QStringList& chaves, const QString& mensagemDoLog, const QString& motivoDaSaida)
{
    auto& e = est();
    const QStringList args = ArgumentosDaReabertura(chaves);
    const QString exe = executavel();
    LogAviso(kArea, mensagemDoLog, nomeDoExecutavel() + u' ' + LinhaDeComando(args));
    // The new instance must be able to take the single-instance lock.
    if (e.travaPrograma)
        e.travaPrograma->Liberar();
    QString erro;
    bool iniciou = false;
    if (e.amb.Iniciar)
        iniciou = e.amb.Iniciar(exe, args, PastaDoPrograma(), erro);
    else {
        QProcess p;
        p.setProgram(exe);
        p.setArguments(args);
        p.setWorkingDirectory(PastaDoPrograma());
        iniciou = p.startDetached();
        if (!iniciou)
            erro = p.errorString();
    }
    if (!iniciou) {
        LogErro(kArea, QStringLiteral("a reabertura falhou"), erro);
        // Still this program's turn: hold the lock again so no second copy starts beside it.
        if (e.travaPrograma)
            e.travaPrograma->Tomar(NomeDaTravaDoPrograma(exe));
        return false;
    }
    if (e.amb.EsconderJanela)
        e.amb.EsconderJanela();
    // The time limit is set before the normal exit begins, because that exit is the step that
    // could hang.
    GarantirSaida(motivoDaSaida);
    terminar(0);
    return true;
}

bool TModoLocal::ReabrirPrograma(bool naCopia)
{
    return naCopia ? ReabrirComChaves({QStringLiteral("/local")}, QStringLiteral("reabrindo na copia"), QStringLiteral("reabrir na copia"))
                   : ReabrirComChaves({QStringLiteral("/servidor")}, QStringLiteral("reabrindo no servidor"),
                                      QStringLiteral("reabrir no servidor"));
}

bool TModoLocal::ReabrirParaFecharCaixa(int lote)
{
    return ReabrirComChaves({QStringLiteral("/servidor"), QStringLiteral("/fecharcaixa=%1").arg(lote)},
                            QStringLiteral("reabrindo no servidor para fechar o caixa"),
                            QStringLiteral("reabrir no servidor para fechar"));
}

// Passes no switch, and the old ones are filtered out, so the new process starts without being
// told which side to open.
bool TModoLocal::VoltarParaCopia()
{
    return ReabrirComChaves({}, QStringLiteral("voltando a copia"), QStringLiteral("voltar a copia"));
}

// Takes one of two paths. For a copy that is not permanent, or when /local was given, the user
// chooses between closing and opening on the server. For a permanent copy it sends what is
// pending, requests a new copy and reopens on the server.
void TModoLocal::TratarCopiaDesatualizada(int faltam)
{
    auto& e = est();
    const QString area = QStringLiteral("copia desatualizada");
    LogErro(kArea, area,
            QStringLiteral("faltam %1 migracao(oes) do livro deste executavel na copia: o caixa nao abre por ela").arg(faltam));
    if (!CopiaPermanente() || TemChave(QStringLiteral("local"))) {
        // With no way to ask, the answer is to close.
        const bool fechar = !e.amb.Confirmar
            || e.amb.Confirmar(QStringLiteral("Sem o servidor"),
                               QStringLiteral("A cópia do banco deste computador é de uma versão anterior a este sistema, e o caixa "
                                              "não abre por ela.")
                                   + kDuasLinhas + QStringLiteral("Com o servidor no ar, o sistema abre por ele."),
                               QStringLiteral("Fechar"), QStringLiteral("Abrir pelo servidor"));
        if (!fechar)
            ReabrirPrograma(false);
        // Reached when the user closes, and also when reopening failed: the program must not
        // continue on this copy.
        terminar(0);
        return;
    }
    const QString pasta = PastaDoPrograma();
    try {
        auto c = conectarNaCopia();
        if (e.papel == QLatin1String("C")) {
            const qint64 inicio = relogio();
            // Gives pending writes up to 20 seconds to leave. It counts only state P, while the
            // test after it counts P and C: with no P and two C there is no wait, and the two
            // still stop the process below.
            while (ContarNaCopia(*c, kSqlPendentes) > 0 && relogio() - inicio < 20000) {
                AcordarMarvesto(pasta);
                Esperar(500);
            }
        }
        const int fora = ContarNaCopia(*c, kSqlFila);
        // These writes have not reached the server yet, so a new copy is not requested while any
        // remain.
        if (fora > 0) {
            c->desconectar();
            LogAviso(kArea, area, QStringLiteral("%1 gravacao(oes) da copia ainda fora do servidor: o caixa nao abre pelo servidor agora").arg(fora));
            mostrarAviso(QStringLiteral("Sistema atualizado"),
                         QStringLiteral("O sistema foi atualizado e este computador vai receber uma cópia nova do banco, mas ainda "
                                        "há vendas dele que não chegaram ao servidor.")
                             + kDuasLinhas
                             + QStringLiteral("Confira se o servidor está no ar e abra o sistema de novo em alguns instantes. Se "
                                              "continuar assim, chame o suporte."));
            GarantirSaida(QStringLiteral("Sistema atualizado"));
            terminar(0);
            return;
        }
        PedirAoMarvesto(*c, QStringLiteral("E"));
        // The request is committed and the connection closed before the other program is woken to
        // act on it.
        c->desconectar();
        AcordarMarvesto(pasta);
        LogAviso(kArea, area, QStringLiteral("copia nova pedida; o caixa abre pelo servidor ate ela ficar pronta"));
    } catch (const std::exception& x) {
        LogErro(kArea, QStringLiteral("pedir a copia nova"), MensagemDe(x));
    }
    // Also reached when requesting the new copy failed: the error is logged and the program still
    // leaves the outdated copy. The line after it ends the process if the reopening did not.
    ReabrirPrograma(false);
    terminar(0);
}

} // namespace kalvo
