// The watchdog's probe thread: one cycle, the probe on its own connection, and the panel's
// record of the program's end.

#include "data/watchdog/uSentinelaConexao.h"

#include "base/Excecoes.h"
#include "data/connection/uConfigConexao.h"
#include "data/connection/uDistribuicaoConexao.h"
#include "data/connection/uSessaoFirebird.h"
#include "data/watchdog/uSentinelaNucleo.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "log/uLogOperacao.h"

#include <algorithm>
#include <cmath>

namespace kalvo {

using namespace sentinela;

// Runs the probe's cycle and manages the connection it uses. Ciclo first serves a close request or
// a stop, then lets Reler update the address, publishes the probe's start for Ler, probes, and
// passes time and outcome to Registrar; the panel and a pending change of parameters come last.
// SondarReal opens the connection when needed and keeps it for later probes, while an error drops
// it through SoltarConexaoDaSonda. A false result ends the loop; otherwise esperaMs holds the wait
// before the next cycle.
bool TSentinela::Nucleo::Ciclo(int& esperaMs)
{
    esperaMs = kCicloMs;
    if (pedidoFechar.Sinalizado()) {
        try {
            RegistrarFechamento();
        } catch (...) {
        }
        // Signalled even if the record threw, so a failed write does not hold up a wait for the
        // close.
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
        // Includes the knock: in an outage, 1900 ms of knocking and 1200 ms of probing make 3100,
        // one failure, and the outage stays open.
        const qint64 gasto = qint64(Tick() - t0);
        if (Parado())
            return false;
        int falhas = FalhasPorDemora(gasto);
        // A refusal after 10 ms earns 0 by time, yet must count as one; a failure after 7000 ms
        // already has 1 + 4000 div 2000 = 3.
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
    // A cycle of 500 ms waits 1500; one of 5000 ms still waits 200, so slow cycles do not run back
    // to back.
    esperaMs = int(std::max<qint64>(kCicloMinimoMs, kCicloMs - gastoCiclo));
    return true;
}

bool TSentinela::Nucleo::SondarReal(QString& erro)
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
            // A failure here only logs a warning; the connection is already open, so the probe
            // goes on.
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
            // The server's time is compared with the middle of the round trip: 1000.2 s here
            // against 1002 there gives -1.8, stored as -2, so a negative value means this computer
            // is behind.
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

void TSentinela::Nucleo::SoltarConexaoDaSonda()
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

void TSentinela::Nucleo::RegistrarFechamento()
{
    // Needs a connection already open and no outage, so the program's end does not wait on a
    // connection attempt.
    if (!FEmQueda && FConexao && FConexao->conectado() && painel)
        painel->RegistrarFechamento(*FConexao);
}

} // namespace kalvo
