/*
 * Derives readable data from a certificate's subject and issuer names and keeps a list of such
 * records. Setting a name recomputes the fields taken from it, so they follow the name and are not
 * set separately here. The list owns its items and hands out references to them.
 */
#include "dfe/crypto/KvDFeDadosCertificado.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/codes/KvValidador.h"

namespace kalvo {

namespace {

// The text after the first `inicio`, up to the first of `fins` found after it, else the end.
QString TrechoApos(const QString& texto, const QString& inicio, std::initializer_list<const char*> fins)
{
    const qsizetype p = texto.indexOf(inicio);
    if (p < 0)
        return {};
    const QString resto = texto.mid(p + inicio.size());
    // The order of the terminators is a priority, not a race for the nearest: with ":" before ",",
    // "CN=ALFA, BETA:123" gives "ALFA, BETA", because the comma is tried only when there is no
    // colon.
    for (const char* fim : fins) {
        const qsizetype f = resto.indexOf(QLatin1String(fim));
        if (f >= 0)
            return resto.left(f);
    }
    return resto;
}

QString LetrasEDigitosMaiusculos(const QString& texto)
{
    QString r;
    for (QChar c : texto) {
        // Characters beyond ASCII become zero and are dropped, so accented letters and foreign
        // digits do not get through.
        const char a = c.unicode() < 128 ? char(c.unicode()) : '\0';
        if ((a >= '0' && a <= '9') || (a >= 'A' && a <= 'Z') || (a >= 'a' && a <= 'z'))
            r += QChar::fromLatin1(a).toUpper();
    }
    return r;
}

} // namespace

void TDadosCertificado::SetSubjectName(const QString& valor)
{
    if (valor == FSubjectName)
        return;
    FSubjectName = valor;
    FRazaoSocial = TrechoApos(valor, QStringLiteral("CN="), {":", ","});
    // Cleared before the early return below, so that a number from the previous name does not
    // survive a name without one.
    FCNPJ.clear();
    const qsizetype cn = valor.indexOf(QLatin1String("CN="));
    // The search starts at the CN, so a colon in an earlier part of the name is not mistaken for
    // the separator.
    const qsizetype doisPontos = cn < 0 ? -1 : valor.indexOf(QLatin1Char(':'), cn);
    if (doisPontos < 0)
        return;
    const QString numero = LetrasEDigitosMaiusculos(valor.mid(doisPontos + 1, 14));
    // An empty result from the validator means accepted. A number that passes neither check leaves
    // FCNPJ empty.
    if (TKvValidador::ValidarCNPJ(numero).isEmpty() || TKvValidador::ValidarCPF(numero).isEmpty())
        FCNPJ = numero;
}

void TDadosCertificado::SetIssuerName(const QString& valor)
{
    if (valor == FIssuerName)
        return;
    FIssuerName = valor;
    FCertificadora = TrechoApos(valor, QStringLiteral("CN="), {"RFB", ","}).trimmed();
}

void TDadosCertificado::Clear()
{
    *this = TDadosCertificado();
}

TDadosCertificado& TListaCertificados::New()
{
    FItens.push_back(std::make_unique<TDadosCertificado>());
    // Each item has its own allocation, so this reference stays valid while the list grows, for as
    // long as the item remains in it.
    return *FItens.back();
}

void TListaCertificados::Add(std::unique_ptr<TDadosCertificado> item)
{
    FItens.push_back(std::move(item));
}

TDadosCertificado& TListaCertificados::Objects(int indice)
{
    // Reuses the const overload so that the range check exists once; the cast only removes the
    // const added on this line.
    return const_cast<TDadosCertificado&>(std::as_const(*this).Objects(indice));
}

const TDadosCertificado& TListaCertificados::Objects(int indice) const
{
    // Valid indices run from 0 to Count() - 1, so an empty list raises for any index.
    if (indice < 0 || indice >= Count())
        throw EKvDFeException(QStringLiteral("Índice de certificado fora da lista: %1").arg(indice));
    return *FItens[std::size_t(indice)];
}

} // namespace kalvo
