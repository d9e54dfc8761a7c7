#pragma once

// The one gateway of every fiscal document to its certificate, digests, XML signature,
// schema validation and the network. It keeps the certificate source and password, holds one
// back end of each kind chosen by the three library settings, and loads the certificate when
// something first needs it.

#include "dfe/crypto/KvDFeDadosCertificado.h"
#include "dfe/crypto/KvDFeSSLTipos.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QIODevice;

namespace kalvo {

class TDFeSSLCryptClass;
class TDFeSSLHttpClass;
class TDFeSSLXmlSignClass;

// Called before signing with a copy of the text; a handler that changes it has signed it.
using TDFeSSLAntesDeAssinar = std::function<void(QString& ConteudoXML, const QString& docElement,
    const QString& infElement, const QString& SignatureNode, const QString& SelectionNamespaces,
    const QString& IdSignature)>;

class TDFeSSL {
public:
    TDFeSSL();
    ~TDFeSSL();
    TDFeSSL(const TDFeSSL&) = delete;
    TDFeSSL& operator=(const TDFeSSL&) = delete;

    // Every certificate, proxy and password field empty, no libraries (the base back ends),
    // TimeOut 5000, SSLType LT_TLSv1_2, SSLDgst dgstSHA1, C14N 1.0, UseCertificateHTTP on.
    void Clear();

    TDFeSSLAntesDeAssinar AntesDeAssinar;

    // Certificate source: at most one is active, apart from a URL with its cache file.
    // Each change unloads a loaded certificate.
    QString URLPFX() const;
    void SetURLPFX(const QString& valor);       // non-empty: NumeroSerie and DadosPFX emptied
    QString ArquivoPFX() const;
    void SetArquivoPFX(const QString& valor);   // non-empty: NumeroSerie and DadosPFX emptied
    QByteArray DadosPFX() const;
    void SetDadosPFX(const QByteArray& valor);  // non-empty: the file, URL and serial emptied
    QString NumeroSerie() const;
    // Kept without blanks, upper-cased; non-empty: the file, bytes and URL emptied.
    void SetNumeroSerie(const QString& valor);
    QByteArray Senha() const;
    // Kept masked; the same password again changes nothing. A certificate on a token takes it
    // as its PIN.
    void SetSenha(const QByteArray& valor);
    // The PKCS#11 module of the tokens the serial number is looked for on; empty: p11-kit's
    // proxy (every module the system registered). A change unloads a token's certificate.
    QString ModuloPKCS11() const;
    void SetModuloPKCS11(const QString& valor);
    // The issuer of the token's certificate, as its data shows it; empty: any, unless two
    // tokens hold that serial from different authorities.
    QString EmissorDoToken() const;
    void SetEmissorDoToken(const QString& valor);

    QString NameSpaceURI() const;
    void SetNameSpaceURI(const QString& valor);

    QString ProxyHost() const;
    void SetProxyHost(const QString& valor);
    QString ProxyPort() const;
    void SetProxyPort(const QString& valor);
    QString ProxyUser() const;
    void SetProxyUser(const QString& valor);
    QString ProxyPass() const;
    void SetProxyPass(const QString& valor);

    // Back ends. Setting the current value does nothing. Every crypto choice but cryNone and
    // the refused cryCapicom gives the OpenSSL back end; every HTTP choice but httpNone the
    // HTTPS back end of this platform; xsLibXml2 the libxml2 signer, while xsXmlSec, xsMsXml and
    // xsMsXmlCapicom are refused. A refusal raises EKvDFeException and keeps the current choice
    // and back end. The stored choice stays the one asked for.
    TSSLCryptLib SSLCryptLib() const;
    void SetSSLCryptLib(TSSLCryptLib valor);
    TSSLHttpLib SSLHttpLib() const;
    void SetSSLHttpLib(TSSLHttpLib valor);
    TSSLXmlSignLib SSLXmlSignLib() const;
    void SetSSLXmlSignLib(TSSLXmlSignLib valor);

    TDFeSSLCryptClass& SSLCryptClass() const;
    TDFeSSLHttpClass& SSLHttpClass() const;
    TDFeSSLXmlSignClass& SSLXmlSignClass() const;

    TSSLType SSLType() const;
    void SetSSLType(TSSLType valor);
    int TimeOut() const;
    void SetTimeOut(int milissegundos);
    bool TimeOutPorThread() const;
    void SetTimeOutPorThread(bool valor);
    bool UseCertificateHTTP() const;
    void SetUseCertificateHTTP(bool valor);
    TSSLDgst SSLDgst() const;
    void SetSSLDgst(TSSLDgst valor);
    TSSLC14NMode SSLC14NMode() const;
    void SetSSLC14NMode(TSSLC14NMode valor);

    // Certificate.
    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    void DescarregarCertificado();
    bool CertificadoLido() const;
    // Each Cert... read loads the certificate first while its data has no serial number.
    QString CertNumeroSerie();
    QDateTime CertDataVenc();
    QString CertCertificadora();
    QString CertIssuerName();
    QString CertSubjectName();
    QString CertRazaoSocial();
    QString CertCNPJ();
    TSSLTipoCertificado CertTipo();
    const TDadosCertificado& DadosCertificado() const;
    const TListaCertificados& ListaCertificados() const;

    // The store: the certificates of the tokens (ListaCertificados), and the one chosen among
    // them by EscolherCertificado (an index into the list, or -1), which then becomes
    // NumeroSerie and is loaded; its serial number, or empty.
    void LerCertificadosStore();
    QString SelecionarCertificado();
    std::function<int(const TListaCertificados&)> EscolherCertificado;
    // Unloads; an empty text gives false; else the certificate of the Base64 DER text becomes
    // the loaded one (public key only).
    bool CarregarCertificadoPublico(const QString& DadosX509Base64);
    // Only when the document's and the certificate's numbers (letters and digits) both have
    // 14 characters: a document CNPJ the validator refuses raises "Erro CNPJ Documento: ...",
    // and different roots (first 8) raise "O CNPJ do Documento é diferente do CNPJ do
    // Certificado Digital". CPFs pass.
    void ValidarCNPJCertificado(const QString& CNPJDocumento);

    // Digests: of the bytes, or signed with the certificate's key. An empty input raises
    // "Stream vazio", a null device "Stream inválido".
    QByteArray CalcHash(const QByteArray& dados, TSSLDgst Digest, TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa,
                        bool Assina = false);
    QByteArray CalcHash(QIODevice* AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa,
                        bool Assina = false);
    QByteArray CalcHash(const QStringList& linhas, TSSLDgst Digest,
                        TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    QByteArray CalcHashArquivo(const QString& NomeArquivo, TSSLDgst Digest,
                               TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    // `Hash` binary; an empty one raises "Hash vazio".
    bool ValidarHash(const QByteArray& dados, TSSLDgst Digest, const QByteArray& Hash, bool Assinado = false);
    bool ValidarHash(QIODevice* AStream, TSSLDgst Digest, const QByteArray& Hash, bool Assinado = false);
    // HMAC (RFC 2104) with the digest's own block size; bytes.
    static QByteArray CalcHMAC(const QByteArray& BinaryString, const QByteArray& AKey, TSSLDgst Digest);

    // XML: signing (through AntesDeAssinar when it signs), schema validation (an empty name
    // raises "Arquivo de Schema não especificado", a missing file "Arquivo \r\n<name>\r\nNão
    // encontrado") and the signature check.
    QString Assinar(const QString& ConteudoXML, const QString& docElement, const QString& infElement,
                    const QString& SignatureNode = {}, const QString& SelectionNamespaces = {},
                    const QString& IdSignature = {}, const QString& IdAttr = {}, const QString& IdSignatureValue = {});
    bool Validar(const QString& ConteudoXML, const QString& ArqSchema, QString& MsgErro);
    bool VerificarAssinatura(const QString& ConteudoXML, QString& MsgErro, const QString& infElement = {},
                             const QString& SignatureNode = {}, const QString& SelectionNamespaces = {},
                             const QString& IdSignature = {}, const QString& IdAttr = {});

    // Network. The trusted roots of the servers (PEM file); empty takes the system's bundle,
    // which holds no ICP-Brasil root.
    QString ArquivoCA() const;
    void SetArquivoCA(const QString& valor);
    // One SOAP exchange, under the facade's lock (one at a time per facade): a POST of the
    // text (a GET when empty) with the client certificate when UseCertificateHTTP; the answer
    // as text. Any failure, and with AValidateReturnCode a status outside 200 to 202, raises
    // "Erro Interno: <code>\r\nErro HTTP: <status>\r\nURL: <url>\r\n<error text>\r\n<body>"
    // (EKvDFeExceptionTimeOut for the time-out code 10060).
    QString Enviar(const QString& ConteudoXML, const QString& AURL, const QString& ASoapAction,
                   const QString& AMimeType = {}, const QString& AAuthorizationHeader = {},
                   bool AValidateReturnCode = true);
    // Plain exchanges without the lock or the status check; the answer's bytes.
    QByteArray HTTPGet(const QString& AURL);
    QByteArray HTTPPost(const QByteArray& ADataToSend, const QString& AURL);
    void HTTPMethod(const QString& AMethod, const QString& AURL);

    // Codes of the last exchange.
    int HTTPResultCode() const;
    int InternalErrorCode() const;

private:
    const TDadosCertificado& DadosCarregados();
    // A source changed: when it is filled the flagged other sources are emptied; a loaded
    // certificate is unloaded either way.
    void FonteMudou(bool preenchida, int esvaziar);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
