#pragma once

#include "payments/pix/dinamico/uCobrancaPixDinamica.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTimer;

namespace kalvo {

class TBotaoBS;
class TDmPix;

// "Pagamento PIX": the dynamic charge window of one sale, on the theme kit, over its
// controller. The caller sets the controller's inputs, runs exec() and reads bAprovado.
class TfrmPixDinamico : public QDialog, public IJanelaPixDinamico {
    Q_OBJECT
public:
    explicit TfrmPixDinamico(TDmPix& pix, QWidget* pai = nullptr);
    ~TfrmPixDinamico() override;

    TCobrancaPixDinamica& Cobranca() { return *FCobranca; }
    QTimer* tmrPoll() const { return FTimer; }
    QLineEdit* edtValor() const { return FEdtValor; }

    // IJanelaPixDinamico: the kit's dialogs, the clipboard and the report preview.
    void Aviso(const QString& titulo, const QString& texto) override;
    void Erro(const QString& titulo, const QString& texto) override;
    bool Confirmar(const QString& titulo, const QString& texto) override;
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
    // F2, F3, F4 and Esc wherever the focus is; true when taken.
    bool FormKeyDown(int tecla);
    void Executar(void (TCobrancaPixDinamica::*acao)());
    void btnGerarClick();

    std::unique_ptr<TCobrancaPixDinamica> FCobranca;
    bool FFechando = false;
    int FFocosVistos = 0;
    QTimer* FTimer = nullptr;
    QLabel* FLblPSP = nullptr;
    QLabel* FLblTotal = nullptr;
    QLabel* FLblRestante = nullptr;
    QLineEdit* FEdtValor = nullptr;
    TBotaoBS* FBtnGerar = nullptr;
    QLabel* FImgQR = nullptr;
    QLabel* FLblStatus = nullptr;
    QProgressBar* FPbExpiracao = nullptr;
    QPlainTextEdit* FMemCopiaCola = nullptr;
    TBotaoBS* FBtnCopiar = nullptr;
    TBotaoBS* FBtnImprimirQR = nullptr;
    TBotaoBS* FBtnCancelar = nullptr;
};

} // namespace kalvo
