// The HTML viewer on a real Qt WebEngine (offscreen) the way the program starts it: without the
// switches that turn the engine's sandbox off. Run as root, the engine would refuse to start and
// take the whole process with it; the viewer turns the sandbox off first and says so.

#include "AmbienteQt.h"
#include "PastaDeTeste.h"

#include "platform/db/TabelaMemoria.h"
#include "shell/uRelatorioHtml.h"
#include "shell/web/uVisualizadorHtml.h"

#include <QApplication>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kalvo;

namespace {

class AmbienteWeb : public teste::AmbienteQt {
public:
    AmbienteWeb() : AmbienteQt("visualizador_root") {}

protected:
    QApplication* Criar(int& argc, char** argv) override
    {
        // Nothing from the caller's shell: the program itself must find its way.
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return new QApplication(argc, argv);
    }
};
[[maybe_unused]] const auto* const ambiente = ::testing::AddGlobalTestEnvironment(new AmbienteWeb);

class VisualizadorComoRoot : public teste::PastaDeTeste {
protected:
    void TearDown() override
    {
        LigacoesVisualizadorHtml() = {};
        LigacoesRelatorioHtml() = {};
        PastaDeTeste::TearDown();
    }
};

} // namespace

TEST(SandboxDoNavegador, SaiSoComoRootENaoDesligada)
{
    struct Caso {
        unsigned usuario;
        const char* desligar;
        const char* bandeiras;
        bool sai;
    };
    const Caso casos[] = {
        {0, "", "", true},
        {0, "", "--disable-gpu", true},
        {0, "1", "", false},
        {0, "", "--disable-gpu --no-sandbox", false},
        {0, "", "--no-sandboxing", true},
        {1000, "", "", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.usuario) + " [" + c.desligar + "] [" + c.bandeiras + "]");
        EXPECT_EQ(SandboxDoNavegadorPrecisaSair(c.usuario, c.desligar, c.bandeiras), c.sai);
    }
}

// A report page shown by Exibir as the returns screen's voucher is, as root: the page loads in
// the viewer, the browser is not needed, and the log says the sandbox is off and why.
TEST_F(VisualizadorComoRoot, ComprovanteExibidoSemCair)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "o teste e do programa rodando como root";
    QList<QUrl> abertos;
    LigacoesVisualizadorHtml().AbrirNoNavegador = [&](const QUrl& u) {
        abertos << u;
        return true;
    };
    LigacoesRelatorioHtml().MostrarEspera = [](const QString&) {};
    LigacoesRelatorioHtml().FecharEspera = [] {};

    db::TabelaMemoria t;
    t.adicionarCampo(QStringLiteral("PRODUTO"), db::TipoCampo::Texto, 40);
    t.abrir();
    t.acrescentar();
    t.campo(QStringLiteral("PRODUTO")).definir(QStringLiteral("ARROZ 5KG"));
    t.gravar();
    TRelatorioHtml r(QStringLiteral("Comprovante de devolução"));
    r.AddColuna(QStringLiteral("Produto"), QStringLiteral("PRODUTO"));
    r.CarregarDataset(t);
    const QString arquivo = r.GerarArquivo();

    // Closes the viewer once its page is in.
    bool carregou = false;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto* f = qobject_cast<TfrmVisualizadorHtml*>(QApplication::activeModalWidget());
        if (f && !f->Carregando()) {
            carregou = !f->Falhou();
            f->accept();
        }
    });
    vigia.start(100);
    QTimer::singleShot(90000, [] {
        if (auto* f = qobject_cast<TfrmVisualizadorHtml*>(QApplication::activeModalWidget()))
            f->reject();
    });
    TfrmVisualizadorHtml::Exibir(arquivo, QStringLiteral("Comprovante de devolução"));
    vigia.stop();

    EXPECT_TRUE(carregou);
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
    const QStringList log = Linhas(Dia() + QStringLiteral("WebView.log"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log[0].contains(QStringLiteral("[AVISO]")) && log[0].contains(QStringLiteral("navegador embutido sem a sandbox"))
                && log[0].contains(QStringLiteral("root")))
        << log[0].toStdString();
    EXPECT_TRUE(log.last().contains(QStringLiteral("exibido no WebEngine"))) << log.join(u'\n').toStdString();
}
