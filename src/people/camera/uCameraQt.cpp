/*
 * Implements ICamera with a QCamera feeding a capture session into a video sink, whose frames are
 * turned into QImage, kept in quadro_ and passed to the callback. Ligar makes the asynchronous
 * start look synchronous: it runs a local event loop until a first frame, an error or the time
 * limit, then swaps its temporary handlers for a lasting one. Desligar undoes everything and also
 * serves as the first step of Ligar, so switching cameras needs no separate stop.
 */
#include "people/camera/uCameraQt.h"

#include <QCamera>
#include <QCameraDevice>
#include <QEventLoop>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

namespace kalvo {

namespace {

// How long a started camera may take to show its first frame.
constexpr int kEsperaDoPrimeiroQuadroMs = 4000;

// Judges by words in the system's message, compared in lower case: "Device or resource busy" gives
// EmUso. A message with none of these words gives Outro.
TErroCamera ClassificarErro(const QString& texto)
{
    const QString t = texto.toLower();
    for (const char* ocupado : {"busy", "in use", "em uso", "ebusy", "resource"})
        if (t.contains(QLatin1String(ocupado)))
            return TErroCamera::EmUso;
    return TErroCamera::Outro;
}

class TCameraQt : public ICamera {
public:
    QStringList Dispositivos() override
    {
        QStringList nomes;
        for (const QCameraDevice& d : QMediaDevices::videoInputs())
            nomes << d.description();
        return nomes;
    }

    TErroCamera Ligar(int indice, std::function<void(const QImage&)> aoQuadro, QString& detalhe) override
    {
        Desligar();
        const QList<QCameraDevice> entradas = QMediaDevices::videoInputs();
        // The inputs are listed afresh, so an index from an earlier list may no longer exist if a
        // camera was unplugged.
        if (indice < 0 || indice >= entradas.size())
            return TErroCamera::SemDispositivo;
        camera_ = std::make_unique<QCamera>(entradas[indice]);
        sessao_ = std::make_unique<QMediaCaptureSession>();
        sink_ = std::make_unique<QVideoSink>();
        sessao_->setCamera(camera_.get());
        sessao_->setVideoSink(sink_.get());

        QEventLoop espera;
        QString erro;
        bool chegou = false;
        QObject::connect(sink_.get(), &QVideoSink::videoFrameChanged, sink_.get(),
                         [this, aoQuadro, &espera, &chegou](const QVideoFrame& f) {
                             QImage img = f.toImage();
                             // A frame that cannot be converted is skipped and does not count as
                             // the first one, so the wait goes on.
                             if (img.isNull())
                                 return;
                             quadro_ = img;
                             if (aoQuadro)
                                 aoQuadro(quadro_);
                             if (!chegou) {
                                 chegou = true;
                                 espera.quit();
                             }
                         });
        QObject::connect(camera_.get(), &QCamera::errorOccurred, camera_.get(),
                         [&espera, &erro](QCamera::Error, const QString& texto) {
                             // An empty text gets a stand-by wording because a non-empty erro is
                             // the only sign of failure tested below.
                             erro = texto.isEmpty() ? QStringLiteral("erro da camera") : texto;
                             espera.quit();
                         });
        QTimer::singleShot(kEsperaDoPrimeiroQuadroMs, &espera, &QEventLoop::quit);
        camera_->start();
        // A frame or an error may arrive during start(). A quit() given before exec() has no
        // effect, so entering the loop then would wait for the full time limit.
        if (!chegou && erro.isEmpty())
            espera.exec();
        // The handlers above refer to this frame's locals: from now on only frames are kept.
        QObject::disconnect(sink_.get(), nullptr, nullptr, nullptr);
        QObject::disconnect(camera_.get(), nullptr, nullptr, nullptr);
        // An error wins even if a frame had already arrived. Both failure exits call Desligar, so
        // no half-started camera remains.
        if (!erro.isEmpty()) {
            detalhe = erro;
            Desligar();
            return ClassificarErro(erro);
        }
        if (!chegou) {
            detalhe = QStringLiteral("nenhum quadro em %1 ms").arg(kEsperaDoPrimeiroQuadroMs);
            Desligar();
            return TErroCamera::SemImagem;
        }
        // Captures only the object and its own copy of the callback, since this handler outlives
        // the call. It ends when Desligar destroys the sink.
        QObject::connect(sink_.get(), &QVideoSink::videoFrameChanged, sink_.get(),
                         [this, aoQuadro](const QVideoFrame& f) {
                             QImage img = f.toImage();
                             if (img.isNull())
                                 return;
                             quadro_ = img;
                             if (aoQuadro)
                                 aoQuadro(quadro_);
                         });
        return TErroCamera::Nenhum;
    }

    QImage Quadro() const override { return quadro_; }

    // Also works when nothing was started. The session goes first because it points to the sink
    // and the camera, and clearing quadro_ makes Quadro() return null afterwards.
    void Desligar() override
    {
        if (camera_)
            camera_->stop();
        sessao_.reset();
        sink_.reset();
        camera_.reset();
        quadro_ = QImage();
    }

    ~TCameraQt() override { Desligar(); }

private:
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QMediaCaptureSession> sessao_;
    std::unique_ptr<QVideoSink> sink_;
    QImage quadro_;
};

} // namespace

std::unique_ptr<ICamera> CriarCameraQt()
{
    return std::make_unique<TCameraQt>();
}

} // namespace kalvo
