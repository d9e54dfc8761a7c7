#pragma once

// Fills a CF-e from INI text. The keys are the CF-e XML tag names; older descriptive names are
// read after them, so texts written elsewhere still load.

#include <QString>
#include <QStringList>

namespace kalvo::cfe {

class TCFe;

// What the argument of TCFe::LoadFromIni is taken for.
enum class TOrigemIni { oiTexto, oiArquivo, oiInvalida };
// INI content when it holds "[", "]" and "="; a file name when it can be one (not empty, not
// XML or JSON text, at most 254 characters); anything else is refused.
TOrigemIni OrigemDoIni(const QString& IniArquivoOuString);

// The lines of the INI: the text itself or the file it names. Raises "Arquivo: %s não
// encontrado." for a file that does not exist and "String INI informada não é válida." for an
// argument that is neither.
QStringList LinhasDoIniCFe(const QString& IniArquivoOuString);

// Reads the sections into the document without clearing it: header keys that are absent keep
// the document's values; items, payment means and observations are appended. A date or time
// that does not read raises.
void LerCFeIni(TCFe& CFe, const QStringList& linhas);

} // namespace kalvo::cfe
