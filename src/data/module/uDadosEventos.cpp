/*
 * Reacts to the central connection's events and turns database failures into sentences the
 * operator can act on. Before a connect it may refuse without trying; after a connect or
 * reconnection it publishes the connection to the screen guard and prepares the session.
 * TextoDaQueda is the shared test for a lost server: an empty result means the failure is
 * something else. The engine's text goes to the log before a message is replaced, and timestamps
 * in the object limit repeated log lines and dialogs.
 */
#include "data/module/uDados.h"

#include "base/Excecoes.h"
#include "data/connection/uConfigConexao.h"
#include "data/connection/uDistribuicaoConexao.h"
#include "data/connection/uNoComputador.h"
#include "data/connection/uSessaoFirebird.h"
#include "data/module/uDadosEstado.h"
#include "data/module/uExcecoesDados.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"
#include "log/uLogOperacao.h"

namespace kalvo {

using namespace dados;

QString TDados::TextoServidorSemResposta() const
{
    return QStringLiteral("O sistema perdeu a conexão com o servidor: a rede ou o computador do servidor não está "
                          "respondendo.")
        + CRLF()
        + (g_.ModoLocal->CopiaDeCaixaDisponivel()
               ? QStringLiteral("Este caixa pode vender pela cópia do banco: F1 > Vender sem o servidor.")
               : QStringLiteral("Confira a rede (e a VPN, se houver) e tente de novo."));
}

QString TDados::TextoDaQueda(const std::exception& E) const
{
    bool conta = false;
    // ConexaoBeforeConnect throws this type with the final sentence already in it.
    if (const auto* s = dynamic_cast<const EServidorSemResposta*>(&E))
        return s->mensagem();
    if (const auto* b = dynamic_cast<const db::ErroBanco*>(&E)) {
        switch (b->falhaDaCamada()) {
        case db::FalhaDaCamada::ConexaoPerdida:
            conta = true; // the connection went away and was not brought back
            break;
        case db::FalhaDaCamada::ConexaoFechada:
            // A connection may also be closed on purpose, so this counts as a drop only if it is
            // marked lost or the watchdog confirms it; a dead handle gets the same test below.
            conta = d->conexao.perdida() || g_.Sentinela->SemResposta();
            break;
        case db::FalhaDaCamada::Nenhuma:
            if (b->eh(db::TipoErroBanco::ServidorCaiu))
                conta = true;
            else if (b->eh(db::TipoErroBanco::HandleMorto))
                conta = d->conexao.perdida() || g_.Sentinela->SemResposta();
            break;
        }
    }
    if (!conta)
        return {};
    // On the copy, the engine that stopped is the one on this computer, so advice about the
    // network would mislead.
    if (g_.ModoLocal->NaCopia())
        return QStringLiteral("A cópia do banco deste computador parou de responder. Confira se o Marvesto está aberto "
                              "(o ícone ao lado do relógio do Windows).");
    return TextoServidorSemResposta();
}

void TDados::RegistrarTextoDoBanco(const std::exception& E)
{
    const QString chave = NomeDaClasse(E) + QStringLiteral(": ")
        + (dynamic_cast<const db::ErroBanco*>(&E) ? static_cast<const db::ErroBanco&>(E).textoDoMotor() : MensagemDe(E));
    const qint64 agora = Agora();
    // A skipped repeat does not renew the timestamp: the same text at 0, 4000 and 10000 is logged
    // at 0 and 10000. A different text is logged at once and restarts the wait.
    if (chave == FTextoDoBanco && FTextoDoBancoEm && agora - *FTextoDoBancoEm < 10000)
        return;
    FTextoDoBanco = chave;
    FTextoDoBancoEm = agora;
    LogAviso(kBanco, QStringLiteral("texto do banco (o operador viu a frase em portugues)"), chave);
}

void TDados::ConexaoError(const QString& AInitiator, db::ErroBanco& AException)
{
    (void)AInitiator;
    // The error is already on its way to the caller; a failure while wording it stops here, so the
    // original still arrives.
    try {
        QString texto;
        if (AException.eh(db::TipoErroBanco::ServidorCaiu)) {
            texto = TextoDaQueda(AException);
        } else if (AException.mensagem().toUpper().contains(QStringLiteral("SYNC_SEM_SERVIDOR"))) {
            // The copy refuses a write that only the server may take.
            auto& modo = *g_.ModoLocal;
            // Tested first because its advice differs: reopen through the server, where the other
            // two sentences ask the operator to wait for it.
            if (modo.CopiaDeConsulta())
                texto = QStringLiteral("Este computador trabalha pela cópia do banco, e isto só pode ser gravado pelo "
                                       "servidor.\r\nPara gravar, use Acesso > Abrir pelo servidor.");
            else if (modo.ConsultaNaCopia())
                texto = QStringLiteral("Sem o servidor, este computador só consulta: a alteração não pode ser gravada "
                                       "pela cópia do banco.\r\nFaça de novo quando o servidor voltar.");
            else
                texto = QStringLiteral("Sem o servidor, isto não pode ser gravado pela cópia do banco.\r\nFaça de novo "
                                       "quando o servidor voltar.");
        }
        if (!texto.isEmpty() && texto != AException.mensagem()) {
            RegistrarTextoDoBanco(AException);
            AException.substituirMensagem(texto);
        }
    } catch (const std::exception& e) {
        LogErro(kBanco, QStringLiteral("frase do erro do banco"), DetalheDaExcecao(e));
    } catch (...) {
    }
}

void TDados::ConexaoBeforeConnect()
{
    if (g_.ModoLocal->NaCopia() || !g_.Sentinela->SemResposta())
        return;
    // The watchdog already knows the server is gone: refuse without touching the network.
    const qint64 agora = Agora();
    // Only the log line is limited: refusals at 0, 20000 and 31000 all throw, but the second is
    // not logged.
    if (!FRecusaLogadaEm || agora - *FRecusaLogadaEm > 30000) {
        LogAviso(kBanco, QStringLiteral("conexao recusada sem tentar"),
                 QStringLiteral("o servidor nao responde na rede (sentinela): a conexao volta quando ele responder"));
        FRecusaLogadaEm = agora;
    }
    throw EServidorSemResposta(TextoServidorSemResposta());
}

void TDados::ConexaoAfterConnect()
{
    // Published first, so the screen guard can cut the session and password steps if they block;
    // the passwords come last, once the session steps have run.
    d->queda->AoConectar();
    PrepararSessao(QStringLiteral("conexao"));
    CifrarSenhasDeUsuarios();
}

void TDados::ConexaoLost()
{
    d->queda->AoPerder();
}

void TDados::ConexaoRestored()
{
    d->queda->AoRestaurar();
    // A new attachment starts without the session's context values, so they are set again.
    PrepararSessao(QStringLiteral("reconexao"));
    ++FReconexoes;
    // What the block wrote before the loss went with its transaction. Going on would save only the
    // second half, so the exception sends the whole block back to GravarAtomico.
    if (FBlocoAtomico > 0) {
        LogAviso(kBanco, QStringLiteral("conexao refeita no meio de uma gravacao atomica"),
                 QStringLiteral("o servidor desfez a transacao; o bloco volta inteiro ao GravarAtomico"));
        throw EConexaoRefeita();
    }
}

void TDados::TratarExcecao(std::exception& E)
{
    QString texto;
    try {
        texto = TextoDaQueda(E);
        if (!texto.isEmpty() && texto != MensagemDe(E)) {
            RegistrarTextoDoBanco(E);
            if (auto* b = dynamic_cast<db::ErroBanco*>(&E))
                b->substituirMensagem(texto);
        }
    } catch (const std::exception& x) {
        LogErro(kBanco, QStringLiteral("frase da queda"), DetalheDaExcecao(x));
    }
    const qint64 agora = Agora();
    // Only drop messages are held back. After one shown at 0, a repeat at 3000 is hidden but still
    // notifies the program, and one at 5000 is shown, since hidden repeats do not move
    // FQuedaAvisadaEm.
    if (!texto.isEmpty() && FQuedaAvisadaEm && agora - *FQuedaAvisadaEm < 5000) {
        LogInfo(QStringLiteral("Sistema"), QStringLiteral("aviso da queda repetido, nao mostrado"), NomeDaClasse(E));
        ChamarAoAvisarQueda();
        return;
    }
    // The theme's handler, when set, receives even an EAbort; only the plain dialog filters it
    // out.
    if (FTratadorDoTema)
        FTratadorDoTema(E);
    else if (!dynamic_cast<const EAbort*>(&E))
        MostrarErro(QStringLiteral("Falha"), MensagemDe(E));
    if (!texto.isEmpty()) {
        FQuedaAvisadaEm = agora;
        ChamarAoAvisarQueda();
    }
}

void TDados::ChamarAoAvisarQueda()
{
    if (!AoAvisarQueda)
        return;
    try {
        AoAvisarQueda();
    } catch (const std::exception& e) {
        LogErro(kBanco, QStringLiteral("aviso da queda ao programa"), DetalheDaExcecao(e));
    }
}

namespace {
QString IdDaConexaoVigente()
{
    TConfigConexao c;
    // A connection in force that did not come from the file yields an empty id, and the session is
    // given that.
    if (LerConfigConexaoVigente(c) && c.Origem == ocArquivo)
        return c.Id;
    return {};
}
} // namespace

void TDados::PrepararSessao(const QString& motivo)
{
    auto& c = d->conexao;
    auto& modo = *g_.ModoLocal;
    QString no = IdDoComputador();
    // Each step has its own try, so a failure is logged and the remaining steps still run without
    // failing the connect.
    try {
        DefinirNoDaSessao(c, no);
    } catch (const std::exception& e) {
        LogErro(kBanco, QStringLiteral("identidade do computador fora da sessao (%1)").arg(motivo), DetalheDaExcecao(e));
        // The closing log line must not show an identity the session did not get.
        no = QStringLiteral("(nao foi a sessao)");
    }
    if (!modo.NaCopia()) {
        try {
            DefinirConexaoDaSessao(c, IdDaConexaoVigente());
        } catch (const std::exception& e) {
            LogErro(kBanco, QStringLiteral("conexao da loja fora da sessao (%1)").arg(motivo), DetalheDaExcecao(e));
        }
    }
    if (modo.NaCopia() && modo.PapelDaCopia() == u'Q' && !modo.CopiaDeConsulta()) {
        try {
            MarcarSessaoDeConsulta();
        } catch (const std::exception& e) {
            LogErro(kBanco, QStringLiteral("marca de consulta na sessao (%1)").arg(motivo), DetalheDaExcecao(e));
        }
    }
    try {
        PrepararSessaoFirebird(c, VersaoServidorFB);
        LogInfo(kBanco, QStringLiteral("sessao preparada (%1)").arg(motivo),
                QStringLiteral("servidor Firebird %1 | fbclient %2 | %3/%4 | %5 | computador %6")
                    .arg(VersaoServidorFB, VersaoClienteFB, ValorDoParametro(FParametros, QStringLiteral("Server")),
                         ValorDoParametro(FParametros, QStringLiteral("Port")),
                         ValorDoParametro(FParametros, QStringLiteral("Database")), no));
    } catch (const std::exception& e) {
        LogErro(kBanco, QStringLiteral("ajuste da sessao do Firebird falhou (%1)").arg(motivo), DetalheDaExcecao(e));
    }
}

void TDados::MarcarSessaoDeConsulta()
{
    // USER_SESSION values belong to the attachment, not the transaction: the mark survives this
    // commit but is lost on a reconnection, so PrepararSessao must set it again. Using its own
    // transaction leaves the module's two untouched.
    db::Transacao tr(d->conexao, db::OpcoesTransacao::Leitura());
    db::Consulta q(tr, QStringLiteral("select rdb$set_context('USER_SESSION', 'SYNC_CONSULTA', '1') from rdb$database"));
    q.executar();
    tr.commit();
}

} // namespace kalvo
