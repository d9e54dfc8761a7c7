#pragma once

#include <QString>
#include <functional>

// What the payment logic needs of the payment screen, so that the lines, the discount and the
// closing run (and are tested) without a window. The seams whose dialogs come later answer as
// the screen does without them.
namespace kalvo {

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
};

// What the payment screen reaches of the card-payment module, bound at start-up. Unset: the
// terminal has no TEF window.
struct TLigacoesFechamento {
    // The TEF window exists and a payment is in progress in it.
    std::function<bool()> TefEmPagamento;
};
TLigacoesFechamento& LigacoesFechamento();

} // namespace kalvo
