#pragma once

// What the authorisation, the receipt query and the protocol query do alike with a note once
// the authority answered for it: the processed document and its saving.

#include "nfe/model/KvProcDFe.h"

#include <QString>

namespace kalvo::nfe {

class NotaFiscal;

// The builder of nfeProc: the service version, the national namespace, "nfeProc" and "NFe".
TProcDFe NovoProcNFe(const QString& AVersao);

// The text without a byte-order mark, an XML declaration or the blanks around them.
QString SemDeclaracaoXml(QString AXml);

// XMLOriginal := the nfeProc of the document and the protocol element. When it cannot be built
// the note keeps the XML it has (the signed one), and the log says why: an empty text must
// never take the place of a signed document. True when the nfeProc went in.
bool AnexarNFeProc(NotaFiscal& ANota, const QString& AVersao, const QString& AXmlDocumento, const QString& AXmlProt);

// An authorised note on disk, when the files ask for it: the file it came from is rewritten,
// then the default file is written unless it is that same one.
void GravarNotaProcessada(NotaFiscal& ANota);

} // namespace kalvo::nfe
