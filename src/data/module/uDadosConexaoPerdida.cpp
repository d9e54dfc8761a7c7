/*
 * Keeps the program responsive when the database server stops answering, through one locked record
 * shared by the main thread and the screen guard's thread. After a connect or reconnection,
 * TQuedaDoDados publishes the attachment's cancel entry and the server prefix there. The guard
 * thread uses the first to abort a blocked call, and the attach hook uses the second to refuse a
 * new attach to the same server. The recovery handler shortens the retries under the same two
 * conditions: not on the copy, and the watchdog reporting no answer. Callbacks are copied under
 * the lock and run after it is released.
 */
#include "data/module/uDadosConexaoPerdida.h"

#include "base/Excecoes.h"
#include "data/connection/uBaterNaPorta.h"
#include "data/module/uConexaoPerdida.h"
#include "data/connection/uConfigConexao.h"
#include "data/module/uDados.h"
#include "platform/db/ErroBanco.h"
#include "log/uLogOperacao.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <mutex>
#include <thread>

namespace kalvo {

namespace {

// Longest gap between two recovery calls of one episode, measured from the previous call: calls at
// 0, 14000 and 28000 ms still belong together.
constexpr quint64 kEpisodioMs = 15000;
constexpr int kTentativasSemEspera = 3;
constexpr intptr_t kErroDeRede = 335544721; // isc_network_error

quint64 TickPadrao()
{
    return quint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count());
}

// Written on the main thread, read by the screen guard's thread.
struct Vigia {
    std::mutex trava;
    db::CanceladorConexao cancelador;
    QString prefixo;
    std::function<bool()> naCopia;
    std::function<bool()> semResposta;
    std::thread::id principal;
};

Vigia& vigia()
{
    static Vigia v;
    return v;
}

// The id saved by DefinirVigiaDaConexao counts only when there is no QCoreApplication. The caller
// must hold trava, since principal is read here.
bool NaThreadPrincipal(const Vigia& v)
{
    if (auto* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == v.principal;
}

} // namespace

TRecuperacaoSemEspera::TRecuperacaoSemEspera(std::function<bool()> naCopia, std::function<bool()> semResposta,
                                             std::function<quint64()> tick)
    : naCopia_(std::move(naCopia)), semResposta_(std::move(semResposta)), tick_(tick ? std::move(tick) : TickPadrao)
{
}

void TRecuperacaoSemEspera::recuperar(db::Conexao& conexao, const db::ErroBanco&, db::AcaoRecuperacao& acao)
{
    const quint64 agora = tick_();
    const bool continua = FRecuperando && agora - FChamadaEm <= kEpisodioMs;
    FChamadaEm = agora;
    if (!continua) {
        FRecuperando = true;
        FTentativas = 0;
        // Decided once per episode, so a watchdog that changes its answer midway does not switch
        // series. A missing semResposta counts as a server that answers and leaves the layer's own
        // series in place.
        FSemEspera = acao == db::AcaoRecuperacao::Padrao && conexao.reconexaoAutomatica()
            && !(naCopia_ && naCopia_()) && semResposta_ && semResposta_();
    }
    if (!FSemEspera)
        return; // the layer's own series
    // Without waiting, the first call turns Padrao into Repetir, the second and third let Repetir
    // stand with FTentativas at 1 and 2, and the fourth reaches 3 and becomes Falhar. A later call
    // that arrives with another action is not counted.
    if (!continua) {
        if (acao == db::AcaoRecuperacao::Padrao)
            acao = db::AcaoRecuperacao::Repetir; // one immediate retry
    } else if (acao == db::AcaoRecuperacao::Repetir && ++FTentativas >= kTentativasSemEspera) {
        acao = db::AcaoRecuperacao::Falhar;
    }
}

void DefinirVigiaDaConexao(std::function<bool()> naCopia, std::function<bool()> semResposta)
{
    auto& v = vigia();
    std::lock_guard<std::mutex> g(v.trava);
    v.naCopia = std::move(naCopia);
    v.semResposta = std::move(semResposta);
    v.principal = std::this_thread::get_id();
}

void PublicarConexaoParaVigia(db::Conexao& AConexao, const QStringList& parametros)
{
    try {
        auto& v = vigia();
        std::function<bool()> naCopia;
        {
            std::lock_guard<std::mutex> g(v.trava);
            naCopia = v.naCopia;
        }
        // What the layer attaches to: "host/port:" for the same parameters (ParametrosDoBanco).
        QString prefixo;
        QString host;
        int porta = 0;
        // On the copy the prefix stays empty, which switches the attach guard off. Host srv with
        // port 3050 gives "srv/3050:".
        if (!(naCopia && naCopia()) && EnderecoDe(parametros, host, porta))
            prefixo = host + u'/' + QString::number(porta) + u':';
        std::lock_guard<std::mutex> g(v.trava);
        if (AConexao.conectado())
            v.cancelador = AConexao.cancelador();
        v.prefixo = prefixo;
    } catch (const std::exception& e) {
        LogAviso(QStringLiteral("Banco"), QStringLiteral("publicar a conexao para o vigia da tela"), MensagemDaExcecao(e));
    }
}

void EsquecerConexaoDoVigia()
{
    auto& v = vigia();
    std::lock_guard<std::mutex> g(v.trava);
    // Only the cancel entry goes; the prefix stays, so AnexarBancoVigiado can still refuse the
    // reconnection that follows a loss.
    v.cancelador = db::CanceladorConexao();
}

QString PrefixoPublicadoDoVigia()
{
    auto& v = vigia();
    std::lock_guard<std::mutex> g(v.trava);
    return v.prefixo;
}

bool SoltarConexaoPresa()
{
    try {
        auto& v = vigia();
        db::CanceladorConexao c;
        std::function<bool()> naCopia;
        {
            std::lock_guard<std::mutex> g(v.trava);
            c = v.cancelador;
            naCopia = v.naCopia;
        }
        if (naCopia && naCopia())
            return false;
        // Abort, not raise: only an abort frees a call stuck on a server that stopped answering.
        return c.cancelar(db::ModoCancelamento::Abortar);
    } catch (...) {
        return false;
    }
}

void AnexarBancoVigiado(const db::ParametrosConexao& p)
{
    auto& v = vigia();
    QString prefixo;
    std::function<bool()> naCopia;
    std::function<bool()> semResposta;
    bool principal = false;
    {
        std::lock_guard<std::mutex> g(v.trava);
        prefixo = v.prefixo;
        naCopia = v.naCopia;
        semResposta = v.semResposta;
        principal = NaThreadPrincipal(v);
    }
    // A background thread is let through, as its wait for the network does not block the main
    // thread.
    if (!principal || prefixo.isEmpty() || (naCopia && naCopia()) || !(semResposta && semResposta()))
        return;
    // The closing colon keeps ports apart: "srv/305:" does not match "srv/3050:base".
    if (!p.textoDeConexao().startsWith(prefixo, Qt::CaseInsensitive))
        return;
    throw db::ErroBanco(QStringLiteral("Unable to complete network request to host \"servidor (sem resposta na rede)\"."),
                        {kErroDeRede});
}

TQuedaDoDados::TQuedaDoDados(TDados& dados) : dados_(dados)
{
    db::Conexao& c = dados.Conexao();
    perdida_ = std::make_unique<TConexaoPerdida>(
        c, std::vector<db::Transacao*>{&dados.Transacao(), &dados.TransacaoLeitura()},
        [](int nivel, const QString& mensagem, const QString& detalhe) {
            const QString area = QStringLiteral("Banco");
            if (nivel == 1)
                LogAviso(area, mensagem, detalhe);
            else if (nivel == 2)
                LogErro(area, mensagem, detalhe);
            else
                LogInfo(area, mensagem, detalhe);
        });
    const TGanchosDados& g = dados.Ganchos();
    // The hooks are shared with the module, so the guard never reaches a module that is gone.
    const std::shared_ptr<IModoLocalDados> modo = g.ModoLocal;
    const std::shared_ptr<ISentinelaDados> sentinela = g.Sentinela;
    auto naCopia = [modo] { return modo && modo->NaCopia(); };
    auto semResposta = [sentinela] { return sentinela && sentinela->SemResposta(); };
    // perdida_ belongs to this object, so this callback may hold this. The handlers given to the
    // connection below hold only the shared hooks or nothing, because the connection outlives this
    // object.
    perdida_->FAntesDeVoltar = [this, naCopia] {
        if (naCopia() || !dados_.SeguirConexaoVigente())
            return;
        const db::ParametrosConexao& p = dados_.Conexao().parametros();
        LogInfo(QStringLiteral("Banco"), QStringLiteral("conexao da loja"),
                QStringLiteral("a volta entra com a conexao que vale agora: %1/%2:%3").arg(p.servidor).arg(p.porta).arg(p.banco));
    };
    // After a loss the next trip to the database connects again by itself.
    c.definirConexaoAutomatica(true);
    c.definirRecuperacao(std::make_shared<TRecuperacaoSemEspera>(naCopia, semResposta));
    DefinirVigiaDaConexao(naCopia, semResposta);
    c.antesDeAnexar = [](const db::ParametrosConexao& p) { AnexarBancoVigiado(p); };
}

TQuedaDoDados::~TQuedaDoDados()
{
    EsquecerConexaoDoVigia();
    // With empty callbacks the attach guard lets every attach through, so the hook left on the
    // connection has no effect.
    DefinirVigiaDaConexao({}, {});
}

void TQuedaDoDados::AoPerder()
{
    // Forgotten before the rebuild starts, so a later call from the screen guard finds no entry of
    // the lost attachment.
    EsquecerConexaoDoVigia();
    perdida_->AoPerder();
}

void TQuedaDoDados::AoConectar()
{
    // Published first, so the screen guard can already cut a call that blocks in the step below.
    PublicarConexaoParaVigia(dados_.Conexao(), dados_.ParametrosDaConexao());
    perdida_->AoConectar();
}

void TQuedaDoDados::AoRestaurar() { PublicarConexaoParaVigia(dados_.Conexao(), dados_.ParametrosDaConexao()); }

} // namespace kalvo
