// The camera and the capture window over a fake camera.
#include "CameraFalsa.h"
#include "PastaDoProgramaDeTeste.h"

#include "log/uLogOperacao.h"
#include "people/camera/tela/uCapturaFoto.h"
#include "people/camera/uWebcam.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Fixture for the window tests: its cameras member keeps the fake factory bound for as long as the
// test runs, and avisos gathers the warnings. GoogleTest builds a new fixture for each test, so
// ligadas starts empty there, but inside one test it keeps growing across windows.
struct Captura : PastaDoProgramaDeTeste {
    CamerasFalsas cameras;
    QStringList avisos;
    void SetUp() override
    {
        PastaDoProgramaDeTeste::SetUp();
        EscurecerDialogos = false;
        EscurecimentoAtivo = false;
    }
    // Swaps the whole list of inputs and leaves the recorded starts and stops alone. Fakes already
    // created share the same state, so they see the new list as well.
    void Entradas(std::initializer_list<EntradaFalsa> e) { cameras.estado->entradas = e; }
    // The warning hook is set before show(), so a warning raised while the window opens is also
    // recorded, as "title / text". The hook holds this fixture, so f must not outlive it.
    void Ligar(TfrmCapturaFoto& f)
    {
        f.caixas.aviso = [this](const QString& t, const QString& x) { avisos << t + QStringLiteral(" / ") + x; };
        f.show();
    }
    // Spells the three buttons as one text: "T--" with the picture live, "-UR" with it frozen,
    // "---" when the camera failed. isVisible() is false for children of a hidden window, so call
    // it after Ligar.
    static QString Botoes(const TfrmCapturaFoto& f)
    {
        QString r;
        r += f.btnTirar->isVisible() ? u'T' : u'-';
        r += f.btnUsar->isVisible() ? u'U' : u'-';
        r += f.btnRepetir->isVisible() ? u'R' : u'-';
        return r;
    }
    QString Log(const QString& area) const { return QString::fromUtf8(Ler(ArquivoDoLog(area))); }
};

TEST_F(Captura, UmaCameraEscondeALista)
{
    Entradas({{QStringLiteral("Integrada")}});
    TfrmCapturaFoto um;
    Ligar(um);
    EXPECT_FALSE(um.cbCameras->isVisible());
    EXPECT_EQ(cameras.estado->ligadas, QList<int>{0});
    EXPECT_EQ(Botoes(um), QStringLiteral("T--"));

    // The first window stays open while the second is built, so that both can be measured below.
    Entradas({{QStringLiteral("Integrada")}, {QString()}});
    TfrmCapturaFoto dois;
    Ligar(dois);
    EXPECT_TRUE(dois.cbCameras->isVisible());
    EXPECT_EQ(dois.cbCameras->itemText(0), QStringLiteral("Integrada"));
    EXPECT_EQ(dois.cbCameras->itemText(1), QStringLiteral("Câmera 2")); // no name of its own
    // The window is shorter by the list's place, and the preview sits higher, without it.
    EXPECT_GT(dois.height(), um.height());
    EXPECT_GT(dois.pnPreview->y(), um.pnPreview->y());
    // Equal differences mean that the extra height lies above the preview: a preview of another
    // size, or a change below it, would break the equality.
    EXPECT_EQ(dois.height() - um.height(), dois.pnPreview->y() - um.pnPreview->y());
}

TEST_F(Captura, EscolherASegundaLigaNaHoraERepetirVoltaNela)
{
    Entradas(
        {{QStringLiteral("A"), TErroCamera::Nenhum, Qt::red}, {QStringLiteral("B"), TErroCamera::Nenhum, Qt::blue}});
    TfrmCapturaFoto f;
    Ligar(f);
    f.cbCameras->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it by hand.
    emit f.cbCameras->activated(1);
    EXPECT_EQ(cameras.estado->ligadas, (QList<int>{0, 1}));
    EXPECT_EQ(f.Camera().Dispositivo(), 1);

    QTest::keyClick(&f, Qt::Key_F2); // Tirar
    EXPECT_TRUE(f.Congelado());
    // Freezing stops the camera, yet the blue pixel is still read from Foto() afterwards: the
    // picture has to outlive the live feed.
    EXPECT_FALSE(f.Camera().Ativa());
    EXPECT_EQ(f.Foto().pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(Botoes(f), QStringLiteral("-UR"));
    EXPECT_TRUE(f.imgFoto->isVisible());

    QTest::keyClick(&f, Qt::Key_F5); // Repetir: the camera chosen, not the first
    // The third start is input 1 again; going back to the default would have given 0, 1, 0.
    EXPECT_EQ(cameras.estado->ligadas, (QList<int>{0, 1, 1}));
    EXPECT_FALSE(f.Congelado());
    EXPECT_TRUE(f.Foto().isNull());
    EXPECT_EQ(Botoes(f), QStringLiteral("T--"));

    // F2 depends on the state: the first press freezes the live picture, the second accepts the
    // frozen one and closes the window.
    QTest::keyClick(&f, Qt::Key_F2);
    QTest::keyClick(&f, Qt::Key_F2); // Usar
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    EXPECT_FALSE(f.Foto().isNull());
    // 640x480 is the size of the frame the fake paints, so the log has to carry the measures of
    // the picture taken.
    EXPECT_TRUE(Log(QStringLiteral("Foto")).contains(QStringLiteral("640x480")));
}

TEST_F(Captura, CancelarEFecharDesligam)
{
    Entradas({{QStringLiteral("A")}});
    {
        TfrmCapturaFoto f;
        Ligar(f);
        QTest::keyClick(&f, Qt::Key_Escape);
        EXPECT_EQ(f.result(), int(QDialog::Rejected));
        EXPECT_FALSE(f.Camera().Ativa());
        // Checked while the window still exists, so it is the cancelling that stopped the camera
        // and not the destructor.
        EXPECT_EQ(cameras.estado->ligadaAgora, -1);
    }
    {
        TfrmCapturaFoto f;
        Ligar(f);
        // Closing by the window's own button takes another way in than Escape and must stop the
        // camera too.
        f.close();
        EXPECT_EQ(cameras.estado->ligadaAgora, -1);
    }
    EXPECT_TRUE(Log(QStringLiteral("Webcam")).contains(QStringLiteral("camera desligada")));
}

TEST_F(Captura, TextoDeCadaFalha)
{
    struct Caso {
        TErroCamera erro;
        bool semQuadro;
        TFalhaWebcam falha;
        const char* texto;
    };
    // Pairs what the camera answers to a start with the failure the window reports and the
    // sentence it shows. For SemDispositivo an input is listed but the start denies it; the empty
    // list has its own test.
    const Caso casos[] = {
        {TErroCamera::EmUso, false, fwEmUso,
         "A câmera está sendo usada por outro programa. Feche o programa que está com ela (chamada de vídeo, por "
         "exemplo) e tente de novo."},
        {TErroCamera::SemImagem, false, fwSemPreview,
         "A câmera foi encontrada, mas o sistema não conseguiu exibir a imagem dela."},
        {TErroCamera::Outro, false, fwFalhaGeral, "Não foi possível ligar a câmera."},
        {TErroCamera::SemDispositivo, false, fwSemDispositivo, "Nenhuma câmera foi encontrada neste computador."},
    };
    // Each round puts a single failing input in the list and opens a new window on it, so no
    // failure carries over to the next case.
    for (const Caso& c : casos) {
        SCOPED_TRACE(int(c.falha));
        Entradas({{QStringLiteral("A"), c.erro}});
        TfrmCapturaFoto f;
        Ligar(f);
        EXPECT_EQ(f.Camera().Falha(), c.falha);
        EXPECT_TRUE(f.lblAviso->isVisible());
        EXPECT_EQ(f.lblAviso->text(), QString::fromUtf8(c.texto));
        EXPECT_EQ(Botoes(f), QStringLiteral("---")); // only Cancelar
        // With no picture to take, the shortcut must do nothing, just as its button is hidden.
        QTest::keyClick(&f, Qt::Key_F2);
        EXPECT_FALSE(f.Congelado());
    }
    EXPECT_TRUE(Log(QStringLiteral("Webcam")).contains(QStringLiteral("camera nao ligou")));
    // No failure gives an empty text, not a generic sentence.
    EXPECT_EQ(TWebcam::TextoDaFalha(fwNenhuma), QString());
}

TEST_F(Captura, SemCameraSoOAviso)
{
    Entradas({});
    EXPECT_FALSE(TWebcam::Disponivel());
    TfrmCapturaFoto f;
    Ligar(f);
    // The fake records only starts that succeed, so an empty list here says that no camera came
    // on, not that none was tried.
    EXPECT_TRUE(cameras.estado->ligadas.isEmpty());
    EXPECT_EQ(f.lblAviso->text(), QStringLiteral("Nenhuma câmera foi encontrada neste computador."));
    EXPECT_EQ(Botoes(f), QStringLiteral("---"));
    Entradas({{QStringLiteral("A")}});
    // The answer changes from false to true within one test, so availability has to be asked again
    // on each call and not remembered from the first.
    EXPECT_TRUE(TWebcam::Disponivel());
}

TEST_F(Captura, QuadroIlegivelAvisa)
{
    EntradaFalsa e{QStringLiteral("A")};
    // Here the start itself succeeds and the frame stays null, so the failure appears only when
    // the picture is taken: one warning, and the window is not frozen.
    e.semQuadro = true;
    Entradas({e});
    TfrmCapturaFoto f;
    Ligar(f);
    QTest::keyClick(&f, Qt::Key_F2);
    EXPECT_FALSE(f.Congelado());
    EXPECT_EQ(avisos, QStringList{QStringLiteral(
                          "Não deu certo / Não foi possível capturar a imagem da câmera. Tente de novo.")});
}

TEST_F(Captura, TirarFotoDaCameraCopiaAoUsar)
{
    Entradas({{QStringLiteral("A"), TErroCamera::Nenhum, Qt::green}});
    // Must be called before TirarFotoDaCamera, which blocks until its window closes. The zero
    // timer waits for the event loop, so it fires inside the modal one and finds the window
    // already open.
    const auto fechar = [](bool usar) {
        QTimer::singleShot(0, [usar] {
            auto* f = qobject_cast<TfrmCapturaFoto*>(QApplication::activeModalWidget());
            // ASSERT_NE leaves only this lambda, not the test around it.
            ASSERT_NE(f, nullptr);
            if (usar) {
                // Tirar comes first because Usar accepts the picture it froze.
                f->Tirar();
                f->Usar();
            } else
                f->reject();
        });
    };
    QImage destino;
    fechar(false);
    EXPECT_FALSE(TirarFotoDaCamera(destino));
    // A cancelled capture leaves the destination as it was, here still null.
    EXPECT_TRUE(destino.isNull());
    fechar(true);
    EXPECT_TRUE(TirarFotoDaCamera(destino));
    EXPECT_EQ(destino.pixelColor(1, 1), QColor(Qt::green));
    EXPECT_EQ(cameras.estado->ligadaAgora, -1);
}

} // namespace

namespace {

// The real back end on a computer with no camera (this one): no input, and starting one says so.
TEST(CameraQt, SemEntradaNenhumDispositivo)
{
    // No fixture here, so the fake factory is not bound and the back end is created directly.
    std::unique_ptr<ICamera> camera = CriarCamera();
    // The expectations below hold only without a camera, so a computer that has one skips the test
    // instead of failing it.
    if (!camera->Dispositivos().isEmpty())
        GTEST_SKIP() << "este computador tem camera";
    QString detalhe;
    EXPECT_EQ(camera->Ligar(0, {}, detalhe), TErroCamera::SemDispositivo);
    EXPECT_TRUE(camera->Quadro().isNull());
    TWebcam w;
    EXPECT_FALSE(w.Iniciar(0, {}));
    EXPECT_EQ(w.Falha(), fwSemDispositivo);
}

} // namespace
