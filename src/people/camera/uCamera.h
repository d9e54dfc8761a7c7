#pragma once

#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>

// The small camera interface under TWebcam: list the video inputs, start one, take the frame
// shown, stop. The program's is over Qt Multimedia; tests give a fake.
namespace kalvo {

enum class TErroCamera { Nenhum, SemDispositivo, EmUso, SemImagem, Outro };

class ICamera {
public:
    virtual ~ICamera() = default;
    // One name per video input, in the system's order; an empty name when it has none.
    virtual QStringList Dispositivos() = 0;
    // Starts input `indice` (from 0) and waits for its first frame; every later frame goes to
    // `aoQuadro`, in the thread that called. `detalhe` gets the system's text of a failure.
    virtual TErroCamera Ligar(int indice, std::function<void(const QImage&)> aoQuadro, QString& detalhe) = 0;
    // The frame shown now; null when none arrived.
    virtual QImage Quadro() const = 0;
    virtual void Desligar() = 0;
};

// How TWebcam gets its camera; unset, the one over Qt Multimedia.
struct TLigacoesWebcam {
    std::function<std::unique_ptr<ICamera>()> Criar;
};
TLigacoesWebcam& LigacoesWebcam();
std::unique_ptr<ICamera> CriarCamera();

} // namespace kalvo
