// The program's bindings, in a library so the whole-program tests bind what the executable binds.

#include "app/uLigarModulos.h"
#include "admin/telas/uCentralComputador.h"
#include "admin/uCentralConfig.h"
#include "admin/telas/uJanelaCentralConfig.h"
#include "admin/update/uAtualizador.h"
#include "admin/update/uAtualizadorConfig.h"
#include "app/uAcoesConsReceber.h"
#include "admin/update/uCapturaLog.h"
#include "admin/telas/uDialogosWhatsApp.h"
#include "admin/uWhatsApp.h"
#include "people/uCobrancaDosAtrasados.h"
#include "admin/update/uAtualizadorIdentidade.h"
#include "admin/update/uAtualizadorNaVenda.h"
#include "admin/update/uInstalacao.h"
#include "app/uPartida.h"
#include "base/Excecoes.h"
#include "catalogue/embalagem/tela/uEmbalagem.h"
#include "catalogue/historico/uProdutoCardex.h"
#include "catalogue/telas/uFrmBuscaWeb.h"
#include "catalogue/telas/uFrmPesquisaProduto.h"
#include "catalogue/telas/uPesquisaPrincipio.h"
#include "catalogue/telas/cadastro/uCadProduto.h"
#include "catalogue/uDMEstoque.h"
#include "checkout/cupom/uCupomPedido.h"
#include "checkout/reimpressao/uReimprimirPedido.h"
#include "checkout/cupom/uImpressaoPedido.h"
#include "checkout/cupom/uPedidoRelatorio.h"
#include "checkout/tela/uDesfechoDaVenda.h"
#include "checkout/tela/uFechaVendaTela.h"
#include "checkout/telas/uMenuImportarKalvo.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "data/services/uCreditoDocumentos.h"
#include "data/services/uGanchosServicos.h"
#include "data/localmode/uMarvestoCliente.h"
#include "data/localmode/uModoLocal.h"
#include "nfe_form/uEditorNFe.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "fiscal/uCertificadoLocal.h"
#include "fiscal/uDmNFe.h"
#include "payments/pix/uDmPix.h"
#include "checkout/uPixDaVenda.h"
#include "payments/pix/telas/uPixDinamico.h"
#include "payments/pix/telas/uAguardarGeracaoPix.h"
#include "people/consulta/tela/uConsCliForNFe.h"
#include "people/consulta/tela/uConsClientes.h"
#include "people/camera/tela/uCapturaFoto.h"
#include "people/camera/uWebcam.h"
#include "people/fotos/uFotos.h"
#include "people/rotinas/uRotinasComuns.h"
#include "people/telas/uCadPessoa.h"
#include "people/telas/uCarneReceber.h"
#include "people/telas/uConsReceber.h"
#include "people/telas/uCadPessoaRapido.h"
#include "people/telas/uIdentificaCliente.h"
#include "people/udmForte.h"
#include "people/udtmCBR.h"
#include "checkout/telas/uVendaPagar.h"
#include "payments/tef/telas/uTef.h"
#include "payments/tef/telas/frMenuTEF.h"
#include "checkout/uCobrancaCartoes.h"
#include "payments/tef/uDesfazerTef.h"
#include "payments/smartpos/telas/uFrmConsultaTransacoesSuperTEF.h"
#include "payments/smartpos/telas/uFrmSuperTEF.h"
#include "data/services/uInicializaTef.h"
#include "people/telas/uParametros.h"
#include "printing/service/udmImpressao.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "register/audit/uAuditoriaKalvo.h"
#include "register/audit/ui/uSupervisor.h"
#include "register/cash/uCaixaNaTela.h"
#include "register/credit/uDevolucaoController.h"
#include "register/dialogs/uTelaDeItensKalvo.h"
#include "register/returns/ui/uDevolucaoKalvo.h"
#include "register/dialogs/uBuscaPreco.h"
#include "register/dialogs/uConsEntregador.h"
#include "register/dialogs/uConsVendedor.h"
#include "register/dialogs/uGrade.h"
#include "register/dialogs/uPedirSerie.h"
#include "sale/uClienteDoDelivery.h"
#include "sale/uItensDaVenda.h"
#include "sale/uPrecoVenda.h"
#include "printing/sat/KvSATExtratoESCPOS.h"
#include "printing/sat/KvSATExtratoFortes.h"
#include "sat/modulo/uDMSat.h"
#include "sale/uCancelamentoDaVenda.h"
#include "sale/uPassagemAoPagamento.h"
#include "sale/tela/uPedidosNaTela.h"
#include "sale/tela/uVendaNaTela.h"
#include "sale/ui/uEsperaDaCopia.h"
#include "app/uAcesso.h"
#include "shell/uGanchoErro.h"
#include "shell/uLigacoesTema.h"
#include "shell/uPreviaRelatorio.h"
#include "platform/report/CatalogoImpressoras.h"
#include "platform/report/SaidaRelatorio.h"
#include "shell/uRelatorioHtml.h"
#include "shell/web/uVisualizadorHtml.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uPinDoToken.h"
#include "dfe/crypto/KvDFeToken.h"
#include "shell/ufrmStatus.h"
// The NF-e's e-mail and its form.
#include "nfe_form/email/tela/uFrmEmail.h"
#include "nfe_form/tela/uFrmCadNFe.h"
#include "nfe_form/tela/uCadTransp.h"
#include "nfe_form/uRegrasCadTransp.h"
#include "nfe_form/uEmailDaNota.h"

#include <QDesktopServices>
#include <QUrl>
#include <QApplication>
#include <QWidget>
#include <memory>
#include <optional>

// Every seam of the program is bound from here and only from here: the modules that exist go to
// the start-up, the login, the data module's services and the reports; a member left unbound
// means that module is absent.
void kalvo::LigarModulos()
{
    using namespace kalvo;
    LigarTema();
    LigacoesPartida().Sentinela = std::make_shared<TSentinelaDados>();
    LigacoesAcesso().DefinirUsuarioNaSentinela = &TSentinelaConexao::DefinirUsuario;
    LigacoesAcesso().IniciarMarvestoPeloPapel = &IniciarMarvestoPeloPapel;

    // The configuration centre's window, on this computer's page (the login and the sale screen open it).
    JanelaEsteComputador() = [](const TPodeAbrir& aPode) {
        return TJanelaCentralConfig::AbrirEsteComputador(
            aPode, [](QWidget* aPai) -> TPaginaConfig* { return new TfrmCentralComputador(aPai); });
    };
    LigacoesCentralConfig().IniciarMarvestoPeloPapel = &IniciarMarvestoPeloPapel;
    // A token's PIN the settings do not give (or that it refused) is asked of the operator.
    LigacoesToken().PedirPin = [](const TPedidoDePin& p, QByteArray& pin) {
        return TfrmPinDoToken::Pedir(p.token, p.certificado, p.motivo, p.tentativas, pin);
    };

    // The modules created at start-up that are part of the program.
    DefinirModuloDaPartida(QStringLiteral("TDMRotinas"), &CriarDMRotinas, &LiberarDMRotinas);
    DefinirModuloDaPartida(QStringLiteral("TdtmCBR"), &CriarDtmCBR, &LiberarDtmCBR);
    DefinirModuloDaPartida(QStringLiteral("TdmForte"), &CriarDmForte, &LiberarDmForte);
    DefinirModuloDaPartida(QStringLiteral("TDMImpressao"), &CriarDMImpressao, &LiberarDMImpressao);
    DefinirModuloDaPartida(QStringLiteral("TDMEstoque"), &CriarDMEstoque, &LiberarDMEstoque);
    DefinirModuloDaPartida(QStringLiteral("TdmNFe"), &CriarDmNFe, &LiberarDmNFe);
    DefinirModuloDaPartida(QStringLiteral("TFrmParametros"), &CriarFrmParametros, &LiberarFrmParametros);
    DefinirModuloDaPartida(QStringLiteral("TFrmBuscaWeb"), &CriarFrmBuscaWeb, &LiberarFrmBuscaWeb);
    DefinirModuloDaPartida(QStringLiteral("TfrmEmbalagem"), &CriarFrmEmbalagem, &LiberarFrmEmbalagem);
    DefinirModuloDaPartida(QStringLiteral("TfrmCadTransp"), &CriarFrmCadTransp, &LiberarFrmCadTransp);
    // Every person post shrinks a large or foreign picture; one that cannot be read stays and the post goes on.
    LigacoesServicos().NormalizarFotoDoCampo = [](db::Campo& foto) { fotos::NormalizarFotoDoCampo(foto); };
    // The customer lookups: the data module's for the screens that need a customer; the
    // customer-or-supplier one for the sale screen and the NF-e editor.
    LigacoesServicos().ConsultaCliente = [](int& codigo, QString& razao, QString& fantasia) {
        TfrmConsCliente::Consultar(JanelaPrincipal(), codigo, razao, fantasia);
    };
    LigacoesVendaNaTela().EscolherCliente = [](QWidget* tela) { return int(TfrmConsCliForNFe::Consultar(tela)); };
    LigacoesVendaNaTela().ContasAReceber = [](QWidget* tela) { AbrirContasAReceberDoCaixa(tela, AcoesDoConsReceber()); };
    // The receivables' overdue notice queues through the messaging program.
    TLigacoesCobrancaWhatsApp& cobrancaZap = LigacoesCobrancaWhatsApp();
    cobrancaZap.FoneValido = &TWhatsApp::FoneValido;
    cobrancaZap.Enviar = [](const QString& fone, const QString& mensagem, const QString& origem, const QString& cliente,
                            const QString& empresa) {
        switch (TWhatsApp::Enviar(fone, mensagem, QString(), origem, cliente, empresa)) {
        case TWhatsResultado::wrEnfileirada:
            return TEnvioCobranca::ecEnfileirada;
        case TWhatsResultado::wrEnfileiradaSemServidor:
            return TEnvioCobranca::ecEnfileiradaSemServidor;
        case TWhatsResultado::wrNumeroInvalido:
            return TEnvioCobranca::ecNumeroInvalido;
        case TWhatsResultado::wrErro:
            break;
        }
        return TEnvioCobranca::ecErro;
    };
    cobrancaZap.DescreverResultado = [](TEnvioCobranca r) {
        switch (r) {
        case TEnvioCobranca::ecEnfileirada:
            return TWhatsApp::DescreverResultado(TWhatsResultado::wrEnfileirada);
        case TEnvioCobranca::ecEnfileiradaSemServidor:
            return TWhatsApp::DescreverResultado(TWhatsResultado::wrEnfileiradaSemServidor);
        case TEnvioCobranca::ecNumeroInvalido:
            return TWhatsApp::DescreverResultado(TWhatsResultado::wrNumeroInvalido);
        case TEnvioCobranca::ecErro:
            break;
        }
        return TWhatsApp::DescreverResultado(TWhatsResultado::wrErro);
    };
    LigacoesCadastroNFe().ConsultarCliente = [](QWidget* pai) -> std::optional<qint64> {
        const qint64 codigo = TfrmConsCliForNFe::Consultar(pai);
        if (codigo <= 0)
            return std::nullopt;
        return codigo;
    };
    // The carrier registry's CNPJ search asks the public registry through the start-up's module.
    LigacoesCadTransp().BuscaCNPJ = [](const QString& cnpj) {
        if (!DMRotinas)
            CriarDMRotinas();
        LimparPessoa(DMRotinas->Pessoa);
        DMRotinas->BuscaCNPJ(cnpj);
        const TPessoa& p = DMRotinas->Pessoa;
        return TRespostaCNPJ{p.razao, p.logradouro, p.numero, p.bairro, p.municipio, p.uf, p.cep};
    };

    // The NF-e editor's F5: the catalogue's product search of the note's company.
    LigacoesEditorNFe().PesquisarProduto = [](int empresa) -> std::optional<TProdutoEscolhidoNFe> {
        Currency preco;
        const qint64 codigo = PesquisarProdutoDaEmpresa(empresa, &preco, JanelaPrincipal());
        if (codigo <= 0)
            return std::nullopt;
        return TProdutoEscolhidoNFe{codigo, preco};
    };

    // The product registry: the sale screen's item grid and "Cadastrar produto" (after its own
    // checks), the NF-e editor's F7 and its item double click.
    LigacoesCadastroProdutoVenda().Editar = [](qint64 produto) { TFrmCadProduto::EditarProduto(produto, JanelaPrincipal()); };
    LigacoesCadastroProdutoVenda().Novo = [] { TFrmCadProduto::NovoProdutoPelaVenda(JanelaPrincipal()); };
    LigacoesCadastroNFe().CadastrarProduto = [](QWidget* pai) { TFrmCadProduto::NovoProduto(pai); };
    LigacoesCadastroNFe().EditarProduto = [](QWidget* pai, qint64 produto) { TFrmCadProduto::EditarProduto(produto, pai); };
    // F9 of the editor and the product registry's new supplier: the person registry, modally, on
    // the shared people dataset's new row (the supplier's row is already prepared by its caller).
    LigacoesCadastroNFe().CadastrarPessoa = [](QWidget* pai) {
        TfrmCadPessoa::NovaPessoa(pai);
        if (Dados->Conjuntos().qryFornecedor.ativo())
            Dados->Conjuntos().qryFornecedor.atualizar();
    };
    LigacoesCadastroProduto().CadastrarPessoa = [](QWidget* pai) { TfrmCadPessoa::NovaPessoa(pai); };
    // What the person registry reaches: the price caches of the sale, SEFAZ's taxpayer registry.
    LigacoesCadPessoa().LimparCacheDeTabelaDePreco = [] { LimparCacheDeTabelaDePreco(); };
    LigacoesCadPessoa().ConsultaIE = [](const QString& documento, const QString& uf) {
        return dmNFe ? dmNFe->ConsultaIE(documento, uf) : QString();
    };
    // Its CNPJ lookup through the start-up's module.
    LigacoesCadPessoa().BuscaCNPJ = [](const QString& cnpj) {
        if (!DMRotinas)
            CriarDMRotinas();
        LimparPessoa(DMRotinas->Pessoa);
        DMRotinas->BuscaCNPJ(cnpj);
        const TPessoa& p = DMRotinas->Pessoa;
        return TDadosDoCNPJ{p.razao, p.fantasia, p.logradouro, p.numero, p.bairro, p.municipio, p.uf, p.cep, p.email};
    };
    // Its photo from the camera, where this computer has one.
    LigacoesCadPessoa().CameraDisponivel = &TWebcam::Disponivel;
    LigacoesCadPessoa().TirarFotoDaCamera = &TirarFotoDaCamera;

    // The e-mail of an authorised note: the shell's warning and the e-mail form, one per e-mail.
    LigacoesEmailNFe().MostrarAviso = [](const QString& titulo, const QString& texto) { MostrarAviso(titulo, texto); };
    LigacoesEmailNFe().AbrirEmail = [](const TEmailDaNota& email) { TFrmEmail::Executar(email, JanelaPrincipal()); };

    // The start-up's instances of the NF-e editor and of the e-mail form: made in their slots,
    // never shown from there (each opening makes its own).
    static std::unique_ptr<TfrmCadNFe> frmCadNFe;
    DefinirModuloDaPartida(
        QStringLiteral("TfrmCadNFe"),
        [] {
            if (!frmCadNFe && Dados)
                frmCadNFe = std::make_unique<TfrmCadNFe>(*Dados);
        },
        [] { frmCadNFe.reset(); });
    static std::unique_ptr<TFrmEmail> frmEmail;
    DefinirModuloDaPartida(
        QStringLiteral("TFrmEmail"),
        [] {
            if (!frmEmail)
                frmEmail = std::make_unique<TFrmEmail>();
        },
        [] { frmEmail.reset(); });

    // The fiscal data module: the shell's wait pop-up for the engine's status, its DANFCE among
    // the owners of document reports, and its certificate for the watchdog.
    TLigacoesNFe& nfe = LigacoesNFe();
    nfe.MostrarEspera = [](const QString& texto) {
        TfrmStatus* s = TfrmStatus::Compartilhado();
        s->ShowStatus(texto);
        s->raise();
    };
    nfe.EsconderEspera = [] {
        if (TfrmStatus* s = TfrmStatus::Compartilhado(); s->isVisible())
            s->CloseStatus();
    };
    nfe.ProcessarEventos = [] { QApplication::processEvents(); };
    // The dialogs of the NF-e operations (deleting an open note, voiding its number).
    TLigacoesDialogosNFe& dialogosNFe = LigacoesDialogosNFe();
    dialogosNFe.MostrarInfo = [](const QString& titulo, const QString& texto) { MostrarInfo(titulo, texto); };
    dialogosNFe.MostrarAviso = [](const QString& titulo, const QString& texto) { MostrarAviso(titulo, texto); };
    dialogosNFe.MostrarErro = [](const QString& titulo, const QString& texto, const QStringList& detalhes) {
        MostrarErro(titulo, texto, {.detalhes = detalhes});
    };
    dialogosNFe.Confirmar = [](const QString& titulo, const QString& texto) {
        return Confirmar(titulo, texto, {.sim = QStringLiteral("Sim"), .nao = QStringLiteral("Não")});
    };
    dialogosNFe.PedirJustificativa = [](const QString& titulo, const QString& destaque, const QString& pergunta,
                                        const QString& botaoOk, const QString& nota, int tamanhoMaximo,
                                        QString& valor) {
        return PedirTexto(titulo, pergunta, valor,
                          {.destaque = destaque,
                           .nota = nota,
                           .tamanhoMaximo = tamanhoMaximo,
                           .validar = ValidarJustificativaSefaz,
                           .botaoOk = botaoOk});
    };
    LigacoesCreditoDocumentos().Modulos = [] {
        std::vector<IDonoDeRelatorios*> donos;
        if (dmNFe)
            donos.push_back(dmNFe);
        return donos;
    };
    TSentinelaConexao::DefinirLeitorCertificado(&LeitorCertificadoSentinela);

    // The SAT data module after the fiscal one; "Testar o SAT" of this computer's page through it.
    // Its CF-e receipts come from the printing side: ESC/POS on its printer, or the graphic one.
    LigacoesSat().CriarExtratoESCPOS = [](TKvPosPrinter& p) -> std::unique_ptr<TKvSATExtratoClass> {
        auto e = std::make_unique<TKvSATExtratoESCPOS>();
        e->SetPosPrinter(&p);
        return e;
    };
    LigacoesSat().CriarExtratoFortes = [](const TAjustesExtratoGrafico& a) -> std::unique_ptr<TKvSATExtratoClass> {
        auto e = std::make_unique<TKvSATExtratoFortes>();
        e->EspacoFinal = a.EspacoFinal;
        e->LogoWidth = a.LogoWidth;
        e->LogoHeigth = a.LogoHeigth;
        return e;
    };
    DefinirModuloDaPartida(QStringLiteral("TDMSat"), &CriarDMSat, &LiberarDMSat);
    // The MF-e test payment's serial prompt and its answer.
    LigacoesSat().PedirTexto = [](const QString& titulo, const QString& pergunta, QString& valor) {
        return PedirTexto(titulo, pergunta, valor);
    };
    LigacoesSat().MostrarAviso = [](const QString& titulo, const QString& texto) { MostrarAviso(titulo, texto); };
    LigacoesCentralComputador().TesteSat = [] {
        CriarDMSat();
        const TTesteSat t = DMSat->TestarSat();
        return TRespostaTesteSat{t.Pronto, t.Resposta};
    };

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
    tef.MostrarEspera = nfe.MostrarEspera;
    tef.EsconderEspera = nfe.EsconderEspera;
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

    // Local mode: opening on this computer's copy, and its numbering hooks in the data module.
    TLigacoesPartida& p = LigacoesPartida();
    p.HabilitarModoLocal = &TModoLocal::Habilitar;
    p.GarantirSaida = &TModoLocal::GarantirSaida;
    p.DefinirContadorDaCopia = [](TContadorDeMigracoes contador) {
        TModoLocal::DefinirContadorDeMigracoes(std::move(contador));
    };
    p.NaCopia = &TModoLocal::NaCopia;
    p.TratarCopiaDesatualizada = &TModoLocal::TratarCopiaDesatualizada;
    p.ModoLocal = std::make_shared<TModoLocalDados>();
    // The updater: the connection it applies identities through (none on the copy), and a
    // pending identity beside the program applied on the server before anything else.
    p.DefinirConexaoIdentidade = [](db::Conexao* conexao) { ObterAtualizador().DefinirConexaoIdentidade(conexao); };
    p.AplicarIdentidadePendente = &AplicarIdentidadePendente;
    p.RecuperarInstalacao = &RecuperarInstalacaoAoIniciar;
    // The sale screen's opening looks for a newer package; its closing installs a waiting one
    // when the executable may be replaced now.
    p.AtualizarAoAbrirAVenda = [] { AtualizarAoAbrirAVenda(ObterAtualizador(), Dados && Dados->IsGlobalOffline); };
    p.AtualizarAoFecharAVenda = [] {
        AtualizarAoFecharAVenda(ObterAtualizador(), [](QString& motivo) {
            return TModoLocal::PodeTrocarExecutavel(Dados ? &Dados->Conexao() : nullptr, 5000, motivo);
        });
    };
    TAmbienteModoLocal amb;
    amb.MostrarAviso = [](const QString& titulo, const QString& texto) { MostrarAviso(titulo, texto); };
    amb.Confirmar = [](const QString& titulo, const QString& texto, const QString& sim, const QString& nao) {
        TOpcoesConfirmar o;
        o.sim = sim;
        o.nao = nao;
        return Confirmar(titulo, texto, o);
    };
    amb.EsconderJanela = [] {
        if (QWidget* janela = JanelaPrincipal())
            janela->hide();
    };
    TModoLocal::DefinirAmbiente(std::move(amb));
    // Starting and arming the copy can take a while: the shared wait pop-up tells the operator.
    TModoLocal::DefinirProgresso(&MostrarEsperaDaCopia);
    LigacoesServicos().PastaNaRede = &TModoLocal::PastaNaRede;
    // A copy that has not received the server for a day sells only with a supervisor's password.
    TModoLocal::DefinirAutorizacaoSupervisor(&TFrmSupervisor::Autorizar);

    // The updater's address from CONFIG and the terminal's version, through the data side.
    TAmbienteAtualizadorConfig atu;
    atu.Central = []() -> db::Conexao* { return Dados ? &Dados->Conexao() : nullptr; };
    atu.Acertar = [](db::ParametrosConexao& parametros) { AcertarParametrosDaConexao(&parametros); };
    atu.CopiaPermanente = &TModoLocal::CopiaPermanente;
    atu.ServidorResponde = [] {
        const TEstadoServidor e = TSentinelaConexao::Ler().Estado;
        return e == esConectado || e == esLento;
    };
    atu.ConexaoPublicada = []() -> std::optional<db::ParametrosConexao> {
        TConfigConexao vigente;
        if (!LerConfigConexaoVigente(vigente))
            return std::nullopt;
        QStringList parametros;
        PreencherParametrosDaConexao(vigente, parametros);
        return ParametrosDoBanco(parametros);
    };
    atu.Computador = &TDados::Getcomputer;
    InstalarAtualizadorConfig(std::move(atu));
    // The support service's request for the logs of a period; whatever receives it calls this.
    LigacoesSuporte().CapturarLog = [](const QString& endereco, const QString& cnpj, const QString& de,
                                       const QString& ate,
                                       int terminal) { CapturarLog(endereco, cnpj, de, ate, terminal); };

    // The billing module's hooks, before any form exists: each finds the module at the call, and
    // answers for a missing module when it is not there (yet, or any more).
    TLigacoesServicos& boletos = LigacoesServicos();
    boletos.BaixarBoletosDaVenda = &AoBaixarBoletosDaVenda;
    boletos.BaixarBoletosDaOS = &AoBaixarBoletosDaOS;
    boletos.RegistroOnlineAtivo = &AoConsultarRegistroOnline;
    boletos.BaixarBoletoDoTitulo = &AoBaixarBoletoDoTitulo;
    boletos.RegistrarBoletosNovos = &AoRegistrarBoletosNovos;
    boletos.BaixarBoletosDaNFe = &AoBaixarBoletosDaFaturaNFe;
    boletos.BaixarBoletoDaParcelaNFe = &AoBaixarBoletoDaParcelaNFe;
    boletos.BaixarBoletosOnlineDaNFe = &AoBaixarBoletosOnlineDaNFe;
    boletos.ParcelasDaNFeEmRemessa = &AoListarParcelasDaNFeEmRemessa;
    boletos.EmitirBoletoDaParcelaNFe = &AoEmitirBoletoDaParcelaNFe;
    boletos.ImprimirBoletoDaParcelaNFe = &AoImprimirBoletoDaParcelaNFe;
    // The billing module's questions and warnings are the shell's; the files and links it opens
    // (checked by the module) go to the system's viewer or browser.
    TLigacoesCobranca& dialogosCobranca = LigacoesCobranca();
    dialogosCobranca.Escolher = [](const QString& titulo, const QString& texto, const QStringList& botoes,
                                   const QStringList& detalhes, const QString& nota, int padrao) {
        return Escolher(titulo, texto, botoes, {.detalhes = detalhes, .nota = nota, .padrao = padrao});
    };
    dialogosCobranca.Confirmar = [](const QString& titulo, const QString& texto, const QStringList& detalhes,
                                    const QString& nota, const QString& sim, const QString& nao, bool perigo) {
        return Confirmar(titulo, texto, {.detalhes = detalhes, .nota = nota, .sim = sim, .nao = nao, .perigo = perigo});
    };
    dialogosCobranca.MostrarAviso = [](const QString& titulo, const QString& texto, const QStringList& detalhes) {
        MostrarAviso(titulo, texto, {.detalhes = detalhes});
    };
    dialogosCobranca.MostrarErro = [](const QString& titulo, const QString& texto) { MostrarErro(titulo, texto); };
    dialogosCobranca.MostrarInfo = [](const QString& titulo, const QString& texto) { MostrarInfo(titulo, texto); };
    dialogosCobranca.Abrir = [](const QUrl& endereco) { return QDesktopServices::openUrl(endereco); };
    // F5 of the instalments screen, on the module found at the call.
    TLigacoesBoletoParcelas& parcelasBoleto = LigacoesBoletoParcelas();
    parcelasBoleto.PrepararEmissao = [](const QList<qint64>& titulos, const QString& modulo, QString& msg) {
        msg.clear();
        if (!dtmCBR) {
            msg = QString::fromUtf8(kBoletoNaoCarregado);
            return false;
        }
        return dtmCBR->PrepararEmissaoDosTitulos(titulos, modulo, msg);
    };
    parcelasBoleto.Imprimir = [] {
        if (dtmCBR)
            dtmCBR->ImprimirBoletos(dtmCBR->KvBoleto1());
    };
    parcelasBoleto.EnviarEmail = [](const QString& email, const QString& cliente) {
        if (dtmCBR)
            dtmCBR->EnviarEmal(email, cliente);
    };
    parcelasBoleto.Carne = [](qint64 venda, const QString& cartao, int forma, bool bobina) {
        db::ConsultaDados parcelas(Dados->Transacao());
        AbrirParcelasDoCarne(parcelas, venda, cartao, forma);
        VisualizarCarne(bobina ? TModeloCarne::Bobina : TModeloCarne::A4, parcelas, QString());
    };

    // The audit trail records the balances a sale's finance reversal is about to erase.
    LigacoesServicos().RegistrarEstornoFinanceiro = &RegistrarEstornoFinanceiroNaAuditoria;

    // The credit line of the fiscal documents reaches every open screen that owns such reports.
    LigacoesCreditoDocumentos().Telas = [] {
        std::vector<IDonoDeRelatorios*> donos;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* dono = dynamic_cast<IDonoDeRelatorios*>(w))
                donos.push_back(dono);
        return donos;
    };

    // The printouts drawn by the report layer (the A4 DANFE): the shell's preview, and the
    // shared wait pop-up while they are prepared.
    TLigacoesSaidaRelatorio& saida = LigacoesSaidaRelatorio();
    saida.Previa = [](const TRelatorioPreparado& relatorio, const QString& titulo, const QString& impressora,
                      int copias) { TfrmPreviaRelatorio::Exibir(relatorio, titulo, impressora, copias); };
    saida.MostrarStatus = [](const QString& texto) {
        TfrmStatus* s = TfrmStatus::Compartilhado();
        s->ShowStatus(texto);
        s->raise();
    };
    saida.EsconderStatus = [] {
        if (TfrmStatus* s = TfrmStatus::Compartilhado(); s->isVisible())
            s->CloseStatus();
    };

    // HTML reports read the company and the user from the data module and open in the viewer.
    TLigacoesRelatorioHtml& r = LigacoesRelatorioHtml();
    r.Empresa = []() -> std::optional<std::pair<QString, QString>> {
        if (!Dados || !Dados->qryEmpresa().ativo())
            return std::nullopt;
        const auto& e = Dados->qryEmpresa();
        return std::make_pair(e.campo(QStringLiteral("RAZAO")).comoTexto(),
                              e.campo(QStringLiteral("CNPJ")).comoTexto());
    };
    r.Logo = []() -> std::optional<QByteArray> {
        if (!Dados || !Dados->qryEmpresa().ativo())
            return std::nullopt;
        const db::Campo* logo = Dados->qryEmpresa().acharCampo(QStringLiteral("LOGOMARCA"));
        if (!logo || logo->nulo())
            return std::nullopt;
        return logo->comoBytes();
    };
    r.Usuario = []() { return Dados ? Dados->vUsuario : QString(); };
    r.Transacao = []() -> db::Transacao* { return Dados ? &Dados->TransacaoLeitura() : nullptr; };
    InstalarVisualizadorHtml();
    TLigacoesVisualizador& v = LigacoesVisualizadorHtml();
    v.Transacao = []() -> db::Transacao* { return Dados ? &Dados->TransacaoLeitura() : nullptr; };
    v.RazaoEmpresa = []() {
        if (!Dados || !Dados->qryEmpresa().ativo())
            return QString();
        return Dados->qryEmpresa().campo(QStringLiteral("RAZAO")).comoTexto();
    };

    // WhatsApp: the viewer's report and the outcome page's order and coupon go through the
    // number dialog into the messaging queue.
    v.EnviarWhatsApp = [](const QString& titulo, const QString& fone, const QString& empresa, const QString& cliente,
                          const QString& origem, const QString& anexo, const QString& mensagem) {
        return TDialogosWhatsApp::PerguntarEEnviar(titulo, fone, mensagem, anexo, origem, cliente, empresa);
    };
    recibos.EnviarPorWhatsApp = [](qint64 venda, const QString& pdf, const QString& documento) {
        db::Consulta q(Dados->Transacao(),
                       QStringLiteral("select v.TOTAL, v.DESCONTO, p.RAZAO, p.CELULAR1, p.FONE1 from VENDAS_MASTER v "
                                      "left join PESSOA p on p.CODIGO = v.ID_CLIENTE where v.CODIGO = :V"));
        q.param(QStringLiteral("V"), venda);
        q.executar();
        if (q.vazia())
            return;
        const QString texto = TextoDaMensagemDaVenda(venda, q.campo(QStringLiteral("TOTAL")).comoMoeda(),
                                                     q.campo(QStringLiteral("DESCONTO")).comoMoeda());
        const QString fantasia =
            Dados->qryEmpresa().ativo() ? Dados->qryEmpresa().campo(QStringLiteral("FANTASIA")).comoTexto() : QString();
        TDialogosWhatsApp::PerguntarEEnviar(QStringLiteral("Enviar ") + documento + QStringLiteral(" por WhatsApp"),
                                            TelefoneSugerido(q.campo(QStringLiteral("CELULAR1")).comoTexto(),
                                                             q.campo(QStringLiteral("FONE1")).comoTexto()),
                                            MensagemDoEnvio(texto, documento, !pdf.isEmpty()), pdf,
                                            QStringLiteral("VENDA"), q.campo(QStringLiteral("RAZAO")).comoTexto(),
                                            fantasia);
    };

    // The product's movement history: its F6 reprints through the fiscal data module.
    LigacoesCardex().ImprimirNFe = [](const QString& xml, const QString& situacao, const QString& tipo) {
        if (!dmNFe)
            throw Exception(QStringLiteral("O módulo fiscal não está carregado."));
        dmNFe->ImprimirNFe(xml, situacao, tipo, Currency(), Currency(), Currency());
    };

    // The returns: an open note of return left by a reversal goes through the fiscal data module.
    LigacoesDevolucao().ExcluirNotaAberta = [](qint64 nota, int empresa, const QString& serie, int numero,
                                               const QDate& emissao) {
        if (!dmNFe)
            return TExclusaoNotaAberta::enMantidaAberta;
        return dmNFe->ExcluirNotaAberta(nota, empresa, serie, numero, emissao);
    };
}
