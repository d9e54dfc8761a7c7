#pragma once

#include <QString>
#include <functional>

// F6: the sale on the screen is cancelled ("C") with the totals it had, its stock back, its
// finance reversed and its audit written, all in one unit of work; what reaches outside the
// store database (the boletos' write-off at the bank, the remittance file, PIX refund, fiscal
// number, imported document) follows only a kept commit, once.
// Main thread, on the central data module's connection.
namespace kalvo {

class ITelaDeVenda;
class TVendaKalvo;

// The refund offer of a kept cancellation's PIX, bound at start-up to the PIX charge service.
struct TLigacoesCancelamento {
    std::function<void(qint64 venda)> OferecerDevolucaoPix;
};
TLigacoesCancelamento& LigacoesCancelamento();

// What the cancellation needs of the sale screen beyond the sale-screen interface.
class ITelaDoCancelamento {
public:
    virtual ~ITelaDoCancelamento() = default;
    virtual bool BotaoCancelarVisivel() const { return true; }
    // True when the operator chose the button `sim`.
    virtual bool Confirmar(const QString& titulo, const QString& texto, const QString& sim, const QString& nao) = 0;
    // The supervisor window; it leaves TDados::idSupervisorAutorizou set.
    virtual bool Autorizar(const QString& motivo) = 0;
    // The reason of an audited operation; false when cancelled.
    virtual bool PedirMotivo(const QString& titulo, const QString& texto, QString& motivo) = 0;
    // The refund of the sale's PIX payments, after the cancellation was kept.
    virtual void OferecerDevolucaoPix(qint64 venda)
    {
        if (const auto& oferecer = LigacoesCancelamento().OferecerDevolucaoPix)
            oferecer(venda);
    }
    // Tables page: the cancelled table's availability (the tables screen's own rule).
    virtual void LiberarMesaCancelada() {}
    // What the page in front resets beyond its entry fields (search grids, delivery customer).
    virtual void RedefinirAba() {}
};

// The confirmation's NFC-e line: "Existe NFC-e emitida..." when the sale has one not cancelled.
QString AvisoDeNFCeDaVenda(qint64 venda);
// The pre-sale number right after "-venda: " in the observations; 0 when none.
qint64 PrevendaDasObservacoes(const QString& observacoes);

class TCancelamentoDaVenda {
public:
    TCancelamentoDaVenda(ITelaDeVenda& tela, ITelaDoCancelamento& cancelamento, TVendaKalvo& venda);

    void btnCancVendaClick();
    // The pre-sale and the quote the sale came from go back on the import list.
    void LiberarDocumentoImportado(qint64 venda);

    // Set around a cancellation whose question was already asked by its caller.
    bool FCancelarJaConfirmado = false;
    // Tests: runs inside the cancellation's unit of work, after the sale's update.
    std::function<void()> depoisDoCancelamento;

private:
    void Cancelar(qint64 venda, const QString& motivo, int supervisor);

    ITelaDeVenda& FTela;
    ITelaDoCancelamento& FCancelamento;
    TVendaKalvo& FVenda;
};

} // namespace kalvo
