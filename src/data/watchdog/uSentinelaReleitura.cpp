// The watchdog follows the connection description: read again while the program runs, and the
// store's connection file when it takes effect.

#include "data/watchdog/uSentinelaConexao.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/connection/uConfigConexao.h"
#include "data/connection/uDistribuicaoConexao.h"
#include "data/watchdog/uSentinelaNucleo.h"
#include "log/uLogOperacao.h"

namespace kalvo {

using namespace sentinela;

// Keeps the probe pointed at the right server while the program runs. Reler, called early in a
// cycle, reads the description again at most every 5000 ms and, if the address or database
// differs, stores the new parameters and calls AplicarParametros. SeguirConexaoDaLoja lets
// acompanhamento change FParametros but only raises parametrosMudaram, and Ciclo applies the
// change once it is done with the connection. Both routes end in AplicarParametros, which resets
// the failure count and the shared reading's state.
void TSentinela::Nucleo::Reler()
{
    const quint64 agora = Tick();
    if (FUltimaReleitura != 0 && agora - FUltimaReleitura < kReleituraMs)
        return;
    // Set before the read, so a failed or unchanged read also waits the full interval.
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
        // Host and database compare without regard to case, and the port counts only when the new
        // description yields an address.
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
        // The same failure repeated on later reads is logged once.
        if (m != FAvisouReleitura) {
            FAvisouReleitura = m;
            LogAviso(kArea, kSentinela, QStringLiteral("reler o Banco.ini: ") + m);
        }
    }
}

QString TSentinela::Nucleo::AplicarParametros()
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
    // Failures counted against the former server must not count towards an outage of the new one.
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
    // Otherwise SemResposta could report the former server's silence for up to 15 s.
    ultimaBatidaMuda.store(0);
    return h.isEmpty() ? QStringLiteral("sem servidor") : QStringLiteral("%1:%2").arg(h).arg(p);
}

void TSentinela::Nucleo::SeguirConexaoDaLoja(db::Conexao& c)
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
    // Only flagged here: AplicarParametros destroys the probe's connection, which c still refers
    // to.
    if (FParametros != antes)
        parametrosMudaram = true;
}

} // namespace kalvo
