#pragma once

#include "dfe/codes/KvDFeTipos.h"
#include "dfe/codes/TabelaCodigos.h"

#include <QString>

// The second family of code conversions, used by the CF-e and by the configuration: code to
// value compares without regard to case, the last equal code wins, and a code outside the
// table gives the table's first value with `ok` false instead of raising. Value to code
// takes the last row holding the value ("" when none).
namespace kalvo::dfeConversao {

template <typename Tabela>
ValorDe<Tabela> BuscarValorPorCodigo(bool& ok, const QString& texto, const Tabela& tabela)
{
    return detalhe::BuscarValor(ok, texto, tabela, true);
}

using kalvo::BuscarCodigoPorValor;

QString TipoEmissaoParaCodigo(TKvTipoEmissao valor);

QString TipoAmbienteParaCodigo(TKvTipoAmbiente valor);
TKvTipoAmbiente CodigoParaTipoAmbiente(bool& ok, const QString& codigo);

QString OrigemMercadoriaParaCodigo(TOrigemMercadoria valor);
TOrigemMercadoria CodigoParaOrigemMercadoria(bool& ok, const QString& codigo);

QString CSOSNIcmsParaCodigo(TCSOSNIcms valor);
TCSOSNIcms CodigoParaCSOSNIcms(bool& ok, const QString& codigo);

// The CST written ("60" for cstRep60) and the internal codes read back ("10part"); cst01 to
// cst74 have no row here.
QString CSTIcmsParaCodigo(TCSTIcms valor);
TCSTIcms CodigoParaCSTIcms(bool& ok, const QString& codigo);

QString CSTPisParaCodigo(TCSTPis valor);
TCSTPis CodigoParaCSTPis(bool& ok, const QString& codigo);

QString CSTCofinsParaCodigo(TCSTCofins valor);
TCSTCofins CodigoParaCSTCofins(bool& ok, const QString& codigo);

// The short name, except for eleven event types that have none here ("").
QString TipoEventoParaNome(TKvTipoEvento valor);

// The normal regime is written "3"; "0" and "3" both read as the normal regime.
QString RegTribParaCodigo(TRegTrib valor);
TRegTrib CodigoParaRegTrib(bool& ok, const QString& codigo);

QString RegTribISSQNParaCodigo(TRegTribISSQN valor);
TRegTribISSQN CodigoParaRegTribISSQN(bool& ok, const QString& codigo);

QString IndRatISSQNParaCodigo(TindRatISSQN valor);
TindRatISSQN CodigoParaIndRatISSQN(bool& ok, const QString& codigo);

QString IndRegraParaCodigo(TindRegra valor);
TindRegra CodigoParaIndRegra(bool& ok, const QString& codigo);

QString CodigoMPParaTexto(TCodigoMP valor);
TCodigoMP TextoParaCodigoMP(bool& ok, const QString& codigo);
QString CodigoMPParaDescricao(TCodigoMP valor); // "Dinheiro", "Cartão de Crédito", ...

QString IndIncentivoParaCodigo(TindIncentivo valor);
TindIncentivo CodigoParaIndIncentivo(bool& ok, const QString& codigo);

// The state's abbreviation from its IBGE code (35 gives "SP"); any other code gives "".
QString CodigoUFParaSigla(int codigo);

} // namespace kalvo::dfeConversao
