#pragma once

#include <QString>

class QFont;
class QPainter;
class QPrinter;

// A prepared report drawn with QPainter: to a PDF file, to a printer, or onto a preview.
// Everything is drawn in units of 1/1200 inch, the resolution fonts are measured at, so the
// preview, the PDF and the printer break lines in the same places.
namespace kalvo {

class ICatalogoImpressoras;
struct TFonteLayout;
struct TPaginaPreparada;
struct TRelatorioPreparado;

constexpr double ResolucaoDoDesenho = 1200; // dots per inch
constexpr double PontosPorMmDoDesenho = ResolucaoDoDesenho / 25.4;

// The font as drawn: pixel size at the drawing resolution.
QFont FonteDoDesenho(const TFonteLayout& fonte);

// Draws the page with its top left corner at the painter's origin, 1 mm = pontosPorMm
// device pixels.
void DesenharPagina(QPainter& pintor, const TPaginaPreparada& pagina, double pontosPorMm);

// Writes every page, each in its own size, replacing an older file. Throws ERelatorio when
// the file cannot be written.
void GravarPdf(const TRelatorioPreparado& relatorio, const QString& caminho);

// Prints on a printer already pointed at its queue (or at a PDF file), without a dialog.
void Imprimir(const TRelatorioPreparado& relatorio, QPrinter& impressora, int copias = 1);

// What a print without any queue tells the operator, with where the terminal's printer is set.
QString TextoSemImpressora();

// Prints on the named queue of the catalogue, without a dialog; throws ERelatorio
// ("Impressora não disponível: X") when the queue is not ready, TextoSemImpressora without a name.
void ImprimirNaImpressora(const TRelatorioPreparado& relatorio, const QString& impressora, int copias,
                          const ICatalogoImpressoras& catalogo);

} // namespace kalvo
