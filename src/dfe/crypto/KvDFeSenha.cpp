/*
 * Keeps a password masked under a random key: Definir stores the masked bytes with the key, Valor
 * masks them again to get the password back, and Limpar drops both.
 */
#include "dfe/crypto/KvDFeSenha.h"

#include "dfe/codes/KvDFeAleatorio.h"

namespace kalvo {

QByteArray MascararComChave(const QByteArray& texto, const QByteArray& chave)
{
    if (texto.isEmpty() || chave.isEmpty())
        return texto;
    QByteArray r = texto;
    const qsizetype n = chave.size();
    for (qsizetype i = 0; i < r.size(); ++i) {
        const char k = chave[i % n]; // byte i+1 of the text meets byte ((i+1) mod n) or n
        // Under key byte '5', a '7' (0x37) becomes 0x02, while a '5' stays '5' instead of becoming
        // a zero byte.
        if (r[i] != k)
            r[i] = char(r[i] ^ k);
    }
    return r;
}

bool TSenhaMascarada::Definir(const QByteArray& senha)
{
    if (!FK.isEmpty() && MascararComChave(senha, FK) == FSenha)
        return false;
    FK.clear();
    for (int i = 0; i < 9; ++i)
        FK += char('0' + SortearInteiro(9));
    FSenha = MascararComChave(senha, FK);
    return true;
}

QByteArray TSenhaMascarada::Valor() const
{
    return MascararComChave(FSenha, FK);
}

void TSenhaMascarada::Limpar()
{
    FSenha.clear();
    FK.clear();
}

} // namespace kalvo
