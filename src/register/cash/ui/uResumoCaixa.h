#pragma once

#include "base/Currency.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace kalvo {

class TBotaoBS;
class TCabecalhoBS;
class TRelatorioPreparado;

// The header's subtitle: what the summary shows, with the company's EXIBE_RESUMO_CAIXA
// (`exibeValores`) and whether it is only looked at (F8) or closes the register.
QString SubtituloDoResumo(bool exibeValores, bool soConsulta);

// The summary form: the shift's summary rebuilt at every showing, the figures, and in closing
// mode the counted cash and the finalisation. What it writes is the closing's logic.
class TfrmResumoCaixa : public QDialog {
    Q_OBJECT
public:
    // Caption "Resumo Caixa - Usuário:" and the operator; `vwResumo` true for F8's view.
    TfrmResumoCaixa(int lote, int usuario, bool vwResumo, QWidget* pai = nullptr);
    ~TfrmResumoCaixa() override;

    // The showing: rebuilds the summary, reads the period and lays the controls out.
    void Preparar();
    void btnFinalizarClick();
    void btnImprimirClick();
    void btnReciboClick();
    void AbrirAuditoriaCanc();
    // The closing report of the terminal (or the receipt); raises the report's errors.
    void ImprimirResumo(bool recibo = false);

    Currency Contado() const;
    QString NomeDoUsuario() const;

    bool VwResumo;
    int FLote;
    int FUsuario;
    QString FNomeUsuario;
    QString FPeriodo;
    QString FNomeCaixa;

    TCabecalhoBS* Cabecalho;
    QTableWidget* grdResumo;
    QLabel* lblSaldoDinheiro;
    QLabel* lblEntrada;
    QLabel* lblSaida;
    QLabel* lblSaldoTotal;
    QWidget* pnlTotais;
    QLabel* lblContado;
    QLineEdit* edtContado;
    TBotaoBS* btnRecibo;
    TBotaoBS* btnImprimir;
    TBotaoBS* btnFinalizar;
    TBotaoBS* btnAuditoria;
    TBotaoBS* btnFechar;

    // The shell's boxes by default; the tests replace them.
    std::function<void(const QString&, const QString&)> aviso;
    std::function<void(std::exception&)> erro;
    std::function<bool(const QString& motivo)> autorizar;
    std::function<void(int lote)> auditoria;
    std::function<void(const TRelatorioPreparado&, const QString& titulo, int copias)> previa;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void AbrirGrade();
    bool GravarFechamentoProvisorio(bool conferirTerminal);
    bool Executar(const std::function<void()>& f);

    bool FPreparado = false;
    QWidget* FFundo = nullptr;
};

// Shows the summary of the logged-in operator's shift modally for the sale screen: F8's view, or
// the closing (which sets Dados->vPodeFecharCaixa when finalised).
void MostrarResumoDoCaixa(bool visao, QWidget* pai = nullptr);

} // namespace kalvo
