#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

// Texts of the papers that leave a table or a delivery order before payment, in the printer
// tag language. Every data field goes through the printer escape, so what an operator typed
// prints as written and never forms a tag.
namespace kalvo {

struct TEmpresaDoTicket {
    QString Fantasia, Endereco, Numero, Bairro, Cidade, Uf, Fone;
};

struct TClienteDoTicket {
    QString Nome, Endereco, Numero, Complemento, Bairro, Celular;
};

struct TVendaDoTicket {
    qint64 Codigo = 0;
    int Mesa = 0;
    QDate Emissao;
    Currency Subtotal, Desconto, Total;
    QString Observacoes;
    TClienteDoTicket Cliente;
};

struct TLinhaDoTicket {
    qint64 Produto = 0;
    QString Descricao;
    double Qtd = 0;
    Currency Preco, Valor;
    QString Observacao;
    QString ImpCoz; // "N" keeps the line off the kitchen ticket
    QString ImpBar; // "S" puts it on the bar ticket
};

// Filled with "*" around, half of the room in front (rounded down); cut to `colunas`.
QString CentradoNoTicket(const QString& texto, int colunas);
// Blanks on the right up to n, or the first n characters.
QString AlinhadoAEsquerda(const QString& texto, int n);
// Blanks on the left up to n, or the first n characters.
QString AlinhadoADireita(const QString& texto, int n);

std::vector<TLinhaDoTicket> LinhasDoBar(const std::vector<TLinhaDoTicket>& linhas);
std::vector<TLinhaDoTicket> LinhasDaCozinha(const std::vector<TLinhaDoTicket>& linhas);

// The order ticket (also the bar and kitchen tickets, over their selected lines).
QStringList TicketDoPedido(const TEmpresaDoTicket& e, const TVendaDoTicket& v,
                           const std::vector<TLinhaDoTicket>& linhas, int colunas, const QDateTime& agora);
QStringList TicketDoItem(const TEmpresaDoTicket& e, const TVendaDoTicket& v, const TLinhaDoTicket& linha,
                         const QDateTime& agora);
// Subtotal and discount only on a cash-register terminal.
QStringList ConferenciaDaMesa(const TEmpresaDoTicket& e, const TVendaDoTicket& v,
                              const std::vector<TLinhaDoTicket>& linhas, int colunas, bool terminalCaixa,
                              const QTime& agora);
QStringList TicketDoDelivery(const TEmpresaDoTicket& e, const TVendaDoTicket& v,
                             const std::vector<TLinhaDoTicket>& linhas, int colunas, const QTime& agora);

// One paper to print: its text, the printer path (empty: the terminal's own printer), the file
// in the program's folder it is saved to, and whether an inactive printer stops what follows
// ("Erro ao imprimir!" raised) or is only shown.
struct TTicketAImprimir {
    QStringList Texto;
    QString Impressora;
    QString Arquivo;
    bool FalhaInterrompe = false;
};

// Ctrl+S on a table: the conference printout; then, with different kitchen and bar paths, the
// bar and the kitchen tickets (each only with lines), else one order ticket of every line.
std::vector<TTicketAImprimir> TicketsDaMesa(const TEmpresaDoTicket& e, const TVendaDoTicket& v,
                                            const std::vector<TLinhaDoTicket>& linhas, int colunas,
                                            const QString& caminhoCozinha, const QString& caminhoBar,
                                            bool terminalCaixa, const QDateTime& agora);

inline const QString kArquivoDoPedido = QStringLiteral("Restaurante.txt");
inline const QString kArquivoDaConferencia = QStringLiteral("caixa.txt");
inline const QString kArquivoDoDelivery = QStringLiteral("delivery.txt");
inline const QString kErroAoImprimir = QStringLiteral("Erro ao imprimir!");

} // namespace kalvo
