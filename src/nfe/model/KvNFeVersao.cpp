/*
 * Converts layout versions, QR-code versions and document models between enumeration, text and
 * number. Each kind has one small table; texts are searched in it, while numbers are read by using
 * the ordinal as the row index. That makes row order part of the contract, and it is checked at
 * compile time.
 */
#include "nfe/model/KvNFeVersao.h"

#include "dfe/codes/TabelaCodigos.h"

namespace kalvo::nfe {

namespace {

template <typename E>
struct LinhaNumero {
    const char* codigo;
    E valor;
    double numero;
};

KALVO_TABELA(kVersoes, LinhaNumero<TVersaoDF>, TVersaoDF,
    {"2.00", ve200, 2}, {"3.00", ve300, 3}, {"3.10", ve310, 3.1}, {"4.00", ve400, 4});
KALVO_TABELA(kVersoesQrCode, LinhaNumero<TVersaoQrCode>, TVersaoQrCode,
    {"0", veqr000, 0}, {"1", veqr100, 1}, {"2", veqr200, 2}, {"3", veqr300, 3});
KALVO_TABELA_CODIGOS(kModelos, TModeloDF, {"55", moNFe}, {"65", moNFCe});
// NumeroNaPosicao depends on this: row i must hold the member with ordinal i. kModelos has no
// number column and is not read by position here, so it is left out.
static_assert(NaOrdemDosValores(kVersoes) && NaOrdemDosValores(kVersoesQrCode));

template <typename Tabela>
double NumeroNaPosicao(const Tabela& tabela, ValorDe<Tabela> valor)
{
    // Example: ve310 has ordinal 2, and row 2 holds 3.1. A value cast from outside the enumeration
    // lands past the last row and gives 0, which for QR codes is also the number of veqr000.
    const auto i = static_cast<std::size_t>(valor);
    return i < tabela.size() ? tabela[i].numero : 0;
}

} // namespace

QString VersaoDFParaTexto(TVersaoDF versao)
{
    return BuscarCodigoPorValor(versao, kVersoes);
}

double VersaoDFParaNumero(TVersaoDF versao)
{
    return NumeroNaPosicao(kVersoes, versao);
}

TVersaoDF NumeroParaVersaoDF(bool& ok, double numero)
{
    ok = true;
    if (numero < 3)
        return TVersaoDF::ve200;
    // The bound 3.1 is the same literal as in kVersoes, so a number from VersaoDFParaNumero
    // returns to its own version. A value in between goes to the lower one: 3.05 gives ve300.
    if (numero >= 3 && numero < 3.1)
        return TVersaoDF::ve300;
    if (numero >= 3.1 && numero < 4)
        return TVersaoDF::ve310;
    if (numero >= 4)
        return TVersaoDF::ve400;
    // Every comparison with NaN is false, so NaN is what passes all four tests and arrives here.
    ok = false; // not a number
    return TVersaoDF::ve310;
}

QString VersaoQrCodeParaTexto(TVersaoQrCode versao)
{
    return BuscarCodigoPorValor(versao, kVersoesQrCode);
}

double VersaoQrCodeParaNumero(TVersaoQrCode versao)
{
    return NumeroNaPosicao(kVersoesQrCode, versao);
}

QString ModeloDFParaCodigo(TModeloDF modelo)
{
    return BuscarCodigoPorValor(modelo, kModelos);
}

TModeloDF CodigoParaModeloDF(bool& ok, const QString& codigo)
{
    return BuscarValorPorCodigo(ok, codigo, kModelos);
}

QString ModeloDFParaPrefixo(TModeloDF modelo)
{
    return modelo == TModeloDF::moNFCe ? QStringLiteral("NFCe") : QStringLiteral("NFe");
}

} // namespace kalvo::nfe
