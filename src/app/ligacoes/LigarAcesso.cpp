/*
 * Fills the hook tables of the login, the configuration centre and the token with concrete
 * functions and windows, and registers create and release functions for the start-up modules. The
 * windows are made inside lambdas, so they appear when a hook is called and not while binding. The
 * module creators are likewise passed as pointers, not called here.
 */
#include "app/ligacoes/Ligacoes.h"

#include "admin/telas/uCentralComputador.h"
#include "admin/telas/uJanelaCentralConfig.h"
#include "app/uAcesso.h"
#include "app/uPartida.h"
#include "catalogue/embalagem/tela/uEmbalagem.h"
#include "catalogue/telas/uFrmBuscaWeb.h"
#include "catalogue/uDMEstoque.h"
#include "data/localmode/uMarvestoCliente.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "dfe/crypto/KvDFeToken.h"
#include "fiscal/uDmNFe.h"
#include "nfe_form/tela/uCadTransp.h"
#include "people/rotinas/uRotinasComuns.h"
#include "people/telas/uParametros.h"
#include "people/udmForte.h"
#include "people/udtmCBR.h"
#include "printing/service/udmImpressao.h"
#include "shell/uLigacoesTema.h"
#include "shell/uPinDoToken.h"

#include <QWidget>

namespace kalvo::ligacoes {

void LigarAcessoEConfiguracao()
{
    LigarTema();
    LigacoesPartida().Sentinela = std::make_shared<TSentinelaDados>();
    LigacoesAcesso().DefinirUsuarioNaSentinela = &TSentinelaConexao::DefinirUsuario;
    LigacoesAcesso().IniciarMarvestoPeloPapel = &IniciarMarvestoPeloPapel;

    // The configuration centre's window, on this computer's page (the login and the sale screen open it).
    JanelaEsteComputador() = [](const TPodeAbrir& aPode) {
        // The window receives a factory instead of a finished page, so the page is built with the
        // parent the window supplies; the declared return type makes it yield the base page
        // pointer.
        return TJanelaCentralConfig::AbrirEsteComputador(
            aPode, [](QWidget* aPai) -> TPaginaConfig* { return new TfrmCentralComputador(aPai); });
    };
    LigacoesCentralConfig().IniciarMarvestoPeloPapel = &IniciarMarvestoPeloPapel;
    // A token's PIN the settings do not give (or that it refused) is asked of the operator.
    LigacoesToken().PedirPin = [](const TPedidoDePin& p, QByteArray& pin) {
        // The PIN travels back through the caller's own pin, and the dialog's result is returned
        // unchanged.
        return TfrmPinDoToken::Pedir(p.token, p.certificado, p.motivo, p.tentativas, pin);
    };
}

void LigarModulosDaPartida()
{
    // The modules created at start-up that are part of the program.
    DefinirModuloDaPartida(QStringLiteral("TDMRotinas"), &CriarDMRotinas, &LiberarDMRotinas);
    // The instalment hooks look up dtmCBR at each call; while it is null, preparing an emission
    // fails with a message and printing does nothing.
    DefinirModuloDaPartida(QStringLiteral("TdtmCBR"), &CriarDtmCBR, &LiberarDtmCBR);
    DefinirModuloDaPartida(QStringLiteral("TdmForte"), &CriarDmForte, &LiberarDmForte);
    DefinirModuloDaPartida(QStringLiteral("TDMImpressao"), &CriarDMImpressao, &LiberarDMImpressao);
    DefinirModuloDaPartida(QStringLiteral("TDMEstoque"), &CriarDMEstoque, &LiberarDMEstoque);
    // Hooks in the other binders test dmNFe at each call too: without it the taxpayer lookup gives
    // an empty text and the F6 reprint throws.
    DefinirModuloDaPartida(QStringLiteral("TdmNFe"), &CriarDmNFe, &LiberarDmNFe);
    DefinirModuloDaPartida(QStringLiteral("TFrmParametros"), &CriarFrmParametros, &LiberarFrmParametros);
    DefinirModuloDaPartida(QStringLiteral("TFrmBuscaWeb"), &CriarFrmBuscaWeb, &LiberarFrmBuscaWeb);
    DefinirModuloDaPartida(QStringLiteral("TfrmEmbalagem"), &CriarFrmEmbalagem, &LiberarFrmEmbalagem);
    DefinirModuloDaPartida(QStringLiteral("TfrmCadTransp"), &CriarFrmCadTransp, &LiberarFrmCadTransp);
}

} // namespace kalvo::ligacoes
