// The watchdog's screen guard: releases a database call that keeps the main thread frozen while
// the server is silent.

#include "data/watchdog/uSentinelaConexao.h"

#include "data/watchdog/uSentinelaNucleo.h"
#include "log/uLogOperacao.h"

namespace kalvo {

using namespace sentinela;

// Compares the screen's last heartbeat with the clock and, once the gap reaches kParadaDaTelaMs,
// probes the server; only an mqSemResposta result leads to the release callback. The callback runs
// at most once per freeze, because soltouNestaParada stays set until a fresh heartbeat clears it.
void TSentinela::Nucleo::Vigiar()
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
        // The callback and address are copied so that neither the probe nor the release runs while
        // holding the lock.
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
    // Shutdown or a stop may have begun during the probe.
    if (finalizando.load() || Parado())
        return;
    // Set before the call, so a release that returns false is not retried.
    soltouNestaParada = true;
    if (solta())
        LogAviso(kArea, QStringLiteral("conexao presa solta"),
                 QStringLiteral("a tela estava parada ha %1 s e o servidor %2:%3 nao responde na rede: a conexao do "
                                "programa foi solta para a tela voltar")
                     .arg((Tick() - ui) / 1000)
                     .arg(h)
                     .arg(p));
}

} // namespace kalvo
