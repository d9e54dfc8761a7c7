#pragma once

// What the printouts drawn by our report layer share on their way out.

#include <functional>

class QIODevice;
class QString;

namespace kalvo {
struct TRelatorioPreparado;
class ICatalogoImpressoras;
} // namespace kalvo

namespace kalvo::danfe {

// Every copy one after the other: a queue that cannot make copies still gets them all.
TRelatorioPreparado Copias(const TRelatorioPreparado& rel, int copias);
// The PDF of the pages into the stream given.
void GravarNoStream(const TRelatorioPreparado& rel, QIODevice* destino);
// The status pop-up around the work, when asked for and bound.
void ComStatus(bool mostrar, const QString& texto, const std::function<void()>& trabalho);
// The queue named, else the catalogue's default; empty when there is none.
QString FilaDaImpressora(const QString& impressora, const ICatalogoImpressoras& catalogo);
// To the queue named (the system's default when empty), or to the preview when asked for and bound,
// which chooses its own queue. Printing at once without any queue: TextoSemImpressora.
void ImprimirOuPrevia(const TRelatorioPreparado& rel, const QString& impressora, bool previa, int copias,
                      const ICatalogoImpressoras& catalogo);

} // namespace kalvo::danfe
