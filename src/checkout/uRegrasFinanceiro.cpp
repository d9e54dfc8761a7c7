/*
 * Chooses the financial destination of a payment line, splits its value into instalments and
 * checks what was recorded. RotaDaLinha and FaltaNoFinanceiro must receive the same
 * lancarCartaoCR, or a card sent to the cash book would be reported as a missing receivable. Both
 * splitting functions round each part to cents and put the difference on one instalment, the last
 * for cards and the first for sales paid later. Today's date is passed in, so results depend only
 * on the arguments.
 */
#include "checkout/uRegrasFinanceiro.h"

namespace kalvo {

TRotaFinanceira RotaDaLinha(const QString& geracr, const QString& tipo, bool lancarCartaoCR)
{
    const QString g = geracr.trimmed().toUpper();
    const QString t = tipo.trimmed().toUpper();
    if (g == u"T")
        return {TDestinoFinanceiro::Troca, {}};
    if (g == u"D")
        return {TDestinoFinanceiro::Deposito, {}};
    if (g == u"C")
        return {TDestinoFinanceiro::FichaCliente, {}};
    // From here on the form is "R", and its kind must be exactly one letter; anything else is
    // routed to Nada with a null letter.
    if (g != u"R" || t.size() != 1)
        return {};
    switch (t.at(0).unicode()) {
    case 'Q':
        return {TDestinoFinanceiro::Cheque, u'Q'};
    case 'F':
    case 'B':
    case 'T':
    case 'V':
        // These four kinds share the letter "F", so their receivables cannot be told apart by
        // letter.
        return {TDestinoFinanceiro::ContasReceber, u'F'};
    case 'C':
        // Outside the cash book, a card becomes an ordinary receivable but keeps its own letter.
        return lancarCartaoCR ? TRotaFinanceira{TDestinoFinanceiro::CartaoCredito, u'C'}
                              : TRotaFinanceira{TDestinoFinanceiro::ContasReceber, u'C'};
    case 'E':
        return lancarCartaoCR ? TRotaFinanceira{TDestinoFinanceiro::CartaoDebito, u'E'}
                              : TRotaFinanceira{TDestinoFinanceiro::ContasReceber, u'E'};
    default:
        return {};
    }
}

QString TipoDoRecebivel(QChar letra)
{
    // Expects a letter as returned by RotaDaLinha: a raw kind such as "B" gives a null string,
    // while its routed letter "F" gives "T".
    switch (letra.toUpper().unicode()) {
    case 'Q':
        return QStringLiteral("C");
    case 'F':
        return QStringLiteral("T");
    case 'C':
    case 'E':
        return QStringLiteral("R");
    default:
        return {};
    }
}

std::vector<TParcelaCartao> ParcelasDoCartao(Currency valor, int parcelas, int intervalo, double taxaPercentual,
                                             const QDate& hoje, bool credito, int dias)
{
    const int n = parcelas < 1 ? 1 : parcelas;
    // The fee is kept at four decimals until it is shared out. 100.00 at 2.5% in 3 gives a fee of
    // 2.50, instalments of 33.33, 33.33 and 33.34, and fee shares of 0.83, 0.83 and 0.84.
    const Currency taxa = Currency::Quociente(Currency::Produto(valor, Currency::FromDouble(taxaPercentual), 4), 100, 4);
    const Currency parcela = Currency::Quociente(valor, n, 2);
    const Currency cota = Currency::Quociente(taxa, n, 2);
    std::vector<TParcelaCartao> r;
    r.reserve(size_t(n));
    Currency somaValor, somaTaxa;
    for (int i = 1; i <= n; ++i) {
        TParcelaCartao p;
        p.Emissao = credito ? hoje.addDays(qint64(intervalo) * i) : hoje.addDays(dias);
        p.Valor = parcela;
        p.Taxa = cota > Currency() ? cota : Currency();
        somaValor += p.Valor;
        somaTaxa += p.Taxa;
        r.push_back(p);
    }
    r.back().Valor += (valor - somaValor).Arredondado(2);
    // When the share rounds to zero, no remainder is added either: a fee of 0.01 in 3 leaves all
    // shares at 0.
    if (cota > Currency())
        r.back().Taxa += (taxa - somaTaxa).Arredondado(2);
    return r;
}

std::vector<TParcelaPrazo> ParcelasAPrazo(Currency valor, int parcelas, int intervalo, const QDate& hoje,
                                          qint64 venda)
{
    std::vector<TParcelaPrazo> r;
    // This guard also protects the division and the r.front() call below, which need at least one
    // instalment.
    if (parcelas < 1)
        return r;
    const Currency parte = Currency::Quociente(valor, parcelas, 2);
    Currency soma;
    for (int k = 1; k <= parcelas; ++k) {
        r.push_back({QStringLiteral("%1/%2").arg(venda).arg(k), hoje.addDays(qint64(k) * intervalo), parte});
        soma += parte;
    }
    // The difference is taken against the sum of the rounded parts: 100.00 less 99.99 puts 0.01 on
    // the first.
    r.front().Valor = (r.front().Valor + (valor - soma)).Arredondado(2);
    return r;
}

QString FaltaNoFinanceiro(const std::vector<TLinhaConferida>& linhas, bool lancarCartaoCR)
{
    for (const TLinhaConferida& l : linhas) {
        const QString g = l.Geracr.trimmed().toUpper();
        if (g == u"R" && !l.TemContasReceber) {
            const QString t = l.Tipo.trimmed().toUpper();
            // Matches the card routes of RotaDaLinha; continue, rather than return, lets later
            // lines be checked.
            if (lancarCartaoCR && (t == u"C" || t == u"E"))
                continue;
            return QStringLiteral("Não foi gerado %1 [CONTAS RECEBER]").arg(l.Descricao);
        }
        if (g == u"C" && !l.TemFicha)
            return QStringLiteral("Não foi gerado %1 [FICHA CLIENTE]").arg(l.Descricao);
    }
    return {};
}

bool TotalDasParcelasDiverge(const std::vector<Currency>& parcelas, Currency total)
{
    // No instalments counts as no divergence, even with a total above zero.
    if (parcelas.empty())
        return false;
    Currency soma;
    for (const Currency& p : parcelas)
        soma += p;
    return soma.Arredondado(2) != total.Arredondado(2);
}

} // namespace kalvo
