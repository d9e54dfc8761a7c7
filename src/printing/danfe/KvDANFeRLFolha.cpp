/*
 * Measures text and adds the basic shapes of the A4 layouts to a prepared page. Nothing is painted
 * here: TFolha appends lines, texts, images and bar codes to the page's lists, in mm. Campo,
 * Linhas and Titulo all end in Texto, which shrinks a text to its box, while QuebrarTexto splits a
 * text beforehand for callers that want more lines instead of smaller ones.
 */
#include "printing/danfe/KvDANFeRLFolha.h"

#include "platform/report/DesenhoRelatorio.h"

#include <QFontMetricsF>

namespace kalvo::danfe {

TFonteLayout Fonte(double pontos, bool negrito)
{
    TFonteLayout f;
    f.familia = QStringLiteral("Noto Sans");
    f.tamanho = pontos;
    f.negrito = negrito;
    return f;
}

double AlturaDaLinha(const TFonteLayout& fonte)
{
    // The metrics come in the drawing's units; the division turns them into mm.
    return QFontMetricsF(FonteDoDesenho(fonte)).lineSpacing() / PontosPorMmDoDesenho;
}

double LarguraDoTexto(const QString& texto, const TFonteLayout& fonte)
{
    return QFontMetricsF(FonteDoDesenho(fonte)).horizontalAdvance(texto) / PontosPorMmDoDesenho;
}

TFonteLayout Caber(const QString& texto, TFonteLayout fonte, double largura, double minimo)
{
    // Goes down by 0.25 point and stops at `minimo`, even if the text is still too wide there. A 5
    // point label tries 4.75 and then 4.5. A font that starts below the minimum comes back
    // unchanged.
    while (fonte.tamanho > minimo && LarguraDoTexto(texto, fonte) > largura)
        fonte.tamanho = std::max(minimo, fonte.tamanho - 0.25);
    return fonte;
}

QStringList QuebrarTexto(const QString& texto, const TFonteLayout& fonte, double largura)
{
    QStringList linhas;
    const QFontMetricsF m(FonteDoDesenho(fonte));
    const double limite = largura * PontosPorMmDoDesenho;
    QString t = texto;
    // CR LF has to go before the lone CR, or each pair would become two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    if (t.trimmed().isEmpty())
        return linhas;
    for (const QString& paragrafo : t.split(u'\n')) {
        QString atual;
        // Runs of spaces shrink to one. An empty paragraph has no words and leaves an empty line.
        for (QString palavra : paragrafo.split(u' ', Qt::SkipEmptyParts)) {
            const QString tentativa = atual.isEmpty() ? palavra : atual + u' ' + palavra;
            if (m.horizontalAdvance(tentativa) <= limite) {
                atual = tentativa;
                continue;
            }
            if (!atual.isEmpty())
                linhas << atual;
            // a word wider than the line goes in pieces
            while (m.horizontalAdvance(palavra) > limite && palavra.size() > 1) {
                // Looks for the longest piece that fits, but takes at least one character, so the
                // loop advances even in a width narrower than a letter. What remains starts the
                // next line, and the following word can join it.
                qsizetype n = palavra.size() - 1;
                while (n > 1 && m.horizontalAdvance(palavra.left(n)) > limite)
                    --n;
                linhas << palavra.left(n);
                palavra = palavra.mid(n);
            }
            atual = palavra;
        }
        linhas << atual;
    }
    // Blank lines at the end would just add height to the frame; those between paragraphs stay.
    while (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

void TFolha::Linha(QPointF de, QPointF ate, double espessura)
{
    p_.linhas.push_back({QLineF(de, ate), espessura});
}

void TFolha::Tracejada(QPointF de, QPointF ate)
{
    const QLineF l(de, ate);
    const double passo = 1.5;
    // Dashes and gaps of 1.5 mm, the last dash cut at the end: 4 mm give 0 to 1.5 and 3 to 4. With
    // length 0 the loop does not run, so nothing is divided by zero.
    for (double s = 0; s < l.length(); s += 2 * passo) {
        const double fim = std::min(l.length(), s + passo);
        p_.linhas.push_back({QLineF(l.pointAt(s / l.length()), l.pointAt(fim / l.length())), 0.15});
    }
}

void TFolha::Moldura(const QRectF& r, double espessura)
{
    Linha(r.topLeft(), r.topRight(), espessura);
    Linha(r.bottomLeft(), r.bottomRight(), espessura);
    Linha(r.topLeft(), r.bottomLeft(), espessura);
    Linha(r.topRight(), r.bottomRight(), espessura);
}

void TFolha::Texto(const QString& objeto, const QRectF& r, const QString& texto, const TFonteLayout& fonte,
                   TAlinhamentoTexto alinhamento, const QColor& cor)
{
    TTextoPreparado t;
    t.objeto = objeto;
    t.texto = texto;
    t.fonte = Caber(texto, fonte, r.width());
    // Measured with the font already shrunk; a box of height 0 becomes one line high.
    t.caixa = QRectF(r.x(), r.y(), r.width(), std::max(r.height(), AlturaDaLinha(t.fonte)));
    t.alinhamento = alinhamento;
    t.cor = cor;
    p_.textos.push_back(std::move(t));
}

int TFolha::Linhas(const QString& objeto, const QRectF& r, const QStringList& linhas, const TFonteLayout& fonte,
                   TAlinhamentoTexto alinhamento)
{
    const double h = AlturaDaLinha(fonte);
    int n = 0;
    for (const QString& l : linhas) {
        // The 0.01 absorbs rounding, so a box exactly two lines high takes both.
        if (r.height() > 0 && (n + 1) * h > r.height() + 0.01)
            break;
        Texto(objeto, QRectF(r.x(), r.y() + n * h, r.width(), h), l, fonte, alinhamento);
        ++n;
    }
    return n;
}

void TFolha::Campo(const QString& objeto, const QRectF& r, const QString& rotulo, const QString& valor,
                   TAlinhamentoTexto alinhamento, bool negrito)
{
    Moldura(r);
    const QRectF dentro = r.adjusted(kRecuo, 0.3, -kRecuo, 0);
    // The suffix tells the label from the value, which carries the plain name.
    Texto(objeto + QStringLiteral(".rotulo"), QRectF(dentro.x(), dentro.y(), dentro.width(), 0), rotulo, f_.rotulo);
    const double y = dentro.y() + AlturaDaLinha(f_.rotulo);
    Texto(objeto, QRectF(dentro.x(), y, dentro.width(), 0), valor, negrito ? f_.valorNegrito : f_.valor, alinhamento);
}

double TFolha::Titulo(const QString& texto, double x, double y, double largura)
{
    Texto(QStringLiteral("Titulo"), QRectF(x, y + 0.3, largura, 0), texto, f_.titulo);
    return kAlturaTitulo;
}

void TFolha::Imagem(const QRectF& r, const QImage& imagem)
{
    if (!imagem.isNull())
        p_.imagens.push_back({r, imagem});
}

void TFolha::Barras(const QRectF& r, const QString& digitos)
{
    p_.codigosDeBarras.push_back({r, TSimbologia::Code128C, digitos});
}

} // namespace kalvo::danfe
