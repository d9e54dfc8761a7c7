/*
 * Turns a vehicle's fuel code into its printed text, and starts each new document with the
 * issuer's and the recipient's address in Brazil.
 */
#include "nfe/model/KvNFeClasses.h"

#include <array>

namespace kalvo::nfe {

namespace {

const QString Brasil = QStringLiteral("BRASIL");
constexpr int CodigoBrasil = 1058;

// Printed descriptions of the vehicle fuel codes 1 to 18.
const std::array<const char*, 18> DescricoesCombustivel = {
    "01 - ALCOOL",
    "02 - GASOLINA",
    "03 - DIESEL",
    "04 - GASOGENIO",
    "05 - GAS METANO",
    "06 - ELETRICO/FONTE INTERNA",
    "07 - ELETRICO/FONTE EXTERNA",
    "08 - GASOL/GAS NATURAL COMBUSTIVEL",
    "09 - ALCOOL/GAS NATURAL COMBUSTIVEL",
    "10 - DIESEL/GAS NATURAL COMBUSTIVEL",
    "11 - VIDE/CAMPO/OBSERVACAO",
    "12 - ALCOOL/GAS NATURAL VEICULAR",
    "13 - GASOLINA/GAS NATURAL VEICULAR",
    "14 - DIESEL/GAS NATURAL VEICULAR",
    "15 - GAS NATURAL VEICULAR",
    "16 - ALCOOL/GASOLINA",
    "17 - GASOLINA/ALCOOL/GAS NATURAL",
    "18 - GASOLINA/ELETRICO",
};

} // namespace

QString TveicProd::CombDescricao() const
{
    // A text that is not a number counts as 0, which no row holds.
    const int codigo = tpComb.trimmed().toInt();
    // Code n sits in row n - 1: "03" becomes 3 and reads row 2, "03 - DIESEL". Without both
    // bounds, 0 or 19 would index outside the array.
    if (codigo >= 1 && codigo <= int(DescricoesCombustivel.size()))
        return QString::fromLatin1(DescricoesCombustivel[std::size_t(codigo - 1)]);
    // The text goes back untrimmed, spaces included.
    return tpComb;
}

TNFe::TNFe()
{
    // The groups are already built here, with country 0 and no name; Retirada and Entrega keep
    // those values.
    Emit.EnderEmit.xPais = Brasil;
    Emit.EnderEmit.cPais = CodigoBrasil;
    Dest.EnderDest.xPais = Brasil;
    Dest.EnderDest.cPais = CodigoBrasil;
}

} // namespace kalvo::nfe
