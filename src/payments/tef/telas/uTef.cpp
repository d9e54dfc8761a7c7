/*
 * Drives the TEF component from one window: configures and activates it, runs payments and
 * administrative operations, and answers its callbacks with messages, prompts, menus and a QR
 * Code. A payment goes from AdicionarPagamento through the component to GravarDadosCartao, which
 * stores an approved answer on the payment row. FinalizarVenda later confirms the pending
 * transactions and prints the receipts, or turns to CancelarVenda if confirming throws.
 * StatusVenda records the stage, and the component's list of answers feeds the printing.
 * ConfigurarTEF must come before AtivarTEF, because it shuts down a component that is already
 * initialised.
 */
#include "payments/tef/telas/uTef.h"

#include "base/Excecoes.h"
#include "checkout/uRegrasPagamento.h"
#include "data/module/uDados.h"
#include "data/services/uInicializaTef.h"
#include "log/uLogOperacao.h"
#include "log/uServicosShell.h"
#include "payments/tef/KvTEFAPI.h"
#include "payments/tef/telas/frExibeMensagem.h"
#include "payments/tef/telas/frMenuTEF.h"
#include "payments/tef/telas/frObtemCampo.h"
#include "payments/tef/uCampoTEF.h"
#include "payments/tef/uDesmarcarCartao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ErroBanco.h"
#include "platform/report/ImagemQRCode.h"
#include "printing/posprinter/KvTagProcessor.h"
#include "printing/service/udmImpressao.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QApplication>
#include <QLayout>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kalvo {

// The shared window: null until CriarFrmTef runs and null again after LiberarFrmTef.
TFrmTef* FrmTef = nullptr;

namespace {

const QString kArea = QStringLiteral("TEF");
// The window has two fixed heights. In the compact form the messages take 150 of 182 pixels; in
// the QR form they shrink to 72 of 530, so that the code gets the rest.
constexpr int kAlturaCompacta = 182;
constexpr int kAlturaQRCode = 530;
constexpr int kMensagensCompacta = 150;
constexpr int kMensagensQRCode = 72;
constexpr int kLinhasDoLog = 1000;

QString Agora()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("[hh:mm:ss.zzz] "));
}
QString Logico(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// Any status other than the two successes counts as undone, so a status added to the enumeration
// later would free the payment row unless it is listed here.
bool EhDesfazimento(TKvTEFStatusTransacao s)
{
    return s != tefstsSucessoAutomatico && s != tefstsSucessoManual;
}

// Shows the window for the length of an operation and hides it at the end, whatever happens.
struct Exibicao {
    TFrmTef& f;
    std::function<void()> fim;
    explicit Exibicao(TFrmTef& tela, std::function<void()> aoFim = {}) : f(tela), fim(std::move(aoFim))
    {
        f.show();
        f.raise();
    }
    // Runs on early returns and during stack unwinding too. Destructors are noexcept by default,
    // so a fim that throws would end the program; keep it to simple assignments.
    ~Exibicao()
    {
        if (fim)
            fim();
        f.hide();
    }
};

// The server may have kept a commit that failed this way.
bool CommitSemResposta(const std::exception& e)
{
    // The cast gives null for exceptions that are not database errors, and those return false. A
    // dropped connection or a cancelled call leaves the outcome unknown; other database errors are
    // taken as a commit that did not happen.
    const auto* b = dynamic_cast<const db::ErroBanco*>(&e);
    return b && (b->ehQuedaDeConexao() || b->eh(db::TipoErroBanco::Cancelado));
}

// Some parameters are named differently from their columns: CODAUT fills CODIGOAUTORIZACAO and ID
// selects CODIGO. FEZ_TEF is written together with NSU, which lets GravarDadosCartao recognise its
// own write when a commit gets no answer.
const char* kGravarCartao =
    "UPDATE VENDAS_FPG SET NSU=:NSU, INDICE=:INDICE, REDE=:REDE, REDECNPJ=:REDECNPJ, TIPO_TEF=:TIPO_TEF, "
    "TEF_MODALIDADE=:TEF_MODALIDADE, CODIGOAUTORIZACAO=:CODAUT, CODIGOPAGAMENTOPIX=:CODAUTPIX, PARCELAS=:PARCELAS, "
    "PGWEB_RECNUM=:PGWEBRECNUM, BANDEIRA=:BANDEIRA, REDECOD=:REDECOD, DONOCARTAO=:DONOCARTAO, TEF_STATUS=:STATUS, "
    "BIN=:BIN, VALORPAGAMENTO=:VALORPAGAMENTO, DT_TEF=:DT_TEF, DT_TEF_AUTORIZADO=:DT_TEF_AUTORIZADO, FEZ_TEF='S' "
    "WHERE CODIGO=:ID";

} // namespace

// Replaceable dialogs, built on the first call. While a function in it is empty the real window is
// used; once set, it takes the place of that window for Mensagem, Confirmar or Executar.
TDialogosFrmTef& DialogosFrmTef()
{
    static TDialogosFrmTef dialogos;
    return dialogos;
}

QString TextoDoValorTef(Currency valor)
{
    // Trailing zeros go first, then a comma left at the end: 12,5000 becomes 12,5, and 100,0000
    // becomes 100, with its comma and then 100. The comma stops the loop, so the zeros of the
    // whole part survive.
    QString s = valor.ToString(4, false);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u','))
        s.chop(1);
    return s;
}

// Holds the component by value, so its lifetime is that of the window.
struct TFrmTef::Impl {
    TKvTEFAPI tef;
};

// Qt::Window keeps this a top-level window even when it has a parent. The component is built
// before the body runs, because the title already asks it for its model.
TFrmTef::TFrmTef(QWidget* pai) : QWidget(pai, Qt::Window), d(std::make_unique<Impl>())
{
    setObjectName(QStringLiteral("FrmTef"));
    setWindowTitle(QStringLiteral("TEF Digital - ") + NomeTipoTEF(d->tef.Modelo()));
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(8, 8, 8, 8);

    pnlMensagens = new QWidget(this);
    auto* msgs = new QVBoxLayout(pnlMensagens);
    msgs->setContentsMargins(0, 0, 0, 0);
    QFont negrito = font();
    negrito.setBold(true);
    negrito.setPixelSize(17);
    // Both message labels get the same stretch, so they share the panel equally while both are
    // shown, and one alone fills it.
    const auto painel = [&](const char* nome, const QString& texto) {
        auto* l = new QLabel(texto, pnlMensagens);
        l->setObjectName(QString::fromLatin1(nome));
        l->setFont(negrito);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        msgs->addWidget(l, 1);
        return l;
    };
    pMensagemOperador = painel("pMensagemOperador", QStringLiteral("Mensagem ao operador"));
    pMensagemCliente = painel("pMensagemCliente", QStringLiteral("Mensagem ao cliente"));
    lblAguarde = new QLabel(QStringLiteral("Aguarde ..."), this);
    lblAguarde->setObjectName(QStringLiteral("lblAguarde"));
    lblAguarde->setFont(negrito);
    lblAguarde->setAlignment(Qt::AlignCenter);
    raiz->addWidget(lblAguarde, 1);
    raiz->addWidget(pnlMensagens);

    pgPrincipal = new QTabWidget(this);
    pgPrincipal->setObjectName(QStringLiteral("pgPrincipal"));
    auto* tsQRCode = new QWidget;
    auto* qr = new QVBoxLayout(tsQRCode);
    auto* titulo = new QLabel(QStringLiteral("Aponte a câmera para o QR Code"), tsQRCode);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setFont(negrito);
    qr->addWidget(titulo);
    imgQRCode = new QLabel(tsQRCode);
    imgQRCode->setObjectName(QStringLiteral("imgQRCode"));
    imgQRCode->setAlignment(Qt::AlignCenter);
    // An explicit minimum replaces the size hint of the pixmap. Without it a large QR image could
    // demand more room than the fixed window height leaves.
    imgQRCode->setMinimumSize(1, 1);
    qr->addWidget(imgQRCode, 1);
    auto* tsLog = new QWidget;
    auto* lg = new QVBoxLayout(tsLog);
    mLog = new QPlainTextEdit(tsLog);
    mLog->setReadOnly(true);
    mLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    mImpressao = new QPlainTextEdit(tsLog);
    lg->addWidget(mLog);
    lg->addWidget(mImpressao);
    pgPrincipal->addTab(tsQRCode, QStringLiteral("QR Code"));
    pgPrincipal->addTab(tsLog, QStringLiteral("Log"));
    // With the tab bar hidden the user cannot change pages; FormaCompacta and FormaQRCode both
    // select page 0, the QR Code.
    pgPrincipal->tabBar()->hide();
    raiz->addWidget(pgPrincipal, 1);

    resize(520, kAlturaCompacta);
    AplicarTema(this);
    LimparMensagens();
    FormaCompacta();
    // Connected last, since the handlers write to widgets that must exist by then.
    LigarEventos();
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
TFrmTef::~TFrmTef() = default;

TKvTEFAPI& TFrmTef::KvTEFAPI1() const
{
    return d->tef;
}

void TFrmTef::LigarEventos()
{
    // The handlers capture this. The component lives inside d, which the window owns, so the
    // pointer is valid whenever the component raises an event during the window's life.
    TKvTEFAPI& t = d->tef;
    // Appends straight to mLog, without the size check of AdicionarLog; the next call to that
    // method applies the limit to these lines as well.
    t.QuandoGravarLog = [this](const QString& linha, bool& tratado) {
        mLog->appendPlainText(Agora() + QStringLiteral("[Kv] ") + linha);
        tratado = false;
    };
    t.QuandoExibirMensagem = [this](const QString& m, TKvTEFAPITela tl, int ms) {
        KvTEFAPI1QuandoExibirMensagem(m, tl, ms);
    };
    t.QuandoPerguntarCampo = [this](const TKvTEFAPIDefinicaoCampo& def, QString& r, bool& v, bool& c) {
        KvTEFAPI1QuandoPerguntarCampo(def, r, v, c);
    };
    t.QuandoPerguntarMenu = [this](const QString& ti, const QStringList& o, int& i) {
        KvTEFAPI1QuandoPerguntarMenu(ti, o, i);
    };
    t.QuandoEsperarOperacao = [this](TKvTEFAPIOperacaoAPI op, bool& c) { KvTEFAPI1QuandoEsperarOperacao(op, c); };
    t.QuandoExibirQRCode = [this](const QString& dados) { KvTEFAPI1QuandoExibirQRCode(dados); };
    t.QuandoFinalizarOperacao = [this](TKvTEFResp& r) { KvTEFAPI1QuandoFinalizarOperacao(r); };
    t.QuandoFinalizarTransacao = [this](TKvTEFResp& r, TKvTEFStatusTransacao s) {
        KvTEFAPI1QuandoFinalizarTransacao(r, s);
    };
    t.QuandoDetectarTransacaoPendente = [this](TKvTEFResp& r, const QString& m) {
        KvTEFAPI1QuandoDetectarTransacaoPendente(r, m);
    };
}

void TFrmTef::Mensagem(int tipo, const QString& titulo, const QString& texto)
{
    // A replacement, when set, takes the whole call and no window opens. Otherwise types other
    // than error and warning are shown as information.
    if (const auto& f = DialogosFrmTef().Mensagem)
        return f(tipo, titulo, texto);
    switch (tipo) {
    case tdErro:
        MostrarErro(titulo, texto);
        break;
    case tdAviso:
        MostrarAviso(titulo, texto);
        break;
    default:
        MostrarInfo(titulo, texto);
    }
}

bool TFrmTef::Confirmar(const QString& titulo, const QString& texto, const QString& sim, const QString& nao)
{
    // The result of the replacement is returned as it is; true means the choice labelled by sim.
    if (const auto& f = DialogosFrmTef().Confirmar)
        return f(titulo, texto, sim, nao);
    TOpcoesConfirmar o;
    o.sim = sim;
    o.nao = nao;
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function of the same name.
    return kalvo::Confirmar(titulo, texto, o);
}

// Central point for running the modal TEF dialogs, so a replacement can answer them without a
// screen. Callers compare the result with the mr constants of TTelaTEF.
int TFrmTef::Executar(TTelaTEF& dialogo)
{
    if (const auto& f = DialogosFrmTef().Executar)
        return f(dialogo);
    return dialogo.exec();
}

void TFrmTef::AdicionarLog(const QString& texto)
{
    // The log is emptied whole, not trimmed line by line: once it holds 1001 blocks, the next
    // entry clears it and becomes its first line.
    if (mLog->document()->blockCount() > kLinhasDoLog)
        mLog->clear();
    mLog->appendPlainText(Agora() + texto);
}

void TFrmTef::actLimparLog()
{
    mLog->clear();
    mImpressao->clear();
}

// A null pointer leaves that label's text as it was, so one side can be updated alone. A label
// whose text is blank is hidden, and when both are hidden the waiting label takes their place.
void TFrmTef::ExibirMensagens(const QString* operador, const QString* cliente)
{
    if (operador)
        pMensagemOperador->setText(*operador);
    if (cliente)
        pMensagemCliente->setText(*cliente);
    pMensagemOperador->setVisible(!pMensagemOperador->text().trimmed().isEmpty());
    pMensagemCliente->setVisible(!pMensagemCliente->text().trimmed().isEmpty());
    // isHidden tells whether the label itself was hidden. isVisible would also be false while the
    // window is closed, which would bring up the waiting label by mistake.
    const bool algum = !pMensagemOperador->isHidden() || !pMensagemCliente->isHidden();
    pnlMensagens->setVisible(algum);
    lblAguarde->setVisible(!algum);
    // Lets the new text be painted while a component call holds the main thread. It also delivers
    // queued input and other events, so handlers can run inside this call.
    QCoreApplication::processEvents();
}

void TFrmTef::LimparMensagens()
{
    // The space is trimmed away in ExibirMensagens, so both labels disappear and the waiting label
    // shows.
    const QString branco = QStringLiteral(" ");
    ExibirMensagens(&branco, &branco);
}

void TFrmTef::FormaCompacta()
{
    // Hiding the tabs is also the record of the current form: EmFormaQRCode reads nothing else.
    pgPrincipal->hide();
    pgPrincipal->setCurrentIndex(0);
    pnlMensagens->setFixedHeight(kMensagensCompacta);
    lblAguarde->setMinimumHeight(0);
    setFixedHeight(kAlturaCompacta);
    Centralizar();
}

void TFrmTef::FormaQRCode()
{
    // The message panel shrinks before the tabs appear, so the QR page is laid out with the height
    // left over.
    pnlMensagens->setFixedHeight(kMensagensQRCode);
    pgPrincipal->setCurrentIndex(0);
    pgPrincipal->show();
    setFixedHeight(kAlturaQRCode);
    Centralizar();
}

bool TFrmTef::EmFormaQRCode() const
{
    // Checks the tab widget's own hidden flag, so the answer is right even while the whole window
    // is closed.
    return !pgPrincipal->isHidden();
}

void TFrmTef::Centralizar()
{
    // Uses the window's own screen, then the primary one. With neither, the window stays where it
    // is.
    const QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!tela)
        return;
    const QRect area = tela->availableGeometry();
    // Half the size is taken from the centre. For a 1920 by 1040 area starting at 0,0 the centre
    // is 959,519, so a window of 520 by 182 goes to 699,428.
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void TFrmTef::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Keeps the window centred when its size changes by a route other than the two form methods.
    Centralizar();
}

QString TFrmTef::NomeDaAplicacao()
{
    // Without the data module the name is empty and no dataset is touched.
    if (!Dados)
        return {};
    // Yields an invalid QVariant when the dataset is closed or empty, the column is missing or the
    // field is null, so NomeDaAplicacaoTef can tell a missing value from an empty text.
    const auto valor = [](const db::ConjuntoDados& q, const char* coluna) -> QVariant {
        const db::Campo* c = q.ativo() && !q.vazio() ? q.acharCampo(QString::fromLatin1(coluna)) : nullptr;
        return c && !c->nulo() ? QVariant(c->comoTexto()) : QVariant();
    };
    return NomeDaAplicacaoTef(valor(Dados->qryParametro(), "TITULO_SISTEMA"),
                              valor(Dados->qryTerminal(), "TEF_APLICACAO"));
}

QString TFrmTef::VersaoDaAplicacao()
{
    return VersaoDoArquivo(QCoreApplication::applicationFilePath());
}

bool TFrmTef::Iniciado() const
{
    return d->tef.Inicializado();
}

// Copies the configuration into the component and leaves it uninitialised; AtivarTEF must follow
// before an operation can run.
void TFrmTef::ConfigurarTEF(const TConfiguracaoTef& c)
{
    AdicionarLog(QStringLiteral("- Configurando TEF API"));
    TKvTEFAPI& t = d->tef;
    // Shut down first, so that the new settings are in place when Inicializar runs again instead
    // of changing under a live session.
    if (t.Inicializado())
        t.DesInicializar();
    t.ArqLOG = c.Log;
    t.DadosAutomacao.AutoAtendimento = c.AutoAtendimento;
    t.DadosAutomacao.ImprimeViaClienteReduzida = c.ImprimirViaReduzida;
    t.ConfirmarTransacaoAutomaticamente = c.ConfirmarAutomaticamente;
    t.DadosAutomacao.SuportaDesconto = c.SuportaDesconto;
    t.DadosAutomacao.SuportaSaque = c.SuportaSaque;
    t.DadosAutomacao.NomeSoftwareHouse = c.SwhRazaoSocial;
    t.DadosAutomacao.CNPJSoftwareHouse = c.SwhCNPJ;
    t.DadosAutomacao.NomeAplicacao = c.AplicacaoNome;
    t.DadosAutomacao.VersaoAplicacao = c.AplicacaoVersao;
    t.DadosEstabelecimento.RazaoSocial = c.EstRazaoSocial;
    t.DadosEstabelecimento.CNPJ = c.EstCNPJ;
    t.DadosTerminal.CodEmpresa = c.TermCodEmpresa;
    t.DadosTerminal.CodFilial = c.TermCodFilial;
    t.DadosTerminal.CodTerminal = c.TermCodTerminal;
    t.DadosTerminal.PortaPinPad = c.TermPortaPinPad;
    t.DadosTerminal.EnderecoServidor = c.TermServidor;
    // Replaces an index outside 0 to maximo with the default: a QRCodeItemIndex of -1, such as a
    // list with nothing selected, gives qrapiAuto. The casts below rely on this check to stay
    // within the enumerations.
    const auto faixa = [](int v, int maximo, int padrao) { return v >= 0 && v <= maximo ? v : padrao; };
    t.ExibicaoQRCode = TKvTEFAPIExibicaoQRCode(faixa(c.QRCodeItemIndex, qrapiExibirAplicacao, qrapiAuto));
    // Kept without a range check, since ImprimirViaCliente treats values other than 0 and 1 as not
    // printing.
    FImprimeViaClienteIndex = c.ImprimeViaItemIndex;
    t.TratamentoTransacaoPendente =
        TKvTEFAPITratamentoPendente(faixa(c.TratamentoPendenteItemIndex, tefpenPerguntar, tefpenConfirmar));
    t.TratamentoTransacaoInicializacao = TKvTEFAPITratamentoInicializacao(
        faixa(c.TratamentoInicializacaoItemIndex, tefopiCancelarOuEstornar, tefopiProcessarPendentes));
}

void TFrmTef::AtivarTEF(int FTipo)
{
    AdicionarLog(QStringLiteral("- Ativando TEF: ") + NomeTipoTEF(FTipo));
    // The model has to be chosen before Inicializar. Exceptions pass to the caller, so the success
    // line in the log is reached only when initialisation and the PinPad message both went
    // through.
    d->tef.DefinirModelo(FTipo);
    setWindowTitle(QStringLiteral("TEF Digital - ") + NomeTipoTEF(FTipo));
    d->tef.Inicializar();
    ExibirIdentificacaoPinPad();
    AdicionarLog(QStringLiteral("TEF Inicializado com sucesso."));
}

void TFrmTef::ExibirIdentificacaoPinPad()
{
    // The PinPad shows name and version joined by a dash. The event pass that follows lets the
    // window repaint after the call.
    d->tef.ExibirMensagemPinPad(NomeDaAplicacao() + QStringLiteral(" - ") + VersaoDaAplicacao());
    QCoreApplication::processEvents();
}

QString TFrmTef::DiretorioPGWeb() const
{
    QString pasta = d->tef.DiretorioTrabalho();
    // Adds the slash only if it is absent, so /tef and /tef/ both give /tef/PGWeb/.
    if (!pasta.endsWith(u'/'))
        pasta += u'/';
    return pasta + QStringLiteral("PGWeb/");
}

// Shared start of payments and administrative calls. It clears the component's answers and returns
// the window to the compact form, so nothing shown for the previous operation, such as a QR Code,
// remains.
void TFrmTef::IniciarOperacao()
{
    d->tef.LimparRespostasTEF();
    LimparMensagens();
    FormaCompacta();
}

// Returns true when the payment was approved and its data stored. False covers an uninitialised
// component, a refusal and a cancellation. An exception is not proof of a refusal:
// GravarDadosCartao can throw after the card was approved. The two unnamed amounts are ignored.
bool TFrmTef::AdicionarPagamento(const QString& Indice, int TipoFinanciamento, int AParcelas, Currency AValor, Currency,
                                 Currency, int FCodigo)
{
    // Four decimals are what the component takes; the payment screen passes cents.
    const Currency valor = AValor.Arredondado(4);
    AdicionarLog(QStringLiteral("- AdicionarPagamento com Indice: ") + Indice + QStringLiteral(", Valor: ")
                 + TextoDoValorTef(valor));
    // The status returns to stsEmPagamento on every way out, exceptions included, because the sale
    // itself is still open after one payment.
    Exibicao exibicao(*this, [this] { StatusVenda = stsEmPagamento; });
    if (!Iniciado()) {
        Mensagem(tdAviso, QStringLiteral("Atenção"), QStringLiteral("O TEF precisa ser inicializado primeiro."));
        return false;
    }
    // Values 1 to 5 map directly to the enumeration; others, 0 included, stay as not defined.
    TKvTEFModalidadeFinanciamento financiamento = tefmfNaoDefinido;
    if (TipoFinanciamento >= 1 && TipoFinanciamento <= 5)
        financiamento = TKvTEFModalidadeFinanciamento(TipoFinanciamento);
    bool ok = false;
    const int indice = Indice.trimmed().toInt(&ok);
    struct Cartao {
        TKvTEFModalidadePagamento modalidade;
        TKvTEFTiposCartao cartoes;
        // True for credit alone. The other kinds are sent as tefmfAVista whatever the caller
        // passed in TipoFinanciamento.
        bool financiamentoDoChamador;
    };
    Cartao c{};
    // Text that is not a number becomes 0 and falls into the default. Spaces around it are
    // accepted: " 3 " selects credit.
    switch (ok ? indice : 0) {
    case 3:
        c = {tefmpCartao, teftcCredito, true};
        break;
    case 4:
        c = {tefmpCartao, teftcDebito, false};
        break;
    case 5:
        c = {tefmpCarteiraVirtual, 0, false};
        break;
    case 6:
        c = {tefmpCartao, teftcVoucher, false};
        break;
    default:
        // Thrown before IniciarOperacao, so an unknown index leaves the component's previous
        // answers untouched.
        throw Exception(QStringLiteral("Índice de pagamento TEF desconhecido: ") + Indice);
    }
    IniciarOperacao();
    StatusVenda = stsAguardandoTEF;
    TKvTEFAPI& t = d->tef;
    // FCodigo goes along as the sale identifier and is later the key of the row to update. The
    // number of instalments is passed in eight bits, so AParcelas has to lie between 0 and 255.
    const bool efetuado =
        t.EfetuarPagamento(QString::number(FCodigo), valor, c.modalidade, c.cartoes,
                           c.financiamentoDoChamador ? financiamento : tefmfAVista, quint8(AParcelas), QDate());
    // The return value alone is not enough: there must also be an answer, and it must report both
    // success and approval before anything is written to the database.
    const TKvTEFResp* r = t.UltimaRespostaTEF();
    if (efetuado && r && r->Sucesso && r->TransacaoAprovada) {
        AdicionarLog(QStringLiteral("Pagamento TEF aprovado. NSU: ") + r->NSU);
        GravarDadosCartao(FCodigo, Indice, *r);
        return true;
    }
    AdicionarLog(QStringLiteral("Pagamento TEF falhou ou foi cancelado."));
    return false;
}

// Writes the approved answer on payment row FCodigo. If the commit gets no reply, the row is read
// back: a matching NSU counts as stored, anything else raises the error to the caller.
void TFrmTef::GravarDadosCartao(int FCodigo, const QString& Indice, const TKvTEFResp& r)
{
    // A transaction of its own: the card data must not carry along whatever the shared
    // transaction holds, nor wait for it.
    db::Conexao& conexao = Dados->Conexao();
    db::Transacao tr(conexao, db::OpcoesTransacao::Gravacao());
    tr.iniciar();
    // Separates a failure of the UPDATE from one of the commit. Only the second can leave the
    // outcome in doubt.
    bool noCommit = false;
    try {
        db::Consulta q(tr, QString::fromLatin1(kGravarCartao));
        q.param(QStringLiteral("NSU"), r.NSU)
            .param(QStringLiteral("INDICE"), Indice)
            .param(QStringLiteral("REDE"), r.Rede)
            .param(QStringLiteral("REDECNPJ"), SomenteAlfanumericos(r.NFCeSAT.CNPJCredenciadora))
            .param(QStringLiteral("TIPO_TEF"), QStringLiteral("1"))
            .param(QStringLiteral("TEF_MODALIDADE"), LetraDaModalidadeTEF(r.Debito, r.Credito))
            .param(QStringLiteral("CODAUT"), r.CodigoAutorizacaoTransacao)
            .param(QStringLiteral("CODAUTPIX"), r.CodigoPSP)
            .param(QStringLiteral("PARCELAS"), QString::number(r.QtdParcelas))
            .param(QStringLiteral("PGWEBRECNUM"), r.LeInformacao(50, 0))
            .param(QStringLiteral("BANDEIRA"), r.CodigoBandeiraPadrao)
            .param(QStringLiteral("REDECOD"), r.CodigoRedeAutorizada)
            .param(QStringLiteral("DONOCARTAO"), r.Banco)
            .param(QStringLiteral("STATUS"), r.StatusTransacao)
            .param(QStringLiteral("BIN"), r.BIN)
            .paramMoeda(QStringLiteral("VALORPAGAMENTO"), r.ValorTotal)
            .param(QStringLiteral("DT_TEF"), r.DataHoraTransacaoLocal)
            .param(QStringLiteral("DT_TEF_AUTORIZADO"), r.DataHoraTransacaoComprovante)
            .param(QStringLiteral("ID"), FCodigo);
        q.executar();
        // Optional hook between the UPDATE and the commit. Since noCommit is still false, an
        // exception from it is rolled back and passed on without reading the row.
        if (antesDoCommitDoCartao)
            antesDoCommitDoCartao();
        noCommit = true;
        tr.commit();
    } catch (const std::exception& e) {
        // Comes before the read below, so that the check does not run with this transaction still
        // open.
        tr.rollback();
        if (!noCommit || !CommitSemResposta(e))
            throw;
        // The server may have kept it: the row says.
        LogAviso(kArea, QStringLiteral("dados do cartao: commit sem resposta"),
                 QStringLiteral("pagamento %1 NSU %2 | %3").arg(FCodigo).arg(r.NSU, DetalheDaExcecao(e)));
        QString nsu;
        try {
            // A new transaction reads what the server actually kept, not what the failed one
            // believed it had written.
            db::Transacao leitura(conexao, db::OpcoesTransacao::Leitura());
            db::Consulta c(leitura, QStringLiteral("SELECT NSU FROM VENDAS_FPG WHERE CODIGO = :ID AND FEZ_TEF = 'S'"));
            c.param(QStringLiteral("ID"), FCodigo);
            c.executar();
            // No row with FEZ_TEF set gives an empty NSU, which differs from the NSU of the answer
            // and so ends in the throw below.
            nsu = c.eof() ? QString() : c.campo(QStringLiteral("NSU")).comoTexto();
        } catch (const std::exception& x) {
            LogErro(kArea, QStringLiteral("dados do cartao: conferir o commit"), DetalheDaExcecao(x));
            // Inside this inner handler, throw passes on the read error; the original commit error
            // is already in the log.
            throw;
        }
        // Here throw passes on the commit error. Say the answer has NSU 123456: if the row has
        // 123456 the write is kept as good, and if it still has 987 the error goes up.
        if (nsu != r.NSU)
            throw;
        LogInfo(kArea, QStringLiteral("dados do cartao: o servidor ficou com a gravacao"),
                QStringLiteral("pagamento %1 NSU %2").arg(FCodigo).arg(r.NSU));
    }
    AdicionarLog(QStringLiteral("Dados do TEF gravados no banco. Venda FPG Código: ") + QString::number(FCodigo));
}

// Errors while confirming do not reach the caller: they are logged, the sale is cancelled and no
// receipt is printed. A caller that needs the outcome has to read StatusVenda.
void TFrmTef::FinalizarVenda()
{
    AdicionarLog(QStringLiteral("- FinalizarVenda"));
    StatusVenda = stsFinalizada;
    try {
        d->tef.FinalizarTransacoesPendentes(tefstsSucessoAutomatico);
    } catch (const std::exception& e) {
        AdicionarLog(QStringLiteral("ERRO ao finalizar venda: ") + MensagemDaExcecao(e));
        // The cancellation has its own handler, so a second failure is logged as well instead of
        // escaping from the first one.
        try {
            CancelarVenda();
        } catch (const std::exception& x) {
            AdicionarLog(QStringLiteral("ERRO ao cancelar venda: ") + MensagemDaExcecao(x));
            LogErro(kArea, QStringLiteral("cancelar a venda"), DetalheDaExcecao(x));
        }
        return;
    }
    // Confirmed transactions have left the working folder: a printer failure undoes nothing.
    ImprimirComprovantesDaOperacao();
}

void TFrmTef::CancelarVenda()
{
    AdicionarLog(QStringLiteral("- CancelarVenda"));
    // The status changes after this call, so an exception here leaves StatusVenda as it was and
    // goes to the caller.
    d->tef.CancelarOuEstornarTransacoesDiretorioTrabalho();
    StatusVenda = stsCancelada;
}

void TFrmTef::Administrativo()
{
    AdicionarLog(QStringLiteral("- Chamando Função ADM"));
    // StatusVenda ends as stsFinalizada on every exit, also when the component was not
    // initialised.
    Exibicao exibicao(*this, [this] { StatusVenda = stsFinalizada; });
    if (!Iniciado()) {
        Mensagem(tdAviso, QStringLiteral("Atenção"), QStringLiteral("O TEF precisa ser inicializado primeiro."));
        return;
    }
    IniciarOperacao();
    StatusVenda = stsOperacaoTEF;
    // The result is handled in KvTEFAPI1QuandoFinalizarOperacao, which reports a failure or
    // confirms and prints; nothing is left to do here.
    d->tef.EfetuarAdministrativa(tefopAdministrativo);
}

// Returns true only for an answer marked as successful. Standard exceptions are turned into a log
// line, a message and false, so callers need no handler for them.
bool TFrmTef::TestarComunicacao()
{
    AdicionarLog(QStringLiteral("- Testando comunicação TEF..."));
    // No closing action is given, so leaving this scope hides the window without changing
    // StatusVenda.
    Exibicao exibicao(*this);
    if (!Iniciado()) {
        AdicionarLog(QStringLiteral("TEF não está iniciado. Teste abortado."));
        Mensagem(tdAviso, QStringLiteral("Atenção"),
                 QStringLiteral("O TEF não está iniciado. É preciso configurar e ativar primeiro."));
        return false;
    }
    try {
        d->tef.EfetuarAdministrativa(tefopTesteComunicacao);
        const TKvTEFResp* r = d->tef.UltimaRespostaTEF();
        if (r && r->Sucesso) {
            AdicionarLog(QStringLiteral("Teste de comunicação OK."));
            Mensagem(tdInfo, QStringLiteral("Informação"),
                     QStringLiteral("Comunicação com o TEF realizada com sucesso!"));
            return true;
        }
        // There may be no answer at all; the message then ends with an empty reason.
        const QString texto = r ? r->TextoEspecialOperador : QString();
        AdicionarLog(QStringLiteral("Falha no teste de comunicação: ") + texto);
        Mensagem(tdErro, QStringLiteral("Falha"), QStringLiteral("Falha na comunicação com o TEF: ") + texto);
        return false;
    } catch (const std::exception& e) {
        AdicionarLog(QStringLiteral("ERRO no teste de comunicação: ") + MensagemDaExcecao(e));
        Mensagem(tdErro, QStringLiteral("Falha"),
                 QStringLiteral("Ocorreu um erro ao testar a comunicação: ") + MensagemDaExcecao(e));
        return false;
    }
}

// An empty result means that the component was not initialised or that nothing was obtained; the
// caller cannot tell the two apart from the text.
QString TFrmTef::SolicitaCPF()
{
    AdicionarLog(QStringLiteral("- Solicitando CPF/CNPJ no PinPad"));
    Exibicao exibicao(*this);
    if (!Iniciado()) {
        Mensagem(tdAviso, QStringLiteral("Atenção"), QStringLiteral("O TEF precisa ser inicializado primeiro."));
        return {};
    }
    const QString cpf = d->tef.ObterDadoPinPad(dpCPF, 30000, 0, 0);
    AdicionarLog(cpf.isEmpty() ? QStringLiteral("Falha ao obter CPF/CNPJ") : QStringLiteral("CPF/CNPJ obtido: ") + cpf);
    return cpf;
}

void TFrmTef::TVenda(int FCodigo, Currency FTotalCartao, Currency FTotalTef, int FColunas)
{
    TLinhaVenda v;
    v.FCOLUNAS = QString::number(FColunas);
    v.FDHINICIO = QDateTime::currentDateTime();
    v.FNUMERACAO = FCodigo;
    // Initial and sale value both start from the card total. The list is replaced, not extended,
    // so it holds one sale at a time.
    v.FVALORINICIAL = v.FVALORVENDA = FTotalCartao;
    v.FVALORPAGO = FTotalTef;
    FVendaLinhas = {v};
}

void TFrmTef::TPagamento(int FID_Venda, const QString& FTipo, const QString& FDescricao, Currency FValor,
                         const QString& FRede, int FColunas)
{
    TLinhaItem i;
    i.COLUNAS = QString::number(FColunas);
    i.FVENDA = FID_Venda;
    i.REDE = FRede;
    i.VALORPAGO = FValor;
    i.TIPOPAGAMENTO = FTipo;
    i.DESCRICAOPAGAMENTO = FDescricao;
    // As in TVenda, the new row replaces the previous list; a second call does not accumulate
    // payments.
    FItensLinhas = {i};
}

// By this point the transaction is settled, so a printing error stops here: the technical detail
// goes to the log and the operator sees the short message. Callers can go on as if printing had
// worked.
void TFrmTef::ImprimirComprovantesDaOperacao()
{
    try {
        ImprimirComprovantes();
    } catch (const std::exception& e) {
        const QString texto = QStringLiteral("Erro ao imprimir o comprovante TEF: ") + MensagemDaExcecao(e);
        AdicionarLog(texto);
        LogErro(kArea, QStringLiteral("imprimir o comprovante"), DetalheDaExcecao(e));
        Mensagem(tdErro, QStringLiteral("Falha"), texto);
    }
}

void TFrmTef::ImprimirComprovantes()
{
    AdicionarLog(QStringLiteral("- Imprimindo todos os comprovantes da operação."));
    TKvTEFAPIRespostas& lista = d->tef.RespostasTEF();
    for (int i = 0; i < lista.Count(); ++i) {
        const TKvTEFResp& r = lista[i];
        // The second copy is printed without asking. For the first, the customer's, the empty test
        // comes before ImprimirViaCliente, so the operator is not asked about a receipt that does
        // not exist. The question is repeated for each answer that has one.
        if (!r.ImagemComprovante2aVia.isEmpty())
            ImprimirComprovante(r.ImagemComprovante2aVia);
        if (!r.ImagemComprovante1aVia.isEmpty() && ImprimirViaCliente())
            ImprimirComprovante(r.ImagemComprovante1aVia);
    }
}

bool TFrmTef::ImprimirViaCliente()
{
    // 0 prints, 1 asks the operator, and other values do not print, including an out-of-range
    // index stored by ConfigurarTEF.
    switch (FImprimeViaClienteIndex) {
    case 0:
        return true;
    case 1:
        return Confirmar(QStringLiteral("Via do cliente"),
                         QStringLiteral("Imprimir a via do comprovante para o cliente?"), QStringLiteral("Imprimir"),
                         QStringLiteral("Não imprimir"));
    default:
        return false;
    }
}

void TFrmTef::ImprimirComprovante(const QStringList& linhas)
{
    AdicionarLog(QStringLiteral("Imprimindo relatório/comprovante."));
    // Thrown rather than skipped, so that ImprimirComprovantesDaOperacao can tell the operator
    // that nothing was printed.
    if (!DMImpressao)
        throw Exception(QStringLiteral("o serviço de impressão não foi iniciado."));
    // Receipt text comes from outside and may contain something that looks like a printer tag.
    // Each line is escaped, and the real commands around the text are added afterwards, unescaped.
    QStringList escapadas;
    for (const QString& l : linhas)
        escapadas << EscaparTags(l);
    mImpressao->setPlainText(escapadas.join(u'\n'));
    DMImpressao->ImprimeTexto(QStringLiteral("</zera>") + escapadas.join(u'\n')
                              + QStringLiteral("</lf></corte_total>"));
    // Reached only after ImprimeTexto returns; if it throws, the text stays in mImpressao.
    mImpressao->clear();
}

void TFrmTef::KvTEFAPI1QuandoExibirMensagem(const QString& mensagem, TKvTEFAPITela terminal, int ms)
{
    // Text with a time of 0 or more opens a dialog and waits for it to close. With a negative
    // time, or without text, the message goes to the labels of the window instead.
    if (!mensagem.isEmpty() && ms >= 0) {
        TFormExibeMensagem f(this);
        f.SetMensagem(mensagem);
        f.SetTempoEspera(ms);
        Executar(f);
        return;
    }
    // An empty message becomes a space, which ExibirMensagens hides; this is how the component
    // clears a label.
    const QString texto = mensagem.isEmpty() ? QStringLiteral(" ") : mensagem;
    const bool cliente = terminal == telaTodas || terminal == telaCliente;
    const bool operador = terminal == telaTodas || terminal == telaOperador;
    // The side that was not addressed gets null and keeps its text. With telaCliente, for
    // instance, the operator's message stays on screen.
    ExibirMensagens(operador ? &texto : nullptr, cliente ? &texto : nullptr);
}

// Builds the prompt from the component's definition and translates the way it was closed: the
// typed text for OK, and the codes below for going back or cancelling.
void TFrmTef::KvTEFAPI1QuandoPerguntarCampo(const TKvTEFAPIDefinicaoCampo& def, QString& resposta, bool& validado,
                                            bool& cancelado)
{
    AdicionarLog(QStringLiteral("QuandoPerguntarCampo: ") + def.TituloPergunta);
    TFormObtemCampo f(this);
    f.SetTitulo(def.TituloPergunta);
    f.SetTamanhoMaximo(def.TamanhoMaximo);
    f.SetTamanhoMinimo(def.TamanhoMinimo);
    f.SetResposta(def.ValorInicial);
    f.SetOcultar(def.OcultarDadosDigitados);
    f.SetMascara(def.MascaraDeCaptura);
    // Derived from the mask as received together with the entry type, not from the normalised mask
    // the form keeps. It also decides whether the field can be edited.
    const campotef::TTipoDoPrompt tipo = campotef::TipoDoPrompt(def.MascaraDeCaptura, def.TipoDeEntrada);
    f.SetTipoCampo(tipo.tipo);
    f.edtResposta->setReadOnly(tipo.somenteLeitura);
    f.btVoltar->hide();
    switch (Executar(f)) {
    case TTelaTEF::mrOk:
        resposta = f.Resposta();
        break;
    case TTelaTEF::mrVoltar:
        // Going back is reported through the answer text alone; cancelled stays as the component
        // set it. Only the default case, which covers any other way of closing, also sets
        // cancelado.
        resposta = QStringLiteral(":-2");
        break;
    default:
        resposta = QStringLiteral(":-1");
        cancelado = true;
    }
    // Set on every path, OK included: the component is told that this handler did not validate the
    // answer.
    validado = false;
}

// On entry item is the option to preselect; on return it is the chosen one, -2 for going back or
// -1 for cancelling.
void TFrmTef::KvTEFAPI1QuandoPerguntarMenu(const QString& titulo, const QStringList& opcoes, int& item)
{
    AdicionarLog(QStringLiteral("QuandoPerguntarMenu: ") + titulo + QStringLiteral("\r\n")
                 + opcoes.join(QStringLiteral("\r\n")));
    // An empty menu counts as cancelled. This also protects opcoes.first() below, which requires
    // at least one element.
    if (opcoes.isEmpty()) {
        item = -1;
        return;
    }
    TFormMenuTEF f(this);
    f.SetTitulo(titulo);
    f.SetOpcoes(opcoes);
    // Shortcut keys are enabled only when the first option already carries its number, as in "1 -
    // Credito"; the rest of the list is assumed to follow the same pattern.
    f.SetUsaTeclasDeAtalho(opcoes.first().startsWith(QLatin1String("1 - ")));
    f.SetItemSelecionado(item);
    switch (Executar(f)) {
    case TTelaTEF::mrOk:
        item = f.ItemSelecionado();
        break;
    case TTelaTEF::mrVoltar:
        item = -2;
        break;
    default:
        item = -1;
    }
}

// The cancel flag is left unnamed and untouched, so this handler does not ask the component to
// stop waiting. Processing events keeps the window painted meanwhile.
void TFrmTef::KvTEFAPI1QuandoEsperarOperacao(TKvTEFAPIOperacaoAPI op, bool&)
{
    AdicionarLog(QStringLiteral("QuandoEsperarOperacao: ") + NomeOperacaoAPI(op));
    if (StatusVenda != stsAguardandoTEF)
        StatusVenda = stsAguardandoTEF;
    QCoreApplication::processEvents();
}

void TFrmTef::KvTEFAPI1QuandoExibirQRCode(const QString& dados)
{
    AdicionarLog(QStringLiteral("Recebido QR Code. Exibindo..."));
    // Empty data means the code is to be removed: the image is dropped and the window shrinks
    // back.
    if (dados.isEmpty()) {
        FImagemQR = QImage();
        imgQRCode->clear();
        FormaCompacta();
        return;
    }
    FormaQRCode();
    // Applies the new layout at once. Otherwise the size read below could still be that of the
    // compact form, and the code would be scaled to the wrong box.
    layout()->activate();
    // The text's UTF-8 bytes as they are: a byte-order mark would lead the payer's app astray.
    FImagemQR = ImagemQRCode(dados.toUtf8(), 2, 1);
    // A whole number of pixels per module keeps every module the same size on screen.
    const QSize caixa = imgQRCode->size().isEmpty() ? QSize(300, 300) : imgQRCode->size();
    // Whole division, on the shorter side: a box of 500 by 380 and an image 58 pixels wide give
    // 380 / 58 = 6, so 348 pixels. The inner max avoids dividing by zero for a null image; the
    // outer one keeps at least the original size.
    const int vezes = std::max(1, std::min(caixa.width(), caixa.height()) / std::max(1, FImagemQR.width()));
    imgQRCode->setPixmap(
        QPixmap::fromImage(FImagemQR.scaled(FImagemQR.size() * vezes, Qt::KeepAspectRatio, Qt::FastTransformation)));
}

// Runs at the end of each operation. A failure is reported and ends here; a sale payment waits for
// FinalizarVenda; other operations are confirmed if needed and printed at once.
void TFrmTef::KvTEFAPI1QuandoFinalizarOperacao(TKvTEFResp& r)
{
    AdicionarLog(QStringLiteral("------ Fim da Operação TEF ------"));
    AdicionarLog(QStringLiteral("Sucesso: ") + Logico(r.Sucesso));
    AdicionarLog(QStringLiteral("Transação Aprovada: ") + Logico(r.TransacaoAprovada));
    AdicionarLog(QStringLiteral("Rede: ") + r.Rede + QStringLiteral(", NSU: ") + r.NSU);
    AdicionarLog(QStringLiteral("---------------------------------"));
    LimparMensagens();
    FormaCompacta();
    if (!r.Sucesso) {
        Mensagem(tdErro, QStringLiteral("Falha"), QStringLiteral("Operação TEF falhou: ") + r.TextoEspecialOperador);
        return;
    }
    if (r.Header == QLatin1String("CRT"))
        return; // confirmed and printed at the end of the sale
    // Confirmed here only when the component does not do it by itself and the answer asks for it.
    // Confirmation precedes printing, so a printer failure cannot hold it back.
    if (!d->tef.ConfirmarTransacaoAutomaticamente && r.Confirmar)
        d->tef.FinalizarTransacao(tefstsSucessoAutomatico);
    ImprimirComprovantesDaOperacao();
}

void TFrmTef::KvTEFAPI1QuandoFinalizarTransacao(TKvTEFResp& r, TKvTEFStatusTransacao status)
{
    AdicionarLog(QStringLiteral("Finalizando transação (NSU: ") + r.NSU + QStringLiteral(") com Status: ")
                 + NomeStatusTransacao(status));
    // Successful transactions keep their payment row, and so do those still pending, since their
    // undoing has not been completed.
    if (!EhDesfazimento(status) || r.Pendente())
        return;
    // Undone: the payment row is charged again, or the operator hears of a finished sale.
    try {
        // DesmarcarCartaoDesfeito does the database work; an empty text means that there is
        // nothing to tell the operator.
        const QString aviso = DesmarcarCartaoDesfeito(r);
        if (!aviso.isEmpty())
            Mensagem(tdAviso, QStringLiteral("Atenção"), aviso);
    } catch (const std::exception& e) {
        // Logged and held here, so a database error does not break into the component call that
        // raised this event.
        LogErro(kArea, QStringLiteral("liberar o pagamento desfeito"), DetalheDaExcecao(e));
        AdicionarLog(QStringLiteral("ERRO ao liberar o pagamento desfeito: ") + MensagemDaExcecao(e));
    }
}

// Settles a transaction left unresolved. During initialisation it is undone without a question; at
// other times the operator chooses between confirming and undoing.
void TFrmTef::KvTEFAPI1QuandoDetectarTransacaoPendente(TKvTEFResp& r, const QString&)
{
    const bool inicializando = d->tef.Inicializando();
    const QString sufixo = inicializando ? QStringLiteral(" (na inicialização)") : QString();
    AdicionarLog(QStringLiteral("!! Transação Pendente Detectada !!") + sufixo + QStringLiteral(" NSU: ") + r.NSU);
    LogPasso(kArea, QStringLiteral("transacao pendente detectada"),
             QStringLiteral("NSU ") + r.NSU + QStringLiteral(" rede ") + r.Rede + sufixo);
    const QString area = kArea, assunto = QStringLiteral("transacao pendente");
    if (inicializando) {
        AdicionarLog(QStringLiteral("Desfazendo por queda de energia (PWCNF_REV_PWR_AUT)."));
        LogInfo(area, assunto, QStringLiteral("desfeita por queda de energia"));
        // This status is not one of the two successes, so EhDesfazimento classes it as an undoing,
        // like tefstsErroDiverso below.
        d->tef.ResolverTransacaoPendente(tefstsErroEnergia);
        return;
    }
    if (Confirmar(QStringLiteral("TEF - Transação Pendente"),
                  QStringLiteral("Uma transação TEF está pendente.\r\n\r\nDeseja CONFIRMAR essa transação?\r\nResponda "
                                 "Não para DESFAZÊ-LA."),
                  QStringLiteral("Sim"), QStringLiteral("Não"))) {
        AdicionarLog(QStringLiteral("Confirmando transação pendente (PWCNF_CNF_MANU_AUT)."));
        LogInfo(area, assunto, QStringLiteral("confirmada manualmente pelo operador"));
        d->tef.ResolverTransacaoPendente(tefstsSucessoManual);
        return;
    }
    AdicionarLog(QStringLiteral("Desfazendo transação pendente (PWCNF_REV_MANU_AUT)."));
    LogInfo(area, assunto, QStringLiteral("desfeita manualmente pelo operador"));
    d->tef.ResolverTransacaoPendente(tefstsErroDiverso);
}

// Can be called repeatedly: an existing window is kept, together with the configuration and state
// of its component.
void CriarFrmTef()
{
    if (!FrmTef)
        FrmTef = new TFrmTef;
}

bool TestarTefDoComputador()
{
    // FrmTef is used below without a check, so InicializaTef must have created the window whenever
    // it returns true.
    if (!Dados || !Dados->InicializaTef())
        return false;
    FrmTef->Administrativo();
    // True means that the administrative operation was opened, not that it succeeded.
    return true;
}

void AdministrativoTefDaVenda()
{
    // Creates the window but does not activate the component; if that has not been done,
    // Administrativo shows a warning and returns.
    CriarFrmTef();
    FrmTef->Administrativo();
}

// Call it while QApplication still exists, as Qt requires for destroying widgets. Deleting null
// does nothing, so repeated calls are harmless, and resetting the pointer lets CriarFrmTef build a
// new window.
void LiberarFrmTef() noexcept
{
    delete FrmTef;
    FrmTef = nullptr;
}

} // namespace kalvo
