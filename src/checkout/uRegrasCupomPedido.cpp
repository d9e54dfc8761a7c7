/*
 * Lays out receipt items as text lines of a given width. Value rows take their widths from
 * ColunasDoCupom, are padded by CelulaDaColuna and joined by MontarLinhaDeColunas; descriptions,
 * serials and observations are wrapped by QuebrarTexto. The header and the value rows must be
 * built with the same comDesconto and largura, or the titles no longer stand above their values.
 */
#include "checkout/uRegrasCupomPedido.h"

namespace kalvo {

namespace {

QString AteADireita(const QString& s)
{
    int n = int(s.size());
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

QString AteAEsquerda(const QString& s)
{
    int i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return s.mid(i);
}

QString ADireita(const QString& s, int largura)
{
    // Text already at or over the width returns whole, which also keeps the count of blanks from
    // going negative.
    return s.size() >= largura ? s : QString(largura - int(s.size()), QLatin1Char(' ')) + s;
}

} // namespace

TColuna NovaColuna(const QString& titulo, qint32 largura, bool esquerda)
{
    return TColuna{titulo, largura, esquerda};
}

std::vector<TColuna> ColunasDoCupom(bool comDesconto)
{
    // The six characters of DESC are taken two each from QTD, VL.UN and TOTAL, so the row keeps
    // its width.
    if (comDesconto)
        return {NovaColuna(QStringLiteral("QTD"), 6, false), NovaColuna(QStringLiteral(" UND"), 4, true),
                NovaColuna(QStringLiteral("VL.UN"), 8, false), NovaColuna(QStringLiteral("DESC"), 6, false),
                NovaColuna(QStringLiteral("TOTAL"), 8, false)};
    return {NovaColuna(QStringLiteral("QTD"), 8, false), NovaColuna(QStringLiteral(" UND"), 4, true),
            NovaColuna(QStringLiteral("VL.UN"), 10, false), NovaColuna(QStringLiteral("TOTAL"), 10, false)};
}

int LarguraDoCupom(const QString& configurado)
{
    bool ok = false;
    const int n = configurado.trimmed().toInt(&ok);
    if (!ok)
        return 42;
    // 32 is the width of a full column row; a narrower setting, zero or a negative one is raised
    // to it.
    return n < 32 ? 32 : n;
}

QString CelulaDaColuna(const QString& valor, const TColuna& coluna)
{
    if (coluna.Esquerda) {
        // The leading blank keeps the unit from touching the right-aligned quantity before it:
        // "UN" in 4 becomes " UN ".
        const QString s = QLatin1Char(' ') + valor;
        return s.size() >= coluna.Largura ? s : s + QString(coluna.Largura - int(s.size()), QLatin1Char(' '));
    }
    return ADireita(valor, coluna.Largura);
}

QString MontarLinhaDeColunas(const QStringList& valores, const std::vector<TColuna>& colunas, int largura)
{
    QString celulas;
    // Values and columns pair by position, and the shorter list ends the row.
    for (size_t i = 0; i < colunas.size() && i < size_t(valores.size()); ++i)
        celulas += CelulaDaColuna(valores[qsizetype(i)], colunas[i]);
    if (celulas.size() <= largura)
        return ADireita(celulas, largura);
    // An oversized cell can push the row past the width. Alignment is then given up and the values
    // are joined by single blanks, which may still exceed the width because nothing is cut.
    return ADireita(valores.join(QLatin1Char(' ')), largura);
}

QString FormatarValorDoCupom(Currency valor)
{
    return valor.ToString(2, false);
}

QStringList QuebrarTexto(const QString& prefixo, const QString& texto, int recuo, int largura)
{
    QStringList linhas;
    QString resto = AteADireita(texto);
    QString atual = prefixo;
    // The body runs at least once, so an empty text still yields a line with the prefix.
    do {
        // At least one character is taken per pass, so the loop ends even when the prefix or
        // indent fills the width.
        const int espaco = std::max(1, largura - int(atual.size()));
        QString pedaco;
        if (resto.size() > espaco) {
            int corte = espaco;
            // Searches backwards for a cut beside a blank. "ABC DEF" with 5 free characters cuts
            // at 4, giving "ABC" and "DEF". Without a blank, the cut stays at the full space and
            // splits the word. Reading at(i) with i equal to espaco is valid because resto is
            // longer than espaco.
            for (int i = espaco; i > 0; --i)
                if (resto.at(i - 1) == QLatin1Char(' ') || resto.at(i) == QLatin1Char(' ')) {
                    corte = i;
                    break;
                }
            pedaco = resto.left(corte);
            resto = AteAEsquerda(resto.mid(corte));
        } else {
            pedaco = resto;
            resto.clear();
        }
        linhas << atual + AteADireita(pedaco);
        atual = QString(recuo, QLatin1Char(' '));
    } while (!resto.isEmpty());
    return linhas;
}

QStringList CabecalhoDosItensDoCupom(int largura, bool comDesconto)
{
    QStringList titulos;
    // CelulaDaColuna adds its own leading blank, so " UND" is trimmed first; otherwise its cell
    // would be 5 wide and the row 33.
    for (const TColuna& c : ColunasDoCupom(comDesconto))
        titulos << c.Titulo.trimmed();
    return {QStringLiteral("COD").leftJustified(7, QLatin1Char(' ')) + QStringLiteral("DESCRICAO"),
            MontarLinhaDeColunas(titulos, ColunasDoCupom(comDesconto), largura)};
}

QStringList LinhasDaDescricaoDoItem(const QString& codigo, const QString& descricao, int largura)
{
    // Six characters of code plus a blank make 7, matching both the indent and the COD title. A
    // longer code shifts the first line's description to the right. The description is cut at 45
    // characters before wrapping.
    return QuebrarTexto(codigo.leftJustified(6, QLatin1Char(' ')) + QLatin1Char(' '), descricao.left(45), 7, largura);
}

QStringList LinhasDosValoresDoItem(const QString& quantidade, const QString& unidade, int largura, Currency preco,
                                   Currency desconto, Currency total, bool comDesconto)
{
    QStringList valores{quantidade.trimmed(), unidade.trimmed(), FormatarValorDoCupom(preco)};
    // The discount goes in before the total because ColunasDoCupom has DESC before TOTAL.
    if (comDesconto)
        valores << FormatarValorDoCupom(desconto);
    valores << FormatarValorDoCupom(total);
    return {MontarLinhaDeColunas(valores, ColunasDoCupom(comDesconto), largura)};
}

QStringList LinhasDaSerieDoItem(const QString& series, int largura)
{
    const QString s = series.trimmed();
    if (s.isEmpty())
        return {};
    // The prefix is 12 characters long, equal to the indent, so continuation lines start under the
    // first serial.
    return QuebrarTexto(QStringLiteral("     serie: "), s, 12, largura);
}

QStringList LinhasDaObsDoItem(const QString& observacao, int largura)
{
    const QString s = observacao.trimmed();
    if (s.isEmpty())
        return {};
    // Trimming comes before the cut at 44, so outer blanks do not use up the allowance.
    return QuebrarTexto(QStringLiteral("       obs: "), s.left(44), 12, largura);
}

} // namespace kalvo
