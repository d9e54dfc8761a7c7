/*
 * Turns a product's variant rows into a display plan for the chooser. ArranjarGrade walks the rows
 * once, gathering flags, counts and the widest texts, then derives columns, title, subtitle and
 * weights from those totals alone. TextoEstoque supplies the stock text that is measured there, so
 * the width fits what it formats. The functions share no state, and the caller provides the text
 * measuring.
 */
#include "sale/uArranjoDaGrade.h"

#include "base/TextoBR.h"

#include <algorithm>
#include <cmath>

namespace kalvo {

namespace {
const QString kSep = QString::fromUtf8("  ·  ");
} // namespace

QString TextoEstoque(double qtd)
{
    // Zero and negative stock read the same, matching the rows that ArranjarGrade counts in k.
    if (qtd <= 0)
        return QStringLiteral("Esgotado");
    // A whole quantity shows no decimals, while 2.5 keeps its fraction, up to three places.
    return FormatFloatBR(qtd != std::floor(qtd) ? QStringLiteral(",0.###") : QStringLiteral(",0"), qtd);
}

quint32 CorEstoque(double qtd)
{
    if (qtd <= 0)
        return 0xDC3545;
    // The limit is inclusive: 0.5 and 3 get this colour, 3.5 the next one.
    if (qtd <= 3)
        return 0xB98900;
    return 0x198754;
}

TArranjoDaGrade ArranjarGrade(const std::vector<TVariacaoDaGrade>& linhas,
                              const std::function<int(const QString&)>& largura,
                              const std::function<int(const QString&)>& larguraTitulo)
{
    TArranjoDaGrade a;
    a.n = int(linhas.size());
    QString nome, primeiraDescricao;
    bool temDescricao = false, descricoesDiferem = false;
    int maiorTamanho = 0, maiorEstoque = 0;
    for (const TVariacaoDaGrade& l : linhas) {
        if (nome.isEmpty())
            nome = l.ProdutoNome.trimmed();
        const QString descricao = l.Descricao.trimmed();
        if (!descricao.isEmpty()) {
            // Each description is compared with the first non-blank one, ignoring case. "Azul", ""
            // and "azul" therefore count as equal, and no description column is needed to tell
            // them apart.
            if (!temDescricao) {
                temDescricao = true;
                primeiraDescricao = descricao;
            } else if (descricao.compare(primeiraDescricao, Qt::CaseInsensitive) != 0) {
                descricoesDiferem = true;
            }
        }
        if (!l.Tamanho.trimmed().isEmpty()) {
            a.TemTamanho = true;
            maiorTamanho = std::max(maiorTamanho, largura(l.Tamanho));
        }
        if (!l.Cor.trimmed().isEmpty())
            a.TemCor = true;
        // NULL stock is unknown, not sold out: it neither raises k nor brings in the stock column.
        if (l.Qtd) {
            a.TemEstoque = true;
            if (*l.Qtd <= 0)
                ++a.k;
            maiorEstoque = std::max(maiorEstoque, largura(TextoEstoque(*l.Qtd)));
        }
    }
    if (!linhas.empty())
        a.CodigoProduto = QString::number(linhas.front().Produto);
    // The wider of header and cells gets 26 pixels of slack, then the limits apply: 40 gives 66,
    // raised to 90, and 300 gives 326, cut to 260.
    a.LarguraTamanho = std::clamp(std::max(larguraTitulo(QStringLiteral("Tamanho")), maiorTamanho) + 26, 90, 260);
    a.LarguraEstoque = std::clamp(std::max(larguraTitulo(QStringLiteral("Estoque")), maiorEstoque) + 26, 92, 160);

    a.MostraDescricao = temDescricao && descricoesDiferem;
    a.SemIdentificacao = a.n > 0 && !temDescricao && !a.TemTamanho && !a.TemCor;
    if (a.SemIdentificacao)
        a.MostraDescricao = true;

    // Without rows no flag is set, so pruning would leave only PRECO; the empty grid keeps all its
    // columns instead.
    const bool podar = a.n > 0;
    const struct {
        const char* campo;
        bool fica;
    } colunas[] = {{"DESCRICAO", !podar || a.MostraDescricao}, {"TAMANHO", !podar || a.TemTamanho},
                   {"COR", !podar || a.TemCor},                {"QTD", !podar || a.TemEstoque},
                   {"PRECO", true}};
    for (const auto& c : colunas)
        if (c.fica)
            a.Colunas << QString::fromLatin1(c.campo);

    a.Titulo = nome;
    // The first description can serve as title only while its column is hidden; when descriptions
    // differ it would name just one variant.
    if (a.Titulo.isEmpty() && !a.MostraDescricao)
        a.Titulo = primeiraDescricao;
    if (a.Titulo.isEmpty())
        a.Titulo = QStringLiteral("Grade do produto");

    if (a.n > 0) {
        a.Subtitulo = QString::fromUtf8("Cód. ") + a.CodigoProduto + kSep +
                      (a.n == 1 ? QString::fromUtf8("1 variação") : QString::fromUtf8("%1 variações").arg(a.n));
        if (a.k == 1)
            a.Subtitulo += kSep + QStringLiteral("1 esgotada");
        else if (a.k > 1)
            a.Subtitulo += kSep + QStringLiteral("%1 esgotadas").arg(a.k);
        if (a.SemIdentificacao)
            a.Subtitulo += kSep + QStringLiteral("sem nome, tamanho ou cor cadastrados");
    } else {
        a.Subtitulo = QString::fromUtf8("nenhuma variação cadastrada para este produto");
    }

    if (a.MostraDescricao)
        a.Pesos = QStringLiteral("DESCRICAO=2");
    if (a.TemCor)
        a.Pesos += (a.Pesos.isEmpty() ? QString() : QStringLiteral(";")) + QStringLiteral("COR=2");
    // Size takes the free width only when neither description nor colour does.
    if (a.Pesos.isEmpty() && a.TemTamanho)
        a.Pesos = QStringLiteral("TAMANHO=1");
    return a;
}

int AlturaDaGrade(int alturaDoTitulo, int n, int alturaDaAreaDeTrabalho)
{
    // Fewer than three rows still get the room of three. A title of 30 with 5 rows gives 120 + 170
    // + 92 = 382, before the two caps.
    const int topo = alturaDoTitulo < 18 ? 116 : alturaDoTitulo + 90;
    const int altura = topo + std::max(n, 3) * kAlturaLinhaDaGrade + 92;
    return std::min({altura, kAlturaMaximaDaGrade, alturaDaAreaDeTrabalho - 40});
}

TPreviaDaGrade PreviaDaGrade(const QString& quantidadeDigitada, Currency preco)
{
    const double qtd = TentarLerNumeroBR(quantidadeDigitada.trimmed()).value_or(1);
    return {FormatarNumero(preco, 2), FormatarNumero(Currency::Produto(preco, Currency::FromDouble(qtd), 2), 2)};
}

} // namespace kalvo
