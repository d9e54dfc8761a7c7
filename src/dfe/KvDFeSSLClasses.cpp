/*
 * Gives the crypto, HTTP and XML signature back ends their common base behaviour. The crypto base
 * fixes the order of a certificate load: unload, choose one source from the facade, load it, read
 * its data, then mark it as read. The other two bases hold little more than exchange state and
 * refusals. An operation the base cannot perform throws EKvDFeException with the name from
 * NomeDaClasse, so a derived class overrides what it supports.
 */
#include "dfe/KvDFeSSLClasses.h"

#include "dfe/KvDFeException.h"
#include "dfe/KvDFeSSL.h"

#include <QFile>

namespace kalvo {

namespace {

// The noreturn mark lets Validar and VerificarAssinatura, which return bool, end in this call
// without a return statement.
[[noreturn]] void Recusar(const char* operacao, const char* como, const QString& classe)
{
    throw EKvDFeException(QStringLiteral("\"%1\" %2 em: %3").arg(QLatin1String(operacao), QString::fromUtf8(como), classe));
}

} // namespace

// ---- crypto

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) {}

TDFeSSLCryptClass::~TDFeSSLCryptClass() = default;

void TDFeSSLCryptClass::NaoSuportado(const char* operacao) const
{
    Recusar(operacao, "não suportado", NomeDaClasse());
}

void TDFeSSLCryptClass::NaoImplementado(const char* operacao) const
{
    Recusar(operacao, "não implementado", NomeDaClasse());
}

// The order of the tests decides which source wins. The facade may hold a URL together with its
// cache file, and then the URL is used. With no source filled it throws, after the previous
// certificate has already been unloaded.
void TDFeSSLCryptClass::CarregarCertificado()
{
    DescarregarCertificado();
    if (!FpDFeSSL.URLPFX().isEmpty())
        CarregarCertificadoDeURLPFX();
    else if (!FpDFeSSL.DadosPFX().isEmpty())
        CarregarCertificadoDeDadosPFX();
    else if (!FpDFeSSL.ArquivoPFX().isEmpty())
        CarregarCertificadoDeArquivoPFX();
    else if (!FpDFeSSL.NumeroSerie().isEmpty())
        CarregarCertificadoDeNumeroSerie();
    else
        throw EKvDFeException(QStringLiteral("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !"));
    LerDadosCertificadoCarregado();
    // Set last, so an exception while loading or reading leaves the certificate marked as not
    // read.
    FpCertificadoLido = true;
}

void TDFeSSLCryptClass::DescarregarCertificado()
{
    Clear();
    FpCertificadoLido = false;
}

void TDFeSSLCryptClass::Clear()
{
    FpDadosCertificado.Clear();
    FpListaCertificados.Clear();
}

QByteArray TDFeSSLCryptClass::CertPFXData() const
{
    return FpDFeSSL.DadosPFX();
}

void TDFeSSLCryptClass::CarregarCertificadoDeArquivoPFX()
{
    const QString nome = FpDFeSSL.ArquivoPFX();
    QFile arquivo(nome);
    if (!arquivo.exists())
        throw EKvDFeException(QStringLiteral("Arquivo: %1 não encontrado").arg(nome));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EKvDFeException(QStringLiteral("Arquivo: %1 não pode ser lido: %2").arg(nome, arquivo.errorString()));
    // From now on the facade holds the bytes, so later loads do not read the file again.
    FpDFeSSL.SetDadosPFX(arquivo.readAll());
    // This must follow SetDadosPFX, which as a change of source empties the file name in the
    // facade and unloads any loaded certificate.
    CarregarCertificadoDeDadosPFX();
}

void TDFeSSLCryptClass::CarregarCertificadoDeURLPFX()
{
    // The download needs an HTTPS back end that can fetch it.
    NaoImplementado("CarregarCertificadoDeURLPFX");
}

// File and byte sources both end here, so a back end that overrides this method serves the two of
// them.
void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX()
{
    NaoImplementado("CarregarCertificadoDeDadosPFX");
}

void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie()
{
    NaoSuportado("CarregarCertificadoDeNumeroSerie");
}

QByteArray TDFeSSLCryptClass::CalcHash(const QByteArray&, TSSLDgst, bool)
{
    NaoSuportado("CalcHash");
}

bool TDFeSSLCryptClass::ValidarHash(const QByteArray&, TSSLDgst, const QByteArray&, bool)
{
    NaoSuportado("ValidarHash");
}

QString TDFeSSLCryptClass::SelecionarCertificado()
{
    NaoSuportado("SelecionarCertificado");
}

void TDFeSSLCryptClass::LerCertificadosStore()
{
    NaoSuportado("LerCertificadosStore");
}

bool TDFeSSLCryptClass::CarregarCertificadoPublico(const QString&)
{
    NaoSuportado("CarregarCertificadoPublico");
}

// ---- HTTP

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) {}

TDFeSSLHttpClass::~TDFeSSLHttpClass() = default;

void TDFeSSLHttpClass::Execute()
{
    PrepararConexao();
}

// Resets only the results, so the reply and codes of an earlier exchange cannot be taken for the
// new one. The request body, URL and headers stay as the caller set them; Clear drops those too.
void TDFeSSLHttpClass::PrepararConexao()
{
    DataResp.clear();
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
}

void TDFeSSLHttpClass::Clear()
{
    DataReq.clear();
    DataResp.clear();
    HeaderReq.clear();
    HeaderResp.clear();
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
    URL.clear();
    Method.clear();
    SoapAction.clear();
    MimeType.clear();
}

// ---- XML signature

TDFeSSLXmlSignClass::TDFeSSLXmlSignClass(TDFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) {}

TDFeSSLXmlSignClass::~TDFeSSLXmlSignClass() = default;

QString TDFeSSLXmlSignClass::Assinar(const QString&, const QString&, const QString&, const QString&,
                                     const QString&, const QString&, const QString&, const QString&)
{
    throw EKvDFeException(NomeDaClasse() + QStringLiteral(".Assinar, não implementado"));
}

bool TDFeSSLXmlSignClass::Validar(const QString&, const QString&, QString&)
{
    Recusar("Validar", "não suportado", NomeDaClasse());
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const QString&, QString&, const QString&, const QString&,
                                              const QString&, const QString&, const QString&)
{
    Recusar("ValidarAssinatura", "não suportado", NomeDaClasse());
}

} // namespace kalvo
