#pragma once

#include "base/Currency.h"
#include "checkout/uTelaDePagamento.h"
#include "sale/uPassagemAoPagamento.h"

#include <QDialog>
#include <memory>

class QLabel;
class QStackedWidget;

namespace kalvo {

class TCartaoFormaPgto;
class TCampoValorKalvo;
class TFechaVenda;
class TBotaoKalvo;

// The payment screen: the payment page (cards, value field, banknotes) and the outcome page,
// over the payment logic. The caller sequence is the hand-over's (IFechaVenda).
class TfrmFechaVenda : public QDialog, public IFechaVenda, public ITelaDePagamento {
    Q_OBJECT
public:
    // Built while TelaEmMontagem names it; a failure is logged and raised again.
    static std::unique_ptr<TfrmFechaVenda> Criar(QWidget* pai = nullptr);
    // Test seam: runs as the layer is being built.
    static inline void (*AoVestir)() = nullptr;
    ~TfrmFechaVenda() override;

    // IFechaVenda
    void AbrirVenda(qint64 venda) override;
    void PrepararTela(bool aComPagamento, bool aPodeEditar) override;
    void Executar() override;
    bool vFinalizou() const override { return FFinalizou; }

    void AplicarModo();
    void MostrarProgresso(const QString& texto, int percentual);
    void EsconderProgresso();
    void VoltarAsFormas();
    bool NoDesfecho() const;

    // Cards and value entry.
    int Corrente() const { return FCorrente; }
    void SelecionarCartao(int indice);
    void EscolherCartao(int indice);
    int CartaoDaTecla(QChar letra) const;
    void LancarValorDigitado();
    void DesfazerLancamento(int indice);
    void AtualizarRecebido();
    Currency Falta() const;
    const std::vector<TCartaoFormaPgto*>& Cartoes() const { return FCartoes; }
    TCampoValorKalvo* CampoValor() const { return FCampoValor; }
    const std::vector<TBotaoKalvo*>& Cedulas() const { return FCedulas; }
    QLabel* RotuloTroco() const { return FLbTrocoTit; }
    const std::vector<QLabel*>& Gaveta() const { return FGaveta; }
    QWidget* FaixaProgresso() const { return FFaixaProg; }
    QString TextoDoProgresso() const { return FProgTexto; }
    int PercentualDoProgresso() const { return FProgPct; }
    TFechaVenda& Logica() { return *FLogica; }

    // ITelaDePagamento
    void MostrarAviso(const QString& titulo, const QString& texto) override;
    bool NaPaginaDePagamento() const override { return !NoDesfecho(); }
    void FocarValor() override;
    void AtualizarCartoes() override { AtualizarRecebido(); }
    bool CapturarVinculoDoCartao(const QString& texto, TVinculoCartao& vinculo) override;
    bool Confirmar(const QString& titulo, const QString& texto) override;
    void MostrarFalha(const QString& texto) override;
    bool AbrirParcelas(const TParcelamentoCR& linha) override;
    bool AbrirDeposito(const TDepositoDaLinha& linha) override;
    void MostrarDesfecho(const TDesfecho& desfecho) override;

protected:
    explicit TfrmFechaVenda(QWidget* pai);
    // Every question and warning of the screen goes through these (the kit's dialogs).
    virtual bool Perguntar(const QString& titulo, const QString& texto, const QString& sim, const QString& nao,
                           bool perigo);
    virtual void Avisar(const QString& titulo, const QString& texto, bool erro);
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void VestirTela();
    void MontarCartoes();
    void ArrumarCartoes();
    void AtualizarCedulas();
    void CedulaClick(int indice);
    void GravarValorDaForma(int idForma, Currency valor);
    void Concluir();
    bool PodeFechar();

    std::unique_ptr<TFechaVenda> FLogica;
    bool FFinalizou = false;
    bool FComPagamento = true, FPodeEditar = true;
    int FCorrente = -1;
    Currency FValorVestido;
    QString FSemCedulas = QStringLiteral(",");
    QString FProgTexto;
    int FProgPct = 0;

    QStackedWidget* FPaginas = nullptr;
    QLabel* FCabSub = nullptr;
    QLabel* FLbRecebido = nullptr;
    QLabel* FVlTotal = nullptr;
    TCampoValorKalvo* FCampoValor = nullptr;
    QWidget* FBarraCedulas = nullptr;
    std::vector<TBotaoKalvo*> FCedulas;
    QWidget* FPainelGrade = nullptr;
    std::vector<TCartaoFormaPgto*> FCartoes;
    std::vector<Currency> FValoresCedulas;
    TBotaoKalvo* FBtConcluir = nullptr;
    TBotaoKalvo* FBtNFeOnline = nullptr;
    QWidget* FFaixaProg = nullptr;
    QLabel* FLbTrocoTit = nullptr;
    QLabel* FLbTrocoValor = nullptr;
    QLabel* FLbGavetaTit = nullptr;
    std::vector<QLabel*> FGaveta;
};

} // namespace kalvo
