#pragma once

#include "data/connection/uBaterNaPorta.h"
#include "data/module/uGanchosDados.h"
#include "data/watchdog/uPainelTerminal.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

namespace kalvo {

struct TConfigConexao;

// The server watchdog: tells every screen, without touching the central connection, whether the
// store's database server is reachable. A probe thread checks the server every 2 s on a
// connection of its own; a main-thread timer hands changed readings to the subscribers; a screen
// guard releases a database call that keeps the main thread frozen while the server is silent.

enum TEstadoServidor {
    esDesligada,   // watchdog not started
    esLocal,       // the database is on this computer: nothing to probe
    esVerificando, // started, no answer yet
    esConectado,
    esLento,
    esInstavel,
    esSemServidor,
};

struct TLeituraServidor {
    TEstadoServidor Estado = esDesligada;
    TMotivoQueda Motivo = mqNenhum;
    QDateTime Desde;          // since when the state holds
    QDateTime UltimaResposta; // the last good probe
    int LatenciaMs = 0;       // duration of the last good probe
    QString Erro;             // the last probe's error, empty after a good one
    int Conectados = 0;       // computers with the program connected and open
    int Abertos = 0;
    QDateTime ContagemEm;
};

// A subscriber: code and object, compared as a pair.
struct TAoMudarServidor {
    void* Objeto = nullptr;
    void (*Codigo)(void* objeto, const TLeituraServidor& aLeitura) = nullptr;

    template <class T, void (T::*M)(const TLeituraServidor&)>
    static TAoMudarServidor De(T* objeto)
    {
        return {objeto, [](void* o, const TLeituraServidor& l) { (static_cast<T*>(o)->*M)(l); }};
    }
    friend bool operator==(const TAoMudarServidor& a, const TAoMudarServidor& b)
    {
        return a.Objeto == b.Objeto && a.Codigo == b.Codigo;
    }
};

using TSoltarConexao = std::function<bool()>;
// False: nothing to report.
using TLerCertificado = std::function<bool(QDateTime& aVencimento, QString& aOrigem)>;

// "RECUSADA", "BANCO", else "SEM_RESPOSTA".
QString CodigoDoMotivo(TMotivoQueda motivo);
// 0 up to 3000 ms, else 1 + (ms - 3000) div 2000.
int FalhasPorDemora(qint64 ms);

QString TextoDoEstadoServidor(const TLeituraServidor& leitura);
QString ExplicacaoDoEstadoServidor(const TLeituraServidor& leitura);

// What the watchdog uses of the world; tests give a fake clock, probe and knock.
struct TAmbienteSentinela {
    std::function<quint64()> Tick;     // monotonic milliseconds, never 0
    std::function<QDateTime()> Agora;  // wall clock
    // The knock on the server's port.
    std::function<TMotivoQueda(const QString& host, int porta, int prazoMs)> Bater;
    // One database probe. Empty: the real one on the probe's own connection.
    std::function<bool(QString& erro)> Sondar;
    // The connection description of the program folder; false when it could not be loaded.
    std::function<bool(TConfigConexao& config)> LerDescricao;
    // The panel rows; empty: written on the probe's connection (only with the real probe).
    bool Painel = true;

    static TAmbienteSentinela Real();
};

// One watchdog. The program has one (behind TSentinelaConexao); tests make their own.
class TSentinela {
public:
    explicit TSentinela(TAmbienteSentinela ambiente = TAmbienteSentinela::Real());
    ~TSentinela(); // asks the probe to end, waits for it at most 1.5 s
    TSentinela(const TSentinela&) = delete;
    TSentinela& operator=(const TSentinela&) = delete;

    // Once: with threads false nothing runs by itself (tests drive Ciclo, Tique and Vigiar).
    void Iniciar(const QStringList& aParametros, const QString& aComputador, const QString& aPrograma,
                 const QString& aVersao, const QString& aIp, bool threads = true);
    void DefinirUsuario(int aId, const QString& aLogin, int aEmpresa);
    TLeituraServidor Ler() const;
    bool SemResposta() const;
    void Assinar(const TAoMudarServidor& aMetodo);
    void Cancelar(const TAoMudarServidor& aMetodo);
    void DefinirSoltarConexao(TSoltarConexao aSoltar);
    void DefinirLeitorCertificado(TLerCertificado aLeitor);
    void NumeroFiscalUsado(const QString& aModelo, int aEmpresa, const QString& aSerie, int aNumero);

    // One cycle of the probe loop; the milliseconds to wait before the next. False when it must end.
    bool Ciclo(int& esperaMs);
    // The main-thread timer's tick (every second).
    void Tique();
    // One round of the screen guard.
    void Vigiar();
    // The end of the program: records it in the panel (on the probe's thread) and stops.
    void Encerrar();

    // For tests and the panel.
    int Falhas() const;
    std::deque<TQuedaPendente> QuedasPendentes() const; // with threads off
    QStringList Parametros() const;

    struct Nucleo;

private:
    std::shared_ptr<Nucleo> n_;
};

// The program's watchdog: class methods only.
class TSentinelaConexao {
public:
    TSentinelaConexao() = delete;

    static void Iniciar(const QStringList& aParametros, const QString& aComputador, const QString& aPrograma,
                        const QString& aVersao, const QString& aIp);
    static void DefinirUsuario(int aId, const QString& aLogin, int aEmpresa);
    static TLeituraServidor Ler();
    static void Assinar(const TAoMudarServidor& aMetodo);
    static void Cancelar(const TAoMudarServidor& aMetodo);
    static bool EnderecoDe(const QStringList& aParametros, QString& aHost, int& aPorta);
    static TMotivoQueda BaterNaPorta(const QString& aHost, int aPorta, int aPrazoMs);
    static bool SemResposta();
    static void DefinirSoltarConexao(TSoltarConexao aSoltar);
    static void DefinirLeitorCertificado(TLerCertificado aLeitor);
    static void NumeroFiscalUsado(const QString& aModelo, int aEmpresa, const QString& aSerie, int aNumero);
    // Unit finalization: called once at the end of the program.
    static void Finalizar();

    static TSentinela& Instancia();
};

// The watchdog as the central data module sees it.
class TSentinelaDados : public ISentinelaDados {
public:
    bool SemResposta() const override;
    void DefinirSoltarConexao(std::function<bool()> soltar) override;
    void NumeroFiscalUsado(const QString& modelo, int empresa, const QString& serie, int numero) override;
    void Iniciar(const QStringList& parametros, const QString& computador, const QString& programa,
                 const QString& versao, const QString& ip) override;
};

} // namespace kalvo
