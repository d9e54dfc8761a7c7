#pragma once

// What the rule tables of the local check share: the check in progress and small comparisons.
// Private to the checker's units.

#include "base/Currency.h"
#include "dfe/codes/KvDFeTipos.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kalvo::nfe {

class TNFe;

namespace regras {

struct TVerificacao {
    const TNFe& nfe;
    QDateTime agora;
    TKvTipoAmbiente ambiente;
    int tpEmis;
    int codigoUF;
    QStringList mensagens;

    void Se(bool falha, const char* mensagem)
    {
        if (falha)
            mensagens << QString::fromUtf8(mensagem);
    }
    void SeItem(bool falha, const char* mensagem, int nItem)
    {
        if (falha)
            mensagens << QString::fromUtf8(mensagem) + QString::number(nItem) + QLatin1Char(']');
    }
};

void RegrasComuns(TVerificacao& v);
void RegrasDocumento(TVerificacao& v);
void RegrasNFe(TVerificacao& v);
void RegrasNFCe(TVerificacao& v);
void RegrasItensTotaisPagamentos(TVerificacao& v);

// Empty after trimming.
inline bool Branco(const QString& s)
{
    return s.trimmed().isEmpty();
}
// Only letters and digits, upper case.
QString Limpo(const QString& s);
bool IgualSemCaixa(const QString& a, const QString& b);
bool EhEX(const QString& uf); // case ignored
// The code of a state abbreviation; 0 for none.
int CodigoDaSigla(const QString& uf);
// The first two digits of a code, as a number.
int DoisPrimeiros(int codigo);
// ate - de in fractional days, wall clock against wall clock; an unset moment is the
// calendar's zero (30/12/1899), as the documents' dates were kept.
double Dias(const QDateTime& de, const QDateTime& ate);
std::int64_t Milissegundos(const QDateTime& de, const QDateTime& ate);

// Differ by more than the tolerance (in ten-thousandths: 10 is 0.001).
inline bool Difere(Currency a, Currency b, std::int64_t tolerancia = 10)
{
    return (a - b).Abs().Raw() > tolerancia;
}
inline bool Acima(Currency a, std::int64_t tolerancia = 10)
{
    return a.Raw() > tolerancia;
}

} // namespace regras
} // namespace kalvo::nfe
