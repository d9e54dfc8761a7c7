/*
 * Turns terminal settings, tax rates and payment values into the choices and amounts of a sale's
 * document. The functions share no state and need no call order; even the date and the environment
 * come in as arguments. Tax values are worked out in double and rounded to cents once, at the end.
 */
#include "checkout/nfce/uRegrasNFCe.h"

namespace kalvo {

bool EmiteCFe(const QString& tipoAplicativo)
{
    const QString t = tipoAplicativo.trimmed().toUpper();
    return t == QLatin1String("S") || t == QLatin1String("M");
}

QString ModeloDoRegistro(const QString& tipoAplicativo)
{
    return EmiteCFe(tipoAplicativo) ? QStringLiteral("59") : QStringLiteral("65");
}

bool AmbienteDeHomologacao(int ambiente)
{
    return ambiente == 1;
}

bool ReformaAtiva(bool ativarReforma, const QDate& hoje, int ambiente)
{
    // Homologation waives only the date; with the switch off the result is false in both
    // environments.
    return ativarReforma && (hoje >= QDate(2026, 4, 1) || AmbienteDeHomologacao(ambiente));
}

bool OrigemImportada(const QString& cstIcms)
{
    const QString t = cstIcms.trimmed();
    // The empty test must come first, since at(0) needs at least one character.
    return !t.isEmpty() && QStringLiteral("1267").contains(t.at(0));
}

TIcmsDaLinha IcmsDaLinha(int crt, double aliquota, double reducao, Currency liquido)
{
    TIcmsDaLinha r;
    // The rate and reduction stay 0 here too, not just the amounts.
    if (crt == 1 || crt == 4)
        return r;
    r.Aliquota = aliquota;
    r.Reducao = reducao;
    const double fator = 1.0 - reducao / 100.0;
    if (reducao > 0)
        r.Base = Currency::FromDouble(liquido.ToDouble() * fator).Arredondado(2);
    else if (aliquota > 0)
        r.Base = liquido;
    // Taken from the unrounded product, not from Base: 100.00 at 18% with a 10% reduction gives
    // Base 90.00 and Valor 16.20.
    r.Valor = Currency::FromDouble(aliquota / 100.0 * liquido.ToDouble() * fator).Arredondado(2);
    return r;
}

TContribuicaoDaLinha ContribuicaoDaLinha(double aliqIcms, double aliquota, Currency liquido)
{
    TContribuicaoDaLinha r;
    const Currency base = Currency::FromDouble(liquido.ToDouble() - aliqIcms * liquido.ToDouble() / 100.0);
    if (aliquota > 0)
        r.Base = base.Arredondado(2);
    // Uses the base before its rounding to cents: 100.00 with ICMS 18 and a rate of 1.65 gives
    // 82.00, then 1.353, so 1.35.
    r.Valor = Currency::FromDouble(aliquota * base.ToDouble() / 100.0).Arredondado(2);
    return r;
}

Currency PorcentagemDoLiquido(double percentual, Currency liquido)
{
    return Currency::FromDouble(percentual * liquido.ToDouble() / 100.0).Arredondado(2);
}

Currency TrocoDoDocumento(Currency pago, Currency totalDaNota)
{
    const Currency diferenca = pago - totalDaNota;
    // Also catches an underpaid note, so the change is never negative.
    if (diferenca <= Currency::FromRaw(50)) // 0,005
        return {};
    return RoundABNT(diferenca, 2);
}

QString AutorizacaoDoCartao(const QString& codigo, const QString& nsu, const QString& recnum)
{
    for (const QString* s : {&codigo, &nsu, &recnum}) {
        const QString t = s->trimmed();
        if (!t.isEmpty())
            return t.left(128);
    }
    return {};
}

TImpressaoNFCe ImpressaoPeloTipo(const QString& tipoImpressora)
{
    const QString t = tipoImpressora.trimmed();
    if (t == QLatin1String("1"))
        return TImpressaoNFCe::A4;
    if (t == QLatin1String("3"))
        return TImpressaoNFCe::Grafico;
    return TImpressaoNFCe::Bobina;
}

} // namespace kalvo
