// The atomic write of the central data module: one transaction per write, the commit watched,
// redone once after a reconnection and a few times on a locked row of the copy.

#include "data/module/uDados.h"
#include "data/module/uExcecoesDados.h"
#include "platform/db/Conexao.h"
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
    try {
        ficou = AConferir();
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
    const QString perdido = AAssunto + QStringLiteral(" | a conexao caiu no commit e o servidor nao ficou com a gravacao");
    if (tentativa != 1) {
        LogErro(kBanco, QStringLiteral("commit perdido: nada gravado"), perdido);
        throw EGravacaoPerdida();
    }
    LogAviso(kBanco, QStringLiteral("commit perdido: gravacao atomica refeita"), perdido);
    return true;
}

} // namespace kalvo
