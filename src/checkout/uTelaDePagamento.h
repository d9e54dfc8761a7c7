#pragma once

#include <QString>
#include <functional>
#include <optional>

// What the payment logic needs of the payment screen, so that the lines, the discount and the
// closing run (and are tested) without a window. The seams whose dialogs come later answer as
// the screen does without them.
namespace kalvo {

struct TParcelamentoCR;
struct TDepositoDaLinha;

// What the outcome page shows after a conclusion.
struct TDesfecho {
    bool PreVenda = false;             // only "Pedido" and "Finalizar"
    std::optional<bool> NFCeOnline;    // unset: as it was
    bool Pedido = false, Finalizar = false, NFeOnline = false;
    bool EntregaMarcada = false, EntregaHabilitada = true; // "Imprimir Endereço do Cliente"
    QString TefDisponivel;             // "S" or "N"
};

// The manual card binding of a line: what the operator copied from the card slip.
struct TVinculoCartao {
    QString CnpjAdquirente;
    QString CodigoAutorizacao;
    QString Bandeira;
    QString IdTerminal;
};

class ITelaDePagamento {
public:
    virtual ~ITelaDePagamento() = default;

    virtual void MostrarAviso(const QString& titulo, const QString& texto) = 0;
    // The change, remaining and per-person fields, as texts.
    virtual void MostrarTroco(const QString& texto) { (void)texto; }
    virtual void MostrarRestante(const QString& texto) { (void)texto; }
    virtual void MostrarValorPorPessoa(const QString& texto) { (void)texto; }
    virtual int NumeroDePessoas() const { return 1; }
    // The payment page is in front (not the outcome page).
    virtual bool NaPaginaDePagamento() const { return true; }
    virtual void FocarValor() {}
    virtual void FocarPercentualAcrescimo() {}
    // The payment cards after the received total changed.
    virtual void AtualizarCartoes() {}
    // The manual card binding of one line: true with the four values, false when cancelled.
    virtual bool CapturarVinculoDoCartao(const QString& texto, TVinculoCartao& vinculo) = 0;

    // The conclusion's dialogs. "Sim"/"Não" questions; the supervisor's authorisation.
    virtual bool Confirmar(const QString& titulo, const QString& texto)
    {
        (void)titulo;
        (void)texto;
        return false;
    }
    virtual bool AutorizarSupervisor(const QString& motivo)
    {
        (void)motivo;
        return false;
    }
    // The "Falha" dialog of a failure that ended the conclusion.
    virtual void MostrarFalha(const QString& texto) { MostrarAviso(QStringLiteral("Falha"), texto); }
    virtual void FocarDocumento() {}
    // The instalments screen and the deposit dialog: true when the operator confirmed.
    virtual bool AbrirParcelas(const TParcelamentoCR& linha)
    {
        (void)linha;
        return false;
    }
    virtual bool AbrirDeposito(const TDepositoDaLinha& linha)
    {
        (void)linha;
        return false;
    }
    // The card charge through TEF or the smart-POS service: true when it concluded.
    virtual bool CobrarCartoes(const QString& tefDisponivel)
    {
        (void)tefDisponivel;
        MostrarAviso(QStringLiteral("Atenção"), QStringLiteral("Cartão pelo TEF ainda não está disponível neste caixa."));
        return false;
    }
    // Starts the NFC-e issue; a second start in one conclusion is the issuer's to ignore.
    virtual void IniciarNFCe() {}
    virtual void DesfechoAutomatico() {}
    // The outcome page's "Imprimir Endereço do Cliente", set before anything can print.
    virtual void MarcarEntrega(bool marcada, bool habilitada) { (void)marcada, (void)habilitada; }
    // Switches to the outcome page.
    virtual void MostrarDesfecho(const TDesfecho& desfecho) { (void)desfecho; }
};

// What the payment screen reaches of the card-payment module, bound at start-up. Unset: the
// terminal has no TEF window.
struct TLigacoesFechamento {
    // The TEF window exists and a payment is in progress in it.
    std::function<bool()> TefEmPagamento;
    // The TEF window has a sale started, and its cancellation ("Não" to leaving the screen).
    std::function<bool()> TefIniciado;
    std::function<void()> CancelarVendaTef;
    // The supervisor's password for a guarded step of the conclusion. Unset: refused.
    std::function<bool(const QString& motivo)> AutorizarSupervisor;
};
TLigacoesFechamento& LigacoesFechamento();

} // namespace kalvo
