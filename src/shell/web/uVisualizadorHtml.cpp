/*
 * Shows an HTML report in a modal dialog around a Qt WebEngine view, and turns to the external
 * browser when the engine is unavailable or its process dies. The constructor builds page, bridge
 * and loading overlay, and the first show event starts the load. The page asks for an 80 mm print
 * or a PDF for WhatsApp by posting messages through the bridge, while its own print requests go to
 * the print dialog. Printing and PDF making end in later signals, so FMedindo, FTrabalho and
 * FGerandoPdf mark what is still under way. Hooks in LigacoesVisualizadorHtml replace several
 * defaults where set.
 */
#include "shell/web/uVisualizadorHtml.h"

#include "base/Computador.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/report/CatalogoImpressoras.h"
#include "shell/uDialogo.h"
#include "log/uLogOperacao.h"
#include "shell/uRelatorioHtml.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QResizeEvent>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("WebView");
const QString kTituloZap = QStringLiteral("Enviar por WhatsApp");
const QString kSemPdf = QStringLiteral("Nao foi possivel gerar o PDF do relatorio.");
// 80 mm in inches: 80 / 25.4.
constexpr double kLargura80mm = 3.1496;

// The page's host object: the page calls postMessage through the web channel.
class THospedeiroPagina : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void postMessage(const QString& mensagem) { emit Mensagem(mensagem); }
signals:
    void Mensagem(const QString& mensagem);
};

// window.kalvoHost exists from the start (the page tests it while loading); messages posted
// before the channel is up wait for it.
const char* const kPonte =
    "(function(){var fila=[],alvo=null;"
    "window.kalvoHost={postMessage:function(m){m=String(m);if(alvo)alvo.postMessage(m);else fila.push(m);}};"
    "new QWebChannel(qt.webChannelTransport,function(c){alvo=c.objects.kalvoHost;"
    "fila.forEach(function(m){alvo.postMessage(m);});fila=[];});})();";

QString ScriptDaPonte()
{
    QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    // Without the resource the script is empty and the page gets no window.kalvoHost. Otherwise
    // the library comes first, because the bridge code uses QWebChannel as soon as it runs.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()) + QLatin1Char('\n') + QLatin1String(kPonte);
}

TLigacoesVisualizador& L() { return LigacoesVisualizadorHtml(); }

void AbrirNoNavegador(const QString& arquivo)
{
    const QUrl url = QUrl::fromLocalFile(arquivo);
    if (L().AbrirNoNavegador)
        L().AbrirNoNavegador(url);
    else
        QDesktopServices::openUrl(url);
}

void Avisar(const QString& titulo, const QString& texto)
{
    if (L().Aviso)
        L().Aviso(titulo, texto);
    else
        MostrarAviso(titulo, texto);
}

} // namespace

TLigacoesVisualizador& LigacoesVisualizadorHtml()
{
    static TLigacoesVisualizador ligacoes;
    return ligacoes;
}

void InstalarVisualizadorHtml()
{
    // Reports shown this way carry no customer name or phone; proc becomes the action that
    // replaces the built-in 80 mm print.
    LigacoesRelatorioHtml().Exibir = [](const QString& arquivo, const QString& titulo, std::function<void()> proc) {
        TfrmVisualizadorHtml::Exibir(arquivo, titulo, {}, {}, std::move(proc));
    };
}

// True only for user 0 with no choice made yet: (0, "", "") gives true and (1000, "", "") gives
// false. (0, "", "--x --no-sandbox") also gives false, since the flags are compared as whole words
// between spaces. Any non-empty desligarSandbox, even "0", counts as a choice.
bool SandboxDoNavegadorPrecisaSair(unsigned usuario, const QByteArray& desligarSandbox, const QByteArray& bandeiras)
{
    if (usuario != 0 || !desligarSandbox.isEmpty())
        return false;
    return !bandeiras.split(' ').contains(QByteArrayLiteral("--no-sandbox"));
}

void PrepararSandboxDoNavegador()
{
    static bool feito = false;
    if (feito)
        return;
    feito = true;
    if (!SandboxDoNavegadorPrecisaSair(::geteuid(), qgetenv("QTWEBENGINE_DISABLE_SANDBOX"),
                                       qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")))
        return;
    // Read by the engine when its first profile is made, so it must come before that.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    LogAviso(kArea, QStringLiteral("navegador embutido sem a sandbox"),
             QStringLiteral("o programa roda como root, e o motor do navegador nao abre com a sandbox para root; "
                            "rode o Kalvo com um usuario comum para ter a sandbox"));
}

// An empty answer means the viewer can be used. An exception also ends in an empty answer: the
// check is then inconclusive and the viewer is tried anyway.
QString TfrmVisualizadorHtml::MotivoIndisponivel()
{
    try {
        if (L().MotivoIndisponivel)
            return L().MotivoIndisponivel();
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return QStringLiteral("O programa nao tem tela para o navegador embutido.");
        // The engine renders in a helper process; without it nothing shows.
        QString processo = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
        if (processo.isEmpty())
            processo = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
        const QFileInfo fi(processo);
        if (!fi.exists() || !fi.isExecutable())
            return QStringLiteral("O QtWebEngineProcess nao esta na pasta do navegador embutido (%1).")
                .arg(fi.absolutePath());
        return {};
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("pre-voo inconclusivo"), QString::fromUtf8(e.what()));
        return {};
    }
}

void TfrmVisualizadorHtml::Exibir(const QString& arquivo, const QString& titulo, const QString& nomeCliente,
                                  const QString& foneSugestao, std::function<void()> aoTermica80)
{
    const QString motivo = MotivoIndisponivel();
    if (!motivo.isEmpty()) {
        LogAviso(kArea, QStringLiteral("nao disponivel"), motivo + QStringLiteral(" -- abrindo no navegador"));
        AbrirNoNavegador(arquivo);
        return;
    }
    // Filled from the dialog, which is destroyed at the end of the block below, before the browser
    // opens.
    bool falhou = false;
    QString porque;
    qint64 ms = -1;
    {
        TfrmVisualizadorHtml f(arquivo, titulo, nomeCliente, foneSugestao, std::move(aoTermica80),
                               QApplication::activeWindow());
        f.exec();
        falhou = f.Falhou();
        porque = f.Motivo();
        ms = f.MsCriacao();
    }
    if (falhou) {
        LogErro(kArea, QStringLiteral("caiu para o navegador"), porque);
        AbrirNoNavegador(arquivo);
    } else {
        LogInfo(kArea, QStringLiteral("exibido no WebEngine"),
                QStringLiteral("criacao em %1 ms | %2").arg(ms).arg(QFileInfo(arquivo).fileName()));
    }
}

TfrmVisualizadorHtml::TfrmVisualizadorHtml(const QString& arquivo, const QString& titulo, const QString& nomeCliente,
                                           const QString& foneSugestao, std::function<void()> aoTermica80,
                                           QWidget* dono)
    : QDialog(dono), FArquivo(arquivo), FAoTermica80(std::move(aoTermica80)), FFoneSugestao(foneSugestao),
      FNomeCliente(nomeCliente)
{
    FTique.start();
    setObjectName(QStringLiteral("frmVisualizadorHtml"));
    setWindowTitle(titulo.trimmed().isEmpty() ? QStringLiteral("Visualizar Relatório") : titulo);
    // Later titles are this one plus a suffix, and restoring the title means setting it back to
    // this.
    FTituloBase = windowTitle();
    resize(1100, 720);

    // A profile of its own, in memory: reports need no cookies or cache on disk.
    PrepararSandboxDoNavegador();
    FPerfil = new QWebEngineProfile(this);
    FPagina = new QWebEnginePage(FPerfil, this);
    FPagina->settings()->setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);
    FPagina->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);

    // The page owns the channel and the channel owns the host object, so both go when the
    // destructor deletes the page.
    auto* canal = new QWebChannel(FPagina);
    auto* hospedeiro = new THospedeiroPagina(canal);
    canal->registerObject(QStringLiteral("kalvoHost"), hospedeiro);
    FPagina->setWebChannel(canal);
    QWebEngineScript ponte;
    ponte.setName(QStringLiteral("kalvoHost"));
    ponte.setSourceCode(ScriptDaPonte());
    // Runs before the page's own scripts and in their world, so that they find window.kalvoHost
    // while loading; subframes get none.
    ponte.setInjectionPoint(QWebEngineScript::DocumentCreation);
    ponte.setWorldId(QWebEngineScript::MainWorld);
    ponte.setRunsOnSubFrames(false);
    FPagina->scripts().insert(ponte);
    // Queued, so a print or PDF job starts from the event loop and not inside the channel's call
    // from the page.
    connect(hospedeiro, &THospedeiroPagina::Mensagem, this, &TfrmVisualizadorHtml::ReceberMensagem, Qt::QueuedConnection);

    FNavegador = new QWebEngineView(this);
    FNavegador->setObjectName(QStringLiteral("EdgeBrowser1"));
    FNavegador->setPage(FPagina);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FNavegador);

    connect(FPagina, &QWebEnginePage::loadStarted, this, [this] {
        if (FMsCriacao < 0)
            FMsCriacao = FTique.elapsed();
    });
    // The overlay goes whether or not the load worked; the result travels in Carregado.
    connect(FPagina, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        TirarEspera();
        emit Carregado(ok);
    });
    // An abnormal end of the render process closes the viewer through Falhar, and Exibir then
    // opens the report in the browser.
    connect(FPagina, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus st, int codigo) {
                if (st != QWebEnginePage::NormalTerminationStatus)
                    Falhar(QStringLiteral("o processo do navegador terminou (estado %1, codigo %2)").arg(int(st)).arg(codigo));
            });
    connect(FPagina, &QWebEnginePage::printRequested, this, &TfrmVisualizadorHtml::ImprimirPeloDialogo);
    connect(FNavegador, &QWebEngineView::printFinished, this, &TfrmVisualizadorHtml::FimDaImpressao);
    connect(FPagina, &QWebEnginePage::pdfPrintingFinished, this, &TfrmVisualizadorHtml::PdfConcluido);

    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &QDialog::reject);

    // The loading overlay: white over everything, a centred box with the text and a marquee.
    FEspera = new QWidget(this);
    FEspera->setAutoFillBackground(true);
    QPalette pal = FEspera->palette();
    pal.setColor(QPalette::Window, Qt::white);
    FEspera->setPalette(pal);
    FCaixaEspera = new QWidget(FEspera);
    FCaixaEspera->setFixedSize(420, 56);
    auto* lc = new QVBoxLayout(FCaixaEspera);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->setSpacing(0);
    auto* rotulo = new QLabel(titulo.trimmed().isEmpty() ? QStringLiteral("Carregando o documento...")
                                                         : QStringLiteral("Carregando ") + titulo + QStringLiteral("..."),
                              FCaixaEspera);
    rotulo->setTextFormat(Qt::PlainText);
    rotulo->setAlignment(Qt::AlignCenter);
    rotulo->setFixedHeight(24);
    rotulo->setStyleSheet(QStringLiteral("color:#5D6D7E;font-family:'Segoe UI','Noto Sans';font-size:10pt"));
    auto* barra = new QProgressBar(FCaixaEspera);
    barra->setRange(0, 0);
    barra->setTextVisible(false);
    barra->setFixedHeight(6);
    auto* lb = new QHBoxLayout();
    lb->setContentsMargins(70, 8, 70, 10);
    lb->addWidget(barra);
    lc->addWidget(rotulo);
    lc->addLayout(lb);
    FEspera->setGeometry(rect());
    CentralizarEspera();
    FEspera->raise();
}

TfrmVisualizadorHtml::~TfrmVisualizadorHtml()
{
    // The page goes before its profile.
    if (FNavegador)
        FNavegador->setPage(nullptr);
    delete FPagina;
    FPagina = nullptr;
}

void TfrmVisualizadorHtml::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A dialog can get further show events, for instance when restored after being minimised; only
    // the first one loads the file.
    if (FNavegou)
        return;
    FNavegou = true;
    try {
        FPagina->load(QUrl::fromLocalFile(QFileInfo(FArquivo).absoluteFilePath()));
    } catch (const std::exception& ex) {
        Falhar(QStringLiteral("excecao ao iniciar: ") + QString::fromUtf8(ex.what()));
    }
}

void TfrmVisualizadorHtml::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (FEspera) {
        FEspera->setGeometry(rect());
        CentralizarEspera();
    }
}

void TfrmVisualizadorHtml::CentralizarEspera()
{
    if (FEspera && FCaixaEspera)
        FCaixaEspera->move((FEspera->width() - FCaixaEspera->width()) / 2, (FEspera->height() - FCaixaEspera->height()) / 2);
}

void TfrmVisualizadorHtml::TirarEspera()
{
    // Both the end of the load and Falhar come here, so a second call finds null and returns.
    // FCaixaEspera is a child of the overlay and dies with it, hence both pointers are cleared.
    if (!FEspera)
        return;
    FEspera->hide();
    FEspera->deleteLater();
    FEspera = nullptr;
    FCaixaEspera = nullptr;
}

void TfrmVisualizadorHtml::Falhar(const QString& motivo)
{
    // Reason and flag are set before the dialog closes, because Exibir reads them after exec()
    // returns. The reject is posted since a failure can arise in showEvent, before the dialog's
    // own loop is running.
    FMotivo = motivo;
    FFalhou = true;
    TirarEspera();
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void TfrmVisualizadorHtml::Script(const QString& js)
{
    if (FPagina)
        FPagina->runJavaScript(js);
}

ICatalogoImpressoras& TfrmVisualizadorHtml::Catalogo() const
{
    if (!L().Impressoras)
        L().Impressoras = CatalogoDoSistema();
    return *L().Impressoras;
}

void TfrmVisualizadorHtml::ReceberMensagem(const QString& mensagem)
{
    if (mensagem == u"termica80")
        Termica80();
    else if (mensagem == u"whatsapp")
        WhatsApp();
}

// Matches the whole port name after trimming and upper-casing: " file: " gives true, "USB001"
// gives false. Termica80 does not print silently to a port that matches.
bool TfrmVisualizadorHtml::PortaVirtual(const QString& porta)
{
    static const QStringList virtuais{QStringLiteral("PORTPROMPT:"), QStringLiteral("FILE:"), QStringLiteral("XPSPORT:"),
                                      QStringLiteral("NUL:"), QStringLiteral("SHRFAX:")};
    return virtuais.contains(porta.trimmed().toUpper());
}

QSizeF TfrmVisualizadorHtml::TamanhoDaPagina80(double larguraPol, double alturaPx)
{
    const double largura = larguraPol > 0 ? larguraPol : kLargura80mm;
    // The height is in CSS pixels, 96 to the inch, plus 0.6 inch, and at least 3 inches. 960 px
    // gives 10.6, 96 px gives 1.6 and so 3.0, and an unknown height counts as 1200 px, or 13.1. A
    // width of 0 or less falls back to 80 mm.
    const double px = alturaPx > 0 ? alturaPx : 1200;
    return QSizeF(largura, std::max(3.0, px / 96.0 + 0.6));
}

// Looks up this computer's row by name, ignoring case, and returns a printer only if it is
// installed, in the catalogue's own spelling. The result is empty in the other cases, a database
// error included, and Termica80 then goes to the dialog.
QString TfrmVisualizadorHtml::ImpressoraDoTerminal() const
{
    try {
        db::Transacao* tr = L().Transacao ? L().Transacao() : nullptr;
        if (!tr)
            return {};
        db::Consulta q(*tr, QStringLiteral("select PORTA from VENDAS_TERMINAIS where upper(NOME) = upper(:N)"));
        q.param(QStringLiteral("N"), L().Computador ? L().Computador() : NomeDoComputador());
        q.executar();
        if (q.vazia())
            return {};
        QString nome = q.linha(0)[0].comoTexto().trimmed();
        if (nome.startsWith(QStringLiteral("RAW:"), Qt::CaseInsensitive))
            nome = nome.mid(4).trimmed();
        if (nome.isEmpty())
            return {};
        for (const QString& i : Catalogo().Instaladas())
            if (i.compare(nome, Qt::CaseInsensitive) == 0)
                return i;
        return {};
    } catch (...) {
        return {};
    }
}

// Leaves the 80 mm dialog to the page's script; a window.print() from it comes back through
// ImprimirPeloDialogo.
void TfrmVisualizadorHtml::PedirDialogo80() { Script(QStringLiteral("dialogo(\"80\")")); }

void TfrmVisualizadorHtml::Termica80()
{
    // A procedure given by the caller replaces all of the steps below.
    if (FAoTermica80) {
        FAoTermica80();
        return;
    }
    // A request is dropped while a measurement or a print job is running; FMedindo covers the gap
    // before FTrabalho is set.
    if (FMedindo || FTrabalho != Trabalho::Nenhum)
        return;
    const QString impressora = ImpressoraDoTerminal();
    if (impressora.isEmpty()) {
        PedirDialogo80();
        return;
    }
    if (PortaVirtual(Catalogo().Porta(impressora))) {
        LogInfo(kArea, QStringLiteral("termica 80mm pelo dialogo: a fila do terminal grava arquivo"), impressora);
        PedirDialogo80();
        return;
    }
    FImpressoraUsada = impressora;
    setWindowTitle(FTituloBase + QStringLiteral("  |  Imprimindo em ") + impressora + QStringLiteral("..."));
    FMedindo = true;
    QPointer<TfrmVisualizadorHtml> eu(this);
    // The layout is switched and measured in one script, so the height is that of the 80 mm form.
    // The answer comes later, when the dialog may be gone, which is why the callback checks the
    // QPointer. A height that is not a number goes on as 0, and TamanhoDaPagina80 then uses its
    // default.
    FPagina->runJavaScript(QStringLiteral("(function(){modo(\"80\");return document.body.scrollHeight;})()"),
                           [eu](const QVariant& v) {
                               if (!eu)
                                   return;
                               eu->FMedindo = false;
                               bool ok = false;
                               const double h = v.toDouble(&ok);
                               eu->ImprimirEmSilencio(ok ? h : 0);
                           });
}

void TfrmVisualizadorHtml::ImprimirEmSilencio(double alturaPx)
{
    auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const int status = Catalogo().Preparar(*impressora, FImpressoraUsada);
    if (status != 0) {
        ImpressaoConcluida(false, status);
        return;
    }
    const QSizeF pagina = TamanhoDaPagina80(Catalogo().LarguraPolegadas(FImpressoraUsada), alturaPx);
    impressora->setFullPage(true);
    // Exact match and zero margins keep the computed page from being snapped to a standard paper
    // size. If the printer refuses the layout, the title and the A4 form are put back and the
    // dialog takes over.
    const bool ok = impressora->setPageLayout(QPageLayout(QPageSize(pagina, QPageSize::Inch, QString(), QPageSize::ExactMatch),
                                                          QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Inch));
    if (!ok) {
        setWindowTitle(FTituloBase);
        Script(QStringLiteral("modo(\"a4\")"));
        PedirDialogo80();
        return;
    }
    // print() returns before the job is done, so the printer has to live in a member until
    // FimDaImpressao. Both members are set before the call, since the finish handler depends on
    // them.
    FImpressora = std::move(impressora);
    FTrabalho = Trabalho::Silencioso;
    FNavegador->print(FImpressora.get());
}

void TfrmVisualizadorHtml::FimDaImpressao(bool ok)
{
    // Taken and cleared before the result is handled, so that the dialog a failure asks for is not
    // turned away as a second job. A failed silent job counts as status 2, which leads to that
    // dialog and not to the notice for status 1.
    const Trabalho t = FTrabalho;
    FTrabalho = Trabalho::Nenhum;
    if (t == Trabalho::Silencioso) {
        ImpressaoConcluida(ok, ok ? 0 : 2);
    } else {
        Script(QStringLiteral("modo(\"a4\")"));
    }
    FImpressora.reset();
}

void TfrmVisualizadorHtml::ImpressaoConcluida(bool ok, int status)
{
    Script(QStringLiteral("modo(\"a4\")"));
    // Three ways out: success puts the printer in the title, status 1 tells the operator and stops
    // there, and anything else is logged and goes on to the dialog.
    if (ok && status == 0) {
        setWindowTitle(FTituloBase + QStringLiteral("  |  Enviado para ") + FImpressoraUsada);
    } else if (status == 1) {
        setWindowTitle(FTituloBase);
        Avisar(QStringLiteral("Atenção"),
               QStringLiteral("Impressora \"") + FImpressoraUsada + QStringLiteral("\" indisponível ")
                   + QStringLiteral("(desligada/offline?). Confira em Configurações > Central de ")
                   + QStringLiteral("Configurações > Este computador > Impressoras, ou imprima pelo ")
                   + QStringLiteral("diálogo."));
    } else {
        setWindowTitle(FTituloBase);
        LogAviso(kArea, QStringLiteral("impressao silenciosa falhou - abrindo o dialogo"),
                 QStringLiteral("impressora %1 | status %2 | erro 0x%3")
                     .arg(FImpressoraUsada)
                     .arg(status)
                     .arg(QStringLiteral("%1").arg(quint32(ok ? 0 : 1), 8, 16, QLatin1Char('0')).toUpper()));
        PedirDialogo80();
    }
    emit ImpressaoTerminada(ok ? 0 : status);
}

void TfrmVisualizadorHtml::ImprimirPeloDialogo()
{
    if (FTrabalho != Trabalho::Nenhum)
        return;
    // window.print() does not wait here: the page's layout at the request is set again.
    Script(QStringLiteral("modo(modoDoDialogo)"));
    auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const bool escolheu = L().DialogoDeImpressao ? L().DialogoDeImpressao(*impressora)
                                                 : QPrintDialog(impressora.get(), this).exec() == QDialog::Accepted;
    // On a refusal nothing is printed, so the A4 form is put back here; after an accepted job
    // FimDaImpressao does it.
    if (!escolheu) {
        Script(QStringLiteral("modo(\"a4\")"));
        return;
    }
    FImpressora = std::move(impressora);
    FTrabalho = Trabalho::Dialogo;
    FNavegador->print(FImpressora.get());
}

void TfrmVisualizadorHtml::WhatsApp()
{
    if (FGerandoPdf)
        return;
    const QFileInfo fi(FArquivo);
    // The PDF lands beside the report under the same name: venda.12.html gives venda.12.pdf, as
    // only the last suffix is cut.
    const QString pdf = fi.absolutePath() + u'/' + fi.completeBaseName() + QStringLiteral(".pdf");
    setWindowTitle(FTituloBase + QStringLiteral("  -  gerando PDF..."));
    FGerandoPdf = true;
    FPagina->printToPdf(pdf);
}

void TfrmVisualizadorHtml::PdfConcluido(const QString& caminho, bool ok)
{
    // Ignores a PDF signal that no WhatsApp call is waiting for.
    if (!FGerandoPdf)
        return;
    FGerandoPdf = false;
    setWindowTitle(FTituloBase);
    const bool existe = ok && QFileInfo::exists(caminho);
    if (!existe) {
        Avisar(kTituloZap, kSemPdf);
        emit PdfTerminado(false);
        return;
    }
    if (L().EnviarWhatsApp) {
        const QString razao = L().RazaoEmpresa ? L().RazaoEmpresa() : QString();
        L().EnviarWhatsApp(kTituloZap, FFoneSugestao, razao, FNomeCliente, QStringLiteral("RELATORIO"), caminho,
                           FTituloBase);
    } else {
        Avisar(kTituloZap, QStringLiteral("O envio por WhatsApp não está disponível neste computador."));
    }
    // True means that the PDF exists, whether or not a sender was set up to take it.
    emit PdfTerminado(true);
}

} // namespace kalvo

#include "uVisualizadorHtml.moc"
