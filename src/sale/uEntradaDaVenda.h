#pragma once

#include <QChar>
#include <QString>

// The sale screen's entry line without its widgets: the search text of an entry, which keys
// each field takes, and where Enter goes. The three selling pages share all of it.
namespace kalvo {

// The keys as the fields receive them.
inline constexpr QChar kTeclaBackspace = QChar(8);
inline constexpr QChar kTeclaTab = QChar(9);
inline constexpr QChar kTeclaEnter = QChar(13);
inline constexpr QChar kTeclaEsc = QChar(27);

struct TBuscaDaEntrada {
    QString vPesquisa; // what is looked up: the part after the first "*", at most 1000 characters
    int vPosicao = 1;  // 1 + the position of the first "*" in the trimmed entry (1 without one)
};
TBuscaDaEntrada TextoDeBusca(const QString& textoDoCampo);

// The number typed before the first "*" (1 when it is not a number); nothing without a "*"
// in position 2 or later, so the page's quantity field holds.
bool TemQuantidadeNaEntrada(const QString& entrada);
double QuantidadeDaEntrada(const QString& entrada);
// The text before the first "*" when it is no number ("abc" of "abc*7891234567895"): the
// entry is refused rather than sold as one. Empty when the entry has no such text.
QString QuantidadeIlegivelDaEntrada(const QString& entrada);

// What a key on a product field does.
enum TDestinoTecla {
    dtEntra,    // goes into the field unchanged
    dtEngolida, // never reaches the field
    dtEnter,    // runs the Enter flow
};
// A field whose text begins with "*" takes only editing keys and "1" to "9", and Enter does
// nothing there (a quantity can follow a leading "*", never a zero).
TDestinoTecla FiltrarTeclaProduto(const QString& textoDoCampo, QChar tecla, bool somenteLeitura);
bool TeclaAceitaNaQuantidade(QChar tecla); // editing keys, "," and digits
bool TeclaAceitaNoPreco(QChar tecla);      // and "." too

// Where Enter goes once the key filter let it run.
enum TPassoDoEnter {
    peBuscar,    // the search text is looked up
    pePagamento, // a blank entry line hands the sale to payment, as F7 does
    peSemBusca,  // nothing to look up ("3*"): neither a lookup nor the payment
};
TPassoDoEnter PassoDoEnter(const QString& textoDoCampo);

// The log line of the classifier run beside the search text the line really uses, from the
// company's MODELO_BALANCA and PREFIXO_BALANCA; it never fails.
QString RegistroDaSombra(const QString& textoDoCampo, int modeloBalanca, const QString& prefixoBalanca,
                         const QString& vPesquisa) noexcept;

} // namespace kalvo
