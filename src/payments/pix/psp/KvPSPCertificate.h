#pragma once

// A PSP that presents a client certificate (mutual TLS): a PFX, or a certificate and its key.

#include "payments/pix/psp/KvPSP.h"

namespace kalvo::pix {

class TKvPSPCertificate : public TKvPSP {
public:
    QString NomeDaClasse() const override { return QStringLiteral("TKvPSPCertificate"); }

    using TKvPSP::ClientID;
    using TKvPSP::ClientSecret;
    using TKvPSP::SetClientID;
    using TKvPSP::SetClientSecret;

    // Setting a file name empties the matching content and the other way round. File names are
    // kept trimmed.
    const QString& ArquivoPFX() const { return arquivoPFX_; }
    void SetArquivoPFX(const QString& valor);
    const QByteArray& PFX() const { return pfx_; }
    void SetPFX(const QByteArray& valor);
    const QString& ArquivoCertificado() const { return arquivoCertificado_; }
    void SetArquivoCertificado(const QString& valor);
    const QByteArray& Certificado() const { return certificado_; }
    void SetCertificado(const QByteArray& valor);
    const QString& ArquivoChavePrivada() const { return arquivoChavePrivada_; }
    void SetArquivoChavePrivada(const QString& valor);
    const QByteArray& ChavePrivada() const { return chavePrivada_; }
    void SetChavePrivada(const QByteArray& valor);
    // The PFX's password, and the key's when it is encrypted.
    QString SenhaPFX() const { return senhaPFX_.Texto(); }
    void SetSenhaPFX(const QString& valor);

    QStringList Segredos() const override;

protected:
    void ConfigurarHeaders(const QString& Method, const QString& URL) override;
    // Clients override these to use the certificate only for some calls.
    virtual bool UsaPFX(const QString& Method, const QString& URL);
    virtual bool UsaCertificado(const QString& Method, const QString& URL);
    virtual bool UsaChavePrivada(const QString& Method, const QString& URL);

private:
    QString arquivoPFX_;
    QByteArray pfx_;
    QString arquivoCertificado_;
    QByteArray certificado_;
    QString arquivoChavePrivada_;
    QByteArray chavePrivada_;
    TKvTextoEmbaralhado senhaPFX_;
};

} // namespace kalvo::pix
