#pragma once

#include "base/Currency.h"

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

// The static PIX window without its widgets: a BR Code built from the company's own PIX key and
// the sale's PIX total, shown as a QR code and as copy-and-paste text, and the operator's word
// that the money arrived. No provider is asked and nothing is written to table PIX. Main
// thread only.
namespace kalvo {

class ICatalogoImpressoras;
struct TDadosQrCodePix;
struct TRelatorioPreparado;

namespace pix {
class TKvPixCD;
}

// What the controller asks of its window.
class IJanelaPixEstatico {
public:
    virtual ~IJanelaPixEstatico() = default;
    virtual void Aviso(const QString& titulo, const QString& texto) = 0;
    virtual void Erro(const QString& titulo, const QString& texto) = 0;
    virtual void Copiar(const QString& texto) = 0;
    virtual void Previa(const TRelatorioPreparado& relatorio, const QString& impressora) = 0;
    // Tela() changed: show it now.
    virtual void Atualizar() = 0;
    // Closes the window (bAprovado is final).
    virtual void Fechar() = 0;
};

// What the window shows, by its controls.
struct TTelaPixEstatico {
    QString lblVenda, lblValor;
    QString edtFluxoCopiaECola;
    QImage imgQR;
    // Only with a code on screen: a refused one leaves nothing to confirm, copy or print.
    bool btnSaprovado = false;
    bool btnImprimeQR = false;
    bool btnFluxoCopiaECola = false;
};

class TCobrancaPixEstatica {
public:
    explicit TCobrancaPixEstatica(IJanelaPixEstatico& janela);
    ~TCobrancaPixEstatica();
    TCobrancaPixEstatica(const TCobrancaPixEstatica&) = delete;
    TCobrancaPixEstatica& operator=(const TCobrancaPixEstatica&) = delete;

    // Inputs, set before FormShow: the sale's PIX total, the sale code (the code's txid) and
    // "PV" + the sale code (its additional information).
    Currency rValorTotalPix;
    QString iCodVenda;
    QString nVenda;
    // Where the QR printout goes; unset: the system's print queues.
    std::shared_ptr<ICatalogoImpressoras> Impressoras;

    // Output: the operator confirmed "PIX RECEBIDO".
    bool bAprovado = false;

    const TTelaPixEstatico& Tela() const { return FTela; }
    // The code on screen; empty when it was refused.
    const QString& BRCode() const { return vCHAVECC; }
    const QString& sDirQrCodePNG() const { return FDirQrCodePNG; }
    // The file that holds the last code built, as its only line.
    QString ArquivoPixGerado() const;
    pix::TKvPixCD& KvPixCD1() { return *FPixCD; }

    // The company row of the loaded company's CNPJ into the component; false (shown) without it.
    bool ConfigurarPix();
    // Builds and shows the code; a refusal is shown and leaves no code.
    void FormShow();
    // Enter and the button: approved and closed, only with a code on screen.
    void btnSaprovadoClick();
    // Esc, the button and the close box: not approved.
    void btnNaprovadoClick();
    void btnFluxoCopiaEColaClick();
    void btnImprimeQRClick();
    // The printout's variables: EMPRESA, RAZAO, CNPJ, COD_PIX, CHAVECC and VALOR.
    std::optional<QString> frxReportGetValue(const QString& nome) const;

private:
    TDadosQrCodePix DadosDoRelatorio() const;

    IJanelaPixEstatico& FJanela;
    std::unique_ptr<pix::TKvPixCD> FPixCD;
    TTelaPixEstatico FTela;
    QString vEMPRESA, vRAZAO, vCNPJ, vCOD_PIX, vCHAVECC;
    Currency vVALOR;
    QString FDirQrCodePNG;
};

} // namespace kalvo
