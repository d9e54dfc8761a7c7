#pragma once

#include "base/Currency.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The payment screen's logic over one open sale: its payment lines, discount and surcharge,
// and the closing of its record. Main thread only, on the central data module's connection;
// every change is committed at once, as the screen's datasets do.
namespace kalvo {

class ITelaDePagamento;

// The columns of VENDAS_MASTER the payment screen works on.
struct TVendaDaTela {
    qint64 Codigo = 0;
    QString Situacao;
    qint64 IdCliente = 0;
    QString CpfNota;
    QString CnpjDoCliente; // the customer's registered document
    Currency Subtotal, Desconto, Percentual, Acrescimo, PercentualAcrescimo, Total;
    Currency Dinheiro, Troco, TotalTroca;
    qint64 FkOs = 0, FkOrcamento = 0;
    qint64 FkTabela = 0; // the sale's price table; 0 for none (stored null)
    bool ValoresNulos = false; // discount or surcharge columns read as null
    QString Observacoes;
    QString Cliente; // the customer's registered name
    QString Nome;    // the name typed on the sale

    // No service order and no quote behind the sale.
    bool SemOrigem() const { return FkOs == 0 && FkOrcamento == 0; }
};

// A payment line as the line grid shows it.
struct TLinhaPagamento {
    qint64 Codigo = 0;
    int IdForma = 0;
    QString Tipo;
    Currency Valor, Troco;
    bool FezTef = false;
    QString Forma;  // the form's description
    QString Atalho; // the form's key letter
    QString Flag;   // the letter of its row
};

struct TSomasDasLinhas {
    Currency Dinheiro, Outros, Total;
};

// The company's switches and names the payment screen lays itself out by.
struct TOpcoesDaTela {
    bool HabilitaDesconto = false, HabilitaAcrescimo = false, MostraRateio = false;
    QString TipoAplicativo; // "S" SAT, "M" MF-e, else NFC-e
    bool TerminalImprime = false;
    QString Razao, Cnpj;
};
TOpcoesDaTela OpcoesDaTelaDePagamento();

// An item as the outcome page's preview lists it.
struct TItemDaPrevia {
    QString Descricao; // with the grid row's size and colour, or the product's measures
    double Qtd = 0;
    Currency Total;
};

// The letter of a line by its row number, counted from 1 (0 while a row is being inserted):
// rows 0 and 1 "A", then "B" to "U", then "W" to "Z"; "V" is never given and rows past 25 get
// none.
QString LetraDaLinha(int linha);

enum class TColunaRateio { Desconto, Acrescimo };

// An amount spread over items by their share of the subtotal, each share half-to-even; the
// rounding remainder goes to the item whose total comes out largest (the first on a tie).
struct TItemDoRateio {
    Currency ValorItem;
    Currency TotalSemAParte; // the item's total without this column's share
};
std::vector<Currency> RatearPelosItens(Currency valor, Currency subtotal, const std::vector<TItemDoRateio>& itens,
                                       TColunaRateio coluna);

// The value unchanged when not negative; otherwise the refusal of a fiscal document.
Currency BarrarValorNegativo(const QString& campo, Currency valor, qint64 venda);
// The refusal text when the note's total and the payment's total differ by 0,005 or more.
QString TextoDoTotalDivergente(Currency totalDaNota, Currency totalDaVenda);

class TFechaVenda {
public:
    TFechaVenda(ITelaDePagamento& tela, qint64 venda);
    ~TFechaVenda();
    TFechaVenda(const TFechaVenda&) = delete;
    TFechaVenda& operator=(const TFechaVenda&) = delete;

    // The screen's mode: payments taken (a cash register) and values still editable.
    bool FComPagamento = true;
    bool FPodeEditar = true;
    Currency FValorDescontoInicial;
    Currency FPercentualInicial;
    Currency FRecebido;

    // The sale as loaded; changed only between EditarVenda and GravarVenda or CancelarEdicao.
    const TVendaDaTela& Venda() const;
    TVendaDaTela& EditarVenda();
    bool Editando() const;
    // Posts the edit (the total recomputed first) and commits.
    void GravarVenda();
    void CancelarEdicao();
    void RelerVenda();

    // Payment lines (uFechaVendaLinhas.cpp).
    std::vector<TLinhaPagamento> Linhas() const;
    // True only while CadastraFPG runs: lines enter nowhere else.
    bool PodeInserirLinha() const;
    void CadastraFPG();
    // A value posted on a line: committed, then the change and the cards follow.
    void GravarValorDaLinha(qint64 codigo, Currency valor);
    void ZerarPagamentos();
    void RefazerPagamentos();
    void AvisarPagamentosDesfeitos(Currency havia);
    // Deletes the zero lines not made in TEF, except the line being edited.
    void ApagarLinhasZeradas(qint64 linhaEmEdicao = 0);
    TSomasDasLinhas SomaFPG() const;
    // Codes of the payment forms that suggest no banknotes (SUGERE_CEDULAS other than "S").
    std::vector<int> FormasSemCedulas() const;
    // The screen's logo: the store may lock it ("S" in CONFIG); a new path is committed at once.
    bool PersonalizacaoBloqueada() const;
    void GravarLogoDaTela(const QString& caminho);
    std::vector<TItemDaPrevia> ItensDaPrevia() const;
    Currency TotalEmCartao() const;
    Currency TotalParaTEF() const;
    Currency TotalFeitoNoTEF() const;
    int LinhasParaTEF() const;
    bool TEFEmPagamento() const;
    bool TemCartaoCapturado() const;
    bool NSUDaForma(int idForma, QString& nsu) const;
    // An approved card taken off the sale: its zeroed lines no longer count as made in TEF. A
    // failure is logged and not shown.
    void DesmarcarTefDaForma(int idForma);
    void GravarDinheiroETroco();
    void GravarTrocoNasLinhas();
    void VincularCartoesCE();
    void MostrarTroco();
    void MostrarRestante();
    // The received total (the sum of the lines), shown on the cards.
    Currency AtualizarRecebido();

    // Discount and surcharge (uFechaVendaDesconto.cpp). Each exit takes the typed value.
    bool PodeMudarTotal();
    void RecalcularTotal();
    void RatearDesconto();
    void RatearAcrescimo();
    void ZerarRateioDosItens(TColunaRateio coluna);
    void ZerarNulosDaVenda();
    void AcertarSubtotal();
    Currency DescontoDosItens() const;
    // A discount given item by item on the sale screen shows as the sale's (left in the edit).
    void TrazerDescontoDosItens();
    // The sale's discount is only the items' own (each given at the item, where it passed its
    // limit or its supervisor), not a discount of the sale spread over them.
    bool DescontoSoDosItens() const;
    // With customer price tables in use, the sale follows the customer's active table (none
    // when the customer has none): true when that put the sale in edit.
    bool AcertarTabelaDoCliente();
    Currency SomaAcrescimosDosItens() const;
    void edtPercenutalEnter();
    void edtPercenutalExit(Currency percentual);
    void edtDescontoEnter();
    void edtDescontoExit(Currency desconto);
    void edtPercentualAcrescimoExit(Currency percentual);
    void edtAcrescimoExit(Currency acrescimo);

    // Closing (uFechaVendaFechamento.cpp).
    void FecharVenda(const QString& flag);
    bool TotalDaNotaDiverge(Currency totalDaNota, QString& mensagem) const;
    void LancarMovimentoConta();

    // Conclusion (uFechaVendaConclusao.cpp): "Concluir" (F10) on the payment page. Ends on the
    // payment page after a stop or a failure, with this conclusion's finance reversed.
    enum class TFimDaConclusao { Pagamento, Desfecho };
    TFimDaConclusao btnConcluirClick();
    // False while a conclusion runs, so a second click cannot start another.
    bool ConcluirHabilitado() const;
    // Leaving the screen without finishing: the finance of an earlier conclusion goes.
    void EstornarAoSair();
    // The checks before the finance, in their order. ConferirCPFNota throws its refusal; the
    // others answer false to stop. The customer's debts and credit leave out this sale's own
    // rows, which an earlier conclusion may have left.
    void ConferirCPFNota();
    bool ConferirFaturasVencidas();
    bool ConferirNotinhas();
    bool ConferirLimiteCredito();
    bool ConferirCreditoCliente();
    // The PIX charge (uFechaVendaPix.cpp): true when the sale's PIX lines were received, false
    // when it has none to charge; a charge left or refused raises its text.
    bool CobrarPix();
    Currency TotalPixDaVenda(qint64 venda) const;
    bool CobrarPixEstatico(qint64 venda);
    bool CobrarPixDinamico(qint64 venda);
    // The sale's PIX was received on this screen: a later conclusion does not charge it again.
    bool bPixJaFeito = false;

    // Test seam: between the finance and its check.
    std::function<void()> depoisDoFinanceiro;

    // Test seams of the line write: after the first code was drawn, and after the inserts.
    std::function<void(qint64 primeiroCodigo)> depoisDoNumero;
    std::function<void()> depoisDasLinhas;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    void SairDaEdicaoDoTotal();

    // The conclusion's steps, in their order; false stops it.
    struct TConclusao;
    bool ConferirCabecalhoEPercentuais(TConclusao& c);
    bool LerTerminalEEntrega(TConclusao& c);
    TFimDaConclusao DesfechoDaPreVenda(TConclusao& c);
    bool RatearEConferirSoma(TConclusao& c);
    bool ConferirConsumidorECliente(TConclusao& c);
    void GerarFinanceiroDaConclusao(TConclusao& c);
    void MontarBotoesDoDesfecho(TConclusao& c);
    bool CobrarCartoesDaConclusao(TConclusao& c);
    void DesfazerConclusao(TConclusao& c);
    bool PararConclusao(TConclusao& c, const QString& detalhe);
};

} // namespace kalvo
