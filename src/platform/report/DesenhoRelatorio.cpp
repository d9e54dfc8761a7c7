/*
 * Draws prepared pages with QPainter, for a PDF file or a printer. Positions arrive in
 * millimetres, are turned into units of 1/1200 inch, and the painter's scale maps those to the
 * device. GravarPdf and Imprimir each set up their device with the first page's layout, begin the
 * painter and share DesenharTodas, which calls DesenharPagina for each page. ImprimirNaImpressora
 * has the catalogue prepare a named queue and then goes through Imprimir.
 */
#include "platform/report/DesenhoRelatorio.h"

#include "platform/report/CatalogoImpressoras.h"
#include "platform/report/CodigoDeBarras.h"
#include "platform/report/RelatorioPreparado.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPrinter>

#include <cmath>

namespace kalvo {

namespace {

QRectF EmPontos(const QRectF& mm)
{
    return {mm.x() * PontosPorMmDoDesenho, mm.y() * PontosPorMmDoDesenho, mm.width() * PontosPorMmDoDesenho,
            mm.height() * PontosPorMmDoDesenho};
}

QPageLayout LayoutDaPagina(const TPaginaPreparada& p)
{
    // A page size is always portrait; a page wider than tall (the half sheet) is its
    // landscape orientation.
    const double w = p.tamanho.width(), h = p.tamanho.height();
    // ExactMatch keeps the measured size; a looser match could swap it for a standard size close
    // to it.
    const QPageSize tamanho(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, QString(),
                            QPageSize::ExactMatch);
    // A page of 210 x 148.5 mm becomes the portrait size 148.5 x 210 turned to landscape. The
    // margins are zero because the positions in the page already count from the paper's edge.
    return QPageLayout(tamanho, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Pages one after the other on a device that is already set up for the first.
template <typename Dispositivo>
void DesenharTodas(Dispositivo& saida, const TRelatorioPreparado& relatorio, double pontosPorMm, QPainter& pintor)
{
    for (size_t i = 0; i < relatorio.paginas.size(); ++i) {
        if (i > 0) {
            // A new layout takes effect from the next page on, so it has to come before newPage.
            // The first page got its layout before the painter began.
            saida.setPageLayout(LayoutDaPagina(relatorio.paginas[i]));
            saida.newPage();
        }
        DesenharPagina(pintor, relatorio.paginas[i], pontosPorMm);
    }
}

// Solid rectangles without antialiasing at their edges, so a scanner sees sharp bars.
void DesenharBarras(QPainter& pintor, const TCodigoBarrasPreparado& c)
{
    const std::vector<int> larguras = LargurasDasBarras(c.simbologia, c.dados);
    int modulos = 0;
    for (int l : larguras)
        modulos += l;
    // Without any width there is nothing to draw, and the division below would be by zero.
    if (modulos == 0)
        return;
    const QRectF caixa = EmPontos(c.caixa);
    // The symbol fills the box from side to side, so the module follows from the box: widths
    // adding up to 95 in a box of 38 mm make modules of 0.4 mm. No quiet zone is added here.
    const double modulo = caixa.width() / modulos;
    pintor.save();
    pintor.setRenderHint(QPainter::Antialiasing, false);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(Qt::black);
    double x = caixa.x();
    for (size_t i = 0; i < larguras.size(); ++i) {
        const double w = larguras[i] * modulo;
        // Even positions are bars and odd ones spaces, which only move x forward.
        if (i % 2 == 0)
            pintor.drawRect(QRectF(x, caixa.y(), w, caixa.height()));
        x += w;
    }
    pintor.restore();
}

} // namespace

QFont FonteDoDesenho(const TFonteLayout& fonte)
{
    QFont f(fonte.familia);
    // Points to pixels at 1200 dpi: 9 pt gives 9 * 1200 / 72 = 150 pixels. The lower limit of 1 is
    // there because Qt refuses a pixel size of zero or less.
    f.setPixelSize(std::max(1, int(std::lround(fonte.tamanho * ResolucaoDoDesenho / 72.0))));
    f.setBold(fonte.negrito);
    f.setItalic(fonte.italico);
    f.setKerning(false);
    // Hinting fits glyphs to the pixel grid and can change their widths, which would move line
    // breaks from one output to another.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void DesenharPagina(QPainter& pintor, const TPaginaPreparada& pagina, double pontosPorMm)
{
    pintor.save();
    // A printer at 600 dpi gets a scale of 0.5, the PDF at 1200 dpi a scale of 1.
    const double escala = pontosPorMm / PontosPorMmDoDesenho;
    pintor.scale(escala, escala);
    pintor.setRenderHint(QPainter::Antialiasing, true);
    pintor.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Later items paint over earlier ones: pictures lie at the bottom, then barcodes, then lines,
    // with the text on top.
    for (const TImagemPreparada& img : pagina.imagens) {
        // The picture keeps its proportions, centred in its box.
        const QRectF caixa = EmPontos(img.caixa);
        QSizeF s = QSizeF(img.imagem.size()).scaled(caixa.size(), Qt::KeepAspectRatio);
        const QRectF alvo(caixa.x() + (caixa.width() - s.width()) / 2, caixa.y() + (caixa.height() - s.height()) / 2,
                          s.width(), s.height());
        pintor.drawImage(alvo, img.imagem);
    }
    for (const TCodigoBarrasPreparado& c : pagina.codigosDeBarras)
        DesenharBarras(pintor, c);
    for (const TLinhaPreparada& l : pagina.linhas) {
        QPen caneta(Qt::black);
        caneta.setWidthF(l.espessura * PontosPorMmDoDesenho);
        // Square caps reach half the thickness past each end, so two lines meeting at a corner
        // close it without a notch.
        caneta.setCapStyle(Qt::SquareCap);
        pintor.setPen(caneta);
        pintor.drawLine(QLineF(l.linha.p1() * PontosPorMmDoDesenho, l.linha.p2() * PontosPorMmDoDesenho));
    }
    for (const TTextoPreparado& t : pagina.textos) {
        if (t.texto.isEmpty())
            continue;
        pintor.setPen(t.cor);
        pintor.setFont(FonteDoDesenho(t.fonte));
        pintor.drawText(EmPontos(t.caixa), BandeirasDoTexto(t.alinhamento, t.quebrar), t.texto);
    }
    pintor.restore();
}

void GravarPdf(const TRelatorioPreparado& relatorio, const QString& caminho)
{
    if (relatorio.paginas.empty())
        throw ERelatorio(QStringLiteral("Relatório %1 sem páginas para o PDF.").arg(relatorio.nome));
    // The old file goes first, so that its size cannot pass for a successful write in the check at
    // the end.
    QFile::remove(caminho);
    {
        // The writer lives only in this block: it must be destroyed, and its file closed, before
        // the size is read below.
        QPdfWriter pdf(caminho);
        pdf.setResolution(int(ResolucaoDoDesenho));
        pdf.setCreator(QStringLiteral("Kalvo"));
        pdf.setTitle(relatorio.nome);
        pdf.setPageLayout(LayoutDaPagina(relatorio.paginas.front()));
        QPainter pintor;
        if (!pintor.begin(&pdf))
            throw ERelatorio(QStringLiteral("Não foi possível gravar o PDF %1.").arg(caminho));
        DesenharTodas(pdf, relatorio, pdf.resolution() / 25.4, pintor);
        pintor.end();
    }
    // A missing file also has size 0, so one that was never created is reported too.
    if (QFile(caminho).size() <= 0)
        throw ERelatorio(QStringLiteral("Não foi possível gravar o PDF %1.").arg(caminho));
}

void Imprimir(const TRelatorioPreparado& relatorio, QPrinter& impressora, int copias)
{
    if (relatorio.paginas.empty())
        throw ERelatorio(QStringLiteral("Relatório %1 sem páginas para imprimir.").arg(relatorio.nome));
    // Puts the origin at the corner of the paper instead of the printable area, which is where the
    // page's millimetres start.
    impressora.setFullPage(true);
    impressora.setCopyCount(std::max(1, copias));
    impressora.setDocName(relatorio.nome);
    // Set before the painter begins, since begin already opens the first page.
    impressora.setPageLayout(LayoutDaPagina(relatorio.paginas.front()));
    QPainter pintor;
    if (!pintor.begin(&impressora))
        throw ERelatorio(QStringLiteral("Não foi possível imprimir em %1.").arg(impressora.printerName()));
    DesenharTodas(impressora, relatorio, impressora.resolution() / 25.4, pintor);
    // Ending the painter finishes the job, so a failure here is reported like one at the start.
    if (!pintor.end())
        throw ERelatorio(QStringLiteral("Não foi possível imprimir em %1.").arg(impressora.printerName()));
}

QString TextoSemImpressora()
{
    return QStringLiteral("Nenhuma impressora configurada para este terminal. Escolha a impressora comum em "
                          "Configurações > Central de Configurações > Este computador > Impressoras (vazia, vale a "
                          "impressora padrão do computador).");
}

void ImprimirNaImpressora(const TRelatorioPreparado& relatorio, const QString& impressora, int copias,
                          const ICatalogoImpressoras& catalogo)
{
    if (impressora.trimmed().isEmpty())
        throw ERelatorio(TextoSemImpressora());
    QPrinter saida(QPrinter::HighResolution);
    // The queue is prepared before Imprimir sets pages and copies on the same QPrinter. Any result
    // other than 0 counts as not available.
    if (catalogo.Preparar(saida, impressora) != 0)
        throw ERelatorio(QStringLiteral("Impressora não disponível: %1").arg(impressora));
    Imprimir(relatorio, saida, copias);
}

} // namespace kalvo
