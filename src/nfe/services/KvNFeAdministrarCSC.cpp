/*
 * Builds the request that administers the NFC-e security codes, reads the answer and keeps the
 * codes out of saved files and error texts. The base service supplies the sequence and this class
 * fills in its steps: names, request body, answer and messages. The caller sets the public inputs
 * before running it and reads the result from retAdmCSCNFCe(). The masking overrides swap the
 * shared text fields for masked copies around the base method and then put the real ones back.
 */
#include "nfe/services/KvNFeAdministrarCSC.h"

#include "dfe/codes/KvDFeConversao.h"
#include "nfe/model/KvNFeException.h"
#include "nfe/services/KvNFe.h"

#include <utility>

namespace kalvo::nfe {

TAdministrarCSCNFCe::TAdministrarCSCNFCe(TKvNFe& AOwner)
    : TNFeWebService(AOwner), FretAdmCSCNFCe(std::make_unique<TRetAdmCscNFCe>())
{
    TAdministrarCSCNFCe::Clear();
}

TAdministrarCSCNFCe::~TAdministrarCSCNFCe() = default;

void TAdministrarCSCNFCe::Clear()
{
    // The base goes first so that the values set below are the ones that remain. The request
    // inputs, such as RaizCNPJ and indOP, are not touched here.
    TNFeWebService::Clear();
    FPStatus = TStatusKvNFe::stAdmCSCNFCe;
    FPLayout = TLayOut::LayAdministrarCSCNFCe;
    ArqEnv = QStringLiteral("ped-csc");
    ArqResp = QStringLiteral("csc");
    // A new object replaces the old answer, so a reference taken from retAdmCSCNFCe() before Clear
    // is no longer valid.
    FretAdmCSCNFCe = std::make_unique<TRetAdmCscNFCe>();
}

void TAdministrarCSCNFCe::PrepararServico()
{
    // Has to run before the assignment below, which must have the last word on HeaderElement.
    TNFeWebService::PrepararServico();
    // This service keeps its SOAP header also in layout 4.00.
    HeaderElement = QStringLiteral("nfeCabecMsg");
}

void TAdministrarCSCNFCe::DefinirServicoEAction()
{
    Servico = GetPrefixoWsdl() + QStringLiteral("CscNFCe");
    SoapAction = Servico + QStringLiteral("/admCscNFCe");
}

void TAdministrarCSCNFCe::DefinirDadosMsg()
{
    TAdmCscNFCe pedido;
    pedido.Versao = VersaoServico;
    pedido.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    pedido.indOp = indOP;
    pedido.RaizCNPJ = RaizCNPJ;
    pedido.idCsc = idCsc;
    pedido.codigoCsc = codigoCsc;
    DadosMsg = pedido.GerarXML();
}

bool TAdministrarCSCNFCe::TratarResposta()
{
    RetWS = ConteudoDoPrimeiroElemento(RetornoWS, {QStringLiteral("admCscNFCeResult")});
    ConferirRetornoWS();
    TRetAdmCscNFCe& ret = *FretAdmCSCNFCe;
    ret.XmlRetorno = RetWS;
    // The raw answer stays out of the message: it may carry codes.
    if (!ret.LerXml())
        throw EKvNFeException(
            QString::fromUtf8("Não foi possível interpretar o retorno do serviço Administrar CSC da NFC-e"));
    Msg = ret.xMotivo;
    // Both ends count: 150 and 153 succeed, 149 and 154 do not. Msg is filled in either case, so a
    // refusal still carries its reason.
    return ret.cStat >= 150 && ret.cStat <= 153;
}

void TAdministrarCSCNFCe::ConferirRetornoWS()
{
    // Its failure text carries the raw answer.
    const QString retorno = std::exchange(RetornoWS, MascararCodigoCsc(RetornoWS));
    try {
        TNFeWebService::ConferirRetornoWS();
    } catch (...) {
        RetornoWS = retorno;
        throw;
    }
    RetornoWS = retorno;
}

void TAdministrarCSCNFCe::GravarArquivosEnvio()
{
    const QString dados = std::exchange(DadosMsg, MascararCodigoCsc(DadosMsg));
    const QString envelope = std::exchange(EnvelopeSoap, MascararCodigoCsc(EnvelopeSoap));
    TNFeWebService::GravarArquivosEnvio();
    // The real texts must come back, since they are the request itself and the masked ones serve
    // only for saving.
    DadosMsg = dados;
    EnvelopeSoap = envelope;
}

void TAdministrarCSCNFCe::GravarArquivosResposta()
{
    const QString ret = std::exchange(RetWS, MascararCodigoCsc(RetWS));
    const QString retorno = std::exchange(RetornoWS, MascararCodigoCsc(RetornoWS));
    TNFeWebService::GravarArquivosResposta();
    RetWS = ret;
    RetornoWS = retorno;
}

QString TAdministrarCSCNFCe::MontarMsgRetorno()
{
    const TRetAdmCscNFCe& r = *FretAdmCSCNFCe;
    // One arg call with four texts replaces all the markers in a single pass, so a "%1" inside the
    // state's reason is left as it is.
    return QString::fromUtf8("Versão Layout: %1 \r\nAmbiente: %2 \r\nStatus Código: %3 \r\nStatus Descrição: %4 \r\n")
        .arg(r.versao, TipoAmbienteParaCodigo(r.tpAmb), QString::number(r.cStat), r.xMotivo);
}

QString TAdministrarCSCNFCe::MontarMsgErro()
{
    return QString::fromUtf8("WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente.");
}

} // namespace kalvo::nfe
