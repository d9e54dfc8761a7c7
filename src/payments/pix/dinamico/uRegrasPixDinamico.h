#pragma once

#include "base/Currency.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// The dynamic PIX window's rules that need neither a database nor a provider: the typed
// value, its key filter, the money texts and the PIX receipt.
namespace kalvo::pix {

// Only digits, ",", ".", backspace and Enter reach the value field.
bool TeclaAceitaNoValor(QChar c);

// A typed value refused: the dialog's title and text.
struct TRecusaDoValor {
    QString titulo, texto;
};
// Every "." and "," is the decimal comma ("1.30" and "1,30" are the same; "1.234,56" is not a
// number). The refusal, in the window's order, or nullopt with the value in `valor`.
std::optional<TRecusaDoValor> RecusaDoValor(const QString& texto, Currency restante, Currency& valor);

// "R$ 1.234,56" and "1234,56" (the field's text).
QString MoedaPix(Currency valor);
QString ValorDoCampoPix(Currency valor);

struct TComprovantePix {
    QString Fantasia, Razao, Cnpj;
    QString Psp, TxId, E2EId;
    qint64 Codigo = 0; // the sale, or the service order
    bool ModoOS = false;
    Currency Valor;
    QDateTime Quando;
};
// The receipt in the printer's tag language; the data fields cannot trigger a tag.
QStringList LinhasDoComprovantePix(const TComprovantePix& c);

} // namespace kalvo::pix
