/*
 * Draws the SAT receipt as one page of a graphic report and sends it as PDF to a stream or file,
 * or to a print queue. The lines are not laid out here: Impl keeps a printer object and a
 * TKvSATExtratoESCPOS that composes them on it, and adds logo and QR code as images. The printing
 * methods run the base form first, since Impl reads the coupons through CFe() and CFeCanc(), then
 * Impl::Imprimir, which passes the page from Preparar to Saida. The public Preparar returns the
 * page without any output.
 */
#include "printing/sat/KvSATExtratoFortes.h"

#include "base/Excecoes.h"
#include "platform/report/CatalogoImpressoras.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/ImagemQRCode.h"
#include "platform/report/RelatorioPreparado.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/sat/KvSATExtratoESCPOS.h"
#include "sat/cfe/dfeCFe.h"
#include "sat/cfe/dfeCFeCanc.h"

#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QTemporaryDir>

#include <algorithm>

namespace kalvo {

namespace {

constexpr double kLarguraPapel = 80;   // mm
constexpr int kColunas = 56; // characters of a line: the widest the printer layout writes
// Screen pixels at 96 to the inch: 96 pixels make 25.4 mm.
constexpr double kMmPorPixelTela = 25.4 / 96;
constexpr double kLadoQR = 32;         // mm, quiet zone included

// The monospaced size at which kColunas characters fill the width, measured as drawn (the
// installed font's advance, not an assumed one).
TFonteLayout FonteDoExtrato(double larguraMm)
{
    TFonteLayout f;
    f.familia = QStringLiteral("DejaVu Sans Mono");
    f.tamanho = 10;
    // Measured at size 10 and scaled in proportion, with 2% held back as slack. For a width of 76
    // mm and a measure of 95 mm the size is 10 * 76 / 95 * 0.98 = 7.84. A measure of zero keeps
    // size 10.
    const double medida =
        QFontMetricsF(FonteDoDesenho(f)).horizontalAdvance(QString(kColunas, u'M')) / PontosPorMmDoDesenho;
    if (medida > 0)
        f.tamanho = 10 * larguraMm / medida * 0.98;
    return f;
}

// The height of one text line in mm, as the drawing measures it.
double AlturaDaLinha(const TFonteLayout& fonte)
{
    return QFontMetricsF(FonteDoDesenho(fonte)).lineSpacing() / PontosPorMmDoDesenho;
}

} // namespace

struct TKvSATExtratoFortes::Impl {
    TKvSATExtratoFortes& r;
    // The sections come from the receipt printer's layout on a printer that sends nothing.
    TKvPosPrinter impressora;
    TKvSATExtratoESCPOS texto;
    QIODevice* stream = nullptr; // only for the call of a stream form

    explicit Impl(TKvSATExtratoFortes& dono) : r(dono)
    {
        impressora.SetColunasFonteNormal(kColunas); // plain text: every font as wide
        impressora.ConfigLogo().IgnorarLogo = true;
        texto.SetPosPrinter(&impressora);
    }

    void CopiarOpcoes()
    {
        // Copied again for each page, so options changed on the owner between two prints are
        // picked up. QR code and logo are fixed to off, since Preparar draws them as images.
        texto.ImprimeQRCode = false;
        texto.ImprimeMsgOlhoNoImposto = r.ImprimeMsgOlhoNoImposto;
        texto.ImprimeCPFNaoInformado = r.ImprimeCPFNaoInformado;
        texto.MsgAppQRCode = r.MsgAppQRCode;
        // two lines per item on paper: the description is not cut to fit the numbers
        texto.ImprimeEmUmaLinha = false;
        texto.ImprimeDescAcrescItem = r.ImprimeDescAcrescItem;
        texto.ImprimeCodigoEan = r.ImprimeCodigoEan;
        texto.ImprimeQRCodeLateral = false;
        texto.ImprimeLogoLateral = false;
        texto.Sistema = r.Sistema;
        texto.Site = r.Site;
        texto.CasasDecimais = r.CasasDecimais;
    }

    QImage LogoDoArquivo() const
    {
        // An empty path and a file that cannot be loaded both give a null image, for which
        // Preparar reserves no space.
        if (r.Logo.trimmed().isEmpty())
            return {};
        QImage img(r.Logo.trimmed());
        return img;
    }

    TRelatorioPreparado Preparar(TKvSATExtratoLayOut layout)
    {
        CopiarOpcoes();
        // The receipt printer's text of the same layout; its "</logo>" and QR are drawn here.
        QString corpo = texto.GerarTextoSemTags(layout, r.CFe(), layout == TKvSATExtratoLayOut::lCancelamento ? r.CFeCanc() : nullptr);
        corpo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QStringList linhas = corpo.split(u'\n');
        // Blank lines at the tail would only lengthen the paper; the space there comes from
        // EspacoFinal and the lower margin.
        while (!linhas.isEmpty() && linhas.last().trimmed().isEmpty())
            linhas.removeLast();

        // With side margins of 2 mm the lines get 76 of the 80 mm.
        const double largura = kLarguraPapel - r.MargemEsquerda - r.MargemDireita;
        const TFonteLayout fonte = FonteDoExtrato(largura);
        const double alturaLinha = AlturaDaLinha(fonte);
        TPaginaPreparada pagina;
        // Runs down the page in mm: each block is placed at y and then adds its height, so blocks
        // have to be added in paper order.
        double y = r.MargemSuperior;
        const QImage logo = LogoDoArquivo();
        if (!logo.isNull()) {
            // The box takes its size from the options, not from the image. A width of 25.4 mm
            // within 76 starts at 2 + 25.3 = 27.3 mm.
            const double w = r.LogoWidth * kMmPorPixelTela;
            const double h = r.LogoHeigth * kMmPorPixelTela;
            pagina.imagens.push_back({QRectF(r.MargemEsquerda + (largura - w) / 2, y, w, h), logo});
            y += h + 1;
        }
        // Blank lines get an object too and move y on, which keeps the spacing of the composed
        // text.
        for (const QString& l : linhas) {
            TTextoPreparado t;
            t.objeto = QStringLiteral("Linha");
            t.caixa = QRectF(r.MargemEsquerda, y, largura, alturaLinha);
            t.texto = l;
            t.fonte = fonte;
            pagina.textos.push_back(t);
            y += alturaLinha;
        }
        if (r.ImprimeQRCode) {
            const bool canc = layout == TKvSATExtratoLayOut::lCancelamento;
            // On a cancellation only the cancelling coupon's code is drawn.
            const QString conteudo = canc ? ConteudoCancelamento() : ConteudoVenda();
            y += 1;
            // Centred between the margins: 2 + (76 - 32) / 2 = 24 mm from the edge.
            pagina.imagens.push_back(
                ObjetoQRCode(conteudo.toUtf8(), QRectF(r.MargemEsquerda + (largura - kLadoQR) / 2, y, kLadoQR, kLadoQR), 2));
            y += kLadoQR + 1;
            if (!r.MsgAppQRCode.isEmpty()) {
                TTextoPreparado t;
                t.objeto = QStringLiteral("MsgAppQRCode");
                t.fonte = fonte;
                t.quebrar = true;
                t.alinhamento = TAlinhamentoTexto::Centro;
                t.texto = r.MsgAppQRCode;
                // Full lines of 56 characters plus two, for the remainder and for lines broken
                // early between words: 120 characters give 2 + 2 = 4.
                const int n = int(r.MsgAppQRCode.size() / kColunas) + 2;
                t.caixa = QRectF(r.MargemEsquerda, y, largura, alturaLinha * n);
                pagina.textos.push_back(t);
                y += alturaLinha * n;
            }
        }
        y += EspacoFinalMm() + r.MargemInferior;
        // The page is as long as its content, so this has to follow the last change of y.
        pagina.tamanho = QSizeF(kLarguraPapel, y);
        TRelatorioPreparado rel;
        rel.nome = QStringLiteral("ExtratoSAT");
        rel.paginas.push_back(std::move(pagina));
        return rel;
    }

    // A negative EspacoFinal counts as 0.
    double EspacoFinalMm() const { return std::max(0, r.EspacoFinal) * kMmPorPixelTela; }

    QString ConteudoVenda() const
    {
        const cfe::TCFe& f = *r.CFe();
        return CalcularConteudoQRCode(f.infCFe.ID, QDateTime(f.ide.dEmi(), f.ide.hEmi()), f.Total.vCFe.ToDouble(),
                                      f.Dest.CNPJCPF.trimmed(), f.ide.assinaturaQRCODE);
    }
    QString ConteudoCancelamento() const
    {
        const cfe::TCFeCanc& k = *r.CFeCanc();
        return CalcularConteudoQRCode(k.infCFe.ID, QDateTime(k.ide.dEmi(), k.ide.hEmi()), k.Total.vCFe.ToDouble(),
                                      k.Dest.CNPJCPF.trimmed(), k.ide.assinaturaQRCODE);
    }

    // To PDF when the filter asks for it, else on the named queue (the system's default when
    // none is named).
    void Saida(const TRelatorioPreparado& rel)
    {
        // A stream takes precedence over the filter. GravarPdf writes to a path, hence the
        // temporary folder; the file object is declared after it and so is closed before the
        // folder is removed.
        if (stream) {
            QTemporaryDir pasta;
            const QString arquivo = pasta.path() + QStringLiteral("/extrato.pdf");
            GravarPdf(rel, arquivo);
            QFile f(arquivo);
            if (!f.open(QIODevice::ReadOnly) || stream->write(f.readAll()) < 0)
                throw Exception(QStringLiteral("Não foi possível gravar o extrato no stream."));
            return;
        }
        if (r.Filtro == TKvSATExtratoFiltro::fiPDF) {
            QDir().mkpath(r.PathPDF());
            QString nome = r.NomeDocumento();
            // Without a document name the file is called "AD" plus the last 44 characters of the
            // ID, which leaves out any prefix before them.
            if (nome.isEmpty())
                nome = QStringLiteral("AD") + r.CFe()->infCFe.ID.right(44) + QStringLiteral(".pdf");
            // Path and name are joined as they are, so PathPDF() has to end in a separator.
            const QString arquivo = r.PathPDF() + nome;
            GravarPdf(rel, arquivo);
            // Recorded only once GravarPdf has returned, so an exception there leaves the earlier
            // value in place.
            r.SetArquivoPDF(arquivo);
            return;
        }
        const auto catalogo = CatalogoDoSistema();
        // A copy count below 1 still prints one copy.
        ImprimirNaImpressora(rel, r.Impressora, std::max(1, r.NumCopias()), *catalogo);
    }

    void Imprimir(TKvSATExtratoLayOut layout, QIODevice* destino = nullptr)
    {
        stream = destino;
        // Runs on an exception too, so a later print without a stream cannot write to one the
        // caller may have destroyed.
        const auto limpar = qScopeGuard([this] { stream = nullptr; });
        Saida(Preparar(layout));
    }
};

TKvSATExtratoFortes::TKvSATExtratoFortes() : d(std::make_unique<Impl>(*this))
{
    // In mm, like all positions in Preparar.
    MargemInferior = 4;
    MargemSuperior = 2;
    MargemEsquerda = 2;
    MargemDireita = 2;
}

TKvSATExtratoFortes::~TKvSATExtratoFortes() = default;

void TKvSATExtratoFortes::ImprimirExtrato(cfe::TCFe* ACFe)
{
    TKvSATExtratoClass::ImprimirExtrato(ACFe);
    d->Imprimir(TKvSATExtratoLayOut::lCompleto);
}

void TKvSATExtratoFortes::ImprimirExtratoResumido(cfe::TCFe* ACFe)
{
    TKvSATExtratoClass::ImprimirExtratoResumido(ACFe);
    d->Imprimir(TKvSATExtratoLayOut::lResumido);
}

void TKvSATExtratoFortes::ImprimirExtratoCancelamento(cfe::TCFe* ACFe, cfe::TCFeCanc* ACFeCanc)
{
    TKvSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
    d->Imprimir(TKvSATExtratoLayOut::lCancelamento);
}

void TKvSATExtratoFortes::ImprimirExtrato(QIODevice* AStream, cfe::TCFe* ACFe)
{
    TKvSATExtratoClass::ImprimirExtrato(AStream, ACFe);
    d->Imprimir(TKvSATExtratoLayOut::lCompleto, AStream);
}

void TKvSATExtratoFortes::ImprimirExtratoResumido(QIODevice* AStream, cfe::TCFe* ACFe)
{
    TKvSATExtratoClass::ImprimirExtratoResumido(AStream, ACFe);
    d->Imprimir(TKvSATExtratoLayOut::lResumido, AStream);
}

void TKvSATExtratoFortes::ImprimirExtratoCancelamento(QIODevice* AStream, cfe::TCFe* ACFe, cfe::TCFeCanc* ACFeCanc)
{
    TKvSATExtratoClass::ImprimirExtratoCancelamento(AStream, ACFe, ACFeCanc);
    d->Imprimir(TKvSATExtratoLayOut::lCancelamento, AStream);
}

TRelatorioPreparado TKvSATExtratoFortes::Preparar(TKvSATExtratoLayOut layout, cfe::TCFe* ACFe, cfe::TCFeCanc* ACFeCanc)
{
    if (layout == TKvSATExtratoLayOut::lCancelamento)
        TKvSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
    else if (layout == TKvSATExtratoLayOut::lResumido)
        TKvSATExtratoClass::ImprimirExtratoResumido(ACFe);
    else
        TKvSATExtratoClass::ImprimirExtrato(ACFe);
    return d->Preparar(layout);
}

} // namespace kalvo
