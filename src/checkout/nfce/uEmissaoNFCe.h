#pragma once

#include "admin/uWhatsApp.h"
#include "checkout/nfce/uRegrasNFCe.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

// The NFC-e issue of the outcome page ("NFC-e Online", F4) as logic over the payment screen's
// state; the screen answers its dialogs and shows its progress through the calls below.
namespace kalvo {

class TFechaVenda;
namespace nfe {
class TKvNFe;
}

// What the issue asks of the payment screen and of the steps that follow it. An unset dialog
// answers as Esc or "Não"; an unset later step is described at its member.
struct TChamadasDaEmissao {
    // Buttons in order; the chosen one's index, -1 for Esc.
    std::function<int(const QString& titulo, const QString& texto, const QStringList& botoes,
                      const QString& explicacao)>
        Escolher;
    std::function<bool(const QString& titulo, const QString& texto)> Confirmar;
    std::function<void(const QString& titulo, const QString& texto)> MostrarAviso;
    std::function<void(const QString& titulo, const QString& texto)> MostrarInfo;
    std::function<void(const QString& texto, int porcento)> MostrarProgresso;
    std::function<void(bool habilitado)> HabilitarTransmitir;
    std::function<void()> ProcessarMensagens;
    std::function<void()> FecharTela;
    // The printout and the engine's set-up; unset: the fiscal data module's.
    std::function<void(TImpressaoNFCe)> PrepararImpressora;
    std::function<void()> ConfigurarNFe;
    // The SEFAZ status; unset: in operation.
    std::function<bool()> SefazEmOperacao;
    // The offline issue in the given mode ("C"); unset: refused with its text.
    std::function<void(const QString& modo)> EmitirEmContingencia;
    // The fiscal stock check; unset: nothing is missing.
    std::function<bool()> EstoqueFiscalConfere;
    // The send and the recording of its answer; unset: refused with its text.
    std::function<void()> EnviarNFCe;
    // A SAT or MF-e terminal's set-up, and its CF-e sent, recorded and printed: true when the
    // coupon was recorded, false when the record had no item and nothing was sent. Unset: the
    // CF-e is refused with its text.
    std::function<void()> ConfigurarSAT;
    std::function<bool()> EmitirCFe;
};

// The coupon of an issued note by its destination, after the drawer: printed (through
// `imprimir`, else the component) and then the order text receipt when `pedido` says it is due
// (its printer's error, empty when printed or not due); or its PDF offered over WhatsApp with
// the document word; or nothing. Raises what failed.
void EntregarCupom(TDestinoDocumento destino, const QString& documento, nfe::TKvNFe& kv,
                   const std::function<void()>& imprimir, const std::function<QString()>& pedido,
                   const std::function<void(const QString& documento)>& whatsApp);

// The coupon's printer for the print type: through `preparar`, else the fiscal data module's.
void PrepararImpressoraDaNFCe(const std::function<void(TImpressaoNFCe)>& preparar, TImpressaoNFCe impressao);

class TEmissaoNFCe {
public:
    // The engine is the fiscal data module's when none is given.
    TEmissaoNFCe(TFechaVenda& fechamento, qint64 venda, TChamadasDaEmissao chamadas, nfe::TKvNFe* kv = nullptr);

    // The sale was closed on this screen.
    bool vFinalizou = false;
    TDestinoDocumento FDestinoCupom = TDestinoDocumento::ddImprimir;
    QString TipoEmissao;

    // Sets FDestinoCupom; false when the operator backs out.
    bool PerguntarDestinoCupom(const QString& titulo, const QString& texto);
    // F4. Only on a cash-register terminal. A failure after the checks is shown and raised
    // again with the same text, so that the caller stops too.
    void cxTransmitirClick();

private:
    struct TParametros;

    // The steps of the issue, in their order.
    bool PodeEmitir();
    TParametros LerParametros() const;
    bool ConferirAntesDeTransmitir(const TParametros& par);
    void Transmitir(const TParametros& par);
    void PrepararComponente(const TParametros& par);
    void AnunciarTransmissao(const TParametros& par);
    void EmitirEmContingencia() const;
    qint64 PrepararRegistro() const;
    bool RegistroConfere(qint64 registro, QString& numero) const;
    void GerarEEnviar(const QString& numero);
    void Encerrar(bool transmitindo) const;
    QString RegistrarFalha(const std::exception& e) const;

    nfe::TKvNFe& Kv() const;
    void Progresso(const QString& texto, int porcento) const;
    void Aviso(const QString& titulo, const QString& texto) const;
    bool VendaFechada() const;

    TFechaVenda& fv_;
    qint64 venda_;
    TChamadasDaEmissao ch_;
    nfe::TKvNFe* kv_;
};

} // namespace kalvo
