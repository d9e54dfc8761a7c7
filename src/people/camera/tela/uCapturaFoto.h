#pragma once

#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;

// "Foto pela câmera": the live picture of a camera, frozen with F2, taken with F2 again or
// retaken with F5; the list of cameras shows only when there are two or more.
namespace kalvo {

class TBotaoBS;
class TWebcam;

// The boxes the window shows, replaceable by tests; the shell's by default.
struct TCaixasCapturaFoto {
    std::function<void(const QString& titulo, const QString& texto)> aviso;
    TCaixasCapturaFoto();
};

class TfrmCapturaFoto : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCapturaFoto(QWidget* pai = nullptr);
    ~TfrmCapturaFoto() override;

    QComboBox* cbCameras;
    QWidget* pnPreview;
    QLabel* imgFoto;
    QLabel* lblAviso;
    TBotaoBS* btnTirar;
    TBotaoBS* btnUsar;
    TBotaoBS* btnRepetir;
    TBotaoBS* btnCancelar;
    TCaixasCapturaFoto caixas;

    const QImage& Foto() const { return FFoto; }
    bool Congelado() const { return FCongelado; }
    TWebcam& Camera() const { return *FCam; }

    void LigarCamera(int indice);
    void Tirar();
    void Usar();
    void Repetir();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void AtualizarBotoes();
    int CameraEscolhida() const;

    std::unique_ptr<TWebcam> FCam;
    QImage FFoto;
    bool FCongelado = false;
    bool FEscolheCamera = false;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Dims the window behind, shows the capture modally and, on OK, copies the frame into
// `destino`; True when `destino` then holds a picture.
bool TirarFotoDaCamera(QImage& destino);

} // namespace kalvo
