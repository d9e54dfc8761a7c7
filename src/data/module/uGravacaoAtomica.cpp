// The atomic write of the central data module: one transaction per write, the commit watched,
// redone once after a reconnection and a few times on a locked row of the copy.

#include "data/module/uDados.h"
#include "data/module/uExcecoesDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"
#include "log/uLogOperacao.h"

#include <QRandomGenerator>

#include <chrono>
#include <thread>

namespace kalvo {

namespace {

const QString kBanco = QStringLiteral("Banco");

// The server may have kept a commit that failed this way: it went away, the call was cancelled
// or the handle died under it. Any other engine error is a definite refusal.
bool CommitSemDesfecho(const std::exception& e)
{
    const auto* b = dynamic_cast<const db::ErroBanco*>(&e);
    return b && (b->ehQuedaDeConexao() || b->eh(db::TipoErroBanco::Cancelado));
}

// How long the check of an unanswered commit waits for that commit still under way on the
// server; past it the outcome is unknown, never redone.
constexpr int kEsperaDaConferenciaSeg = 5;

// For the time of a check, every transaction of the central connection waits for a write in
// flight instead of reading past it, whichever transaction or options the check uses; the
// transactions already running are ended first (they would read past), and those the check
// started end with it. A lock failure the check met is noted even when the check swallowed it.
class EsperaNaConferencia {
public:
    EsperaNaConferencia(db::Conexao& c, db::Transacao& escrita, db::Transacao& leitura)
        : c_(c), escrita_(escrita), leitura_(leitura), antes_(c.aoErro)
    {
        if (leitura_.ativa())
            leitura_.rollback(); // read only: nothing to keep
        escritaAtiva_ = escrita_.ativa();
        c_.definirEsperaPorPendentes(kEsperaDaConferenciaSeg);
        c_.aoErro = [this](db::Conexao& s, const QString& i, db::ErroBanco& e) {
            if (e.eh(db::TipoErroBanco::RegistroTravado))
                esbarrou_ = true;
            if (antes_)
                antes_(s, i, e);
        };
    }
    ~EsperaNaConferencia()
    {
        c_.aoErro = antes_;
        c_.definirEsperaPorPendentes(0);
        leitura_.rollback();
        if (!escritaAtiva_)
            escrita_.rollback();
    }
    EsperaNaConferencia(const EsperaNaConferencia&) = delete;
    EsperaNaConferencia& operator=(const EsperaNaConferencia&) = delete;

    bool esbarrou() const { return esbarrou_; }

private:
    db::Conexao& c_;
    db::Transacao& escrita_;
    db::Transacao& leitura_;
    std::function<void(db::Conexao&, const QString&, db::ErroBanco&)> antes_;
    bool escritaAtiva_ = false;
    bool esbarrou_ = false;
};

} // namespace

void TDados::Dormir(int ms) const
{
    if (g_.Dormir)
        g_.Dormir(ms);
    else if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int TDados::Sortear(int limite) const
{
    if (limite <= 0)
        return 0;
    if (g_.Sortear)
        return g_.Sortear(limite);
    return int(QRandomGenerator::global()->bounded(limite));
}

void TDados::GravarAtomico(const QString& AAssunto, const std::function<void()>& AGravar,
                           const std::function<bool()>& AConferir)
{
    // Copies: the caller's functions live for the whole call, whatever the caller does meanwhile.
    const std::function<void()> gravar = AGravar;
    const std::function<bool()> conferir = AConferir;
    const bool aninhado = FBlocoAtomico > 0;
    db::Conexao& c = Conexao();
    int tentativa = 0;
    bool refazer = false;
    do {
        ++tentativa;
        refazer = false;
        bool incerto = false;
        c.iniciarTransacao();
        const int salvo = FReconexoes;
        bool noCommit = false;
        try {
            ++FBlocoAtomico;
            try {
                gravar();
            } catch (...) {
                --FBlocoAtomico;
                throw;
            }
            --FBlocoAtomico;
            noCommit = true;
            incerto = CommitVigiado();
        } catch (const std::exception& E) {
            if (c.emTransacao()) {
                try {
                    c.desfazerTransacao();
                } catch (const std::exception& x) {
                    LogErro(kBanco, QStringLiteral("desfazer a gravacao atomica falhou"),
                            AAssunto + QStringLiteral(" | ") + DetalheDaExcecao(x));
                }
            }
            if (noCommit && !aninhado && CommitSemDesfecho(E)) {
                // The server may have kept it: never redone blindly, decided as an unanswered commit.
                LogAviso(kBanco, QStringLiteral("o commit da gravacao atomica falhou sem resposta do servidor"),
                         AAssunto + QStringLiteral(" | ") + DetalheDaExcecao(E));
                incerto = true;
            } else if (FReconexoes != salvo && tentativa == 1 && !aninhado) {
                LogAviso(kBanco, QStringLiteral("gravacao atomica refeita depois da reconexao"),
                         AAssunto + QStringLiteral(" | ") + DetalheDaExcecao(E));
                refazer = true;
            } else if (g_.ModoLocal->NaCopia() && !aninhado && tentativa <= 4
                       && db::EhErroDoTipo(E, db::TipoErroBanco::RegistroTravado)) {
                LogAviso(kBanco, QStringLiteral("gravacao atomica refeita: linha presa na copia"),
                         AAssunto + QStringLiteral(" | ") + MensagemDe(E));
                Dormir(tentativa * 25);
                refazer = true;
            } else {
                throw;
            }
        }
        if (incerto && !aninhado)
            refazer = ConferirCommit(AAssunto, conferir, tentativa);
    } while (refazer);
}

bool TDados::CommitVigiado()
{
    FCommitSemResposta = false;
    const int antes = FReconexoes;
    db::Conexao& c = Conexao();
    FOnErrorForaDoCommit = c.aoErro;
    c.aoErro = [this](db::Conexao& s, const QString& i, db::ErroBanco& e) { ErroNoCommit(s, i, e); };
    struct Devolver {
        TDados& d;
        db::Conexao& c;
        ~Devolver()
        {
            c.aoErro = d.FOnErrorForaDoCommit;
            d.FOnErrorForaDoCommit = nullptr;
        }
    } devolver{*this, c};
    c.confirmarTransacao();
    return FCommitSemResposta || FReconexoes != antes;
}

void TDados::ErroNoCommit(db::Conexao& ASender, const QString& AInitiator, db::ErroBanco& AException)
{
    if (AException.ehQuedaDeConexao() || AException.eh(db::TipoErroBanco::Cancelado))
        FCommitSemResposta = true;
    if (FOnErrorForaDoCommit)
        FOnErrorForaDoCommit(ASender, AInitiator, AException);
}

bool TDados::ConferirCommit(const QString& AAssunto, const std::function<bool()>& AConferir, int tentativa)
{
    const QString detalhe = AAssunto + QStringLiteral(" | sem conferencia: o desfecho no servidor e desconhecido");
    if (!AConferir) {
        LogAviso(kBanco, QStringLiteral("a conexao caiu no commit da gravacao atomica"), detalhe);
        throw EGravacaoIncerta(ciSemConferencia);
    }
    if (!g_.ModoLocal->NaCopia() && g_.Sentinela->SemResposta()) {
        LogAviso(kBanco, QStringLiteral("a conexao caiu no commit e o servidor nao responde"), detalhe);
        throw EGravacaoIncerta(ciServidorSemRede);
    }
    LogPasso(kBanco, QStringLiteral("a conexao caiu no commit: conferindo no servidor"), AAssunto);
    bool ficou = false;
    bool esperou = false;
    bool esbarrou = false;
    try {
        EsperaNaConferencia espera(Conexao(), Transacao(), TransacaoLeitura());
        ficou = AConferir();
        esbarrou = espera.esbarrou();
        if (!ficou && !esbarrou) {
            // Whether this server's reads wait at all (some read past a write in flight whatever
            // the transaction asks for): a write not found is then no proof that none will be.
            db::Transacao tr(Conexao(), db::OpcoesTransacao::Conferencia());
            esperou = db::LeituraEsperaPendentes(tr);
        }
    } catch (const std::exception& e) {
        LogErro(kBanco, QStringLiteral("conferir a gravacao atomica falhou"), AAssunto + QStringLiteral(" | ") + DetalheDaExcecao(e));
        throw EGravacaoIncerta(ciConferenciaFalhou);
    } catch (...) {
        LogErro(kBanco, QStringLiteral("conferir a gravacao atomica falhou"), AAssunto + QStringLiteral(" | falha desconhecida"));
        throw EGravacaoIncerta(ciConferenciaFalhou);
    }
    if (ficou) {
        LogInfo(kBanco, QStringLiteral("commit sem resposta: o servidor ficou com a gravacao"), AAssunto);
        return false;
    }
    if (esbarrou) {
        // The write was still held on the server when the wait ran out: it may yet enter.
        LogErro(kBanco, QStringLiteral("conferir a gravacao atomica falhou"),
                AAssunto + QStringLiteral(" | a gravacao ainda estava presa no servidor"));
        throw EGravacaoIncerta(ciConferenciaFalhou);
    }
    if (!esperou) {
        LogAviso(kBanco, QStringLiteral("commit sem resposta: o servidor le sem esperar a gravacao"), AAssunto);
        throw EGravacaoIncerta(ciSemEspera);
    }
    const QString perdido = AAssunto + QStringLiteral(" | a conexao caiu no commit e o servidor nao ficou com a gravacao");
    if (tentativa != 1) {
        LogErro(kBanco, QStringLiteral("commit perdido: nada gravado"), perdido);
        throw EGravacaoPerdida();
    }
    LogAviso(kBanco, QStringLiteral("commit perdido: gravacao atomica refeita"), perdido);
    return true;
}

void TDados::ConferirEsperaDoServidor()
{
    // Told once a connection opens, so that a server whose reads never wait is known before the
    // first unanswered commit.
    try {
        db::Transacao tr(Conexao(), db::OpcoesTransacao::Conferencia());
        if (db::LeituraEsperaPendentes(tr))
            return;
        const QString versao = db::LerValor(tr, QStringLiteral("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') "
                                                               "from rdb$database"))
                                   .comoTexto();
        LogAviso(kBanco, QStringLiteral("servidor le sem esperar gravacoes em andamento"),
                 QStringLiteral("Firebird %1 | um commit sem resposta que a conferencia nao acha fica incerto; "
                                "ReadConsistency = 0 no servidor devolve a espera")
                     .arg(versao));
    } catch (const std::exception& e) {
        LogAviso(kBanco, QStringLiteral("nao conferi a espera do servidor"), DetalheDaExcecao(e));
    }
}

} // namespace kalvo
