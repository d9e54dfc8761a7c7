#pragma once

#include "checkout/cupom/uCupomPedido.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace kalvo::db {
class ConsultaDados;
class Transacao;
} // namespace kalvo::db

// What the reprint windows list and print again: the NFC-e and the sales of a period, and the
// order receipt (DAV) of one sale of the current company. The period ends are bound as dates,
// never as texts for the database to read in its own order of day and month.
namespace kalvo {

// NFC-e transmitted ("T") or in contingency ("O") issued in the period, both ends included,
// newest number first: CODIGO, NUMERO, DATA_EMISSAO, RAZAO, TOTAL.
QString SqlDasNFCeDoPeriodo();
// The company's sales of the period that are not cancelled, newest first: NUMERO (the sale's
// code), DATA_EMISSAO, RAZAO, SITUACAO, TOTAL.
QString SqlDasVendasDoPeriodo();
// Closes the query, sets its statement and dates (and the company) and opens it again.
void FiltrarNFCeDoPeriodo(db::ConsultaDados& q, const QDate& inicio, const QDate& fim);
void FiltrarVendasDoPeriodo(db::ConsultaDados& q, const QDate& inicio, const QDate& fim, qint64 empresa);

// A refusal or failure of the order reprint, as the dialog that tells it.
struct TAvisoDaReimpressao {
    enum TTipo { Nenhum, Info, Aviso, Erro };
    TTipo Tipo = Nenhum;
    QString Titulo, Texto;
    bool Vazio() const { return Tipo == Nenhum; }
};

struct TDavDaReimpressao {
    std::optional<TDadosDoDav> Dados; // only when it may print
    TAvisoDaReimpressao Aviso;
};

// The terminal's COLUNAS when above 0, else 48.
int ColunasDaReimpressao(const QString& colunas);

// The sale's DAV as the reprint prints it: the sale of that company only, refused when
// cancelled or without items. `agora` stamps the reprint and stands in for a missing time.
TDavDaReimpressao LerDavDaReimpressao(db::Transacao& tr, qint64 venda, qint64 empresa, const QString& colunas,
                                      bool terminalCaixa, const QDateTime& agora);

// Reads with the current company and this terminal's row, then prints on the receipt printer;
// the answer is empty when it printed.
TAvisoDaReimpressao ReimprimirDAV(qint64 venda);

} // namespace kalvo
