#pragma once

#include "sale/uLeitorEtiquetaBalanca.h"

#include <QString>

// What a text typed or scanned on the sale screen's entry line looks like. The sale screen
// logs this beside the search text it really uses; nothing acts on it.
namespace kalvo {

// tpeCodigoBarras is part of the vocabulary; the classifier never gives it.
enum TTipoEntrada {
    tpeVazio,
    tpeInvalido,
    tpeEtiquetaBalanca,
    tpeEan13,
    tpeEan8,
    tpeCodigoBarras,
    tpeCodigoInterno,
    tpeDescricao,
};

struct TEntradaKalvo {
    TTipoEntrada Tipo = tpeVazio;
    QString Bruta;       // the whole entry, trimmed
    QString Nucleo;      // what was classified: the part after the quantity, when there is one
    QString CodigoBusca; // the core, or the PLU of a recognised label
    bool TemMultiplicador = false;
    QString MultiplicadorTexto; // as typed
    TResultadoEtiqueta Etiqueta;

    QString DescricaoTipo() const;
    QString Resumo() const;
};

TEntradaKalvo AnalisarEntrada(const QString& texto, const TLayoutEtiquetaBalanca& layout);
// The layout of the company's scale settings: the first character of the trimmed prefix ("2"
// when blank); model code 3 reads prices, any other weights.
TLayoutEtiquetaBalanca MontarLayoutEtiqueta(int modeloBalanca, const QString& prefixo);

} // namespace kalvo
