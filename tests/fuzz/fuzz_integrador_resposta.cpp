// The MF-e Integrador's answer files: the bytes decoded as the exchange decodes them, the
// answer's header, and the VFP-e payment readers over the text (the first byte chooses which).

#include "AlvoDeFuzz.h"

#include "dfe/xml/dfeLeitor.h"
#include "sat/integrator/KvComandoIntegrador.h"
#include "sat/integrator/KvVFPe.h"
#include "sat/integrator/KvVFPeR.h"

using namespace kalvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const fuzz::Entrada e(dados, tamanho);
    const QString texto = LerTextoIntegrador(e.bytes());
    TIntegradorResposta cabecalho;
    fuzz::Ler([&] { cabecalho.LerResposta(texto); });

    TEnviarPagamento enviar;
    TRespostaPagamento pagamento;
    TRespostaStatusPagamento status;
    TRespostaVerificarStatusValidador validador;
    TRetornoRespostaFiscal fiscal;
    std::unique_ptr<TVFPeR> leitor;
    switch (e.seletor % 5) {
    case 0:
        leitor = std::make_unique<TRespostaPagamentoR>(pagamento);
        break;
    case 1:
        leitor = std::make_unique<TRespostaStatusPagamentoR>(status);
        break;
    case 2:
        leitor = std::make_unique<TRespostaVerificarStatusValidadorR>(validador);
        break;
    case 3:
        leitor = std::make_unique<TRetornoRespostaFiscalR>(fiscal);
        break;
    default:
        leitor = std::make_unique<TEnviarPagamentoR>(enviar);
        break;
    }
    leitor->Leitor().Arquivo = texto;
    fuzz::Ler([&] { leitor->LerXml(); });
    return 0;
}
