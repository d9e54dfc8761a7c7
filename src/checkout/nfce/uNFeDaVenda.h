#pragma once

#include <QString>

// The NF-e (model 55) of a concluded sale: the checks before anything is written, the open
// header with the payment and CFOP of the sale, its items (kits split into their components),
// whether it left the editor issued, and the sale's link to it. Over the central connection.
namespace kalvo {

// Why F7 stops before writing; the text is the operator's.
enum class TRecusaNFeDaVenda {
    Nenhuma,
    ClienteSemDocumento,       // warning "Falta preencher"
    CadastroIncompletoNaCopia, // warning "Sem o servidor"
    CadastroIncompleto,        // the question that offers the person registry
    JaTemNFCe,
    JaTemNFe,
};
struct TConferenciaNFeDaVenda {
    TRecusaNFeDaVenda Recusa = TRecusaNFeDaVenda::Nenhuma;
    QString Titulo, Texto;
    qint64 Cliente = 0;
};
// `naCopia`: the program works on the computer's copy of the database.
TConferenciaNFeDaVenda ConferirVendaParaNFe(qint64 venda, bool naCopia);

// The open header (SITUACAO '1'), committed at once; its code. Raises the operator's text on a
// payment line that cannot go to a note, a missing series or an initial number already used.
qint64 GravarNFeDaVenda(qint64 venda, bool naCopia);
// One row per sale item or kit component, numbered from 1, committed together after the last.
void GravarItensDaNFe(qint64 venda, qint64 nfe);
// The note left the editor transmitted ("2") or in contingency ("7").
bool NFeDaVendaEmitida(qint64 nfe);
// FLAG_NFE "S" and FK_NFE on the sale, committed.
void MarcarVendaComNFe(qint64 venda, qint64 nfe);

} // namespace kalvo
