#include "dfe/crypto/KvDFeSSL.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/transport/KvDFeHttpOpenSSL.h"
#include "dfe/crypto/KvDFeOpenSSL.h"
#include "dfe/crypto/KvDFeSenha.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/crypto/KvDFeUtilXml.h"
#include "dfe/crypto/KvDFeXmlSignLibXml2.h"
#include "dfe/codes/KvValidador.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <openssl/hmac.h>

namespace kalvo {

namespace {

template <typename Base, typename Classe>
std::unique_ptr<Base> Criar(TDFeSSL& ssl)
{
    return std::make_unique<Classe>(ssl);
}

// One library choice: the back end it makes here, or the reason it is refused. Windows back
// ends chosen by older installations are served by the back ends of this platform.
template <typename Lib, typename Base>
struct Escolha {
    Lib lib;
    std::unique_ptr<Base> (*criar)(TDFeSSL&);
    const char* recusa;
};

using EscolhaCrypt = Escolha<TSSLCryptLib, TDFeSSLCryptClass>;
constexpr EscolhaCrypt kCrypt[] = {
    {TSSLCryptLib::cryNone, &Criar<TDFeSSLCryptClass, TDFeSSLCryptClass>, nullptr},
    {TSSLCryptLib::cryOpenSSL, &Criar<TDFeSSLCryptClass, TDFeOpenSSL>, nullptr},
    {TSSLCryptLib::cryCapicom, nullptr, "Suporte a libCapicom foi desativado por compilação (KALVO_SEM_CAPICOM)"},
    {TSSLCryptLib::cryWinCrypt, &Criar<TDFeSSLCryptClass, TDFeOpenSSL>, nullptr},
    {TSSLCryptLib::cryCNGCrypt, &Criar<TDFeSSLCryptClass, TDFeOpenSSL>, nullptr},
};

using EscolhaHttp = Escolha<TSSLHttpLib, TDFeSSLHttpClass>;
constexpr EscolhaHttp kHttp[] = {
    {TSSLHttpLib::httpNone, &Criar<TDFeSSLHttpClass, TDFeSSLHttpClass>, nullptr},
    {TSSLHttpLib::httpWinINet, &Criar<TDFeSSLHttpClass, TDFeHttpOpenSSL>, nullptr},
    {TSSLHttpLib::httpWinHttp, &Criar<TDFeSSLHttpClass, TDFeHttpOpenSSL>, nullptr},
    {TSSLHttpLib::httpOpenSSL, &Criar<TDFeSSLHttpClass, TDFeHttpOpenSSL>, nullptr},
    {TSSLHttpLib::httpIndy, &Criar<TDFeSSLHttpClass, TDFeHttpOpenSSL>, nullptr},
};

using EscolhaXmlSign = Escolha<TSSLXmlSignLib, TDFeSSLXmlSignClass>;
constexpr EscolhaXmlSign kXmlSign[] = {
    {TSSLXmlSignLib::xsNone, &Criar<TDFeSSLXmlSignClass, TDFeSSLXmlSignClass>, nullptr},
    {TSSLXmlSignLib::xsXmlSec, nullptr, "Suporte a \"xsXmlSec\" foi desativado por compilação (KALVO_SEM_XMLSEC)"},
    {TSSLXmlSignLib::xsMsXml, nullptr, "Suporte a \"xsMsXml\" foi desativado por compilação (KALVO_SEM_MSXML)"},
    {TSSLXmlSignLib::xsMsXmlCapicom, nullptr,
     "Suporte a \"xsMsXmlCapicom\" disponível apenas em MSWINDOWS, e sem a diretiva de compilação (KALVO_SEM_CAPICOM)"},
    {TSSLXmlSignLib::xsLibXml2, &Criar<TDFeSSLXmlSignClass, TDFeSSLXmlSignLibXml2>, nullptr},
};

// The back end of a new choice; a refused choice raises and leaves everything as it was.
template <typename Lib, typename Base, std::size_t N>
void Trocar(const Escolha<Lib, Base> (&tabela)[N], Lib valor, Lib& atual, std::unique_ptr<Base>& classe, TDFeSSL& ssl)
{
    if (valor == atual)
        return;
    for (const auto& e : tabela) {
        if (e.lib != valor)
            continue;
        if (e.recusa)
            throw EKvDFeException(QString::fromUtf8(e.recusa));
        classe = e.criar(ssl);
        atual = valor;
        return;
    }
    throw EKvDFeException(QStringLiteral("Biblioteca desconhecida: %1").arg(int(valor)));
}

} // namespace

struct TDFeSSL::Impl {
    QString URLPFX;
    QString ArquivoPFX;
    QByteArray DadosPFX;
    QString NameSpaceURI;
    QString NumeroSerie;
    QString ProxyHost, ProxyPass, ProxyPort, ProxyUser;
    TSenhaMascarada Senha;
    std::unique_ptr<TDFeSSLCryptClass> Crypt;
    TSSLCryptLib CryptLib = TSSLCryptLib::cryNone;
    std::unique_ptr<TDFeSSLHttpClass> Http;
    TSSLHttpLib HttpLib = TSSLHttpLib::httpNone;
    std::unique_ptr<TDFeSSLXmlSignClass> XmlSign;
    TSSLXmlSignLib XmlSignLib = TSSLXmlSignLib::xsNone;
    TSSLType SSLType = TSSLType::LT_TLSv1_2;
    int TimeOut = 5000;
    bool TimeOutPorThread = false;
    bool UseCertificateHTTP = true;
    TSSLDgst Dgst = TSSLDgst::dgstSHA1;
    TSSLC14NMode C14N = TSSLC14NMode::cmC14N_1_0;
    QString ArquivoCA;
    std::mutex Envio;
};

TDFeSSL::TDFeSSL() : d(std::make_unique<Impl>())
{
    Clear();
}

TDFeSSL::~TDFeSSL()
{
    DescarregarCertificado();
}

void TDFeSSL::Clear()
{
    Impl& i = *d;
    i.URLPFX.clear();
    i.ArquivoPFX.clear();
    i.DadosPFX.clear();
    i.NumeroSerie.clear();
    i.Senha.Limpar();
    i.ProxyHost.clear();
    i.ProxyPass.clear();
    i.ProxyPort.clear();
    i.ProxyUser.clear();
    i.NameSpaceURI.clear();
    i.TimeOut = 5000;
    i.TimeOutPorThread = false;
    i.SSLType = TSSLType::LT_TLSv1_2;
    i.Dgst = TSSLDgst::dgstSHA1;
    i.C14N = TSSLC14NMode::cmC14N_1_0;
    i.UseCertificateHTTP = true;
    i.Crypt = std::make_unique<TDFeSSLCryptClass>(*this);
    i.CryptLib = TSSLCryptLib::cryNone;
    i.Http = std::make_unique<TDFeSSLHttpClass>(*this);
    i.HttpLib = TSSLHttpLib::httpNone;
    i.XmlSign = std::make_unique<TDFeSSLXmlSignClass>(*this);
    i.XmlSignLib = TSSLXmlSignLib::xsNone;
}

// ---- certificate source

namespace {

// The other sources a new non-empty source empties: at most one is active, apart from a URL
// with its cache file.
enum FonteCertificado { fcURL = 1, fcArquivo = 2, fcDados = 4, fcSerie = 8 };

} // namespace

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
    if (valor == d->URLPFX)
        return;
    d->URLPFX = valor;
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
    FonteMudou(!valor.isEmpty(), fcArquivo | fcURL | fcSerie);
}

QString TDFeSSL::NumeroSerie() const { return d->NumeroSerie; }

void TDFeSSL::SetNumeroSerie(const QString& valor)
{
    const QString numero = NormalizarNumeroSerie(valor);
    if (numero == d->NumeroSerie)
        return;
    d->NumeroSerie = numero;
    FonteMudou(!numero.isEmpty(), fcArquivo | fcDados | fcURL);
}

QByteArray TDFeSSL::Senha() const { return d->Senha.Valor(); }

void TDFeSSL::SetSenha(const QByteArray& valor)
{
    if (d->Senha.Definir(valor))
        DescarregarCertificado();
}

// ---- plain settings

QString TDFeSSL::NameSpaceURI() const { return d->NameSpaceURI; }
void TDFeSSL::SetNameSpaceURI(const QString& valor) { d->NameSpaceURI = valor; }
QString TDFeSSL::ProxyHost() const { return d->ProxyHost; }
void TDFeSSL::SetProxyHost(const QString& valor) { d->ProxyHost = valor; }
QString TDFeSSL::ProxyPort() const { return d->ProxyPort; }
void TDFeSSL::SetProxyPort(const QString& valor) { d->ProxyPort = valor; }
QString TDFeSSL::ProxyUser() const { return d->ProxyUser; }
void TDFeSSL::SetProxyUser(const QString& valor) { d->ProxyUser = valor; }
QString TDFeSSL::ProxyPass() const { return d->ProxyPass; }
void TDFeSSL::SetProxyPass(const QString& valor) { d->ProxyPass = valor; }
TSSLType TDFeSSL::SSLType() const { return d->SSLType; }
void TDFeSSL::SetSSLType(TSSLType valor) { d->SSLType = valor; }
int TDFeSSL::TimeOut() const { return d->TimeOut; }
void TDFeSSL::SetTimeOut(int milissegundos) { d->TimeOut = milissegundos; }
bool TDFeSSL::TimeOutPorThread() const { return d->TimeOutPorThread; }
void TDFeSSL::SetTimeOutPorThread(bool valor) { d->TimeOutPorThread = valor; }
bool TDFeSSL::UseCertificateHTTP() const { return d->UseCertificateHTTP; }
void TDFeSSL::SetUseCertificateHTTP(bool valor) { d->UseCertificateHTTP = valor; }
TSSLDgst TDFeSSL::SSLDgst() const { return d->Dgst; }
void TDFeSSL::SetSSLDgst(TSSLDgst valor) { d->Dgst = valor; }
TSSLC14NMode TDFeSSL::SSLC14NMode() const { return d->C14N; }
void TDFeSSL::SetSSLC14NMode(TSSLC14NMode valor) { d->C14N = valor; }

// ---- back ends

TSSLCryptLib TDFeSSL::SSLCryptLib() const { return d->CryptLib; }

void TDFeSSL::SetSSLCryptLib(TSSLCryptLib valor)
{
    Trocar(kCrypt, valor, d->CryptLib, d->Crypt, *this);
}

TSSLHttpLib TDFeSSL::SSLHttpLib() const { return d->HttpLib; }

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib valor)
{
    Trocar(kHttp, valor, d->HttpLib, d->Http, *this);
}

TSSLXmlSignLib TDFeSSL::SSLXmlSignLib() const { return d->XmlSignLib; }

void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib valor)
{
    Trocar(kXmlSign, valor, d->XmlSignLib, d->XmlSign, *this);
}

TDFeSSLCryptClass& TDFeSSL::SSLCryptClass() const { return *d->Crypt; }
TDFeSSLHttpClass& TDFeSSL::SSLHttpClass() const { return *d->Http; }
TDFeSSLXmlSignClass& TDFeSSL::SSLXmlSignClass() const { return *d->XmlSign; }

// ---- certificate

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
    if (d->Crypt)
        d->Crypt->DescarregarCertificado();
}

bool TDFeSSL::CertificadoLido() const { return d->Crypt->CertificadoLido(); }

const TDadosCertificado& TDFeSSL::DadosCarregados()
{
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
const TDadosCertificado& TDFeSSL::DadosCertificado() const { return d->Crypt->DadosCertificado(); }
const TListaCertificados& TDFeSSL::ListaCertificados() const { return d->Crypt->ListaCertificados(); }

void TDFeSSL::LerCertificadosStore() { d->Crypt->LerCertificadosStore(); }

QString TDFeSSL::SelecionarCertificado()
{
    const QString numero = d->Crypt->SelecionarCertificado();
    if (!numero.isEmpty()) {
        SetNumeroSerie(numero);
        CarregarCertificado();
    }
    return numero;
}

bool TDFeSSL::CarregarCertificadoPublico(const QString& DadosX509Base64)
{
    DescarregarCertificado();
    if (DadosX509Base64.trimmed().isEmpty())
        return false;
    return d->Crypt->CarregarCertificadoPublico(DadosX509Base64);
}

void TDFeSSL::ValidarCNPJCertificado(const QString& CNPJDocumento)
{
    const QString documento = ApenasLetrasEDigitos(CNPJDocumento, true);
    if (documento.size() != 14)
        return;
    const QString certificado = ApenasLetrasEDigitos(CertCNPJ(), true);
    if (certificado.size() != 14)
        return;
    const QString erro = TKvValidador::ValidarCNPJ(documento);
    if (!erro.isEmpty())
        throw EKvDFeException(QStringLiteral("Erro CNPJ Documento: ") + erro);
    if (documento.left(8) != certificado.left(8))
        throw EKvDFeException(QStringLiteral("O CNPJ do Documento é diferente do CNPJ do Certificado Digital"));
}

// ---- digests

namespace {

QByteArray Codificar(const QByteArray& hash, TSSLHashOutput modo)
{
    switch (modo) {
    case TSSLHashOutput::outHexa: return hash.toHex().toUpper();
    case TSSLHashOutput::outBase64: return hash.toBase64().trimmed();
    case TSSLHashOutput::outBinary: break;
    }
    return hash;
}

QByteArray LerDispositivo(QIODevice* AStream)
{
    if (!AStream)
        throw EKvDFeException(QStringLiteral("Stream inválido"));
    if (AStream->isSequential())
        return AStream->readAll();
    const qint64 posicao = AStream->pos();
    AStream->seek(0);
    QByteArray r = AStream->readAll();
    AStream->seek(posicao);
    return r;
}

// A list saved as text: every line ended by CR LF.
QByteArray TextoDasLinhas(const QStringList& linhas)
{
    QByteArray r;
    for (const QString& l : linhas)
        r += l.toLatin1() + "\r\n";
    return r;
}

} // namespace

QByteArray TDFeSSL::CalcHash(const QByteArray& dados, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina)
{
    if (dados.isEmpty())
        throw EKvDFeException(QStringLiteral("Stream vazio"));
    return Codificar(d->Crypt->CalcHash(dados, Digest, Assina), ModoSaida);
}

QByteArray TDFeSSL::CalcHash(QIODevice* AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina)
{
    return CalcHash(LerDispositivo(AStream), Digest, ModoSaida, Assina);
}

QByteArray TDFeSSL::CalcHash(const QStringList& linhas, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina)
{
    return CalcHash(TextoDasLinhas(linhas), Digest, ModoSaida, Assina);
}

QByteArray TDFeSSL::CalcHashArquivo(const QString& NomeArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina)
{
    QFile arquivo(NomeArquivo);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EKvDFeException(QStringLiteral("Arquivo: %1 não encontrado").arg(NomeArquivo));
    return CalcHash(arquivo.readAll(), Digest, ModoSaida, Assina);
}

bool TDFeSSL::ValidarHash(const QByteArray& dados, TSSLDgst Digest, const QByteArray& Hash, bool Assinado)
{
    if (dados.isEmpty())
        throw EKvDFeException(QStringLiteral("Stream vazio"));
    if (Hash.isEmpty())
        throw EKvDFeException(QStringLiteral("Hash vazio"));
    return d->Crypt->ValidarHash(dados, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(QIODevice* AStream, TSSLDgst Digest, const QByteArray& Hash, bool Assinado)
{
    return ValidarHash(LerDispositivo(AStream), Digest, Hash, Assinado);
}

QByteArray TDFeSSL::CalcHMAC(const QByteArray& BinaryString, const QByteArray& AKey, TSSLDgst Digest)
{
    // OpenSSL's HMAC uses each digest's own block (64 bytes up to SHA-256, 128 for SHA-512),
    // so SHA-512 values match every other implementation.
    const EVP_MD* md = nullptr;
    switch (Digest) {
    case TSSLDgst::dgstMD5: md = EVP_md5(); break;
    case TSSLDgst::dgstSHA:
    case TSSLDgst::dgstSHA1: md = EVP_sha1(); break;
    case TSSLDgst::dgstSHA256: md = EVP_sha256(); break;
    case TSSLDgst::dgstSHA512: md = EVP_sha512(); break;
    default:
        throw EKvDFeException(QStringLiteral("Digest não suportado para HMAC"));
    }
    unsigned char saida[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (!HMAC(md, AKey.constData(), int(AKey.size()), reinterpret_cast<const unsigned char*>(BinaryString.constData()),
              std::size_t(BinaryString.size()), saida, &tamanho))
        throw EKvDFeException(QStringLiteral("Erro ao calcular HMAC"));
    return QByteArray(reinterpret_cast<const char*>(saida), int(tamanho));
}

// ---- XML

QString TDFeSSL::Assinar(const QString& ConteudoXML, const QString& docElement, const QString& infElement,
                         const QString& SignatureNode, const QString& SelectionNamespaces, const QString& IdSignature,
                         const QString& IdAttr, const QString& IdSignatureValue)
{
    const QString declaracao = DeclaracaoXml(ConteudoXML);
    if (AntesDeAssinar) {
        QString copia = ConteudoXML;
        AntesDeAssinar(copia, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
        if (copia != ConteudoXML)
            return copia;
    }
    QString r = d->XmlSign->Assinar(ConteudoXML, docElement, infElement, SignatureNode, SelectionNamespaces,
                                    IdSignature, IdAttr, IdSignatureValue);
    // The signed text keeps the caller's own declaration.
    if (!declaracao.isEmpty() && DeclaracaoXml(r) != declaracao)
        r = declaracao + SemDeclaracaoXml(r);
    return r;
}

bool TDFeSSL::Validar(const QString& ConteudoXML, const QString& ArqSchema, QString& MsgErro)
{
    if (ArqSchema.isEmpty())
        throw EKvDFeException(QStringLiteral("Arquivo de Schema não especificado"));
    if (!QFileInfo::exists(ArqSchema))
        throw EKvDFeException(QStringLiteral("Arquivo \r\n") + ArqSchema + QStringLiteral("\r\nNão encontrado"));
    MsgErro.clear();
    return d->XmlSign->Validar(ConteudoXML, ArqSchema, MsgErro);
}

bool TDFeSSL::VerificarAssinatura(const QString& ConteudoXML, QString& MsgErro, const QString& infElement,
                                  const QString& SignatureNode, const QString& SelectionNamespaces,
                                  const QString& IdSignature, const QString& IdAttr)
{
    MsgErro.clear();
    return d->XmlSign->VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode, SelectionNamespaces,
                                           IdSignature, IdAttr);
}

// ---- network

QString TDFeSSL::ArquivoCA() const { return d->ArquivoCA; }
void TDFeSSL::SetArquivoCA(const QString& valor) { d->ArquivoCA = valor; }

void TDFeSSL::HTTPMethod(const QString& AMethod, const QString& AURL)
{
    d->Http->Method = AMethod;
    d->Http->URL = AURL;
    d->Http->Execute();
}

QByteArray TDFeSSL::HTTPGet(const QString& AURL)
{
    d->Http->Clear();
    HTTPMethod(QStringLiteral("GET"), AURL);
    return d->Http->DataResp;
}

QByteArray TDFeSSL::HTTPPost(const QByteArray& ADataToSend, const QString& AURL)
{
    d->Http->Clear();
    d->Http->DataReq = ADataToSend;
    HTTPMethod(QStringLiteral("POST"), AURL);
    return d->Http->DataResp;
}

QString TDFeSSL::Enviar(const QString& ConteudoXML, const QString& AURL, const QString& ASoapAction,
                        const QString& AMimeType, const QString& AAuthorizationHeader, bool AValidateReturnCode)
{
    const QString mime = AMimeType.isEmpty() ? QStringLiteral("application/soap+xml; charset=utf-8") : AMimeType;
    // The certificate is loaded under the lock too: two senders must not load it at once.
    std::lock_guard<std::mutex> trava(d->Envio);
    if (d->UseCertificateHTTP)
        CarregarCertificadoSeNecessario();
    TDFeSSLHttpClass& h = *d->Http;
    h.Clear();
    h.DataReq = ConteudoXML.toUtf8();
    if (!AAuthorizationHeader.isEmpty())
        h.HeaderReq << QStringLiteral("Authorization: ") + AAuthorizationHeader;
    h.SoapAction = ASoapAction;
    h.MimeType = mime;
    bool falhou = false;
    try {
        HTTPMethod(h.DataReq.isEmpty() ? QStringLiteral("GET") : QStringLiteral("POST"), AURL);
    } catch (const Exception&) {
        falhou = true;
    }
    const QByteArray resposta = h.DataResp;
    const int status = h.HTTPResultCode();
    if (!falhou && AValidateReturnCode && (status < 200 || status > 202))
        falhou = true;
    if (falhou) {
        const QString texto = QStringLiteral("Erro Interno: %1\r\nErro HTTP: %2\r\nURL: %3")
                                  .arg(h.InternalErrorCode())
                                  .arg(status)
                                  .arg(AURL)
                            + QStringLiteral("\r\n") + h.LastErrorDesc() + QStringLiteral("\r\n")
                            + QString::fromUtf8(resposta);
        if (h.InternalErrorCode() == 10060)
            throw EKvDFeExceptionTimeOut(texto);
        throw EKvDFeException(texto);
    }
    return QString::fromUtf8(resposta);
}

int TDFeSSL::HTTPResultCode() const { return d->Http->HTTPResultCode(); }
int TDFeSSL::InternalErrorCode() const { return d->Http->InternalErrorCode(); }

} // namespace kalvo
