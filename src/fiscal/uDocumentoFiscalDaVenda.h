#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

// A sale has one fiscal document that may be authorised: an NFC-e or an NF-e, never both and
// never two NF-e. What the sale already has, why a new document of either kind is refused, and
// the NF-e sent without an answer settled at SEFAZ before another note of the sale goes out.
namespace kalvo {

namespace db {
class Transacao;
}
namespace nfe {
class TKvNFe;
}

struct TDocumentoDaVenda {
    enum TTipo { tdNFCe, tdNFe, tdNumeroNFCe, tdNumeroNFe };
    TTipo Tipo = tdNFCe;
    qint64 Nota = 0; // the note's row; for a pending number, the note it belongs to
    int Numero = 0;
    QString Situacao;
    QString Chave;
    bool SemResposta = false;  // NF-e: its last send went unanswered
    bool Contingencia = false; // NFC-e: issued offline
    bool SessaoSAT = false;    // CF-e: sent to the SAT under a session (kept until its answer is recorded)
};

// The sale's NFC-e and NF-e rows and the numbers of theirs still waiting at SEFAZ ("P") or for a
// person ("X").
std::vector<TDocumentoDaVenda> DocumentosFiscaisDaVenda(db::Transacao& tr, qint64 venda);

// The operator's reason why the sale gets no NFC-e: an NF-e of it authorised, in contingency,
// open (it may still be sent) or sent without an answer, or such a number pending. Empty: it may.
QString RecusaDaNFCe(const std::vector<TDocumentoDaVenda>& documentos);
// The same for an NF-e: an NFC-e authorised, issued offline or sent, a CF-e sent to the SAT whose
// answer was not recorded, or such a number pending;
// another NF-e authorised or in contingency. `nota` is the note about to be sent (0: F7 making a
// new one); only then do another note sent without an answer and its pending numbers refuse.
QString RecusaDaNFe(const std::vector<TDocumentoDaVenda>& documentos, qint64 nota);
// The sale's open NF-e that never reached SEFAZ (no answer awaited, no number pending), whose
// emptied note frees the sale; 0 when there is none or something of the sale may be at SEFAZ.
qint64 NFeAbertaSemEnvio(const std::vector<TDocumentoDaVenda>& documentos);

// F4 and F7 of the outcome page: the sale read, the refusal logged.
QString RecusaDaNFCeDaVenda(db::Transacao& tr, qint64 venda);
QString RecusaDaNFeDaVenda(db::Transacao& tr, qint64 venda);

// Inside the unit of work that makes a document of the sale binding (its key, or the SAT session,
// written before it goes out): the sale's row is locked, so that another terminal doing the same
// for this sale waits until this unit ends, and the rule is read again under the lock. Empty: the
// document goes on; otherwise the refusal, logged. `nota` is the NF-e being sent.
QString RecusaDaNFCeSobTrava(db::Transacao& tr, qint64 venda);
QString RecusaDaNFeSobTrava(db::Transacao& tr, qint64 venda, qint64 nota);

// Before note `nota` of the sale is sent: every other note of the sale sent without an answer
// has its number registered as pending (the note keeps it) and asked of SEFAZ at once; an
// authorised one is cancelled (the note becomes "3"), one SEFAZ does not know is voided ("5").
// The engine must be configured for the NF-e. Returns the operator's summary, empty when nothing
// was settled.
QString ResolverNFeSemRespostaDaVenda(db::Transacao& tr, nfe::TKvNFe& kv, const QString& cnpjEmitente, qint64 venda,
                                      qint64 nota, const std::function<QDateTime()>& agora = {});

} // namespace kalvo
