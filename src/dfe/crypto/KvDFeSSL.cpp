/*
 * Keeps the facade's settings and decides which crypto, HTTP and XML signature back end serves it.
 * Each library setter goes through Trocar, which looks the value up in a table and either builds
 * the back end or raises the reason for refusal. Clear puts the defaults back and installs the
 * base back ends, and the constructor relies on it so that the three back-end pointers are filled
 * from the start. The stored library value and its back end must change together, since the value
 * alone decides whether a later setter has anything to do.
 */
#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/crypto/KvDFeSSLInterno.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/transport/KvDFeHttpOpenSSL.h"
#include "dfe/crypto/KvDFeOpenSSL.h"
#include "dfe/crypto/KvDFeXmlSignLibXml2.h"

namespace kalvo {

namespace {

// The return type is Base whatever Classe is, so every instance for one Base has the same
// signature and its address fits Escolha::criar.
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
    // Null in a refused row, which is harmless because Trocar tests recusa before calling it.
    std::unique_ptr<Base> (*criar)(TDFeSSL&);
    // UTF-8 text; null means the choice is accepted.
    const char* recusa;
};

using EscolhaCrypt = Escolha<TSSLCryptLib, TDFeSSLCryptClass>;
// Three values share TDFeOpenSSL, yet they stay distinct choices: going from cryWinCrypt to
// cryOpenSSL builds a new object, and the old one goes with whatever certificate it held.
constexpr EscolhaCrypt kCrypt[] = {
    {TSSLCryptLib::cryNone, &Criar<TDFeSSLCryptClass, TDFeSSLCryptClass>, nullptr},
    {TSSLCryptLib::cryOpenSSL, &Criar<TDFeSSLCryptClass, TDFeOpenSSL>, nullptr},
    {TSSLCryptLib::cryCapicom, nullptr, "Suporte a libCapicom foi desativado por compilação (KALVO_SEM_CAPICOM)"},
    {TSSLCryptLib::cryWinCrypt, &Criar<TDFeSSLCryptClass, TDFeOpenSSL>, nullptr},
    {TSSLCryptLib::cryCNGCrypt, &Criar<TDFeSSLCryptClass, TDFeOpenSSL>, nullptr},
};

using EscolhaHttp = Escolha<TSSLHttpLib, TDFeSSLHttpClass>;
// Apart from httpNone, which gets the base class, the values listed share one HTTPS back end.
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
    // Setting the same value again keeps the current object and its state, such as a loaded
    // certificate.
    if (valor == atual)
        return;
    for (const auto& e : tabela) {
        if (e.lib != valor)
            continue;
        if (e.recusa)
            throw EKvDFeException(QString::fromUtf8(e.recusa));
        // The new back end is built before the old one is destroyed, and atual changes last, so a
        // constructor that throws leaves both the value and the object as they were.
        classe = e.criar(ssl);
        atual = valor;
        return;
    }
    // Reached when the value has no row in the table, so a new enumerator needs a row of its own.
    throw EKvDFeException(QStringLiteral("Biblioteca desconhecida: %1").arg(int(valor)));
}

} // namespace

TDFeSSL::TDFeSSL() : d(std::make_unique<Impl>())
{
    // Needs d already made: Clear writes through it and gives *this to the back ends it builds.
    Clear();
}

TDFeSSL::~TDFeSSL()
{
    // Runs while the back ends still exist, since d is destroyed only after this body ends.
    DescarregarCertificado();
}

// The handlers AntesDeAssinar and EscolherCertificado are not touched and stay assigned.
void TDFeSSL::Clear()
{
    Impl& i = *d;
    i.URLPFX.clear();
    i.ArquivoPFX.clear();
    i.DadosPFX.clear();
    i.NumeroSerie.clear();
    i.ModuloPKCS11.clear();
    i.EmissorDoToken.clear();
    i.Senha.Limpar();
    i.ProxyHost.clear();
    i.ProxyPass.clear();
    i.ProxyPort.clear();
    i.ProxyUser.clear();
    i.NameSpaceURI.clear();
    // In milliseconds, so five seconds.
    i.TimeOut = 5000;
    i.TimeOutPorThread = false;
    i.SSLType = TSSLType::LT_TLSv1_2;
    i.Dgst = TSSLDgst::dgstSHA1;
    i.C14N = TSSLC14NMode::cmC14N_1_0;
    i.UseCertificateHTTP = true;
    // Each object is replaced along with its library value. If CryptLib still said cryOpenSSL
    // beside the base class, a later SetSSLCryptLib(cryOpenSSL) would return at once and leave the
    // base class in place.
    i.Crypt = std::make_unique<TDFeSSLCryptClass>(*this);
    i.CryptLib = TSSLCryptLib::cryNone;
    i.Http = std::make_unique<TDFeSSLHttpClass>(*this);
    i.HttpLib = TSSLHttpLib::httpNone;
    i.XmlSign = std::make_unique<TDFeSSLXmlSignClass>(*this);
    i.XmlSignLib = TSSLXmlSignLib::xsNone;
}

// Plain settings.

QString TDFeSSL::NameSpaceURI() const { return d->NameSpaceURI; }
// The setters in this group only store the value; none of them rebuilds a back end or unloads the
// certificate.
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

// The back ends of the three library choices.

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

// The references last until the matching library choice changes or Clear runs, as both destroy the
// object; fetch them anew instead of keeping them.
TDFeSSLCryptClass& TDFeSSL::SSLCryptClass() const { return *d->Crypt; }
TDFeSSLHttpClass& TDFeSSL::SSLHttpClass() const { return *d->Http; }
TDFeSSLXmlSignClass& TDFeSSL::SSLXmlSignClass() const { return *d->XmlSign; }

} // namespace kalvo
