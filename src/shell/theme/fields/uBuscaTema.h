#pragma once

class QString;

// Text as the kit's searches compare it: lower case, without the accents of Portuguese.
namespace kalvo {

// Lower case (locale aware), then each of "áàâãäéèêëíìîïóòôõöúùûüçñ" becomes the plain letter
// at the same place in "aaaaaeeeeiiiiooooouuuucn".
QString NormalizarBusca(const QString& texto);

// Whether the text begins with the prefix, ignoring case and accents.
bool ComecaComSemAcento(const QString& texto, const QString& prefixo);

} // namespace kalvo
