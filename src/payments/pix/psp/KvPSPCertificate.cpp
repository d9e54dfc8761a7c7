/*
 * Keeps a PSP's client certificate material and hands it to the HTTP client when a call is being
 * prepared. The PFX, the certificate and the private key can each be given as a file name or as
 * content, and the setters keep at most one of the two forms filled. ConfigurarHeaders asks
 * UsaPFX, UsaCertificado and UsaChavePrivada what the call needs, so a subclass can decide by
 * method and URL. A PFX takes precedence over a separate certificate and key.
 */
#include "payments/pix/psp/KvPSPCertificate.h"

#include "payments/pix/psp/KvPixHttp.h"

namespace kalvo::pix {

void TKvPSPCertificate::SetArquivoPFX(const QString& valor)
{
    // A blank name ends up empty and leaves pfx_ alone, so resetting the file name does not
    // discard content already set. The other setters follow the same rule.
    arquivoPFX_ = valor.trimmed();
    if (!arquivoPFX_.isEmpty())
        pfx_.clear();
}

void TKvPSPCertificate::SetPFX(const QByteArray& valor)
{
    pfx_ = valor;
    if (!pfx_.isEmpty())
        arquivoPFX_.clear();
}

void TKvPSPCertificate::SetArquivoCertificado(const QString& valor)
{
    arquivoCertificado_ = valor.trimmed();
    if (!arquivoCertificado_.isEmpty())
        certificado_.clear();
}

void TKvPSPCertificate::SetCertificado(const QByteArray& valor)
{
    certificado_ = valor;
    if (!certificado_.isEmpty())
        arquivoCertificado_.clear();
}

void TKvPSPCertificate::SetArquivoChavePrivada(const QString& valor)
{
    arquivoChavePrivada_ = valor.trimmed();
    if (!arquivoChavePrivada_.isEmpty())
        chavePrivada_.clear();
}

void TKvPSPCertificate::SetChavePrivada(const QByteArray& valor)
{
    chavePrivada_ = valor;
    if (!chavePrivada_.isEmpty())
        arquivoChavePrivada_.clear();
}

void TKvPSPCertificate::SetSenhaPFX(const QString& valor)
{
    senhaPFX_.Definir(valor, Agora());
}

QStringList TKvPSPCertificate::Segredos() const
{
    QStringList r = TKvPSP::Segredos();
    r << SenhaPFX();
    // PEM contents are text a line could carry.
    for (const QByteArray* c : {&certificado_, &chavePrivada_})
        if (!c->isEmpty())
            r << QString::fromLatin1(*c);
    return r;
}

bool TKvPSPCertificate::UsaPFX(const QString&, const QString&)
{
    return !pfx_.isEmpty() || !arquivoPFX_.isEmpty();
}

bool TKvPSPCertificate::UsaCertificado(const QString&, const QString&)
{
    return !certificado_.isEmpty() || !arquivoCertificado_.isEmpty();
}

bool TKvPSPCertificate::UsaChavePrivada(const QString&, const QString&)
{
    return !chavePrivada_.isEmpty() || !arquivoChavePrivada_.isEmpty();
}

void TKvPSPCertificate::ConfigurarHeaders(const QString& Method, const QString& URL)
{
    TKvPSP::ConfigurarHeaders(Method, URL);
    TKvPixHttp& h = Http();
    // Drops what an earlier call left in the client, since the answers below can differ from one
    // URL to the next.
    h.LimparCertificado();
    const QByteArray senha = SenhaPFX().toUtf8();
    if (UsaPFX(Method, URL)) {
        if (!pfx_.isEmpty())
            h.PFX = pfx_;
        else
            h.PFXFile = arquivoPFX_;
        h.KeyPassword = senha;
        // A PFX bundles certificate and key, so the separate pair is not looked at.
        return;
    }
    // PEM or DER alike: the HTTP client reads either.
    if (UsaCertificado(Method, URL)) {
        if (!certificado_.isEmpty())
            h.Certificate = certificado_;
        else
            h.CertificateFile = arquivoCertificado_;
    }
    if (UsaChavePrivada(Method, URL)) {
        if (!chavePrivada_.isEmpty())
            h.PrivateKey = chavePrivada_;
        else
            h.PrivateKeyFile = arquivoChavePrivada_;
        // The password goes along only with a key; a certificate alone sets none.
        h.KeyPassword = senha;
    }
}

} // namespace kalvo::pix
