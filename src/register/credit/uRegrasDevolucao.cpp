/*
 * Works out the figures and texts of a return from its arguments alone; the only shared data are
 * constant tables, so calls can come in any order. Both CFOP functions choose the first digit from
 * the state and leave the other three to one table lookup. The plan functions write and read the
 * same text form, and the totals use the retained ST test to decide which items add ST.
 */
#include "register/credit/uRegrasDevolucao.h"

#include "register/credit/uDevolucaoController.h"

#include <QStringList>
#include <array>

namespace kalvo {

namespace {

struct TMapaCfop {
    const char* origem;
    const char* retorno;
};

// Characters 2 to 4 of the sold CFOP and of its return.
constexpr TMapaCfop kCfopVenda[] = {{"101", "201"}, {"401", "410"}, {"402", "410"}, {"403", "411"},
                                    {"405", "411"}, {"655", "660"}, {"656", "660"}, {"910", "949"},
                                    {"911", "949"}, {"933", "949"}, {"949", "949"}};
// Characters 2 to 4 of the purchase CFOP and of the return to the supplier.
constexpr TMapaCfop kCfopCompra[] = {{"101", "201"}, {"111", "201"}, {"116", "201"}, {"120", "201"},
                                     {"401", "410"}, {"403", "411"}, {"406", "411"}, {"651", "660"},
                                     {"652", "661"}, {"653", "662"}};

template <size_t N>
QString Mapear(const TMapaCfop (&mapa)[N], const QString& cfop)
{
    // The first digit is skipped because the callers put their own in front: "5405" is looked up
    // as "405" and gives "411".
    const QString meio = cfop.trimmed().mid(1, 3);
    for (const TMapaCfop& m : mapa)
        if (meio == QLatin1String(m.origem))
            return QLatin1String(m.retorno);
    // A CFOP absent from the table, empty or too short also ends up here.
    return QStringLiteral("202");
}

QString SemPontos(const QString& s) { return s.trimmed().remove(QLatin1Char('.')); }

} // namespace

QString TextoTipoDevolucao(TDestinoFinanceiroDevolucao aDestino)
{
    // The refund title is found by FK_CPAGAR, so its text only has to differ from the reversal's two.
    static const std::array<const char*, 5> textos = {"TROCA MERCADORIA", "DEVOLVE DINHEIRO", "ESTORNA PARCELA",
                                                      "GERA CREDITO", "REEMBOLSO"};
    const int i = int(aDestino);
    // The enum's number is the index, so the order of the texts must follow the enum; a number
    // outside the list gives a null string.
    return i >= 0 && i < int(textos.size()) ? QLatin1String(textos[size_t(i)]) : QString();
}

bool PessoaNaUFDaEmpresa(const QString& aUFPessoa, const QString& aUFEmpresa)
{
    const QString p = aUFPessoa.trimmed();
    return p.isEmpty() || p.compare(aUFEmpresa.trimmed(), Qt::CaseInsensitive) == 0;
}

QString CfopDevolucaoVenda(const QString& aVendido, bool aNaUF, const QString& aCfopDoProduto)
{
    const QString prefixo = aNaUF ? QStringLiteral("1") : QStringLiteral("2");
    const QString proprio = aCfopDoProduto.trimmed();
    if (proprio.size() == 4) {
        if (proprio.startsWith(QLatin1Char('1')) || proprio.startsWith(QLatin1Char('2')))
            return prefixo + proprio.mid(1);
        // With any other first digit the product's CFOP is kept whole and the state has no effect.
        return proprio;
    }
    return prefixo + Mapear(kCfopVenda, aVendido);
}

QString CfopDevolucaoCompra(const QString& aComprado, bool aNaUF)
{
    return (aNaUF ? QStringLiteral("5") : QStringLiteral("6")) + Mapear(kCfopCompra, aComprado);
}

bool IcmsStRetido(const QString& aCst, const QString& aCsosn)
{
    // Testing only the ending lets an origin digit stand in front: "0.60" becomes "060" and
    // matches.
    return SemPontos(aCst).endsWith(QLatin1String("60")) || SemPontos(aCsosn) == QLatin1String("500");
}

QString TextoDoPlano(const TPlanoAbatimento& aPlano)
{
    QString texto;
    // Titles keep the plan's order, so two plans with the same pairs in another order give
    // different texts. Title 15 with 10.5 gives "15=10.50;".
    for (const auto& [titulo, valor] : aPlano)
        texto += QString::number(titulo) + QLatin1Char('=') + valor.ToStringPonto(2) + QLatin1Char(';');
    return texto;
}

TPlanoAbatimento LerPlano(const QString& aTexto)
{
    TPlanoAbatimento plano;
    for (const QString& peca : aTexto.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int igual = peca.indexOf(QLatin1Char('='));
        bool ok = false;
        // A piece without "=" is read whole as the title and gets a zero value.
        const qint64 titulo = peca.left(igual < 0 ? peca.size() : igual).trimmed().toLongLong(&ok);
        const QString valor = igual < 0 ? QString() : peca.mid(igual + 1).trimmed();
        const auto moeda = Currency::TryFromString(QString(valor).replace(QLatin1Char('.'), QLatin1Char(',')));
        // A piece that fails to parse still adds an entry, so "abc=5.00" gives title 0 with 5.00
        // and later entries keep their positions.
        plano.emplace_back(ok ? titulo : 0, moeda.value_or(Currency()));
    }
    return plano;
}

TTotaisNFeDevolucao SomarTotaisNFeDevolucao(const std::vector<TItemTotalNFe>& aItens, int aCrt)
{
    static const QStringList comIcms = {QStringLiteral("00"), QStringLiteral("10"), QStringLiteral("20"),
                                        QStringLiteral("51"), QStringLiteral("70"), QStringLiteral("90")};
    const bool simples = aCrt == 1 || aCrt == 2 || aCrt == 4;
    TTotaisNFeDevolucao t;
    for (const TItemTotalNFe& i : aItens) {
        t.Subtotal += i.Total;
        t.Desconto += i.Desconto;
        const QString cst = SemPontos(i.Cst);
        // Only the last two digits of the CST count, so "020" is matched as "20".
        const bool tributaIcms = simples ? SemPontos(i.Csosn) == QLatin1String("900") : comIcms.contains(cst.right(2));
        if (tributaIcms) {
            t.BaseIcms += i.BaseIcms;
            t.TotalIcms += i.ValorIcms;
        }
        // Tested apart from the ICMS above and whatever the CRT: an item may add ST without adding
        // ICMS, or the reverse.
        if (!IcmsStRetido(i.Cst, i.Csosn)) {
            t.BaseIcmsSt += i.BaseIcmsSt;
            t.ValorIcmsSt += i.ValorIcmsSt;
        }
        t.BaseIpi += i.BaseIpi;
        t.TotalIpi += i.ValorIpi;
        t.BasePis += i.BasePis;
        t.TotalPis += i.ValorPis;
        t.BaseCofins += i.BaseCofins;
        t.TotalCofins += i.ValorCofins;
        t.Outros += i.Outros;
        t.Frete += i.Frete;
        t.Seguro += i.Seguro;
        t.VIpiDevol += i.VIpiDevol;
    }
    // ICMS, PIS and COFINS are summed but stay out of the total. Subtotal 100, discount 10, ST 5
    // and IPI 3 give 98. Rounding comes once, after the sum, so item fractions are not rounded one
    // by one.
    t.Total = (t.Subtotal - t.Desconto + t.ValorIcmsSt + t.TotalIpi + t.Outros + t.Frete + t.Seguro + t.VIpiDevol)
                  .Arredondado(2);
    return t;
}

} // namespace kalvo
