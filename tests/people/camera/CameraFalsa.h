#pragma once

// A camera for the tests: the inputs it is given, each with the failure it answers and the
// colour of its frames; it records which input ran and when it was stopped.
#include "people/camera/uCamera.h"

#include <QColor>
#include <QList>
#include <memory>

namespace kalvo::teste {

struct EntradaFalsa {
    QString nome;
    TErroCamera erro = TErroCamera::Nenhum;
    QColor cor = Qt::red;
    bool semQuadro = false; // starts but its frame cannot be read
};

struct EstadoDaCameraFalsa {
    QList<EntradaFalsa> entradas;
    QList<int> ligadas;
    int desligadas = 0;
    int ligadaAgora = -1;
};

class CameraFalsa : public ICamera {
public:
    explicit CameraFalsa(std::shared_ptr<EstadoDaCameraFalsa> estado) : estado_(std::move(estado)) {}
    QStringList Dispositivos() override
    {
        QStringList r;
        for (const EntradaFalsa& e : estado_->entradas)
            r << e.nome;
        return r;
    }
    TErroCamera Ligar(int indice, std::function<void(const QImage&)> aoQuadro, QString& detalhe) override
    {
        if (indice < 0 || indice >= estado_->entradas.size())
            return TErroCamera::SemDispositivo;
        const EntradaFalsa& e = estado_->entradas[indice];
        if (e.erro != TErroCamera::Nenhum) {
            detalhe = QStringLiteral("falha roteirizada");
            return e.erro;
        }
        estado_->ligadas << indice;
        estado_->ligadaAgora = indice;
        if (!e.semQuadro) {
            quadro_ = QImage(640, 480, QImage::Format_RGB32);
            quadro_.fill(e.cor);
        }
        if (aoQuadro && !quadro_.isNull())
            aoQuadro(quadro_);
        return TErroCamera::Nenhum;
    }
    QImage Quadro() const override { return quadro_; }
    void Desligar() override
    {
        if (estado_->ligadaAgora >= 0)
            ++estado_->desligadas;
        estado_->ligadaAgora = -1;
        quadro_ = QImage();
    }

private:
    std::shared_ptr<EstadoDaCameraFalsa> estado_;
    QImage quadro_;
};

// Binds the fake for the test's life.
struct CamerasFalsas {
    std::shared_ptr<EstadoDaCameraFalsa> estado = std::make_shared<EstadoDaCameraFalsa>();
    CamerasFalsas()
    {
        LigacoesWebcam().Criar = [e = estado] { return std::make_unique<CameraFalsa>(e); };
    }
    ~CamerasFalsas() { LigacoesWebcam().Criar = nullptr; }
};

} // namespace kalvo::teste
