#include "data/watchdog/uSentinelaConexao.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/connection/uConfigConexao.h"
#include "data/connection/uDistribuicaoConexao.h"
#include "data/connection/uNoComputador.h"
#include "data/watchdog/uPainelTerminal.h"
#include "data/connection/uSessaoFirebird.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "shell/uLogOperacao.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Conexao");
const QString kSentinela = QStringLiteral("sentinela");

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

QString Hora(const QDateTime& t) { return t.toString(QStringLiteral("hh:mm:ss")); }

// The login session of the process (Windows' session number), 0 when unavailable.
int SessaoDoProcesso()
{
    QFile f(QStringLiteral("/proc/self/sessionid"));
    if (f.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const qint64 v = QString::fromLatin1(f.readAll()).trimmed().toLongLong(&ok);
        if (ok && v >= 0 && v < 0x7FFFFFFF)
            return int(v);
    }
    bool ok = false;
    const int v = qEnvironmentVariable("XDG_SESSION_ID").toInt(&ok);
    return ok && v >= 0 ? v : 0;
}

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

} // namespace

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
        if (l.UltimaResposta.isValid())
            s += QStringLiteral("\r\nÚltima resposta do servidor às ") + Hora(l.UltimaResposta) + QStringLiteral(".");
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
    explicit TRelogioSentinela(std::function<void()> tique) : tique_(std::move(tique))
    {
        timer_.setInterval(1000);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tique(this); });
        timer_.start();
    }
    void Tique(QObject* /*Sender*/) { tique_(); }
    void Parar() { timer_.stop(); }

private:
    std::function<void()> tique_;
    QTimer timer_;
};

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

    TEvento acordarSonda{false};
    TEvento pedidoFechar{true};
    TEvento fechamentoFeito{true};
    TEvento acordarVigia{false};
    TEvento sondaTerminou{true};
    TEvento vigiaTerminou{true};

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

    // IFontePainel
    TValoresPainel CopiarValores(bool tomar) override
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
    void DevolverAReportar(bool cert, bool nfce) override
    {
        std::lock_guard<std::mutex> g(trava);
        valores.CertAReportar = valores.CertAReportar || cert;
        valores.NfceAReportar = valores.NfceAReportar || nfce;
    }
    void DefinirContagem(int conectados, int abertos) override
    {
        const QDateTime agora = amb.Agora();
        std::lock_guard<std::mutex> g(trava);
        leitura.Conectados = conectados;
        leitura.Abertos = abertos;
        leitura.ContagemEm = agora;
    }

    bool Parado() const
    {
        std::lock_guard<std::mutex> g(trava);
        return parar;
    }

    void SoltarConexaoDaSonda()
    {
        try {
            FConexao.reset();
        } catch (const std::exception& e) {
            FConexao.release(); // let go of what could not be freed
            LogAviso(kArea, kSentinela, QStringLiteral("soltar a conexao: ") + MensagemDaExcecao(e));
        }
        if (painel)
            painel->EsquecerTabelas();
    }

    void Reler()
    {
        const quint64 agora = Tick();
        if (FUltimaReleitura != 0 && agora - FUltimaReleitura < kReleituraMs)
            return;
        FUltimaReleitura = agora;
        try {
            TConfigConexao c;
            if (!amb.LerDescricao || !amb.LerDescricao(c) || c.Banco.trimmed().isEmpty())
                return;
            // Both sides read by the one parser, so "host/port" and "host" + Port compare alike.
            QStringList novos = FParametros;
            PreencherParametrosDaConexao(c, novos);
            QString hostAgora, hostNovo;
            int portaAgora = 0, portaNova = 0;
            const bool remoto = EnderecoDe(novos, hostNovo, portaNova);
            EnderecoDe(FParametros, hostAgora, portaAgora);
            const bool igual = hostNovo.compare(hostAgora, Qt::CaseInsensitive) == 0
                && (!remoto || portaNova == portaAgora)
                && c.Banco.trimmed().compare(ValorDoParametro(FParametros, QStringLiteral("Database")).trimmed(),
                                             Qt::CaseInsensitive) == 0;
            if (igual)
                return;
            const QString antes = FHost.isEmpty() ? QStringLiteral("sem servidor") : QStringLiteral("%1:%2").arg(FHost).arg(FPorta);
            FParametros = novos;
            const QString depois = AplicarParametros();
            LogInfo(kArea, kSentinela, QStringLiteral("o Banco.ini mudou com o programa aberto: de ") + antes
                                           + QStringLiteral(" para ") + depois);
        } catch (const std::exception& e) {
            const QString m = MensagemDaExcecao(e);
            if (m != FAvisouReleitura) {
                FAvisouReleitura = m;
                LogAviso(kArea, kSentinela, QStringLiteral("reler o Banco.ini: ") + m);
            }
        }
    }

    // The probe's parameters changed: a new server to watch, from scratch. Gives "host:port" or
    // "sem servidor".
    QString AplicarParametros()
    {
        QString h;
        int p = 0;
        if (!EnderecoDe(FParametros, h, p)) {
            h.clear();
            p = 0;
        }
        FHost = h;
        FPorta = p;
        SoltarConexaoDaSonda();
        FFalhas = 0;
        FEmQueda = false;
        const QDateTime em = amb.Agora();
        {
            std::lock_guard<std::mutex> g(trava);
            host = h;
            porta = p;
            falhasCopia = 0;
            primeiraFalhaCopia = {};
            sondaInicioTick = 0;
            leitura.Estado = h.isEmpty() ? esLocal : esVerificando;
            leitura.Motivo = mqNenhum;
            leitura.Desde = em;
        }
        ultimaBatidaMuda.store(0);
        return h.isEmpty() ? QStringLiteral("sem servidor") : QStringLiteral("%1:%2").arg(h).arg(p);
    }

    // The store's connection file, on the probe's connection; a file that took effect re-points
    // the probe after this cycle.
    void SeguirConexaoDaLoja(db::Conexao& c)
    {
        TLinhaDoPainel linha;
        {
            std::lock_guard<std::mutex> g(trava);
            linha.Computador = valores.Computador.left(35);
            linha.Programa = valores.Programa.left(60);
            linha.Sessao = valores.Sessao;
            linha.Pid = valores.Pid;
        }
        const QStringList antes = FParametros;
        acompanhamento.Acompanhar(c, PastaDoPrograma(), Tick(), linha, &FParametros);
        if (FParametros != antes)
            parametrosMudaram = true;
    }

    bool SondarReal(QString& erro)
    {
        try {
            if (!FConexao) {
                FConexao = std::make_unique<db::Conexao>();
                FConexao->definirReconexaoAutomatica(false);
                FConexao->definirConexaoAutomatica(false);
            }
            if (!FConexao->conectado()) {
                FConexao->conectar(ParametrosDoBanco(FParametros));
                QString versao;
                PrepararSessaoFirebird(*FConexao, versao);
                try {
                    TConfigConexao v;
                    const bool publicada = LerConfigConexaoVigente(v);
                    DefinirConexaoDaSessao(*FConexao, publicada && v.Origem == ocArquivo ? v.Id : QString());
                } catch (const std::exception& e) {
                    LogAviso(kArea, QStringLiteral("conexao da loja fora da sessao da sentinela"), MensagemDaExcecao(e));
                }
            }
            const QDateTime t0 = amb.Agora();
            const db::Valor r = db::LerValor(*FConexao, QStringLiteral(
                "select datediff(second from timestamp '2000-01-01 00:00:00' to cast(current_timestamp as timestamp)) "
                "from RDB$DATABASE"));
            const QDateTime t1 = amb.Agora();
            if (!r.nulo()) {
                const QDateTime meio = t0.addMSecs(t0.msecsTo(t1) / 2);
                const double local = QDateTime(QDate(2000, 1, 1), QTime(0, 0)).msecsTo(meio) / 1000.0;
                const int dif = int(std::lround(local - double(r.comoInteiro())));
                std::lock_guard<std::mutex> g(trava);
                valores.RelogioDifS = dif;
            }
            return true;
        } catch (const std::exception& e) {
            erro = MensagemDaExcecao(e).left(250);
            SoltarConexaoDaSonda();
            return false;
        }
    }

    void Registrar(int falhas, bool respondeu, const QString& erro, qint64 gasto, quint64 inicioTick,
                   const QDateTime& inicioEm)
    {
        bool abriu = false;
        bool fechou = false;
        TQuedaPendente fechada;
        if (falhas > 0) {
            if (FFalhas == 0) {
                FPrimeiraFalhaEm = inicioEm;
                FPrimeiraFalhaTick = inicioTick;
            }
            FFalhas += falhas;
            if (FFalhas >= 2 && !FEmQueda) {
                FEmQueda = true;
                abriu = true;
                FQuedaEm = FPrimeiraFalhaEm;
                FQuedaTick = FPrimeiraFalhaTick;
                FQuedaDetalhe = erro.isEmpty() ? QStringLiteral("a conferencia levou %1 ms").arg(gasto) : erro;
                if (respondeu) {
                    FQuedaMotivo = mqSemResposta; // it answered, too slowly
                } else {
                    FQuedaMotivo = amb.Bater(FHost, FPorta, 3000);
                    if (FQuedaMotivo == mqSemResposta)
                        ultimaBatidaMuda.store(Tick());
                }
            }
        } else {
            if (FEmQueda) {
                fechou = true;
                fechada.Inicio = FQuedaEm;
                fechada.Fim = inicioEm;
                fechada.DuracaoMs = int(std::min<quint64>(inicioTick - FQuedaTick, 2147483647ULL));
                fechada.Motivo = FQuedaMotivo;
                fechada.Detalhe = FQuedaDetalhe;
                while (FPendentes.size() >= std::size_t(kMaximoQuedasPendentes))
                    FPendentes.pop_front();
                FPendentes.push_back(fechada);
                if (painel)
                    painel->BaterNaProxima();
            }
            FEmQueda = false;
            FFalhas = 0;
        }
        const QDateTime agora = amb.Agora();
        {
            std::lock_guard<std::mutex> g(trava);
            falhasCopia = FFalhas;
            primeiraFalhaCopia = FPrimeiraFalhaEm;
            sondaInicioTick = 0;
            leitura.Erro = erro;
            if (respondeu) {
                leitura.UltimaResposta = agora;
                leitura.LatenciaMs = int(gasto);
            }
            if (FEmQueda) {
                leitura.Estado = esSemServidor;
                leitura.Motivo = FQuedaMotivo;
                leitura.Desde = FQuedaEm;
            } else if (FFalhas == 0) {
                const bool jaBom = leitura.Estado == esConectado || leitura.Estado == esLento;
                leitura.Estado = gasto < kLentoMs ? esConectado : esLento;
                leitura.Motivo = mqNenhum;
                if (!jaBom)
                    leitura.Desde = agora;
            } else {
                leitura.Estado = esInstavel;
                leitura.Motivo = mqNenhum;
                leitura.Desde = FPrimeiraFalhaEm;
            }
        }
        if (falhas == 0)
            ultimaBatidaMuda.store(0);
        if (abriu)
            LogAviso(kArea, QStringLiteral("servidor sem resposta"),
                     QStringLiteral("desde %1 | %2 | %3").arg(Hora(FQuedaEm), CodigoDoMotivo(FQuedaMotivo), FQuedaDetalhe));
        if (fechou)
            LogInfo(kArea, QStringLiteral("servidor de volta"),
                    QStringLiteral("fora de %1 a %2 (%3 ms) | %4")
                        .arg(Hora(fechada.Inicio), Hora(fechada.Fim))
                        .arg(fechada.DuracaoMs)
                        .arg(CodigoDoMotivo(fechada.Motivo)));
    }

    void RegistrarFechamento()
    {
        if (!FEmQueda && FConexao && FConexao->conectado() && painel)
            painel->RegistrarFechamento(*FConexao);
    }

    bool Ciclo(int& esperaMs)
    {
        esperaMs = kCicloMs;
        if (pedidoFechar.Sinalizado()) {
            try {
                RegistrarFechamento();
            } catch (...) {
            }
            fechamentoFeito.Sinalizar();
            return false;
        }
        if (Parado())
            return false;
        const quint64 inicio = Tick();
        try {
            Reler();
            if (FHost.isEmpty()) {
                esperaMs = kSemHostMs;
                return true;
            }
            const quint64 t0 = Tick();
            const QDateTime em = amb.Agora();
            {
                std::lock_guard<std::mutex> g(trava);
                sondaInicioTick = t0;
                sondaInicioEm = em;
            }
            bool respondeu = false;
            QString erro;
            if (FEmQueda && FQuedaMotivo == mqSemResposta && amb.Bater(FHost, FPorta, 2000) == mqSemResposta) {
                // A dead network must not cost a full connection time-out every cycle.
                ultimaBatidaMuda.store(Tick());
                erro = QStringLiteral("%1:%2 sem resposta na rede (a conferencia nem tentou o banco)").arg(FHost).arg(FPorta);
            } else {
                respondeu = amb.Sondar ? amb.Sondar(erro) : SondarReal(erro);
            }
            const qint64 gasto = qint64(Tick() - t0);
            if (Parado())
                return false;
            int falhas = FalhasPorDemora(gasto);
            if (!respondeu)
                falhas = std::max(1, falhas);
            Registrar(falhas, respondeu, erro, gasto, t0, em);
            if (respondeu && falhas == 0 && painel && FConexao && FConexao->conectado())
                painel->AposSondagemBoa(*FConexao, FPendentes);
            if (parametrosMudaram) {
                parametrosMudaram = false;
                const QString antes = QStringLiteral("%1:%2").arg(FHost).arg(FPorta);
                const QString depois = AplicarParametros();
                LogInfo(kArea, kSentinela, QStringLiteral("conexao da loja nova: de ") + antes + QStringLiteral(" para ") + depois);
            }
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> g(trava);
            sondaInicioTick = 0;
            LogErro(kArea, kSentinela, MensagemDaExcecao(e));
        }
        const qint64 gastoCiclo = qint64(Tick() - inicio);
        esperaMs = int(std::max<qint64>(kCicloMinimoMs, kCicloMs - gastoCiclo));
        return true;
    }

    TLeituraServidor Ler() const
    {
        TLeituraServidor l;
        int falhas = 0;
        QDateTime primeira;
        quint64 inicio = 0;
        QDateTime inicioEm;
        {
            std::lock_guard<std::mutex> g(trava);
            l = leitura;
            falhas = falhasCopia;
            primeira = primeiraFalhaCopia;
            inicio = sondaInicioTick;
            inicioEm = sondaInicioEm;
        }
        if (l.Estado < esVerificando)
            return l;
        const qint64 correndo = inicio == 0 ? 0 : qint64(Tick() - inicio);
        const int pendentes = inicio == 0 ? 0 : FalhasPorDemora(correndo);
        const QDateTime desde = falhas == 0 && correndo > 3000 ? inicioEm : primeira;
        const int total = falhas + pendentes;
        if (total >= 2 && l.Estado != esSemServidor) {
            l.Estado = esSemServidor;
            l.Motivo = mqSemResposta;
            l.Desde = desde;
        } else if (total == 1 && (l.Estado == esVerificando || l.Estado == esConectado || l.Estado == esLento)) {
            l.Estado = esInstavel;
            l.Desde = desde;
        }
        return l;
    }

    bool SemResposta() const
    {
        const TLeituraServidor l = Ler();
        if (l.Estado == esSemServidor && l.Motivo == mqSemResposta)
            return true;
        const quint64 muda = ultimaBatidaMuda.load();
        return muda != 0 && Tick() - muda < kMemoriaBatidaMudaMs;
    }

    void Tique()
    {
        batimentoTela.store(Tick());
        if (QCoreApplication::closingDown())
            return;
        TLerCertificado ler;
        {
            std::lock_guard<std::mutex> g(trava);
            ler = leitor;
        }
        const quint64 agora = Tick();
        if (ler && iniciado && (ultimoCertificado == 0 || agora - ultimoCertificado >= kIntervaloCertificadoMs)) {
            ultimoCertificado = agora;
            try {
                QDateTime vence;
                QString origem;
                if (ler(vence, origem)) {
                    std::lock_guard<std::mutex> g(trava);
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
        if (assinantes.empty())
            return;
        const TLeituraServidor l = Ler();
        if (entregou && l.Estado == entregue.Estado && l.Motivo == entregue.Motivo && l.Desde == entregue.Desde
            && l.Conectados == entregue.Conectados && l.Abertos == entregue.Abertos)
            return;
        entregou = true;
        entregue = l;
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
                if (!avisouAssinante) {
                    avisouAssinante = true;
                    LogErro(kArea, QStringLiteral("indicador"), QStringLiteral("excecao desconhecida"));
                }
            }
        }
    }

    void Vigiar()
    {
        if (finalizando.load() || Parado())
            return;
        const quint64 ui = batimentoTela.load();
        const quint64 agora = Tick();
        if (ui == 0 || agora - ui < kParadaDaTelaMs) {
            soltouNestaParada = false;
            return;
        }
        if (soltouNestaParada)
            return;
        TSoltarConexao solta;
        QString h;
        int p = 0;
        {
            std::lock_guard<std::mutex> g(trava);
            solta = soltar;
            h = host;
            p = porta;
        }
        if (!solta || (ultimaBatidaVigia != 0 && agora - ultimaBatidaVigia < kIntervaloBatidaVigiaMs) || h.isEmpty())
            return;
        ultimaBatidaVigia = agora;
        if (amb.Bater(h, p, 2000) != mqSemResposta)
            return;
        ultimaBatidaMuda.store(Tick());
        if (finalizando.load() || Parado())
            return;
        soltouNestaParada = true;
        if (solta())
            LogAviso(kArea, QStringLiteral("conexao presa solta"),
                     QStringLiteral("a tela estava parada ha %1 s e o servidor %2:%3 nao responde na rede: a conexao do "
                                    "programa foi solta para a tela voltar")
                         .arg((Tick() - ui) / 1000)
                         .arg(h)
                         .arg(p));
    }
};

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

TSentinela::~TSentinela() { Encerrar(); }

void TSentinela::Iniciar(const QStringList& aParametros, const QString& aComputador, const QString& aPrograma,
                         const QString& aVersao, const QString& aIp, bool threads)
{
    auto& n = *n_;
    if (n.iniciado)
        return;
    try {
        QString h;
        int p = 0;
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
        n.FParametros = aParametros;
        n.FHost = h;
        n.FPorta = p;
        if (n.amb.Painel && !n.amb.Sondar) {
            n.painel = std::make_unique<TPainelTerminal>(n, n.amb.Tick);
            n.painel->SeguirConexaoDaLoja = [nucleo = n_.get()](db::Conexao& c) { nucleo->SeguirConexaoDaLoja(c); };
        }
        n.iniciado = true;
        n.comThreads = threads;
        if (threads) {
            if (QCoreApplication::instance())
                n.relogio = std::make_unique<TRelogioSentinela>([nucleo = n_.get()] { nucleo->Tique(); });
            std::shared_ptr<Nucleo> sonda = n_;
            n.threadSonda = std::thread([sonda] {
                int espera = kCicloMs;
                while (sonda->Ciclo(espera))
                    sonda->acordarSonda.Esperar(espera);
                sonda->SoltarConexaoDaSonda();
                sonda->sondaTerminou.Sinalizar();
            });
            std::shared_ptr<Nucleo> vigia = n_;
            n.threadVigia = std::thread([vigia] {
                pthread_setname_np(pthread_self(), "Vigia da tela");
                while (!vigia->finalizando.load() && !vigia->Parado()) {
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

void TSentinela::DefinirUsuario(int aId, const QString& aLogin, int aEmpresa)
{
    {
        std::lock_guard<std::mutex> g(n_->trava);
        n_->valores.IdUsuario = aId;
        n_->valores.Login = aLogin;
        n_->valores.Empresa = aEmpresa;
        n_->valores.PedidoDeBatida = true;
    }
    n_->acordarSonda.Sinalizar();
}

TLeituraServidor TSentinela::Ler() const { return n_->Ler(); }
bool TSentinela::SemResposta() const { return n_->SemResposta(); }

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

void TSentinela::DefinirLeitorCertificado(TLerCertificado aLeitor)
{
    std::lock_guard<std::mutex> g(n_->trava);
    n_->leitor = std::move(aLeitor);
}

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
        n.pedidoFechar.Sinalizar();
        n.acordarSonda.Sinalizar();
        n.fechamentoFeito.Esperar(kEsperaFechamentoMs);
        {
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
std::deque<TQuedaPendente> TSentinela::QuedasPendentes() const { return n_->FPendentes; }
bool TSentinela::EmQueda() const
{
    std::lock_guard<std::mutex> g(n_->trava);
    return n_->leitura.Estado == esSemServidor;
}
QStringList TSentinela::Parametros() const { return n_->FParametros; }

// The program's watchdog.

namespace {
std::unique_ptr<TSentinela>& Global()
{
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
