/*
 * Runs a message prepared by the caller through the base exchange, copying the caller's inputs
 * into the base fields at each Definir step. The answer is not parsed, so a true result says
 * nothing about the status inside it; the caller has to read RetWS.
 */
#include "nfe/services/KvNFeEnvioWebService.h"

namespace kalvo::nfe {

TNFeEnvioWebService::TNFeEnvioWebService(TKvNFe& AOwner) : TNFeWebService(AOwner)
{
    TNFeEnvioWebService::Clear();
}

void TNFeEnvioWebService::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusKvNFe::stEnvioWebService;
    ArqEnv.clear();
    ArqResp.clear();
    Versao.clear();
}

void TNFeEnvioWebService::PrepararServico()
{
    // The exchange starts with a clear of its own: the version the caller set must survive it.
    const QString versao = Versao;
    TNFeWebService::PrepararServico();
    Versao = versao;
}

void TNFeEnvioWebService::DefinirURL()
{
    // No service version applies here; the one for the header travels in Versao through
    // GerarVersaoDadosSoap.
    VersaoServico.clear();
    URL = URLEnvio;
}

void TNFeEnvioWebService::DefinirServicoEAction()
{
    Servico = SoapActionEnvio;
    SoapAction = SoapActionEnvio;
}

void TNFeEnvioWebService::DefinirDadosMsg() { DadosMsg = XMLEnvio; }

QString TNFeEnvioWebService::GerarVersaoDadosSoap()
{
    return QStringLiteral("<versaoDados>") + Versao + QStringLiteral("</versaoDados>");
}

bool TNFeEnvioWebService::TratarResposta()
{
    RetWS = ConteudoDoPrimeiroElemento(RetornoWS, {QStringLiteral("Body")});
    ConferirRetornoWS();
    return true;
}

QString TNFeEnvioWebService::MontarMsgErro()
{
    return QStringLiteral("WebService: ") + Servico + QStringLiteral("\r\n- Inativo ou Inoperante tente novamente.");
}

} // namespace kalvo::nfe
