#pragma once

#include "base/Currency.h"

#include <QString>
#include <QStringList>
#include <functional>

// The card charge of a sale's card lines during the conclusion: one line after the other through
// the TEF window, the financing and instalment menus when the form does not fix them, and the
// NFC-e issued at once when the whole card amount was approved, its outcome confirming or
// undoing the TEF transactions. Main thread only.
namespace kalvo {

class TFechaVenda;

// The TEF window and its option window as the charge reaches them; bound at start-up. Unset: the
// terminal has no TEF window.
struct TLigacoesCobrancaTef {
    std::function<bool()> Iniciado;
    // The window's sale and paid totals, written before each charge.
    std::function<void(Currency totalVenda, Currency totalPago)> DefinirTotais;
    // True when approved and the card data stored in the payment row.
    std::function<bool(const QString& indice, int financiamento, int parcelas, Currency valor, Currency totalVenda,
                       Currency totalPago, int codigo)>
        AdicionarPagamento;
    // Confirms the sale's pending transactions (and prints their receipts).
    std::function<void()> FinalizarVenda;
    // Cancels or reverses every transaction left pending; an undone line is charged again.
    std::function<void()> CancelarVenda;
    // The option window shown modally: the chosen index, -1 when left.
    std::function<int(const QString& titulo, const QStringList& opcoes, bool atalhos)> Menu;
};
TLigacoesCobrancaTef& LigacoesCobrancaTef();

// One card payment on a smart POS as the charge asks it.
struct TPedidoCartaoPos {
    QString ClienteVenda; // the customer's name and the sale's table
    Currency Valor;
    int TipoCartao = 0;       // 1 debit, 2 credit, 3 wallet, 4 vouchers
    int TipoParcelamento = 1; // the service's own financing code
    int Parcelas = 1;
    QString OrderId;
    QString Descricao;
    int TetoSegundos = 180;
};

// The smart-POS card service and its payment window as the charge reaches them; bound at
// start-up. Unset: the terminal has no smart-POS service.
struct TLigacoesCobrancaSuperTef {
    // Loads the shop's client record: its company name, empty when the service cannot be used.
    std::function<QString()> CarregarCliente;
    std::function<QString()> MotivoFalhaConfig;
    // Runs the payment in its window: 4 approved, 5 not, 999 not found; the payment's id.
    std::function<int(const TPedidoCartaoPos& pedido, int& idPagamento)> ExecutarTransacao;
    // Writes an approved payment into the line; true when the line took it.
    std::function<bool(int idPagamento, qint64 venda, qint64 linha)> SalvarDadosTEF;
};
TLigacoesCobrancaSuperTef& LigacoesCobrancaSuperTef();

// What the charge asks of the payment screen beyond the TEF window.
struct TChamadasDaCobranca {
    TLigacoesCobrancaTef Tef;
    TLigacoesCobrancaSuperTef SuperTef;
    // The TEF made ready; unset: the data module's start.
    std::function<bool()> InicializarTef;
    // The TEF window is in a payment (stsEmPagamento).
    std::function<bool()> TefEmPagamento;
    // The outcome page's NFC-e issue; a failure is shown by the issue and raised.
    std::function<void()> EmitirNFCe;
    std::function<void(const QString& titulo, const QString& texto)> MostrarAviso;
    std::function<void(const QString& titulo, const QString& texto)> MostrarErro;
    std::function<void(const QString& titulo, const QString& texto)> MostrarInfo;
};

// The TEF payment code of a line kind ("03" credit, "04" debit, "05" wallet, "06" vouchers);
// empty for a kind the TEF does not take.
QString CodigoTefDoTipo(const QString& tipo);

// The smart-POS card type of a line kind (2 credit, 1 debit, 3 wallet, 4 vouchers; 0 otherwise)
// and the service's financing code of a menu choice (issuer 3, shop 2, else 1).
int TipoCartaoSuperTef(const QString& tipo);
int FinanciamentoSuperTef(int financiamento);

// The financing and instalments a line is charged with, before the menus.
struct TCondicaoDaLinha {
    int Financiamento = 0;
    int Parcelas = 0;
    bool PerguntaFinanciamento = false;
    // Asked only after the financing is known (not at sight).
    bool PodePerguntarParcelas = false;
};
TCondicaoDaLinha CondicaoDaLinha(const QString& tipo, int financiamentoDaForma, int parcelasDaForma);

// The menus' options.
QStringList OpcoesDeFinanciamento();
QStringList OpcoesDeParcelas(int parcelas);

class TCobrancaCartoes {
public:
    TCobrancaCartoes(TFechaVenda& fechamento, TChamadasDaCobranca chamadas);

    // True when no card line of the sale is left to charge and nothing failed.
    bool CobrarCartoes();
    // 1 to 3, or 0 when the operator left the menu.
    int EscolherTipoFinanciamento();
    // 1 to `parcelas`, or 0 when left.
    int EscolherParcelasTEF(int parcelas);

private:
    enum class TFimDaLinha { Cobrada, Falhou, Cancelada };
    struct TLinha;
    TFimDaLinha CobrarLinha(const TLinha& l);
    TFimDaLinha CobrarNoPos(const TLinha& l, const TCondicaoDaLinha& c);
    bool EmitirEConfirmar();
    bool VendaAberta() const;
    void Aviso(const QString& titulo, const QString& texto) const;
    void Erro(const QString& titulo, const QString& texto) const;

    TFechaVenda& fv_;
    TChamadasDaCobranca ch_;
    bool usouTef_ = false;
};

} // namespace kalvo
