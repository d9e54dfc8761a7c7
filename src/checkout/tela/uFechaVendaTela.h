#pragma once

#include "base/Currency.h"
#include "checkout/uTelaDePagamento.h"
#include "sale/uPassagemAoPagamento.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;

namespace kalvo {

class TCartaoClienteDaVenda;
namespace nfe {
class TKvNFe;
}
class TCartaoFormaPgto;
class TDesfechoDaVenda;
class TCampoValorKalvo;
class TFechaVenda;
class TBotaoKalvo;
class TMenuBS;
class TRodapeKalvo;
struct TOpcoesDaTela;

// The payment screen: the payment page (cards, value field, banknotes, the side column with the
// totals, discount, surcharge, split, CPF and observations) and the outcome page (change,
// drawer, coupon preview), over the payment logic. The caller sequence is the hand-over's.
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
    bool vFinalizou() const override;

    void AplicarModo();
    void MostrarProgresso(const QString& texto, int percentual);
    void EsconderProgresso();
    void VoltarAsFormas();
    bool NoDesfecho() const;
    void AtualizarSubtitulo();
    void ArrumarBotoesRodape();
    void ArrumarResumo();
    void AtualizarDestinoCupom();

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
    int PercentualDoProgresso() const { return FProgPct; }
    double ProgressoFPG() const { return FProgressoFPG; }
    QString SemCedulas() const { return FSemCedulas; }
    TMenuBS* Menu() const { return FMenu; }
    QLabel* Logo() const { return FLogo; }
    TFechaVenda& Logica() { return *FLogica; }
    // The outcome page's actions over the open sale (built at the first use).
    TDesfechoDaVenda& Desfecho();

    // ITelaDePagamento
    void MostrarAviso(const QString& titulo, const QString& texto) override;
    bool NaPaginaDePagamento() const override { return !NoDesfecho(); }
    void FocarValor() override;
    void FocarPercentualAcrescimo() override;
    void FocarDocumento() override;
    void AtualizarCartoes() override { AtualizarRecebido(); }
    void MostrarValorPorPessoa(const QString& texto) override;
    int NumeroDePessoas() const override;
    bool CapturarVinculoDoCartao(const QString& texto, TVinculoCartao& vinculo) override;
    bool Confirmar(const QString& titulo, const QString& texto) override;
    bool AutorizarSupervisor(const QString& motivo) override;
    void MostrarFalha(const QString& texto) override;
    bool AbrirParcelas(const TParcelamentoCR& linha) override;
    bool AbrirDeposito(const TDepositoDaLinha& linha) override;
    void IniciarNFCe() override;
    // The card charge through the TEF window (uFechaVendaCobranca.cpp).
    bool CobrarCartoes(const QString& tefDisponivel) override;
    void DesfechoAutomatico() override;
    void MarcarEntrega(bool marcada, bool habilitada) override;
    void MostrarDesfecho(const TDesfecho& desfecho) override;

protected:
    explicit TfrmFechaVenda(QWidget* pai);
    // Every question and warning of the screen goes through these (the kit's dialogs).
    virtual bool Perguntar(const QString& titulo, const QString& texto, const QString& sim, const QString& nao,
                           bool perigo);
    virtual void Avisar(const QString& titulo, const QString& texto, bool erro);
    // A choice among buttons (the explanation under the text); -1 for Esc.
    virtual int EscolherBotao(const QString& titulo, const QString& texto, const QStringList& botoes,
                              const QString& explicacao);
    virtual void AvisarSucesso(const QString& titulo, const QString& texto);
    // The NFC-e engine of the issue: the fiscal data module's; null without one.
    virtual nfe::TKvNFe* MotorFiscal();
    // The picture chosen for the screen's logo; empty when none was chosen.
    virtual QString EscolherImagem();
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void reject() override;

private:
    // A key of the screen, run by keyPressEvent with its failure shown there.
    void Tecla(QKeyEvent* e);
    // The screen's event filter, run by eventFilter with its failure shown there.
    bool FiltrarEvento(QObject* alvo, QEvent* e);
    // Layout (uFechaVendaVisual.cpp).
    void VestirTela();
    void MontarCabecalho(QWidget* raiz);
    QWidget* MontarLateral(QWidget* pai);
    QWidget* MontarAreaCentral(QWidget* pai);
    void MontarRodape(QWidget* pai);
    QWidget* MontarDesfecho(QWidget* pai);
    QWidget* MontarCartaoDoTroco(QWidget* fim);
    void MontarCartaoDoCupom(QWidget* fim);
    void MontarRodapeDoDesfecho(QWidget* fim, QVBoxLayout* lf);
    void MostrarTotais();
    void AjustarFonteCupom();
    QString TextoDaPrevia() const;

    // Showing, keys and the side column's edits (uFechaVendaTela.cpp).
    void FormShow();
    bool TeclaDaPagina(QKeyEvent* e);
    bool EnterNaCadeia(QObject* alvo);
    void SairDoCampo(QObject* alvo);
    void AcaoDesconto();
    void AcaoAcrescimo();
    void AcaoCPF();
    void AcaoCliente();
    void AcaoTransmitir();
    void AcaoPedido();
    void AcaoFinalizar();
    void AcaoNFe();
    void MostrarLogo();
    void TrocarLogo();
    // The sale's items short of fiscal stock, when there are any (modal).
    void MostrarEstoqueFiscalInsuficiente(qint64 venda);

    // Cards (uFechaVendaCartoes.cpp).
    void MontarCartoes();
    void ArrumarCartoes();
    void AtualizarCedulas();
    void CedulaClick(int indice);
    void GravarValorDaForma(int idForma, Currency valor);
    bool TeclaDoCampoValor(QKeyEvent* k);
    void Concluir();
    bool PodeFechar();
    // The lines again after the TEF gave some back (uFechaVendaCobranca.cpp).
    void RelerLinhas();
    void EmitirNFCeNaCobranca();

    std::unique_ptr<TFechaVenda> FLogica;
    std::unique_ptr<TOpcoesDaTela> FOpcoes;
    std::unique_ptr<TDesfechoDaVenda> FDesfecho;
    bool FFinalizou = false;
    bool FSaindo = false; // the outcome closes the screen: nothing is asked or reversed
    bool FComPagamento = true, FPodeEditar = true;
    bool FArrumandoBotoesFPG = false;
    int FCorrente = -1;
    Currency FValorVestido;
    QString FSemCedulas = QStringLiteral(",");
    QString FProgTexto;
    int FProgPct = 0;
    double FProgressoFPG = 0;

    QStackedWidget* FPaginas = nullptr;
    QLabel* FCabSub = nullptr;
    QLabel* FLogo = nullptr;
    QWidget* FPainelCentral = nullptr;
    QWidget* FLateral = nullptr;
    QWidget* FCartaoResumo = nullptr;
    QLabel* FVlSubtotal = nullptr;
    QWidget* FSeparadorResumo = nullptr;
    QWidget* FPnDesconto = nullptr;
    QLineEdit* FEdtPercentual = nullptr;
    QLineEdit* FEdtDesconto = nullptr;
    QWidget* FPnAcrescimo = nullptr;
    QLineEdit* FEdtPercAcrescimo = nullptr;
    QLineEdit* FEdtAcrescimo = nullptr;
    QWidget* FPnDivisao = nullptr;
    QSpinBox* FSpinPessoas = nullptr;
    QLineEdit* FEdtPorPessoa = nullptr;
    QWidget* FCartaoTotal = nullptr;
    QLabel* FLbRecebido = nullptr;
    QLabel* FVlTotal = nullptr;
    QWidget* FCartaoExtra = nullptr;
    QLineEdit* FEdtCPF = nullptr;
    QPlainTextEdit* FMemoObs = nullptr;
    TCampoValorKalvo* FCampoValor = nullptr;
    QWidget* FBarraCedulas = nullptr;
    std::vector<TBotaoKalvo*> FCedulas;
    QWidget* FPainelGrade = nullptr;
    std::vector<TCartaoFormaPgto*> FCartoes;
    std::vector<Currency> FValoresCedulas;
    TRodapeKalvo* FRodapeFPG = nullptr;
    TBotaoKalvo* FBtDesconto = nullptr;
    TBotaoKalvo* FBtAcrescimo = nullptr;
    TBotaoKalvo* FBtConcluir = nullptr;
    TBotaoKalvo* FBtCancelar = nullptr;
    TBotaoKalvo* FCxTransmitir = nullptr;
    TBotaoKalvo* FCxPedido = nullptr;
    TBotaoKalvo* FCxFinalizar = nullptr;
    TBotaoKalvo* FBtNFeOnline = nullptr;
    TMenuBS* FMenu = nullptr;
    QWidget* FFaixaProg = nullptr;
    QLabel* FLbTrocoTit = nullptr;
    QLabel* FLbTrocoValor = nullptr;
    QLabel* FLbGavetaTit = nullptr;
    QLabel* FVlCodigo = nullptr;
    std::vector<QLabel*> FGaveta;
    QWidget* FCartaoCupom = nullptr;
    QPlainTextEdit* FMemoCupom = nullptr;
    QLabel* FRotDestino = nullptr;
    QCheckBox* FChkEntrega = nullptr;
    // The stock of the sale's products when the screen opened (EstoqueDosItens).
    QString FEstoqueAoAbrir;

    // Customer card and the typed CPF (uFechaVendaVisual.cpp).
    void AbrirCartaoCliente();
    void SairDoCartaoCliente();
    void EscolherClienteDaBusca();
    void MostrarCreditoCliente();
    void ClienteDoCpfDigitado();
    void DepoisDoCliente(const QString& aviso);
    TCartaoClienteDaVenda* FCartaoCliente = nullptr;
};

} // namespace kalvo
