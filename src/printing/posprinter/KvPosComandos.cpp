/*
 * Brings a command set to its starting state, which the constructor relies on before a dialect
 * fills in its own commands.
 */
#include "printing/posprinter/KvPosComandos.h"

namespace kalvo {

void TKvPosComandos::Clear()
{
    // A command added to the struct must be added here too, or Clear would leave its old bytes in
    // place.
    for (QByteArray* c : {&Zera, &EspacoEntreLinhas, &EspacoEntreLinhasPadrao, &LigaNegrito, &DesligaNegrito,
                          &LigaExpandido, &DesligaExpandido, &LigaAlturaDupla, &DesligaAlturaDupla, &LigaSublinhado,
                          &DesligaSublinhado, &LigaItalico, &DesligaItalico, &LigaCondensado, &DesligaCondensado,
                          &LigaInvertido, &DesligaInvertido, &FonteNormal, &FonteA, &FonteB, &AlinhadoEsquerda,
                          &AlinhadoDireita, &AlinhadoCentro, &Beep, &CorteTotal, &CorteParcial, &LigaModoPagina,
                          &DesligaModoPagina, &ImprimePagina})
        c->clear();
    PuloDeLinha = QByteArray(1, '\n');
    PuloDePagina = QByteArray(1, '\f');
}

} // namespace kalvo
