/*
 * Builds the configuration on first request, seeds the certificate and transport facade from it,
 * and routes failures through the log event. The facade exists from construction, but holds none
 * of these settings until Configuracoes has run once. GerarException relies on FazerLog's answer
 * to choose between returning and throwing.
 */
#include "dfe/transport/KvDFe.h"
#include "dfe/transport/KvDFeInterno.h"

#include "base/Excecoes.h"
#include "base/IniFile.h"
#include "base/Programa.h"
#include "dfe/codes/KvDFeException.h"

namespace kalvo {

TKvDFe::TKvDFe() : FSSL(std::make_unique<TDFeSSL>()), FPIniParams(std::make_unique<TIniFile>()) {}

TKvDFe::~TKvDFe() = default;

std::unique_ptr<TConfiguracoes> TKvDFe::CriarConfiguracoes()
{
    return std::make_unique<TConfiguracoes>(this);
}

TConfiguracoes& TKvDFe::Configuracoes()
{
    if (FPConfiguracoes)
        return *FPConfiguracoes;
    // Creation waits until here because a virtual call in the constructor would not reach a
    // derived class's CriarConfiguracoes or GetNameSpaceURI.
    FPConfiguracoes = CriarConfiguracoes();
    TConfiguracoes& c = *FPConfiguracoes;
    // The facade starts as a mirror of the configuration; the setters keep it so afterwards.
    TDFeSSL& s = *FSSL;
    s.SetURLPFX(c.Certificados().URLPFX());
    s.SetArquivoPFX(c.Certificados().ArquivoPFX());
    s.SetDadosPFX(c.Certificados().DadosPFX());
    s.SetNameSpaceURI(GetNameSpaceURI());
    s.SetNumeroSerie(c.Certificados().NumeroSerie());
    s.SetSenha(c.Certificados().Senha());
    s.SetModuloPKCS11(c.Certificados().ModuloPKCS11());
    s.SetProxyHost(c.WebServices().ProxyHost());
    s.SetProxyPort(c.WebServices().ProxyPort());
    s.SetProxyUser(c.WebServices().ProxyUser());
    s.SetProxyPass(c.WebServices().ProxyPass());
    s.SetTimeOut(c.WebServices().TimeOut());
    s.SetTimeOutPorThread(c.WebServices().TimeOutPorThread());
    s.SetSSLType(c.WebServices().SSLType());
    s.SetSSLCryptLib(c.Geral().SSLCryptLib());
    s.SetSSLHttpLib(c.Geral().SSLHttpLib());
    s.SetSSLXmlSignLib(c.Geral().SSLXmlSignLib());
    return c;
}

// Log and failures.

void TKvDFe::FazerLog(const QString& Msg, bool& Tratado)
{
    // Cleared first, so with no handler or an empty message the caller sees the failure as
    // unhandled.
    Tratado = false;
    if (!Msg.isEmpty() && OnGerarLog)
        OnGerarLog(Msg, Tratado);
}

void TKvDFe::GerarException(const QString& Msg, const std::exception* E)
{
    QString texto = Msg;
    if (E) {
        const QString mensagemE = MensagemDaExcecao(*E);
        // "A" with an exception saying "B" gives both, one per line; an empty Msg leaves just "B".
        texto = Msg.isEmpty() ? mensagemE : Msg + CRLF + mensagemE;
    }
    bool tratado = false;
    FazerLog(QStringLiteral("ERRO: ") + texto, tratado);
    // A handled failure returns normally, so code after a call to this method can still run.
    if (!tratado)
        throw EKvDFeException(texto);
}

} // namespace kalvo
