#pragma once

// The smart-POS transactions browser without its window: the period brought up to date from
// the service, the charged smart-POS rows of the database filtered by brand and status, and the
// details of one row with what the service holds of it.

#include "payments/smartpos/uDMSuperTEF.h"

#include <QDateTime>
#include <functional>
#include <vector>

namespace kalvo::smartpos {

struct TTransacaoSuperTEF {
    qint64 Codigo = 0, VendasMaster = 0;
    QDateTime DtTef, DtTefAutorizado;
    QString NSU;
    Currency ValorPagamento;
    QString Bandeira, TipoPagamento, TefStatus, CodigoPagamento, CodigoAutorizacao, Rede, DonoCartao, Parcelas;
};

// "Todos", "Solicitado", "Pago", "Cancelado", "Cancelado/erro", "Recusado".
QStringList StatusDoFiltro();
// "Resumo da transacao" ... with the service's detail when there is one.
QString TextoDosDetalhes(const TTransacaoSuperTEF& t, const std::optional<Json>& detalhe);
// The selected row's text when there is no row.
QString TextoSemTransacao();

class TConsultaTransacoesSuperTEF {
public:
    explicit TConsultaTransacoesSuperTEF(TDMSuperTEF& modulo);

    // The warning of a failed synchronisation; the window's dialog.
    std::function<void(const QString& titulo, const QString& texto)> Avisar;

    // "Todas" and the brands of the smart-POS rows, alphabetically.
    QStringList CarregarBandeiras() const;
    // Reads the dates ("dd/MM/yyyy"), synchronises when asked, then lists; a date that does not
    // read or an inverted period raises and leaves the list as it was.
    void Atualizar(const QString& inicio, const QString& fim, const QString& bandeira, const QString& status,
                   bool sincronizar);
    const std::vector<TTransacaoSuperTEF>& Linhas() const { return FLinhas; }
    // The memo of a row (-1: none), asking the service for its detail without the pace.
    QString Detalhes(int linha);

    static std::vector<TTransacaoSuperTEF> Consultar(const QDate& inicio, const QDate& fim, const QString& bandeira,
                                                     const QString& status);

private:
    TDMSuperTEF& FModulo;
    std::vector<TTransacaoSuperTEF> FLinhas;
};

} // namespace kalvo::smartpos
