/*
 * Builds the service objects over one component and chains them into complete operations. Sending
 * runs the authorisation and then, when the answer is still pending, hands its receipt number to
 * the receipt query; voiding checks the CNPJ, fills the service and runs it. A failed run is
 * reported through the component with the message the service left behind.
 */
#include "nfe/services/KvNFeWebServices.h"

#include "dfe/codes/KvDFeUtil.h"
#include "dfe/codes/KvDFeValidacoes.h"
#include "nfe/model/KvNFeException.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeAdministrarCSC.h"
#include "nfe/services/KvNFeConsulta.h"
#include "nfe/services/KvNFeEnvEvento.h"
#include "nfe/services/KvNFeConsultaCadastro.h"
#include "nfe/services/KvNFeDistribuicaoDFe.h"
#include "nfe/services/KvNFeInutilizacao.h"
#include "nfe/services/KvNFeObterDFe.h"
#include "nfe/services/KvNFeRecepcao.h"
#include "nfe/services/KvNFeRetRecepcao.h"

namespace kalvo::nfe {

// Never returns a value: each call raises with the name given at construction.
bool TServicoNFe::Executar()
{
    throw EKvNFeException(QString::fromUtf8("Serviço %1 não disponível neste sistema.").arg(FNome));
}

// The component's note and event lists are requested here, so they must exist before this holder
// is created.
TWebServices::TWebServices(TKvNFe& AOwner)
    : FKvNFe(AOwner),
      FStatusServico(std::make_unique<TNFeStatusServico>(AOwner)),
      FEnviar(std::make_unique<TNFeRecepcao>(AOwner, AOwner.NotasFiscais())),
      FRetorno(std::make_unique<TNFeRetRecepcao>(AOwner, AOwner.NotasFiscais())),
      FConsulta(std::make_unique<TNFeConsulta>(AOwner, AOwner.NotasFiscais())),
      FRecibo(std::make_unique<TServicoNFe>(QStringLiteral("Recibo"))),
      FConsultaCadastro(std::make_unique<TNFeConsultaCadastro>(AOwner)),
      FInutilizacao(std::make_unique<TNFeInutilizacao>(AOwner)),
      FEnvEvento(std::make_unique<TNFeEnvEvento>(AOwner, AOwner.EventoNFe())),
      FAdministrarCSCNFCe(std::make_unique<TAdministrarCSCNFCe>(AOwner)),
      FDistribuicaoDFe(std::make_unique<TDistribuicaoDFe>(AOwner)),
      FObterDFe(std::make_unique<TNFeObterDFe>(AOwner)),
      FEnvioWebService(std::make_unique<TNFeEnvioWebService>(AOwner))
{
}

// Defined here because the header only declares the service classes, and unique_ptr needs the full
// types to delete them.
TWebServices::~TWebServices() = default;

bool TWebServices::Envia(std::int64_t ALote, bool ASincrono, bool AZipado)
{
    return Envia(QString::number(ALote), ASincrono, AZipado);
}

bool TWebServices::Envia(const QString& ALote, bool ASincrono, bool AZipado)
{
    TNFeRecepcao& enviar = Enviar();
    TNFeRetRecepcao& retorno = Retorno();
    // Both are emptied before the new lot is set, so no receipt or status of an earlier send can
    // steer this one.
    enviar.Clear();
    retorno.Clear();
    enviar.SetLote(ALote);
    enviar.Sincrono = ASincrono;
    enviar.Zipado = AZipado;
    // A handled error (the log said so) ends the send without raising.
    if (!enviar.Executar()) {
        // The false result is reached only when GerarException returns instead of raising.
        FKvNFe.GerarException(enviar.Msg);
        return false;
    }
    // The service makes an NFC-e batch synchronous whatever was asked: its answer settled it.
    if (enviar.Sincrono && (enviar.Recibo().isEmpty() || enviar.cStat != 103))
        return true;
    // Reached by an asynchronous send, or by a synchronous one answered with status 103 and a
    // receipt. Any other synchronous status has already returned true, so true means the exchange
    // was completed, not that the notes were authorised.
    retorno.SetRecibo(enviar.Recibo());
    if (!retorno.Executar()) {
        FKvNFe.GerarException(retorno.Msg);
        return false;
    }
    return true;
}

void TWebServices::Inutiliza(const QString& ACNPJ, const QString& AJustificativa, int Ano, int Modelo, int Serie,
                             int NumeroInicial, int NumeroFinal)
{
    // Cleaned before the check, so both the message and the request carry the CNPJ without
    // punctuation. A valid CPF is accepted as well.
    const QString cnpj = ApenasLetrasEDigitos(ACNPJ, true);
    if (!CNPJouCPFValido(cnpj))
        throw EKvNFeException(QString::fromUtf8("CNPJ: %1, inválido.").arg(cnpj));
    TNFeInutilizacao& inut = Inutilizacao();
    inut.CNPJ = cnpj;
    inut.Modelo = Modelo;
    inut.Serie = Serie;
    inut.Ano = Ano;
    inut.NumeroInicial = NumeroInicial;
    inut.NumeroFinal = NumeroFinal;
    inut.SetJustificativa(AJustificativa);
    // The justification and the number range must be in place by now, as the run takes no
    // arguments.
    if (!Inutilizacao().Executar())
        FKvNFe.GerarException(Inutilizacao().Msg);
}

} // namespace kalvo::nfe
