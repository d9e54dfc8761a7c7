#pragma once

#include <QByteArray>

namespace kalvo {

// Byte i of the text (from 1) is combined with byte ((i mod n), or n when that is 0) of the
// n-byte key: their exclusive or when they differ, the byte itself when they are equal. An
// empty text or key leaves the text as it is. Masking again with the same key restores any
// text without zero bytes.
QByteArray MascararComChave(const QByteArray& texto, const QByteArray& chave);

// A password kept masked in memory, so that it does not sit in clear in the objects that
// carry it to the certificate back ends.
class TSenhaMascarada {
public:
    // False when the value is the one already kept (nothing changes, the key stays); otherwise
    // a new key of nine random digits masks it and the answer is true.
    bool Definir(const QByteArray& senha);
    QByteArray Valor() const;
    void Limpar();

private:
    QByteArray FSenha;
    QByteArray FK;
};

} // namespace kalvo
