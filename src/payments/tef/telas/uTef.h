#pragma once

#include "base/Currency.h"
#include "payments/tef/KvTEFAPITipos.h"

#include <QDateTime>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QTabWidget;

namespace kalvo {

class TKvTEFAPI;
class TKvTEFResp;
class TTelaTEF;
struct TConfiguracaoTef;

// Where the window stands in the sale's TEF work; the payment screen reads it.
enum TStatusVenda {
    stsLivre,
    stsIniciada,
    stsEmPagamento,
    stsCancelada,
    stsAguardandoTEF,
    stsOperacaoTEF,
    stsFinalizada
};

// The operator's dialogs of the window; tests give their own. Unset: the shell's dialogs and
// a modal show of the TEF dialogs.
struct TDialogosFrmTef {
    std::function<void(int tipo, const QString& titulo, const QString& texto)> Mensagem; // a TTipoDialogo
    // True for sim.
    std::function<bool(const QString& titulo, const QString& texto, const QString& sim, const QString& nao)> Confirmar;
    // The modal show of a TEF dialog; its modal result.
    std::function<int(TTelaTEF& dialogo)> Executar;
};
TDialogosFrmTef& DialogosFrmTef();

// The one window that hosts the TEF component: card charges, the administrative menu and the
// end of a sale's card transactions. Shown without modality while an operation runs.
class TFrmTef : public QWidget {
public:
    explicit TFrmTef(QWidget* pai = nullptr);
    ~TFrmTef() override;

    TKvTEFAPI& KvTEFAPI1() const;

    TStatusVenda StatusVenda = stsLivre;
    // The customer-copy rule: 0 always, 1 ask, anything else never.
    int FImprimeViaClienteIndex = 0;
    // Written by the payment screen before each charge; nothing here reads them.
    Currency FTotalVenda, FTotalPago;

    static QString NomeDaAplicacao();
    static QString VersaoDaAplicacao();
    bool Iniciado() const;

    void ConfigurarTEF(const TConfiguracaoTef& c);
    // Raises what the component raises.
    void AtivarTEF(int FTipo);
    QString DiretorioPGWeb() const;
    void IniciarOperacao();

    // True only when the charge was approved and its data stored in the payment row FCodigo.
    bool AdicionarPagamento(const QString& Indice, int TipoFinanciamento, int AParcelas, Currency AValor,
                            Currency FTotalVenda, Currency FTotalPago, int FCodigo);
    // Test seam: after the card data's update, before its commit.
    std::function<void()> antesDoCommitDoCartao;

    void FinalizarVenda();
    void CancelarVenda();
    void Administrativo();
    bool TestarComunicacao();
    QString SolicitaCPF();
    void TVenda(int FCodigo, Currency FTotalCartao, Currency FTotalTef, int FColunas);
    void TPagamento(int FID_Venda, const QString& FTipo, const QString& FDescricao, Currency FValor,
                    const QString& FRede, int FColunas);

    // What the offered operations keep, one row each.
    struct TLinhaVenda {
        QString FCOLUNAS;
        QDateTime FDHINICIO;
        int FNUMERACAO = 0;
        Currency FVALORINICIAL, FVALORVENDA, FVALORTROCO, FVALORACRESCIMO, FVALORDESCONTO, FVALORPAGO;
    };
    struct TLinhaItem {
        int FVENDA = 0;
        QString REDE;
        Currency VALORPAGO;
        QString TIPOPAGAMENTO, DESCRICAOPAGAMENTO, COLUNAS;
    };
    const std::vector<TLinhaVenda>& FVenda() const { return FVendaLinhas; }
    const std::vector<TLinhaItem>& FItens() const { return FItensLinhas; }

    void AdicionarLog(const QString& texto);
    void ExibirMensagens(const QString* operador, const QString* cliente);
    void LimparMensagens();
    void actLimparLog();
    // The window's two forms.
    void FormaCompacta();
    void FormaQRCode();
    bool EmFormaQRCode() const;
    const QImage& ImagemDoQRCode() const { return FImagemQR; }

    QLabel* pMensagemOperador;
    QLabel* pMensagemCliente;
    QLabel* lblAguarde;
    QWidget* pnlMensagens;
    QTabWidget* pgPrincipal;
    QLabel* imgQRCode;
    QPlainTextEdit* mLog;
    QPlainTextEdit* mImpressao;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void LigarEventos();
    void KvTEFAPI1QuandoExibirMensagem(const QString& mensagem, TKvTEFAPITela terminal, int ms);
    void KvTEFAPI1QuandoPerguntarCampo(const TKvTEFAPIDefinicaoCampo& def, QString& resposta, bool& validado,
                                       bool& cancelado);
    void KvTEFAPI1QuandoPerguntarMenu(const QString& titulo, const QStringList& opcoes, int& item);
    void KvTEFAPI1QuandoEsperarOperacao(TKvTEFAPIOperacaoAPI op, bool& cancelar);
    void KvTEFAPI1QuandoExibirQRCode(const QString& dados);
    void KvTEFAPI1QuandoFinalizarOperacao(TKvTEFResp& r);
    void KvTEFAPI1QuandoFinalizarTransacao(TKvTEFResp& r, TKvTEFStatusTransacao status);
    void KvTEFAPI1QuandoDetectarTransacaoPendente(TKvTEFResp& r, const QString& msgErro);

    void GravarDadosCartao(int FCodigo, const QString& Indice, const TKvTEFResp& r);
    void ImprimirComprovantes();
    // The receipts, a printer failure shown rather than raised: the transactions stand.
    void ImprimirComprovantesDaOperacao();
    bool ImprimirViaCliente();
    void ImprimirComprovante(const QStringList& linhas);
    void ExibirIdentificacaoPinPad();
    void Centralizar();

    void Mensagem(int tipo, const QString& titulo, const QString& texto);
    bool Confirmar(const QString& titulo, const QString& texto, const QString& sim, const QString& nao);
    int Executar(TTelaTEF& dialogo);

    struct Impl;
    std::unique_ptr<Impl> d;
    QImage FImagemQR;
    std::vector<TLinhaVenda> FVendaLinhas;
    std::vector<TLinhaItem> FItensLinhas;
};

// The program's TEF window, created at start-up and kept until exit.
extern TFrmTef* FrmTef;
void CriarFrmTef();
void LiberarFrmTef() noexcept;

// This computer's TEF test: the TEF started from the saved settings, then its administrative
// menu; False when it did not start (the start has shown why).
bool TestarTefDoComputador();
// The sale screen's Ctrl+T: the administrative menu (the window tells when the TEF is not started).
void AdministrativoTefDaVenda();

// The amount as the window logs it: four decimals at most, no trailing zeros ("10,005", "25").
QString TextoDoValorTef(Currency valor);

} // namespace kalvo
