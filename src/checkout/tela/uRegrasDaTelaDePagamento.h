#pragma once

#include "base/Currency.h"

#include <QColor>
#include <QDateTime>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// What the payment screen decides without a window: banknote suggestions, the drawer
// breakdown, key letters and glyphs of the cards, the card grid, the value field's dress and
// the footer widths. The dialog only shows what these answer.
namespace kalvo {

// Up to five amounts above the base, ascending, that a customer is likely to hand over.
std::vector<Currency> CedulasSugeridas(Currency base);
// ",0" for whole amounts, else ",0.00", pt-BR.
QString TextoDaCedula(Currency valor);

// "%d x  R$ %s" lines of the change taken greedily from the drawer, at most six.
QStringList LinhasDaGaveta(Currency troco);

// One key letter per shortcut, first come first served; empty where none.
QStringList TeclasDosAtalhos(const QStringList& atalhos);
QString GlifoDoTipo(const QString& tipo);

// Card rectangles in a two-column grid of the given size; scrollBar is the width the
// vertical bar takes when the cards overflow.
std::vector<QRect> ArrumarCartoes(int quantos, int largura, int altura, int larguraDaBarra);
// The index after a move, wrapped; -1 with no cards.
int IndiceSelecionado(int indice, int quantos);

// The value field's state after the received total changed.
struct TVestidoDoCampo {
    QString Rotulo;
    QColor Cor;
    bool SoLeitura = false, Cheio = false;
    Currency Valor;
    bool Selecionar = true;
};
TVestidoDoCampo VestidoDoCampo(Currency falta, Currency recebido, Currency troco);

// The card Esc takes back: the current one when it holds a value, else the last one that
// does; nothing when none holds a value.
std::optional<int> CartaoADesfazer(const std::vector<Currency>& valores, int corrente);

// Only cash may go past what is missing; the room is what is missing plus the card's value.
// Unset: post v; else the room to show instead.
std::optional<Currency> ExcessoRecusado(const QString& tipo, Currency digitado, Currency falta,
                                        Currency naForma);

// The width "Concluir" and "Cancelar" take in a footer with the left group ending at borda.
int LarguraDosBotoesFinais(int larguraDoRodape, int borda);

// The summary card's height with that many optional panels (discount, surcharge, split).
int AlturaDoResumo(int paineisVisiveis);

// The received share of the total, 0..1.
double ProgressoDoRecebido(Currency recebido, Currency total);
// MostrarProgresso's percentage kept within 0..100, and its colour.
int PercentualLimitado(int percentual);
QColor CorDoProgresso(int percentual);

// "Venda nº ..." header line, the customer falling back to "Consumidor Final".
QString SubtituloDaVenda(qint64 venda, const QString& cliente, const QString& nome);

// What the 40-column preview of the outcome page shows.
struct TCupomSimulado {
    QString Razao, Cnpj;
    qint64 Venda = 0;
    QDateTime Quando;
    QString Cliente;
    struct TItem {
        QString Descricao;
        double Qtd = 0;
        Currency Total;
    };
    std::vector<TItem> Itens;
    Currency Subtotal, Desconto, Acrescimo, Total, Troco;
    struct TPagamento {
        QString Forma;
        Currency Valor;
    };
    std::vector<TPagamento> Pagamentos;
};
QString TextoDoCupomSimulado(const TCupomSimulado& c);

// The coupon card's sentence: the terminal prints by itself, or the operator is asked.
QString DestinoDoCupom(bool terminalImprime);

// The right edge of the footer's left group: the rightmost of its visible buttons, at least 12.
int BordaDoGrupoEsquerdo(const std::vector<QRect>& botoesVisiveis);

} // namespace kalvo
