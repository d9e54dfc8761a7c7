#pragma once

#include <QString>
#include <QtGlobal>

namespace kalvo {

// A program version of four 16-bit parts. The build never takes part in a comparison: 1.2.3.4
// and 1.2.3.9 are the same version.
struct TVersao {
    quint16 Maior = 0;
    quint16 Menor = 0;
    quint16 Correcao = 0;
    quint16 Build = 0;

    // "v1.4.2.17", "1.4" ...: one leading "v" dropped, up to four parts, each clamped to 65535;
    // unreadable or missing parts are 0.
    static TVersao DoTexto(const QString& aTexto);
    // The version embedded in an executable; all zero when it has none or cannot be read.
    static TVersao DoArquivo(const QString& aArquivo);

    QString Texto() const;    // "%d.%d.%d"
    QString Completa() const; // "%d.%d.%d.%d"
    bool Vazia() const { return Maior == 0 && Menor == 0 && Correcao == 0; }
    // Below 0, equal 0, above 0, over the first three parts.
    int Compare(const TVersao& aOutra) const;
};

} // namespace kalvo
