#pragma once

#include <QByteArray>

namespace kalvo {

// The command strings of a printer dialect; each dialect fills them when it is built.
struct TKvPosComandos {
    TKvPosComandos() { Clear(); }
    // Empties every command but the line feed (10) and the form feed (12).
    void Clear();

    QByteArray Zera; // printer reset
    QByteArray EspacoEntreLinhas; // spacing prefix; the argument byte follows it
    QByteArray EspacoEntreLinhasPadrao;
    QByteArray LigaNegrito;
    QByteArray DesligaNegrito;
    QByteArray LigaExpandido;
    QByteArray DesligaExpandido;
    QByteArray LigaAlturaDupla;
    QByteArray DesligaAlturaDupla;
    QByteArray LigaSublinhado;
    QByteArray DesligaSublinhado;
    QByteArray LigaItalico;
    QByteArray DesligaItalico;
    QByteArray LigaCondensado;
    QByteArray DesligaCondensado;
    QByteArray LigaInvertido;
    QByteArray DesligaInvertido;
    QByteArray FonteNormal;
    QByteArray FonteA;
    QByteArray FonteB;
    QByteArray AlinhadoEsquerda;
    QByteArray AlinhadoDireita;
    QByteArray AlinhadoCentro;
    QByteArray Beep;
    QByteArray CorteTotal;
    QByteArray CorteParcial;
    QByteArray PuloDeLinha;
    QByteArray PuloDePagina;
    QByteArray LigaModoPagina;
    QByteArray DesligaModoPagina;
    QByteArray ImprimePagina;
};

} // namespace kalvo
