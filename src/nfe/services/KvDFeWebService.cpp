/*
 * Runs one SOAP exchange as a fixed sequence whose steps a concrete service overrides. Executar
 * prepares the address and action, has DadosMsg filled, wraps it into EnvelopeSoap, saves the
 * request, transmits, and hands the answer to TratarResposta. The steps talk to each other through
 * the object's string members, so their order matters: the envelope needs Servico and DadosMsg,
 * and the answer handling needs RetornoWS. The owner supplies the configuration, the transport,
 * the callbacks and the file saving.
 */
#include "nfe/services/KvDFeWebService.h"

#include "dfe/codes/KvDFeException.h"
#include "base/Excecoes.h"
#include "dfe/transport/KvDFe.h"
#include "dfe/xml/KvXmlDocument.h"
#include "dfe/xml/KvXmlWriter.h"
#include "nfe/services/KvNFeRetornoXml.h"

namespace kalvo {

namespace {
// A plain text search, for the signature element with or without a namespace prefix. It decides
// whether the envelope may get an XML declaration and which flag the saved files carry.
bool TemAssinatura(const QString& xml)
{
    return xml.contains(QLatin1String("<Signature")) || xml.contains(QLatin1String(":Signature"));
}
} // namespace

// FPConfiguracoes points into the owner, so the owner must outlive this object. A null owner
// leaves both pointers null; transmission and signing need an owner.
TDFeWebService::TDFeWebService(TKvDFe* AOwner)
    : SoapEnvelopeAtributtes(QStringLiteral("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                                            "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"")),
      FPDFeOwner(AOwner), FPConfiguracoes(AOwner ? &AOwner->Configuracoes() : nullptr)
{
    TDFeWebService::Clear();
}

TDFeWebService::~TDFeWebService() = default;

// Resets only the message and answer texts. URL, Servico, SoapAction, EnvelopeSoap and the file
// stems survive, so a service can be configured before Executar.
void TDFeWebService::Clear()
{
    DadosMsg.clear();
    RetornoWS.clear();
    RetWS.clear();
    Msg.clear();
}

void TDFeWebService::RegistrarLog(const QString& AMsg, bool)
{
    // No message box in this system: an unhandled log line just stays unshown.
    if (AMsg.isEmpty() || !FPDFeOwner)
        return;
    bool tratado = false;
    FPDFeOwner->FazerLog(AMsg, tratado);
}

// With an owner, its GerarException decides how the error is raised; if that call returns, so does
// this one, which is why the methods below still return a value after it. Without an owner it
// throws directly, adding E's message on a second line.
void TDFeWebService::LevantarErro(const QString& AMsg, const std::exception* E)
{
    if (FPDFeOwner) {
        FPDFeOwner->GerarException(AMsg, E);
        return;
    }
    throw EKvDFeException(E ? AMsg + QStringLiteral("\r\n") + MensagemDaExcecao(*E) : AMsg);
}

// Clear comes first so that it cannot wipe what the two hooks set. Each value is checked right
// after the hook that supplies it, so the error names the step that failed.
void TDFeWebService::PrepararServico()
{
    Clear();
    DefinirURL();
    if (URL.isEmpty())
        LevantarErro(QString::fromUtf8("URL não definida para: ") + NomeClasse());
    DefinirServicoEAction();
    if (Servico.isEmpty())
        LevantarErro(QString::fromUtf8("Servico não definido para: ") + NomeClasse());
    if (SoapAction.isEmpty())
        LevantarErro(QString::fromUtf8("SoapAction não definido para: ") + NomeClasse());
    // An asterisk is how a service declares that it has no SOAP action: it passes the empty check
    // above and is then sent as empty.
    if (SoapAction == QLatin1String("*"))
        SoapAction.clear();
}

// This and the next four methods only raise an error naming the concrete class. A service must
// override each one its exchange reaches.
void TDFeWebService::DefinirURL()
{
    LevantarErro(QString::fromUtf8("DefinirURL não implementado para: ") + NomeClasse());
}

void TDFeWebService::DefinirServicoEAction()
{
    Servico.clear();
    SoapAction.clear();
    LevantarErro(QString::fromUtf8("DefinirServicoEAction não implementado para: ") + NomeClasse());
}

void TDFeWebService::DefinirDadosMsg()
{
    DadosMsg.clear();
    LevantarErro(QString::fromUtf8("DefinirDadosMsg não implementado para: ") + NomeClasse());
}

bool TDFeWebService::TratarResposta()
{
    LevantarErro(QString::fromUtf8("TratarResposta não implementado para: ") + NomeClasse());
    return false;
}

QString TDFeWebService::GerarVersaoDadosSoap()
{
    LevantarErro(QString::fromUtf8("GerarVersaoDadosSoap não implementado para: ") + NomeClasse());
    return {};
}

QString TDFeWebService::MontarCabecalhoSoap() { return MontarUFSoap() + GerarVersaoDadosSoap(); }

QString TDFeWebService::MontarUFSoap()
{
    return QStringLiteral("<cUF>%1</cUF>").arg(FPConfiguracoes ? FPConfiguracoes->WebServices().UFCodigo() : 0);
}

// Gives, for example, 20240131142305. Gravar reads it once per call, so a data file and its SOAP
// file share the prefix, while the request and answer prefixes differ once the second changes.
QString TDFeWebService::PrefixoNomeArquivo() { return Agora().toString(QStringLiteral("yyyyMMddHHmmss")); }

void TDFeWebService::AssinarDadosMsg(const QString& AXML, const QString& docElement, const QString& infElement,
                                     const QString& SignatureNode, const QString& SelectionNamespaces,
                                     const QString& IdSignature, const QString& MsgErro)
{
    // DadosMsg is assigned only after Assinar returns, so a failed signature leaves its earlier
    // content in place.
    try {
        DadosMsg = FPDFeOwner->SSLRef().Assinar(AXML, docElement, infElement, SignatureNode, SelectionNamespaces,
                                                IdSignature);
    } catch (const std::exception& e) {
        LevantarErro(MsgErro, &e);
    }
}

void TDFeWebService::CopiarOpcoesXml(TKvXmlWriterOptions& AOpcoes, TTimeZoneConf& ATimeZone) const
{
    // Without a configuration the caller's options and time zone stay as they were passed in.
    if (!FPConfiguracoes)
        return;
    AOpcoes.FormatoAlerta = FPConfiguracoes->Geral().FormatoAlerta();
    AOpcoes.RetirarAcentos = FPConfiguracoes->Geral().RetirarAcentos;
    AOpcoes.RetirarEspacos = FPConfiguracoes->Geral().RetirarEspacos;
    AOpcoes.IdentarXML = FPConfiguracoes->Geral().IdentarXML;
    AOpcoes.QuebraLinha = FPConfiguracoes->WebServices().QuebradeLinha;
    ATimeZone.Assign(FPConfiguracoes->WebServices().TimeZoneConf);
}

QString TDFeWebService::GetPrefixoWsdl() const
{
    return (FPDFeOwner ? FPDFeOwner->GetNameSpaceURI() : QString()) + QStringLiteral("/wsdl/");
}

// TransmitirEnvelope leaves RetWS empty and fills RetornoWS, so the answer must be extracted into
// RetWS before this check. When nothing was extracted, the raw answer goes into the error text to
// show what the server sent.
void TDFeWebService::ConferirRetornoWS()
{
    if (RetWS.isEmpty()) {
        QString texto = QString::fromUtf8("Erro ao obter resposta do webservice.");
        if (!RetornoWS.isEmpty())
            texto += QStringLiteral("\r\n") + RetornoWS;
        throw EKvDFeException(texto);
    }
    // An answer cut short, or that is no XML, stops here: no reader takes the part of it that
    // parses for the whole.
    try {
        // The parsed document is discarded; parsing only proves that the text is complete XML.
        TKvXmlDocument doc;
        doc.LoadFromXml(nfe::TrocarEntidadesHtml(RetWS));
    } catch (const EKvXmlException& e) {
        throw EKvDFeException(QString::fromUtf8("A resposta do webservice não pôde ser lida. ") + e.mensagem());
    }
}

// Servico becomes the default namespace of both the header and the body element. DadosMsg goes in
// unescaped, so it must already be well-formed XML without a declaration of its own.
void TDFeWebService::MontarEnvelopeSoap()
{
    const QString& s = SoapVersion;
    QString env = QLatin1Char('<') + s + QStringLiteral(":Envelope ") + SoapEnvelopeAtributtes + QLatin1Char('>');
    // An empty HeaderElement leaves out the whole Header, and MontarCabecalhoSoap is then not
    // called.
    if (!HeaderElement.isEmpty())
        env += QLatin1Char('<') + s + QStringLiteral(":Header><") + HeaderElement + QStringLiteral(" xmlns=\"") +
               Servico + QStringLiteral("\">") + MontarCabecalhoSoap() + QStringLiteral("</") + HeaderElement +
               QStringLiteral("></") + s + QStringLiteral(":Header>");
    env += QLatin1Char('<') + s + QStringLiteral(":Body><") + BodyElement + QStringLiteral(" xmlns=\"") + Servico +
           QStringLiteral("\">") + DadosMsg + QStringLiteral("</") + BodyElement + QStringLiteral("></") + s +
           QStringLiteral(":Body></") + s + QStringLiteral(":Envelope>");
    EnvelopeSoap = env;
}

// Two independent settings choose the files: a stem of "ped" gives prefix-ped.xml with the bare
// data and prefix-ped-soap.xml with the envelope. An empty stem turns off both.
void TDFeWebService::Gravar(const QString& Stem, const QString& Dados, const QString& Soap, bool EhResposta)
{
    if (Stem.isEmpty() || !FPDFeOwner || !FPConfiguracoes)
        return;
    const QString prefixo = PrefixoNomeArquivo();
    if (FPConfiguracoes->Geral().Salvar)
        FPDFeOwner->Gravar(prefixo + QLatin1Char('-') + Stem + QStringLiteral(".xml"), Dados, {},
                           EhResposta || TemAssinatura(Dados));
    if (FPConfiguracoes->WebServices().Salvar)
        FPDFeOwner->Gravar(prefixo + QLatin1Char('-') + Stem + QStringLiteral("-soap.xml"), Soap, {},
                           EhResposta || TemAssinatura(Soap));
}

void TDFeWebService::GravarArquivosEnvio() { Gravar(ArqEnv, DadosMsg, EnvelopeSoap, false); }

void TDFeWebService::GravarArquivosResposta() { Gravar(ArqResp, RetWS, RetornoWS, true); }

void TDFeWebService::TransmitirEnvelope()
{
    RetWS.clear();
    RetornoWS.clear();
    TDFeSSL& ssl = FPDFeOwner->SSLRef();
    const TCertificadosConf& cert = FPConfiguracoes->Certificados();
    const bool temCertificado =
        !cert.NumeroSerie().isEmpty() || !cert.DadosPFX().isEmpty() || !cert.ArquivoPFX().isEmpty();
    // The expiry is checked only when a certificate is configured; an invalid date from the
    // transport does not block the sending.
    if (temCertificado && cert.VerificarValidade) {
        const QDateTime venc = ssl.CertDataVenc();
        if (venc.isValid() && Agora() > venc)
            throw EKvDFeException(QString::fromUtf8("Data de Validade do Certificado já expirou: ") +
                                  venc.toString(QStringLiteral("dd/MM/yyyy")));
    }
    // The declaration is added to this copy only; EnvelopeSoap, which is saved and given to
    // OnTransmitted, stays without it. A signed envelope is sent exactly as built.
    QString envio = EnvelopeSoap;
    if ((MimeType.isEmpty() || MimeType.contains(QLatin1String("xml"), Qt::CaseInsensitive)) && !envio.isEmpty() &&
        !TemAssinatura(envio) && !envio.startsWith(QLatin1String("<?xml")))
        envio = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + envio;

    // Each pass is one attempt and starts with empty answers and zeroed codes. There is no retry
    // limit here: the loop repeats for as long as OnTransmitError asks for it.
    for (;;) {
        RetWS.clear();
        RetornoWS.clear();
        int http = 0, interno = 0;
        FHTTPResultCode = 0;
        try {
            // When set, OnTransmit replaces the built-in transport and reports through its last
            // three arguments. A nonzero internal code is turned into an exception, so both routes
            // fail into the same handler.
            if (FPDFeOwner->OnTransmit) {
                QByteArray resposta;
                FPDFeOwner->OnTransmit(envio.toUtf8(), URL, SoapAction, MimeType, resposta, http, interno);
                RetornoWS = QString::fromUtf8(resposta);
                FHTTPResultCode = http;
                if (interno != 0)
                    throw EKvDFeException(QStringLiteral("Erro ao Transmitir"));
            } else {
                // The codes are fetched before rethrowing because the outer handler passes them to
                // OnTransmitError and tests the internal one.
                try {
                    RetornoWS = ssl.Enviar(envio, URL, SoapAction, MimeType, AuthorizationHeader, ValidateReturnCode);
                    FHTTPResultCode = ssl.HTTPResultCode();
                } catch (...) {
                    http = ssl.HTTPResultCode();
                    interno = ssl.InternalErrorCode();
                    throw;
                }
            }
            return;
        } catch (const std::exception& e) {
            // A retry takes precedence over tratado. A handled error returns normally with an
            // empty RetornoWS, so Executar goes on to TratarResposta, which must cope with that.
            bool retentar = false, tratado = false;
            if (FPDFeOwner->OnTransmitError)
                FPDFeOwner->OnTransmitError(http, interno, URL, envio, SoapAction, retentar, tratado);
            if (retentar)
                continue;
            if (tratado) {
                RetornoWS.clear();
                return;
            }
            if (interno == 10060) {
                RegistrarLog(MensagemDaExcecao(e));
                throw EKvDFeExceptionTimeOut(QStringLiteral("Connection Time Out"));
            }
            throw;
        }
    }
}

bool TDFeWebService::Executar()
{
    RegistrarLog(QStringLiteral("Inicio ") + NomeClasse());
    PrepararServico();
    bool resultado = false;
    // Runs EncerrarServico on every way out from here, exceptions included, but not when
    // PrepararServico fails. EncerrarServico must not throw, since it is called from a destructor.
    struct Encerrar {
        TDFeWebService* s;
        ~Encerrar() { s->EncerrarServico(); }
    } encerrar{this};

    // These three steps run outside the try below, so their errors reach the caller without the
    // ERRO log line.
    DefinirDadosMsg();
    MontarEnvelopeSoap();
    GravarArquivosEnvio();
    try {
        TransmitirEnvelope();
        // The inner try makes sure that an answer which could not be handled is still logged and
        // saved before the error moves on. A failed transmission skips this, having no answer to
        // save.
        try {
            resultado = TratarResposta();
            if (FPDFeOwner->OnTransmitted)
                FPDFeOwner->OnTransmitted(EnvelopeSoap.toLatin1(), FHTTPResultCode);
        } catch (...) {
            RegistrarLog(MontarMsgRetorno(), true);
            GravarArquivosResposta();
            throw;
        }
        RegistrarLog(MontarMsgRetorno(), true);
        GravarArquivosResposta();
    } catch (const EKvDFeException& e) {
        // A log handler that sets tratado swallows the error, and Executar then returns the result
        // reached so far, which is false unless TratarResposta had already given true.
        bool tratado = false;
        FPDFeOwner->FazerLog(QStringLiteral("ERRO: ") + MensagemDaExcecao(e), tratado);
        if (!tratado)
            throw;
    } catch (const std::exception& e) {
        LevantarErro(MontarMsgErro(), &e);
    }
    return resultado;
}

} // namespace kalvo
