#pragma once

// The one gateway of every fiscal document to its certificate, digests, XML signature,
// schema validation and the network. It keeps the certificate source and password, holds one
// back end of each kind chosen by the three library settings, and loads the certificate when
// something first needs it.

#include "dfe/KvDFeDadosCertificado.h"
#include "dfe/KvDFeSSLTipos.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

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
    // Kept masked; the same password again changes nothing.
    void SetSenha(const QByteArray& valor);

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
