#pragma once

#include <QChar>
#include <QString>

namespace kalvo {

// Kinds of the TEF's field prompt, in the prompt's order.
enum TTipoCampo { tcoString, tcoNumeric, tcoCurrency, tcoAlfa, tcoAlfaNum, tcoDecimal };

// The prompt's rules, free of the screen.
namespace campotef {

// "@" placeholders are kept as "*".
QString NormalizarMascara(const QString& mascara);
int PosicoesDaMascara(const QString& mascara);

// The character as typed for the kind (letters upper-cased where the kind does), or a null
// QChar when the kind refuses it.
QChar FiltrarCaractere(TTipoCampo tipo, QChar c);

bool EhValor(TTipoCampo tipo); // money and decimal: typed as cents
// The digits as cents: "R$ 1.234,56" for money, "1234,56" for decimal.
QString FormatarValor(TTipoCampo tipo, const QString& texto);
// The typed characters laid on the mask (each "*" takes the next one; literals copied) until they
// run out.
QString AplicarMascara(const QString& mascara, const QString& texto);
// The typed characters without the mask's literals.
QString SemLiterais(const QString& mascara, const QString& texto);
// What the prompt answers for the text of its edit: cents as "12.34" for values, the text
// without the mask's literals, or the text as typed.
QString Resposta(TTipoCampo tipo, const QString& mascara, const QString& texto);

// The field kind of a TEF prompt from its capture mask and entry kind.
struct TTipoDoPrompt {
    TTipoCampo tipo;
    bool somenteLeitura;
};
TTipoDoPrompt TipoDoPrompt(const QString& mascara, int tipoDeEntrada); // a TKvTEFAPITipoEntrada

} // namespace campotef
} // namespace kalvo
