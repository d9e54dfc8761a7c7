#pragma once

#include <QString>

// The stock steps of an item's insertion, in one place: every call the insertion makes into the
// stock module, the checks before the write and the moves the new line's own statement does not
// make (that statement takes the product, its size/colour and its lot out itself).
namespace kalvo {

namespace db {
class Transacao;
}
class ITelaDeVenda;

// For a company that blocks negative stock: a product, or its size/colour, short of the quantity
// is refused by an exception that says why (the entry cleared first).
void ConferirSaldoDoItem(ITelaDeVenda& tela, int produto, bool servico, double qtdAtual, bool porGrade, int grade,
                         double qtd);
// A product kept by lot needs a lot within its date with stock, when it has lots at all.
bool ConferirLoteDoItem(ITelaDeVenda& tela, int produto, const QString& descricao, bool controlaLote);
// Each stocked component of a kit must cover the quantity asked for.
bool ConferirComponentesDoKit(ITelaDeVenda& tela, int produto, double qtd);
// The lot a new line leaves by: the first to expire, for a product kept by lot.
int LoteDaLinhaNova(int produto, bool controlaLote);
// A kit's components leave with its new line, and get their rows, once, in the line's unit of
// work (ehKit: the product is a kit; kit: its rows are written, which the payment screen skips).
void SaidaDosComponentesDaLinhaNova(db::Transacao& tr, int produto, double qtd, qint64 linha, bool ehKit, bool kit,
                                    qint64 venda);
// An add into a line moves the product and its components by the quantity added; the payment
// screen's adds move nothing.
void SaidaDaSomaNoItem(int produto, double qtd);

} // namespace kalvo
