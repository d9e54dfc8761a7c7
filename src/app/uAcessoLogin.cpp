/*
 * Turns the fields of the login dialog into a session or ends the program. Entrar lets one attempt
 * run at a time and reports failures; FazerLogin checks the user, writes the session into the
 * global Dados and then requires this computer to be registered, offering to do it if needed. The
 * dialog closes through a login that went all the way or through EncerrarPrograma, which also
 * raises Dados->vFechaPrograma so that the start-up creates nothing more.
 */
#include "app/uAcesso.h"
#include "app/uAcessoInterno.h"

#include "admin/uCentralConfig.h"
#include "base/Programa.h"
#include "data/services/uAcessoDados.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "log/uServicosShell.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/uDialogo.h"

#include <QApplication>
#include <QLineEdit>

namespace kalvo {

namespace {

// Permission asked for before the offer to register this computer.
const QString kTelaDoComputador = QStringLiteral("MnTerminais");

} // namespace

void TfrmAcesso::EncerrarPrograma()
{
    // Raised before closing, because reject() and closeEvent() refuse while it is false.
    fechar = true;
    if (Dados)
        Dados->vFechaPrograma = true;
    // Queued: the login runs before the message loop of the program starts.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    // With a Rejected result the start-up does not prepare the sale.
    done(QDialog::Rejected);
}

void TfrmAcesso::Sair() { EncerrarPrograma(); }

void TfrmAcesso::Entrar()
{
    // Message boxes and processEvents run events inside an attempt, so a second Enter can arrive
    // before the first has finished.
    if (FEntrando)
        return;
    FEntrando = true;
    // A failure is shown and the flag is still lowered below, so the operator can try again.
    try {
        FazerLogin();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("login"), DetalheDaExcecao(e));
        MostrarErro(QStringLiteral("Falha"), MensagemDe(e));
    }
    FEntrando = false;
}

void TfrmAcesso::FazerLogin()
{
    // With no user chosen the index is -1, and the check gets code 0 instead of the data of a row
    // that does not exist.
    const int indice = FCbUsuario->ItemIndex();
    const TConferenciaAcesso u =
        ConferirAcesso(indice >= 0 ? FCbUsuario->DadoDoItem(indice).toInt() : 0, edtsenha->text());
    switch (u.Resultado) {
    case raSemUsuario:
        MostrarAviso(QStringLiteral("Falta preencher"), QStringLiteral("Informe o usuário"));
        return;
    case raNaoEncontrado:
        MostrarInfo(QStringLiteral("Nada encontrado"), QStringLiteral("Usuário não encontrado!"));
        return;
    case raSenhaIncorreta:
        QCoreApplication::processEvents();
        MostrarAviso(QStringLiteral("Atenção"), QStringLiteral("Senha incorreta!"));
        // The chosen user stays; only the password has to be typed again.
        edtsenha->clear();
        edtsenha->setFocus();
        return;
    case raNaoECaixa:
        // A refused user ends the program here: no session, no company, no terminal row.
        LogAviso(kArea, QStringLiteral("login recusado"),
                 QStringLiteral("usuario %1 sem a permissao %2").arg(u.Login, TelaDoCaixa()));
        MostrarAviso(QStringLiteral("Atenção"), QStringLiteral("Usuário não é caixa!"));
        EncerrarPrograma();
        return;
    case raEntra:
        break;
    }
    // Needs Dados to exist. The session is stored before the computer is known to be registered;
    // if that step fails, the program ends.
    Dados->idUsuario = u.Codigo;
    Dados->vUsuario = u.Login;

    // The chosen company first, so that the log and the watchdog carry it.
    const int iEmpresa = FCbEmpresa->ItemIndex();
    // No company chosen is stored as 0, and the positioning below still runs with it.
    Dados->idEmpresa = iEmpresa >= 0 ? FCbEmpresa->DadoDoItem(iEmpresa).toInt() : 0;
    PosicionarEmpresaDoAcesso(Dados->idEmpresa);

    const QString computador = TDados::Getcomputer();
    DefinirContextoLog(Dados->idUsuario, Dados->idEmpresa, computador);
    if (const auto& definir = LigacoesAcesso().DefinirUsuarioNaSentinela)
        definir(Dados->idUsuario, Dados->vUsuario, Dados->idEmpresa);
    LogInfo(kArea, QStringLiteral("Login"), QStringLiteral("usuario ") + u.Login);
    LogSessaoAberta(TDados::GetBuildInfo(CaminhoDoExecutavel()));
    ArrumarPastaLogs(60);
    Dados->eSupervisor = u.Supervisor;
    Dados->vLiberaProduto = u.LiberaProduto;
    Dados->vLiberaPessoa = u.LiberaPessoa;

    // The registration is tried only when the computer is not found. A false from it ends the
    // program even though the password was right.
    if (!EsteComputadorCadastrado() && !CadastrarEsteComputador()) {
        EncerrarPrograma();
        return;
    }

    // Only a login that is through starts the synchroniser.
    if (const auto& iniciar = LigacoesAcesso().IniciarMarvestoPeloPapel)
        iniciar(Dados->Conexao(), computador);
    fechar = true;
    accept();
}

bool TfrmAcesso::EsteComputadorCadastrado() { return ComputadorCadastrado(TDados::Getcomputer()); }

// Passes three gates in order: the permission, the operator's yes, and the computer being found
// after CriaTerminal. The first that fails returns false, and FazerLogin then ends the program.
bool TfrmAcesso::CadastrarEsteComputador()
{
    const QString titulo = QStringLiteral("Computador sem cadastro");
    if (!TfrmCentralConfig::PodePelaPermissao(kTelaDoComputador)) {
        LogAviso(kArea, QStringLiteral("computador sem cadastro"), QStringLiteral("o usuario nao tem a permissao de cadastrar"));
        MostrarAviso(titulo, QStringLiteral("Este computador ainda não está cadastrado no sistema.\r\n\r\nEntre com um usuário "
                                            "que tenha a permissão \"Central: este computador\" para cadastrá-lo e escolher "
                                            "a série da NFC-e, a impressora e o tipo de fechamento."));
        return false;
    }
    TOpcoesConfirmar opcoes;
    opcoes.sim = QStringLiteral("Sim");
    opcoes.nao = QStringLiteral("Não");
    opcoes.perigo = false;
    if (!Confirmar(titulo,
                   QStringLiteral("Este computador ainda não está cadastrado no sistema. Cadastrar agora e escolher a "
                                  "série da NFC-e, a impressora e o tipo de fechamento?"),
                   opcoes)) {
        LogAviso(kArea, QStringLiteral("computador sem cadastro"), QStringLiteral("o operador nao cadastrou"));
        return false;
    }
    const QString nome = TDados::Getcomputer();
    LogPasso(kArea, QStringLiteral("cadastrar este computador"), nome);
    Dados->CriaTerminal();
    // Success is judged by looking the computer up again, not by CriaTerminal having returned.
    if (!EsteComputadorCadastrado()) {
        LogErro(kArea, QStringLiteral("cadastrar este computador"), QStringLiteral("a linha nao foi criada"));
        MostrarAviso(titulo, QStringLiteral("Não foi possível cadastrar este computador. Tente de novo; se continuar, abra o "
                                            "Tarvela nesta máquina uma vez."));
        return false;
    }
    LogInfo(kArea, QStringLiteral("computador cadastrado"), nome);
    const QString naoAbriu = QStringLiteral("O computador foi cadastrado, mas a configuração não abriu. Ela está no F1 do "
                                            "caixa, em \"Configurar este computador\".");
    // Caught here because the computer is already registered: an exception reaching Entrar would
    // abandon the login over a settings screen that can be opened later.
    try {
        // The operator agreed to configure it now: a screen that did not open is told, not only logged.
        if (!TfrmCentralConfig::AbrirEsteComputador(
                [](const QString& aMenu) { return TfrmCentralConfig::PodePelaPermissao(aMenu); }))
            MostrarAviso(QStringLiteral("Este computador"), naoAbriu);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("abrir Este computador"), MensagemDe(e));
        MostrarAviso(QStringLiteral("Este computador"), naoAbriu + QStringLiteral("\r\n\r\n") + MensagemDe(e));
    }
    // Checked once more after the configuration screen, so the login goes on only if the computer
    // is still registered.
    return EsteComputadorCadastrado();
}

} // namespace kalvo
