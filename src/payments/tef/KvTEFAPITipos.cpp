/*
 * Turns enumeration values of the TEF types into their names by using the value as an index into a
 * fixed table.
 */
#include "payments/tef/KvTEFAPITipos.h"

#include <array>

namespace kalvo {

QString NomeTipoTEF(int tipo)
{
    static const std::array<const char*, 13> nomes = {
        "tefApiNenhum", "tefApiPayGoWeb", "tefApiCliSiTEF", "tefApiElgin", "tefStoneAutoTEF",
        "tefAditumAPI", "tefScopeAPI",    "tefDestaxaAPI",  "tefTPag",     "tefEquals",
        "tefDirectPin", "tefTXT",         "tefAuttar"};
    // An int from outside the enumeration is tolerated here: 12 gives "tefAuttar", while -1 or 13
    // gives an empty string.
    return tipo >= 0 && tipo < int(nomes.size()) ? QString::fromLatin1(nomes[tipo]) : QString();
}

QString NomeOperacaoAPI(TKvTEFAPIOperacaoAPI op)
{
    static const std::array<const char*, 7> nomes = {
        "opapiFluxoAPI",        "opapiAguardaUsuario", "opapiPinPad",       "opapiPinPadLerCartao",
        "opapiPinPadDigitacao", "opapiRemoveCartao",   "opapiLeituraQRCode"};
    // The enumerator itself is the index, so the table must keep the enumeration's order:
    // opapiPinPad is 2 and picks the third name.
    return QString::fromLatin1(nomes[op]);
}

QString NomeStatusTransacao(TKvTEFStatusTransacao status)
{
    static const std::array<const char*, 6> nomes = {"tefstsSucessoAutomatico", "tefstsSucessoManual",
                                                     "tefstsErroImpressao",     "tefstsErroDispesador",
                                                     "tefstsErroEnergia",       "tefstsErroDiverso"};
    return QString::fromLatin1(nomes[status]);
}

} // namespace kalvo
