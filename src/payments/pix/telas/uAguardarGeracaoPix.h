#pragma once

#include "payments/pix/estatico/uCobrancaPixEstatica.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPlainTextEdit;

namespace kalvo {

class TBotaoBS;
class TPainelBS;

// "Pagamento PIX - Estático": the static PIX code of one sale on the theme kit, over its
// controller. The caller sets the controller's inputs, runs exec() and reads bAprovado.
class TfrmAguardarGeracaoPix : public QDialog, public IJanelaPixEstatico {
    Q_OBJECT
public:
    explicit TfrmAguardarGeracaoPix(QWidget* pai = nullptr);
    ~TfrmAguardarGeracaoPix() override;

    TCobrancaPixEstatica& Cobranca() { return *FCobranca; }

    // IJanelaPixEstatico: the kit's dialogs, the clipboard and the report preview.
    void Aviso(const QString& titulo, const QString& texto) override;
    void Erro(const QString& titulo, const QString& texto) override;
    void Copiar(const QString& texto) override;
    void Previa(const TRelatorioPreparado& relatorio, const QString& impressora) override;
    void Atualizar() override;
    void Fechar() override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    // Enter, Esc, F4 and Ctrl+P wherever the focus is; true when taken.
    bool FormKeyDown(const QKeyEvent& tecla);
    void Executar(void (TCobrancaPixEstatica::*acao)());

    std::unique_ptr<TCobrancaPixEstatica> FCobranca;
    bool FMostrada = false;
    bool FFechando = false;
    QLabel* FLblVenda = nullptr;
    QLabel* FLblValor = nullptr;
    TPainelBS* FPnlPIXimg = nullptr;
    QLabel* FImgQR = nullptr;
    QPlainTextEdit* FEdtFluxoCopiaECola = nullptr;
    TBotaoBS* FBtnFluxoCopiaECola = nullptr;
    TBotaoBS* FBtnNaprovado = nullptr;
    TBotaoBS* FBtnImprimeQR = nullptr;
    TBotaoBS* FBtnSaprovado = nullptr;
};

} // namespace kalvo
