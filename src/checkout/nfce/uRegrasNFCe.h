#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QString>

// The rules of the sale's NFC-e record and document that need no database: which model a
// terminal issues, the one reading of the environment, the reform switch, the taxes of a row,
// the payment values and the change.
namespace kalvo {

// "S" (SAT) and "M" (MF-e integrator) both issue a CF-e: model "59" for either, "65" otherwise.
bool EmiteCFe(const QString& tipoAplicativo);
QString ModeloDoRegistro(const QString& tipoAplicativo);

// VENDAS_PARAMETROS.AMBIENTE: 1 is homologation, every other value production.
bool AmbienteDeHomologacao(int ambiente);
// With the company's switch on, the reform applies from 1 April 2026, or in homologation.
bool ReformaAtiva(bool ativarReforma, const QDate& hoje, int ambiente);

// The first character of the product's CSTICMS is its origin; 1, 2, 6 and 7 are imported.
bool OrigemImportada(const QString& cstIcms);

struct TIcmsDaLinha {
    double Aliquota = 0;
    double Reducao = 0;
    Currency Base, Valor;
};
// CRT 1 (Simples) and 4 (MEI) carry no ICMS on the rows.
TIcmsDaLinha IcmsDaLinha(int crt, double aliquota, double reducao, Currency liquido);

struct TContribuicaoDaLinha {
    Currency Base, Valor;
};
// PIS or COFINS on the net value less the product's ICMS rate.
TContribuicaoDaLinha ContribuicaoDaLinha(double aliqIcms, double aliquota, Currency liquido);
// A rate over the net value, to cents half away from zero.
Currency PorcentagemDoLiquido(double percentual, Currency liquido);

// The change of the document: the paid sum over the note's total, ABNT to cents, when it is
// above it by more than 0,005; otherwise 0.
Currency TrocoDoDocumento(Currency pago, Currency totalDaNota);

// The card's authorisation: the first of these that is not blank, cut to 128 characters.
QString AutorizacaoDoCartao(const QString& codigo, const QString& nsu, const QString& recnum);

// The printout by the terminal's TIPOIMPRESSORA: "1" A4, "3" graphic, anything else the roll.
enum class TImpressaoNFCe { A4, Grafico, Bobina };
TImpressaoNFCe ImpressaoPeloTipo(const QString& tipoImpressora);

} // namespace kalvo
