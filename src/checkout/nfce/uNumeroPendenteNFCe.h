#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// An NFC-e number sent without an answer may be authorised at SEFAZ: it is kept, with its key
// and signed XML, until it is voided or cancelled by substitution, and the note goes out in
// contingency under a new number.
namespace kalvo {

namespace db {
class Transacao;
}
namespace nfe {
class TKvNFe;
}

class TNumeroPendenteNFCe {
public:
    // Records the old number and gives the note its new number and numeric code. Inside a
    // transaction the caller opened it works in a level of it and neither commits nor undoes
    // the caller's work; otherwise it commits its own. Never raises: false writes nothing.
    static bool RegistrarERenumerar(db::Transacao& tr, qint64 aFkMaster, qint64 aFkVenda, int aEmpresa,
                                    const QString& aSerie, int aNumeroAntigo, const QString& aChaveAntiga,
                                    const QString& aXmlAntigo, int aNumeroNovo, int aCnfNovo);
    static bool HaPendentes(db::Transacao& tr);
    static int PrecisandoDeGente(db::Transacao& tr);
    // Works through the pending rows with an engine configured for the NFC-e: voids what SEFAZ
    // does not know, cancels by substitution what it authorised once the contingency note is
    // authorised, and flags for a person what neither can settle. Each outcome is committed
    // on its own (inside a caller's transaction, as a level of it). The clock decides the waits
    // and stamps the attempts. Returns how many rows became voided or cancelled.
    static int Resolver(db::Transacao& tr, nfe::TKvNFe* AKv, const QString& aCnpjEmitente,
                        const std::function<QDateTime()>& agora = {});
};

} // namespace kalvo
