/*
 * Opens the store connection at start-up, or this computer's copy of the database when the
 * local-mode hook chooses it, and turns a failure into a message for the operator.
 * DataModuleCreate leads: it loads the description, picks server or copy, then runs FaseDeConexao,
 * FalhaDaConexao on error, and PassosFinais. FParametros is the shared state: a change to it takes
 * effect only once AplicarParametros hands it to the connection. vFechaPrograma marks an opening
 * that must end the program, and PassosFinais reads it to decide on the watchdog.
 */
#include "data/module/uDados.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/connection/uBaterNaPorta.h"
#include "data/connection/uConfigConexao.h"
#include "data/connection/uFalhaConexao.h"
#include "data/connection/uNoComputador.h"
#include "data/connection/uSessaoFirebird.h"
#include "data/module/uDadosConexaoPerdida.h"
#include "data/module/uDadosEstado.h"
#include "data/module/uExcecoesDados.h"
#include "platform/db/BibliotecaCliente.h"
#include "log/uLogOperacao.h"

#include <QDir>
#include <QFileInfo>

namespace kalvo {

using namespace dados;

// The parameters are built anew from the list at each call, so the time-out has to be set again
// every time.
void TDados::AplicarParametros()
{
    db::ParametrosConexao p = ParametrosDoBanco(FParametros);
    p.tempoLimiteConexaoSeg = TempoLimiteConexaoSeg;
    d->conexao.definirParametros(p);
}

bool TDados::SeguirConexaoVigente()
{
    if (!AcertarParametrosDaConexao(&FParametros))
        return false;
    AplicarParametros();
    return true;
}

void TDados::DataModuleCreate()
{
    // The application's failure event goes through the outage filter while the module lives.
    if (!FTratadorInstalado) {
        // The flag keeps a second call from saving this module's own filter as the previous
        // handler, which the destructor would then put back pointing at a dead object.
        FTratadorDoTema = TratadorDeExcecaoDaAplicacao();
        TratadorDeExcecaoDaAplicacao() = [this](std::exception& e) { TratarExcecao(e); };
        gDonoDoTratador = this;
        FTratadorInstalado = true;
    }
    fIsDebug = false;
    d->conexao.desconectar();

    const QString pasta = PastaDoPrograma();
    CarregarConfigConexao(pasta, FConfig);
    if (!ConfigCarregada(FConfig) || FConfig.Leitura != laOk) {
        // Neither file, or one that does not read: the failure text names the case, never an
        // empty dialog.
        QString texto;
        // Nothing was thrown here, so an empty exception is passed and the text has to come from
        // what FConfig says about the reading.
        TextoDoErroDeConexao(Exception(QString()), FConfig, texto);
        LogErro(kBanco, QStringLiteral("falha ao conectar"),
                QStringLiteral("%1 nao abre | causa: %2")
                    .arg(FConfig.Arquivo.isEmpty() ? NomeDoArquivoDaConexao(FConfig) : FConfig.Arquivo, texto));
        MostrarErro(QStringLiteral("Falha"), texto);
        vFechaPrograma = true;
        PedirEncerramento();
        return;
    }
    PublicarConfigConexao(FConfig);
    LogInfo(kBanco, QStringLiteral("conexao da loja"),
            QStringLiteral("de ") + NomeDoArquivoDaConexao(FConfig)
                + (FConfig.Id.isEmpty() ? QString() : QStringLiteral(" (") + FConfig.Id + u')') + QStringLiteral(" | ")
                + DescricaoDaConexao(FConfig));
    PreencherParametrosDaConexao(FConfig, FParametros);
    db::DefinirBibliotecaCliente(CaminhoDoFbclient());
    AplicarParametros();

    auto& modo = *g_.ModoLocal;
    // VoltarNaAbertura is asked only after the hook chose the copy; a true answer keeps the
    // server's parameters.
    if (modo.DecidirNaAbertura() && !VoltarNaAbertura(FParametros)) {
        // Offline holds only for a copy that is neither for consultation nor permanent: a
        // permanent copy gives !(false || true), so false.
        IsGlobalOffline = !(modo.CopiaDeConsulta() || modo.CopiaPermanente());
        modo.ParametrosDaCopia(FParametros);
        AplicarParametros();
        LogAviso(kBanco, QStringLiteral("modo local"),
                 QStringLiteral("ligando na copia deste computador: ") + ValorDoParametro(FParametros, QStringLiteral("Database")));
        GarantirMotorDaCopia();
    }

    VersaoClienteFB.clear();
    QString cliente;
    ConferirFbclient(CaminhoDoFbclient(), VersaoClienteFB, cliente);

    if (!IsConnectedToInternet())
        MostrarAviso(QStringLiteral("Atenção"), QStringLiteral("Verifique sua conexão com a Internet !"));

    CarregarIdentidadeDoComputador();

    try {
        // ArmarCopia throws EAbort after showing its own message, so that case returns without a
        // second dialog and without the final steps. Any other failure goes to FalhaDaConexao and
        // then still to PassosFinais.
        FaseDeConexao();
    } catch (const EAbort&) {
        // the process was stopped on the copy (a hook that returns instead)
        vFechaPrograma = true;
        return;
    } catch (const std::exception& e) {
        FalhaDaConexao(e, cliente);
    }
    PassosFinais();
}

void TDados::FaseDeConexao()
{
    auto& modo = *g_.ModoLocal;
    const QChar papel = modo.PapelDaCopia();
    if (!modo.NaCopia() && (papel == u'C' || papel == u'Q')) {
        // A computer with a copy reaches the offer in 3 seconds instead of a long connect time-out.
        QString host;
        int porta = 0;
        // An address that cannot be read skips the probe, and any answer other than mqSemResposta
        // goes on to the real connect, which gives the exact error.
        if (EnderecoDe(FParametros, host, porta) && BaterNaPorta(host, porta, 3000) == mqSemResposta)
            throw EServidorSemResposta(
                QStringLiteral("O computador do servidor (%1, porta %2) não respondeu na rede em 3 segundos: pode ser "
                               "a rede, a VPN ou o servidor desligado.")
                    .arg(host)
                    .arg(porta));
    }

    auto& c = d->conexao;
    // Reconnection is off for the first connect so that its failure comes straight back to the
    // handling here; the previous value returns on both ways out, or a later loss would find it
    // off.
    const bool reconexao = c.reconexaoAutomatica();
    c.definirReconexaoAutomatica(false);
    try {
        ConectarComTroca();
    } catch (...) {
        c.definirReconexaoAutomatica(reconexao);
        throw;
    }
    c.definirReconexaoAutomatica(reconexao);
    ConferirEsperaDoServidor();

    if (modo.NaCopia())
        ArmarCopia();
}

// Tries once and, only when the login was refused, once more with other credentials: the copy's
// second password, or the prepared new connection of the store. A failure of the second attempt
// goes up as it is.
void TDados::ConectarComTroca()
{
    auto& c = d->conexao;
    auto& modo = *g_.ModoLocal;
    std::exception_ptr falha;
    bool recusada = false;
    try {
        c.conectar();
        return;
    } catch (const std::exception& e) {
        // The failure is kept so that the retry runs outside the catch and the first error can
        // still be raised when there is nothing else to try.
        recusada = LoginRecusado(e);
        falha = std::current_exception();
    }
    if (!recusada)
        std::rethrow_exception(falha);

    if (modo.NaCopia()) {
        LogAviso(kBanco, QStringLiteral("modo local"), QStringLiteral("o motor da copia recusou a senha; tentando a outra"));
        DefinirParametro(FParametros, QStringLiteral("Password"), modo.OutraSenhaDaCopia());
        AplicarParametros();
        c.conectar();
        return;
    }

    const QString pasta = PastaDoPrograma();
    TConfigConexao novo;
    if (!LerConexaoNovo(pasta, novo))
        std::rethrow_exception(falha);
    LogAviso(kBanco, QStringLiteral("conexao da loja"),
             QStringLiteral("a senha da conexao em uso foi recusada; tentando a conexao nova preparada (%1)").arg(novo.Id));
    // FConfig changes before the attempt, so if it fails too, FalhaDaConexao describes the new
    // connection and not the refused one.
    FConfig = novo;
    PublicarConfigConexao(FConfig);
    PreencherParametrosDaConexao(FConfig, FParametros);
    AplicarParametros();
    c.conectar();
    QString motivo;
    // Promoted only after a successful connect, so an untested description does not replace
    // Conexao.dat. When the promotion fails the session goes on with the new connection and only
    // the log tells.
    if (PromoverConexaoNovo(pasta, &motivo)) {
        FConfig.Arquivo = QDir(pasta).filePath(QStringLiteral("Conexao.dat"));
        PublicarConfigConexao(FConfig);
    } else
        LogAviso(kBanco, QStringLiteral("conexao da loja"), QStringLiteral("o Conexao.novo nao virou o Conexao.dat: ") + motivo);
    LogInfo(kBanco, QStringLiteral("conexao da loja"),
            QStringLiteral("a conexao nova passou a valer neste computador (%1)").arg(FConfig.Id));
}

// Logs the details and tells the operator, by two routes: on the copy there is nothing further to
// fall back on, while on the server the local mode is offered before the failure text. Both set
// vFechaPrograma.
void TDados::FalhaDaConexao(const std::exception& E, const QString& cliente)
{
    auto& modo = *g_.ModoLocal;
    QString causa;
    if (!modo.NaCopia())
        TextoDoErroDeConexao(E, FConfig, causa);
    // The failed probe has a cause of its own, which replaces whatever the general analysis found.
    if (dynamic_cast<const EServidorSemResposta*>(&E))
        causa = QStringLiteral("O servidor não respondeu na rede: confira a rede, a VPN e se o computador do servidor "
                               "está ligado.");
    const QString servidor = ValorDoParametro(FParametros, QStringLiteral("Server"));
    const QString porta = ValorDoParametro(FParametros, QStringLiteral("Port"));
    const QString banco = ValorDoParametro(FParametros, QStringLiteral("Database"));
    const QString mensagem = MensagemDe(E);
    LogErro(kBanco, QStringLiteral("falha ao conectar"),
            QStringLiteral("servidor=%1 porta=%2 banco=%3 fbclient=%4 | %5 | cliente: %6 | causa: %7")
                .arg(servidor, porta, banco, VersaoClienteFB, DetalheDaExcecao(E), cliente, causa));

    if (modo.NaCopia()) {
        MostrarErro(QStringLiteral("Sem o servidor"),
                    QStringLiteral("A cópia deste computador não abriu, e sem ela o caixa não vende sem o servidor.\r\n\r\n"
                                   "Confira se o Marvesto está aberto (o ícone ao lado do relógio do Windows) e abra o "
                                   "caixa de novo.\r\n\r\nO motor da cópia respondeu:\r\n")
                        + mensagem);
        vFechaPrograma = true;
        PararProcesso();
        return;
    }

    // Comes first because an accepted offer asks for the program to be reopened; if the call
    // returns, the failure text follows.
    OferecerModoLocal();

    QString texto;
    if (!cliente.isEmpty())
        texto += cliente + CRLF() + CRLF();
    if (!causa.isEmpty())
        texto += causa + CRLF() + CRLF();
    texto += QStringLiteral("Não foi possível conectar na base de dados!") + CRLF() + CRLF()
        + QStringLiteral("O servidor respondeu:") + CRLF() + mensagem + CRLF() + CRLF()
        + QStringLiteral("Banco    : ") + banco + CRLF() + QStringLiteral("Servidor : ") + servidor + CRLF()
        + QStringLiteral("Porta    : ") + porta;
    // General advice, added only when no specific cause was found above.
    if (causa.isEmpty())
        texto += QStringLiteral("\r\n\r\nSe não encontrar esse arquivo, restaure um backup ou contate o suporte do sistema.");
    MostrarErro(QStringLiteral("Falha"), texto);
    vFechaPrograma = true;
    PedirEncerramento();
}

void TDados::PassosFinais()
{
    // Each step on its own: a computer without an active network adapter (no MAC) is exactly the
    // offline cash register that still needs the watchdog.
    try {
        nometerminal = Getcomputer();
    } catch (const std::exception& e) {
        LogAviso(kBanco, QStringLiteral("nome do computador"), DetalheDaExcecao(e));
    }
    try {
        MAC = GetMacAddress();
    } catch (const std::exception& e) {
        MAC.clear();
        LogAviso(kBanco, QStringLiteral("endereco fisico"), DetalheDaExcecao(e));
    }
    try {
        g_.Sentinela->DefinirSoltarConexao(&SoltarConexaoPresa);
    } catch (const std::exception& e) {
        LogAviso(kBanco, QStringLiteral("soltar conexao presa"), DetalheDaExcecao(e));
    }
    // After a failed connect vFechaPrograma is already set, so the watchdog is not started. A
    // missing IP address does not prevent the start: ip stays empty.
    if (!vFechaPrograma) {
        try {
            QString ip;
            try {
                ip = GetLocalIP();
            } catch (const std::exception& e) {
                LogAviso(kBanco, QStringLiteral("ip deste computador"), DetalheDaExcecao(e));
            }
            const QString exe = CaminhoDoExecutavel();
            g_.Sentinela->Iniciar(FParametros, nometerminal, QFileInfo(exe).fileName(), GetBuildInfo(exe), ip);
        } catch (const std::exception& e) {
            LogErro(kBanco, QStringLiteral("sentinela nao iniciou"), DetalheDaExcecao(e));
        }
    }
    if (!d->conexao.conectado())
        return;
    try {
        // Closing first makes the opening read the rows again. Both queries come before
        // AplicaNomeDoSistema, and a failure is only logged, leaving the connection in use.
        d->empresa.fechar();
        d->empresa.abrir();
        d->parametro.fechar();
        d->parametro.abrir();
        AplicaNomeDoSistema();
    } catch (const std::exception& e) {
        LogAviso(kBanco, QStringLiteral("configuracao da loja nao abriu"), DetalheDaExcecao(e));
    }
}

void TDados::OferecerModoLocal()
{
    // A standard exception raised during the offer stays here, so FalhaDaConexao still gets to
    // show its message.
    try {
        auto& modo = *g_.ModoLocal;
        const QChar papel = modo.PapelDaCopia();
        if (papel != u'C' && papel != u'Q')
            return;
        QString motivo;
        if (!modo.PodeVenderNaCopia(motivo)) {
            LogAviso(kBanco, QStringLiteral("modo local indisponivel"), motivo);
            return;
        }
        bool sim;
        // Role Q may only consult on the copy and role C may sell, so each gets its own question.
        if (papel == u'Q')
            sim = Confirmar(QStringLiteral("Sem o servidor"),
                            QStringLiteral("O servidor não respondeu, mas este computador pode seguir pela cópia do banco "
                                           "que ele guarda: as listas, os relatórios e as consultas.\r\n\r\nPela cópia nada "
                                           "é gravado: cadastro, venda e financeiro esperam o servidor voltar."),
                            QStringLiteral("Seguir pela cópia"), QStringLiteral("Fechar"));
        else
            sim = Confirmar(QStringLiteral("Sem o servidor"),
                            QStringLiteral("O servidor não respondeu, mas este computador pode vender pela cópia do banco "
                                           "que ele guarda.\r\n\r\nO que for vendido sobe para o servidor quando ele voltar."),
                            QStringLiteral("Vender sem o servidor"), QStringLiteral("Fechar"));
        if (sim)
            modo.ReabrirPrograma();
    } catch (const std::exception& e) {
        LogErro(kBanco, QStringLiteral("oferecer o modo local"), DetalheDaExcecao(e));
    }
}

void TDados::ArmarCopia()
{
    auto& modo = *g_.ModoLocal;
    QString motivo;
    if (!modo.Armar(motivo)) {
        MostrarErro(QStringLiteral("Sem o servidor"), motivo);
        vFechaPrograma = true;
        PararProcesso();
        // PararProcesso may return; the throw keeps the opening from going on with a copy that did
        // not arm.
        throw EAbort();
    }
    if (modo.CopiaPermanente() && modo.PapelDaCopia() != u'Q')
        modo.ConferirRetaguardaNaCopia();
}

void TDados::GarantirMotorDaCopia() { g_.ModoLocal->SubirMotorDaCopia(); }

bool TDados::VoltarNaAbertura(const QStringList& texto) { return g_.ModoLocal->ConferirServidorNaAbertura(texto); }

} // namespace kalvo
