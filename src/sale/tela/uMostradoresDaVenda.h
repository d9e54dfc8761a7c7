#pragma once

#include "base/Currency.h"
#include <QColor>
#include <QString>
#include <vector>

class QDate;

// What the sale screen's live displays show and where, as plain values: the form only copies
// them onto its labels, so the rules are tested without a window.
namespace kalvo {

// Cash status pill: by the upper-cased text.
QColor CorDoStatusCaixa(const QString& texto);

// Server pill by the watchdog state (the values of TEstadoServidor).
QColor CorDaPilulaServidor(int estado);

// Rows of the totals card with or without a discount and a surcharge.
struct TArranjoTotais {
    bool subtotal = false, desconto = false, acrescimo = false;
    int topoDesconto = 8, topoAcrescimo = 8;
    int separador = 0; // y of the separator line, 0 = none
    int topoRotuloTotal = 12, topoRS = 52, topoTotal = 30, altura = 116;
};
TArranjoTotais ArranjoDoCartaoTotais(bool temDesconto, bool temAcrescimo);

// The item bar's value column and buttons for the bar's width and the widths of its two texts.
struct TArranjoBarra {
    int coluna = 120, x = 200;
    int desconto = 0, excluir = 0, menos = 0, mais = 0; // lefts of the buttons
    int larguraDescricao = 0;
};
TArranjoBarra ArranjoDaBarraDoItem(int largura, int larguraTotal, int larguraConta);

// Column widths scaled to fill `livre`, none below its minimum (at least 1); the last column
// not held at its minimum takes what the rounding leaves.
std::vector<int> LargurasAjustadas(const std::vector<int>& larguras, const std::vector<int>& minimas, int livre);

// "Vendedor " + what follows the first ":" of the status text, empty when nothing is left.
QString TextoDoVendedor(const QString& status);
// "Sem venda aberta" below 1, else "Venda nº " + code.
QString TextoDaVenda(qint64 venda);
QString TextoDoAvisoTeclado(bool capsLigado, bool numLigado);
// Empty for 0, "1 ITEM", else n + " ITENS".
QString TextoDaContaDeItens(int itens);
// "2,5 KG  ×  R$ 3,90".
QString LinhaDaQuantidade(double quantidade, const QString& unidade, Currency preco);
QString SubtituloDoCabecalho(const QString& computador, const QString& usuario, const QString& conta);
// Both ends set and today between them, both days included.
bool PromocaoVigente(const QDate& inicio, const QDate& fim, const QDate& hoje);

// The working tabs a terminal shows by its mode and flags, and the one in front
// (0 counter, 1 tables, 2 delivery).
struct TAbasDoModo {
    bool visivel[3] = {false, false, false};
    int ativa = 0;
};
TAbasDoModo AbasDoModo(const QString& modo, bool kalvo, bool restaurante, bool delivery);

} // namespace kalvo
