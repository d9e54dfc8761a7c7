#pragma once

// The NF-e model-55 document of a stored note: its header, items, invoice, references,
// recipient, carrier, the company and its fiscal settings, filled into a new note of the
// component and generated as XML.

#include "dfe/codes/KvDFeTipos.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace kalvo {

namespace db {
class Transacao;
}
namespace nfe {
class TKvNFe;
class TNFe;
} // namespace nfe

// The government-purchase reducer of a year (percent); nothing for a year the program does
// not know yet.
std::optional<double> RedutorCompraGovDoAno(int ano);

// A text without blanks, "(", ")", ",", "-", "." and "/".
QString TextoLimpoNFe(const QString& texto);

struct TOpcoesMontagemNFe {
    QDateTime Agora; // invalid: the clock
    TKvTipoEmissao FormaEmissao = TKvTipoEmissao::teNormal;
    QDateTime DhContingencia;
    QString MotivoContingencia;
    // Unset: RedutorCompraGovDoAno.
    std::function<std::optional<double>(int ano)> Redutor;
};

// What the assembly found about a return's origin references, for the send.
struct TReferenciasDevolucaoNFe {
    bool FDevolSemRefItem = false;
    bool FDevolFaltaItem = false;
    bool FDevolFaltaChave = false;
    bool FDevolDuasChaves = false;
};

// The note's emission moment: its date with the time it was written at (now's time when the
// row has none), never after the exit moment nor the entry into contingency (when given).
QDateTime DataHoraEmissaoNFe(const QDate& data, const QTime& hora, const QDateTime& agora, const QDateTime& saida,
                             const QDateTime& contingencia);

// Adds one note to the component (the caller clears them first) and fills it from the
// NFE_MASTER row; raises with an operator text when the document cannot be built. Writes
// nothing to the database.
void MontarNFe(db::Transacao& tr, nfe::TKvNFe& kv, qint64 codigo, const QString& numero,
               const TOpcoesMontagemNFe& opcoes, TReferenciasDevolucaoNFe& referencias);

// The CNPJ allowed to download the XML: the company's first accountant, else the default.
void CNPJAutXML(db::Transacao& tr, int empresa, const QString& padrao, QString& cnpj);
void IncluirAutXML(nfe::TNFe& nota, const QString& cnpj);

} // namespace kalvo
