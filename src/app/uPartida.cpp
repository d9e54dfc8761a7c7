#include "app/uPartida.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/services/uCreditoDocumentos.h"
#include "data/module/uDados.h"
#include "data/connection/uEntregaConexao.h"
#include "data/connection/uExecute.h"
#include "platform/db/ConsultaDados.h"
#include "platform/os/SinaisDeSaida.h"
#include "platform/os/TravaInstancia.h"
#include "register/audit/ui/uSupervisor.h"
#include "register/cash/uCaixaDaTela.h"
#include "register/cash/uFechamentoNaTela.h"
#include "register/cash/ui/uAbreCaixa.h"
#include "register/cash/ui/uResumoCaixa.h"
#include "register/cash/ui/uSuprimento_Sangria.h"
#include "sale/tela/uOpcoesDaVenda.h"
#include "sale/tela/uTecladoDaVenda.h"
#include "sale/tela/uFrmKalvo.h"
#include "sale/tela/uTecladoDoCaixa.h"
#include "sale/tela/uVendaNaTela.h"
#include "sale/uServidorNaTela.h"
#include "sale/uTelaDeVenda.h"
#include "sale/uVendaKalvo.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/theme/window/uFocoDeVolta.h"
#include "app/uAcesso.h"
#include "app/uIdentidadeDoPrograma.h"
#include "shell/uDialogo.h"
#include "shell/uGanchoErro.h"
#include "shell/ufrmStatus.h"
#include "log/uLogOperacao.h"
#include "log/uServicosShell.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTabWidget>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace kalvo {

namespace {

const QString kSistema = QStringLiteral("Sistema");


// A failure escaping an event goes through the central data module's filter (which turns an
// outage into one operator text) before the shell's hook shows it.
class TAplicacaoKalvo : public TAplicacao {
public:
    using TAplicacao::TAplicacao;
protected:
    void AoFalharNoEvento(QObject* receptor, const std::exception& erro) override
    {
        if (auto& tratador = TratadorDeExcecaoDaAplicacao())
            tratador(const_cast<std::exception&>(erro));
        else
            TAplicacao::AoFalharNoEvento(receptor, erro);
    }
};

// The sale record talks to the screen, and the screen shows the record's datasets: the record
// is made first, through this bridge, and the screen takes its place once it exists.
class TPonteDaTela : public TTelaDeVendaRepassada {
public:
    // The shell's boxes, also before the screen exists.
    void MostrarAviso(const QString& titulo, const QString& texto) override { kalvo::MostrarAviso(titulo, texto); }
    void MostrarErro(const QString& titulo, const QString& texto) override { kalvo::MostrarErro(titulo, texto); }
};

// The cash register's side of the screen: its fields, button, status and header on the form,
// its forms (opening, supply and withdrawal, supervisor, summary) over it.
class TCaixaNaJanela : public ITelaDoCaixa, public ITelaDoFechamentoDeCaixa {
public:
    TCaixaNaJanela(TFrmKalvo& tela, TVendaKalvo& venda) : FTela(tela), FVenda(venda) {}

    // The screen's own opening of the sale in front (its lookup follows it).
    std::function<void()> abrirVenda;

    bool MostrarAberturaDoCaixa() override { return kalvo::MostrarAberturaDoCaixa(&FTela); }
    void MostrarSuprimentoSangria(const QString& tipo, int autorizadoPor) override
    {
        TFrmSuprimento_Sangria f(&FTela);
        f.vTipo = tipo;
        f.vAutorizadoPor = autorizadoPor;
        f.exec();
    }
    bool Autorizar(const QString& motivo) override { return TFrmSupervisor::Autorizar(motivo); }
    void VendaExiste() override
    {
        if (abrirVenda)
            abrirVenda();
    }
    qint64 VendaEmFrente() const override { return FVenda.VendaCarregada(); }
    void FecharCaixa() override
    {
        if (fechamento)
            fechamento->FecharPeloBotao();
    }
    bool RecusarAberturaSoParaFechar() override
    {
        return fechamento && fechamento->RecusarAberturaSoParaFechar(Dados && Dados->vTarvela);
    }
    void DefinirTitulo(const QString& titulo) override
    {
        if (!titulo.trimmed().isEmpty())
            FTela.setWindowTitle(titulo.trimmed());
    }
    void DefinirTextoDeStatus(int painel, const QString& texto) override { FTela.DefinirTextoDeStatus(painel, texto); }
    void MostrarNumeroDaVenda(qint64 venda) override { FTela.MostrarNumeroDaVenda(venda); }
    void AtualizarSubtituloDoCabecalho() override
    {
        if (Dados)
            FTela.AtualizarSubtituloDoCabecalho(TDados::Getcomputer(), Dados->vUsuario, Dados->vConta);
    }
    void DefinirBotaoCaixa(const QString& legenda, int tag) override { FTela.DefinirBotaoCaixa(legenda, tag); }
    int TagDoBotaoCaixa() const override { return FTela.TagDoBotaoCaixa(); }
    // The showing that follows every register action repaints it.
    void RestaurarBotaoCaixa() override {}
    void DefinirStatusDoCaixa(const QString& texto) override { FTela.DefinirStatusCaixa(texto); }
    void HabilitarCampos(bool habilitar) override { FTela.habilitacampos(habilitar); }
    void BloquearVenda() override
    {
        FTela.PageControl2->setEnabled(false);
        for (QWidget* b : std::initializer_list<QWidget*>{FTela.btnVendedor, FTela.btnAvancada, FTela.btnImportar,
                                                         FTela.btnDesconto, FTela.btnResumo, FTela.btnSangria,
                                                         FTela.BtnSuprimento, FTela.btnEspera, FTela.btnCancVenda,
                                                         FTela.btnFinaliza, FTela.btnRemoveProduto})
            b->setEnabled(false);
    }
    void FocarEntrada() override { FTela.FocarEntrada(); }
    void IniciarInatividade() override
    {
        if (QTimer* t = FTela.TimerInatividade())
            t->start();
    }
    void MostrarInfo(const QString& titulo, const QString& texto) override { kalvo::MostrarInfo(titulo, texto); }

    // The closing's dialogs.
    bool Confirmar(const QString& titulo, const QString& texto) override
    {
        TOpcoesConfirmar o;
        o.sim = QStringLiteral("Sim");
        o.nao = QStringLiteral("Não");
        return kalvo::Confirmar(titulo, texto, o);
    }
    void MostrarAviso(const QString& titulo, const QString& texto) override { kalvo::MostrarAviso(titulo, texto); }
    void MostrarErro(const QString& titulo, const QString& texto) override { kalvo::MostrarErro(titulo, texto); }
    int Escolher(const QString& titulo, const QString& texto, const QString& primeiro, const QString& segundo) override
    {
        return kalvo::Escolher(titulo, texto, {primeiro, segundo});
    }
    void MostrarResumoParaFechar() override { MostrarResumoDoCaixa(false, &FTela); }
    bool VendaDaTelaTemItens() const override
    {
        const auto& itens = FVenda.qryItem();
        return FVenda.VendaCarregada() > 0 && itens.ativo() && !itens.vazio();
    }
    // The sale on the screen is the register's open one; no other is looked for.
    qint64 AbrirUltimaVendaAberta() override { return FVenda.VendaCarregada(); }
    void Espera(const QString& texto) override
    {
        TfrmStatus* s = TfrmStatus::Compartilhado();
        if (texto.isEmpty()) {
            if (s->isVisible())
                s->CloseStatus();
            return;
        }
        s->ShowStatus(texto);
        s->raise();
    }
    void FecharTela(bool semPerguntar) override
    {
        // The register is closed by now: the screen takes that state before the exit question,
        // and keeps it when the operator stays.
        FTela.FormShow();
        FTela.FSairSemPerguntar = semPerguntar;
        FTela.close();
    }

    TFechamentoNaTela* fechamento = nullptr;

private:
    TFrmKalvo& FTela;
    TVendaKalvo& FVenda;
};

// The sale screen with the record it shows; the window goes before the record.
struct TTelaDaPartida {
    TPonteDaTela ponte;
    TModoLocalDaTela modoLocal;
    std::unique_ptr<TVendaKalvo> venda;
    std::unique_ptr<db::ConjuntoDados> gradeDeBusca;
    std::unique_ptr<TFrmKalvo> tela;
    std::unique_ptr<TVendaNaTela> ligacao;
    std::unique_ptr<TCaixaNaJanela> janelaDoCaixa;
    std::unique_ptr<TCaixaDaTela> caixa;
    std::unique_ptr<TFechamentoNaTela> fechamento;
    TTecladoDoCaixa* teclado = nullptr;
    bool fechamentosConferidos = false;
    ~TTelaDaPartida()
    {
        ponte.alvo = nullptr;
        ligacao.reset();
        tela.reset();
    }
};

std::unique_ptr<TTelaDaPartida> gTelaDeVenda;

// A register action done: the screen shows again what the register now allows.
void MostrarDeNovo(TTelaDaPartida& t)
{
    if (t.tela && t.tela->isVisible())
        t.tela->FormShow();
}

// The register was closed on the server and this copy has not received it: selling here would
// sell on a closed register, so the program ends without the exit question.
void EncerrarPorCaixaFechadoNoServidor(TTelaDaPartida& t)
{
    LogAviso(kSistema, QStringLiteral("caixa fechado no servidor"), QStringLiteral("o programa vai fechar"));
    if (const auto& garantir = LigacoesPartida().GarantirSaida)
        garantir(QStringLiteral("caixa fechado no servidor sem chegar a copia"));
    Dados->vFechaPrograma = true;
    t.tela->habilitacampos(false);
    t.tela->FSairSemPerguntar = true;
    QMetaObject::invokeMethod(t.tela.get(), &QWidget::close, Qt::QueuedConnection);
}

// The screen works as the program's cash register: each showing takes the register's state,
// the sale in front, and F1, F2, Esc and the menu reach what the program has.
void LigarCaixaNaTela(TTelaDaPartida& t, TConfigTelaKalvo& config)
{
    TTelaDaPartida* p = &t;
    config.comoCaixa = true;
    // The hold is offered only where F5's import can bring a held sale back.
    config.retomaEspera = bool(LigacoesVendaNaTela().AbrirImportacao);
    config.fecharNaVoltaPendente = TFechamentoNaTela::AbertoParaFecharCaixa(Dados && Dados->vTarvela);
    config.concluirFechamento = [p] {
        // Once: F2 may have closed the register already.
        if (!p->fechamento->FFecharNaVoltaPendente)
            return;
        p->fechamento->FFecharNaVoltaPendente = false;
        p->fechamento->ConcluirFechamentoPeloServidor(p->caixa->CaixaAberto);
    };
    config.conferirCaixa = [p] {
        // Once per run: the closings made without the server are completed, and a register the
        // server closed while this copy has not received it does not open here.
        if (!p->fechamentosConferidos) {
            p->fechamentosConferidos = true;
            if (Dados && !p->fechamento->ConferirFechamentosAoMostrar(Dados->vTarvela)) {
                EncerrarPorCaixaFechadoNoServidor(*p);
                return false;
            }
        }
        p->caixa->ConferirCaixaAoMostrar();
        return p->caixa->CaixaAberto;
    };
    // No sale is opened on a closed register: F2 opens both.
    config.abrirVenda = [p] {
        if (p->caixa->CaixaAberto && p->ligacao)
            p->ligacao->AbrirVenda();
    };
    config.depoisDeMostrar = [p] { p->caixa->MostraCaixa(); };
    config.atualizarAoAbrir = LigacoesPartida().AtualizarAoAbrirAVenda;
    config.atualizarAoFechar = LigacoesPartida().AtualizarAoFecharAVenda;
    config.reLogin = [p] {
        TfrmLoginOperador login(p->tela.get());
        login.exec();
    };
    config.modoLocal = &t.modoLocal;
    config.aoEscolherOpcao = [p](TOpcaoDoMenu opcao) {
        // The rows of local mode: the return (or the opening through the server) and the copy.
        if (TServidorNaTela* servidor = p->ligacao ? p->ligacao->Servidor() : nullptr) {
            if (opcao == TOpcaoDoMenu::VoltarAoServidor || opcao == TOpcaoDoMenu::AbrirPeloServidor) {
                servidor->VoltarAoServidor();
                return;
            }
            if (opcao == TOpcaoDoMenu::VenderSemServidor) {
                servidor->OferecerVenderNaCopiaAgora();
                return;
            }
        }
        // The rows with a window of their own and no key.
        switch (opcao) {
        case TOpcaoDoMenu::CadastrarProduto:
            p->ligacao->CadProdutoClick();
            return;
        case TOpcaoDoMenu::ConfigurarComputador:
            p->tela->ConfigurarEsteComputadorClick();
            return;
        case TOpcaoDoMenu::SelecionarCliente:
            p->venda->btnConsCliForClick();
            return;
        default: break;
        }
        if (const auto acao = AcaoDaOpcao(opcao); acao && p->teclado)
            p->teclado->Executar(*acao);
        else
            p->tela->MostrarAviso(QStringLiteral("Opções"), TextoDaOpcaoAusente());
    };
    config.aoFechar = [] {
        LogInfo(kSistema, QStringLiteral("tela de venda fechada"), QStringLiteral("o programa vai fechar"));
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    };
}

void LigarTeclasDoCaixa(TTelaDaPartida& t)
{
    TTelaDaPartida* p = &t;
    using A = TAcaoDoTeclado;
    t.janelaDoCaixa->abrirVenda = [p] {
        if (p->ligacao)
            p->ligacao->AbrirVenda();
    };
    t.teclado->Ligar(A::Caixa, [p] {
        p->caixa->btnCaixaClick();
        MostrarDeNovo(*p);
    });
    t.teclado->Ligar(A::Sangria, [p] { p->caixa->btnSangriaClick(); });
    t.teclado->Ligar(A::Suprimento, [p] { p->caixa->BtnSuprimentoClick(); });
    t.teclado->Ligar(A::ResumoDoCaixa, [p] { MostrarResumoDoCaixa(true, p->tela.get()); });
}

// As the sale screen's creation does, it ends in the login before the screen is ever seen.
void CriarTelaDeVenda()
{
    auto t = std::make_unique<TTelaDaPartida>();
    t->venda = std::make_unique<TVendaKalvo>(t->ponte);
    TConfigTelaKalvo config;
    config.venda = &t->venda->qryVenda();
    config.itens = &t->venda->qryItem();
    t->gradeDeBusca = TVendaNaTela::CriarGradeDeBusca();
    config.pesquisa = t->gradeDeBusca.get();
    LigarCaixaNaTela(*t, config);
    t->tela = std::make_unique<TFrmKalvo>(config);
    t->ponte.alvo = t->tela.get();
    // The fiscal documents the open modules and screens print carry the store's name and phones.
    AplicarCreditoEmTodasAsTelas();
    t->janelaDoCaixa = std::make_unique<TCaixaNaJanela>(*t->tela, *t->venda);
    t->caixa = std::make_unique<TCaixaDaTela>(*t->janelaDoCaixa);
    t->fechamento = std::make_unique<TFechamentoNaTela>(*t->janelaDoCaixa);
    t->fechamento->FFecharNaVoltaPendente = config.fecharNaVoltaPendente;
    t->janelaDoCaixa->fechamento = t->fechamento.get();
    // The keys answer from now on: the sale's own actions are bound, the others do nothing
    // visible or tell the operator their action is not here.
    t->teclado = new TTecladoDoCaixa(*t->tela);
    t->ligacao = std::make_unique<TVendaNaTela>(*t->tela, *t->venda, *t->teclado, *t->gradeDeBusca);
    LigarTeclasDoCaixa(*t);
    t->tela->setObjectName(QStringLiteral("FrmKalvo"));
    const QString titulo = Dados && !Dados->TituloDoSistema.isEmpty() ? Dados->TituloDoSistema : QStringLiteral("Kalvo");
    t->tela->setWindowTitle(titulo);
    t->tela->resize(1366, 768);
    DefinirJanelaPrincipal(t->tela.get());
    gTelaDeVenda = std::move(t);

    TfrmAcesso acesso;
    acesso.exec();
    // The product query and the open sale need the company the login chose.
    if (acesso.result() == QDialog::Accepted && Dados && !Dados->vFechaPrograma)
        gTelaDeVenda->ligacao->Preparar();
}

// SIGTERM (a logout, a shutdown), SIGINT and SIGHUP leave as closing the window does: every
// event loop ends, the start-up creates nothing more, and the close below runs as usual.
void AoSinalDeSaida(int aSinal)
{
    LogInfo(kSistema, QStringLiteral("sinal recebido"),
            os::NomeDoSinal(aSinal) + QStringLiteral(" | o programa vai fechar"));
    if (Dados)
        Dados->vFechaPrograma = true;
    QCoreApplication::exit(0);
}

// The Firebird client library puts its own SIGINT and SIGTERM handlers in at the first attach;
// they only shut its connections down and leave the process running.
void RetomarSinais()
{
    const QString tomados = os::RetomarSinaisDeSaida();
    if (!tomados.isEmpty())
        LogInfo(kSistema, QStringLiteral("sinais de saida retomados"), tomados);
    if (!os::SinaisDeSaidaSaoNossos())
        LogErro(kSistema, QStringLiteral("sinais de saida"), QStringLiteral("outro tratador continua no lugar"));
}

TGanchosDados GanchosDoDados()
{
    TGanchosDados g;
    g.Dialogos.MostrarErro = [](const QString& titulo, const QString& texto) { MostrarErro(titulo, texto); };
    g.Dialogos.MostrarAviso = [](const QString& titulo, const QString& texto) { MostrarAviso(titulo, texto); };
    g.Dialogos.Confirmar = [](const QString& titulo, const QString& texto, const QString& sim, const QString& nao) {
        TOpcoesConfirmar o;
        o.sim = sim;
        o.nao = nao;
        return Confirmar(titulo, texto, o);
    };
    // The title reaches the windows through the dialogs' caption and the main window.
    g.AplicarTitulo = [](const QString& titulo) {
        DefinirLegendaDosDialogos(titulo);
        if (QWidget* janela = JanelaPrincipal())
            janela->setWindowTitle(titulo);
    };
    const auto& l = LigacoesPartida();
    g.Sentinela = l.Sentinela;
    g.ModoLocal = l.ModoLocal;
    return g;
}

} // namespace

void AbrirCaixaNaTelaDeVenda()
{
    if (!gTelaDeVenda)
        return;
    gTelaDeVenda->caixa->AbrirCaixa();
    MostrarDeNovo(*gTelaDeVenda);
}

bool CaixasNaSaida() { return qEnvironmentVariable("KALVO_CAIXAS_NA_SAIDA") == QLatin1String("1"); }

void CaixaDaPlataforma(TTipoCaixa aTipo, const QString& aTitulo, const QString& aTexto)
{
    QString texto = aTexto;
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (CaixasNaSaida() || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "[%s] %s\n", aTitulo.toUtf8().constData(), texto.toUtf8().constData());
        std::fflush(stderr);
        return;
    }
    QMessageBox caixa(aTipo == tcErro ? QMessageBox::Critical : QMessageBox::Warning, aTitulo, texto, QMessageBox::Ok);
    caixa.exec();
}

QString TextoBancoDesatualizado(int aFaltam)
{
    return QStringLiteral("O banco de dados ainda nao foi atualizado para esta versao do sistema.\r\n\r\nFaltam ")
        + QString::number(aFaltam) + QStringLiteral(" atualizacao(oes) de estrutura.") + QStringLiteral("\r\n")
        + QStringLiteral("\r\n")
        + QStringLiteral("Abra o TARVELA uma vez neste servidor para aplicar e depois abra o KALVO novamente.");
}

TLigacoesPartida& LigacoesPartida()
{
    static TLigacoesPartida ligacoes;
    return ligacoes;
}

bool IdentidadeSemAtualizador(db::Conexao&, const QString& aPasta, QString& aMensagem)
{
    const QString arquivo = aPasta + QStringLiteral("identidade-revenda.json");
    if (!QFileInfo::exists(arquivo))
        return true;
    aMensagem = QStringLiteral("Nao foi possivel concluir a identidade da atualizacao: este programa ainda nao aplica o "
                               "arquivo ")
        + arquivo;
    return false;
}

std::vector<TModuloDaPartida>& ModulosDaPartida()
{
    static std::vector<TModuloDaPartida> modulos = [] {
        std::vector<TModuloDaPartida> m;
        for (const char* nome : {"TDMRotinas", "TdtmCBR", "TDMImpressao", "TdmNFe", "TDMSat", "TdmKalvo", "TDMEstoque",
                                 "TFrmKalvo", "TdmForte", "TFrmTef", "TDMSuperTEF", "TFrmBuscaWeb", "TFrmParametros",
                                 "TfrmEmbalagem", "TfrmCadNFe", "TfrmCadTransp", "TFrmEmail",
                                 "TfrmConsultaTransacoesSuperTEF"})
            m.push_back({QString::fromLatin1(nome), {}, {}});
        m[7].Criar = CriarTelaDeVenda;
        m[7].Liberar = [] {
            if (gTelaDeVenda && JanelaPrincipal() == gTelaDeVenda->tela.get())
                DefinirJanelaPrincipal(nullptr);
            gTelaDeVenda.reset();
        };
        return m;
    }();
    return modulos;
}

bool DefinirModuloDaPartida(const QString& aNome, std::function<void()> aCriar, std::function<void()> aLiberar)
{
    for (auto& m : ModulosDaPartida())
        if (m.Nome == aNome) {
            m.Criar = std::move(aCriar);
            m.Liberar = std::move(aLiberar);
            return true;
        }
    return false;
}

void LiberarModulos(std::vector<TModuloDaPartida>& aModulos) noexcept
{
    for (auto m = aModulos.rbegin(); m != aModulos.rend(); ++m) {
        if (!m->Liberar)
            continue;
        try {
            m->Liberar();
        } catch (const std::exception& e) {
            LogErro(kSistema, QStringLiteral("liberar modulo"), m->Nome + QStringLiteral(" | ") + DetalheDaExcecao(e));
        } catch (...) {
            LogErro(kSistema, QStringLiteral("liberar modulo"), m->Nome);
        }
    }
}

int CriarModulos(std::vector<TModuloDaPartida>& aModulos, const std::function<bool()>& aEncerrando)
{
    int n = 0;
    const int total = int(aModulos.size());
    for (auto& m : aModulos) {
        if (aEncerrando && aEncerrando()) {
            LogInfo(kSistema, QStringLiteral("partida interrompida"),
                    QStringLiteral("o programa vai fechar; nao cria ") + m.Nome + QStringLiteral(" nem os seguintes"));
            break;
        }
        ++n;
        const QString ordem = QStringLiteral("%1/%2 %3").arg(n, 2, 10, QLatin1Char('0')).arg(total).arg(m.Nome);
        if (!m.Criar) {
            LogPasso(kSistema, QStringLiteral("criar modulo"), ordem + QStringLiteral(" | ainda nao existe neste programa"));
            continue;
        }
        LogPasso(kSistema, QStringLiteral("criar modulo"), ordem);
        m.Criar();
    }
    return n;
}

bool TemTela()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool AbrirMaximizada(int larguraDaTela, int alturaDaTela)
{
    return larguraDaTela <= 1366 || alturaDaTela <= 768;
}

namespace {

void AvisarSemTela(const QString& exe)
{
    std::fprintf(stderr,
                 "Kalvo precisa de uma tela grafica e nenhuma foi encontrada (DISPLAY vazio).\n"
                 "Para rodar sem monitor: xvfb-run -a %s\n",
                 exe.toLocal8Bit().constData());
    LogErro(kSistema, QStringLiteral("sem tela grafica"), QStringLiteral("DISPLAY vazio"));
}

void InstalarSinaisDoPrograma()
{
    // Tests of the clean close give it longer: a loaded machine may pass the usual deadline.
    if (const int prazo = qEnvironmentVariableIntValue("KALVO_TESTE_PRAZO_FECHAMENTO_MS"); prazo > 0)
        os::InstalarSinaisDeSaida(&AoSinalDeSaida, prazo);
    else
        os::InstalarSinaisDeSaida(&AoSinalDeSaida);
}

// This program never applies migrations: the back-office program does. False when some are
// pending (the operator, or the local copy's binder, was told).
bool BancoAtualizado(TDados& dados, bool naCopia)
{
    int faltam = 0;
    if (!TfrmExecute::HaPendentes(dados.Conexao(), faltam))
        return true;
    LogAviso(kSistema, QStringLiteral("banco desatualizado"),
             QStringLiteral("%1 migracao(oes) pendente(s)%2").arg(faltam).arg(naCopia ? QStringLiteral(" na copia") : QString()));
    if (naCopia) {
        auto& ligacoes = LigacoesPartida();
        if (ligacoes.TratarCopiaDesatualizada)
            ligacoes.TratarCopiaDesatualizada(faltam);
        return false;
    }
    CaixaDaPlataforma(tcAviso, QStringLiteral("Banco desatualizado"), TextoBancoDesatualizado(faltam));
    return false;
}

// The reseller's identity waiting in the program folder; false (the operator told) when it
// could not be applied.
bool IdentidadeAplicada(TDados& dados)
{
    auto& ligacoes = LigacoesPartida();
    QString mensagem;
    const auto& aplicar = ligacoes.AplicarIdentidadePendente ? ligacoes.AplicarIdentidadePendente
                                                              : IdentidadeSemAtualizador;
    if (aplicar(dados.Conexao(), PastaDoPrograma(), mensagem))
        return true;
    LogErro(kSistema, QStringLiteral("identidade da revenda"), mensagem);
    CaixaDaPlataforma(tcErro, QStringLiteral("Erro"), mensagem);
    return false;
}

// An identity just applied must show in the title.
void MostrarIdentidadeNoTitulo(TDados& dados)
{
    if (auto& parametro = dados.qryParametro(); parametro.ativo())
        parametro.atualizar();
    if (auto& respTecnico = dados.qryRespTecnico(); respTecnico.ativo())
        respTecnico.atualizar();
    dados.AplicaNomeDoSistema();
}

void MostrarTelaDeVenda()
{
    if (!gTelaDeVenda)
        return;
    const QScreen* tela = gTelaDeVenda->tela->screen();
    const QSize area = tela ? tela->size() : QSize();
    if (area.isValid() && AbrirMaximizada(area.width(), area.height()))
        gTelaDeVenda->tela->showMaximized();
    else
        gTelaDeVenda->tela->show();
}

} // namespace

int ExecutarPrograma(int argc, char** argv)
{
    // The counter exists before anything else: local mode asks it while the data module opens.
    const TContadorDeMigracoes contador = [] {
        int faltam = 0;
        return Dados && TfrmExecute::HaPendentes(Dados->Conexao(), faltam) ? faltam : 0;
    };

    // The messaging program asks for the connection: no lock, no window, no database.
    if (PediuConexaoFalabox(argc, argv))
        return EntregarConexaoAoFalabox();

    const QString exe = CaminhoDoExecutavel();
    const QString versao = TDados::GetBuildInfo(exe);
    if (!TemTela()) {
        AvisarSemTela(exe);
        return 1;
    }
    TAplicacaoKalvo app(argc, argv);
    DefinirIdentidadeDoPrograma(QFileInfo(QString::fromLocal8Bit(argc > 0 ? argv[0] : "kalvo")).fileName(), versao);
    CarregarTraducaoDoQt();
    if (!ConferirPastaDoPrograma())
        return 1;
    LigarFocoDeVolta();
    InstalarSinaisDoPrograma();
    // The windows go before the application object, also when a failure unwinds the start-up.
    struct TFimDasJanelas {
        ~TFimDasJanelas() { gTelaDeVenda.reset(); }
    } fimDasJanelas;
    auto& ligacoes = LigacoesPartida();

    // One running copy per executable file name.
    TTravaInstancia trava;
    const QString nomeDaTrava = NomeDaTravaDoPrograma(argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString());
    if (!trava.Tomar(nomeDaTrava)) {
        LogAviso(kSistema, QStringLiteral("ja em execucao"), trava.TextoDoErro());
        CaixaDaPlataforma(tcAviso, LegendaDosDialogos(), kJaEmExecucao);
        return 0;
    }
    if (ligacoes.RecuperarInstalacao)
        ligacoes.RecuperarInstalacao();
    if (ligacoes.HabilitarModoLocal)
        ligacoes.HabilitarModoLocal(trava);

    LogInfo(kSistema, QStringLiteral("programa iniciado"),
            QStringLiteral("versao %1 | exe %2 | pasta %3").arg(versao, exe, PastaDoPrograma()));
    InstalarGanchoErro();
    TratadorDeExcecaoDaAplicacao() = [](std::exception& erro) {
        if (auto* gancho = GanchoErro())
            gancho->AoFalhar(nullptr, erro);
    };
    if (ligacoes.DefinirContadorDaCopia)
        ligacoes.DefinirContadorDaCopia(contador);

    auto dados = std::make_unique<TDados>(GanchosDoDados());
    Dados = dados.get();
    dados->DataModuleCreate();
    RetomarSinais();
    if (dados->vFechaPrograma) {
        // The module told the operator why; nothing below can work without the database.
        LogInfo(kSistema, QStringLiteral("programa encerrado"), QStringLiteral("o banco nao abriu"));
        return 0;
    }

    const bool naCopia = ligacoes.NaCopia && ligacoes.NaCopia();
    if (ligacoes.DefinirConexaoIdentidade)
        ligacoes.DefinirConexaoIdentidade(naCopia ? nullptr : &dados->Conexao());

    if (!BancoAtualizado(*dados, naCopia))
        return 0;
    if (!naCopia && !IdentidadeAplicada(*dados))
        return 1;
    MostrarIdentidadeNoTitulo(*dados);

    CriarModulos(ModulosDaPartida(), [] { return Dados && Dados->vFechaPrograma; });

    int codigo = 0;
    if (!dados->vFechaPrograma) {
        MostrarTelaDeVenda();
        codigo = app.exec();
    }
    // Tests stand this in for a close that hangs.
    if (const int lento = qEnvironmentVariableIntValue("KALVO_TESTE_FECHAMENTO_LENTO_MS"); lento > 0)
        QThread::msleep(lento);
    LogInfo(kSistema, QStringLiteral("programa encerrado"), QStringLiteral("codigo %1").arg(codigo));
    gTelaDeVenda.reset();
    DefinirJanelaPrincipal(nullptr);
    LiberarModulos(ModulosDaPartida());
    trava.Liberar();
    dados.reset();
    return codigo;
}

} // namespace kalvo
