// The rows of the transport groups.

#include "nfe/model/KvNFeCampos.h"

#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

namespace kalvo::nfe::campos {

namespace {

using F = TFormato;

// modFrete goes through a pair of conversion functions instead of a member pointer, so its member
// holds a converted value and not the text of the element.
const TCampo<TTransp> kTransp[] = {
    Linha("modFrete", "X02", F::Texto, 1, 1, 1,
          Codigo<&TTransp::modFrete, ModalidadeFreteParaCodigo, CodigoParaModalidadeFrete>(), "Modalidade do Frete"),
    Linha("vagao", "X25a", F::Texto, 1, 20, 0, &TTransp::vagao, "Identificação do vagão"),
    Linha("balsa", "X25b", F::Texto, 1, 20, 0, &TTransp::balsa, "Identificação da balsa"),
};

// The five rows are all optional. The municipality is given by name here, whereas kRetTransp holds
// a municipality code.
const TCampo<TTransporta> kTransporta[] = {
    Linha("xNome", "X06", F::Texto, 1, 60, 0, &TTransporta::xNome, "Razão social ou Nome"),
    Linha("IE", "X07", F::Texto, 2, 14, 0, &TTransporta::IE, "Inscrição Estadual"),
    Linha("xEnder", "X08", F::Texto, 1, 60, 0, &TTransporta::xEnder, "Endereço Completo"),
    Linha("xMun", "X09", F::Texto, 1, 60, 0, &TTransporta::xMun, "Nome do município"),
    Linha("UF", "X10", F::Texto, 1, 2, 0, &TTransporta::UF, "Sigla da UF"),
};

// The municipality code is an integer of exactly seven digits, the length of the IBGE codes. CFOP
// uses the Digitos format instead, with a fixed length of 4.
const TCampo<TretTransp> kRetTransp[] = {
    Linha("vServ", "X12", F::Dec2, 1, 15, 1, &TretTransp::vServ,
          "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço"),
    Linha("vBCRet", "X13", F::Dec2, 1, 15, 1, &TretTransp::vBCRet, "BC da Retenção do ICMS"),
    Linha("pICMSRet", "X14", F::Dec2, 1, 5, 1, &TretTransp::pICMSRet, "Alíquota da Retenção"),
    Linha("vICMSRet", "X15", F::Dec2, 1, 15, 1, &TretTransp::vICMSRet, "Valor do ICMS Retido"),
    Linha("CFOP", "X16", F::Digitos, 4, 4, 1, &TretTransp::CFOP, "CFOP"),
    Linha("cMunFG", "X17", F::Inteiro, 7, 7, 1, &TretTransp::cMunFG, "Código do Município FG"),
};

// The vehicle and the trailer share the struct TPlaca and the same tags and sizes. They need
// separate tables because the ids differ: "X19" to "X21" here, "X23" to "X25" for the trailer. A
// change to a size belongs in both.
const TCampo<TPlaca> kVeicTransp[] = {
    Linha("placa", "X19", F::Texto, 6, 7, 1, &TPlaca::placa, "Placa do Veículo"),
    Linha("UF", "X20", F::Texto, 2, 2, 0, &TPlaca::UF, "Sigla da UF"),
    Linha("RNTC", "X21", F::Texto, 1, 20, 0, &TPlaca::RNTC, "Registro Nacional de Transportador de Carga (ANTT)"),
};

const TCampo<TPlaca> kReboque[] = {
    Linha("placa", "X23", F::Texto, 6, 7, 1, &TPlaca::placa, "Placa do Veículo"),
    Linha("UF", "X24", F::Texto, 2, 2, 0, &TPlaca::UF, "Sigla da UF"),
    Linha("RNTC", "X25", F::Texto, 1, 20, 0, &TPlaca::RNTC, "Registro Nacional de Transportador de Carga (ANTT)"),
};

// The weights are in kilograms with the Dec3 format, while the volume count is an integer. nVol is
// text, so a numbering that is not a plain number fits.
const TCampo<TVolCollectionItem> kVol[] = {
    Linha("qVol", "X27", F::Inteiro, 1, 15, 1, &TVolCollectionItem::qVol, "Quantidade de volumes transportados"),
    Linha("esp", "X28", F::Texto, 1, 60, 0, &TVolCollectionItem::esp, "Espécie dos volumes transportados"),
    Linha("marca", "X29", F::Texto, 1, 60, 0, &TVolCollectionItem::marca, "Marca dos volumes transportados"),
    Linha("nVol", "X30", F::Texto, 1, 60, 0, &TVolCollectionItem::nVol, "Numeração dos volumes transportados"),
    Linha("pesoL", "X31", F::Dec3, 1, 15, 0, &TVolCollectionItem::pesoL, "Peso Líquido (em kg)"),
    Linha("pesoB", "X32", F::Dec3, 1, 15, 0, &TVolCollectionItem::pesoB, "Peso Bruto (em kg)"),
};

// One struct holds one seal number, so a volume with three seals goes through this table three
// times.
const TCampo<TLacresCollectionItem> kLacres[] = {
    Linha("nLacre", "X34", F::Texto, 1, 60, 1, &TLacresCollectionItem::nLacre, "Número dos Lacres"),
};

} // namespace

// The arrays are static, so a returned span can be kept for the whole run. Its length follows the
// array when a row is added.
std::span<const TCampo<TTransp>> transp()
{
    return kTransp;
}
std::span<const TCampo<TTransporta>> transporta()
{
    return kTransporta;
}
std::span<const TCampo<TretTransp>> retTransp()
{
    return kRetTransp;
}
// Returns the same type as reboque(), so the compiler does not notice if the two are swapped: the
// tags would still match, but the ids would be those of the other group.
std::span<const TCampo<TPlaca>> veicTransp()
{
    return kVeicTransp;
}
std::span<const TCampo<TPlaca>> reboque()
{
    return kReboque;
}
std::span<const TCampo<TVolCollectionItem>> vol()
{
    return kVol;
}
std::span<const TCampo<TLacresCollectionItem>> lacres()
{
    return kLacres;
}

} // namespace kalvo::nfe::campos
