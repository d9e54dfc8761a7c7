/*
 * Holds the settings that name the certificate's source and drops the loaded certificate when one
 * of them changes. A setter compares, stores and passes through FonteMudou, which empties the
 * rival sources in the shared Impl; nothing is loaded at that point. Loading happens later in the
 * Crypt back end, on request or at the first Cert* query, and it reads these settings back through
 * the getters.
 */
#include "dfe/crypto/KvDFeSSLInterno.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/codes/KvValidador.h"

namespace kalvo {

namespace {

// The other sources a new non-empty source empties: at most one is active, apart from a URL
// with its cache file.
enum FonteCertificado { fcURL = 1, fcArquivo = 2, fcDados = 4, fcSerie = 8 };

} // namespace

// `esvaziar` is a mask of FonteCertificado bits. SetURLPFX passes 8 | 4 = 12, so the serial number
// and the bytes go while ArquivoPFX stays. The fields are cleared directly, not through their
// setters, so one change causes one unload. Emptying a source leaves the others alone but still
// unloads.
void TDFeSSL::FonteMudou(bool preenchida, int esvaziar)
{
    if (preenchida) {
        if (esvaziar & fcURL)
            d->URLPFX.clear();
        if (esvaziar & fcArquivo)
            d->ArquivoPFX.clear();
        if (esvaziar & fcDados)
            d->DadosPFX.clear();
        if (esvaziar & fcSerie)
            d->NumeroSerie.clear();
    }
    DescarregarCertificado();
}

QString TDFeSSL::URLPFX() const { return d->URLPFX; }

void TDFeSSL::SetURLPFX(const QString& valor)
{
    // Setting the same value again keeps the loaded certificate.
    if (valor == d->URLPFX)
        return;
    d->URLPFX = valor;
    // A file path set earlier stays and now serves as the cache, which a download may overwrite.
    FonteMudou(!valor.isEmpty(), fcSerie | fcDados);
}

QString TDFeSSL::ArquivoPFX() const { return d->ArquivoPFX; }

void TDFeSSL::SetArquivoPFX(const QString& valor)
{
    if (valor == d->ArquivoPFX)
        return;
    d->ArquivoPFX = valor;
    FonteMudou(!valor.isEmpty(), fcSerie | fcDados); // the URL stays: the file is its cache
}

QByteArray TDFeSSL::DadosPFX() const { return d->DadosPFX; }

void TDFeSSL::SetDadosPFX(const QByteArray& valor)
{
    if (valor == d->DadosPFX)
        return;
    d->DadosPFX = valor;
    // A load from ArquivoPFX also arrives here with the file's bytes, so the path is emptied and
    // the bytes become the source.
    FonteMudou(!valor.isEmpty(), fcArquivo | fcURL | fcSerie);
}

QString TDFeSSL::NumeroSerie() const { return d->NumeroSerie; }

void TDFeSSL::SetNumeroSerie(const QString& valor)
{
    // Compared in the normalised form, which is also the stored one.
    const QString numero = NormalizarNumeroSerie(valor);
    if (numero == d->NumeroSerie)
        return;
    d->NumeroSerie = numero;
    FonteMudou(!numero.isEmpty(), fcArquivo | fcDados | fcURL);
}

QString TDFeSSL::ModuloPKCS11() const { return d->ModuloPKCS11; }

QString TDFeSSL::EmissorDoToken() const { return d->EmissorDoToken; }

void TDFeSSL::SetEmissorDoToken(const QString& valor)
{
    if (valor == d->EmissorDoToken)
        return;
    d->EmissorDoToken = valor;
    // The issuer matters to a certificate found by serial number; one from a PFX or URL stays
    // loaded.
    if (!d->NumeroSerie.isEmpty())
        DescarregarCertificado();
}

void TDFeSSL::SetModuloPKCS11(const QString& valor)
{
    const QString modulo = valor.trimmed();
    if (modulo == d->ModuloPKCS11)
        return;
    d->ModuloPKCS11 = modulo;
    if (!d->NumeroSerie.isEmpty())
        DescarregarCertificado();
}

QByteArray TDFeSSL::Senha() const { return d->Senha.Valor(); }

void TDFeSSL::SetSenha(const QByteArray& valor)
{
    if (d->Senha.Definir(valor))
        DescarregarCertificado();
}

void TDFeSSL::CarregarCertificado()
{
    d->Crypt->CarregarCertificado();
}

void TDFeSSL::CarregarCertificadoSeNecessario()
{
    if (!CertificadoLido())
        CarregarCertificado();
}

void TDFeSSL::DescarregarCertificado()
{
    // The source setters end here, and the null test lets them run while no back end is set.
    if (d->Crypt)
        d->Crypt->DescarregarCertificado();
}

bool TDFeSSL::CertificadoLido() const { return d->Crypt->CertificadoLido(); }

const TDadosCertificado& TDFeSSL::DadosCarregados()
{
    // Tests the data and not CertificadoLido(), so data filled in by another route are used as
    // they are. The returned reference points into the back end, and unloading clears what it
    // refers to.
    if (d->Crypt->DadosCertificado().NumeroSerie.isEmpty())
        CarregarCertificado();
    return d->Crypt->DadosCertificado();
}

QString TDFeSSL::CertNumeroSerie() { return DadosCarregados().NumeroSerie; }
QDateTime TDFeSSL::CertDataVenc() { return DadosCarregados().DataVenc; }
QString TDFeSSL::CertCertificadora() { return DadosCarregados().Certificadora(); }
QString TDFeSSL::CertIssuerName() { return DadosCarregados().IssuerName(); }
QString TDFeSSL::CertSubjectName() { return DadosCarregados().SubjectName(); }
QString TDFeSSL::CertRazaoSocial() { return DadosCarregados().RazaoSocial(); }
QString TDFeSSL::CertCNPJ() { return DadosCarregados().CNPJ(); }
TSSLTipoCertificado TDFeSSL::CertTipo() { return DadosCarregados().Tipo; }
// Unlike the Cert* queries, this does not trigger a load.
const TDadosCertificado& TDFeSSL::DadosCertificado() const { return d->Crypt->DadosCertificado(); }
const TListaCertificados& TDFeSSL::ListaCertificados() const { return d->Crypt->ListaCertificados(); }

void TDFeSSL::LerCertificadosStore() { d->Crypt->LerCertificadosStore(); }

QString TDFeSSL::SelecionarCertificado()
{
    const QString numero = d->Crypt->SelecionarCertificado();
    if (!numero.isEmpty()) {
        SetNumeroSerie(numero);
        // Loads even when the chosen number equals the current one, where SetNumeroSerie returns
        // early.
        CarregarCertificado();
    }
    return numero;
}

bool TDFeSSL::CarregarCertificadoPublico(const QString& DadosX509Base64)
{
    // Runs before the blank test, so a false result for blank text also leaves nothing loaded.
    DescarregarCertificado();
    if (DadosX509Base64.trimmed().isEmpty())
        return false;
    return d->Crypt->CarregarCertificadoPublico(DadosX509Base64);
}

void TDFeSSL::ValidarCNPJCertificado(const QString& CNPJDocumento)
{
    const QString documento = ApenasLetrasEDigitos(CNPJDocumento, true);
    // Anything but 14 characters, such as an 11-digit CPF, is accepted before the certificate is
    // touched, since CertCNPJ may load it.
    if (documento.size() != 14)
        return;
    const QString certificado = ApenasLetrasEDigitos(CertCNPJ(), true);
    if (certificado.size() != 14)
        return;
    const QString erro = TKvValidador::ValidarCNPJ(documento);
    if (!erro.isEmpty())
        throw EKvDFeException(QStringLiteral("Erro CNPJ Documento: ") + erro);
    // The first eight characters identify the company: 12345678000195 and 12345678000276 both give
    // 12345678, so another branch's certificate passes.
    if (documento.left(8) != certificado.left(8))
        throw EKvDFeException(QStringLiteral("O CNPJ do Documento é diferente do CNPJ do Certificado Digital"));
}

} // namespace kalvo
