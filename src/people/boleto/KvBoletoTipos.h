#pragma once

// The boleto component's enumerations. The settings file and the billing configuration keep
// them by their names ("cobBancoInter", "lCarne"); each has one table of names, read by the
// two conversions below.

#include <QString>
#include <QStringList>

#include <optional>

namespace kalvo {

// The banks, each with its FEBRABAN number (NumeroDoBanco).
enum TKvTipoCobranca {
    cobNenhum,
    cobBancoC6,
    cobBancoInter,
    cobBTGPactual,
    cobBancoCora,
    cobBancoAsaas,
    cobBancoDoBrasil,
    cobBancoDoBrasilAPI,
    cobBancoDoBrasilWS,
    cobBancoob,
    cobBancoSicoob,
    cobItau,
    cobSantander,
    cobSicred,
};

// Print layouts, in the order the configuration stores them (0 to 10).
enum TKvBolLayOut {
    lPadrao,
    lCarne,
    lFatura,
    lPadraoEntrega,
    lReciboTopo,
    lPadraoEntrega2,
    lFaturaDetal,
    lTermica80mm,
    lPadraoPIX,
    lPrestaServicos,
    lCarneA5,
};

enum TKvLayoutRemessa { c240, c400 };
enum TKvTipoAmbienteWS { tawsProducao, tawsHomologacao, tawsSandBox };
enum TKvOperacao { tpInclui, tpBaixa };
enum TKvNivelLog { logNenhum, logSimples };
enum TKvPessoa { pFisica, pJuridica };
enum TKvAceite { atSim, atNao };
// Who prints the boleto the bank registered.
enum TKvResponEmissao { tbCliEmite, tbBancoEmite };
enum TKvCodigoMulta { cmValorFixo, cmPercentual };
enum TKvCodigoJuros { cjIsento, cjTaxaMensal };
enum TKvTipoDiasIntrucao { diCorridos, diUteis };
// The occurrence a title is sent with; stored by value (toRemessaBaixar is 1).
enum TKvOcorrencia { toRemessaRegistrar, toRemessaBaixar };
enum TKvTipoPagamento { tpAceita_Qualquer_Valor, tpNao_Aceita_Valor_Divergente };

// Name of a value and value of a name (trimmed, exact case); nullopt for a name the table does
// not hold. Defined for each enumeration above.
template <typename E>
QString NomeDoValor(E valor);
template <typename E>
std::optional<E> ValorDoNome(const QString& nome);
// The names in the enumeration's order.
template <typename E>
QStringList NomesDaEnumeracao();

// The bank's FEBRABAN number (1 for the three Banco do Brasil values); 0 for cobNenhum.
int NumeroDoBanco(TKvTipoCobranca tipo);

} // namespace kalvo
