#pragma once

#include "platform/report/CodigoDeBarras.h"
#include "platform/report/LayoutRelatorio.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

// A prepared report: its pages with every text, line and picture in place, in millimetres
// from the page's top left corner. What the tests read and what every output draws.
namespace kalvo {

struct TTextoPreparado {
    QString objeto; // the layout object it came from
    QRectF caixa;
    QString texto;
    TFonteLayout fonte;
    TAlinhamentoTexto alinhamento = TAlinhamentoTexto::Esquerda;
    bool quebrar = false;
    QColor cor = Qt::black;
};

struct TLinhaPreparada {
    QLineF linha;
    double espessura = 0.2;
};

struct TImagemPreparada {
    QRectF caixa;
    QImage imagem;
};

// The bars fill the box from side to side; the quiet zone is the white left around it.
struct TCodigoBarrasPreparado {
    QRectF caixa;
    TSimbologia simbologia = TSimbologia::Code128C;
    QString dados;
};

struct TPaginaPreparada {
    QSizeF tamanho; // mm
    std::vector<TTextoPreparado> textos;
    std::vector<TLinhaPreparada> linhas;
    std::vector<TImagemPreparada> imagens;
    std::vector<TCodigoBarrasPreparado> codigosDeBarras;
};

struct TRelatorioPreparado {
    QString nome; // the layout's
    // Every copy the layout asks for is here, one after the other.
    std::vector<TPaginaPreparada> paginas;

    // The texts of a page in the order they were placed.
    QStringList Textos(size_t pagina) const;
};

} // namespace kalvo
