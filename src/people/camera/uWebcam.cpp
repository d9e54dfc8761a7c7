/*
 * Gives the rest of the program a webcam that reports failures by result and not by exception:
 * what the camera throws as std::exception is logged and becomes false, an empty list or a failure
 * code. Iniciar stops what was running, starts the chosen input and sets FAtiva; Capturar works
 * only while FAtiva holds, and Parar ends it. LigacoesWebcam decides which ICamera is created.
 */
#include "people/camera/uWebcam.h"

#include "base/Excecoes.h"
#include "log/uLogOperacao.h"
#include "people/camera/uCameraQt.h"

namespace kalvo {

namespace {
const QString kArea = QStringLiteral("Webcam");

TFalhaWebcam FalhaDoErro(TErroCamera e)
{
    switch (e) {
    case TErroCamera::Nenhum:
        return fwNenhuma;
    case TErroCamera::SemDispositivo:
        return fwSemDispositivo;
    case TErroCamera::EmUso:
        return fwEmUso;
    case TErroCamera::SemImagem:
        return fwSemPreview;
    case TErroCamera::Outro:
        break;
    }
    return fwFalhaGeral;
}
} // namespace

// One shared object, created on first use, so a replacement Criar set here applies to each camera
// created afterwards.
TLigacoesWebcam& LigacoesWebcam()
{
    static TLigacoesWebcam ligacoes;
    return ligacoes;
}

std::unique_ptr<ICamera> CriarCamera()
{
    if (const auto& criar = LigacoesWebcam().Criar)
        return criar();
    return CriarCameraQt();
}

TWebcam::TWebcam() = default;

TWebcam::~TWebcam()
{
    Parar();
}

// Asks a temporary camera object, so a camera already running in some TWebcam is not touched.
bool TWebcam::Disponivel()
{
    try {
        return !CriarCamera()->Dispositivos().isEmpty();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("verificar disponibilidade"), MensagemDaExcecao(e));
        return false;
    }
}

// Keeps one entry per input, in order, because the position in this list is the index Iniciar
// expects. A blank name is therefore numbered, not dropped: a nameless second input becomes
// "Câmera 2".
void TWebcam::Listar(QStringList& aLista)
{
    aLista.clear();
    try {
        const QStringList nomes = CriarCamera()->Dispositivos();
        for (int i = 0; i < nomes.size(); ++i)
            aLista << (nomes[i].trimmed().isEmpty() ? QStringLiteral("Câmera %1").arg(i + 1) : nomes[i]);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("listar dispositivos"), MensagemDaExcecao(e));
    }
}

QString TWebcam::TextoDaFalha(TFalhaWebcam aFalha)
{
    switch (aFalha) {
    case fwSemDispositivo:
        return QStringLiteral("Nenhuma câmera foi encontrada neste computador.");
    case fwEmUso:
        return QStringLiteral("A câmera está sendo usada por outro programa. Feche o programa que está com ela "
                              "(chamada de vídeo, por exemplo) e tente de novo.");
    case fwSemPreview:
        return QStringLiteral("A câmera foi encontrada, mas o sistema não conseguiu exibir a imagem dela.");
    case fwFalhaGeral:
        return QStringLiteral("Não foi possível ligar a câmera.");
    case fwNenhuma:
        break;
    }
    return {};
}

bool TWebcam::Iniciar(int aDispositivo, std::function<void(const QImage&)> aoQuadro)
{
    FFalha = fwFalhaGeral;
    Parar();
    try {
        // Created on the first start and kept for later ones, so changing LigacoesWebcam
        // afterwards does not affect this object.
        if (!FCamera)
            FCamera = CriarCamera();
        QString detalhe;
        const TErroCamera erro = FCamera->Ligar(aDispositivo, std::move(aoQuadro), detalhe);
        FFalha = FalhaDoErro(erro);
        if (erro == TErroCamera::Nenhum) {
            FDispositivo = aDispositivo;
            FAtiva = true;
            LogInfo(kArea, QStringLiteral("camera ligada"), QStringLiteral("dispositivo %1").arg(aDispositivo));
            return true;
        }
        if (!detalhe.isEmpty())
            LogErro(kArea, QStringLiteral("ligar camera"), detalhe);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("ligar camera"), MensagemDaExcecao(e));
        FFalha = fwFalhaGeral;
        // An exception may leave the camera partly started, so it is switched off before the
        // failure is reported.
        if (FCamera)
            FCamera->Desligar();
    }
    LogAviso(kArea, QStringLiteral("camera nao ligou"), TextoDaFalha(FFalha));
    return false;
}

// Leaves aDestino untouched when there is no active camera or no frame. The conversion gives
// callers the same RGB888 format whatever the camera delivers.
bool TWebcam::Capturar(QImage& aDestino)
{
    if (!FAtiva || !FCamera)
        return false;
    const QImage quadro = FCamera->Quadro();
    if (quadro.isNull())
        return false;
    aDestino = quadro.convertToFormat(QImage::Format_RGB888);
    return !aDestino.isNull();
}

// Can be called repeatedly. FAtiva drops before the camera is touched, so the object counts as
// stopped even if Desligar throws, and the log line is written only if it had been running.
void TWebcam::Parar()
{
    const bool estava = FAtiva;
    FAtiva = false;
    if (FCamera) {
        try {
            FCamera->Desligar();
        } catch (const std::exception& e) {
            LogErro(kArea, QStringLiteral("desligar camera"), MensagemDaExcecao(e));
        }
    }
    if (estava)
        LogInfo(kArea, QStringLiteral("camera desligada"));
}

} // namespace kalvo
