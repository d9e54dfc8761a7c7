#include "app/ligacoes/Ligacoes.h"

#include "admin/telas/uCentralComputador.h"
#include "app/uPartida.h"
#include "checkout/cupom/uImpressaoPedido.h"
#include "checkout/cupom/uPedidoRelatorio.h"
#include "checkout/tela/uDesfechoDaVenda.h"
#include "checkout/tela/uFechaVendaTela.h"
#include "checkout/uCobrancaCartoes.h"
#include "checkout/uPixDaVenda.h"
#include "data/localmode/uModoLocal.h"
#include "data/module/uDados.h"
#include "data/services/uInicializaTef.h"
#include "fiscal/uDmNFe.h"
#include "nfe_form/tela/uFrmCadNFe.h"
#include "payments/pix/telas/uAguardarGeracaoPix.h"
#include "payments/pix/telas/uPixDinamico.h"
#include "payments/pix/uDmPix.h"
#include "payments/smartpos/telas/uFrmConsultaTransacoesSuperTEF.h"
#include "payments/smartpos/telas/uFrmSuperTEF.h"
#include "payments/tef/telas/frMenuTEF.h"
#include "payments/tef/telas/uTef.h"
#include "payments/tef/uDesfazerTef.h"
#include "people/telas/uCadPessoa.h"
#include "people/telas/uCadPessoaRapido.h"
#include "platform/report/CatalogoImpressoras.h"
#include "register/audit/ui/uSupervisor.h"
#include "sale/tela/uVendaNaTela.h"
#include "sale/uCancelamentoDaVenda.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uPreviaRelatorio.h"

#include <QApplication>
#include <QWidget>

namespace kalvo::ligacoes {

void LigarTef()
{
    // TEF: the window in its start-up slot; the data module's TEF start reaches it here, and
    // this computer's TEF test and the sale screen's Ctrl+T open its administrative menu.
    DefinirModuloDaPartida(QStringLiteral("TFrmTef"), &CriarFrmTef, &LiberarFrmTef);
    TLigacoesTef& tef = LigacoesTef();
    tef.Iniciado = [] { return FrmTef && FrmTef->Iniciado(); };
    tef.CriarJanela = &CriarFrmTef;
    tef.Configurar = [](const TConfiguracaoTef& c) { FrmTef->ConfigurarTEF(c); };
    tef.DesfazerSemTerceiraPerna = [] {
        QStringList avisos;
        DesfazerTefSemTerceiraPerna(FrmTef->DiretorioPGWeb(), &avisos);
        return avisos;
    };
    tef.Ativar = [](int gerenciador) { FrmTef->AtivarTEF(gerenciador); };
    tef.VersaoDaAplicacao = &TFrmTef::VersaoDaAplicacao;
    tef.MostrarEspera = LigacoesNFe().MostrarEspera;
    tef.EsconderEspera = LigacoesNFe().EsconderEspera;
    LigacoesCentralComputador().TesteTef = &TestarTefDoComputador;
    // TEF: the payment screen's card charge through the window, the option window over the
    // payment screen, the window's payment state and the undo of the leave question.
    TLigacoesCobrancaTef& cobranca = LigacoesCobrancaTef();
    cobranca.Iniciado = tef.Iniciado;
    cobranca.DefinirTotais = [](Currency venda, Currency pago) {
        CriarFrmTef();
        FrmTef->FTotalVenda = venda;
        FrmTef->FTotalPago = pago;
    };
    cobranca.AdicionarPagamento = [](const QString& indice, int financiamento, int parcelas, Currency valor,
                                     Currency totalVenda, Currency totalPago, int codigo) {
        CriarFrmTef();
        return FrmTef->AdicionarPagamento(indice, financiamento, parcelas, valor, totalVenda, totalPago, codigo);
    };
    cobranca.FinalizarVenda = [] {
        if (FrmTef)
            FrmTef->FinalizarVenda();
    };
    cobranca.CancelarVenda = [] {
        if (FrmTef)
            FrmTef->CancelarVenda();
    };
    cobranca.Menu = [](const QString& titulo, const QStringList& opcoes, bool atalhos) {
        TFormMenuTEF menu(QApplication::activeWindow());
        menu.SetTitulo(titulo);
        menu.SetOpcoes(opcoes);
        menu.SetUsaTeclasDeAtalho(atalhos);
        menu.SetItemSelecionado(0);
        return menu.exec() == TTelaTEF::mrOk ? menu.ItemSelecionado() : -1;
    };
    LigacoesFechamento().TefEmPagamento = [] { return FrmTef && FrmTef->StatusVenda == stsEmPagamento; };
    LigacoesFechamento().TefIniciado = tef.Iniciado;
    LigacoesFechamento().CancelarVendaTef = cobranca.CancelarVenda;
}

void LigarSmartPos()
{
    // Smart-POS card service: the module in its start-up slot; the payment screen's card charge
    // loads the client, runs one payment window per line and saves an approved payment.
    DefinirModuloDaPartida(
        QStringLiteral("TDMSuperTEF"),
        [] {
            if (!smartpos::DMSuperTEF)
                smartpos::DMSuperTEF = new smartpos::TDMSuperTEF();
        },
        [] {
            delete smartpos::DMSuperTEF;
            smartpos::DMSuperTEF = nullptr;
        });
    TLigacoesCobrancaSuperTef& superTef = LigacoesCobrancaSuperTef();
    const auto moduloSuperTef = []() -> smartpos::TDMSuperTEF& {
        if (!smartpos::DMSuperTEF)
            smartpos::DMSuperTEF = new smartpos::TDMSuperTEF();
        return *smartpos::DMSuperTEF;
    };
    superTef.CarregarCliente = [moduloSuperTef] { return moduloSuperTef().LoadClientTEF().NomeEmpresa; };
    superTef.MotivoFalhaConfig = [moduloSuperTef] { return moduloSuperTef().MotivoFalhaConfig(); };
    superTef.ExecutarTransacao = [moduloSuperTef](const TPedidoCartaoPos& p, int& id) {
        smartpos::TDMSuperTEF& m = moduloSuperTef();
        smartpos::TPedidoSuperTEF q;
        q.Cliente = m.ClienteTEF;
        q.ClienteVenda = p.ClienteVenda;
        q.Valor = p.Valor;
        q.TipoTransacao = p.TipoCartao;
        q.TipoParcelamento = p.TipoParcelamento;
        q.Parcelas = p.Parcelas;
        q.OrderId = p.OrderId;
        q.Descricao = p.Descricao;
        q.TetoSegundos = p.TetoSegundos;
        smartpos::TfrmSuperTEF janela(m, QApplication::activeWindow());
        return janela.ExecutarTransacao(q, id);
    };
    superTef.SalvarDadosTEF = [moduloSuperTef](int id, qint64 venda, qint64 linha) {
        return moduloSuperTef().SalvarDadosTEF(id, venda, linha);
    };
    // Its transactions browser: one made in its start-up slot, which nothing shows; Ctrl+T on
    // the sale screen opens a new modal one.
    static std::unique_ptr<smartpos::TfrmConsultaTransacoesSuperTEF> consultaSuperTef;
    DefinirModuloDaPartida(
        QStringLiteral("TfrmConsultaTransacoesSuperTEF"),
        [moduloSuperTef] {
            if (!consultaSuperTef)
                consultaSuperTef = std::make_unique<smartpos::TfrmConsultaTransacoesSuperTEF>(moduloSuperTef());
        },
        [] { consultaSuperTef.reset(); });
    LigacoesVendaNaTela().ConsultaSuperTef = [moduloSuperTef](QWidget* tela) {
        smartpos::TfrmConsultaTransacoesSuperTEF f(moduloSuperTef(), tela);
        f.exec();
    };
}

void LigarPix()
{
    // PIX: the refund offer of a kept cancellation, and its dialogs.
    LigacoesPix().confirmar = [](const QString& titulo, const QString& texto) { return Confirmar(titulo, texto); };
    LigacoesPix().avisar = [](const QString& titulo, const QString& texto) { MostrarAviso(titulo, texto); };
    LigacoesCancelamento().OferecerDevolucaoPix = [](qint64 venda) { DmPix().OferecerDevolucaoVenda(venda); };
    // PIX: the payment screen's charge of a sale's PIX lines through the dynamic window.
    LigacoesPixDaVenda().ConfiguracaoValida = [](int banco, QString& msg) {
        return DmPix().ConfiguracaoValida(banco, msg);
    };
    LigacoesPixDaVenda().CobrarDinamico = [](const TCobrancaPixDaVenda& c) {
        TfrmPixDinamico janela(DmPix(), JanelaPrincipal());
        TCobrancaPixDinamica& cobranca = janela.Cobranca();
        cobranca.rValorTotalPix = c.rValorTotalPix;
        cobranca.iCodVenda = c.iCodVenda;
        cobranca.iBanco = c.iBanco;
        cobranca.sDescricao = c.sDescricao;
        cobranca.sNome = c.sNome;
        cobranca.sDoc = c.sDoc;
        janela.exec();
        return cobranca.bAprovado;
    };
    // PIX: provider 5's static code window.
    LigacoesPixDaVenda().CobrarEstatico = [](const TPixEstaticoDaVenda& p, QString& png) {
        TfrmAguardarGeracaoPix janela(JanelaPrincipal());
        TCobrancaPixEstatica& cobranca = janela.Cobranca();
        cobranca.rValorTotalPix = p.rValorTotalPix;
        cobranca.iCodVenda = p.iCodVenda;
        cobranca.nVenda = p.nVenda;
        png = cobranca.sDirQrCodePNG();
        janela.exec();
        return cobranca.bAprovado;
    };
}

void LigarPagamento()
{
    // F7: the payment screen over the main window; its guarded steps ask the supervisor window.
    LigacoesPassagem().CriarFechaVenda = []() -> std::unique_ptr<IFechaVenda> {
        return TfrmFechaVenda::Criar(JanelaPrincipal());
    };
    LigacoesFechamento().AutorizarSupervisor = &TFrmSupervisor::Autorizar;

    // The outcome page's order receipts, with the customer's address when its box says so.
    TLigacoesDesfecho& recibos = LigacoesDesfecho();
    recibos.ResumoDosPagamentos = [](qint64 venda) {
        return ResumoDosPagamentos(LerPagamentosDaVenda(Dados->Transacao(), venda)).left(60);
    };
    recibos.ImprimirDAV = [](qint64 venda, bool endereco) { return ImprimirDAV(venda, endereco); };
    recibos.ImprimirTickets = [](qint64 venda) { ImprimirTickets(venda); };
    recibos.RelatorioDoPedido = [](qint64 venda, TImpressaoNFCe impressao, bool endereco) -> QString {
        if (impressao == TImpressaoNFCe::A4) {
            TfrmPreviaRelatorio::Exibir(PrepararPedido(venda, false, endereco), QStringLiteral("Pedido"));
            return {};
        }
        TPedido80mm r = ImprimirPedido80mm(venda, endereco, *CatalogoDoSistema());
        if (r.Previa)
            TfrmPreviaRelatorio::Exibir(r.Relatorio, QStringLiteral("Pedido"));
        return r.Aviso;
    };
    // F7: the NF-e of the sale in its editor over the payment screen; the customer's registry.
    recibos.AbrirNFe = [](qint64 nota) {
        TfrmCadNFe::AbrirDoPagamento(*Dados, nota, QApplication::activeModalWidget());
    };
    // The sale's customer in the full registry; on the copy, or one outside the company's people,
    // the quick one (which refuses on the copy).
    recibos.AbrirCadastroCliente = [](qint64 pessoa) {
        if (TModoLocal::NaCopia() || !TfrmCadPessoa::EditarPessoa(pessoa, QApplication::activeModalWidget()))
            TfrmCadPessoaRapido::Executar(pessoa, QString(), QApplication::activeModalWidget());
    };
}

} // namespace kalvo::ligacoes
