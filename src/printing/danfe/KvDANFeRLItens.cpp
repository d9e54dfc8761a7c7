/*
 * Builds and draws the item table of the A4 DANFE layouts. The constructor fixes the columns and
 * their widths for the table's model, Linhas turns the items into wrapped cells with a height, and
 * Preencher draws them down the page until the space ends. Cabecalho and Grade draw the heading
 * and the frame around the rows. The cells of a row follow the order of the columns and are
 * matched by index, and one item font serves measuring, wrapping and drawing, so the heights
 * worked out beforehand hold on paper.
 */
#include "printing/danfe/KvDANFeRLItens.h"

#include "base/TextoBR.h"
#include "dfe/codes/KvDFeConversao.h"
#include "nfe/model/KvNFeClasses.h"
#include "printing/danfe/KvDANFeRLFolha.h"
#include "printing/danfe/KvDANFeRLTextos.h"
#include "printing/danfe/KvFormatacaoRecibo.h"
#include "printing/danfe/KvNFeDANFEClass.h"

#include <algorithm>

namespace kalvo::danfe {

namespace {

using Al = TAlinhamentoTexto;

// `objeto` is the key that Celula compares to choose the content, so a new column needs a branch
// there too.
struct TDefinicao {
    const char* objeto;
    const char* rotulo;
    double largura; // at a table width of 200 mm; 0 takes what is left
    Al alinhamento;
};

// clang-format off
const TDefinicao kCompleto[] = {
    {"cProd", "CÓDIGO PRODUTO", 16, Al::Esquerda},
    {"xProd", "DESCRIÇÃO DO PRODUTO / SERVIÇO", 0, Al::Esquerda},
    {"NCM", "NCM/SH", 12, Al::Centro},
    {"CST", "O/CST", 7, Al::Centro},
    {"CFOP", "CFOP", 7, Al::Centro},
    {"uCom", "UN", 7, Al::Centro},
    {"qCom", "QUANT.", 12, Al::Direita},
    {"vUnCom", "VALOR UNIT.", 13, Al::Direita},
    {"vProd", "VALOR TOTAL", 13, Al::Direita},
    {"vDesc", "VALOR DESC.", 11, Al::Direita},
    {"vBC", "B.CÁLC. ICMS", 13, Al::Direita},
    {"vICMS", "VALOR ICMS", 11, Al::Direita},
    {"vIPI", "VALOR IPI", 10, Al::Direita},
    {"pICMS", "ALÍQ. ICMS", 8, Al::Direita},
    {"pIPI", "ALÍQ. IPI", 8, Al::Direita},
};

// The fixed columns add up to 94, which leaves 106 of the 200 to the description.
const TDefinicao kSimplificado[] = {
    {"cProd", "CÓDIGO", 20, Al::Esquerda},
    {"xProd", "DESCRIÇÃO DO PRODUTO / SERVIÇO", 0, Al::Esquerda},
    {"qCom", "QUANT.", 18, Al::Direita},
    {"uCom", "UN", 10, Al::Centro},
    {"vUnCom", "VALOR UNIT.", 22, Al::Direita},
    {"vProd", "VALOR TOTAL", 24, Al::Direita},
};
// clang-format on

constexpr double kAlturaCabecalho = 6;
// Space around the lines of a row; Desenhar puts half of it above the text.
constexpr double kFolgaLinha = 0.8;

const TFonteLayout& FonteItem()
{
    static const TFonteLayout f = Fonte(6.5);
    return f;
}

} // namespace

TTabelaItens::TTabelaItens(const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota, double largura, TModeloTabela modelo)
    : r(danfe), n(nota)
{
    const bool desconto = danfe.ManterColunaDesconto(danfe.CalcularValorDescontoTotal(nota));
    // In a table 190 mm wide the scale is 0.95, and a column of 16 becomes 15.2.
    const double escala = largura / 200;
    double fixas = 0;
    auto incluir = [&](const TDefinicao& d) {
        // Leaving the discount column out also keeps its width out of `fixas`, so the description
        // gains it.
        if (QLatin1String(d.objeto) == QLatin1String("vDesc") && !desconto)
            return;
        colunas.push_back(
            {QString::fromLatin1(d.objeto), QString::fromUtf8(d.rotulo), d.largura * escala, int(d.alinhamento)});
        fixas += d.largura * escala;
    };
    if (modelo == TModeloTabela::Completo)
        for (const TDefinicao& d : kCompleto)
            incluir(d);
    else
        for (const TDefinicao& d : kSimplificado)
            incluir(d);
    // The comparison with 0 is exact because 0 times the scale stays 0. It has to wait until all
    // the columns are in, when `fixas` is complete; xProd is the one column defined with 0.
    for (TColuna& c : colunas)
        if (c.largura == 0)
            c.largura = largura - fixas;
}

double TTabelaItens::Altura(size_t linhas) const
{
    // Counts at least one line, so a row with empty cells still has height.
    return std::max<size_t>(linhas, 1) * AlturaDaLinha(FonteItem()) + kFolgaLinha;
}

QStringList TTabelaItens::Celula(int i, const QString& objeto) const
{
    const auto& det = n.Det.Items(i);
    const auto& p = det.Prod;
    const auto& icms = det.Imposto.ICMS;
    const auto& ipi = det.Imposto.IPI;
    // For cells that carry two values in one text: it is cut at the line break because Desenhar
    // draws list entries and does not split them.
    const auto linhas = [](const QString& t) {
        QString s = t;
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return s.split(u'\n');
    };
    const nfe::TImprimirUnidQtdeValor modo = r.ImprimeValor;
    if (objeto == u"cProd")
        return {r.ManterCodigo(p.cEAN, p.cProd)};
    if (objeto == u"xProd") {
        QString t = r.ManterXProd(n, i);
        // The additional information starts on a line of its own, since the wrapping keeps the
        // line breaks of the text.
        if (r.ExibeInforAdicProduto == TinfAdcProd::infSeparadamente && !det.infAdProd.trimmed().isEmpty())
            t += QStringLiteral("\n") + det.infAdProd.trimmed();
        return {t}; // wrapped by the caller, who knows the width
    }
    if (objeto == u"NCM")
        return {p.NCM};
    if (objeto == u"CST")
        return {OrigemMercadoriaParaCodigo(icms.orig) + r.ManterCst(n.Emit.CRT, icms.CSOSN, icms.CST)};
    if (objeto == u"CFOP")
        return {p.CFOP};
    if (objeto == u"uCom") {
        // Unit, quantity and unit price choose by the same mode, so commercial and taxable values
        // stay in the same order in the three columns.
        switch (modo) {
        case nfe::TImprimirUnidQtdeValor::iuTributavel:
            return {p.uTrib.trimmed()};
        case nfe::TImprimirUnidQtdeValor::iuComercialETributavel:
            return linhas(r.ManterUnidades(p.uCom, p.uTrib));
        default:
            return {p.uCom.trimmed()};
        }
    }
    if (objeto == u"qCom") {
        switch (modo) {
        case nfe::TImprimirUnidQtdeValor::iuTributavel:
            return {r.ManterQuantidades(p.qTrib.ToDouble())};
        case nfe::TImprimirUnidQtdeValor::iuComercialETributavel:
            return linhas(r.ManterQuantidades(p.qCom.ToDouble(), p.qTrib.ToDouble()));
        default:
            return {r.ManterQuantidades(p.qCom.ToDouble())};
        }
    }
    if (objeto == u"vUnCom") {
        switch (modo) {
        case nfe::TImprimirUnidQtdeValor::iuTributavel:
            return {r.ManterValoresUnitarios(p.vUnTrib)};
        case nfe::TImprimirUnidQtdeValor::iuComercialETributavel:
            return linhas(r.ManterValoresUnitarios(p.vUnCom, p.vUnTrib));
        default:
            return {r.ManterValoresUnitarios(p.vUnCom)};
        }
    }
    // Below this point are the columns of amounts and rates; the discount of the item feeds vProd
    // and vDesc.
    const double desconto = r.CalcularValorDescontoItem(n, i);
    if (objeto == u"vProd")
        return {r.ManterVprod(p.vProd.ToDouble(), desconto)};
    if (objeto == u"vDesc")
        return {FormatarDecimalBR(r.ManterVDesc(Currency::FromDouble(desconto), p.vUnCom, p.qCom.ToDouble()))};
    if (objeto == u"vBC")
        return {Dinheiro(icms.vBC)};
    if (objeto == u"vICMS")
        return {Dinheiro(icms.vICMS)};
    if (objeto == u"vIPI")
        return {Dinheiro(ipi.vIPI)};
    if (objeto == u"pICMS")
        return {r.FormatarAliquota(icms.pICMS.ToDouble())};
    if (objeto == u"pIPI")
        return {r.FormatarAliquota(ipi.pIPI.ToDouble())};
    // A key that matches no branch gives an empty cell.
    return {};
}

// One entry per item, in the note's order, with one cell per column. The cell with the most lines
// sets the height of the row.
std::vector<TLinhaItem> TTabelaItens::Linhas() const
{
    std::vector<TLinhaItem> l;
    l.reserve(size_t(n.Det.Count()));
    for (int i = 0; i < n.Det.Count(); ++i) {
        TLinhaItem linha;
        size_t maior = 1;
        for (const TColuna& c : colunas) {
            QStringList cel = Celula(i, c.objeto);
            // The width is the one Desenhar uses, with the inset off both sides, so a wrapped line
            // fits without shrinking. The other cells are not wrapped: a value too wide for its
            // column gets a smaller font in Texto.
            if (c.objeto == u"xProd")
                cel = QuebrarTexto(cel.value(0), FonteItem(), c.largura - 2 * TFolha::kRecuo);
            maior = std::max<size_t>(maior, size_t(cel.size()));
            linha.celulas.push_back(std::move(cel));
        }
        linha.altura = Altura(maior);
        l.push_back(std::move(linha));
    }
    return l;
}

double TTabelaItens::Cabecalho(TFolha& f, double x, double y) const
{
    const TFonteLayout fonte = Fonte(5);
    for (const TColuna& c : colunas) {
        const QStringList rotulo = QuebrarTexto(c.rotulo, fonte, c.largura - 0.8);
        const double h = rotulo.size() * AlturaDaLinha(fonte);
        // The label is centred in the 6 mm of the heading, starting no less than 0.2 below its
        // top. The result is those 6 mm however many lines a label takes.
        f.Linhas(QStringLiteral("Item.") + c.objeto + QStringLiteral(".rotulo"),
                 QRectF(x + 0.4, y + std::max(0.2, (kAlturaCabecalho - h) / 2), c.largura - 0.8, 0), rotulo, fonte,
                 Al::Centro);
        x += c.largura;
    }
    return kAlturaCabecalho;
}

void TTabelaItens::Desenhar(TFolha& f, double x, double y, const TLinhaItem& linha) const
{
    for (size_t i = 0; i < colunas.size(); ++i) {
        const TColuna& c = colunas[i];
        f.Linhas(QStringLiteral("Item.") + c.objeto,
                 QRectF(x + TFolha::kRecuo, y + kFolgaLinha / 2, c.largura - 2 * TFolha::kRecuo, 0), linha.celulas[i],
                 FonteItem(), Al(c.alinhamento));
        x += c.largura;
    }
}

// `topo` is the top of the heading and `fundo` the end of the rows, so the caller has to know
// where the rows ended. The loop stops before the last column because the frame already closes its
// right side.
void TTabelaItens::Grade(TFolha& f, double x, double topo, double fundo) const
{
    double largura = 0;
    for (const TColuna& c : colunas)
        largura += c.largura;
    f.Moldura(QRectF(x, topo, largura, fundo - topo));
    f.Linha(QPointF(x, topo + kAlturaCabecalho), QPointF(x + largura, topo + kAlturaCabecalho));
    double xc = x;
    for (size_t i = 0; i + 1 < colunas.size(); ++i) {
        xc += colunas[i].largura;
        f.Linha(QPointF(xc, topo), QPointF(xc, fundo), 0.15);
    }
}

// Cuts a row in two: `linha` keeps the lines that fit in `altura` and the rest is returned, still
// with one cell per column. With 10 mm and lines of 3 mm, (10 - 0.8) / 3 is 3.07, so three lines
// stay. The 0.001 keeps a rounding loss from dropping a line that just fits, and the minimum of
// one line ensures that each cut makes progress.
TLinhaItem TTabelaItens::Dividir(TLinhaItem& linha, double altura) const
{
    const qsizetype cabem =
        std::max<qsizetype>(1, qsizetype((altura - kFolgaLinha) / AlturaDaLinha(FonteItem()) + 0.001));
    TLinhaItem resto;
    size_t maior = 1;
    for (QStringList& cel : linha.celulas) {
        // A cell shorter than the cut gives an empty list here, which keeps its column's place in
        // the continuation.
        resto.celulas.push_back(cel.mid(cabem));
        cel = cel.mid(0, cabem);
        maior = std::max<size_t>(maior, size_t(resto.celulas.back().size()));
    }
    linha.altura = Altura(size_t(cabem));
    resto.altura = Altura(maior);
    return resto;
}

// Draws from item `proxima` on and returns the index of the first one not finished; `y` comes back
// at the end of what was drawn. A result equal to the size means that all are done. Otherwise the
// caller goes on with that index and the same vector, which may have been changed here.
size_t TTabelaItens::Preencher(TFolha& f, double x, double& y, double fim, std::vector<TLinhaItem>& linhas,
                               size_t proxima) const
{
    const double inicio = y;
    while (proxima < linhas.size()) {
        TLinhaItem& l = linhas[proxima];
        if (y + l.altura > fim + 0.01) {
            // A row that does not fit goes whole to the next call if something was already drawn.
            // From 50 to 100, a row of 12 at y 90 waits. As the first row it is split instead,
            // since one taller than the space would otherwise wait forever.
            if (y > inicio + 0.01)
                break;
            TLinhaItem resto = Dividir(l, fim - y);
            Desenhar(f, x, y, l);
            y += l.altura;
            // The remainder takes the item's place and the index does not advance, so the next
            // call starts with it. The first part has to be drawn before this line overwrites it.
            l = std::move(resto);
            break;
        }
        Desenhar(f, x, y, l);
        y += l.altura;
        ++proxima;
    }
    return proxima;
}

} // namespace kalvo::danfe
