/*
 * Holds the settings and the running state that the receipt printer's methods read and change
 * through d. The print path uses the buffer, the tag processor, the dialect and the device in that
 * order, while status reading uses the dialect and the device. The font, alignment and
 * initialisation fields record what has been sent, so code that sends such commands must keep them
 * in step.
 */
#pragma once

// What the receipt printer's units share: its private state.

#include "printing/device/KvDevice.h"
#include "printing/posprinter/KvEscPosHook.h"
#include "printing/posprinter/KvPosBuffer.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/posprinter/KvPosPrinterClass.h"
#include "printing/posprinter/KvPosTradutorDeTags.h"
#include "printing/posprinter/KvTagProcessor.h"

#include <chrono>
#include <memory>
#include <thread>

namespace kalvo {

struct TKvPosPrinter::Dados {
    explicit Dados(TKvPosPrinter& p) : device(std::make_unique<TKvDevice>()), tradutor(p) {}

    std::unique_ptr<TKvDevice> device;
    std::unique_ptr<TKvPosPrinterClass> dialetoProprio;
    // These two are plain pointers and free nothing; only dialetoProprio owns its dialect.
    TKvPosPrinterClass* dialeto = nullptr;
    TKvPosPrinterClass* externo = nullptr;
    TKvPosPrinterModelo modelo = ppTexto;
    TKvTagProcessor processador;
    TKvPosTradutorDeTags tradutor;
    TKvPosBuffer buffer;
    // after the device: freed first, it closes its library while the device still exists
    std::unique_ptr<TKvPosPrinterHook> hook;
    const TKvPosPrinterHookClass* classeDoHook = nullptr;

    TKvPosPaginaCodigo paginaDeCodigo = pc850;
    int colunasFonteNormal = 48;
    quint8 espacoEntreLinhas = 0;
    TKvECFConfigBarras configBarras;
    TKvConfigQRCode configQRCode;
    TKvConfigLogo configLogo;
    TKvConfigGaveta configGaveta;
    TKvConfigModoPagina configModoPagina;
    int linhasEntreCupons = 0;
    bool cortaPapel = true;
    TKvPosTipoCorte tipoCorte = ctTotal;
    int linhasBuffer = 0;
    bool controlePorta = false;
    bool verificarImpressora = false;
    QString arqLog;
    TEventoLinha onGravarLog;
    TEventoLinha onEnviarStringDevice;
    TEventoLinha onEnviarStringDevicePadrao; // restored when an external model is dropped

    bool ativo = false;
    TKvPosFonte fonteStatus{ftNormal};
    TKvPosTipoAlinhamento alinhamento = alEsquerda;
    bool inicializada = false;
    bool modoPagina = false;
    // The capabilities hold -2 until they are asked for and -1 when the port cannot be read;
    // otherwise they hold the number the printer reported, or 0 if it reported none.
    int temGuilhotina = -2;
    int temCheque = -2;
    int temAutenticacao = -2;
    int temMICR = -2;

    // Back to -2, so the next question reads the printer again.
    void EsquecerCapacidades() { temGuilhotina = temCheque = temAutenticacao = temMICR = -2; }
};

namespace posprinter {

inline void Esperar(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace posprinter

} // namespace kalvo
