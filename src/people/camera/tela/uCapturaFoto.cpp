/*
 * Shows a modal window that takes one picture from a webcam. TWebcam sends each live frame through
 * a callback to the preview panel; Tirar keeps the current frame in FFoto, stops the camera and
 * lays the still over the preview. From there Usar accepts the dialog and Repetir starts the
 * camera again. FCongelado tells the live state from the frozen one and decides both the visible
 * buttons and what F2 does. TirarFotoDaCamera runs the whole exchange and hands the picture to the
 * caller.
 */
#include "people/camera/tela/uCapturaFoto.h"

#include "log/uLogOperacao.h"
#include "people/camera/uWebcam.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uMolduraDeFormulario.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace kalvo {

namespace {

constexpr int kLargura = 700;
constexpr int kAltura = 640;
constexpr int kAlturaDaLista = 48;

// The live frames, letterboxed in the panel.
class TQuadroAoVivo : public QWidget {
public:
    using QWidget::QWidget;
    // Assigning a QImage shares its pixels instead of copying them. The update() only schedules a
    // paint, so when frames arrive faster than the panel paints, just the latest is drawn.
    void Mostrar(const QImage& quadro)
    {
        quadro_ = quadro;
        update();
    }
    void Limpar()
    {
        quadro_ = QImage();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The whole panel is painted first because the picture may leave bars at the sides or
        // above and below.
        p.fillRect(rect(), QColor(33, 37, 41));
        if (quadro_.isNull())
            return;
        // Fits the frame inside the panel and centres it: 1280x720 in a 660x400 panel becomes
        // 660x371, drawn 14 pixels from the top.
        const QSize s = quadro_.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect alvo(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(alvo, quadro_);
    }

private:
    QImage quadro_;
};

} // namespace

TCaixasCapturaFoto::TCaixasCapturaFoto() : aviso([](const QString& t, const QString& x) { MostrarAviso(t, x); }) {}

// Holds what the header cannot name, as TQuadroAoVivo is local to this file. The pointers own
// nothing: the widgets belong to their Qt parents, and pnPreview points to the same panel as
// aoVivo.
struct TfrmCapturaFoto::Impl {
    TQuadroAoVivo* aoVivo = nullptr;
    TRodapeBS* rodape = nullptr;
};

TfrmCapturaFoto::TfrmCapturaFoto(QWidget* pai)
    : QDialog(pai), FCam(std::make_unique<TWebcam>()), d(std::make_unique<Impl>())
{
    setObjectName(QStringLiteral("frmCapturaFoto"));
    setWindowTitle(QStringLiteral("Foto pela câmera"));
    QStringList cameras;
    TWebcam::Listar(cameras);
    FEscolheCamera = cameras.size() >= 2;
    // Without the list the preview moves up and the window is shorter by the same amount.
    const int semLista = FEscolheCamera ? 0 : kAlturaDaLista;
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(
        this, QStringLiteral("Foto pela câmera"),
        QStringLiteral("Enquadre o rosto e aperte F2 para congelar a imagem."), kLargura, kAltura - semLista, true);
    QWidget* c = m.Corpo;
    d->rodape = m.Rodape;

    cbCameras = new QComboBox(c);
    cbCameras->setObjectName(QStringLiteral("cbCameras"));
    cbCameras->setToolTip(QStringLiteral("Qual câmera usar"));
    cbCameras->setFont(FonteDoTema(13));
    cbCameras->setGeometry(20, 70, kLargura - 40, 34);
    cbCameras->addItems(cameras);
    cbCameras->setVisible(FEscolheCamera);

    // Gives 118 with the list and 70 without it, while the window height goes from 640 to 592, so
    // the space below the preview stays the same.
    const int topo = 70 + kAlturaDaLista - semLista;
    auto* aoVivo = new TQuadroAoVivo(c);
    d->aoVivo = aoVivo;
    pnPreview = aoVivo;
    pnPreview->setObjectName(QStringLiteral("pnPreview"));
    pnPreview->setGeometry(20, topo, kLargura - 40, 400);

    // The still and the warning are children of the preview, so they cover it when shown and need
    // no place of their own.
    imgFoto = new QLabel(pnPreview);
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    imgFoto->setAlignment(Qt::AlignCenter);
    imgFoto->setGeometry(pnPreview->rect());
    imgFoto->setStyleSheet(QStringLiteral("background: #212529;"));
    imgFoto->hide();

    lblAviso = RotuloDeFormulario(pnPreview, QString(), 20, 170, kLargura - 80, 13, 60, true, CorBranca);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    lblAviso->setAlignment(Qt::AlignCenter);
    lblAviso->setWordWrap(true);
    lblAviso->hide();

    // This button and btnUsar both announce F2. AtualizarBotoes never shows them together, since
    // one needs FCongelado false and the other true.
    btnTirar =
        CriarBotaoFuncao(d->rodape, QStringLiteral("F2 · Tirar a foto"),
                         QStringLiteral("Congela o quadro atual para você conferir"), fnProcessar, [this] { Tirar(); });
    btnTirar->setObjectName(QStringLiteral("btnTirar"));
    btnUsar = CriarBotaoFuncao(d->rodape, QStringLiteral("F2 · Usar esta foto"),
                               QStringLiteral("Aproveita a foto congelada no cadastro"), fnGravar, [this] { Usar(); });
    btnUsar->setObjectName(QStringLiteral("btnUsar"));
    btnRepetir = CriarBotaoFuncao(d->rodape, QStringLiteral("F5 · Repetir"),
                                  QStringLiteral("Volta a exibir a câmera para tirar outra"), fnAtualizar,
                                  [this] { Repetir(); });
    btnRepetir->setObjectName(QStringLiteral("btnRepetir"));
    btnCancelar = CriarBotaoFuncao(d->rodape, QStringLiteral("ESC · Cancelar"),
                                   QStringLiteral("Fecha sem alterar a foto"), fnSair, [this] { reject(); });
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

    AplicarTema(this);
    // The activated signal comes from a choice made by the user, even of the entry already
    // selected, so picking the same camera restarts it.
    connect(cbCameras, qOverload<int>(&QComboBox::activated), this, [this](int i) { LigarCamera(i); });
    if (cameras.isEmpty()) {
        lblAviso->setText(TWebcam::TextoDaFalha(fwSemDispositivo));
        lblAviso->show();
        AtualizarBotoes();
    } else {
        LigarCamera(0);
    }
}

// Stopping here, before the members are destroyed, matters because the frame callback goes through
// d, which is destroyed before FCam.
TfrmCapturaFoto::~TfrmCapturaFoto()
{
    FCam->Parar();
}

// A combo box with no selection reports -1, which is raised to 0, the first camera.
int TfrmCapturaFoto::CameraEscolhida() const
{
    return FEscolheCamera ? std::max(0, cbCameras->currentIndex()) : 0;
}

// Returns the window to the live state before starting, so a failure leaves an empty panel with
// its reason and no old still.
void TfrmCapturaFoto::LigarCamera(int indice)
{
    FCongelado = false;
    imgFoto->hide();
    lblAviso->hide();
    d->aoVivo->Limpar();
    if (!FCam->Iniciar(indice, [this](const QImage& q) { d->aoVivo->Mostrar(q); })) {
        lblAviso->setText(TWebcam::TextoDaFalha(FCam->Falha()));
        lblAviso->show();
    } else if (FEscolheCamera && cbCameras->currentIndex() != indice) {
        // Keeps the list in step when the index came from code, because Repetir reads the list to
        // know which camera to restart. The blocker keeps this change from sending signals.
        const QSignalBlocker semLigar(cbCameras);
        cbCameras->setCurrentIndex(indice);
    }
    AtualizarBotoes();
}

// Derives the buttons from the state alone: live shows Tirar, frozen shows Usar and Repetir, and a
// failed start leaves only Cancelar. Call it after any change to FCongelado or to the camera.
void TfrmCapturaFoto::AtualizarBotoes()
{
    btnTirar->setVisible(FCam->Ativa() && !FCongelado);
    btnUsar->setVisible(FCongelado);
    btnRepetir->setVisible(FCongelado && cbCameras->count() > 0);
    d->rodape->Arrumar();
}

void TfrmCapturaFoto::Tirar()
{
    if (!FCam->Ativa())
        return;
    // The frame must be taken before Parar, because stopping the camera discards it.
    if (!FCam->Capturar(FFoto)) {
        caixas.aviso(QStringLiteral("Não deu certo"),
                     QStringLiteral("Não foi possível capturar a imagem da câmera. Tente de novo."));
        return;
    }
    FCam->Parar();
    // Only the copy on the label is scaled; FFoto keeps the full size of the captured frame.
    imgFoto->setPixmap(
        QPixmap::fromImage(FFoto.scaled(imgFoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    imgFoto->show();
    imgFoto->raise();
    FCongelado = true;
    AtualizarBotoes();
    LogInfo(QStringLiteral("Foto"), QStringLiteral("quadro capturado"),
            QStringLiteral("%1x%2").arg(FFoto.width()).arg(FFoto.height()));
}

void TfrmCapturaFoto::Usar()
{
    if (!FFoto.isNull())
        accept();
}

void TfrmCapturaFoto::Repetir()
{
    // Dropped so that Foto() does not return the rejected picture if the window is then cancelled.
    FFoto = QImage();
    imgFoto->clear();
    LigarCamera(CameraEscolhida());
}

void TfrmCapturaFoto::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F2:
        if (FCongelado)
            Usar();
        else
            Tirar();
        return;
    case Qt::Key_F5:
        if (FCongelado)
            Repetir();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void TfrmCapturaFoto::done(int r)
{
    // However the window closes, the camera goes off.
    FCam->Parar();
    QDialog::done(r);
}

// A cancelled window leaves destino as it came, and the result looks only at destino. A caller
// that wants to know whether a new picture was taken must pass a null image.
bool TirarFotoDaCamera(QImage& destino)
{
    QWidget* escuro = EscurecerFundo();
    TfrmCapturaFoto f(nullptr);
    if (f.exec() == QDialog::Accepted)
        destino = f.Foto();
    ClarearFundo(escuro);
    return !destino.isNull();
}

} // namespace kalvo
