#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace kalvo {

class TLayoutRelatorio;
struct TRelatorioPreparado;

// The settlement receipts on the 80 mm roll: "RelReciboBobina" (one receipt) and
// "RelReciboBobinaLote" (a batch), each over its receipt row (frxDBRecibo), the customer
// (frxDBClientes) and the company (frxDBEmpresa), with the variables "CAIXA" and "USUARIO".
inline const QString kReciboBaixa = QStringLiteral("Relatorio\\RelReciboBobina.fr3");
inline const QString kReciboBaixaLote = QStringLiteral("Relatorio\\RelReciboBobinaLote.fr3");

// Stamps a loaded receipt as a second copy: every text object holding "[DATE]" or "[TIME]"
// (any case) reads "RECEBIDO EM dd/mm/yyyy - 2ª VIA". Without such an object the copy prints
// unstamped and a warning is logged. Answers how many objects it stamped.
int MarcarSegundaVia(TLayoutRelatorio& relatorio, const QDate& data);

// The receipt of one settlement; `usuario` is the login shown (empty: the logged user);
// a valid `segundaVia` stamps it with that date.
TRelatorioPreparado PrepararReciboBaixa(qint64 recebimento, const QString& usuario = {}, const QDate& segundaVia = {});
TRelatorioPreparado PrepararReciboLote(qint64 lote, qint64 cliente, const QString& usuario = {},
                                       const QDate& segundaVia = {});

// Shown in the report preview.
void MostrarReciboBaixa(qint64 recebimento);
void MostrarReciboLote(qint64 lote, qint64 cliente);
// Second copies, with the date and the user of the receipt (or batch) itself; an unknown one
// raises "O recebimento N não foi encontrado. Atualize a lista e tente de novo." (or "O lote
// de recebimento N ...").
void SegundaViaBaixa(qint64 recebimento);
void SegundaViaLote(qint64 lote, qint64 cliente);

// Where a prepared receipt goes; the report preview while unbound.
struct TLigacoesReciboReceber {
    std::function<void(const TRelatorioPreparado& relatorio, const QString& titulo)> Exibir;
};
TLigacoesReciboReceber& LigacoesReciboReceber();

} // namespace kalvo
