#pragma once

#include "dfe/codes/KvDFeTipos.h"

#include <QString>

// Process-wide registry of the event-code conversions of each document family: event codes
// repeat across families, so a code is read through the conversion of its family's name.
// Each family's conversion unit registers itself when the program starts.
namespace kalvo {

// Sets `ok` and returns the event type of a code of one family.
using TStrToTpEventoMethod = TKvTipoEvento (*)(bool& ok, const QString& codigo);

struct TStrToTpEventoDFe {
    QString NomeDFe; // upper case
    TStrToTpEventoMethod StrToTpEventoMethod = nullptr;
};

// The first registration of a name (upper-cased) counts; a later one changes nothing.
void RegistrarCodigoParaTipoEventoDFe(TStrToTpEventoMethod conversao, const QString& nomeDFe);

// The conversion of the family named `nomeDFe` (case ignored); teNaoMapeado, with `ok`
// untouched, when no family of that name is registered.
TKvTipoEvento CodigoParaTipoEventoDFe(bool& ok, const QString& codigo, const QString& nomeDFe);
TKvTipoEvento CodigoParaTipoEventoDFe(const QString& codigo, const QString& nomeDFe);

} // namespace kalvo
