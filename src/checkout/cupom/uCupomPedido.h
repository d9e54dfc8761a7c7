#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

// The customer's documents of a sale closed without a fiscal document: the DAV text receipt,
// the product tickets, the message text and the payment summary, built as plain data so that
// they are tables without a database. Every data field is made safe for the tag language here;
// only the template's own text carries tags.
namespace kalvo {

struct TEmpresaDoCupom {
    QString Fantasia, Endereco, Numero, Bairro, Cidade, Uf, Fone;
};

struct TClienteDoCupom {
    qint64 Codigo = 0;
    QString Razao, Cnpj, Endereco, Numero, Complemento, Bairro, Municipio, Uf, Cep, Fone1, Celular1;
};

struct TItemDoCupom {
    QString Produto;   // the product's code as text
    QString Descricao; // the combined description (with grade or measures)
    double Qtd = 0;
    QString Unidade;
    Currency Preco, Desconto, Total;
    QString Observacao, Serie;
};

struct TPagamentoDoCupom {
    QString Descricao;
    Currency Valor;
};

struct TParcelaDoCupom {
    QDate Vencimento;
    Currency Valor;
};

struct TDadosDoDav {
    TEmpresaDoCupom Empresa;
    TClienteDoCupom Cliente;
    qint64 Venda = 0;
    QString Emissao; // the sale's issue date as text
    QString Hora;    // the time of printing
    QString Vendedor;
    QString Observacoes;
    bool ImprimirEndereco = false;
    bool TerminalCaixa = true; // a pre-sale terminal shows only the total
    int Colunas = 0;           // the terminal's COLUNAS, for the starred headings
    int Largura = 42;          // the item block's width
    // "dd/mm/yyyy hh:nn" of a reprint, stamped under the title; a reprint centres its headings
    // without cutting them. Empty on the first print.
    QString Reimpressao;
    Currency Subtotal, Desconto, Total, ValorPago, Troco;
    std::vector<TItemDoCupom> Itens;
    std::vector<TPagamentoDoCupom> Pagamentos;
    std::vector<TParcelaDoCupom> Parcelas;
};

struct TTicketDoPedido {
    qint64 ItemDaVenda = 0; // the item row's code numbers the ticket
    QString Descricao;
    double Qtd = 0;
};

// "0027"
QString CodigoQuatroDigitos(qint64 codigo);
// t centred in w with "*" on both sides (the left count rounded half to even, as the old
// receipts did); a text not shorter than w is cut to w.
QString TituloEstrelado(const QString& texto, int largura);
// t centred in w with (w - length) div 2 stars in front and the rest behind; a text not
// shorter than w stays whole.
QString TituloDaReimpressao(const QString& texto, int largura);
// Description padded with dots (or cut) to 20, then ": " and the value.
QString LinhaDePagamentoDoDav(const TPagamentoDoCupom& p);
// Two instalments per line.
QStringList LinhasDasParcelasDoDav(const std::vector<TParcelaDoCupom>& parcelas);
QStringList TextoDoDav(const TDadosDoDav& d);

// One text per ticket: an item of 3 units gives three.
std::vector<QStringList> TextosDosTickets(const TEmpresaDoCupom& empresa, const std::vector<TTicketDoPedido>& itens,
                                          const QString& emissao, const QString& hora, const QString& vendedor,
                                          int colunas);

QString TextoDaMensagemDaVenda(qint64 venda, Currency total, Currency desconto);
// The message with the line saying whether the document went attached.
QString MensagemDoEnvio(const QString& texto, const QString& documento, bool anexado);
// The mobile, or the fixed phone when the mobile is blank.
QString TelefoneSugerido(const QString& celular, const QString& fone);
// "|Dinheiro:100,00|Cartão:50,00|": the lines above zero, for the order report.
QString ResumoDosPagamentos(const std::vector<TPagamentoDoCupom>& pagamentos);
// "Pedido 0027.pdf"
QString NomeDoPdfDoPedido(qint64 venda);

} // namespace kalvo
