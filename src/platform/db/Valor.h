#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

namespace kalvo::db {

// The kind of a column as the program sees it.
enum class TipoCampo { Texto, Inteiro, Decimal, Real, Logico, Data, Hora, DataHora, Bytes, Memo };

// A value read from a column, kept after the statement is gone.
class Valor {
public:
    enum class Tipo { Nulo, Inteiro, Decimal, Real, Texto, Bytes, Data, Hora, DataHora, Logico };

    Valor() = default;
    static Valor inteiro(qint64 v);
    static Valor decimal(qint64 escalado, int escala); // escala: negative exponent, -2 means cents
    static Valor moeda(Currency v);                    // a decimal of four places
    static Valor real(double v);
    static Valor texto(QString v);
    static Valor bytes(QByteArray v);
    static Valor data(QDate v);
    static Valor hora(QTime v);
    static Valor dataHora(QDateTime v);
    static Valor logico(bool v);
    // A QVariant taken as it is (an invalid or null one gives null).
    static Valor deVariant(const QVariant& v);

    Tipo tipo() const noexcept { return tipo_; }
    bool nulo() const noexcept { return tipo_ == Tipo::Nulo; }

    QString comoTexto() const;   // null gives an empty text
    qint64 comoInteiro() const;  // null gives 0; text must be a number
    double comoReal() const;
    Currency comoMoeda() const;  // NUMERIC columns exactly; null gives 0
    QByteArray comoBytes() const;
    QDate comoData() const;
    QTime comoHora() const;
    QDateTime comoDataHora() const;
    bool comoLogico() const;
    QVariant comoVariant() const; // decimals become double: for display only
    qint64 escalado() const noexcept { return i_; } // raw value of a decimal
    int escala() const noexcept { return escala_; }

    // Same kind and same value (decimals compared by value, whatever their scale).
    friend bool operator==(const Valor& a, const Valor& b);

private:
    Tipo tipo_ = Tipo::Nulo;
    qint64 i_ = 0;
    int escala_ = 0;
    double r_ = 0;
    QString s_;
    QByteArray b_;
    QDateTime dt_;
};

// Converts a value given by a caller to what a column of that kind holds; throws
// ErroUsoBanco naming the column when it does not fit. Text for numbers is pt-BR.
Valor ConverterPara(const QVariant& v, TipoCampo tipo, int escala, const QString& nomeDoCampo);

} // namespace kalvo::db
