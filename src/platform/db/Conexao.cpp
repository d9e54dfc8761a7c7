/*
 * Opens, closes and recovers one Firebird attachment and keeps the objects that depend on it in
 * step. The connects and the database creation go through abrir, which raises the events around
 * anexarFisico; recuperarDe calls anexarFisico directly, so a recovery raises its own events
 * instead. Letting go always runs in one order: dependents first, then the pointer published to
 * other threads, then the attachment itself. The published pointer is the one piece of state
 * shared between threads, and its mutex guards it.
 */
#include "platform/db/Conexao.h"

#include "platform/db/Firebird.h"
#include "platform/os/BaterPorta.h"

#include <ibase.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

using namespace Firebird;

namespace kalvo::db {

// A server name of blanks counts as none. Server "srv", port 3051 and database "dados" give
// "srv/3051:dados"; with port 0 the result is "srv:dados".
QString ParametrosConexao::textoDeConexao() const
{
    if (servidor.trimmed().isEmpty())
        return banco;
    if (porta > 0)
        return QStringLiteral("%1/%2:%3").arg(servidor.trimmed()).arg(porta).arg(banco);
    return QStringLiteral("%1:%2").arg(servidor.trimmed(), banco);
}

// The attachment as other threads see it: written by the connection's thread under the lock.
struct CanceladorConexao::Estado {
    std::mutex trava;
    IAttachment* anexo = nullptr;
};

bool CanceladorConexao::cancelar(ModoCancelamento modo) const noexcept
{
    if (!estado_)
        return false;
    // The lock is held during the engine call as well, so the connection's thread cannot withdraw
    // and release the attachment while it is being cancelled.
    std::lock_guard<std::mutex> g(estado_->trava);
    if (!estado_->anexo)
        return false;
    try {
        fb::Estado e;
        estado_->anexo->cancelOperation(&e.w, modo == ModoCancelamento::Abortar ? fb_cancel_abort : fb_cancel_raise);
        return true;
    } catch (...) {
        return false;
    }
}

bool CanceladorConexao::conectado() const noexcept
{
    if (!estado_)
        return false;
    std::lock_guard<std::mutex> g(estado_->trava);
    return estado_->anexo != nullptr;
}

struct Conexao::Impl {
    IAttachment* att = nullptr;
    ParametrosConexao p;
    bool temParametros = false;
    // Shared with each CanceladorConexao handed out, so the mutex stays valid after the connection
    // is destroyed.
    std::shared_ptr<CanceladorConexao::Estado> publicado = std::make_shared<CanceladorConexao::Estado>();
    // Not owned: transactions and statements enter and leave through registrar and desregistrar.
    std::vector<detalhe::Dependente*> dependentes;
    quint64 geracao = 0;
    quint64 comandos = 0;
    int esperaPorPendentes = 0;
    bool reconexaoAutomatica = false;
    bool conexaoAutomatica = false;
    bool perdida = false;
    // True while recuperarDe is attaching again; it stops a call made by a handler from starting a
    // second recovery or an automatic connect.
    bool recuperando = false;
    int tentativas = 5;
    int intervaloMs = 500;
    std::shared_ptr<RecuperacaoConexao> recuperacao;
    Transacao* padrao = nullptr;

    void publicar(IAttachment* a)
    {
        std::lock_guard<std::mutex> g(publicado->trava);
        publicado->anexo = a;
    }
};

namespace {

// The caller owns the builder returned and must dispose of it. An empty user or password is left
// out of the block instead of being sent as an empty string.
IXpbBuilder* montarDpb(ThrowStatusWrapper* st, const ParametrosConexao& p, bool criando, int tamanhoPagina)
{
    IXpbBuilder* dpb = fb::util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    const QByteArray usuario = p.usuario.toUtf8();
    const QByteArray senha = p.senha.toUtf8();
    const QByteArray charset = p.charset.toUtf8();
    if (!usuario.isEmpty())
        dpb->insertString(st, isc_dpb_user_name, usuario.constData());
    if (!senha.isEmpty())
        dpb->insertString(st, isc_dpb_password, senha.constData());
    dpb->insertString(st, isc_dpb_lc_ctype, charset.constData());
    if (p.tempoLimiteConexaoSeg > 0)
        dpb->insertInt(st, isc_dpb_connect_timeout, p.tempoLimiteConexaoSeg);
    // These entries apply only to a new database, whose default character set becomes the one of
    // the connection.
    if (criando) {
        dpb->insertString(st, isc_dpb_set_db_charset, charset.constData());
        dpb->insertInt(st, isc_dpb_page_size, tamanhoPagina);
        dpb->insertInt(st, isc_dpb_sql_dialect, 3);
    }
    return dpb;
}

// The client waits for the kernel's own TCP time-out (over two minutes) when nothing answers
// the server's port, whatever time-out it was given; so the port is knocked first with the
// time-out. False only when it did not answer in time (a refusal is left to the attach).
bool portaResponde(const QString& host, int porta, int segundos)
{
    // An unknown host is left to the attach, which reports it in its own words.
    return BaterNaPortaComPrazo(host, porta, segundos * 1000) != bpSemResposta;
}

// Attaches to (or creates) the database the parameters describe.
IAttachment* anexar(const ParametrosConexao& p, bool criando, int tamanhoPagina)
{
    if (!p.servidor.trimmed().isEmpty() && p.tempoLimiteConexaoSeg > 0) {
        // The knock needs a real port number even when the connection string leaves it out; 3050
        // is Firebird's standard port.
        const int porta = p.porta > 0 ? p.porta : 3050;
        if (!portaResponde(p.servidor.trimmed(), porta, p.tempoLimiteConexaoSeg))
            throw ErroBanco(QStringLiteral("O servidor %1 (porta %2) não respondeu à conexão em %3 s.")
                                .arg(p.servidor.trimmed())
                                .arg(porta)
                                .arg(p.tempoLimiteConexaoSeg),
                            {335544721}); // network_error
    }
    const QByteArray alvo = p.textoDeConexao().toUtf8();
    return fb::chamar([&](ThrowStatusWrapper* st) {
        IXpbBuilder* dpb = montarDpb(st, p, criando, tamanhoPagina);
        IProvider* prov = fb::mestre()->getDispatcher();
        IAttachment* a = nullptr;
        try {
            a = criando ? prov->createDatabase(st, alvo.constData(), dpb->getBufferLength(st), dpb->getBuffer(st))
                        : prov->attachDatabase(st, alvo.constData(), dpb->getBufferLength(st), dpb->getBuffer(st));
        } catch (...) {
            // The builder and the provider are let go on both paths, since neither is needed once
            // the attach has returned or failed.
            dpb->dispose();
            prov->release();
            throw;
        }
        dpb->dispose();
        prov->release();
        return a;
    });
}

} // namespace

Conexao::Conexao() : d(std::make_unique<Impl>()) {}

Conexao::~Conexao() { desconectar(); }

void Conexao::definirParametros(const ParametrosConexao& p)
{
    d->p = p;
    d->temParametros = true;
}

void Conexao::conectar(const ParametrosConexao& p)
{
    // The old attachment goes first, while its dependents can still be ended properly. If the new
    // attach fails, the connection stays closed but keeps the new parameters for a later
    // conectar().
    desconectar();
    definirParametros(p);
    abrir(false, 0);
}

void Conexao::conectar()
{
    if (!d->temParametros)
        throw ErroUsoBanco(QStringLiteral("A conexão não tem os dados do banco para conectar."));
    desconectar();
    abrir(false, 0);
}

void Conexao::criarBanco(const ParametrosConexao& p, int tamanhoPagina)
{
    desconectar();
    definirParametros(p);
    abrir(true, tamanhoPagina);
}

void Conexao::abrir(bool criando, int tamanhoPagina)
{
    // Outside the try, so a refusal thrown here reaches the caller without passing through aoErro.
    if (antesDeConectar)
        antesDeConectar(*this);
    try {
        anexarFisico(criando, tamanhoPagina);
    } catch (ErroBanco& e) {
        // The exception is caught by reference, so the rethrow carries whatever text aoErro put
        // into it.
        avisarErro(QStringLiteral("conectar"), e);
        throw;
    }
    d->perdida = false;
    if (depoisDeConectar)
        depoisDeConectar(*this);
}

void Conexao::anexarFisico(bool criando, int tamanhoPagina)
{
    if (antesDeAnexar)
        antesDeAnexar(d->p);
    // A failed attach throws here, before the pointer, the generation or the published copy
    // changes.
    IAttachment* a = anexar(d->p, criando, tamanhoPagina);
    d->att = a;
    ++d->geracao;
    d->publicar(a);
}

// With anexoVivo the dependents can still end their work on the server and the attachment is
// detached; without it nothing may wait for the server. Does nothing when already closed, so it
// can be called repeatedly.
void Conexao::soltarFisico(bool anexoVivo) noexcept
{
    if (!d->att)
        return;
    if (!anexoVivo) {
        // Cut the dead attachment's socket first: letting go of its transactions would otherwise
        // wait for a server that no longer answers on it.
        try {
            fb::Estado e;
            d->att->cancelOperation(&e.w, fb_cancel_abort);
        } catch (...) {
        }
    }
    const auto dependentes = d->dependentes; // a dependent may leave the list while letting go
    for (auto* dep : dependentes)
        dep->soltar(anexoVivo);
    // Withdrawn before the detach: this waits for a cancellation in progress, and later ones find
    // no attachment.
    d->publicar(nullptr);
    IAttachment* a = d->att;
    d->att = nullptr;
    if (anexoVivo) {
        try {
            fb::Estado e;
            // A successful detach also gives up the interface, so releasing it again would be one
            // release too many; only a failed detach falls through to the release below.
            a->detach(&e.w);
            return;
        } catch (...) {
        }
    }
    a->release(); // a dead attachment is released on our side only
}

void Conexao::desconectar() noexcept { soltarFisico(true); }

void Conexao::apagarBanco()
{
    if (!d->att)
        throw ErroUsoBanco(QStringLiteral("Não há banco conectado para apagar."));
    const auto dependentes = d->dependentes;
    for (auto* dep : dependentes)
        dep->soltar(true);
    // If the drop throws, the attachment stays in place and published, but the dependents have
    // already let go of their handles.
    fb::chamar([&](ThrowStatusWrapper* st) { d->att->dropDatabase(st); });
    d->publicar(nullptr);
    d->att = nullptr;
}

bool Conexao::conectado() const noexcept { return d->att != nullptr; }
const ParametrosConexao& Conexao::parametros() const noexcept { return d->p; }
IAttachment* Conexao::anexo() const noexcept { return d->att; }
quint64 Conexao::geracao() const noexcept { return d->geracao; }

bool Conexao::reconexaoAutomatica() const noexcept { return d->reconexaoAutomatica; }
void Conexao::definirReconexaoAutomatica(bool ligada) noexcept { d->reconexaoAutomatica = ligada; }
int Conexao::tentativasDeReconexao() const noexcept { return d->tentativas; }
// At least one attempt is kept: 0 or a negative number becomes 1.
void Conexao::definirTentativasDeReconexao(int n) noexcept { d->tentativas = std::max(1, n); }
int Conexao::intervaloDeReconexaoMs() const noexcept { return d->intervaloMs; }
void Conexao::definirIntervaloDeReconexaoMs(int ms) noexcept { d->intervaloMs = std::max(0, ms); }
void Conexao::definirRecuperacao(std::shared_ptr<RecuperacaoConexao> r) { d->recuperacao = std::move(r); }
RecuperacaoConexao* Conexao::recuperacao() const noexcept { return d->recuperacao.get(); }
bool Conexao::conexaoAutomatica() const noexcept { return d->conexaoAutomatica; }
void Conexao::definirConexaoAutomatica(bool ligada) noexcept { d->conexaoAutomatica = ligada; }
bool Conexao::perdida() const noexcept { return d->perdida; }

// May be taken before connecting: it shares the published state, not one attachment, and so
// follows later reconnections.
CanceladorConexao Conexao::cancelador() const { return CanceladorConexao(d->publicado); }

void Conexao::registrar(detalhe::Dependente* dep) { d->dependentes.push_back(dep); }

void Conexao::desregistrar(detalhe::Dependente* dep) noexcept
{
    auto& v = d->dependentes;
    v.erase(std::remove(v.begin(), v.end(), dep), v.end());
}

IAttachment* Conexao::anexoParaUso()
{
    if (d->att)
        return d->att;
    // Also reopens a connection marked as lost, since abrir clears that mark. During a recovery it
    // must not, because the recovery loop would then store its own attachment over this one.
    if (d->conexaoAutomatica && d->temParametros && !d->recuperando) {
        abrir(false, 0);
        return d->att;
    }
    ErroBanco e(d->perdida ? QStringLiteral("A conexão com o banco de dados caiu e não foi refeita.")
                           : QStringLiteral("A conexão com o banco de dados não está aberta."),
                {}, {}, d->perdida ? FalhaDaCamada::ConexaoPerdida : FalhaDaCamada::ConexaoFechada);
    // Reported before the throw, so the copy thrown has any change made by aoErro.
    avisarErro(QStringLiteral("conexao"), e);
    throw e;
}

void Conexao::avisarErro(const QString& iniciador, ErroBanco& e) noexcept
{
    if (!aoErro)
        return;
    try {
        aoErro(*this, iniciador, e);
    } catch (...) {
        // the failure being reported travels on unchanged
    }
}

void Conexao::declararPerdida(ErroBanco& e)
{
    // Set before the callbacks so that they already see perdida() as true. If the handler's
    // perdida throws, aoPerder does not run.
    d->perdida = true;
    e.marcarFalha(FalhaDaCamada::ConexaoPerdida);
    try {
        if (d->recuperacao)
            d->recuperacao->perdida(*this);
        if (aoPerder)
            aoPerder(*this);
    } catch (...) {
        // the failure of the call is what the caller must see
    }
}

// Returns false without touching anything when the error is not a dropped connection, when there
// is no attachment or when a recovery is already running. True means a new attachment is in place;
// handles from the old one are gone, and the caller decides whether to repeat its call.
bool Conexao::recuperarDe(ErroBanco& e)
{
    if (!e.ehQuedaDeConexao() || !d->att || d->recuperando)
        return false;
    soltarFisico(false);
    if (!d->reconexaoAutomatica) {
        declararPerdida(e);
        return false;
    }
    // Clears the flag on every way out of the block, including EAbort and exceptions thrown by a
    // handler.
    struct Episodio {
        bool& flag;
        explicit Episodio(bool& f) : flag(f) { flag = true; }
        ~Episodio() { flag = false; }
    };
    AcaoRecuperacao anterior = AcaoRecuperacao::Padrao;
    ErroBanco ultimo = e;
    {
        Episodio ep(d->recuperando);
        // The layer's own series (with its pause) goes on while the callback leaves the
        // action it was given unchanged.
        bool serieDaCamada = false;
        // With 5 attempts, a pause of 500 ms and no handler, the attempts are 1 to 5 with four
        // pauses, 2000 ms besides the attach time. The sixth pass only gives up.
        for (int tentativa = 1;; ++tentativa) {
            AcaoRecuperacao acao = anterior;
            if (d->recuperacao)
                d->recuperacao->recuperar(*this, ultimo, acao);
            // Padrao turns into Repetir here, and the next pass offers Repetir to the handler.
            // Left unchanged, it keeps the pauses; a handler that chooses Repetir itself on the
            // first pass gets attempts without them.
            if (acao == AcaoRecuperacao::Padrao) {
                serieDaCamada = true;
                acao = AcaoRecuperacao::Repetir;
            } else if (acao != anterior) {
                serieDaCamada = false;
            }
            // Checked after the handler was asked, so its answer cannot extend the series beyond
            // the limit.
            if (tentativa > d->tentativas)
                acao = AcaoRecuperacao::Falhar;
            anterior = acao;
            if (acao != AcaoRecuperacao::Repetir) {
                // Gets the original error, the one the caller is going to throw, and not the one
                // of the last attempt.
                declararPerdida(e);
                if (acao == AcaoRecuperacao::FecharAbortar || acao == AcaoRecuperacao::OfflineAbortar)
                    throw EAbort();
                return false;
            }
            // The first attempt comes at once; the pause separates only the later ones.
            if (serieDaCamada && tentativa > 1 && d->intervaloMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(d->intervaloMs));
            try {
                anexarFisico(false, 0);
                break;
            } catch (ErroBanco& x) {
                ultimo = x;
            }
        }
    }
    // The recovery flag is already off here, so the callbacks below can use the connection
    // normally. If one throws, the new attachment stays open.
    d->perdida = false;
    if (d->recuperacao)
        d->recuperacao->restaurada(*this);
    if (aoRestaurar)
        aoRestaurar(*this);
    return true;
}

void Conexao::executarImediato(const QString& sql, Transacao* transacao)
{
    if (transacao) {
        transacao->executarImediato(sql);
        return;
    }
    // If the statement throws, the commit is skipped and the destructor rolls this transaction
    // back.
    Transacao propria(*this);
    propria.iniciar();
    propria.executarImediato(sql);
    propria.commit();
}

void Conexao::definirEsperaPorPendentes(int segundos) noexcept { d->esperaPorPendentes = segundos > 0 ? segundos : 0; }
int Conexao::esperaPorPendentes() const noexcept { return d->esperaPorPendentes; }
quint64 Conexao::comandosExecutados() const noexcept { return d->comandos; }
void Conexao::contarComando() noexcept { ++d->comandos; }

// The pointer is borrowed: the transaction has to stay alive while it is set here, or be replaced
// by null first.
void Conexao::definirTransacaoPadrao(Transacao* t) noexcept { d->padrao = t; }
Transacao* Conexao::transacaoPadrao() const noexcept { return d->padrao; }

namespace {
// Turns a missing default transaction into a usage error before the three level calls below
// dereference it.
Transacao& exigirPadrao(Transacao* t)
{
    if (!t)
        throw ErroUsoBanco(QStringLiteral("A conexão não tem transação padrão."));
    return *t;
}
} // namespace

void Conexao::iniciarTransacao() { exigirPadrao(d->padrao).iniciarNivel(); }
void Conexao::confirmarTransacao() { exigirPadrao(d->padrao).confirmarNivel(); }
void Conexao::desfazerTransacao() { exigirPadrao(d->padrao).desfazerNivel(); }
// Looks only at the default transaction; others active on this connection do not count.
bool Conexao::emTransacao() const noexcept { return d->padrao && d->padrao->ativa(); }

} // namespace kalvo::db
