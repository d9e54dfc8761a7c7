#include "app/ligacoes/Ligacoes.h"

#include "admin/uCentralConfig.h"
#include "app/uPartida.h"
#include "catalogue/telas/uPesquisaPrincipio.h"
#include "checkout/reimpressao/uReimprimirPedido.h"
#include "checkout/telas/uMenuImportarKalvo.h"
#include "data/localmode/uModoLocal.h"
#include "data/module/uDados.h"
#include "fiscal/uDmNFe.h"
#include "nfe_form/tela/uFrmCadNFe.h"
#include "payments/tef/telas/uTef.h"
#include "people/telas/uCadPessoa.h"
#include "people/telas/uCadPessoaRapido.h"
#include "people/telas/uIdentificaCliente.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/service/udmImpressao.h"
#include "register/audit/ui/uSupervisor.h"
#include "register/cash/uCaixaNaTela.h"
#include "register/dialogs/uBuscaPreco.h"
#include "register/dialogs/uConsEntregador.h"
#include "register/dialogs/uConsVendedor.h"
#include "register/dialogs/uGrade.h"
#include "register/dialogs/uPedirSerie.h"
#include "register/dialogs/uTelaDeItensKalvo.h"
#include "register/returns/ui/uDevolucaoKalvo.h"
#include "sale/tela/uPedidosNaTela.h"
#include "sale/tela/uVendaNaTela.h"
#include "sale/uClienteDoDelivery.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QWidget>

namespace kalvo::ligacoes {

void LigarTelaDeVenda()
{
    // The sale screen: the item dialogs, the operator's cash register and the copy.
    TLigacoesVendaNaTela& tela = LigacoesVendaNaTela();
    tela.CriarTelaDeItens = []() -> std::unique_ptr<ITelaDeItens> { return std::make_unique<TTelaDeItensKalvo>(); };
    tela.CaixaDoUsuarioAberto = [] { return Dados && CaixaDoUsuarioAberto(Dados->idUsuario).has_value(); };
    tela.AbrirCaixa = &AbrirCaixaNaTelaDeVenda;
    tela.NaCopia = &TModoLocal::NaCopia;
    tela.BuscaAvancada = [] { return PesquisarDescricaoDetalhada(JanelaPrincipal()); };
    // F5: the import menu, over the main window.
    tela.AbrirImportacao = [](TVendaKalvo& venda) {
        TfrmImportarKalvo menu(venda, JanelaPrincipal());
        menu.exec();
        return true;
    };
    // Ctrl+I and Ctrl+P: the reprints of the NFC-e and of the order receipt.
    tela.ReimprimirNFCe = &MostrarReimprimirNFCe;
    tela.ReimprimirPedido = &MostrarReimprimirPedido;
    // Ctrl+L, F3 and the delivery page's button: the price, seller and delivery-person lookups.
    tela.BuscaPreco = &TFrmBuscaPreco::Mostrar;
    tela.EscolherVendedor = &TFrmConsVendedor::Escolher;
    tela.EscolherEntregador = &TFrmConsEntregador::Escolher;
    // A serial-controlled product leaves only with its serial chosen.
    tela.EscolherSerie = &TfrmPedirSerie::Pedir;
    // A product sold by size/colour leaves only with its variant chosen.
    tela.EscolherGrade = &EscolherGradeDoProduto;
    // Ctrl+A: the NFC-e's roll printer made ready, its drawer opened when the printer is on.
    tela.AbrirGaveta = [] {
        if (dmNFe)
            dmNFe->AbrirGaveta();
    };
    // F1 "Configurar este computador": this computer's page, each page asked of the permissions.
    tela.AbrirEsteComputador = [] {
        return TfrmCentralConfig::AbrirEsteComputador(
            [](const QString& aMenu) { return TfrmCentralConfig::PodePelaPermissao(aMenu); });
    };
    // Ctrl+Shift+D: the quick return, with the customer identification, the supervisor and the
    // NF-e of return in its editor.
    tela.DevolucaoRapida = &TfrmDevolucaoKalvo::Executar;
    TLigacoesDevolucaoKalvo& devolucao = LigacoesDevolucaoKalvo();
    devolucao.Identificar = [](const QString& cpf, int& codigo, QString& nome, QWidget* pai) {
        return TfrmIdentificaCliente::Executar(cpf, codigo, nome, pai);
    };
    devolucao.Autorizar = &TFrmSupervisor::Autorizar;
    devolucao.AbrirNFe = [](qint64 nota, QWidget* pai) { TfrmCadNFe::AbrirDaDevolucao(*Dados, nota, pai); };
    // The delivery customer: the copy refuses registrations; Ctrl+C asks the supervisor.
    LigacoesClienteDoDelivery().NaCopia = &TModoLocal::NaCopia;
    LigacoesClienteDoDelivery().Autorizar = &TFrmSupervisor::Autorizar;
    // A phone nobody has: the quick customer registry, starting from that number.
    LigacoesClienteDoDelivery().CadastroRapido = [](int codigo, const QString& celular) {
        TfrmCadPessoaRapido::Executar(codigo, celular, JanelaPrincipal());
    };
    // Ctrl+C and "Cadastrar cliente": the full person registry on a new row.
    LigacoesClienteDoDelivery().CadastroDePessoa = [] { TfrmCadPessoa::NovaPessoa(JanelaPrincipal()); };
    tela.AdministrativoTef = &AdministrativoTefDaVenda;

    // Ctrl+S / Ctrl+E: the tables' and delivery's papers through the print service.
    LigacoesPedidosDaMesa().Configurar = [](const QString& impressora) {
        DMImpressao->ConfiguraImpressora(impressora);
        return DMImpressao->KvPosPrinter1().Ativo();
    };
    LigacoesPedidosDaMesa().Imprimir = [](const QStringList& texto) {
        DMImpressao->ImprimeLogo();
        DMImpressao->ImprimeTexto(texto);
    };
}

} // namespace kalvo::ligacoes
