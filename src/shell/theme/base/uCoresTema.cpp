/*
 * Holds the named palette and the colour arithmetic that the drawing code builds on. Inputs are
 * first reduced to opaque RGB by ParaRgb, so the other functions work on plain channels from 0 to
 * 255. An invalid colour stands for no colour: it passes through the adjustments as clNone and
 * becomes fully transparent in CorGdi. Text colours are chosen from the background's relative
 * luminance, by two different rules.
 */
#include "shell/theme/base/uCoresTema.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kalvo {

namespace {

// Indexed directly by the enum value, so the rows must keep the order of TCorBS; a value added to
// the enum needs its row at the same position.
const TEntradaPaleta kPaleta[] = {
    {cbNenhuma, "", clNone, "no colour of its own: the style, the caption table or the function decides"},
    {cbPrimary, "primary", CorHex(0x0D6EFD), "main action: create, start, finish"},
    {cbSecondary, "secondary", CorHex(0x6C757D), "leave the screen; accessory action"},
    {cbSuccess, "success", CorHex(0x198754), "save, confirm, receive"},
    {cbInfo, "info", CorHex(0x0DCAF0), "show, query, send, print (dark text on it)"},
    {cbWarning, "warning", CorHex(0xFFC107), "change or undo (dark text on it)"},
    {cbDanger, "danger", CorHex(0xDC3545), "delete, burn a number, take out of use"},
    {cbLight, "light", CorHex(0xF8F9FA), "light surface (dark text on it)"},
    {cbDark, "dark", CorHex(0x212529), "text and dark chrome"},
    {cbOrange, "orange", CorHex(0xC84E10), "burnt orange: a warm accent that is not danger"},
    {cbAmber, "amber", CorHex(0xA56710), "ochre: warm neutral"},
    {cbOlive, "olive", CorHex(0x5F7F0F), "moss: earthy green"},
    {cbTeal, "teal", CorHex(0x12827D), "blue-green: the calm colour of data"},
    {cbSky, "sky", CorHex(0x127CAF), "classic light blue"},
    {cbIndigo, "indigo", CorHex(0x6F60EA), "blue-violet"},
    {cbViolet, "violet", CorHex(0x9553DB), "purple"},
    {cbFuchsia, "fuchsia", CorHex(0xB347BE), "magenta: emphasis, sparingly"},
    {cbPink, "pink", CorHex(0xCD388D), "deep pink"},
    {cbNavy, "navy", CorHex(0x1D2D4C), "deep cold side-bar blue, not black"},
    {cbSteel, "steel", CorHex(0x3A4860), "dark blue-grey side-bar tone"},
    {cbSlate, "slate", CorHex(0x566577), "medium blue-grey for headers and cards"},
    {cbGraphite, "graphite", CorHex(0x32363C), "cold grey, almost black"},
    {cbMidnight, "midnight", CorHex(0x1E1D2D), "almost black with a touch of violet"},
};

int Canal(int v) { return std::clamp(v, 0, 255); }

double Linear(int canal)
{
    // Undoes the sRGB curve: a short linear part near black, a power curve above it.
    const double x = canal / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

} // namespace

const TEntradaPaleta& EntradaDaPaleta(TCorBS cor)
{
    // A negative value becomes a huge unsigned index, so the single comparison catches both ends
    // of the range.
    const auto i = static_cast<std::size_t>(cor);
    return i < std::size(kPaleta) ? kPaleta[i] : kPaleta[0];
}

QColor CorDaPaleta(TCorBS cor) { return EntradaDaPaleta(cor).cor; }

QColor ParaRgb(const QColor& cor)
{
    if (!cor.isValid())
        return clNone;
    const QColor rgb = cor.toRgb();
    // The alpha is left out on purpose of the result, which is fully opaque; callers that need
    // transparency add it through CorGdi.
    return QColor(rgb.red(), rgb.green(), rgb.blue());
}

QColor AjustarLuz(const QColor& cor, int p)
{
    if (!cor.isValid())
        return clNone;
    const QColor c = ParaRgb(cor);
    const auto ajustar = [p](int canal) {
        // Channel 100 with p = -70 gives 100 + 70 * 155 / 100 = 208; channel 200 with p = 20 gives
        // 200 - 40 = 160. Canal matters for percentages beyond 100, which would leave the range.
        return Canal(p < 0 ? canal + (-p) * (255 - canal) / 100 : canal - canal * p / 100);
    };
    return QColor(ajustar(c.red()), ajustar(c.green()), ajustar(c.blue()));
}

QColor MisturarCores(const QColor& a, const QColor& b, int p)
{
    if (!a.isValid())
        return clNone;
    if (!b.isValid())
        return ParaRgb(a);
    const QColor ca = ParaRgb(a);
    const QColor cb = ParaRgb(b);
    // The percentage is the share of the first colour: p = 30 with channels 200 and 101 gives
    // (6000 + 7070) / 100 = 130, the fraction being dropped.
    const auto misturar = [p](int x, int y) { return Canal((p * x + (100 - p) * y) / 100); };
    return QColor(misturar(ca.red(), cb.red()), misturar(ca.green(), cb.green()),
                  misturar(ca.blue(), cb.blue()));
}

double LuminanciaRelativa(const QColor& cor)
{
    // An invalid colour has zero channels and so counts as black, which gives white text in both
    // functions below.
    const QColor c = ParaRgb(cor);
    return 0.2126 * Linear(c.red()) + 0.7152 * Linear(c.green()) + 0.0722 * Linear(c.blue());
}

QColor CorDoTextoSobre(const QColor& fundo)
{
    return LuminanciaRelativa(fundo) > 0.45 ? CorTexto : CorBranca;
}

QColor CorDoTextoContraste(const QColor& fundo)
{
    // The 1.05 is white's luminance plus 0.05. The ratio reaches 4.5 up to a luminance of about
    // 0.183, so backgrounds between that and 0.45 get dark text here but white text from
    // CorDoTextoSobre.
    return 1.05 / (LuminanciaRelativa(fundo) + 0.05) >= 4.5 ? CorBranca : CorTexto;
}

QColor CorGdi(const QColor& cor, int alfa)
{
    if (!cor.isValid())
        return QColor(0, 0, 0, 0);
    QColor c = ParaRgb(cor);
    c.setAlpha(Canal(alfa));
    return c;
}

} // namespace kalvo
