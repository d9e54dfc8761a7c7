/*
 * Adapts the shared service steps to a batch whose first note decides version, model and state,
 * with the configuration standing in when no note is loaded. PrepararServico fixes the version
 * that DefinirURLDoLote later uses to pick the layout and the endpoint, so it has to run first.
 * The two remaining helpers match an answer to its note and compare digests.
 */
#include "nfe/services/KvNFeWebServiceLote.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/codes/dfeConversao.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeException.h"
#include "nfe/model/KvNFeLayOut.h"
#include "nfe/model/KvNFeVersao.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"

namespace kalvo::nfe {

TNFeWebServiceLote::TNFeWebServiceLote(TKvNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais)
{
}

void TNFeWebServiceLote::PrepararServico()
{
    bool ok = false;
    // The notes after the first are not consulted, so a batch is expected to hold a single
    // version.
    FVersaoDF = FNotasFiscais.Count() > 0 ? NumeroParaVersaoDF(ok, FNotasFiscais.Items(0).NFe().infNFe.Versao)
                                          : FPConfiguracoesNFe.Geral().VersaoDF();
    TNFeWebService::PrepararServico();
    // The inherited step judged the header by the configured version; this redoes it by the
    // batch's. With 4.00 configured and a 3.10 note, the header just cleared comes back from the
    // saved copy.
    if (FVersaoDF < TVersaoDF::ve400)
        HeaderElement = HeaderElementAnterior();
    else
        HeaderElement.clear();
}

void TNFeWebServiceLote::DefinirURLDoLote(TLayOut AAutorizacao, TLayOut ARecepcao, bool SemIEVaiAoSVRS)
{
    VersaoServico.clear();
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    TModeloDF modelo = FPConfiguracoesNFe.Geral().ModeloDF();
    int uf = FPConfiguracoesNFe.WebServices().UFCodigo();
    const TKvTipoAmbiente ambiente = FPConfiguracoesNFe.WebServices().Ambiente;
    const TNFe* primeira = FNotasFiscais.Count() > 0 ? &FNotasFiscais.Items(0).NFe() : nullptr;
    if (primeira) {
        bool ok = false;
        modelo = CodigoParaModeloDF(ok, QString::number(primeira->Ide.modelo));
        uf = primeira->Ide.cUF;
        // Stops before any endpoint is looked up, so a test note cannot go to the production
        // address or the reverse.
        if (primeira->Ide.tpAmb != ambiente)
            throw EKvNFeException(QString::fromUtf8("Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                                                    "(Configuracoes.WebServices.Ambiente)"));
    }
    FTpAmb = ambiente;
    // Must precede the lookup below, which derives the service name from FPLayout.
    FPLayout = TKvNFe::EhAutorizacao(FVersaoDF, modelo, uf) ? AAutorizacao : ARecepcao;

    QString secao;
    // The contingency comes from the configuration, not from the note's own emission type.
    switch (FPConfiguracoesNFe.Geral().FormaEmissao) {
    case TKvTipoEmissao::teSVCAN:
        secao = QStringLiteral("SVC-AN");
        break;
    case TKvTipoEmissao::teSVCRS:
        secao = QStringLiteral("SVC-RS");
        break;
    default:
        secao = dfeConversao::CodigoUFParaSigla(uf);
        break;
    }
    // Placed after the switch, so it replaces even an SVC section.
    if (SemIEVaiAoSVRS && primeira && primeira->Emit.IE.trimmed().isEmpty())
        secao = QStringLiteral("SVRS");

    // Starts as the batch version and is passed to the lookup, whose resulting value becomes
    // VersaoServico.
    double versao = VersaoDFParaNumero(FVersaoDF);
    // The cast reaches the base component's lookup, which takes the prefix, section and
    // environment explicitly.
    static_cast<TKvDFe&>(FPKvNFe).LerServicoDeParams(ModeloDFParaPrefixo(modelo), secao, FTpAmb,
                                                     LayOutParaServico(FPLayout), versao, URL, Servico, SoapAction);
    VersaoServico = QString::number(versao, 'f', 2);
}

// The pointer refers to an element of the list, which keeps ownership.
NotaFiscal* TNFeWebServiceLote::NotaDaChave(const QString& AChave) const
{
    const QString chave = RemoverPrefixoChaveAcesso(AChave.trimmed());
    // Without this exit an empty key would match a note whose NumID is empty.
    if (chave.isEmpty())
        return nullptr;
    for (int i = 0; i < FNotasFiscais.Count(); ++i)
        if (FNotasFiscais.Items(i).NumID() == chave)
            return &FNotasFiscais.Items(i);
    return nullptr;
}

// Compares exactly, case included, as Base64 text requires. An empty digest, or the option
// switched off, skips the check.
void TNFeWebServiceLote::ConferirDigest(const NotaFiscal& ANota, const QString& AdigVal) const
{
    if (FPConfiguracoesNFe.Geral().ValidarDigest && !AdigVal.isEmpty() && AdigVal != ANota.NFe().signature.DigestValue)
        throw EKvNFeException(QString::fromUtf8("DigestValue do documento %1 não confere.").arg(ANota.NumID()));
}

} // namespace kalvo::nfe
