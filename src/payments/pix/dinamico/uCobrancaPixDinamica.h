#pragma once

#include "base/Currency.h"

#include <QImage>
#include <QString>
#include <memory>

// The dynamic PIX window without its widgets: one sale's (or service order's) PIX total
// collected through one or more charges at the company's provider, each shown as a QR code,
// polled until paid, expired or removed, recorded in table PIX and printed when paid. The
// window shows Tela() after every Atualizar and calls the tick every second while Tela()
// says the timer runs. Main thread only.
namespace kalvo {

class ICatalogoImpressoras;
class TDmPix;
struct TRelatorioPreparado;

// What the controller asks of its window.
class IJanelaPixDinamico {
public:
    virtual ~IJanelaPixDinamico() = default;
    virtual void Aviso(const QString& titulo, const QString& texto) = 0;
    virtual void Erro(const QString& titulo, const QString& texto) = 0;
    // "Não" / "Sim": true for "Sim".
    virtual bool Confirmar(const QString& titulo, const QString& texto) = 0;
    virtual void Copiar(const QString& texto) = 0;
    virtual void Previa(const TRelatorioPreparado& relatorio, const QString& impressora) = 0;
    // Tela() changed: show it now, letting the screen repaint.
    virtual void Atualizar() = 0;
    // Closes the window without asking (bAprovado is final).
    virtual void Fechar() = 0;
};

// What the window shows, by its controls.
struct TTelaPixDinamico {
    QString lblPSP, lblTotal, lblRestante;
    QString edtValor;
    QString lblStatus;
    QString memCopiaCola;
    QImage imgQR;
    int pbMaximo = 0, pbPosicao = 0;
    bool btnGerar = true;
    bool btnImprimirQR = false;
    bool tmrPoll = false;
    int focosNoValor = 0; // each request to focus edtValor
};

class TCobrancaPixDinamica {
public:
    TCobrancaPixDinamica(TDmPix& pix, IJanelaPixDinamico& janela);
    ~TCobrancaPixDinamica();
    TCobrancaPixDinamica(const TCobrancaPixDinamica&) = delete;
    TCobrancaPixDinamica& operator=(const TCobrancaPixDinamica&) = delete;

    // Inputs, set before FormShow.
    Currency rValorTotalPix;
    qint64 iCodVenda = 0;
    int iBanco = 0;
    QString sDescricao;
    QString sNome, sDoc;
    bool bModoOS = false;
    // Where the QR printout goes; unset: the system's print queues.
    std::shared_ptr<ICatalogoImpressoras> Impressoras;

    // Outputs: the whole PIX total confirmed, and the last confirmed charge's reference.
    bool bAprovado = false;
    QString sRefPagamento;

    const TTelaPixDinamico& Tela() const { return FTela; }
    bool TemCobranca() const { return !FTxId.isEmpty(); }
    const QString& TxId() const { return FTxId; }
    const QString& BRCode() const { return FBRCode; }
    qint64 CodigoPixTab() const { return FCodigoPixTab; }
    Currency ValorAtual() const { return FValorAtual; }
    const QString& DirQrCodePNG() const { return FDirQrCodePNG; }

    void FormShow();
    // F2, Enter in the value and the button, with the value's text.
    void GerarCobranca(const QString& texto);
    // The poll's second.
    void tmrPollTimer();
    void btnCopiarClick();
    void btnImprimirQRClick();
    // Whether the window may close now; a charge on screen is asked about, and on "Sim"
    // queried once more (recorded when paid) or removed at the provider.
    bool FormCloseQuery();
    // The window closed: the timer stops and the picture file goes.
    void FormClose();
    void LimparCobranca(const QString& AMensagem = {});

    // The sale's first PIX payment line charged here (no card solution); 0 in service-order
    // mode or without one.
    qint64 PagamentoPixDaVenda() const;
    // What the sale's concluded PIX rows already took.
    Currency PagoNaVenda() const;

private:
    void AtualizarTotais();
    void FocarValor();
    void RegistrarCobrancaGerada();
    qint64 InserirLinhaPix(const QString& rotina, const QString& status, const QString& e2eid);
    void AtualizarStatusPixTab(const QString& AStatus);
    void RegistrarPagamento(const QString& AE2EId);
    void ImprimirComprovante(const QString& AE2EId);
    // The paid charge recorded, printed and announced; then closed when nothing is left, or
    // the rest proposed (unless the window is closing anyway).
    void PagamentoConfirmado(const QString& AE2EId, bool fechando);
    void RemoverArquivoPng();

    TDmPix& FPix;
    IJanelaPixDinamico& FJanela;
    TTelaPixDinamico FTela;
    QString FTxId, FBRCode;
    qint64 FCodigoPixTab = 0;
    Currency FValorAtual, FValorRestante;
    int FSegRestantes = 0;
    int FTickConsulta = 0;
    bool FConsultando = false;
    QString FDirQrCodePNG;
};

} // namespace kalvo
