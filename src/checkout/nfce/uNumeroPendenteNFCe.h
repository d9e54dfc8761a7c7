#pragma once

#include <QString>

// An NFC-e number sent without an answer may be authorised at SEFAZ: it is kept, with its key
// and signed XML, until it is voided or cancelled by substitution, and the note goes out in
// contingency under a new number.
namespace kalvo {

namespace db {
class Transacao;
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
};

} // namespace kalvo
