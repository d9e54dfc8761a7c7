#pragma once

// The bank's own boleto PDF, fetched from the link its answer gave.

#include <QString>

namespace kalvo {

struct TKvTemposPdf {
    int conexaoMs = 15000;
    int respostaMs = 30000;
    QString arquivoCA; // trusted besides the system's roots
};

// GET of url, following at most five redirects and only to https; a status other than 200, or
// content that is not a PDF, raises Exception and writes nothing. Otherwise the folder of
// arquivo is created when missing and the PDF saved there.
void BaixarPdfDoBoleto(const QString& url, const QString& arquivo, const TKvTemposPdf& tempos = {});

} // namespace kalvo
