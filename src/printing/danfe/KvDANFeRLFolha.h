#pragma once

// What the A4 DANFE layouts draw with: framed fields with a small label and their value, lines,
// section titles and text wrapped to a width, measured as the drawing measures it (fonts need a
// QGuiApplication). Every text is plain: nothing in a value is read as markup.

#include "platform/report/RelatorioPreparado.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace kalvo::danfe {

// The layouts' literal texts are UTF-8.
inline QString U(const char* t)
{
    return QString::fromUtf8(t);
}

// Noto Sans stands in for the DANFE's sans-serif.
TFonteLayout Fonte(double pontos, bool negrito = false);
double AlturaDaLinha(const TFonteLayout& fonte);                        // mm
double LarguraDoTexto(const QString& texto, const TFonteLayout& fonte); // mm
// Smaller, down to `minimo` points, until the text fits the width.
TFonteLayout Caber(const QString& texto, TFonteLayout fonte, double largura, double minimo = 4.5);
// Word-wrapped to the width; the text's own line breaks (CR LF or LF) stay, and a word wider
// than the width is cut where it no longer fits. An empty text is no line.
QStringList QuebrarTexto(const QString& texto, const TFonteLayout& fonte, double largura);

// Texts of the fields, labels and titles.
struct TFontes {
    TFonteLayout rotulo = Fonte(5);
    TFonteLayout valor = Fonte(7.5);
    TFonteLayout valorNegrito = Fonte(7.5, true);
    TFonteLayout titulo = Fonte(6, true);
    TFonteLayout item = Fonte(6.5);
};

class TFolha {
public:
    explicit TFolha(TPaginaPreparada& pagina) : p_(pagina) {}

    TPaginaPreparada& Pagina() { return p_; }
    const TFontes& Fontes() const { return f_; }

    void Linha(QPointF de, QPointF ate, double espessura = 0.2);
    void Tracejada(QPointF de, QPointF ate);
    void Moldura(const QRectF& r, double espessura = 0.2);
    // One line from the box's top, shrunk to fit its width.
    void Texto(const QString& objeto, const QRectF& r, const QString& texto, const TFonteLayout& fonte,
               TAlinhamentoTexto alinhamento = TAlinhamentoTexto::Esquerda, const QColor& cor = Qt::black);
    // Lines one under the other from the top of the box, while they fit its height (all when it
    // is 0); the count drawn.
    int Linhas(const QString& objeto, const QRectF& r, const QStringList& linhas, const TFonteLayout& fonte,
               TAlinhamentoTexto alinhamento = TAlinhamentoTexto::Esquerda);
    // A framed field: the label small at its top, the value below it on one line.
    void Campo(const QString& objeto, const QRectF& r, const QString& rotulo, const QString& valor,
               TAlinhamentoTexto alinhamento = TAlinhamentoTexto::Esquerda, bool negrito = false);
    // The title of a section, just above its boxes; the height it takes.
    double Titulo(const QString& texto, double x, double y, double largura);
    void Imagem(const QRectF& r, const QImage& imagem);
    void Barras(const QRectF& r, const QString& digitos);

    static constexpr double kAlturaCampo = 7; // mm, label and one value line
    static constexpr double kAlturaTitulo = 3.4;
    static constexpr double kRecuo = 0.7; // text inside a frame
    static constexpr double kLarguraA4 = 210;
    static constexpr double kAlturaA4 = 297;

private:
    TPaginaPreparada& p_;
    TFontes f_;
};

} // namespace kalvo::danfe
