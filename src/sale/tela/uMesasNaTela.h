#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QPainter;
class QRect;

// The tables page of the sale screen over the central data module's table list: opening a table
// (by its card or by number, with the name prompt), putting its sale on the screen, reloading and
// refreshing the list, freeing the table when its sale ends. Main thread only.
namespace kalvo {

namespace os {
class IFonteDeOcio;
}
struct TOpcoesPedirTexto;
class ITelaKalvo;
class TTimerDasMesas;
class TVendaKalvo;

// One table's card: occupied is anything but "L"; the name shows for an occupied table with one,
// the free picture for a free table, the occupied picture for an occupied table without a name.
enum class TFiguraDaMesa { Nenhuma, Livre, Ocupada };
struct TDesenhoDaMesa {
    bool ocupada = false, mostraNome = false;
    TFiguraDaMesa figura = TFiguraDaMesa::Nenhuma;
    QColor fundoDoNumero, corDoNumero;
};
TDesenhoDaMesa DesenhoDaMesa(const QString& situacao, const QString& nome);

// The terminal row's table settings of this computer; a read failure counts as off.
bool PedeNomeDaMesa();
int SegundosAtualizaMesas();

class TMesasNaTela : public QObject {
    Q_OBJECT
public:
    TMesasNaTela(ITelaKalvo& tela, TVendaKalvo& venda, os::IFonteDeOcio& ocio);
    ~TMesasNaTela() override;

    // How the operator is asked and warned (the program's dialogs by default).
    std::function<bool(const QString& titulo, const QString& pergunta, QString& valor, const TOpcoesPedirTexto& o)>
        pedirTexto;
    std::function<void(const QString& titulo, const QString& texto)> aviso;

    // The card grid over the table list, which is opened and counted.
    void Ligar();
    void imgLivreDblClick();
    void btnAbrirMesaClick();
    void ImgOcupadoClick();
    void btnAtualizaMesaClick();
    void RecarregarMesas();
    void AtualizarMesas();
    void ContarMesas();
    void AtualizarPainelDaMesa();
    // One card's state colours and picture, over what the grid drew.
    void DBCtrlGrid1PaintPanel(QPainter& p, const QRect& cartao, int registro);
    void ConferirTotalDaMesa(qint64 venda);
    void ConfigurarAtualizacaoDasMesas();
    // The current table's open sale, made when the table is occupied and has none; loaded.
    qint64 CarregarVendaDaMesa();
    // The table of the sale that ends: concluded (FK_VENDA back to 0) or cancelled.
    void LiberarMesaConcluida();
    void LiberarMesaCancelada();
    TTimerDasMesas& Timer();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
