/*
 * Turns what is typed in the quick entry pane into a product search, a price and a discount check,
 * without opening a dataset itself. The base statement ends in a marker where the search by code
 * or by description puts its filter, and the matching parameter routine gives the values cut to
 * length. The price then comes from the client or the sale rules, and the check compares the price
 * and quantity with stock, promotion and maximum discount. The last routines convert the note's
 * discount between a percentage and a value.
 */
#include "nfe_form/uRegrasLancamentoRapidoNFe.h"

#include "base/TextoBR.h"
#include "sale/uEntradaDaVenda.h"
#include "sale/uLinhaDoProduto.h"
#include "sale/uPrecoVenda.h"

#include <limits>

namespace kalvo {

namespace {

// An SQL comment, so a statement whose marker was never replaced still runs. The leading blank is
// part of it.
const QString kMarcador = QStringLiteral(" /*where*/");

// Replaces the first marker only, or appends the filter when there is none. The filters start with
// AND and end with ORDER BY and ROWS, so the marker must follow a WHERE condition and have nothing
// after it.
QString ComFiltro(const QString& sql, const QString& filtro)
{
    QString s = sql;
    const qsizetype p = s.indexOf(kMarcador);
    if (p < 0)
        return s + filtro;
    return s.replace(p, kMarcador.size(), filtro);
}

} // namespace

// The asterisk is looked for in the raw text, whereas EhCodigo tests only the search part that
// TextoDeBusca returned.
TEntradaRapidaNFe LerEntradaRapida(const QString& textoDaCaixa)
{
    const TBuscaDaEntrada b = TextoDeBusca(textoDaCaixa);
    TEntradaRapidaNFe e;
    e.vPesquisa = b.vPesquisa;
    e.vPosicao = b.vPosicao;
    e.TemAsterisco = textoDaCaixa.contains(u'*');
    e.EhCodigo = TemSoDigitos(e.vPesquisa);
    return e;
}

// A quantity typed along with the product wins over the one in the quantity box.
double QuantidadeDaEntradaRapida(const QString& textoDaCaixa, const QString& quantidadeDaCaixa)
{
    return TemQuantidadeNaEntrada(textoDaCaixa) ? QuantidadeDaEntrada(textoDaCaixa)
                                                : QuantidadeDoCampo(quantidadeDaCaixa);
}

// The caller binds :EMP. Only "N" limits the list to products with stock above zero; a blank or
// any other value lists them whatever their stock.
QString SqlDaBuscaDeProduto(const QString& checaEstoqueFiscal)
{
    QString s = QStringLiteral(
        "SELECT PRO.CODIGO, PRO.DESCRICAO, PRO.CFOP, PRO.CODBARRA, PRO.NCM, PRO.REFERENCIA, PRO.PR_VENDA, "
        "PRO.PRECO_ATACADO, PRO.QTD_ATACADO, PRO.QTD_ATUAL, PRO.QTD_FISCAL, PRO.UNIDADE, PRO.EFISCAL, PRO.E_MEDIO, "
        "PRO.LOCALIZACAO, PRO.PRODUTO_PESADO, PRO.PRECO_PROMO_VAREJO, PRO.PRECO_PROMO_ATACADO, PRO.PRECO_VARIAVEL, "
        "PRO.DESCONTO, PRO.INICIO_PROMOCAO, PRO.FIM_PROMOCAO, PRO.SERVICO, PRO.REMEDIO, PRO.GRADE, PRO.SERIAL, "
        "PRO.PREFIXO_BALANCA, PRO.TIPO_ALIMENTO FROM PRODUTO PRO WHERE (PRO.EMPRESA=:EMP) AND (PRO.ATIVO='S')");
    if (checaEstoqueFiscal.trimmed() == u"N")
        s += QStringLiteral(" AND (PRO.QTD_ATUAL>0)");
    return s + kMarcador;
}

// The list keeps the first rows of a search; the operator narrows a search by typing on.
QString SqlDaBuscaPorDescricaoNFe(const QString& sql)
{
    QString s = ComFiltro(sql, QStringLiteral(" AND ((PRO.DESCRICAO LIKE :DESCRICAO) or (PRO.REFERENCIA LIKE :REF)) "
                                              "ORDER BY DESCRICAO ROWS 200"));
    return s;
}

// One typed code is tried as barcode, reference and product code at once, so more than one product
// may come back.
QString SqlDaBuscaPorCodigo(const QString& sql)
{
    return ComFiltro(sql,
                     QStringLiteral(" AND ((PRO.CODBARRA=:BARRA) or (PRO.REFERENCIA=:REF) or (PRO.CODIGO =:CODIGO)) "
                                    "ORDER BY PRO.CODBARRA ROWS 200"));
}

// With "S", "PARAF" searches "%PARAF%" in the description; otherwise "PARAF%". The reference is
// always searched from its start, and its cut at 19 leaves room for the "%" within 20 characters.
TParametrosDaBuscaNFe ParametrosPorDescricao(const QString& texto, const QString& pesquisaPorParte)
{
    TParametrosDaBuscaNFe p;
    p.Descricao = pesquisaPorParte.trimmed() == u"S" ? u'%' + texto + u'%' : texto + u'%';
    p.Ref = texto.left(19) + u'%';
    return p;
}

// A 13-digit barcode such as 7891234567895 fills Barra and Ref but exceeds 2147483647, so Codigo
// keeps its default instead of overflowing the column.
TParametrosDaBuscaNFe ParametrosPorCodigo(const QString& codigo)
{
    TParametrosDaBuscaNFe p;
    p.Barra = codigo.left(14);
    p.Ref = codigo.left(19);
    bool ok = false;
    const qlonglong n = codigo.toLongLong(&ok);
    // PRODUTO.CODIGO is an INTEGER: a longer code is no product's code
    if (ok && n >= 0 && n <= std::numeric_limits<qint32>::max())
        p.Codigo = n;
    return p;
}

bool DecidirBuscaPorCodigo(const QString& pesquisa, const QString&)
{
    // A long code after "q*" is searched too: otherwise the pane would take whatever product the
    // list held before.
    return TemSoDigitos(pesquisa);
}

// A promotion without a valid end date is not in force. Both the first and the last day count as
// part of it.
bool TProdutoRapidoNFe::EmPromocao(const QDate& hoje) const
{
    // as the sale prices read it: no start means since ever
    return (InicioPromocao.isNull() || InicioPromocao <= hoje) && FimPromocao.isValid() && hoje <= FimPromocao;
}

// A null pointer means the client has no price of its own. When there is one it is final, even if
// it is zero, and neither wholesale nor promotion prices are considered.
Currency PrecoPelaQuantidade(const TProdutoRapidoNFe& p, const Currency* precoDoCliente, double quantidade,
                             const QDate& hoje)
{
    if (precoDoCliente)
        return *precoDoCliente;
    TRegrasDoProduto r;
    r.Lista = p.PrVenda;
    r.Atacado = p.PrecoAtacado;
    r.QtdAtacado = p.QtdAtacado;
    r.PromoVarejo = p.PromoVarejo;
    r.PromoAtacado = p.PromoAtacado;
    r.InicioPromocao = p.InicioPromocao;
    r.FimPromocao = p.FimPromocao;
    return PrecoDeVendaVigente(r, quantidade, hoje);
}

namespace {

QString AvisoDoDescontoMaximo(Currency desconto)
{
    return QStringLiteral("Desconto máximo para este produto é de") + FormatarNumero(desconto, 2, false) + u'%';
}

// The share of the reference price the box's price gives away, in percent.
bool AcimaDoDesconto(Currency desconto, Currency v, Currency referencia)
{
    // A maximum discount of zero means no limit is set, not that discounts are forbidden.
    if (!(desconto > Currency()))
        return false;
    if (!(referencia > Currency()))
        return false;
    // A reference of 100.00 sold at 85.00 gives away 15%: a limit of 10 is exceeded, a limit of 15
    // is not. The small margin keeps rounding in the doubles from refusing a price exactly at the
    // limit. A price above the reference gives a negative share and passes.
    const double m = 100.0 - v.ToDouble() / referencia.ToDouble() * 100.0;
    return desconto.ToDouble() < m - 1e-9;
}

} // namespace

// Stock is checked first and ends the check when it fails. Stock refusals go to Erro and price
// refusals to Aviso, so the caller can tell them apart.
TConferenciaNFe ConferirEstoqueEDesconto(const TProdutoRapidoNFe& produto, Currency v, double q, Currency p,
                                         bool bloquearEstoqueNegativo, bool descontoEmPromocao, const QDate& hoje)
{
    TConferenciaNFe r;
    if (bloquearEstoqueNegativo && !produto.Servico) {
        // Negative stock is tested first because it would usually also be below the quantity, and
        // the operator should see the more specific message.
        if (produto.QtdAtual < 0)
            r.Erro = QStringLiteral("Estoque Negativo!");
        else if (produto.QtdAtual < q)
            r.Erro = QStringLiteral("Estoque insuficiente!");
        if (!r.Erro.isEmpty()) {
            r.Aceita = false;
            return r;
        }
    }
    if (produto.EmPromocao(hoje)) {
        // With discounts off for promotions, any price below p is refused and the product's
        // percentage limit is not consulted. With them on, the limit is measured from p.
        if (!descontoEmPromocao) {
            if (v < p) {
                r.Aceita = false;
                r.Aviso = QStringLiteral("Não é permitido descontos para produtos em promoção!");
            }
            return r;
        }
        if (AcimaDoDesconto(produto.Desconto, v, p)) {
            r.Aceita = false;
            r.Aviso = AvisoDoDescontoMaximo(produto.Desconto);
        }
        return r;
    }
    // Outside a promotion the limit is measured from the list price, not from p.
    if (AcimaDoDesconto(produto.Desconto, v, produto.PrVenda)) {
        r.Aceita = false;
        r.Aviso = AvisoDoDescontoMaximo(produto.Desconto);
    }
    return r;
}

// Negative stock marks only its own column and wins there over the promotion colour; the row's
// other cells still show the promotion.
TCorDaBuscaNFe CorDaBusca(const QString& campo, bool emPromocao, double qtdAtual)
{
    if (qtdAtual < 0 && campo.compare(QLatin1String("QTD_ATUAL"), Qt::CaseInsensitive) == 0)
        return cbEstoqueNegativo;
    return emPromocao ? cbPromocao : cbNormal;
}

// Looks at the first character only: "-5" and "abc" become "0", but "12abc" passes whole and is
// left to LerPercentualDesconto. Empty text stays empty so the box can be cleared while typing.
QString FiltrarPercentual(const QString& texto)
{
    if (texto.isEmpty())
        return texto;
    const QChar c = texto.at(0);
    if ((c >= u'0' && c <= u'9') || c == u',' || c == u'.')
        return texto;
    return QStringLiteral("0");
}

TPercentualNFe LerPercentualDesconto(const QString& texto)
{
    // With a comma present, points are taken as thousands separators: "1.234,5" becomes "1234,5".
    // Without one, the point is the decimal mark: "12.5" becomes "12,5".
    QString t = texto.trimmed();
    if (t.contains(u','))
        t.remove(u'.');
    else
        t.replace(u'.', u',');
    TPercentualNFe r;
    // Text that cannot be read counts as 0. The value is then held within 0 to 100, and Texto is
    // rewritten to match it.
    r.Valor = TentarLerNumeroBR(t).value_or(0);
    if (r.Valor > 100) {
        r.Valor = 100;
        r.Texto = QStringLiteral("100");
    } else if (r.Valor < 0) {
        r.Valor = 0;
        r.Texto = QStringLiteral("0");
    } else {
        r.Texto = FormatFloatBR(QStringLiteral("0.##"), r.Valor);
    }
    return r;
}

// 12.5% of 200.00 gives 25.00. A subtotal of zero or below gives no discount.
Currency DescontoPeloPercentual(Currency subtotal, double percentual)
{
    if (!(subtotal > Currency()))
        return Currency();
    return Currency::Proporcao(subtotal, Currency::FromDouble(percentual), Currency::FromInt(100), 2);
}

QString PercentualDoDesconto(Currency desconto, Currency subtotal)
{
    if (!(subtotal > Currency()) || !(desconto > Currency()))
        return QStringLiteral("0");
    return FormatFloatBR(QStringLiteral("0.##"), desconto.ToDouble() / subtotal.ToDouble() * 100.0);
}

} // namespace kalvo
