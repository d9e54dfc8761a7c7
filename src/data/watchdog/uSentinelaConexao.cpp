/*
 * Runs the connection watchdog and turns its readings into texts for the user. TSentinela::Iniciar
 * fills the shared Nucleo, then starts a probe thread, a screen watcher thread and a one-second
 * timer; each thread holds its own share of the Nucleo, so it can outlive the TSentinela. The
 * values exchanged between threads are guarded by trava, while the subscriber list has no lock and
 * belongs to the thread that runs Tique. Encerrar stops everything in a fixed order with limited
 * waits. TSentinelaConexao and TSentinelaDados pass their calls on to one global instance.
 */
#include "data/watchdog/uSentinelaConexao.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/connection/uConfigConexao.h"
#include "data/connection/uNoComputador.h"
#include "data/watchdog/uPainelTerminal.h"
#include "data/watchdog/uSentinelaNucleo.h"
#include "platform/db/Conexao.h"
#include "log/uLogOperacao.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace kalvo {

using namespace sentinela;

namespace {

// The login session of the process (Windows' session number), 0 when unavailable.
int SessaoDoProcesso()
{
    // On Linux a process without a login session reads 4294967295 here. The range test rejects it,
    // as it does not fit the int column value, and the environment variable is tried instead.
    QFile f(QStringLiteral("/proc/self/sessionid"));
    if (f.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const qint64 v = QString::fromLatin1(f.readAll()).trimmed().toLongLong(&ok);
        if (ok && v >= 0 && v < 0x7FFFFFFF)
            return int(v);
    }
    bool ok = false;
    // A session name that is not a plain number, such as "c2", fails the conversion and gives 0.
    const int v = qEnvironmentVariable("XDG_SESSION_ID").toInt(&ok);
    return ok && v >= 0 ? v : 0;
}

} // namespace

// The code stored in SYNC_QUEDA.MOTIVO. Every motive other than the two named, mqNenhum included,
// is written as SEM_RESPOSTA.
QString CodigoDoMotivo(TMotivoQueda motivo)
{
    switch (motivo) {
    case mqRecusada:
        return QStringLiteral("RECUSADA");
    case mqBanco:
        return QStringLiteral("BANCO");
    default:
        return QStringLiteral("SEM_RESPOSTA");
    }
}

int FalhasPorDemora(qint64 ms)
{
    // Up to 3000 ms counts as no failure; above that, one failure plus one for each full 2000 ms
    // more. 3001 gives 1, 5000 gives 2 and 7500 gives 3, because the integer division drops the
    // rest.
    return ms <= 3000 ? 0 : int(1 + (ms - 3000) / 2000);
}

QString TextoDoEstadoServidor(const TLeituraServidor& l)
{
    switch (l.Estado) {
    case esVerificando:
        return QStringLiteral("Conferindo o servidor");
    case esConectado:
        return QStringLiteral("Servidor conectado");
    case esLento:
        return QStringLiteral("Servidor lento");
    case esInstavel:
        return QStringLiteral("Conexão instável");
    case esSemServidor:
        return QStringLiteral("Sem servidor desde ") + l.Desde.toString(QStringLiteral("hh:mm"));
    // States without a text, such as esLocal, give an empty string, so the caller must be ready to
    // show nothing.
    default:
        return {};
    }
}

QString ExplicacaoDoEstadoServidor(const TLeituraServidor& l)
{
    switch (l.Estado) {
    case esVerificando:
        return QStringLiteral("O sistema está conferindo a conexão com o banco do servidor.");
    case esConectado:
        return QStringLiteral("O banco do servidor respondeu em %1 ms (conferido a cada 2 s).").arg(l.LatenciaMs);
    case esLento:
        return QStringLiteral("O banco do servidor levou %1 ms para responder. Com o servidor lento, cada operação "
                              "demora mais.")
            .arg(l.LatenciaMs);
    case esInstavel:
        return QStringLiteral("Uma conferência do servidor ficou sem resposta às ") + Hora(l.Desde)
            + QStringLiteral(". Se acontecer de novo, o indicador passa a mostrar \"Sem servidor\".");
    case esSemServidor: {
        QString s;
        if (l.Motivo == mqRecusada)
            s = QStringLiteral("O computador do servidor responde, mas o Firebird não aceita a conexão: o serviço do "
                               "banco pode estar parado.");
        else if (l.Motivo == mqBanco)
            s = QStringLiteral("O servidor aceita a conexão, mas o banco não respondeu à consulta.");
        else
            s = QStringLiteral("O computador do servidor não responde: pode ser a rede, a VPN ou o servidor desligado.");
        // Left out when the server has not answered since the program started, as there is no time
        // to show.
        if (l.UltimaResposta.isValid())
            s += QStringLiteral("\r\nÚltima resposta do servidor às ") + Hora(l.UltimaResposta) + QStringLiteral(".");
        // The count dates from the last time the database could be asked, so its time is shown
        // with it. Abertos > 0 also avoids a sentence about 0 of 0 computers.
        if (l.ContagemEm.isValid() && l.Abertos > 0)
            s += QStringLiteral("\r\nÀs %1, %2 de %3 computadores com o sistema aberto estavam conectados.")
                     .arg(l.ContagemEm.toString(QStringLiteral("hh:mm")))
                     .arg(l.Conectados)
                     .arg(l.Abertos);
        return s;
    }
    default:
        return {};
    }
}

TAmbienteSentinela TAmbienteSentinela::Real()
{
    TAmbienteSentinela a;
    a.Tick = [] {
        // The added 1 keeps the tick from being 0, a value that the callers use for "not yet" or
        // "at once", as in ultimoCertificado and FUltimaBatida. The steady clock does not jump
        // when the computer's time is changed.
        return quint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count())
            + 1;
    };
    a.Agora = [] { return QDateTime::currentDateTime(); };
    a.Bater = [](const QString& host, int porta, int prazoMs) { return kalvo::BaterNaPorta(host, porta, prazoMs); };
    a.LerDescricao = [](TConfigConexao& c) {
        CarregarConfigConexao(PastaDoPrograma(), c);
        return ConfigCarregada(c);
    };
    return a;
}

// The main-thread timer object.
class TRelogioSentinela : public QObject {
public:
    // The timer starts in the constructor and fires through the event loop of the thread that
    // creates the object, so tique_ must be usable from then on.
    explicit TRelogioSentinela(std::function<void()> tique) : tique_(std::move(tique))
    {
        timer_.setInterval(1000);
        // With this as context object, Qt drops the connection when the clock is destroyed.
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tique(this); });
        timer_.start();
    }
    void Tique(QObject* /*Sender*/) { tique_(); }
    void Parar() { timer_.stop(); }

private:
    std::function<void()> tique_;
    QTimer timer_;
};


// The copy is made before the flags are cleared, so the caller receives them as they stood and no
// other thread can set one in between. The latency lives in leitura and is added under the same
// lock.
TValoresPainel TSentinela::Nucleo::CopiarValores(bool tomar)
{
    std::lock_guard<std::mutex> g(trava);
    TValoresPainel v = valores;
    v.LatenciaMs = leitura.LatenciaMs;
    if (tomar) {
        valores.PedidoDeBatida = false;
        valores.CertAReportar = false;
        valores.NfceAReportar = false;
    }
    return v;
}

void TSentinela::Nucleo::DevolverAReportar(bool cert, bool nfce)
{
    std::lock_guard<std::mutex> g(trava);
    // Combined with "or" and not assigned: the main thread may have flagged a newer value while
    // the heartbeat was failing, and that flag must not be lost. The retry then copies the newest
    // values.
    valores.CertAReportar = valores.CertAReportar || cert;
    valores.NfceAReportar = valores.NfceAReportar || nfce;
}

void TSentinela::Nucleo::DefinirContagem(int conectados, int abertos)
{
    // The clock is a replaceable function, so it is called before the lock is taken.
    const QDateTime agora = amb.Agora();
    std::lock_guard<std::mutex> g(trava);
    leitura.Conectados = conectados;
    leitura.Abertos = abertos;
    leitura.ContagemEm = agora;
}

// One beat of the main-thread timer: stamps the screen heartbeat, reads the certificate when it is
// due and hands a changed server reading to the subscribers.
void TSentinela::Nucleo::Tique()
{
    // Stamped ahead of the early returns, so each tick shows that the main thread is still
    // handling its events, even with no subscriber.
    batimentoTela.store(Tick());
    if (QCoreApplication::closingDown())
        return;
    TLerCertificado ler;
    {
        // The reader is copied under the lock and called outside it, so a slow certificate read
        // does not block the probe thread.
        std::lock_guard<std::mutex> g(trava);
        ler = leitor;
    }
    const quint64 agora = Tick();
    if (ler && iniciado && (ultimoCertificado == 0 || agora - ultimoCertificado >= kIntervaloCertificadoMs)) {
        // Set before the call, so a reader that fails or throws is tried again after the interval
        // and not on each one-second tick.
        ultimoCertificado = agora;
        try {
            QDateTime vence;
            QString origem;
            if (ler(vence, origem)) {
                std::lock_guard<std::mutex> g(trava);
                // Flags just a change; the same certificate read again causes no database write.
                // The flag does not ask for a heartbeat, it travels with the next one that is due.
                if (vence != valores.CertVencimento || origem != valores.CertOrigem) {
                    valores.CertVencimento = vence;
                    valores.CertOrigem = origem;
                    valores.CertAReportar = true;
                }
            }
        } catch (const std::exception& e) {
            if (!avisouCertificado) {
                avisouCertificado = true;
                LogAviso(kArea, QStringLiteral("painel dos terminais"), QStringLiteral("ler o certificado: ") + MensagemDaExcecao(e));
            }
        }
    }
    // Returning here leaves entregou untouched, so the first subscriber still gets the current
    // reading on a later tick.
    if (assinantes.empty())
        return;
    const TLeituraServidor l = Ler();
    // Latency, last answer and count time are not compared: going from 12 ms to 15 ms in the same
    // state tells the subscribers nothing. They may therefore hold an older latency than Ler
    // returns.
    if (entregou && l.Estado == entregue.Estado && l.Motivo == entregue.Motivo && l.Desde == entregue.Desde
        && l.Conectados == entregue.Conectados && l.Abertos == entregue.Abertos)
        return;
    // Marked as delivered before the calls, so a subscriber that throws is not called again with
    // the same reading.
    entregou = true;
    entregue = l;
    // The loop runs over a copy, because a subscriber may call Assinar or Cancelar from inside its
    // handler and change the original list.
    const auto lista = assinantes;
    for (const auto& a : lista) {
        try {
            a.Codigo(a.Objeto, l);
        } catch (const std::exception& e) {
            if (!avisouAssinante) {
                avisouAssinante = true;
                LogErro(kArea, QStringLiteral("indicador"), DetalheDaExcecao(e));
            }
        } catch (...) {
            // Catches what is not a std::exception too, as an exception must not pass through Qt's
            // event loop. The remaining subscribers are still called.
            if (!avisouAssinante) {
                avisouAssinante = true;
                LogErro(kArea, QStringLiteral("indicador"), QStringLiteral("excecao desconhecida"));
            }
        }
    }
}

// Only the clock functions and Bater get a default when empty. The other members stay as given,
// and Iniciar decides by Painel and Sondar whether the terminal panel is created.
TSentinela::TSentinela(TAmbienteSentinela ambiente) : n_(std::make_shared<Nucleo>())
{
    const TAmbienteSentinela real = TAmbienteSentinela::Real();
    if (!ambiente.Tick)
        ambiente.Tick = real.Tick;
    if (!ambiente.Agora)
        ambiente.Agora = real.Agora;
    if (!ambiente.Bater)
        ambiente.Bater = real.Bater;
    n_->amb = std::move(ambiente);
}

// Encerrar may already have run by then; a second call finds no timer and no joinable thread and
// does nothing more of note.
TSentinela::~TSentinela() { Encerrar(); }

// Starts the watchdog once; later calls return at once. With threads false nothing runs by itself
// and the caller drives it through Ciclo, Tique and Vigiar. A std::exception is logged and not
// passed on, so the program can open without the watchdog.
void TSentinela::Iniciar(const QStringList& aParametros, const QString& aComputador, const QString& aPrograma,
                         const QString& aVersao, const QString& aIp, bool threads)
{
    auto& n = *n_;
    if (n.iniciado)
        return;
    try {
        QString h;
        int p = 0;
        // An empty host stands for a local database from here on: the state becomes esLocal and
        // there is no server address to check.
        if (!EnderecoDe(aParametros, h, p)) {
            h.clear();
            p = 0;
        }
        const int sessao = SessaoDoProcesso();
        const QDateTime agora = n.amb.Agora();
        {
            std::lock_guard<std::mutex> g(n.trava);
            n.valores.Computador = aComputador;
            n.valores.Programa = aPrograma;
            n.valores.Versao = aVersao;
            n.valores.Ip = aIp;
            n.valores.NoId = IdDoComputador();
            n.valores.Impressao = ImpressaoDoComputador();
            n.valores.Origem = OrigemDoComputador();
            n.valores.Sessao = sessao;
            n.valores.Pid = qint64(::getpid());
            n.host = h;
            n.porta = p;
            n.leitura.Estado = h.isEmpty() ? esLocal : esVerificando;
            n.leitura.Desde = agora;
        }
        // Written without the lock, which is correct because the threads are created further down
        // and see these values from their start.
        n.FParametros = aParametros;
        n.FHost = h;
        n.FPorta = p;
        if (n.amb.Painel && !n.amb.Sondar) {
            n.painel = std::make_unique<TPainelTerminal>(n, n.amb.Tick);
            // A plain pointer on purpose: the panel belongs to the Nucleo, and a shared_ptr kept
            // inside it would form a cycle that keeps the Nucleo alive for good.
            n.painel->SeguirConexaoDaLoja = [nucleo = n_.get()](db::Conexao& c) { nucleo->SeguirConexaoDaLoja(c); };
        }
        n.iniciado = true;
        n.comThreads = threads;
        if (threads) {
            // QTimer needs the application's event loop. Without a QCoreApplication no timer is
            // made and Tique does not run by itself.
            if (QCoreApplication::instance())
                n.relogio = std::make_unique<TRelogioSentinela>([nucleo = n_.get()] { nucleo->Tique(); });
            std::shared_ptr<Nucleo> sonda = n_;
            n.threadSonda = std::thread([sonda] {
                // Ciclo receives the wait by reference and may change it for the next round.
                // Esperar ends early when acordarSonda is signalled, as DefinirUsuario and
                // Encerrar do.
                int espera = kCicloMs;
                while (sonda->Ciclo(espera))
                    sonda->acordarSonda.Esperar(espera);
                // The probe connection is released on the thread that used it, and before the
                // signal, so Encerrar sees "finished" after the connection is gone.
                sonda->SoltarConexaoDaSonda();
                sonda->sondaTerminou.Sinalizar();
            });
            std::shared_ptr<Nucleo> vigia = n_;
            n.threadVigia = std::thread([vigia] {
                // Linux allows 15 characters plus the terminator in a thread name; this one has
                // 13. A longer name would be refused, not cut.
                pthread_setname_np(pthread_self(), "Vigia da tela");
                while (!vigia->finalizando.load() && !vigia->Parado()) {
                    // An exception leaving a std::thread would end the whole program. Caught
                    // inside the loop, it costs one round and the watch goes on.
                    try {
                        vigia->Vigiar();
                    } catch (const std::exception& e) {
                        LogErro(kArea, QStringLiteral("vigia da tela"), DetalheDaExcecao(e));
                    }
                    vigia->acordarVigia.Esperar(1000);
                }
                vigia->vigiaTerminou.Sinalizar();
            });
        }
        if (!h.isEmpty())
            LogInfo(kArea, kSentinela, QStringLiteral("conferindo %1:%2 a cada %3 ms").arg(h).arg(p).arg(kCicloMs));
        else
            LogInfo(kArea, kSentinela, QStringLiteral("banco local: nada a conferir (o Banco.ini segue acompanhado)"));
    } catch (const std::exception& e) {
        LogErro(kArea, kSentinela, QStringLiteral("iniciar: ") + MensagemDaExcecao(e));
    }
}

// Called when the user changes. An id of 0 or less is written to the panel as no user.
void TSentinela::DefinirUsuario(int aId, const QString& aLogin, int aEmpresa)
{
    {
        std::lock_guard<std::mutex> g(n_->trava);
        n_->valores.IdUsuario = aId;
        n_->valores.Login = aLogin;
        n_->valores.Empresa = aEmpresa;
        n_->valores.PedidoDeBatida = true;
    }
    // Signalled after the lock is released, so the woken probe thread does not run straight into
    // it. The heartbeat then goes out after the next good probe without waiting for the cycle.
    n_->acordarSonda.Sinalizar();
}

TLeituraServidor TSentinela::Ler() const { return n_->Ler(); }
bool TSentinela::SemResposta() const { return n_->SemResposta(); }

// Ignores an entry without a function and one already in the list, so a repeated call does not
// cause double notices. The list has no lock: call this, Cancelar and Encerrar on the thread that
// runs Tique. A later subscriber hears nothing until the reading changes, so it should call Ler
// for the current state.
void TSentinela::Assinar(const TAoMudarServidor& aMetodo)
{
    auto& l = n_->assinantes;
    if (aMetodo.Codigo && std::find(l.begin(), l.end(), aMetodo) == l.end())
        l.push_back(aMetodo);
}

void TSentinela::Cancelar(const TAoMudarServidor& aMetodo)
{
    auto& l = n_->assinantes;
    l.erase(std::remove(l.begin(), l.end(), aMetodo), l.end());
}

void TSentinela::DefinirSoltarConexao(TSoltarConexao aSoltar)
{
    std::lock_guard<std::mutex> g(n_->trava);
    n_->soltar = std::move(aSoltar);
}

// May be set before or after Iniciar, since Tique fetches the reader anew on each tick. An empty
// one turns the certificate reading off.
void TSentinela::DefinirLeitorCertificado(TLerCertificado aLeitor)
{
    std::lock_guard<std::mutex> g(n_->trava);
    n_->leitor = std::move(aLeitor);
}

// Keeps the latest NFC-e number for the panel; 65 is the fiscal model of the NFC-e, and other
// models are ignored. Numbers used between two heartbeats overwrite each other, so the panel
// receives just the last. A std::exception is logged here and does not disturb the sale that used
// the number.
void TSentinela::NumeroFiscalUsado(const QString& aModelo, int aEmpresa, const QString& aSerie, int aNumero)
{
    if (aModelo != QLatin1String("65"))
        return;
    try {
        const QDateTime agora = n_->amb.Agora();
        std::lock_guard<std::mutex> g(n_->trava);
        n_->valores.NfceEmpresa = aEmpresa;
        n_->valores.NfceSerie = aSerie.trimmed();
        n_->valores.NfceNumero = aNumero;
        n_->valores.NfceEm = agora;
        n_->valores.NfceAReportar = true;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("painel dos terminais"), QStringLiteral("guardar a NFC-e numerada: ") + MensagemDaExcecao(e));
    }
}

bool TSentinela::Ciclo(int& esperaMs) { return n_->Ciclo(esperaMs); }
void TSentinela::Tique() { n_->Tique(); }
void TSentinela::Vigiar() { n_->Vigiar(); }

// Shuts down in order: screen watcher told to stop, timer and subscribers removed, probe thread
// given time to finish its closing work, then both threads joined or left behind. The waits add up
// to at most twice kEsperaFechamentoMs plus 100 ms. It must run on the timer's thread, as a QTimer
// cannot be stopped from another one.
void TSentinela::Encerrar()
{
    auto& n = *n_;
    n.finalizando.store(true);
    n.acordarVigia.Sinalizar();
    if (n.relogio) {
        n.relogio->Parar();
        n.relogio.reset();
    }
    n.assinantes.clear();
    if (n.threadSonda.joinable()) {
        // The request is raised before the wake-up, so the probe thread finds it when it wakes.
        n.pedidoFechar.Sinalizar();
        n.acordarSonda.Sinalizar();
        n.fechamentoFeito.Esperar(kEsperaFechamentoMs);
        {
            // Set after the wait above: stopping earlier could end the loop before the closing
            // work was done.
            std::lock_guard<std::mutex> g(n.trava);
            n.parar = true;
        }
        n.acordarSonda.Sinalizar();
        // A probe stuck on a silent server is not waited for: its thread keeps its own share.
        if (n.sondaTerminou.Esperar(100))
            n.threadSonda.join();
        else
            n.threadSonda.detach();
    } else if (n.iniciado && !n.comThreads) {
        std::lock_guard<std::mutex> g(n.trava);
        n.parar = true;
    }
    if (n.threadVigia.joinable()) {
        // The same bargain as for the probe: join a thread that has finished, detach one that has
        // not. A detached watcher still holds its share of the Nucleo and can use it.
        if (n.vigiaTerminou.Esperar(kEsperaFechamentoMs))
            n.threadVigia.join();
        else
            n.threadVigia.detach();
    }
}

int TSentinela::Falhas() const
{
    std::lock_guard<std::mutex> g(n_->trava);
    return n_->falhasCopia;
}
// No lock is taken here, unlike in Falhas, so the caller must know that nothing is changing the
// queue meanwhile.
std::deque<TQuedaPendente> TSentinela::QuedasPendentes() const { return n_->FPendentes; }
QStringList TSentinela::Parametros() const { return n_->FParametros; }

// The program's watchdog.

namespace {
std::unique_ptr<TSentinela>& Global()
{
    // Created on first use, which C++ makes safe between threads, and destroyed at program exit,
    // where the destructor calls Encerrar once more.
    static std::unique_ptr<TSentinela> s = std::make_unique<TSentinela>();
    return s;
}
} // namespace

TSentinela& TSentinelaConexao::Instancia() { return *Global(); }

void TSentinelaConexao::Iniciar(const QStringList& aParametros, const QString& aComputador, const QString& aPrograma,
                                const QString& aVersao, const QString& aIp)
{
    Instancia().Iniciar(aParametros, aComputador, aPrograma, aVersao, aIp, true);
    static bool rotina = false;
    // Qt runs the routine while the QCoreApplication is being destroyed, so timer and threads end
    // before the static objects go. It is registered once; if there is no application yet, rotina
    // stays false and a later call can still register it.
    if (!rotina && QCoreApplication::instance()) {
        rotina = true;
        qAddPostRoutine(&TSentinelaConexao::Finalizar);
    }
}

void TSentinelaConexao::DefinirUsuario(int aId, const QString& aLogin, int aEmpresa)
{
    Instancia().DefinirUsuario(aId, aLogin, aEmpresa);
}
TLeituraServidor TSentinelaConexao::Ler() { return Instancia().Ler(); }
void TSentinelaConexao::Assinar(const TAoMudarServidor& aMetodo) { Instancia().Assinar(aMetodo); }
void TSentinelaConexao::Cancelar(const TAoMudarServidor& aMetodo) { Instancia().Cancelar(aMetodo); }
bool TSentinelaConexao::EnderecoDe(const QStringList& aParametros, QString& aHost, int& aPorta)
{
    // The namespace is needed: the bare name would find this member first and call itself without
    // end. The same holds for BaterNaPorta below.
    return kalvo::EnderecoDe(aParametros, aHost, aPorta);
}
TMotivoQueda TSentinelaConexao::BaterNaPorta(const QString& aHost, int aPorta, int aPrazoMs)
{
    return kalvo::BaterNaPorta(aHost, aPorta, aPrazoMs);
}
bool TSentinelaConexao::SemResposta() { return Instancia().SemResposta(); }
void TSentinelaConexao::DefinirSoltarConexao(TSoltarConexao aSoltar) { Instancia().DefinirSoltarConexao(std::move(aSoltar)); }
void TSentinelaConexao::DefinirLeitorCertificado(TLerCertificado aLeitor)
{
    Instancia().DefinirLeitorCertificado(std::move(aLeitor));
}
void TSentinelaConexao::NumeroFiscalUsado(const QString& aModelo, int aEmpresa, const QString& aSerie, int aNumero)
{
    Instancia().NumeroFiscalUsado(aModelo, aEmpresa, aSerie, aNumero);
}
void TSentinelaConexao::Finalizar() { Instancia().Encerrar(); }

// Instance methods over the static calls, for code that is handed an object. They keep no state,
// so all instances act on the same watchdog.
bool TSentinelaDados::SemResposta() const { return TSentinelaConexao::SemResposta(); }
void TSentinelaDados::DefinirSoltarConexao(std::function<bool()> soltar)
{
    TSentinelaConexao::DefinirSoltarConexao(std::move(soltar));
}
void TSentinelaDados::NumeroFiscalUsado(const QString& modelo, int empresa, const QString& serie, int numero)
{
    TSentinelaConexao::NumeroFiscalUsado(modelo, empresa, serie, numero);
}
void TSentinelaDados::Iniciar(const QStringList& parametros, const QString& computador, const QString& programa,
                              const QString& versao, const QString& ip)
{
    TSentinelaConexao::Iniciar(parametros, computador, programa, versao, ip);
}

} // namespace kalvo
