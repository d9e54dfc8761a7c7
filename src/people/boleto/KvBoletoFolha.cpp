/*
 * Turns the titles of a TKvBoleto into A4 pages of texts, lines, images and barcodes, placed in
 * millimetres. Padrao and Carne walk ListadeBoletos; for a title, Dados first gathers the strings
 * derived from it, and Recibo, Ficha and Canhoto lay them out from a given x and y. Cabecalho,
 * Ficha and Recibo return the height they used, so that a caller can place what follows. The free
 * helpers append to the page they are given and keep no state of their own. Rodape is drawn last,
 * and the finished page is then moved into the report.
 */
#include "people/boleto/KvBoletoFolha.h"

#include "base/TextoBR.h"
#include "people/boleto/KvBoleto.h"
#include "people/boleto/KvBoletoBancos.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/ImagemQRCode.h"
#include "platform/report/RelatorioPreparado.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QDir>
#include <QImage>

#include <vector>

namespace kalvo::boleto {

namespace {

// Millimetres, like the other positions here; font sizes are in points. kRecuo is the gap between
// a frame's side and the text inside it.
constexpr double kLarguraA4 = 210;
constexpr double kAlturaA4 = 297;
constexpr double kMargem = 10;
constexpr double kAlturaCampo = 7.5;
constexpr double kRecuo = 0.8;

TFonteLayout Fonte(double pontos, bool negrito = false)
{
    TFonteLayout f;
    f.tamanho = pontos;
    f.negrito = negrito;
    return f;
}

// Font metrics come in drawing points; the division brings them to millimetres, so they can be
// compared with the rectangles.
double AlturaDaLinha(const TFonteLayout& f)
{
    return QFontMetricsF(FonteDoDesenho(f)).lineSpacing() / PontosPorMmDoDesenho;
}

double LarguraDoTexto(const QString& t, const TFonteLayout& f)
{
    return QFontMetricsF(FonteDoDesenho(f)).horizontalAdvance(t) / PontosPorMmDoDesenho;
}

// Smaller, down to 4.5 points, until the text fits.
TFonteLayout Caber(const QString& t, TFonteLayout f, double largura)
{
    // Text still too wide at 4.5 points is returned at that size and not cut. A 5-point label
    // therefore has two steps at most: 4.75 and 4.5.
    while (f.tamanho > 4.5 && LarguraDoTexto(t, f) > largura)
        f.tamanho -= 0.25;
    return f;
}

void Texto(TPaginaPreparada& p, const QString& objeto, const QRectF& r, const QString& texto, const TFonteLayout& f,
           TAlinhamentoTexto alinhamento = TAlinhamentoTexto::Esquerda)
{
    TTextoPreparado t;
    t.objeto = objeto;
    t.texto = texto;
    t.fonte = Caber(texto, f, r.width());
    // The height is raised to one line of the font already shrunk, which is why callers can pass a
    // rectangle of height 0 and give just the position and width.
    t.caixa = QRectF(r.x(), r.y(), r.width(), std::max(r.height(), AlturaDaLinha(t.fonte)));
    t.alinhamento = alinhamento;
    p.textos.push_back(std::move(t));
}

void Linha(TPaginaPreparada& p, QPointF de, QPointF ate, double espessura = 0.2)
{
    p.linhas.push_back({QLineF(de, ate), espessura});
}

// Dashes of 1.5 mm every 3 mm, the last one clipped to the width: over 190 mm it starts at 189 and
// is 1 mm long.
void Tracejada(TPaginaPreparada& p, double x, double y, double largura)
{
    for (double s = 0; s < largura; s += 3)
        p.linhas.push_back({QLineF(x + s, y, x + std::min(largura, s + 1.5), y), 0.15});
}

// The frame is four separate lines. Neighbouring fields that touch draw their shared edge twice in
// the same place, so it looks like a single line.
void Moldura(TPaginaPreparada& p, const QRectF& r)
{
    Linha(p, r.topLeft(), r.topRight());
    Linha(p, r.bottomLeft(), r.bottomRight());
    Linha(p, r.topLeft(), r.bottomLeft());
    Linha(p, r.topRight(), r.bottomRight());
}

// A framed field: its label small at the top, the value below on one line.
void Campo(TPaginaPreparada& p, const QString& objeto, const QRectF& r, const QString& rotulo, const QString& valor,
           TAlinhamentoTexto alinhamento = TAlinhamentoTexto::Esquerda, bool negrito = false)
{
    Moldura(p, r);
    const QRectF d = r.adjusted(kRecuo, 0.3, -kRecuo, 0);
    const TFonteLayout fr = Fonte(5);
    Texto(p, objeto + QStringLiteral(".rotulo"), QRectF(d.x(), d.y(), d.width(), 0), rotulo, fr);
    // The value starts one label line below the label. Its box grows to the font's height without
    // regard to the frame's, so a frame must be tall enough for a 5-point and an 8-point line.
    Texto(p, objeto, QRectF(d.x(), d.y() + AlturaDaLinha(fr), d.width(), 0), valor, Fonte(8, negrito), alinhamento);
}

// Lines under a label inside a frame, as many as fit.
void Bloco(TPaginaPreparada& p, const QString& objeto, const QRectF& r, const QString& rotulo,
           const QStringList& linhas, double pontos = 7)
{
    Moldura(p, r);
    const TFonteLayout fr = Fonte(5);
    const TFonteLayout fv = Fonte(pontos);
    Texto(p, objeto + QStringLiteral(".rotulo"), QRectF(r.x() + kRecuo, r.y() + 0.3, r.width() - 2 * kRecuo, 0), rotulo,
          fr);
    double y = r.y() + 0.3 + AlturaDaLinha(fr);
    // The step comes from the requested size, so lines stay evenly spaced even when Texto shrinks
    // a long one to fit the width.
    const double h = AlturaDaLinha(fv);
    for (const QString& l : linhas) {
        // The 0.01 mm absorbs floating-point error, so a line that fits exactly is kept. From the
        // first line that does not fit, the rest are left out.
        if (y + h > r.bottom() + 0.01)
            break;
        Texto(p, objeto, QRectF(r.x() + kRecuo, y, r.width() - 2 * kRecuo, h), l, fv);
        y += h;
    }
}

// Word-wrapped to the width; a word wider than the line (a PIX code) goes in pieces.
QStringList Quebrar(const QString& texto, const TFonteLayout& f, double largura)
{
    QStringList linhas;
    QString atual;
    // Taken by value because the loop below cuts pieces off the word. Skipping empty parts
    // collapses runs of spaces, and a blank text gives an empty list.
    for (QString palavra : texto.split(u' ', Qt::SkipEmptyParts)) {
        const QString tentativa = atual.isEmpty() ? palavra : atual + u' ' + palavra;
        if (LarguraDoTexto(tentativa, f) <= largura) {
            atual = tentativa;
            continue;
        }
        // The word does not fit after the current line, so that line is closed before the word is
        // placed or cut.
        if (!atual.isEmpty())
            linhas << atual;
        // A word that fits by itself skips this loop. Otherwise each pass takes the longest prefix
        // that fits, but at least one character, so the loop ends even when a single character is
        // wider than the line.
        while (LarguraDoTexto(palavra, f) > largura && palavra.size() > 1) {
            qsizetype n = palavra.size() - 1;
            while (n > 1 && LarguraDoTexto(palavra.left(n), f) > largura)
                --n;
            linhas << palavra.left(n);
            palavra = palavra.mid(n);
        }
        // What is left of the word opens the next line, where following words can still join it.
        atual = palavra;
    }
    if (!atual.isEmpty())
        linhas << atual;
    return linhas;
}

QString Data(const QDate& d)
{
    // A null date leaves its field blank instead of printing a placeholder.
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString Valor(Currency v)
{
    // Zero leaves the box blank, which suits the discount boxes. The document's value goes
    // straight to FormatarNumero instead, so it prints even when it is zero.
    return v.EhZero() ? QString() : FormatarNumero(v, 2);
}

// Punctuation is rebuilt from the digits alone: 14 become 12.345.678/0001-99 and 11 become
// 123.456.789-01. With another count the text is printed as it came, just trimmed.
QString Documento(const QString& t)
{
    QString d;
    for (const QChar c : t)
        if (c.isDigit())
            d += c;
    if (d.size() == 14)
        return d.left(2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' + d.mid(12);
    if (d.size() == 11)
        return d.left(3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9);
    return t.trimmed();
}

// Tries the extensions in this order and goes on to the next when a file exists but cannot be read
// as an image. A null image tells Cabecalho to print the bank's name instead.
QImage LogoDoBanco(const QString& pasta, int numero)
{
    if (pasta.trimmed().isEmpty())
        return {};
    const QString base = QString::number(numero).rightJustified(3, u'0');
    for (const char* ext : {".png", ".bmp", ".jpg", ".jpeg"}) {
        const QString arq = QDir::cleanPath(pasta) + u'/' + base + QLatin1String(ext);
        if (QFileInfo(arq).isFile()) {
            QImage img(arq);
            if (!img.isNull())
                return img;
        }
    }
    return {};
}

} // namespace

// What the drawing methods need from one title, worked out once so that receipt, stub and slip
// print the same strings. The pointer goes into ListadeBoletos, so the list must not change while
// a TDados is in use.
struct TDesenhoBoleto::TDados {
    const TKvTitulo* titulo = nullptr;
    QString codigo;
    QString linha;
    QString nossoNumero;
    QString campoCedente;
    QString numeroBanco;
    QString pix;
};

// The boleto is kept by reference and has to outlive this object; the two strings are copied.
TDesenhoBoleto::TDesenhoBoleto(const TKvBoleto& boleto, const QString& dirLogo, const QString& softwareHouse)
    : b_(boleto), dirLogo_(dirLogo), softwareHouse_(softwareHouse)
{
}

TDesenhoBoleto::TDados TDesenhoBoleto::Dados(int i) const
{
    TDados d;
    d.titulo = &b_.ListadeBoletos[i];
    d.codigo = b_.MontarCodigoBarras(*d.titulo);
    // The printable line is derived from the barcode just built, so the two cannot disagree, and
    // this must come after codigo is set.
    d.linha = b_.MontarLinhaDigitavel(d.codigo);
    d.nossoNumero = b_.MontarNossoNumero(*d.titulo);
    d.campoCedente = b_.MontarCampoCodigoCedente(*d.titulo);
    d.numeroBanco = NumeroDoBancoImpresso(b_.Banco.Numero());
    d.pix = d.titulo->PixCopiaECola.trimmed();
    // The title's own PIX text wins. Otherwise the bank's reply at the same index is used, which
    // relies on both lists having the same order; the size test covers a reply list that is
    // shorter or empty.
    if (d.pix.isEmpty() && i < int(b_.ListaRetornoWeb.size()))
        d.pix = b_.ListaRetornoWeb[size_t(i)].TituloRet.EMV.trimmed();
    return d;
}

// Three columns: 38 mm for the logo or name, 20 mm for the bank's number, and the rest for the
// text on the right. On a 190 mm width that leaves 190 - 59 = 131 mm. The height is fixed at 9 mm
// and the height of r is ignored.
double TDesenhoBoleto::Cabecalho(TPaginaPreparada& p, const TDados& d, const QRectF& r, const QString& direita,
                                 bool linha) const
{
    const double h = 9;
    const double logo = 38, numero = 20;
    const QImage img = LogoDoBanco(dirLogo_, b_.Banco.Numero());
    if (!img.isNull())
        p.imagens.push_back({QRectF(r.x(), r.y() + 0.5, logo, h - 1.5), img});
    else
        Texto(p, QStringLiteral("Banco"), QRectF(r.x(), r.y() + 2.5, logo, 0),
              NomeDoBancoImpresso(b_.Banco.TipoCobranca()), Fonte(10, true));
    const double xn = r.x() + logo;
    Linha(p, QPointF(xn, r.y() + 1), QPointF(xn, r.y() + h), 0.5);
    Linha(p, QPointF(xn + numero, r.y() + 1), QPointF(xn + numero, r.y() + h), 0.5);
    Texto(p, QStringLiteral("NumeroBanco"), QRectF(xn, r.y() + 2, numero, 0), d.numeroBanco, Fonte(13, true),
          TAlinhamentoTexto::Centro);
    const double xl = xn + numero + 1;
    // The flag picks both the object's name and the font size. On the narrower carnê slip the line
    // has 142 - 59 = 83 mm, and Texto shrinks it if needed.
    Texto(p, linha ? QStringLiteral("LinhaDigitavel") : QStringLiteral("Via"), QRectF(xl, r.y() + 3, r.right() - xl, 0),
          direita, Fonte(linha ? 10.5 : 9, true), TAlinhamentoTexto::Direita);
    // The thick rule lies at the bottom of the returned height, so the first row of fields starts
    // right on it.
    Linha(p, QPointF(r.x(), r.y() + h), QPointF(r.right(), r.y() + h), 0.5);
    return h;
}

// Rows are laid out from the top with y moving down after each. Full size it uses 9 + 4 x 7.5 +
// 37.5 + 14 + 3.5 + 15.5 = 109.5 mm; compact, 9 + 4 x 6.5 + 19.5 + 12.5 + 3.5 + 15.5 = 86 mm. The
// compact height has to stay under the 92.3 mm Carne gives a slip.
double TDesenhoBoleto::Ficha(TPaginaPreparada& p, const TDados& d, double x, double y, double largura,
                             bool compacta) const
{
    const TKvTitulo& t = *d.titulo;
    const TKvCedente& c = b_.Cedente;
    const double y0 = y;
    y += Cabecalho(p, d, QRectF(x, y, largura, 0), d.linha, true);
    const double direita = 48;
    const double esquerda = largura - direita;
    // The right column keeps its 48 mm in both sizes; the left part takes up the difference in
    // width.
    const double xd = x + esquerda;
    // The carnê's slip: lower fields, three value boxes beside the instructions.
    const double h = compacta ? 6.5 : kAlturaCampo;
    const auto D = TAlinhamentoTexto::Direita;

    Campo(p, QStringLiteral("LocalPagamento"), QRectF(x, y, esquerda, h), QStringLiteral("Local de pagamento"),
          t.LocalPagamento.trimmed().isEmpty() ? QStringLiteral("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO")
                                               : t.LocalPagamento);
    Campo(p, QStringLiteral("Vencimento"), QRectF(xd, y, direita, h), QStringLiteral("Vencimento"), Data(t.Vencimento),
          D, true);
    y += h;
    Campo(p, QStringLiteral("Beneficiario"), QRectF(x, y, esquerda, h), QStringLiteral("Beneficiário"),
          c.Nome + QStringLiteral(" - CNPJ/CPF: ") + Documento(c.CNPJCPF));
    Campo(p, QStringLiteral("CodigoCedente"), QRectF(xd, y, direita, h),
          QStringLiteral("Agência / Código do beneficiário"), d.campoCedente, D);
    y += h;
    // The left part is divided into sixths. The widths in a row must add up to 6: here 1 + 1.5 + 1
    // + 0.75 + 1.75, and in the next row 1 + 1 + 1 + 1.5 + 1.5.
    const double w1 = esquerda / 6;
    Campo(p, QStringLiteral("DataDocumento"), QRectF(x, y, w1, h), QStringLiteral("Data do documento"),
          Data(t.DataDocumento));
    Campo(p, QStringLiteral("NumeroDocumento"), QRectF(x + w1, y, 1.5 * w1, h), QStringLiteral("Nº do documento"),
          t.NumeroDocumento);
    Campo(p, QStringLiteral("EspecieDoc"), QRectF(x + 2.5 * w1, y, w1, h), QStringLiteral("Espécie doc."),
          t.EspecieDoc);
    // A value other than atSim prints as N.
    Campo(p, QStringLiteral("Aceite"), QRectF(x + 3.5 * w1, y, 0.75 * w1, h), QStringLiteral("Aceite"),
          t.Aceite == atSim ? QStringLiteral("S") : QStringLiteral("N"));
    Campo(p, QStringLiteral("DataProcessamento"), QRectF(x + 4.25 * w1, y, 1.75 * w1, h),
          QStringLiteral("Data do processamento"), Data(t.DataProcessamento.date()));
    Campo(p, QStringLiteral("NossoNumero"), QRectF(xd, y, direita, h), QStringLiteral("Nosso número"), d.nossoNumero,
          D);
    y += h;
    Campo(p, QStringLiteral("UsoBanco"), QRectF(x, y, w1, h), QStringLiteral("Uso do banco"), QString());
    Campo(p, QStringLiteral("Carteira"), QRectF(x + w1, y, w1, h), QStringLiteral("Carteira"), t.Carteira);
    Campo(p, QStringLiteral("Especie"), QRectF(x + 2 * w1, y, w1, h), QStringLiteral("Espécie"), t.EspecieMod);
    Campo(p, QStringLiteral("Quantidade"), QRectF(x + 3 * w1, y, 1.5 * w1, h), QStringLiteral("Quantidade"), QString());
    Campo(p, QStringLiteral("ValorMoeda"), QRectF(x + 4.5 * w1, y, 1.5 * w1, h), QStringLiteral("Valor"), QString());
    Campo(p, QStringLiteral("ValorDocumento"), QRectF(xd, y, direita, h), QStringLiteral("(=) Valor do documento"),
          FormatarNumero(t.ValorDocumento, 2), D, true);
    y += h;

    // A copy, so the title is not changed. The title's own messages come first, and since Bloco
    // leaves out what does not fit, the generated lines are the first to go when space runs short.
    QStringList instrucoes = t.Mensagem;
    // PercentualMulta holds an amount in reais when MultaValorFixo is set and a percentage
    // otherwise, so the flag has to be read together with the number.
    if (t.PercentualMulta > 0)
        instrucoes
            << (t.MultaValorFixo
                    ? QStringLiteral("Após o vencimento, multa de R$ %1.").arg(FormatarNumero(t.PercentualMulta, 2))
                    : QStringLiteral("Após o vencimento, multa de %1%.").arg(FormatarNumero(t.PercentualMulta, 2)));
    if (t.CodigoMora == cjTaxaMensal && !t.ValorMoraJuros.EhZero())
        instrucoes
            << QStringLiteral("Após o vencimento, juros de %1% ao mês.").arg(FormatarNumero(t.ValorMoraJuros, 2));
    if (t.DataProtesto.isValid())
        instrucoes << QStringLiteral("Sujeito a protesto a partir de %1.").arg(Data(t.DataProtesto));
    const std::vector<const char*> rotulos =
        compacta ? std::vector<const char*>{"(-) Desconto / Abatimento", "(+) Mora / Multa", "(=) Valor cobrado"}
                 : std::vector<const char*>{"(-) Desconto / Abatimento", "(-) Outras deduções", "(+) Mora / Multa",
                                            "(+) Outros acréscimos", "(=) Valor cobrado"};
    // The block is as tall as the boxes stacked beside it, 5 x 7.5 = 37.5 mm or 3 x 6.5 = 19.5 mm,
    // so both columns end at the same y.
    const double altInstrucoes = double(rotulos.size()) * h;
    Bloco(p, QStringLiteral("Instrucoes"), QRectF(x, y, esquerda, altInstrucoes),
          QStringLiteral("Instruções (texto de responsabilidade do beneficiário)"), instrucoes);
    // The first box carries discount plus abatement, blank when the sum is zero; the others are
    // drawn empty.
    for (size_t i = 0; i < rotulos.size(); ++i)
        Campo(p, QStringLiteral("Valor%1").arg(i), QRectF(xd, y + double(i) * h, direita, h),
              QString::fromUtf8(rotulos[i]), i == 0 ? Valor(t.ValorDesconto + t.ValorAbatimento) : QString(), D);
    y += altInstrucoes;

    const TKvSacado& s = t.Sacado;
    // A separator goes in together with the part that follows it, so a missing number, complement
    // or district leaves no stray comma or dash: "Rua A, 10 - Centro" without a complement.
    const QString endereco =
        s.Logradouro.trimmed() + (s.Numero.trimmed().isEmpty() ? QString() : QStringLiteral(", ") + s.Numero.trimmed())
        + (s.Complemento.trimmed().isEmpty() ? QString() : QStringLiteral(" ") + s.Complemento.trimmed())
        + (s.Bairro.trimmed().isEmpty() ? QString() : QStringLiteral(" - ") + s.Bairro.trimmed());
    const QString cidade = s.Cidade.trimmed()
                           + (s.UF.trimmed().isEmpty() ? QString() : QStringLiteral("/") + s.UF.trimmed())
                           + (s.CEP.trimmed().isEmpty() ? QString() : QStringLiteral(" - CEP ") + s.CEP.trimmed());
    const double pagador = compacta ? 12.5 : 14;
    Bloco(p, QStringLiteral("Pagador"), QRectF(x, y, largura, pagador), QStringLiteral("Pagador"),
          {s.NomeSacado + QStringLiteral(" - CNPJ/CPF: ") + Documento(s.CNPJCPF), endereco, cidade},
          compacta ? 6.5 : 7.5);
    y += pagador;
    Texto(p, QStringLiteral("Sacador"), QRectF(x + kRecuo, y + 0.3, esquerda, 0), QStringLiteral("Sacador/Avalista:"),
          Fonte(5));
    // Starts 20 mm left of the right column because the caption needs more than its 48 mm.
    Texto(p, QStringLiteral("Autenticacao"), QRectF(xd - 20, y + 0.3, direita + 20, 0),
          QStringLiteral("Autenticação mecânica - Ficha de Compensação"), Fonte(5.5, true), D);
    y += 3.5;
    // The bars are inset by the quiet zone a reader needs before the first one. With an empty code
    // nothing is drawn, but y still advances, so the slip keeps its height.
    if (!d.codigo.isEmpty())
        p.codigosDeBarras.push_back(
            {QRectF(x + kZonaQuieta, y, kLarguraBarras, kAlturaBarras), TSimbologia::Interleaved2de5, d.codigo});
    y += kAlturaBarras + kZonaQuieta / 2;
    return y - y0;
}

// Header, three rows of fields, the statement block and a caption line. It takes 9 + 22.5 + 22.5 +
// 4 = 58 mm without the QR code and 65.5 mm with it.
double TDesenhoBoleto::Recibo(TPaginaPreparada& p, const TDados& d, double x, double y, double largura, bool pix) const
{
    const TKvTitulo& t = *d.titulo;
    const double y0 = y;
    y += Cabecalho(p, d, QRectF(x, y, largura, 0), QStringLiteral("Recibo do Pagador"), false);
    // The beneficiary's own logo, when the title names one, beside the bank's number.
    if (const QString logo = t.ArquivoLogoEmp.trimmed(); !logo.isEmpty() && QFileInfo(logo).isFile())
        if (const QImage img(logo); !img.isNull())
            p.imagens.push_back({QRectF(x + 60, y0 + 0.5, 40, 7.5), img});
    const double h = kAlturaCampo;
    // Both are needed: a layout that asks for PIX and a title that has a code. Without either, the
    // fields take the full width.
    const bool comQR = pix && !d.pix.isEmpty();
    const double lado = 38; // the QR code and its caption
    // On 190 mm the QR column leaves 150 mm for the fields, so w is 37.5 mm instead of 47.5.
    const double util = comQR ? largura - lado - 2 : largura;
    const double w = util / 4;
    const auto D = TAlinhamentoTexto::Direita;
    Campo(p, QStringLiteral("Recibo.Beneficiario"), QRectF(x, y, 2 * w, h), QStringLiteral("Beneficiário"),
          b_.Cedente.Nome);
    Campo(p, QStringLiteral("Recibo.CodigoCedente"), QRectF(x + 2 * w, y, w, h),
          QStringLiteral("Agência / Código do beneficiário"), d.campoCedente);
    Campo(p, QStringLiteral("Recibo.Vencimento"), QRectF(x + 3 * w, y, w, h), QStringLiteral("Vencimento"),
          Data(t.Vencimento), D, true);
    y += h;
    Campo(p, QStringLiteral("Recibo.Pagador"), QRectF(x, y, 2 * w, h), QStringLiteral("Pagador"), t.Sacado.NomeSacado);
    Campo(p, QStringLiteral("Recibo.NossoNumero"), QRectF(x + 2 * w, y, w, h), QStringLiteral("Nosso número"),
          d.nossoNumero);
    Campo(p, QStringLiteral("Recibo.ValorDocumento"), QRectF(x + 3 * w, y, w, h),
          QStringLiteral("(=) Valor do documento"), FormatarNumero(t.ValorDocumento, 2), D, true);
    y += h;
    Campo(p, QStringLiteral("Recibo.NumeroDocumento"), QRectF(x, y, w, h), QStringLiteral("Nº do documento"),
          t.NumeroDocumento);
    Campo(p, QStringLiteral("Recibo.DataDocumento"), QRectF(x + w, y, w, h), QStringLiteral("Data do documento"),
          Data(t.DataDocumento));
    Campo(p, QStringLiteral("Recibo.Carteira"), QRectF(x + 2 * w, y, w, h), QStringLiteral("Carteira"), t.Carteira);
    Campo(p, QStringLiteral("Recibo.Especie"), QRectF(x + 3 * w, y, w, h), QStringLiteral("Espécie"), t.EspecieMod);
    y += h;
    QStringList demonstrativo = t.Detalhamento;
    if (comQR) {
        demonstrativo << QString() << QStringLiteral("PIX copia e cola:");
        // Measured with the font size and inner width Bloco uses by default. If one changes, the
        // other must follow, or Texto would shrink the wrapped lines.
        demonstrativo << Quebrar(d.pix, Fonte(7), util - 2 * kRecuo);
    }
    // The second term is the height needed to reach the bottom of the QR column, 38 + 5 - 22.5 =
    // 20.5 mm, so with the present sizes 4 x 7.5 = 30 mm wins. It takes over if the code is made
    // larger.
    const double altura = comQR ? std::max(4 * h, lado + 5 - 3 * h) : 3 * h;
    Bloco(p, QStringLiteral("Demonstrativo"), QRectF(x, y, util, altura), QStringLiteral("Demonstrativo"),
          demonstrativo);
    if (comQR) {
        // Counted from the top of the receipt, 1 mm under the header, so the QR column stands
        // beside the field rows. The code is 34 mm wide, centred in the 38 mm column, and ends at
        // y0 + 48, above the end of the block.
        const double yq = y0 + 10;
        Texto(p, QStringLiteral("Pix.Titulo"), QRectF(x + largura - lado, yq, lado, 0), QStringLiteral("Pague com PIX"),
              Fonte(8, true), TAlinhamentoTexto::Centro);
        p.imagens.push_back(
            ObjetoQRCode(d.pix.toUtf8(), QRectF(x + largura - lado + 2, yq + 4, lado - 4, lado - 4), 2));
    }
    y += altura;
    Texto(p, QStringLiteral("Recibo.Autenticacao"), QRectF(x, y + 0.3, largura, 0),
          QStringLiteral("Autenticação mecânica"), Fonte(5.5, true), D);
    y += 4;
    return y - y0;
}

// The stub beside a carnê slip. Its rule at 9 mm matches the slip's header, and the eight fields
// share what remains after 13 mm is kept for the payer: (86.3 - 9 - 13) / 8, about 8 mm each.
void TDesenhoBoleto::Canhoto(TPaginaPreparada& p, const TDados& d, double x, double y, double largura,
                             double altura) const
{
    const TKvTitulo& t = *d.titulo;
    Texto(p, QStringLiteral("Canhoto.NumeroBanco"), QRectF(x, y + 2, largura, 0), d.numeroBanco, Fonte(12, true),
          TAlinhamentoTexto::Centro);
    Linha(p, QPointF(x, y + 9), QPointF(x + largura, y + 9), 0.5);
    double yy = y + 9;
    const double h = (altura - 9 - kAlturaBarras) / 8;
    // The position in this array becomes the number in the object's name. The count of 8 is also
    // written into h, the loop and the step after it, so a new field means changing them together.
    const std::pair<const char*, QString> campos[] = {
        {"Vencimento", Data(t.Vencimento)},
        {"Agência / Código do beneficiário", d.campoCedente},
        {"Nosso número", d.nossoNumero},
        {"Nº do documento", t.NumeroDocumento},
        {"(=) Valor do documento", FormatarNumero(t.ValorDocumento, 2)},
        {"(-) Desconto / Abatimento", Valor(t.ValorDesconto + t.ValorAbatimento)},
        {"(+) Mora / Multa", QString()},
        {"(=) Valor cobrado", QString()},
    };
    for (int i = 0; i < 8; ++i)
        Campo(p, QStringLiteral("Canhoto.%1").arg(i), QRectF(x, yy + i * h, largura, h),
              QString::fromUtf8(campos[i].first), campos[i].second, TAlinhamentoTexto::Direita);
    yy += 8 * h;
    // The height is taken from what is left, so the frame ends exactly at y + altura.
    Bloco(p, QStringLiteral("Canhoto.Pagador"), QRectF(x, yy, largura, y + altura - yy), QStringLiteral("Pagador"),
          {t.Sacado.NomeSacado}, 6.5);
}

void TDesenhoBoleto::Rodape(TPaginaPreparada& p) const
{
    if (softwareHouse_.trimmed().isEmpty())
        return;
    // At y = 290, 3 mm into the bottom margin, so it needs no room in the layouts above.
    Texto(p, QStringLiteral("SoftwareHouse"), QRectF(kMargem, kAlturaA4 - kMargem + 3, kLarguraA4 - 2 * kMargem, 0),
          softwareHouse_.trimmed(), Fonte(6), TAlinhamentoTexto::Direita);
}

// With the QR code the slip ends at 10 + 65.5 + 3 + 6 + 109.5 = 194 mm, well above the footer, so
// a title fits on one page.
void TDesenhoBoleto::Padrao(TRelatorioPreparado& r, bool pix) const
{
    const double largura = kLarguraA4 - 2 * kMargem;
    for (int i = 0; i < b_.ListadeBoletos.Count(); ++i) {
        const TDados d = Dados(i);
        TPaginaPreparada p;
        p.tamanho = QSizeF(kLarguraA4, kAlturaA4);
        double y = kMargem;
        y += Recibo(p, d, kMargem, y, largura, pix);
        y += 3;
        Tracejada(p, kMargem, y, largura);
        Texto(p, QStringLiteral("Corte"), QRectF(kMargem, y + 0.5, largura, 0),
              QStringLiteral("Corte na linha pontilhada"), Fonte(5), TAlinhamentoTexto::Direita);
        y += 6;
        Ficha(p, d, kMargem, y, largura, false);
        Rodape(p);
        r.paginas.push_back(std::move(p));
    }
}

void TDesenhoBoleto::Carne(TRelatorioPreparado& r) const
{
    const double largura = kLarguraA4 - 2 * kMargem;
    const double canhoto = 44;
    const double ficha = largura - canhoto - 4;
    // 277 / 3, about 92.3 mm a slot. The stub gets 6 mm less, which leaves room for the cut line.
    const double altura = (kAlturaA4 - 2 * kMargem) / 3;
    // Declared outside the loop because one page collects up to three titles.
    TPaginaPreparada p;
    for (int i = 0; i < b_.ListadeBoletos.Count(); ++i) {
        const int n = i % 3;
        // A fresh page for each group of three; p was moved into the report when the previous
        // group ended.
        if (n == 0) {
            p = TPaginaPreparada();
            p.tamanho = QSizeF(kLarguraA4, kAlturaA4);
        }
        const TDados d = Dados(i);
        const double y = kMargem + n * altura;
        Canhoto(p, d, kMargem, y, canhoto, altura - 6);
        // The vertical cut runs in the middle of the 4 mm gap between stub and slip.
        Linha(p, QPointF(kMargem + canhoto + 2, y), QPointF(kMargem + canhoto + 2, y + altura - 4), 0.15);
        Ficha(p, d, kMargem + canhoto + 4, y, ficha, true);
        // The third slot has no line under it, since the page ends there.
        if (n < 2)
            Tracejada(p, kMargem, y + altura - 2, largura);
        // A page closes when it is full or the titles run out. With four titles, the first three
        // fill one page and the fourth closes a second by itself. An empty list adds no page.
        if (n == 2 || i + 1 == b_.ListadeBoletos.Count()) {
            Rodape(p);
            r.paginas.push_back(std::move(p));
        }
    }
}

} // namespace kalvo::boleto
