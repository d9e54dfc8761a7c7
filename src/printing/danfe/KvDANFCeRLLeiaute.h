#pragma once

// The DANFCE's sections laid out on paper: A4 pages, or a roll as tall as its content.

#include "platform/report/LayoutRelatorio.h"
#include "platform/report/RelatorioPreparado.h"

#include <QImage>

namespace kalvo::danfe {

struct TSecoesDANFCe;

struct TPapelDANFCe {
    double largura = 210;
    double altura = 297; // 0: continuous, one page as tall as the receipt
    double margemEsquerda = 0, margemDireita = 0, margemSuperior = 0, margemInferior = 0;
    bool itemEmUmaLinha = true; // a row of columns; otherwise the description, then the values
    TFonteLayout fonteItens;
};

// Logo and emitter side by side, the QR code beside consumer and identification; items that
// do not fit go on to further pages, which repeat the items' heading.
TRelatorioPreparado DesenharDANFCe(const TSecoesDANFCe& secoes, const TPapelDANFCe& papel, const QImage& logo);

} // namespace kalvo::danfe
