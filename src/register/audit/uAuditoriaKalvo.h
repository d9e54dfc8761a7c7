#pragma once

#include "base/Currency.h"

#include <QString>

namespace kalvo {

class TDados;

// The audit trail of the cash register: one AUDITORIA_KALVO row per sensitive operation
// (cancelled sale, deleted item, withdrawal, exchange voucher, finance reversal) and one
// AUDITORIA_KALVO_ITEM row per item concerned. Writing an event never fails the audited
// operation. Main thread only, on the central connection.
//
// Transactions: with the connection's write transaction open, every method joins it and the
// caller's unit decides (a refused deletion leaves no header); without one, the event is
// written in a short transaction of its own and committed. Nothing here ever commits the
// caller's work. Inside a joined unit, a reconnection (EConexaoRefeita) and a lost server go
// on to the caller, so that an atomic write redoes the whole block; any other failure is
// swallowed.
class TAuditoriaKalvo {
public:
    explicit TAuditoriaKalvo(TDados& dados) : FDados(dados) {}

    TDados& Modulo() const { return FDados; }

    // One header row; its code, or 0 when nothing was written. Codes of 0 or less are stored
    // as nulls; texts are cut to their columns.
    qint64 NovoEvento(const QString& AEvento, qint64 AFkVenda, int AOperador, int ASupervisor, int AFkLote,
                      int AQtdItens, Currency ASubtotal, Currency ADesconto, Currency ATotal, Currency AVlrCaixa,
                      Currency AVlrGaveta, const QString& AMotivo, const QString& AFormaPagto, const QString& AObs);

    // The session values the item-deletion trigger reads; run them in the same unit as the
    // deletion, on the attachment that deletes, and pair each with DesativarCapturaItens.
    void AtivarCapturaItens(qint64 AFkHeader, int AOperador, int ASupervisor, const QString& AEvento,
                            const QString& AMotivo);
    void DesativarCapturaItens();

    // Snapshot of every item of a cancelled sale, in the caller's transaction (never
    // committed here): rows written, or -1 after a failure it logged.
    int RegistrarItensDaVenda(qint64 AFkHeader, qint64 AFkVenda, int AOperador, int ASupervisor, const QString& AEvento,
                              const QString& AMotivo);

    // What a sale's finance reversal is about to erase: the cash-book and drawer balances of
    // the sale. Nothing is written when both are below half a cent.
    qint64 RegistrarEstornoFinanceiro(qint64 AFkVenda, int AOperador, const QString& AFormaPagto);

    qint64 RegistrarSangria(int AOperador, int ASupervisor, int AFkLote, Currency AValor, const QString& AMotivo);
    qint64 RegistrarTroca(qint64 AFkVenda, int AOperador, int AFkLote, Currency AValor, const QString& AObs);

private:
    TDados& FDados;
};

// The writer of the central data module (created on first use, again when the module changes);
// throws without a module.
TAuditoriaKalvo& ObterAuditoria();

// The seam of the data module's finance reversal, bound at start-up: records the reversal of
// the sale about to be erased, when there is a module.
void RegistrarEstornoFinanceiroNaAuditoria(qint64 venda, int operador, const QString& formaPagamento);

// Column widths of the trail, as the writer cuts its texts.
inline constexpr int kTamEventoAuditoria = 20;
inline constexpr int kTamTerminalAuditoria = 60;
inline constexpr int kTamFormaPagtoAuditoria = 120;
inline constexpr int kTamMotivoAuditoria = 255;

} // namespace kalvo
