#pragma once

#include <QColor>

// Colours of the theme kit: the named palette, the fixed colours and the colour arithmetic.
namespace kalvo {

// "No colour": a fill or border given as clNone is not drawn.
inline constexpr QColor clNone{};

constexpr QColor CorHex(unsigned rgb)
{
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

enum TCorBS {
    cbNenhuma, cbPrimary, cbSecondary, cbSuccess, cbInfo, cbWarning, cbDanger, cbLight, cbDark,
    cbOrange, cbAmber, cbOlive, cbTeal, cbSky, cbIndigo, cbViolet, cbFuchsia, cbPink, cbNavy,
    cbSteel, cbSlate, cbGraphite, cbMidnight
};

struct TEntradaPaleta {
    TCorBS valor;
    const char* nome; // describes the colour; not read at run time
    QColor cor;
    const char* papel;
};

// The palette entry of a value (the entry of cbNenhuma for values out of range).
const TEntradaPaleta& EntradaDaPaleta(TCorBS cor);
// The colour of the entry; clNone for cbNenhuma.
QColor CorDaPaleta(TCorBS cor);

// Fixed colours of the kit, by role.
inline constexpr QColor CorBranca = CorHex(0xFFFFFF);
inline constexpr QColor CorTexto = CorHex(0x212529);            // text; dark text on light backgrounds
inline constexpr QColor CorTextoSecundario = CorHex(0x6C757D);  // secondary text, idle borders, placeholders, glyphs
inline constexpr QColor CorLinha = CorHex(0xDEE5E6);            // lines, card borders, separators, light button body
inline constexpr QColor CorRodape = CorHex(0xF8F9F9);           // footer; behind buttons; hover of list rows
inline constexpr QColor CorPagina = CorHex(0xF4F6F9);           // page behind cards; tab strip
inline constexpr QColor CorCampoDesabilitado = CorHex(0xE9ECEF); // body of a disabled input field
inline constexpr QColor CorTrilha = CorHex(0xE2E3E5);           // tab segment track; hover circle of glyph buttons
inline constexpr QColor CorRealceLista = CorHex(0xCFE2FF);      // highlighted row of menus and popup lists
inline constexpr QColor CorFoco = CorHex(0x0D6EFD);             // field borders, focus halo, focus underline
inline constexpr QColor CorFaixaTitulo = CorHex(0x2C5AA0);      // title strip; selected calendar day
inline constexpr QColor CorOpcaoRealcada = CorHex(0xFFF3CD);    // highlighted option row

// Any colour as plain opaque RGB (other colour models converted); clNone stays clNone.
QColor ParaRgb(const QColor& cor);

// Lightened towards white (negative percent) or darkened towards black (positive), per channel
// with truncating integer arithmetic, clamped to 0..255.
QColor AjustarLuz(const QColor& cor, int percentual);
// Per channel (p * a + (100 - p) * b) div 100, clamped. With b = clNone the result is a.
QColor MisturarCores(const QColor& a, const QColor& b, int percentualDeA);

// Relative luminance of the linearised channels.
double LuminanciaRelativa(const QColor& cor);
// #212529 when the luminance is above 0.45, else white.
QColor CorDoTextoSobre(const QColor& fundo);
// White when white on the background reaches a contrast of 4.5, else #212529.
QColor CorDoTextoContraste(const QColor& fundo);

// The colour with the given alpha (0..255); clNone gives a transparent colour.
QColor CorGdi(const QColor& cor, int alfa);

} // namespace kalvo
