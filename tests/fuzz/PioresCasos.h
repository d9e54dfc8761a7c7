#pragma once

// The worst inputs a reader of outside input meets, built from a good one: the text cut short at
// several places, a value nested far deeper than any document, a number no field can hold.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace kalvo::teste {

// The text cut after a quarter, half, three quarters and all but its last character.
inline QList<QString> Cortes(const QString& inteiro)
{
    QList<QString> r;
    for (const qsizetype n : {inteiro.size() / 4, inteiro.size() / 2, inteiro.size() * 3 / 4, inteiro.size() - 1})
        if (n > 0 && !r.contains(inteiro.left(n)))
            r << inteiro.left(n);
    return r;
}

inline QString Repetido(const QString& texto, int vezes)
{
    QString r;
    r.reserve(texto.size() * vezes);
    for (int i = 0; i < vezes; ++i)
        r += texto;
    return r;
}

// `miolo` inside `niveis` levels of abre ... fecha.
inline QString Aninhado(const QString& abre, const QString& fecha, int niveis, const QString& miolo = {})
{
    return Repetido(abre, niveis) + miolo + Repetido(fecha, niveis);
}

// Far past 64-bit integers and the money type alike.
inline const QString NumeroEnorme = QStringLiteral("99999999999999999999999999999");

// A corpus file of a fuzz target, the seeds being the tests' own documents.
inline QByteArray Semente(const QString& alvo, const QString& arquivo)
{
    QFile f(QStringLiteral(KALVO_CORPUS_FUZZ) + u'/' + alvo + u'/' + arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace kalvo::teste
