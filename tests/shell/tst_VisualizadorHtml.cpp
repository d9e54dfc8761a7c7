// The HTML viewer on a real Qt WebEngine (offscreen), with a real report page and the terminal
// row in a real database; only the printers, the default browser and the messaging queue are fakes.

#include "AmbienteQt.h"
#include "BancoDeTeste.h"
#include "PastaDeTeste.h"

#include "platform/db/Conexao.h"
#include "platform/db/TabelaMemoria.h"
#include "platform/report/CatalogoImpressoras.h"
#include "shell/uRelatorioHtml.h"
#include "shell/web/uVisualizadorHtml.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

class AmbienteWeb : public teste::AmbienteQt {
public:
    AmbienteWeb() : AmbienteQt("visualizador") {}

protected:
    QApplication* Criar(int& argc, char** argv) override
    {
        // Qt requires this attribute to be set before the application object exists, because
        // WebEngine shares its OpenGL contexts across the process.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return new QApplication(argc, argv);
    }
};
// The initializer of this global registers the environment before main runs. Google Test takes
// ownership of the object, so nothing here deletes it.
[[maybe_unused]] const auto* const ambiente = ::testing::AddGlobalTestEnvironment(new AmbienteWeb);

// Print queues of a test: each prints into a PDF file of the test folder.
class CatalogoFalso : public ICatalogoImpressoras {
public:
    // A largura of 0 means no measured width and leads to the standard 80 mm page. A status of 0
    // lets the print go on, while 1 makes the viewer warn that the printer is unavailable.
    struct Fila {
        QString porta;
        double largura = 0;
        int status = 0;
    };
    QMap<QString, Fila> filas;
    QString pasta;
    // Mutable because Preparar is const in the interface yet has to record which queues were asked
    // for, in order.
    mutable QStringList preparadas;

    QStringList Instaladas() const override { return filas.keys(); }
    QString Porta(const QString& i) const override { return filas.value(i).porta; }
    double LarguraPolegadas(const QString& i) const override { return filas.value(i).largura; }
    // Stands in for opening a printer: the output is redirected to a PDF that the test can read
    // back, and the status of the queue is returned as the result.
    int Preparar(QPrinter& saida, const QString& i) const override
    {
        preparadas << i;
        saida.setOutputFormat(QPrinter::PdfFormat);
        saida.setOutputFileName(Saida(i));
        return filas.value(i).status;
    }
    QString Saida(const QString& i) const { return pasta + i + QStringLiteral(".pdf"); }
};

class VisualizadorHtml : public teste::PastaDeTeste {
protected:
    void SetUp() override
    {
        PastaDeTeste::SetUp();
        conexao.conectar(banco.parametros());
        // The row says CAIXA01 while the Computador hook below answers caixa01, so finding it
        // depends on a match that ignores case. The port carries a "RAW:" prefix and a space that
        // must be dropped to reach the queue named Termica.
        teste::Executar(conexao, QStringLiteral("insert into VENDAS_TERMINAIS (NOME, PORTA) values ('CAIXA01', 'RAW: Termica')"));
        leitura = std::make_unique<db::Transacao>(conexao, db::OpcoesTransacao::Leitura());

        catalogo = std::make_shared<CatalogoFalso>();
        catalogo->pasta = Pasta();
        catalogo->filas[QStringLiteral("Termica")] = {QStringLiteral("USB001:"), 0, 0};
        // Its port writes to a file, so the viewer must not choose it for silent printing even
        // though it is installed.
        catalogo->filas[QStringLiteral("Arquivo")] = {QStringLiteral("file:"), 0, 0};

        auto& l = LigacoesVisualizadorHtml();
        l = {};
        // An empty reason means the engine is available, which lets the tests reach the viewer
        // without the real check.
        l.MotivoIndisponivel = [] { return QString(); };
        l.AbrirNoNavegador = [this](const QUrl& u) {
            abertos << u;
            return true;
        };
        l.Transacao = [this] { return leitura.get(); };
        l.Computador = [] { return QStringLiteral("caixa01"); };
        l.Impressoras = catalogo;
        // Returning false acts as a cancelled dialog, so the test counts the request and nothing
        // is printed.
        l.DialogoDeImpressao = [this](QPrinter&) {
            ++dialogos;
            return false;
        };
        l.EnviarWhatsApp = [this](const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
                                  const QString& f, const QString& g) {
            zap = QStringList({a, b, c, d, e, f, g});
            return true;
        };
        l.RazaoEmpresa = [] { return QStringLiteral("Mercado Boa Vista"); };
        l.Aviso = [this](const QString& t, const QString& x) { avisos << (t + QStringLiteral(" / ") + x); };

        LigacoesRelatorioHtml() = {};
        // A fixed clock makes the generated names predictable: the title Vendas gives
        // Vendas20240305_140709.html, which the log and PDF checks rely on.
        LigacoesRelatorioHtml().Agora = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
        LigacoesRelatorioHtml().MostrarEspera = [](const QString&) {};
        LigacoesRelatorioHtml().FecharEspera = [] {};
    }
    void TearDown() override
    {
        // These hooks capture the fixture and the raw transaction pointer, so they are emptied
        // before the transaction and the connection go away.
        LigacoesVisualizadorHtml() = {};
        LigacoesRelatorioHtml() = {};
        leitura.reset();
        conexao.desconectar();
        PastaDeTeste::TearDown();
    }

    void Terminal(const QString& porta)
    {
        // Ends the read in progress, so the next lookup of the terminal is not held to a snapshot
        // taken before the update. The new port is put straight into the SQL text, so it must not
        // contain a single quote.
        leitura->rollback();
        teste::Executar(conexao, QStringLiteral("update VENDAS_TERMINAIS set PORTA = '%1'").arg(porta));
    }

    // A real report page with a few rows.
    QString Pagina(const QString& titulo = QStringLiteral("Vendas"))
    {
        db::TabelaMemoria t;
        t.adicionarCampo(QStringLiteral("DOC"), db::TipoCampo::Texto, 10);
        t.adicionarCampo(QStringLiteral("VALOR"), db::TipoCampo::Decimal, 15, -2);
        t.abrir();
        for (int i = 1; i <= 30; ++i) {
            t.acrescentar();
            t.campo(QStringLiteral("DOC")).definir(QString::number(i));
            // The integer is scaled by two decimals: row 1 holds 11.11 and row 30 holds 333.30.
            t.campo(QStringLiteral("VALOR")).definirMoeda(Currency::FromScaled(i * 1111, -2));
            t.gravar();
        }
        TRelatorioHtml r(titulo);
        r.AddColuna(QStringLiteral("Documento"), QStringLiteral("DOC"));
        r.AddColuna(QStringLiteral("Valor"), QStringLiteral("VALOR"), raDireita, QStringLiteral("moeda"), true);
        r.CarregarDataset(t);
        return r.GerarArquivo();
    }

    // The viewer shown and its page loaded.
    std::unique_ptr<TfrmVisualizadorHtml> Aberto(const QString& arquivo, std::function<void()> proc = {})
    {
        auto f = std::make_unique<TfrmVisualizadorHtml>(arquivo, QStringLiteral("Vendas"), QStringLiteral("Cliente X"),
                                                        QStringLiteral("91999990000"), std::move(proc));
        // The spy is attached before the window is shown, so a quick load cannot emit the signal
        // unseen.
        QSignalSpy carregou(f.get(), &TfrmVisualizadorHtml::Carregado);
        f->show();
        EXPECT_TRUE(carregou.wait(60000)) << "a página não carregou";
        EXPECT_FALSE(f->Carregando());
        // The checks above do not stop the function, since a fatal one needs a void return type.
        // After a timeout the list is empty and first() would be invalid.
        if (!carregou.isEmpty()) {
            EXPECT_TRUE(carregou.first().first().toBool());
        }
        return f;
    }

    // Turns the asynchronous script call into a blocking one by running the event loop until the
    // callback delivers a value. With no answer in 20 seconds the test is marked as failed and an
    // invalid QVariant comes back.
    static QVariant Js(TfrmVisualizadorHtml& f, const QString& js)
    {
        QVariant r;
        bool pronto = false;
        f.Pagina()->runJavaScript(js, [&](const QVariant& v) {
            r = v;
            pronto = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return pronto; }, 20000));
        return r;
    }

    // The page asks for the 80 mm print as its button does, through the web channel.
    static void Clicar80(TfrmVisualizadorHtml& f) { Js(f, QStringLiteral("imprimir('80'); 1")); }

    // Members are destroyed in reverse order, so the database outlives the connection, and the
    // connection outlives the transaction that uses it.
    teste::BancoDeTeste banco;
    db::Conexao conexao;
    std::unique_ptr<db::Transacao> leitura;
    std::shared_ptr<CatalogoFalso> catalogo;
    QList<QUrl> abertos;
    int dialogos = 0;
    QStringList zap;
    QStringList avisos;
};

TEST_F(VisualizadorHtml, MotorIndisponivelAbreNoNavegador)
{
    // Removes the fake answer from SetUp so that the real check runs, and the variable set next
    // points it at an engine process that does not exist.
    LigacoesVisualizadorHtml().MotivoIndisponivel = {};
    qputenv("QTWEBENGINEPROCESS_PATH", "/nao/existe/QtWebEngineProcess");
    const QString motivo = TfrmVisualizadorHtml::MotivoIndisponivel();
    const QString arq = Pagina();
    TfrmVisualizadorHtml::Exibir(arq, QStringLiteral("Vendas"));
    // Restored before the first assertion that can leave the test, so a failure does not pass the
    // bad path on to later tests.
    qunsetenv("QTWEBENGINEPROCESS_PATH");

    EXPECT_TRUE(motivo.contains(QStringLiteral("/nao/existe"))) << motivo.toStdString();
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(abertos[0], QUrl::fromLocalFile(arq));
    const QStringList log = Linhas(Dia() + QStringLiteral("WebView.log"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("AVISO")));
    EXPECT_TRUE(log[0].contains(QStringLiteral("nao disponivel")));
    EXPECT_TRUE(log[0].contains(motivo + QStringLiteral(" -- abrindo no navegador"))) << log[0].toStdString();
    // Asked again once the variable is gone, so this also shows that the earlier negative answer
    // is not kept.
    EXPECT_TRUE(TfrmVisualizadorHtml::WebViewDisponivel()); // this machine has the engine
}

TEST_F(VisualizadorHtml, ExibirModalRegistraACriacao)
{
    const QString arq = Pagina();
    bool viu = false;
    QTimer t;
    t.setInterval(50);
    // Exibir blocks in its own modal loop, so the window can be inspected and closed only from
    // inside that loop. The timer polls until the page has loaded, then rejects the dialog to let
    // Exibir return.
    QObject::connect(&t, &QTimer::timeout, [&] {
        auto* f = qobject_cast<TfrmVisualizadorHtml*>(QApplication::activeModalWidget());
        if (f && !f->Carregando()) {
            viu = f->windowTitle() == u"Vendas" && f->width() == 1100 && f->height() == 720;
            f->reject();
        }
    });
    t.start();
    TfrmVisualizadorHtml::Exibir(arq, QStringLiteral("Vendas"));
    EXPECT_TRUE(viu);
    EXPECT_TRUE(abertos.isEmpty());
    const QStringList log = Linhas(Dia() + QStringLiteral("WebView.log"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("INFO")));
    EXPECT_TRUE(log[0].contains(QRegularExpression(QStringLiteral("criacao em \\d+ ms \\| Vendas20240305_140709\\.html"))))
        << log[0].toStdString();
}

// A folder whose name a hand-made file address would break.
TEST_F(VisualizadorHtml, PastaComCaracteresEspeciaisCarrega)
{
    // In an address "#" starts a fragment, "?" starts a query and "%" starts an escape, so each
    // must be encoded for the file to be found.
    const QString pasta = Pasta() + QStringLiteral("Relatórios #1 100% ?/");
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString arq = pasta + QStringLiteral("página.html");
    ASSERT_TRUE(QFile::copy(Pagina(), arq));
    auto f = Aberto(arq);
    EXPECT_EQ(f->Pagina()->title(), QStringLiteral("Vendas"));
    EXPECT_EQ(Js(*f, QStringLiteral("document.querySelectorAll('tbody tr').length")).toInt(), 30);
    // Inside the viewer the page finds its host: the WhatsApp button shows and the loader is gone.
    EXPECT_EQ(Js(*f, QStringLiteral("document.getElementById('bzap').style.display")).toString(), QString());
    EXPECT_TRUE(Js(*f, QStringLiteral("document.getElementById('carregando').classList.contains('off')")).toBool());
}

TEST_F(VisualizadorHtml, Termica80ImprimeSemDialogoNaImpressoraDoTerminal)
{
    auto f = Aberto(Pagina());
    // Created before the click, because the print result arrives later through the event loop.
    QSignalSpy fim(f.get(), &TfrmVisualizadorHtml::ImpressaoTerminada);
    Clicar80(*f);
    ASSERT_TRUE(fim.wait(60000));
    EXPECT_EQ(fim.first().first().toInt(), 0);
    EXPECT_EQ(catalogo->preparadas, QStringList({"Termica"}));
    EXPECT_EQ(f->ImpressoraUsada(), "Termica");
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Vendas  |  Enviado para Termica"));
    EXPECT_EQ(dialogos, 0);

    const QByteArray pdf = Ler(catalogo->Saida(QStringLiteral("Termica")));
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    // One page of 80 mm by the measured height (at least 3 inches).
    const auto m = QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")).match(QString::fromLatin1(pdf));
    ASSERT_TRUE(m.hasMatch());
    // PDF sizes are in points, 72 to the inch: 3.1496 inches, which is 80 mm, gives about 226.8
    // points. The queue reports no width, so the standard one applies.
    EXPECT_NEAR(m.captured(1).toDouble(), 3.1496 * 72, 1.0);
    EXPECT_GE(m.captured(2).toDouble(), 3 * 72 - 1.0);
    // Back to the A4 layout.
    EXPECT_FALSE(Js(*f, QStringLiteral("document.body.classList.contains('t80')")).toBool());
    // The print swaps this page rule for an 80 mm one, so finding the A4 text again shows that a
    // later print would start from the normal layout.
    EXPECT_EQ(Js(*f, QStringLiteral("document.getElementById('pg').textContent")).toString(),
              QStringLiteral("@page{size:A4;margin:12mm}"));
}

TEST_F(VisualizadorHtml, ImpressoraDesligadaAvisaEVoltaAoA4)
{
    // Preparar will return 1, which has to surface both as the result of the signal and as a
    // single warning.
    catalogo->filas[QStringLiteral("Termica")].status = 1;
    auto f = Aberto(Pagina());
    QSignalSpy fim(f.get(), &TfrmVisualizadorHtml::ImpressaoTerminada);
    Clicar80(*f);
    ASSERT_TRUE(fim.wait(30000));
    EXPECT_EQ(fim.first().first().toInt(), 1);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos[0], QStringLiteral("Atenção / Impressora \"Termica\" indisponível (desligada/offline?). Confira em "
                                        "Configurações > Central de Configurações > Este computador > Impressoras, "
                                        "ou imprima pelo diálogo."));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Vendas"));
    EXPECT_FALSE(Js(*f, QStringLiteral("document.body.classList.contains('t80')")).toBool());
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(dialogos, 0);
}

// Queues that write a file, unknown or missing printers go to the print dialog instead.
TEST_F(VisualizadorHtml, SemImpressoraUtilUsaODialogo)
{
    const struct {
        const char* porta;
        bool logaInfo;
    } casos[] = {
        {"RAW:arquivo", true},   // installed, but its queue writes a file (any case)
        {"Nao Instalada", false},
        {"", false},
    };
    // One viewer serves all the cases, so each click must read the port again for the changed row
    // to take effect.
    auto f = Aberto(Pagina());
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porta);
        Terminal(QString::fromUtf8(c.porta));
        // The counter grows from case to case, so each one is compared with its own starting
        // value.
        const int antes = dialogos;
        Clicar80(*f);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialogos == antes + 1; }, 20000));
        EXPECT_TRUE(catalogo->preparadas.isEmpty());
    }
    const QStringList log = Linhas(Dia() + QStringLiteral("WebView.log"));
    // Three clicks leave one line: the queue that writes a file is logged, while the unknown and
    // the empty ports go to the dialog silently.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("termica 80mm pelo dialogo: a fila do terminal grava arquivo")));
    EXPECT_TRUE(log[0].contains(QStringLiteral("Arquivo")));
}

TEST_F(VisualizadorHtml, ProcedimentoProprioDe80mm)
{
    int chamadas = 0;
    // A procedure passed to the viewer takes over the 80 mm button, so neither the catalogue nor
    // the dialog may be touched.
    auto f = Aberto(Pagina(), [&] { ++chamadas; });
    Clicar80(*f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chamadas == 1; }, 20000));
    f->ReceberMensagem(QStringLiteral("outra coisa")); // ignored
    // Gives a print wrongly started by the unknown message time to show up before the checks
    // below.
    QTest::qWait(200);
    EXPECT_TRUE(catalogo->preparadas.isEmpty());
    EXPECT_EQ(dialogos, 0);
}

TEST_F(VisualizadorHtml, WhatsAppGeraOPdfAoLadoEChamaAFila)
{
    const QString arq = Pagina();
    auto f = Aberto(arq);
    QSignalSpy fim(f.get(), &TfrmVisualizadorHtml::PdfTerminado);
    // The trailing 1 makes the script end in a plain value, whatever enviarZap itself returns.
    Js(*f, QStringLiteral("enviarZap(); 1"));
    ASSERT_TRUE(fim.wait(60000));
    EXPECT_TRUE(fim.first().first().toBool());
    // The PDF sits beside the page and shares its base name; the next check ties this expected
    // name to the page really generated.
    const QString pdf = Pasta() + QStringLiteral("Relatorio/html/Vendas20240305_140709.pdf");
    EXPECT_EQ(QFileInfo(arq).completeBaseName() + QStringLiteral(".pdf"), QFileInfo(pdf).fileName());
    EXPECT_TRUE(Ler(pdf).startsWith("%PDF"));
    // The hook receives its seven texts in a fixed order, so two swapped arguments would fail here
    // although each value is right.
    EXPECT_EQ(zap, QStringList({"Enviar por WhatsApp", "91999990000", "Mercado Boa Vista", "Cliente X", "RELATORIO", pdf,
                                "Vendas"}));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Vendas"));
    EXPECT_TRUE(avisos.isEmpty());
}

TEST(VisualizadorHtmlRegras, TamanhoDaPagina80)
{
    // Heights come in pixels at 96 to the inch, with 0.6 inch added: 1920 gives 20 + 0.6 = 20.6,
    // and the fallback of 1200 gives 12.5 + 0.6 = 13.1. For 96 the sum is 1.6, which is raised to
    // 3.0. A width of 0 becomes 3.1496.
    const struct {
        double largura, altura, w, h;
    } casos[] = {
        {0, 0, 3.1496, 13.1},      // nothing measured: 1200 px
        {0, -5, 3.1496, 13.1},
        {2.83, 96, 2.83, 3.0},     // short page: at least 3 inches
        {0, 1920, 3.1496, 20.6},
    };
    for (const auto& c : casos) {
        const QSizeF s = TfrmVisualizadorHtml::TamanhoDaPagina80(c.largura, c.altura);
        EXPECT_NEAR(s.width(), c.w, 1e-9);
        EXPECT_NEAR(s.height(), c.h, 1e-9);
    }
}

TEST(VisualizadorHtmlRegras, PortasVirtuais)
{
    // The entry in lower case with spaces around it shows that the port is trimmed and compared
    // without regard to case.
    for (const char* p : {"PORTPROMPT:", "FILE:", " xpsport: ", "NUL:", "SHRFAX:"})
        EXPECT_TRUE(TfrmVisualizadorHtml::PortaVirtual(QString::fromLatin1(p))) << p;
    // "FILE" without its colon is not a virtual port, and neither is an empty name.
    for (const char* p : {"USB001:", "COM2", "", "FILE", "ipp://10.0.0.5/printers/t80"})
        EXPECT_FALSE(TfrmVisualizadorHtml::PortaVirtual(QString::fromLatin1(p))) << p;
}

} // namespace

namespace {

// The page's process dies under the viewer: it closes and the report goes to the default browser.
TEST_F(VisualizadorHtml, NavegadorQueCaiAbreNoNavegadorPadrao)
{
    const QString arq = Pagina();
    // The timer keeps firing while the window closes, so this flag limits the crash to one
    // attempt.
    bool derrubou = false;
    QTimer t;
    t.setInterval(50);
    QObject::connect(&t, &QTimer::timeout, [&] {
        auto* f = qobject_cast<TfrmVisualizadorHtml*>(QApplication::activeModalWidget());
        if (f && !f->Carregando() && !derrubou) {
            derrubou = true;
            // Chromium ends the page's process on this address, which imitates a real crash after
            // a successful load.
            f->Pagina()->load(QUrl(QStringLiteral("chrome://crash")));
        }
    });
    t.start();
    TfrmVisualizadorHtml::Exibir(arq, QStringLiteral("Vendas"));
    // The timer never closes the dialog here, so Exibir returning at all means that the viewer
    // closed itself.
    ASSERT_TRUE(derrubou);
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(abertos[0], QUrl::fromLocalFile(arq));
    const QStringList log = Linhas(Dia() + QStringLiteral("WebView.log"));
    // The failure is logged in place of the usual creation line and not in addition to it.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("ERRO")));
    EXPECT_TRUE(log[0].contains(QStringLiteral("caiu para o navegador")));
    EXPECT_TRUE(log[0].contains(QStringLiteral("o processo do navegador terminou"))) << log[0].toStdString();
}

} // namespace
