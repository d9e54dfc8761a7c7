/*
 * Fills quantity, price and total of the entry line by one of three paths: a common line, a label
 * typed with a "*" quantity, or a label whose value is decoded. A valid packaging price is applied
 * last and replaces the price and total of whichever path ran, using the quantity that path left.
 * The work is done on a copy of the current fields, so a failure leaves the caller's texts as they
 * were.
 */
#include "sale/uLinhaDoProduto.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "data/services/uServicosFinanceiros.h"
#include "sale/uEntradaDaVenda.h"

namespace kalvo {

namespace {
QString Dinheiro(Currency v)
{
    return FormatFloatBR(QStringLiteral("0.00"), v);
}

QString Quantidade3(Currency v)
{
    return FormatFloatBR(QStringLiteral("0.000"), v);
}

// Quantity and code, or the page's own quantity: the price and the total follow.
void LinhaComum(const TProdutoDaLinha& produto, const QString& entrada, TAbaVenda aba, TCamposDaLinha& c)
{
    // Without a quantity in the entry, the field's own quantity is used and its text is left as
    // typed.
    double quantidade = QuantidadeDoCampo(c.Quantidade);
    if (TemQuantidadeNaEntrada(entrada)) {
        quantidade = QuantidadeDaEntrada(entrada);
        c.Quantidade = FormatFloatBR(QString(), quantidade);
    }
    c.Preco = Dinheiro(produto.Preco);
    c.Total = Dinheiro(TotalDaLinha(quantidade, produto.Preco, aba));
}

// The value of a label without "*": the product's own prefix, when it is of a usual size, says
// where the value starts and that it runs up to the check digit.
void LinhaDaEtiqueta(const TProdutoDaLinha& produto, const QString& entrada, const TEtiquetaDaEmpresa& etiqueta,
                     TLinhaPreenchida& r)
{
    int posicao = etiqueta.PosicaoValor;
    int tamanho = etiqueta.TamanhoValor;
    // A prefix of b digits puts the value at b + 1 and leaves 12 - b digits before the check digit
    // at 13. With b = 7 that is position 8, length 5; with b = 5, position 6, length 7. Other
    // sizes keep the company's settings.
    const int b = int(produto.PrefixoBalanca.trimmed().size());
    if (b >= 5 && b <= 11) {
        posicao = b + 1;
        tamanho = 12 - b;
    }
    const QString v = entrada.mid(posicao - 1, tamanho);
    TCamposDaLinha& c = r.Campos;
    // A model that matches neither branch leaves the fields as they came in.
    if (etiqueta.Modelo == 3) {
        // The label carries cents: 01500 becomes 15,00, and at a unit price of 10,00 the quantity
        // is 1,500. The total is the label's own value, not quantity x price, so rounding the
        // quantity cannot change it. Without a price the quantity is 1, which also avoids a
        // division by zero.
        const Currency lido = LerValorBR(v, Currency());
        const Currency valor = RoundABNT(Currency::Quociente(lido, 100, 4), 2);
        r.TotalEtiquetaPreco = valor;
        const Currency quantidade =
            produto.Preco > Currency() ? Currency::Quociente(valor, produto.Preco, 3) : Currency::FromInt(1);
        c.Preco = Dinheiro(produto.Preco);
        c.Total = Dinheiro(valor);
        c.Quantidade = Quantidade3(quantidade);
    } else if (etiqueta.Modelo == 1 || etiqueta.Modelo == 2 || etiqueta.Modelo == 4) {
        // The label carries grams unless the unit is UN or PC, where it carries pieces: 01500 is
        // 1,500 for KG, and 00003 is 3 for UN. The quantity is cut, not rounded, to three
        // decimals.
        const double lido = LerNumeroBR(v, 1);
        const QString unidade = produto.Unidade.trimmed().toUpper();
        const bool pecas = unidade == u"UN" || unidade == u"PC";
        const double quantidade = Truncar(pecas ? lido : lido / 1000, 3);
        c.Preco = Dinheiro(produto.Preco);
        c.Total = Dinheiro(Currency::Produto(produto.Preco, Currency::FromDouble(quantidade), 2, arABNT));
        c.Quantidade = FormatFloatBR(QStringLiteral("0.000"), quantidade);
    }
}
} // namespace

double QuantidadeDoCampo(const QString& texto)
{
    return LerNumeroBR(texto, 1);
}

Currency ValorDoCampo(const QString& texto)
{
    return LerValorBR(texto, Currency());
}

Currency TotalDaLinha(double quantidade, Currency preco, TAbaVenda aba)
{
    // The two roundings differ on an exact half cent: 0,5 x 0,25 = 0,125 shows 0,12 on the counter
    // page and 0,13 on the others.
    return Currency::Produto(Currency::FromDouble(quantidade), preco, 2, aba == avCaixa ? arABNT : arMeioLongeDoZero);
}

Currency PrecoUnitarioDaEmbalagem(Currency preco, double quantidade)
{
    // Written as a negation so that a quantity that is not a number also gives 0.
    if (preco <= Currency() || !(quantidade > 0))
        return {};
    return Currency::Quociente(preco, Currency::FromDouble(quantidade), 4);
}

TLinhaPreenchida PreencherLinhaDoProduto(const TProdutoDaLinha& produto, const QString& entrada, TAbaVenda aba,
                                         const TCamposDaLinha& atuais, const TEtiquetaDaEmpresa& etiqueta,
                                         const TEmbalagemDaLinha& embalagem)
{
    TLinhaPreenchida r;
    r.Campos = atuais;
    TCamposDaLinha& c = r.Campos;
    try {
        // Only the first character of the company's prefix is compared, and a product without its
        // own prefix is never read as a label.
        const bool etiquetaDaBalanca = !produto.PrefixoBalanca.trimmed().isEmpty() && !etiqueta.Prefixo.isEmpty()
                                       && entrada.startsWith(etiqueta.Prefixo.left(1));
        if (etiquetaDaBalanca && entrada.contains(u'*')) {
            LinhaComum(produto, entrada, aba, c);
            // LinhaComum has just used the product's general price; a size with its own price
            // replaces it, with the total worked out again from the quantity now in the field.
            if (produto.Grade && produto.PrecoDaGrade > Currency()) {
                c.Preco = Dinheiro(produto.PrecoDaGrade);
                c.Total = Dinheiro(TotalDaLinha(QuantidadeDoCampo(c.Quantidade), produto.PrecoDaGrade, aba));
            }
        } else if (etiquetaDaBalanca) {
            LinhaDaEtiqueta(produto, entrada, etiqueta, r);
        } else {
            LinhaComum(produto, entrada, aba, c);
        }

        if (embalagem.Preco > Currency() && embalagem.Quantidade > 0 && !embalagem.Auxiliar.trimmed().isEmpty()) {
            // The total uses the unit price with four decimals, not the two shown. A packaging of
            // 3 at 10,00 gives 3,3333: the field shows 3,33, but three units total 10,00. This
            // total rounds by ABNT on every page.
            const Currency unitario = PrecoUnitarioDaEmbalagem(embalagem.Preco, embalagem.Quantidade);
            c.Preco = Dinheiro(unitario);
            c.Total = Dinheiro(TotalDaLinha(QuantidadeDoCampo(c.Quantidade), unitario, avCaixa));
        }
    } catch (const Exception&) {
        throw Exception(QStringLiteral("Não foi possível Selecionar Produto!"));
    }
    return r;
}

} // namespace kalvo
