#pragma once

// What the printouts drawn by our report layer share on their way out.

class QIODevice;

namespace kalvo {
struct TRelatorioPreparado;
}

namespace kalvo::danfe {

// Every copy one after the other: a queue that cannot make copies still gets them all.
TRelatorioPreparado Copias(const TRelatorioPreparado& rel, int copias);
// The PDF of the pages into the stream given.
void GravarNoStream(const TRelatorioPreparado& rel, QIODevice* destino);

} // namespace kalvo::danfe
