#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The person registry's fill from the public CNPJ registry and SEFAZ's taxpayer registry.
namespace kalvo {

class TDados;
namespace db {
class ConjuntoDados;
}

// What the public registry answers of a company and the registry copies.
struct TDadosDoCNPJ {
    QString razao, fantasia, logradouro, numero, bairro, municipio, uf, cep, email;
};

struct TPassosDoCNPJ {
    // The public registry for 14 letters and digits; raises with the operator text.
    std::function<TDadosDoCNPJ(const QString& cnpj)> buscar;
    // SEFAZ: fills IE, REGIME_TRIBUTARIO and ISENTO of the row itself; the reason when it could
    // not, empty on success. Unset: not asked.
    std::function<QString(const QString& documento, const QString& uf)> consultaIE;
    // The postal-code lookup of the CEP now in the row.
    std::function<void(const QString& cep)> buscarCEP;
};

struct TResultadoDoCNPJ {
    bool fisica = false; // nothing asked: "Atenção" is shown
    QString motivoDaIE;  // SEFAZ's reason when it gave no IE
};

// The lookup on the person row: a natural person asks nothing; an invalid CNPJ raises the
// validator's message before any request; the company's data go in upper case, the city code
// from the program's table, then SEFAZ and the postal code.
TResultadoDoCNPJ PreencherPeloCNPJ(TDados& dados, db::ConjuntoDados& pessoa, const TPassosDoCNPJ& passos);

inline constexpr const char* kTituloIENaoConsultada = "Inscrição Estadual não consultada";
QString TextoDaIENaoConsultada(const QString& uf);
// The reason's lines, for the warning's detail list.
QStringList LinhasDoMotivo(const QString& motivo);

} // namespace kalvo
