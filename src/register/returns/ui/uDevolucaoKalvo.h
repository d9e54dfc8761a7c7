#pragma once

// "Devolução Rápida - KALVO": the cash register's quick-return screen over TDevolucaoRapida.

#include <QDialog>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace kalvo {

class TBotaoBS;
class TCabecalhoBS;
class TCaixaCampo;
class TDevolucaoRapida;
class TGradeBS;
class TPainelBS;
class TRodapeBS;
struct TComprovanteDevolucao;
struct TDialogosDevolucaoRapida;

// The windows the screen opens from other modules, bound at start-up. Unbound: F8 identifies
// nobody, cash needs a supervisor logged in, and the NF-e of return is not offered.
struct TLigacoesDevolucaoKalvo {
    std::function<bool(const QString& cpf, int& codigo, QString& nome, QWidget* pai)> Identificar;
    std::function<bool(const QString& motivo)> Autorizar;
    std::function<void(qint64 nfe, QWidget* pai)> AbrirNFe;
};
TLigacoesDevolucaoKalvo& LigacoesDevolucaoKalvo();

// The voucher through the HTML report builder, shown in the viewer.
void ImprimirComprovanteDevolucao(const TComprovanteDevolucao& c);

class TfrmDevolucaoKalvo : public QDialog {
    Q_OBJECT
public:
    // dialogos: tests answer the boxes; empty members take the shell's and the bindings'.
    explicit TfrmDevolucaoKalvo(QWidget* pai = nullptr);
    TfrmDevolucaoKalvo(const TDialogosDevolucaoRapida& dialogos, QWidget* pai);
    ~TfrmDevolucaoKalvo() override;

    // The sale screen's opening: made, shown modally, freed.
    static void Executar(QWidget* pai);

    TDevolucaoRapida& Devolucao() const;

    void FormShow();
    void btnLocalizarClick();
    void btnIdentificarClick();
    void btnFinalizarClick();
    void GridVendasDblClick();
    void AtualizarTotal();
    void MostrarVenda();

    TCabecalhoBS* pnCabecalho;
    TPainelBS *pnCartao3, *pnCartao, *pnCartao2, *pnCartao4;
    QGroupBox *rgBusca, *rgDestino;
    QButtonGroup *grupoBusca, *grupoDestino;
    QLabel *Label1, *lblDica, *lblVenda, *Label2, *lblTotal;
    TCaixaCampo* cxEdtBusca;
    QLineEdit* edtBusca;
    TBotaoBS *btnLocalizar, *btnIdentificar, *btnFinalizar, *btnCancelar;
    TGradeBS *GridItens, *GridVendas;
    QCheckBox* chkNFe;
    TRodapeBS* pnRodape;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void done(int r) override;

private:
    void Montar(TDialogosDevolucaoRapida dialogos);
    // The screen's cards, top to bottom (the order of tabbing).
    void MontarBusca(QWidget* c);
    void MontarItens(QWidget* c);
    void MontarVendasDoCPF(QWidget* c);
    void MontarDestino(QWidget* c);
    void MontarRodape();
    void MostrarVendas(bool mostrar);
    void MostrarVendaCarregada(); // a loaded sale: the NF-e box, the buttons and the focus on its items
    bool TratarTecla(int tecla);
    // The cell editor of "Qtd. Devolver", when it takes the focus: each key shows the totals.
    void SeguirEditorDaQuantidade(QWidget* foco);
    std::unique_ptr<TDevolucaoRapida> d;
    bool FMostrado = false;
};

} // namespace kalvo
