#pragma once

#include "nfe/model/KvNFeTipos.h"

#include <QString>

// Coded fields as the printed documents show them. Values outside a list give "" unless a
// fallback is stated; fallbacks put the received number or text right before "NÃO DEFINIDO"
// or "NÃO DEFINIDA", with no blank.
namespace kalvo::nfe {

// fpOutro with a payment description (xPag) prints that description; otherwise the table.
QString TipoPagamentoParaDescricao(TTipoPagamento tipo, const QString& descricaoPagamento);
QString BandeiraCartaoParaDescricao(TBandeiraCartao bandeira); // "" for the marker 255
QString IndicadorProcessoParaDescricao(TIndicadorProcesso indicador);
// Layout 4.00 names the payer of the freight "REMETENTE"/"DESTINATARIO".
QString ModalidadeFreteParaDescricao(TModalidadeFrete modalidade, TVersaoDF versao);

// Vehicle (veicProd) and weapon (arma) sold.
QString DescricaoRestricaoVeiculo(int tpRest);
QString DescricaoCorVeiculo(const QString& cCorDENATRAN); // "01" and "1" are the same colour
QString DescricaoCondicaoVeiculo(TCondicaoVeiculo condVeic);
QString DescricaoVINVeiculo(const QString& vin); // "R" or "N", letter case counting
QString DescricaoEspecieVeiculo(int espVeic);
QString DescricaoTipoVeiculo(int tpVeic);
QString DescricaoCombustivelVeiculo(const QString& tpComb);
QString DescricaoTipoOperacaoVeiculo(TTipoOperacao tpOp);
QString DescricaoTipoArma(TTipoArma tpArma);

} // namespace kalvo::nfe
