#pragma once

#include "sale/uTelaDeVenda.h"
#include <QMainWindow>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QTabWidget;
class QTimer;

// The sale screen as its parts see it (the sale binding, the keys, the tables, the orders, the
// delivery, the server's side): the controls they reach and the calls they make. The parts
// depend on this, the form implements it, so the form may use them without a circle.
namespace kalvo {

namespace os {
class IFonteDeOcio;
}
class IModoLocalDaTela;
class TBotaoKalvo;
class TGradeBS;
class TGradeDeCartoes;
class TPainelBS;
class TSentinela;
class TServidorNaTela;
struct TPilula;

// The hidden shortcut flags (on by default on the counter; the tables' flags by mode).
struct TBandeirasDosAtalhos {
    bool receber = true, buscaPreco = true, gaveta = true, clientes = true, reimprimir = true, tef = true,
         imprimirPedidos = false, imprimeItem = false, transferirMesa = false, atualizaMesa = false,
         abrirMesa = false;
};

class ITelaKalvo : public QMainWindow, public ITelaDeVenda {
public:
    explicit ITelaKalvo(QWidget* pai) : QMainWindow(pai) {}

    // After a lookup: a weighed product on a terminal that reads weights gets the scale's
    // weight in the quantity field of the page in front.
    virtual void LerPesoSeNecessario(bool produtoPesado) = 0;
    virtual void AjustarCaixaRapido(bool rapido) = 0;
    // The item bar's buttons, bound by the sale side: what each one runs, and whether the
    // current line takes "+" and "-" (unbound: they show for every line).
    struct TAcoesDaBarraDoItem {
        std::function<void()> mais, menos, excluir, desconto;
        std::function<bool()> aceitaUnidades;
    };
    virtual void LigarBarraDoItem(TAcoesDaBarraDoItem acoes) = 0;
    // "+" or "-" held down and repeating (the focus then stays on the bar).
    virtual bool BotaoDeUnidadeSegurado() const = 0;
    // The delivery phone search the timer's tick runs (the screen's customer panel binds it).
    virtual void DefinirBuscaDoFone(std::function<void(const QString& fone)> buscar) = 0;

    // The server's side.
    virtual void MostrarPilula(const TPilula& pilula, bool mao) = 0; // the copy's own pill
    virtual void DefinirServidorNaTela(TServidorNaTela* servidor) = 0;
    virtual IModoLocalDaTela* ModoLocal() const = 0;
    virtual bool FecharNaVoltaPendente() const = 0;
    virtual void ConcluirFechamentoPeloServidor() const = 0;
    virtual TSentinela& Sentinela() const = 0;

    // The shell's.
    virtual void OpcoesClick() = 0;
    // Ctrl+T: the TEF's administrative menu, or the smart-POS transactions when that service is on.
    virtual void btnTefClick() = 0;
    virtual bool RetomaEspera() const = 0;
    // Modal windows open at the first showing: the tables' and server timers act only while
    // no window is above that level.
    virtual int ModalLevelBase() const = 0;
    virtual bool AcoesDoCaixaLiberadas() const = 0;
    // The hidden shortcut flags as habilitacampos leaves them (the key filter reads them).
    virtual const TBandeirasDosAtalhos& Bandeiras() const = 0;
    // The idle source the screen's timers read (the tables' refresh too).
    virtual os::IFonteDeOcio& FonteDeOcio() const = 0;
    // A mode page the operator can reach (in the tab strip, or the only page).
    virtual bool AbaVisivel(const QWidget* aba) const = 0;

    // Design-time controls code reads or toggles.
    QTabWidget* PageControl2 = nullptr;
    QWidget* TabKalvo = nullptr;
    QWidget* tabRestaurante = nullptr;
    QWidget* tabDelivery = nullptr;
    QLineEdit* EdtProdutoP = nullptr;
    QLineEdit* edtQtdP = nullptr;
    QLineEdit* edtPrecoP = nullptr;
    QLabel* lblTotalP = nullptr;
    QLineEdit* edtProdutoR = nullptr;
    QLineEdit* edtOBSR = nullptr;
    QLineEdit* edtQtdR = nullptr;
    QLineEdit* edtPrecoR = nullptr;
    QLabel* lblTotalR = nullptr;
    QLineEdit* edtProdutoD = nullptr;
    QLineEdit* edtObsD = nullptr;
    QLineEdit* EdtQtdD = nullptr;
    QLineEdit* EdtPrecoD = nullptr;
    QLabel* lblTotalD = nullptr;
    QLineEdit* edtFone = nullptr;
    QLabel* edtCliente = nullptr;
    QLabel* lb_subtt = nullptr;
    QLabel* lb_dec = nullptr;
    QLabel* lb_adc = nullptr;
    QLabel* DBText1 = nullptr;
    QLabel* lb_CodVenda = nullptr;
    QLabel* lb_cliente = nullptr;
    QLabel* lb_dth = nullptr;
    QLabel* lblTempoOcioso = nullptr;
    TPainelBS* lbl_StatusCaixa = nullptr;
    TGradeBS* DBGridP = nullptr;
    TGradeBS* DBGridBuscaP = nullptr;
    TGradeBS* DBGridR = nullptr;
    TGradeBS* DBGridBuscaR = nullptr;
    TGradeBS* DBGridD = nullptr;
    TGradeBS* DBGridBuscaD = nullptr;
    TGradeBS* DBGridClie = nullptr;
    TBotaoKalvo *btnCaixa = nullptr, *btnVendedor = nullptr, *btnAvancada = nullptr, *btnImportar = nullptr,
                *btnDesconto = nullptr, *btnResumo = nullptr, *btnSangria = nullptr, *BtnSuprimento = nullptr,
                *btnEspera = nullptr, *btnCancVenda = nullptr, *btnFinaliza = nullptr, *btnRemoveProduto = nullptr,
                *btnConsCliFor = nullptr;
    TGradeDeCartoes* DBCtrlGrid1 = nullptr; // the tables' cards
    QTimer* FTimerFone = nullptr;
};

} // namespace kalvo
