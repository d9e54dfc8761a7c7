#pragma once

#include "base/Currency.h"

#include <QString>
#include <functional>
#include <vector>

class QDialog;
class QLabel;
class QLineEdit;
class QWidget;

namespace kalvo {

class TCabecalhoBS;
class TCampoLista;
class TRodapeBS;
struct TOpcaoLista;

// The chrome the receivables' forms share: the page colour, the kit's font, the header and
// the footer for the key buttons.
struct TMolduraReceber {
    QWidget* Corpo; // the fields' parent, behind the header and the footer
    TCabecalhoBS* Cabecalho;
    TRodapeBS* Rodape;
};
TMolduraReceber MontarMolduraReceber(QDialog* form, const QString& titulo, const QString& subtitulo, int largura,
                                     int altura);
QLabel* RotuloReceber(QWidget* pai, const QString& texto, int x, int y, int largura);
// A plain edit in the kit's rounded box at the place.
QLineEdit* EditReceber(QWidget* pai, const QString& nome, int x, int y, int largura);
// A money edit: right-aligned, "1.234,56".
QLineEdit* EditMoeda(QWidget* pai, const QString& nome, int x, int y, int largura);
TCampoLista* ListaReceber(QWidget* pai, const QString& nome, int x, int y, int largura);

// The list's items from the rows, each carrying its code; chooses the row of `codigo` when
// it is there.
void EncherLista(TCampoLista* lista, const std::vector<TOpcaoLista>& opcoes, qint64 codigo = -1);
// The chosen row's code; 0 when nothing is chosen.
qint64 CodigoDaLista(const TCampoLista* lista);
void EscolherCodigo(TCampoLista* lista, qint64 codigo);

// Operator's text of money and per cent ("1.234,56"); empty or unreadable text reads as 0.
QString TextoMoeda(Currency v);
QString TextoPerc(double v);
Currency LerMoeda(const QLineEdit* e);
double LerPerc(const QLineEdit* e);

// The boxes the forms show, replaceable by tests; the shell's by default.
struct TCaixasReceber {
    std::function<void(const QString& titulo, const QString& texto)> aviso;
    std::function<bool(const QString& titulo, const QString& texto)> confirmar;
    std::function<void(std::exception& e)> erro;
    TCaixasReceber();
};

} // namespace kalvo
