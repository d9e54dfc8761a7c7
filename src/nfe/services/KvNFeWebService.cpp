/*
 * Supplies the steps shared by the NF-e services around one exchange. PrepararServico saves the
 * SSL type and header element and publishes the status, DefinirURL looks up the endpoint for the
 * current layout, and EncerrarServico puts the transport back and returns the component to idle.
 * The SSL settings belong to the owning component, so what a service changes there outlives it
 * unless restored.
 */
#include "nfe/services/KvNFeWebService.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "nfe/model/KvNFeVersao.h"
#include "nfe/services/KvNFe.h"

#include <QRegularExpression>

namespace kalvo::nfe {

// The order of `Nomes` decides, not the position in the text. An element that is present but empty
// ends the search with an empty result, just like no match.
QString ConteudoDoPrimeiroElemento(const QString& Xml, const QStringList& Nomes)
{
    for (const QString& nome : Nomes) {
        const QString n = QRegularExpression::escape(nome);
        // The greedy middle part runs to the last closing tag of that name, so nested elements of
        // the same name stay inside the content.
        const QRegularExpression re(QStringLiteral("<(?:[\\w.-]+:)?%1(?:\\s[^>]*)?>(.*)</(?:[\\w.-]+:)?%1\\s*>").arg(n),
                                    QRegularExpression::DotMatchesEverythingOption);
        const auto m = re.match(Xml);
        if (m.hasMatch())
            return m.captured(1).trimmed();
    }
    return {};
}

TNFeWebService::TNFeWebService(TKvNFe& AOwner)
    : TDFeWebService(&AOwner), FPKvNFe(AOwner), FPConfiguracoesNFe(AOwner.Configuracoes())
{
}

void TNFeWebService::Clear()
{
    TDFeWebService::Clear();
    FPStatus = TStatusKvNFe::stIdle;
    FPKvNFe.SSLRef().SetUseCertificateHTTP(true);
}

TModeloDF TNFeWebService::ModeloPelaChave(const QString& AChave) const
{
    const QString chave = AChave.trimmed();
    if (!chave.isEmpty()) {
        const QString digitos = ExtrairModeloChaveAcesso(chave);
        if (digitos == QLatin1String("55") || digitos == QLatin1String("65")) {
            bool ok = false;
            return CodigoParaModeloDF(ok, digitos);
        }
    }
    return FPConfiguracoesNFe.Geral().ModeloDF();
}

void TNFeWebService::PrepararServico()
{
    TDFeWebService::PrepararServico();
    // Saved before anything is altered; RestaurarTransporte relies on these two values.
    FOldSSLType = FPKvNFe.SSLRef().SSLType();
    FOldHeaderElement = HeaderElement;
    if (FPConfiguracoesNFe.Geral().VersaoDF() == TVersaoDF::ve400)
        HeaderElement.clear();
    FPKvNFe.SetStatus(FPStatus);
}

void TNFeWebService::DefinirURL()
{
    VersaoServico.clear();
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    double versao = 0;
    FPKvNFe.LerServicoDeParams(FPLayout, versao, URL, Servico, SoapAction);
    // Two fixed decimals, so 4 is written as "4.00".
    VersaoServico = QString::number(versao, 'f', 2);
}

QString TNFeWebService::GerarVersaoDadosSoap()
{
    // Covers a call made before the endpoint lookup has filled in the version.
    if (VersaoServico.isEmpty())
        VersaoServico = FPKvNFe.LerVersaoDeParams(FPLayout);
    return QStringLiteral("<versaoDados>") + VersaoServico + QStringLiteral("</versaoDados>");
}

void TNFeWebService::RestaurarTransporte()
{
    FPKvNFe.SSLRef().SetSSLType(FOldSSLType);
    // An empty saved header is not written back, so the current one stays.
    if (!FOldHeaderElement.isEmpty())
        HeaderElement = FOldHeaderElement;
}

void TNFeWebService::EncerrarServico()
{
    RestaurarTransporte();
    FPKvNFe.SetStatus(TStatusKvNFe::stIdle);
}

void TNFeWebService::ServicoEActionPadrao(const QString& Operacao, const QString& Metodo)
{
    // Servico has to be settled first because the default SoapAction is built from it.
    if (Servico.isEmpty())
        Servico = GetPrefixoWsdl() + Operacao;
    if (SoapAction.isEmpty())
        SoapAction = Servico + Metodo;
}

} // namespace kalvo::nfe
