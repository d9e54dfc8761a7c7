#pragma once

#include <QString>
#include <functional>

// The carrier registry's rules over the shared carrier dataset: the document mask of each
// person kind, the save's checks in their order, the nickname copy, and the address filled
// from the postal code or from the public CNPJ registry.
namespace kalvo {

class TDados;
struct TKvEndereco;
namespace db {
class ConjuntoDados;
}

// What the public CNPJ registry answers that a carrier keeps.
struct TRespostaCNPJ {
    QString razao, logradouro, numero, bairro, municipio, uf, cep;
};

// The public CNPJ lookup, bound at start-up; unset, the search says it is not available.
struct TLigacoesCadTransp {
    // The CNPJ's letters and digits; raises with the operator's text on failure.
    std::function<TRespostaCNPJ(const QString& cnpj)> BuscaCNPJ;
};
TLigacoesCadTransp& LigacoesCadTransp();

inline const QString kFisica = QStringLiteral("FÍSICA");
inline const QString kJuridica = QStringLiteral("JURÍDICA");

// The edit mask of CNPJ for a person kind, punctuation kept with the value: a CPF, or for
// "JURÍDICA" twelve letters or digits and two check digits.
QString MascaraDoDocumento(const QString& pessoa);
// The letters and digits of a typed document, upper case.
QString DigitosDoDocumento(const QString& documento);

// One refusal of the save: a missing field (a warning titled "Falta preencher") or a document
// the validator refused (raised with its message). `foco` is the field's column.
struct TFalhaTransp {
    bool documento = false;
    QString texto;
    QString foco;
};
// The first refusal in the save's order, reading the row's columns through `valor`;
// `falhou` false when the row may be saved.
struct TConferenciaTransp {
    bool falhou = false;
    TFalhaTransp falha;
};
TConferenciaTransp ConferirTransportadora(const std::function<QString(const QString& coluna)>& valor);

// A nickname left empty while editing takes the owner's name.
void CopiarApelido(db::ConjuntoDados& q);

// The first address of a postal-code answer into the row in edit, upper case; the city code is
// the answer's, then the program's own city table's when it knows the city.
void AplicarCEPNaTransportadora(TDados& dados, db::ConjuntoDados& q, const TKvEndereco& e);

// "JURÍDICA" only: checks the CNPJ (raises with the validator's message), asks the registry
// and fills name, address, number, district, city, state, CEP and the city code.
void BuscarCNPJDaTransportadora(TDados& dados, db::ConjuntoDados& q);

// A new carrier belongs to the company in use and starts active.
void PrepararTransportadoraNova(TDados& dados, db::ConjuntoDados& q);
// Posts (a new carrier takes the next code) and commits the row, and logs it.
void GravarTransportadora(TDados& dados, db::ConjuntoDados& q);

} // namespace kalvo
