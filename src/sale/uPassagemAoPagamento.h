#pragma once

#include <QString>
#include <functional>
#include <memory>

// F7: the open sale goes to the payment screen (a cash register takes the payments there, a
// pre-sale terminal only saves it for a cash register), then the next sale starts. Main thread,
// on the central data module's connection.
namespace kalvo {

class ITelaDeVenda;
class TVendaKalvo;

// The payment screen as the sale screen drives it; the payment screen implements it.
class IFechaVenda {
public:
    virtual ~IFechaVenda() = default;
    // Its sale and item datasets on this sale.
    virtual void AbrirVenda(qint64 venda) = 0;
    virtual void PrepararTela(bool aComPagamento, bool aPodeEditar) = 0;
    // Modal.
    virtual void Executar() = 0;
    // The operator concluded the sale.
    virtual bool vFinalizou() const = 0;
};

// The payment screen's maker, bound at start-up: the sale side cannot reach the screen above it.
// Unset, this program has no payment screen and F7 says so.
struct TLigacoesPassagem {
    std::function<std::unique_ptr<IFechaVenda>()> CriarFechaVenda;
};
TLigacoesPassagem& LigacoesPassagem();

// What the hand-over needs of the sale screen beyond the sale-screen interface.
class ITelaDoFechamento {
public:
    virtual ~ITelaDoFechamento() = default;
    // The payment screen, captioned "Forma de Pagamento"; null when there is none. By default
    // the one bound at start-up.
    virtual std::unique_ptr<IFechaVenda> CriarFechaVenda();
    virtual bool BotaoFinalizarVisivel() const { return true; }
    // Dims the sale screen behind a modal window.
    virtual void Escurecer(bool escurecer) { (void)escurecer; }
    virtual void FocarTelefoneDelivery() {}
    virtual void LimparTelefoneDelivery() {}
    virtual void LimparClienteDelivery() {}
    // The product picture back to the logo, and the product search closed.
    virtual void RedefinirFotoDoProduto() {}
    virtual void FecharPesquisaDeProduto() {}
    // Refreshes and focuses the item grid of the page in front.
    virtual void FocarGradeDaAba() {}
    // Tables page: frees the current table (the tables screen's own rule).
    virtual void LiberarMesaAtual() {}
};

// "Esta venda já tem a NFC-e nº ..." with its situation, and the hold hint on a cash register.
QString TextoDaVendaComNota(int numero, const QString& serie, const QString& situacao, bool terminalCaixa);

class TPassagemAoPagamento {
public:
    TPassagemAoPagamento(ITelaDeVenda& tela, ITelaDoFechamento& fechamento, TVendaKalvo& venda);

    void btnFinalizaClick();
    // After a concluded payment: a new sale; other open sales of the register stay as they are.
    void IniciarProximaVenda();
    // Saves the sale as a pre-sale ("G") of this cash register and lot.
    void FecharPrevenda();

private:
    // The screen's maker, or the operator told there is none.
    std::unique_ptr<IFechaVenda> CriarTelaDePagamento();
    void NoCaixa(qint64 venda);
    void NaPrevenda(qint64 venda);
    void ZerarLinhasSemTef(qint64 venda, const QString& sql);
    void NovaVenda();

    ITelaDeVenda& FTela;
    ITelaDoFechamento& FFechamento;
    TVendaKalvo& FVenda;
};

} // namespace kalvo
