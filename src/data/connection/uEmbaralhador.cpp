#include "data/connection/uEmbaralhador.h"

#include "base/Excecoes.h"

namespace kalvo {

namespace {

int ValorHex(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// Two hex digits at pos; fewer than two, or a non-hex digit, is a conversion error as the
// sibling programs raise it.
int LerPar(const QString& texto, qsizetype pos)
{
    const QString par = texto.mid(pos, 2);
    if (par.size() != 2)
        throw Exception(QStringLiteral("'%1' não é um valor hexadecimal válido.").arg(par));
    const int alto = ValorHex(par[0]);
    const int baixo = ValorHex(par[1]);
    if (alto < 0 || baixo < 0)
        throw Exception(QStringLiteral("'%1' não é um valor hexadecimal válido.").arg(par));
    return alto * 16 + baixo;
}

// The key position runs 1..48 and wraps.
int ProximaPosicao(int k, int tamanho) { return k < tamanho ? k + 1 : 1; }

} // namespace

bool ChaveDoEmbaralhadorValida(const QString& chave)
{
    if (chave.size() != kTamanhoChaveEmbaralhador)
        return false;
    for (QChar c : chave) {
        const char16_t u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

QString Embaralhar(const QString& acao, const QString& texto, const QString& chave)
{
    if (texto.isEmpty() || chave.isEmpty())
        return {};
    const int tamanho = int(chave.size());
    int k = 0;
    if (acao == QLatin1String("C")) {
        QString saida = QStringLiteral("80");
        saida.reserve(2 + 2 * texto.size());
        int b = 128;
        for (QChar c : texto) {
            k = ProximaPosicao(k, tamanho);
            b = ((b + int(c.unicode())) % 255) ^ int(chave[k - 1].unicode());
            saida += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        }
        return saida;
    }
    if (acao == QLatin1String("D")) {
        QString saida;
        int b = LerPar(texto, 0);
        qsizetype pos = 2;
        // At least one pair is read, as the sibling programs do: "80" alone is an error.
        do {
            const int c = LerPar(texto, pos);
            k = ProximaPosicao(k, tamanho);
            const int e = c ^ int(chave[k - 1].unicode());
            saida += QChar(char16_t(b < e ? e - b : e - b + 255));
            b = c;
            pos += 2;
        } while (pos < texto.size() - 1);
        return saida;
    }
    return {};
}

} // namespace kalvo
