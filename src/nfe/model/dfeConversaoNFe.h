#pragma once

#include "nfe/model/KvNFeConversao.h"
#include "nfe/model/KvNFeDescricao.h"
#include "nfe/model/KvNFeTipoEvento.h"
#include "nfe/model/KvNFeVersao.h"

// The older names of some NF-e conversions, for the callers that still use them; they are the
// same functions.
namespace kalvo::dfeConversaoNFe {

using nfe::AutorizacaoParaCodigo;
using nfe::BandeiraCartaoParaCodigo;
using nfe::BandeiraCartaoParaDescricao;
using nfe::CodigoParaBandeiraCartao;
using nfe::CodigoParaTipoEventoNFe;
using nfe::ConsumidorFinalParaCodigo;
using nfe::CRTParaCodigo;
using nfe::DestinoOperacaoParaCodigo;
using nfe::FinalidadeNFeParaCodigo;
using nfe::IndicadorPagamentoParaCodigo;
using nfe::ModalidadeFreteParaDescricao;
using nfe::NumeroParaVersaoDF;
using nfe::TipoPagamentoParaDescricao;

} // namespace kalvo::dfeConversaoNFe
