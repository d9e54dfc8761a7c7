#pragma once

#include "people/camera/uCamera.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// A camera of the computer for person photos: which inputs exist, the live frames of one, the
// frame shown now. Failures are logged under "Webcam" and kept as the reason of the last start.
namespace kalvo {

enum TFalhaWebcam { fwNenhuma, fwSemDispositivo, fwEmUso, fwSemPreview, fwFalhaGeral };

class TWebcam {
public:
    TWebcam();
    ~TWebcam();
    TWebcam(const TWebcam&) = delete;
    TWebcam& operator=(const TWebcam&) = delete;

    // A first video input exists.
    static bool Disponivel();
    // One name per input; "Câmera " + position (from 1) for one without a name.
    static void Listar(QStringList& aLista);
    static QString TextoDaFalha(TFalhaWebcam aFalha);

    // Starts input `aDispositivo` (from 0); its frames go to `aoQuadro`. On failure Falha() says why.
    bool Iniciar(int aDispositivo, std::function<void(const QImage&)> aoQuadro);
    // The frame shown now; True when there was one.
    bool Capturar(QImage& aDestino);
    void Parar();

    bool Ativa() const { return FAtiva; }
    int Dispositivo() const { return FDispositivo; }
    TFalhaWebcam Falha() const { return FFalha; }

private:
    std::unique_ptr<ICamera> FCamera;
    bool FAtiva = false;
    int FDispositivo = -1;
    TFalhaWebcam FFalha = fwNenhuma;
};

} // namespace kalvo
