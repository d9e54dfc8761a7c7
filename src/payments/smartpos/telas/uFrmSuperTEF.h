#pragma once

// "Pagamento TEF": the window of one smart-POS card payment, the view of its steps; and the
// terminal picker "Selecione o Terminal (POS)".

#include "payments/smartpos/uTransacaoSuperTEF.h"

#include <QDialog>
#include <QElapsedTimer>
#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QTimer;

namespace kalvo {
class TBotaoBS;
}

namespace kalvo::smartpos {

class TfrmSuperTEF : public QDialog, public IVistaSuperTEF {
public:
    explicit TfrmSuperTEF(TDMSuperTEF& modulo, QWidget* pai = nullptr);
    ~TfrmSuperTEF() override;

    int ExecutarTransacao(const TPedidoSuperTEF& pedido, int& idPagamento);

    void Mostrar() override;
    void Esconder() override;
    void Preparar(Currency valor, const QString& descricaoPagamento) override;
    void AtualizarStatus(const QString& msgOperador, const QString& msgCliente, int progresso) override;
    void Finalizar(bool sucesso, const QString& mensagemFinal) override;
    int Progresso() const override;
    std::optional<TPosDispositivo> EscolherPOS(const TClienteTEF& cliente, const QString& clienteVenda, Currency valor,
                                               const QString& descricaoPagamento) override;

    // What the window shows, for tests and samples.
    QString TextoPilula() const;
    QString MensagemDesfecho() const;
    QString TituloValor() const;
    int PixelsDoDesfecho() const;
    bool DesfechoVisivel() const;
    // The emblem's radius now (0: nothing painted); tests move the animation by hand.
    void DefinirTempoDaAnimacao(double t);

private:
    struct Cartao;
    class TPainelDesfecho;
    void AoTique();
    void DefinirProgresso(int valor);
    void Reiniciar();

    TDMSuperTEF& FModulo;
    QLabel* FPilula = nullptr;
    QLabel* FTituloValor = nullptr;
    QLabel* FValor = nullptr;
    QWidget* FCartoesMsg = nullptr;
    QLabel* FMsgOperador = nullptr;
    QLabel* FMsgCliente = nullptr;
    TPainelDesfecho* FDesfecho = nullptr;
    QLabel* FMsgDesfecho = nullptr;
    QProgressBar* FProgresso = nullptr;
    QTimer* FTimer = nullptr;
    QElapsedTimer FInicioAnimacao;
    QColor FCorDesfecho;
    double FEscala = 0;
};

class TfrmSelecaoPOS : public QDialog {
public:
    explicit TfrmSelecaoPOS(QWidget* pai = nullptr);

    // Modal; the confirmed terminal, none when the window was left.
    static std::optional<TPosDispositivo> Execute(const TClienteTEF& cliente, const QString& clienteVenda,
                                                  Currency valor, const QString& descricaoPagamento);

    void Carregar(const TClienteTEF& cliente, const QString& clienteVenda, Currency valor,
                  const QString& descricaoPagamento);
    // "Confirmar" and a double click: warns without a row, closes with OK with one.
    void Confirmar();
    QListWidget* Lista() const { return FLista; }
    TBotaoBS* BotaoConfirmar() const { return FConfirmar; }
    std::optional<TPosDispositivo> Escolhido() const;
    // The warning of a confirmation without a row; the kit's dialog unless a test replaces it.
    std::function<void(const QString& titulo, const QString& texto)> Avisar;

private:
    QVector<TPosDispositivo> FPOS;
    int FIndice = -1;
    QLabel* FEmpresa = nullptr;
    QLabel* FCliente = nullptr;
    QLabel* FValor = nullptr;
    QLabel* FTipo = nullptr;
    QListWidget* FLista = nullptr;
    TBotaoBS* FConfirmar = nullptr;
};

} // namespace kalvo::smartpos
