#pragma once

// Private to the units of the watchdog: the state its threads share and what they use of it.

#include "data/connection/uDistribuicaoConexao.h"
#include "data/watchdog/uPainelTerminal.h"
#include "data/watchdog/uSentinelaConexao.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kalvo {

namespace db { class Conexao; }

namespace sentinela {

inline const QString kArea = QStringLiteral("Conexao");
inline const QString kSentinela = QStringLiteral("sentinela");

constexpr int kCicloMs = 2000;
constexpr int kCicloMinimoMs = 200;
constexpr int kSemHostMs = 5000;
constexpr quint64 kReleituraMs = 5000;
constexpr int kLentoMs = 1501;
constexpr quint64 kMemoriaBatidaMudaMs = 15000;
constexpr quint64 kParadaDaTelaMs = 4000;
constexpr quint64 kIntervaloBatidaVigiaMs = 5000;
constexpr quint64 kIntervaloCertificadoMs = 60000;
constexpr int kEsperaFechamentoMs = 1500;

inline QString Hora(const QDateTime& t) { return t.toString(QStringLiteral("hh:mm:ss")); }

// An event as the watchdog's threads use them: automatic reset wakes one wait and clears itself.
class TEvento {
public:
    explicit TEvento(bool manual) : manual_(manual) {}
    void Sinalizar()
    {
        {
            std::lock_guard<std::mutex> g(m_);
            sinal_ = true;
        }
        cv_.notify_all();
    }
    void Limpar()
    {
        std::lock_guard<std::mutex> g(m_);
        sinal_ = false;
    }
    bool Sinalizado() const
    {
        std::lock_guard<std::mutex> g(m_);
        return sinal_;
    }
    // True when signalled within ms.
    bool Esperar(int ms)
    {
        std::unique_lock<std::mutex> g(m_);
        const bool ok = cv_.wait_for(g, std::chrono::milliseconds(std::max(0, ms)), [&] { return sinal_; });
        if (ok && !manual_)
            sinal_ = false;
        return ok;
    }

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    bool sinal_ = false;
    bool manual_;
};

} // namespace sentinela

// The main-thread timer object.
class TRelogioSentinela;

struct TSentinela::Nucleo : IFontePainel {
    TAmbienteSentinela amb;

    // Shared state, under one lock.
    mutable std::mutex trava;
    TLeituraServidor leitura;
    int falhasCopia = 0;
    QDateTime primeiraFalhaCopia;
    quint64 sondaInicioTick = 0; // 0: no probe running
    QDateTime sondaInicioEm;
    QString host;
    int porta = 0;
    TValoresPainel valores;
    bool parar = false;
    TSoltarConexao soltar;
    TLerCertificado leitor;
    // Outside the lock.
    std::atomic<quint64> batimentoTela{0};
    std::atomic<quint64> ultimaBatidaMuda{0};
    std::atomic<bool> finalizando{false};

    sentinela::TEvento acordarSonda{false};
    sentinela::TEvento pedidoFechar{true};
    sentinela::TEvento fechamentoFeito{true};
    sentinela::TEvento acordarVigia{false};
    sentinela::TEvento sondaTerminou{true};
    sentinela::TEvento vigiaTerminou{true};

    // Main thread.
    std::vector<TAoMudarServidor> assinantes;
    bool entregou = false;
    TLeituraServidor entregue;
    quint64 ultimoCertificado = 0;
    bool avisouCertificado = false;
    bool avisouAssinante = false;
    bool iniciado = false;
    bool comThreads = false;
    std::unique_ptr<TRelogioSentinela> relogio;
    std::thread threadSonda;
    std::thread threadVigia;

    // The probe's own (probe thread only).
    QStringList FParametros;
    QString FHost;
    int FPorta = 0;
    std::unique_ptr<db::Conexao> FConexao;
    int FFalhas = 0;
    QDateTime FPrimeiraFalhaEm;
    quint64 FPrimeiraFalhaTick = 0;
    bool FEmQueda = false;
    QDateTime FQuedaEm;
    quint64 FQuedaTick = 0;
    TMotivoQueda FQuedaMotivo = mqNenhum;
    QString FQuedaDetalhe;
    std::deque<TQuedaPendente> FPendentes;
    quint64 FUltimaReleitura = 0;
    QString FAvisouReleitura;
    std::unique_ptr<TPainelTerminal> painel;
    TAcompanhamentoConexaoLoja acompanhamento;
    bool parametrosMudaram = false;

    // The screen guard's own.
    bool soltouNestaParada = false;
    quint64 ultimaBatidaVigia = 0;

    quint64 Tick() const { return amb.Tick(); }

    bool Parado() const
    {
        std::lock_guard<std::mutex> g(trava);
        return parar;
    }

    // The panel's side and the main-thread timer (uSentinelaConexao.cpp).
    TValoresPainel CopiarValores(bool tomar) override;
    void DevolverAReportar(bool cert, bool nfce) override;
    void DefinirContagem(int conectados, int abertos) override;
    void Tique();

    // The probe (uSentinelaSonda.cpp).
    bool Ciclo(int& esperaMs);
    bool SondarReal(QString& erro);
    void SoltarConexaoDaSonda();
    void RegistrarFechamento();

    // Failures and outages, and the reading they give (uSentinelaHistorico.cpp).
    void Registrar(int falhas, bool respondeu, const QString& erro, qint64 gasto, quint64 inicioTick,
                   const QDateTime& inicioEm);
    TLeituraServidor Ler() const;
    bool SemResposta() const;

    // The connection description read again and the store's file followed (uSentinelaReleitura.cpp).
    void Reler();
    // The probe's parameters changed: a new server to watch, from scratch. Gives "host:port" or
    // "sem servidor".
    QString AplicarParametros();
    // The store's connection file, on the probe's connection; a file that took effect re-points
    // the probe after this cycle.
    void SeguirConexaoDaLoja(db::Conexao& c);

    // The screen guard (uSentinelaVigia.cpp).
    void Vigiar();
};

} // namespace kalvo
