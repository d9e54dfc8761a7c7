#pragma once

// The three exchangeable back ends of the certificate, signing and transport facade. These
// bases answer every service they do not offer with a message naming the operation and the
// class; the facade holds one of each at all times.

#include "dfe/crypto/KvDFeDadosCertificado.h"
#include "dfe/crypto/KvDFeSSLTipos.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kalvo {

class TDFeSSL;

// Certificates, digests and signatures.
class TDFeSSLCryptClass {
public:
    explicit TDFeSSLCryptClass(TDFeSSL& ADFeSSL);
    virtual ~TDFeSSLCryptClass();
    TDFeSSLCryptClass(const TDFeSSLCryptClass&) = delete;
    TDFeSSLCryptClass& operator=(const TDFeSSLCryptClass&) = delete;

    virtual QString NomeDaClasse() const { return QStringLiteral("TDFeSSLCryptClass"); }

    // Unloads, then loads from the facade's source by precedence: URLPFX, DadosPFX,
    // ArquivoPFX, NumeroSerie; none raises "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não
    // especificados !".
    void CarregarCertificado();
    virtual void DescarregarCertificado();
    virtual void Clear();
    bool CertificadoLido() const { return FpCertificadoLido; }

    const TDadosCertificado& DadosCertificado() const { return FpDadosCertificado; }
    const TListaCertificados& ListaCertificados() const { return FpListaCertificados; }

    // The PFX bytes of the loaded certificate: the facade's DadosPFX in the base.
    virtual QByteArray CertPFXData() const;
    virtual QString Versao() const { return {}; }

    // The digest of the bytes, or with `Assina` their RSA signature with the certificate's key.
    virtual QByteArray CalcHash(const QByteArray& dados, TSSLDgst digest, bool assina);
    virtual bool ValidarHash(const QByteArray& dados, TSSLDgst digest, const QByteArray& hash, bool assinado);
    // The serial number of a certificate chosen from the store.
    virtual QString SelecionarCertificado();
    virtual void LerCertificadosStore();
    virtual bool CarregarCertificadoPublico(const QString& DadosX509Base64);

protected:
    virtual void CarregarCertificadoDeArquivoPFX();
    virtual void CarregarCertificadoDeURLPFX();
    virtual void CarregarCertificadoDeDadosPFX();
    virtual void CarregarCertificadoDeNumeroSerie();
    virtual void LerDadosCertificadoCarregado() {}

    // Raises `"<operation>" não suportado em: <class>` (or "não implementado em").
    [[noreturn]] void NaoSuportado(const char* operacao) const;
    [[noreturn]] void NaoImplementado(const char* operacao) const;

    // The PFX bytes a load reads: those of a certificate fetched by URL (or its cache), else
    // the facade's DadosPFX.
    QByteArray DadosPFXParaCarregar() const;

    TDFeSSL& FpDFeSSL;
    QByteArray FpDadosPFXCarregados;
    TDadosCertificado FpDadosCertificado;
    TListaCertificados FpListaCertificados;
    bool FpCertificadoLido = false;
};

// One HTTPS exchange at a time.
class TDFeSSLHttpClass {
public:
    explicit TDFeSSLHttpClass(TDFeSSL& ADFeSSL);
    virtual ~TDFeSSLHttpClass();
    TDFeSSLHttpClass(const TDFeSSLHttpClass&) = delete;
    TDFeSSLHttpClass& operator=(const TDFeSSLHttpClass&) = delete;

    virtual QString NomeDaClasse() const { return QStringLiteral("TDFeSSLHttpClass"); }

    // Runs the exchange described by the request fields; the base only prepares.
    virtual void Execute();
    virtual void Abortar() {}
    virtual QString LastErrorDesc() const { return {}; }
    void Clear();

    QByteArray DataReq;
    QStringList HeaderReq;
    QByteArray DataResp;
    QStringList HeaderResp;
    QString URL;
    QString Method;
    QString SoapAction;
    QString MimeType;
    int HTTPResultCode() const { return FpHTTPResultCode; }
    int InternalErrorCode() const { return FpInternalErrorCode; }

protected:
    // Empties the answer and both codes.
    virtual void PrepararConexao();

    TDFeSSL& FpDFeSSL;
    int FpHTTPResultCode = 0;
    int FpInternalErrorCode = 0;
};

// Signing, signature checking and schema validation of XML texts.
class TDFeSSLXmlSignClass {
public:
    explicit TDFeSSLXmlSignClass(TDFeSSL& ADFeSSL);
    virtual ~TDFeSSLXmlSignClass();
    TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass&) = delete;
    TDFeSSLXmlSignClass& operator=(const TDFeSSLXmlSignClass&) = delete;

    virtual QString NomeDaClasse() const { return QStringLiteral("TDFeSSLXmlSignClass"); }

    virtual QString Assinar(const QString& ConteudoXML, const QString& docElement, const QString& infElement,
                            const QString& SignatureNode, const QString& SelectionNamespaces,
                            const QString& IdSignature, const QString& IdAttr, const QString& IdSignatureValue);
    virtual bool Validar(const QString& ConteudoXML, const QString& ArqSchema, QString& MsgErro);
    virtual bool VerificarAssinatura(const QString& ConteudoXML, QString& MsgErro, const QString& infElement,
                                     const QString& SignatureNode, const QString& SelectionNamespaces,
                                     const QString& IdSignature, const QString& IdAttr);

    // The digest of a signature text by its SignatureMethod: rsa-sha1, rsa-sha256 or
    // rsa-sha512; none or another raises EKvDFeException.
    static TSSLDgst DigestDaAssinatura(const QString& XmlAssinatura);

protected:
    TDFeSSL& FpDFeSSL;
};

} // namespace kalvo
