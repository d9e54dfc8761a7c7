/*
 * Chooses the certificate's source, obtains the PFX bytes and tracks whether a certificate is
 * loaded. Parsing is left to derived classes through CarregarCertificadoDeDadosPFX and
 * LerDadosCertificadoCarregado, which the loaders here call in that order. The class works both
 * ways with the facade: it reads the settings from it, hands file bytes back to it and downloads
 * through its HTTPGet. Operations that need a cryptographic library are refused with an exception.
 */
#include "dfe/crypto/KvDFeSSLClasses.h"
#include "dfe/crypto/KvDFeSSLClassesInterno.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvDFeSSL.h"

#include "base/Arquivos.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

namespace kalvo {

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

void TDFeSSLCryptClass::CarregarCertificado()
{
    // Unloading first means that a load that throws does not leave the previous certificate marked
    // as loaded.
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
    // After a URL load this runs a second time, because that loader already needed the data for
    // its checks; an override must tolerate the repetition.
    LerDadosCertificadoCarregado();
    FpCertificadoLido = true;
}

void TDFeSSLCryptClass::DescarregarCertificado()
{
    // These are the bytes obtained by URL. The facade's own DadosPFX is untouched, so the
    // certificate can be loaded again.
    FpDadosPFXCarregados.clear();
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
    return DadosPFXParaCarregar();
}

QByteArray TDFeSSLCryptClass::DadosPFXParaCarregar() const
{
    // Downloaded bytes stay in this class because handing them to SetDadosPFX would empty URLPFX
    // and lose the source.
    return FpDadosPFXCarregados.isEmpty() ? FpDFeSSL.DadosPFX() : FpDadosPFXCarregados;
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
    // Parsing must follow SetDadosPFX, which unloads the back end as a side effect. It also
    // empties ArquivoPFX, so a later change to the file goes unnoticed until the path is set
    // again.
    CarregarCertificadoDeDadosPFX();
}

namespace {

// The cache of a downloaded certificate holds a private key: written whole through a file of
// this user only (mode 0600), then renamed over the old one.
void GravarCachePrivado(const QString& arquivo, const QByteArray& bytes)
{
    const QFileInfo info(arquivo);
    QDir().mkpath(info.absolutePath());
    // The temporary file sits in the target's directory, so the rename stays within one file
    // system and replaces the old cache in one step.
    const QByteArray temporario = QFile::encodeName(info.absoluteFilePath() + QStringLiteral(".tmp"));
    ::unlink(temporario.constData());
    // O_EXCL fails if the name exists again after the unlink, so mode 0600 applies to a file
    // created here and not to an older one with wider permissions.
    const int fd = ::open(temporario.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EKvDFeException(QStringLiteral("Não foi possível gravar o certificado em %1: %2").arg(arquivo, MotivoDoErro(errno)));
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    const bool ok = EscreverTudo(fd, bytes) && ::fsync(fd) == 0;
    // Saved before close, which may change errno.
    const int erro = errno;
    ::close(fd);
    if (!ok || ::rename(temporario.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        // After a good write it was the rename that failed, and errno is its own; otherwise the
        // rename was skipped and the saved value counts.
        const int motivo = ok ? errno : erro;
        ::unlink(temporario.constData());
        throw EKvDFeException(QStringLiteral("Não foi possível gravar o certificado em %1: %2").arg(arquivo, MotivoDoErro(motivo)));
    }
}

} // namespace

void TDFeSSLCryptClass::CarregarCertificadoDeURLPFX()
{
    const QString url = FpDFeSSL.URLPFX();
    // The PFX carries the private key: never over plain HTTP.
    if (QUrl(url).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        throw EKvDFeException(QStringLiteral("O certificado por URL exige um endereço HTTPS: %1").arg(url));
    // Beside a URL this path is the cache; when it is empty, each load downloads.
    const QString cache = FpDFeSSL.ArquivoPFX();
    QString cnpjAtual;
    if (!cache.isEmpty() && QFile::exists(cache)) {
        QFile arquivo(cache);
        if (arquivo.open(QIODevice::ReadOnly)) {
            FpDadosPFXCarregados = arquivo.readAll();
            try {
                CarregarCertificadoDeDadosPFX();
                LerDadosCertificadoCarregado();
                const QDate hoje = QDate::currentDate();
                const qint64 dias = hoje.daysTo(FpDadosCertificado.DataVenc.date());
                // Kept before the return test so that a replacement can be compared with it. It
                // stays empty if the cache could not be parsed, and the comparison is then
                // skipped.
                cnpjAtual = FpDadosCertificado.CNPJ();
                // With 16 days left the cache is used; with 15 it is renewed, unless the file was
                // written today. A successful download rewrites the file, so a certificate near
                // its end is not fetched again on the same day.
                if (dias > 15 || QFileInfo(cache).lastModified().date() == hoje)
                    return;
            } catch (const EKvDFeException&) {
                // a broken cache is fetched again
            }
        }
    }

    const bool usarCertificado = FpDFeSSL.UseCertificateHTTP();
    // The client certificate is what is being loaded, so the download must do without it. The
    // caller's setting is restored on both the normal and the exception path.
    FpDFeSSL.SetUseCertificateHTTP(false);
    QByteArray resposta;
    int status = 0;
    try {
        resposta = FpDFeSSL.HTTPGet(url);
        status = FpDFeSSL.HTTPResultCode();
    } catch (...) {
        FpDFeSSL.SetUseCertificateHTTP(usarCertificado);
        throw;
    }
    FpDFeSSL.SetUseCertificateHTTP(usarCertificado);
    if (status < 200 || status > 202)
        throw EKvDFeException(QStringLiteral("Http erro %1, baixando Certificado de %2").arg(status).arg(url));
    const QString invalido = QStringLiteral("Certificado obtido de %1 é inválido").arg(url);
    if (resposta.isEmpty())
        throw EKvDFeException(invalido);
    // Removes what the cache attempt left behind before the new bytes are parsed.
    DescarregarCertificado();
    FpDadosPFXCarregados = resposta;
    try {
        CarregarCertificadoDeDadosPFX();
        LerDadosCertificadoCarregado();
    } catch (const EKvDFeException&) {
        DescarregarCertificado();
        throw EKvDFeException(invalido);
    }
    // The whole CNPJ is compared here, not the first eight characters, so a certificate of another
    // branch is refused.
    if (!cnpjAtual.isEmpty() && FpDadosCertificado.CNPJ() != cnpjAtual) {
        DescarregarCertificado();
        throw EKvDFeException(QStringLiteral("CNPJ do Certificado obtido de %1 é diferente do CNPJ atual").arg(url));
    }
    // Written last, so a refused download does not replace the existing cache. A failed write
    // makes the whole load fail.
    if (!cache.isEmpty())
        GravarCachePrivado(cache, resposta);
}

void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX()
{
    // Where this is not overridden, the URL loader catches the refusal and reports the certificate
    // as invalid instead.
    NaoImplementado("CarregarCertificadoDeDadosPFX");
}

void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie()
{
    NaoSuportado("CarregarCertificadoDeNumeroSerie");
}

QByteArray TDFeSSLCryptClass::CalcHash(const QByteArray&, TSSLDgst, bool)
{
    // NaoSuportado does not return, so these refusals need no return value.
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

} // namespace kalvo
