/*
 * Does the arithmetic and the checks for a sale line whose quantity, price or discount changes,
 * each function working from its arguments alone. Quantities pass through Currency before they are
 * compared or multiplied. Amounts on the line are rounded to two decimals by the ABNT rule, while
 * the discount dialog rounds halves away from zero. CalcularPrecoCobrado splits a charged price
 * into price and discount, and LimiteDoDesconto judges that result against the product's and the
 * company's limits.
 */
#include "sale/uRegrasDoItem.h"

#include "base/TextoBR.h"

#include <algorithm>

namespace kalvo {

namespace {

constexpr double kQtdMaxima = 9999;
const Currency kValorMaximo = Currency::FromInt(999999);

// Fixed decimals keep binary noise in a double from tipping a comparison at a boundary.
Currency Qtd4(double q)
{
    return Currency::FromDouble(q);
}

} // namespace

bool PodeMudarQuantidadeDoItem(const TLinhaDoItem& l, bool kit, bool balanca)
{
    return l.Codigo > 0 && l.Grade == 0 && l.Lote == 0 && l.Serial == 0 && l.Acrescimo == Currency() &&
           l.Preco > Currency() && !kit && !balanca;
}

Currency DescontoNaQuantidade(Currency vdesconto, double qtd, double novaQtd)
{
    // Without a positive old quantity there is nothing to divide by. Otherwise 3.00 on 2 units
    // becomes 3.00 x 5 / 2 = 7.50 on 5 units.
    if (vdesconto == Currency() || qtd <= 0)
        return {};
    return Currency::Proporcao(vdesconto, Qtd4(novaQtd), Qtd4(qtd), 2, arABNT);
}

Currency TotalDaLinha(Currency valorItem, Currency vdesconto, Currency acrescimo)
{
    return valorItem - vdesconto + acrescimo;
}

QString ConferirQuantidadeDoItem(double qtd)
{
    if (Qtd4(qtd) < Currency())
        return QString::fromUtf8("Quantidade Inválida!");
    if (Qtd4(qtd) > Qtd4(kQtdMaxima))
        return QStringLiteral("Quantidade maior que o permitido!!");
    return {};
}

QString ConferirValorDoItem(Currency valor)
{
    if (valor < Currency())
        return QString::fromUtf8("Valor Inválido!");
    if (valor > kValorMaximo)
        return QStringLiteral("Valor maior que o permitido!!");
    return {};
}

Currency PrecoDeReferencia(double qtdAtacado, Currency precoAtacado, Currency prVenda, double qtd)
{
    // With a threshold of 10, 10 units still cost prVenda and 10.5 cost precoAtacado; a threshold
    // of 0 turns the band off.
    return qtdAtacado > 0 && Qtd4(qtd) > Qtd4(qtdAtacado) ? precoAtacado : prVenda;
}

TPrecoCobrado CalcularPrecoCobrado(Currency r, Currency c, double qtd)
{
    TPrecoCobrado p;
    // Reference 10.00, charged 9.00, 3 units: Preco stays 10.00, VDesconto is 3.00 and ValorItem
    // 30.00, still gross; TotalDaLinha takes the discount off. Charged 12.00, Preco becomes 12.00
    // with no discount.
    if (c < r) {
        const Currency u = r - c;
        p.Percentual = r > Currency() ? u.ToDouble() / r.ToDouble() * 100 : 0;
        if (r > Currency())
            p.PDesconto = Currency::Proporcao(Currency::FromInt(100), u, r, 2, arABNT);
        p.Preco = r;
        p.VDesconto = Currency::Produto(Qtd4(qtd), u, 2, arABNT);
    } else {
        p.Preco = c;
    }
    p.ValorItem = Currency::Produto(p.Preco, Qtd4(qtd), 2, arABNT);
    return p;
}

Currency PrecoMinimoDoProduto(Currency r, double descontoProduto)
{
    if (descontoProduto <= 0)
        return {};
    return r - Currency::Produto(r, Currency::FromDouble(descontoProduto / 100), 2, arABNT);
}

TLimiteDoDesconto LimiteDoDesconto(const TPrecoCobrado& p, Currency r, Currency c, double descontoProduto,
                                   double descontoMaximoEmpresa)
{
    // The product's limit is tested first, so it is the answer when both are broken. With a
    // reference of 20.00 and 15 %, the minimum is 17.00: 17.00 passes and 16.99 does not.
    if (p.VDesconto > Currency() && descontoProduto > 0 && PrecoMinimoDoProduto(r, descontoProduto) > c)
        return TLimiteDoDesconto::Produto;
    // Compared at the percent's own two decimals, so 5 % typed as a price is not 5.0000001 %.
    if (descontoMaximoEmpresa > 0 && p.PDesconto > Currency::FromDouble(descontoMaximoEmpresa))
        return TLimiteDoDesconto::Empresa;
    return TLimiteDoDesconto::Dentro;
}

Currency DescontoDaVendaDepoisDaExclusao(Currency desconto, qint64 fkOs, qint64 fkOrcamento)
{
    return fkOs != 0 || fkOrcamento != 0 ? desconto : Currency();
}

TSincroniaDoDesconto SincronizarDesconto(Currency preco, double limite, TCampoDoDesconto mudou, const QString& texto)
{
    TSincroniaDoDesconto s;
    Currency valor;
    double p = 0;
    // The typed field drives the other. On 50.00, "10" as a percent gives 5,00 off, and "12,50" as
    // an amount gives 25,00 %. Unreadable text counts as 0, and the discount is capped at 100 % or
    // at the price.
    if (mudou == TCampoDoDesconto::Percentual) {
        p = std::min(TentarLerNumeroBR(texto.trimmed()).value_or(0), 100.0);
        valor = Currency::Produto(preco, Currency::FromDouble(p / 100), 2, arMeioLongeDoZero);
        s.Percentual = texto;
        s.Valor = FormatarNumero(valor, 2);
    } else {
        valor = std::min(TentarLerValorBR(texto.trimmed()).value_or(Currency()), preco);
        if (preco > Currency())
            p = Currency::Proporcao(Currency::FromInt(100), valor, preco, 2, arMeioLongeDoZero).ToDouble();
        s.Valor = texto;
        s.Percentual = FormatarNumero(p, 2);
    }
    s.PercentualLido = p;
    s.PrecoFinal = QStringLiteral("R$ ") + FormatarNumero(std::max(preco - valor, Currency()), 2);
    s.PrecoAtual = QString::fromUtf8("Preço atual  R$ ") + FormatarNumero(preco, 2);
    if (limite > 0 && Currency::FromDouble(p) > Currency::FromDouble(limite))
        s.Aviso = QString::fromUtf8("Acima do máximo da empresa (") + FormatFloatBR(QStringLiteral(",0.##"), limite) +
                  QString::fromUtf8("%)  ·  vai pedir supervisor");
    return s;
}

Currency LerValorDoDesconto(const QString& texto)
{
    QString t = texto.trimmed();
    t.remove(u'.');
    return TentarLerValorBR(t).value_or(Currency());
}

std::optional<Currency> LerNovoPreco(const QString& texto)
{
    QString t = texto.trimmed();
    // Thousands dots go before the parse: "1.250,00" is read as "1250,00".
    t.remove(u'.');
    const auto v = TentarLerValorBR(t);
    if (!v || *v <= Currency())
        return std::nullopt;
    return v;
}

} // namespace kalvo
