#pragma once

#include "base/Currency.h"
#include "platform/report/RelatorioPreparado.h"

#include <QString>
#include <optional>

// The printout of a PIX window's QR code, "Relatorio\RelQrCodePix.fr3", over our layouts:
// its variables and its picture "pctQrCode".
namespace kalvo {

class ICatalogoImpressoras;

struct TDadosQrCodePix {
    QString Empresa, Razao, Cnpj; // EMPRESA.FANTASIA, RAZAO, CNPJ
    QString TxId, BRCode;
    Currency Valor;
    QString ArquivoPng; // the saved QR picture; none when it is not there
};

// EMPRESA, RAZAO, CNPJ, COD_PIX, CHAVECC and VALOR; nullopt for any other name.
std::optional<QString> ValorDoRelQrCodePix(const TDadosQrCodePix& dados, const QString& nome);

// The layout filled; report errors go through.
TRelatorioPreparado PrepararRelQrCodePix(const TDadosQrCodePix& dados);

struct TImpressaoQrCodePix {
    bool Previa = false; // IMPRIME_PREVIEW "S": the caller shows Relatorio on Impressora
    QString Impressora;  // the terminal's PORTA
    TRelatorioPreparado Relatorio;
};
// Prepared, then printed once on the terminal's PORTA without a dialog unless the terminal
// previews. Report and printer errors go through.
TImpressaoQrCodePix ImprimirRelQrCodePix(const TDadosQrCodePix& dados, const ICatalogoImpressoras& catalogo);

} // namespace kalvo
