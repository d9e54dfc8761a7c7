#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

// An NF-e number sent without an answer may be authorised at SEFAZ: it is kept, with its key
// and signed XML, until it is voided or cancelled, and the note goes out in contingency under a
// new number.
namespace kalvo {

namespace db {
class Transacao;
}
namespace nfe {
class TKvNFe;
}

class TNumeroPendenteNFe {
public:
    // Records the old number and gives the note its new number and numeric code, keeping its
    // contingency state. Inside a transaction the caller opened it works in a level of it and
    // neither commits nor undoes the caller's work; otherwise it commits its own. Never raises:
    // false writes nothing.
    static bool RegistrarERenumerar(db::Transacao& tr, qint64 aFkNFe, int aEmpresa, const QString& aSerie,
                                    int aNumeroAntigo, const QString& aChaveAntiga, const QString& aXmlAntigo,
                                    int aNumeroNovo, int aCnfNovo);
    // Records the number of a note sent without an answer that another note takes the place of
    // (the next NF-e of the same sale): the note keeps its number and key. Transactions and
    // result as above.
    static bool RegistrarSubstituida(db::Transacao& tr, qint64 aFkNFe, int aEmpresa, const QString& aSerie, int aNumero,
                                     const QString& aChave, const QString& aXml, int aNumeroDaSubstituta);
    // Rows in the given state ("P", "I", "C" or "X").
    static int Contar(db::Transacao& tr, const QString& aSituacao);
    // Works through the pending rows with an engine configured for the NF-e, each old key asked
    // of the authoriser of its own emission type: voids what SEFAZ does not know, cancels what
    // it authorised, and flags for a person what neither can settle. Each outcome is committed
    // on its own (inside a caller's transaction, as a level of it); the engine ends on normal
    // emission. aResumo gets one line per note settled or needing a person. The clock decides
    // the waits and stamps the attempts. Returns how many rows became voided or cancelled.
    // aSoDasNotas, when given: only the rows of those notes, at once, without the wait.
    static int Resolver(db::Transacao& tr, nfe::TKvNFe* AKv, const QString& aCnpjEmitente, QString& aResumo,
                        const std::function<QDateTime()>& agora = {}, const std::vector<qint64>& aSoDasNotas = {});
};

} // namespace kalvo
