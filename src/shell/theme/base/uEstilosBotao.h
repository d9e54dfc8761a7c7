#pragma once

#include <QColor>
#include <QString>

#include <vector>

// Vocabulary of the themed buttons: styles, tones and bar functions, the colour of each style,
// the table of action captions and the rule that keeps sibling buttons apart in colour.
namespace kalvo {

enum TEstiloBotao {
    ebSecundario, ebPrimario, ebPerigo, ebSucesso, ebAviso, ebInfo, ebNeutro, ebAmarelo, ebCiano,
    ebRoxo, ebTeal, ebLaranja
};

// tmCheio filled; tmContorno outline, filled only while hovered or pressed; tmSuave pale tint
// with dark text of the same hue; tmClaro light grey body with dark text.
enum TTomBotao { tmCheio, tmContorno, tmSuave, tmClaro };

enum TFuncaoBotao {
    fnNovo, fnGravar, fnEditar, fnProcessar, fnConsultar, fnAtualizar, fnImprimir, fnCancelar,
    fnExcluir, fnSair, fnNeutro
};

QColor CorDoEstilo(TEstiloBotao estilo);
// The pale tint: the style's colour lightened 68 percent.
QColor CorSuaveDoEstilo(TEstiloBotao estilo);

TEstiloBotao EstiloDaFuncao(TFuncaoBotao funcao);
TTomBotao TomDaFuncao(TFuncaoBotao funcao, bool outroBotaoColorido);

// Looks the label up in the caption table (case ignored, accents count). When it is not there
// the outs are ebNeutro and tmCheio and the result is false.
bool EstiloDaLegenda(const QString& legenda, TEstiloBotao& estilo, TTomBotao& tom);

// The words after a shortcut key ("F10 · Finalizar" gives "Finalizar"); a caption whose middle
// dot stands past the 13th character is kept whole.
QString LimparRotulo(const QString& legenda);
// The label of the caption, else of the hint before its first "--", else "sem rotulo".
QString RotuloParaTabela(const QString& legenda, const QString& dica);
// Style and tone decided by a caption: blank is light grey, a key-Escape button neutral grey,
// otherwise the caption table. False when nothing was decided.
bool EstiloDoRotulo(const QString& legenda, const QString& dica, TEstiloBotao& estilo, TTomBotao& tom);

// HSV hue in whole degrees (halves to even), 0..359.
int MatizDaCor(const QColor& cor);
// Alternative k (0..7) of a colour for the sibling rule.
QColor AlternativaDaCor(const QColor& cor, int k);
// The colours shown by buttons of one parent, in their order, given their natural colours:
// a button whose natural colour an earlier one already has gets an alternative far in hue
// from the others. Only the first "quantas" are worked out (a colour depends only on the
// buttons before it and on the natural colours).
std::vector<QColor> AtribuirCoresDistintas(const std::vector<QColor>& naturais,
                                           std::size_t quantas = static_cast<std::size_t>(-1));

} // namespace kalvo
