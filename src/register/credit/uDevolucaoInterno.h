#pragma once

// What the returns controller's units share: the module, its three queries and new keys.

#include "register/credit/uDevolucaoController.h"

#include "data/module/uDados.h"
#include "platform/db/Consulta.h"

#include <QDate>
#include <QVariant>
#include <functional>
#include <memory>

namespace kalvo {

// The central data module; raises when it was not created.
TDados& ModuloDaDevolucao();

// Money in the operator's texts: ",0.00" in the pt-BR number settings.
QString TextoMoedaDevolucao(Currency aValor);
// Refuses with the text while the central connection is inside a unit of work.
void RecusarEmTransacao(const QString& aTexto);

// A statement on the data module's write transaction: every step sets its text and parameters
// afresh on one of the three queries (FQry walks the outer list of a step, FQryAux reads single
// rows and inner lists, FQryExec writes); rows are fetched whole, so walking one while another
// runs is safe.
struct TDevolucaoController::Impl {
    std::unique_ptr<db::Consulta> FQry, FQryAux, FQryExec;

    db::Consulta& Preparar(std::unique_ptr<db::Consulta>& q, const QString& sql);
    db::Consulta& Qry(const QString& sql) { return Preparar(FQry, sql); }
    db::Consulta& Aux(const QString& sql) { return Preparar(FQryAux, sql); }
    db::Consulta& Exec(const QString& sql) { return Preparar(FQryExec, sql); }
    // Runs a write statement with a parameter binder; returns the rows it touched.
    qint64 Executar(const QString& sql, const std::function<void(db::Consulta&)>& ligar);
    // A new key by Numerador over the whole table, inserted by `inserir`; a key another
    // terminal took meanwhile (a unique violation) is drawn again.
    qint64 InserirComChaveNova(const QString& tabela, const std::function<void(qint64 codigo)>& inserir);
};

// The items of a return about to be finalised, against its origin (a sale or a purchase): their
// total. Refuses a return with nothing to give back, an item typed without its origin item, and a
// product returned beyond what the origin still allows (counting the other open and finished
// returns). The two queries take :D (the return) and :O (the origin).
struct TItensDaDevolucao {
    QString Soma;    // total, count of items with a quantity, count of those without an origin item
    QString Excesso; // the first product over its returnable balance
    QString Origem;  // "venda" or "compra", in the texts
    QString Botao;   // the button that imports the origin's items
};
Currency ConferirItensDaDevolucao(TDevolucaoController::Impl& d, const TItensDaDevolucao& aItens, qint64 aDevolucao,
                                  qint64 aOrigem);

// The NF-e of a return as a reversal reads it (all empty or 0 when the row is missing).
struct TNotaDaDevolucao {
    qint64 Codigo = 0;
    QString Situacao, Serie;
    int Numero = 0;
    int Empresa = 0;
    QDate Emissao;
};
TNotaDaDevolucao LerNotaDaDevolucao(TDevolucaoController::Impl& d, qint64 aNFe);
// An authorised note stops the reversal.
void RecusarNotaAutorizada(const TNotaDaDevolucao& aNota);
// The link a cancelled return keeps: a note that is not open any more, else none.
QVariant NotaQueFica(const TNotaDaDevolucao& aNota);
// After the reversal: an open note closed, another kept for audit; the summary's line.
QString TextoDaNotaNoEstorno(TDevolucaoController& c, const TNotaDaDevolucao& aNota);
// A return (DEVOLUCAO_MASTER or DEVOLUCA_COMPRA_M) still open: cancelled with its origin items'
// returned quantities recomputed, in one write.
void CancelarDevolucaoAberta(TDevolucaoController& c, TDevolucaoController::Impl& d, const QString& aTabela,
                             qint64 aDevolucao, bool aVenda);
// The header cancelled now by this user; `aLimpar` (columns set to null) with the note's link.
void MarcarCancelada(TDevolucaoController::Impl& d, const QString& aTabela, qint64 aDevolucao, const QString& aLimpar,
                     const QVariant& aNFe);
// The header's situation as the server has it (the check of an unanswered commit).
QString SituacaoGravada(const QString& aTabela, qint64 aDevolucao);

} // namespace kalvo
