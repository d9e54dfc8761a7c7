#pragma once

#include "base/Currency.h"
#include "nfe/model/KvNFeTipos.h"

#include <QChar>
#include <QString>

// The payment kind letter of a line (with what the TEF answered) as the fiscal payment type of
// a document, and whether the line can go to a fiscal document at all; beside it the readers of
// a sale's lines that the fiscal documents use.
namespace kalvo {

namespace db {
class Transacao;
} // namespace db

struct TRegraPagamento {
    QChar Letra; // after the TEF modality; null when the type is empty
    nfe::TTipoPagamento TPag = nfe::TTipoPagamento::fpOutro;
    bool Cartao = false;
    bool Pix = false;
    bool PixDinamico = false;
    QString XPag;     // only for "Outro"
    QString Bloqueio; // why it cannot go to a document; empty when it can
};

// "D" 1 (debit), "C" 2 (credit), anything else 0; trimmed, without case.
int ModalidadeTEF(const QString& modalidade);
// "C" when credit (credit wins), "D" when debit, empty otherwise.
QString LetraDaModalidadeTEF(bool debito, bool credito);
QChar LetraDoPagamento(const QString& tipo, bool fezTef, int modalidade);
TRegraPagamento RegraDoPagamento(const QString& tipo, bool fezTef, int modalidade, bool usaCreditoCliente,
                                 bool pixDinamico);
nfe::TTipoPagamento TipoFiscalDoPagamento(const QString& tipo, bool fezTef, int modalidade, bool usaCreditoCliente,
                                          bool pixDinamico);
// Sales on credit: exactly "B", "F" or "V", on a form without customer credit.
bool PagamentoAPrazo(const QString& tipo, bool usaCreditoCliente);
// The CNPJ of a PIX provider by its upper-case name; empty when unknown.
QString CnpjDoPsp(const QString& psp);

// "<form>: <why>" of the first paid line that cannot go to a fiscal document; empty when all can.
QString BloqueioDosPagamentosNaNota(db::Transacao& tr, qint64 venda);
// What the paid lines brought in at the sale, leaving out what was sold on credit.
Currency TotalRecebidoNaVenda(db::Transacao& tr, qint64 venda);
// The CNPJ of the institution that received a PIX: the TEF's own with `tef`, else the provider
// of the latest charge with that reference. A number with wrong check digits is dropped.
QString CnpjDoPixDaVenda(db::Transacao& tr, const QString& referencia, const QString& cnpj, bool tef);

} // namespace kalvo
