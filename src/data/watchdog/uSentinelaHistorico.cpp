// The watchdog's count of failed probes, the outages it opens and closes, and the reading the
// screens get from them.

#include "data/watchdog/uSentinelaConexao.h"

#include "data/watchdog/uSentinelaNucleo.h"
#include "log/uLogOperacao.h"

#include <algorithm>

namespace kalvo {

using namespace sentinela;

// Turns a probe's result into outages and into the reading the screens see. Registrar works on the
// probe thread's own F fields: it opens an outage once two failures add up, queues it in
// FPendentes when a quick answer comes, then publishes copies under trava. Ler starts from those
// copies and adds the failures a probe still running has earned by its elapsed time, so a hung
// probe shows before it returns. SemResposta builds on Ler and also remembers a recent silent
// knock.
void TSentinela::Nucleo::Registrar(int falhas, bool respondeu, const QString& erro, qint64 gasto, quint64 inicioTick,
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
        // One slow probe can reach two alone: 5200 ms gives 1 + 2200 div 2000 = 2. The outage is
        // dated from the first failure, not from this moment.
        if (FFalhas >= 2 && !FEmQueda) {
            FEmQueda = true;
            abriu = true;
            FQuedaEm = FPrimeiraFalhaEm;
            FQuedaTick = FPrimeiraFalhaTick;
            FQuedaDetalhe = erro.isEmpty() ? QStringLiteral("a conferencia levou %1 ms").arg(gasto) : erro;
            if (respondeu) {
                FQuedaMotivo = mqSemResposta; // it answered, too slowly
            } else {
                // The knock may take up to 3000 ms, so it stays outside trava; holding the lock
                // would block Ler meanwhile.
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
        // Cleared in the same locked step that publishes falhasCopia; otherwise Ler could count
        // this probe twice, as recorded and as running.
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
            // Moving between esConectado and esLento keeps Desde: 1600 ms after 200 ms changes the
            // state but not its start.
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

TLeituraServidor TSentinela::Nucleo::Ler() const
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
    // With no recorded failure, a probe running for 5000 ms gives 2, hence esSemServidor since
    // that probe's start; after one recorded failure 3500 ms is enough, and the date is that
    // failure's.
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

bool TSentinela::Nucleo::SemResposta() const
{
    const TLeituraServidor l = Ler();
    if (l.Estado == esSemServidor && l.Motivo == mqSemResposta)
        return true;
    // 0 means no silent knock is remembered. One at tick 100000 still counts at 114999 but not at
    // 115000, unless it was cleared before.
    const quint64 muda = ultimaBatidaMuda.load();
    return muda != 0 && Tick() - muda < kMemoriaBatidaMudaMs;
}

} // namespace kalvo
