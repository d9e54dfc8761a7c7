#pragma once

#include <QFrame>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;

// The receivables browser's printouts: the carnê of the marked titles (F6) and the order of
// the current title's sale, each offered on a small panel over the browser.
namespace kalvo {

class TBotaoBS;
class TfrmConsReceber;
namespace db {
class ConjuntoDados;
class Transacao;
} // namespace db

// "Impressão | ..." with "Visualizar", "Bobina" and "Sair" (which hides it), and for the order
// the address box; shown centred on its parent.
class TPainelImpressaoReceber : public QFrame {
    Q_OBJECT
public:
    TPainelImpressaoReceber(QWidget* pai, const QString& nome, const QString& titulo, bool comEndereco);

    QLabel* lblTitulo;
    QCheckBox* chkEndereco = nullptr; // "Imprime Endereço do Cliente"
    TBotaoBS *btnVisualizar, *btnBobina, *btnSair;
    std::function<void()> AoVisualizar, AoBobina;

    void Mostrar();
    bool ComEndereco() const;
};

// Why the carnê cannot come from the current title; empty when it can.
QString RecusaDoCarne(const db::ConjuntoDados& lista);
// "Visualizar" or "Bobina" with no marked title in the list's filter.
QString TextoCarneSemMarcados();
// The current title's sale: its FK_VENDA, 0 when it has none.
qint64 VendaDoTitulo(const db::ConjuntoDados& lista);
bool VendaDoTituloExiste(db::Transacao& tr, qint64 venda);
QString TextoSemPedidoDeVenda();
QString TextoVendaNaoExisteMais(qint64 venda);

// F6: the refusals, then the panel "Impressão | Carnê" over the marked titles.
void CarneDoConsReceber(TfrmConsReceber& f);

// The order's two outputs, bound by the modules that print them; the roll answers the error
// text to show, empty when it printed.
struct TImpressoesDoPedido {
    std::function<void(qint64 venda, bool comEndereco)> A4;
    std::function<QString(qint64 venda, bool comEndereco)> Bobina;
};
// "Imprimir o pedido": the refusal of a title without a sale, then the panel "Impressão |
// Pedido de Venda".
void PedidoDoConsReceber(TfrmConsReceber& f, TImpressoesDoPedido impressoes);

} // namespace kalvo
