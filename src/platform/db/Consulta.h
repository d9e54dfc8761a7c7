#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <memory>
#include <vector>

namespace kalvo::db {

class Transacao;

// A value read from a column, kept after the statement is gone.
class Valor {
public:
    enum class Tipo { Nulo, Inteiro, Decimal, Real, Texto, Bytes, Data, Hora, DataHora, Logico };

    Valor() = default;
    static Valor inteiro(qint64 v);
    static Valor decimal(qint64 escalado, int escala); // escala: negative exponent, -2 means cents
    static Valor real(double v);
    static Valor texto(QString v);
    static Valor bytes(QByteArray v);
    static Valor data(QDate v);
    static Valor hora(QTime v);
    static Valor dataHora(QDateTime v);
    static Valor logico(bool v);

    Tipo tipo() const noexcept { return tipo_; }
    bool nulo() const noexcept { return tipo_ == Tipo::Nulo; }

    QString comoTexto() const;   // null gives an empty text
    qint64 comoInteiro() const;  // null gives 0; text must be a number
    double comoReal() const;
    QByteArray comoBytes() const;
    QDate comoData() const;
    QDateTime comoDataHora() const;
    bool comoLogico() const;
    qint64 escalado() const noexcept { return i_; } // raw value of a decimal
    int escala() const noexcept { return escala_; }

private:
    Tipo tipo_ = Tipo::Nulo;
    qint64 i_ = 0;
    int escala_ = 0;
    double r_ = 0;
    QString s_;
    QByteArray b_;
    QDateTime dt_;
};

// A parameterised statement. Parameters are ":NAME" markers (or "?" positional);
// values are bound by name or position and converted to what the statement expects.
class Consulta {
public:
    enum class Modo { Parametros, Bruto }; // Bruto: the text goes as it is (PSQL bodies)

    Consulta(Transacao& transacao, const QString& sql, Modo modo = Modo::Parametros);
    ~Consulta();
    Consulta(const Consulta&) = delete;
    Consulta& operator=(const Consulta&) = delete;

    // Binds a value to every marker of that name. Throws on an unknown name.
    Consulta& param(const QString& nome, const QVariant& valor);
    Consulta& paramDecimal(const QString& nome, qint64 escalado, int escala);
    Consulta& param(int posicao, const QVariant& valor); // from 0

    // Runs it; rows of a select (or of RETURNING) are fetched into memory.
    // Every marker must have been bound.
    void executar();

    int quantidadeDeLinhas() const noexcept;
    bool vazia() const noexcept { return quantidadeDeLinhas() == 0; }
    const std::vector<Valor>& linha(int i) const;
    // Current row cursor over the fetched rows.
    bool eof() const noexcept;
    void proximo() noexcept;
    const Valor& campo(const QString& nome) const;
    const Valor& campo(int coluna) const;
    int indiceDoCampo(const QString& nome) const; // -1 when absent
    QStringList nomesDosCampos() const;
    qint64 linhasAfetadas() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo::db
