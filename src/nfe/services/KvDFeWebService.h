#pragma once

// The base of every fiscal web-service exchange: the order of one exchange, the SOAP 1.2
// envelope, the saved request and answer files, the certificate check and the transport.

#include <QDateTime>
#include <QString>
#include <exception>
#include <functional>

namespace kalvo {

class TKvDFe;
class TConfiguracoes;
class TKvXmlWriterOptions;
class TTimeZoneConf;

class TDFeWebService {
public:
    explicit TDFeWebService(TKvDFe* AOwner);
    virtual ~TDFeWebService();
    TDFeWebService(const TDFeWebService&) = delete;
    TDFeWebService& operator=(const TDFeWebService&) = delete;

    virtual void Clear();
    // One exchange; what TratarResposta gave.
    virtual bool Executar();

    QString SoapVersion = QStringLiteral("soap12");
    QString SoapEnvelopeAtributtes;
    QString HeaderElement = QStringLiteral("nfeCabecMsg");
    QString BodyElement = QStringLiteral("nfeDadosMsg");
    QString CabMsg, DadosMsg, EnvelopeSoap, RetornoWS, RetWS, Msg;
    QString URL, VersaoServico, Servico, SoapAction, MimeType, AuthorizationHeader;
    QString ArqEnv, ArqResp;
    bool ValidateReturnCode = true;

    // The local clock, replaceable by tests; the file prefix and the expiry check read it.
    std::function<QDateTime()> Agora = [] { return QDateTime::currentDateTime(); };

protected:
    virtual QString NomeClasse() const = 0;
    virtual void RegistrarLog(const QString& Msg, bool Exibir = false);
    virtual void LevantarErro(const QString& Msg, const std::exception* E = nullptr);
    virtual void PrepararServico();
    virtual void DefinirServicoEAction();
    virtual void DefinirURL();
    virtual void DefinirDadosMsg();
    virtual void MontarEnvelopeSoap();
    virtual void GravarArquivosEnvio();
    virtual void TransmitirEnvelope();
    virtual bool TratarResposta();
    virtual void GravarArquivosResposta();
    virtual void EncerrarServico() {}
    virtual void ConferirRetornoWS();
    virtual QString GetPrefixoWsdl() const;
    virtual QString MontarMsgRetorno() { return {}; }
    virtual QString MontarMsgErro() { return {}; }
    virtual QString MontarCabecalhoSoap();
    virtual QString GerarVersaoDadosSoap();
    virtual QString MontarUFSoap();
    virtual QString PrefixoNomeArquivo();
    // DadosMsg := the XML signed with the component's certificate; a failure raises the text,
    // a line break when it is not empty, and the signer's message.
    virtual void AssinarDadosMsg(const QString& AXML, const QString& docElement, const QString& infElement,
                                 const QString& SignatureNode, const QString& SelectionNamespaces,
                                 const QString& IdSignature, const QString& MsgErro);
    // For services that write their request with an XML writer: the general and web-service
    // settings that shape the text, and the configured time zone.
    void CopiarOpcoesXml(TKvXmlWriterOptions& AOpcoes, TTimeZoneConf& ATimeZone) const;

    TKvDFe* FPDFeOwner;
    TConfiguracoes* FPConfiguracoes;

private:
    // The HTTP status of the last transmission, whichever way it went.
    int FHTTPResultCode = 0;
    void Gravar(const QString& Stem, const QString& Dados, const QString& Soap, bool EhResposta);
};

} // namespace kalvo
