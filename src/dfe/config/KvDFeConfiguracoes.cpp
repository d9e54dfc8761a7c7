#include "dfe/config/KvDFeConfiguracoes.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/xml/KvXmlDocument.h"
#include "dfe/codes/dfeConversao.h"

#include <QFile>
#include <QRegularExpression>

namespace kalvo {

namespace {

// The presets of SSLLib; libCustom has no row and leaves the libraries as they are.
struct PresetSSL {
    TSSLLib lib;
    TSSLCryptLib crypt;
    TSSLHttpLib http;
    TSSLXmlSignLib xmlSign;
};

constexpr PresetSSL kPresets[] = {
    {TSSLLib::libNone, TSSLCryptLib::cryNone, TSSLHttpLib::httpNone, TSSLXmlSignLib::xsNone},
    {TSSLLib::libOpenSSL, TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpOpenSSL, TSSLXmlSignLib::xsLibXml2},
    {TSSLLib::libCapicom, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpWinINet, TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLLib::libCapicomSoap, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpIndy, TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLLib::libWinCrypt, TSSLCryptLib::cryWinCrypt, TSSLHttpLib::httpWinHttp, TSSLXmlSignLib::xsLibXml2},
};

constexpr const char* kMarcadoresAlerta[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};

// Stores a new value and, when the configuration has a facade, passes it on; an unchanged
// value is not passed again (the facade may have dropped it on purpose).
template <typename T, typename Setter>
void MudarEPassar(T& campo, const T& valor, TDFeSSL* ssl, Setter setter)
{
    if (campo == valor)
        return;
    campo = valor;
    if (ssl)
        (ssl->*setter)(valor);
}

// Lines of a text as a string list keeps them: the break after the last line makes no line.
QStringList LinhasDoTexto(const QString& texto)
{
    static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
    QStringList linhas = texto.split(quebra);
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

QString TextoDoArquivo(const QString& nome)
{
    QFile arquivo(nome);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EKvDFeException(QStringLiteral("Arquivo: %1 não pode ser lido: %2").arg(nome, arquivo.errorString()));
    return DecodificarUtf8OuCp1252(arquivo.readAll());
}

} // namespace

// ---- TGeralConf

TGeralConf::TGeralConf(TConfiguracoes& AConfiguracoes) : FPConfiguracoes(AConfiguracoes) {}

TGeralConf::~TGeralConf() = default;

void TGeralConf::Assign(const TGeralConf& de)
{
    SetSSLLib(de.SSLLib());
    SetSSLCryptLib(de.SSLCryptLib());
    SetSSLHttpLib(de.SSLHttpLib());
    SetSSLXmlSignLib(de.SSLXmlSignLib());
    FormaEmissao = de.FormaEmissao;
    Salvar = de.Salvar;
    ExibirErroSchema = de.ExibirErroSchema;
    SetFormatoAlerta(de.FormatoAlerta());
    RetirarAcentos = de.RetirarAcentos;
    RetirarEspacos = de.RetirarEspacos;
    ValidarDigest = de.ValidarDigest;
}

void TGeralConf::SetSSLLib(TSSLLib valor)
{
    struct SemRecalculo {
        bool& flag;
        explicit SemRecalculo(bool& f) : flag(f) { flag = false; }
        ~SemRecalculo() { flag = true; }
    };
    {
        SemRecalculo guarda(FPermitirRecalculo);
        for (const PresetSSL& p : kPresets) {
            if (p.lib != valor)
                continue;
            SetSSLCryptLib(p.crypt);
            SetSSLHttpLib(p.http);
            SetSSLXmlSignLib(p.xmlSign);
        }
    }
    FSSLLib = valor;
}

void TGeralConf::SetSSLCryptLib(TSSLCryptLib valor)
{
    if (TDFeSSL* ssl = FPConfiguracoes.SSL())
        ssl->SetSSLCryptLib(valor);
    FSSLCryptLib = valor;
    RecalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib valor)
{
    if (TDFeSSL* ssl = FPConfiguracoes.SSL())
        ssl->SetSSLHttpLib(valor);
    FSSLHttpLib = valor;
    RecalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib valor)
{
    if (TDFeSSL* ssl = FPConfiguracoes.SSL())
        ssl->SetSSLXmlSignLib(valor);
    FSSLXmlSignLib = valor;
    RecalcularSSLLib();
}

void TGeralConf::RecalcularSSLLib()
{
    if (!FPermitirRecalculo)
        return;
    FSSLLib = TSSLLib::libCustom;
    for (const PresetSSL& p : kPresets)
        if (p.crypt == FSSLCryptLib && p.http == FSSLHttpLib && p.xmlSign == FSSLXmlSignLib) {
            FSSLLib = p.lib;
            return;
        }
}

int TGeralConf::FormaEmissaoCodigo() const
{
    return dfeConversao::TipoEmissaoParaCodigo(FormaEmissao).toInt();
}

QString TGeralConf::FormatoAlerta() const
{
    for (const char* marcador : kMarcadoresAlerta)
        if (FFormatoAlerta.contains(QLatin1String(marcador)))
            return FFormatoAlerta;
    return QString::fromLatin1(FormatoAlertaPadrao);
}

// ---- TWebServicesConf

TWebServicesConf::TWebServicesConf(TConfiguracoes& AConfiguracoes) : FPConfiguracoes(AConfiguracoes) {}

TWebServicesConf::~TWebServicesConf() = default;

void TWebServicesConf::Assign(const TWebServicesConf& de)
{
    Visualizar = de.Visualizar;
    SetUF(de.UF());
    Ambiente = de.Ambiente;
    SetProxyHost(de.ProxyHost());
    SetProxyPort(de.ProxyPort());
    SetProxyUser(de.ProxyUser());
    SetProxyPass(de.ProxyPass());
    AguardarConsultaRet = de.AguardarConsultaRet;
    SetTentativas(de.Tentativas());
    SetIntervaloTentativas(de.IntervaloTentativas());
    AjustaAguardaConsultaRet = de.AjustaAguardaConsultaRet;
    Salvar = de.Salvar;
    Params = de.Params;
    SetTimeOut(de.TimeOut());
    SetTimeOutPorThread(de.TimeOutPorThread());
    QuebradeLinha = de.QuebradeLinha;
    TimeZoneConf.Assign(de.TimeZoneConf);
    SetSSLType(de.SSLType());
    ResourceName = de.ResourceName;
}

void TWebServicesConf::SetUF(const QString& valor)
{
    const int codigo = CodigoDaUF(valor);
    if (codigo == 0)
        return;
    FUF = valor;
    FUFCodigo = codigo;
}

int TWebServicesConf::AmbienteCodigo() const
{
    return dfeConversao::TipoAmbienteParaCodigo(Ambiente).toInt();
}

void TWebServicesConf::SetProxyHost(const QString& valor)
{
    MudarEPassar(FProxyHost, valor, FPConfiguracoes.SSL(), &TDFeSSL::SetProxyHost);
}

void TWebServicesConf::SetProxyPort(const QString& valor)
{
    MudarEPassar(FProxyPort, valor, FPConfiguracoes.SSL(), &TDFeSSL::SetProxyPort);
}

void TWebServicesConf::SetProxyUser(const QString& valor)
{
    MudarEPassar(FProxyUser, valor, FPConfiguracoes.SSL(), &TDFeSSL::SetProxyUser);
}

void TWebServicesConf::SetProxyPass(const QString& valor)
{
    MudarEPassar(FProxyPass, valor, FPConfiguracoes.SSL(), &TDFeSSL::SetProxyPass);
}

void TWebServicesConf::SetTimeOut(int milissegundos)
{
    MudarEPassar(FTimeOut, milissegundos, FPConfiguracoes.SSL(), &TDFeSSL::SetTimeOut);
}

void TWebServicesConf::SetTimeOutPorThread(bool valor)
{
    MudarEPassar(FTimeOutPorThread, valor, FPConfiguracoes.SSL(), &TDFeSSL::SetTimeOutPorThread);
}

void TWebServicesConf::SetSSLType(TSSLType valor)
{
    MudarEPassar(FSSLType, valor, FPConfiguracoes.SSL(), &TDFeSSL::SetSSLType);
}

void TWebServicesConf::SetTentativas(int valor)
{
    FTentativas = valor <= 0 ? 5 : valor;
}

void TWebServicesConf::SetIntervaloTentativas(std::uint32_t milissegundos)
{
    FIntervaloTentativas = std::max<std::uint32_t>(milissegundos, 1000);
}

void TWebServicesConf::LerParams()
{
    const QString arquivo = FPConfiguracoes.Arquivos().IniServicos().trimmed();
    const bool doArquivo = !arquivo.isEmpty() && QFile::exists(arquivo);
    Params = LinhasDoTexto(doArquivo ? TextoDoArquivoServicos() : TextoDoRecursoServicos());
}

QString TWebServicesConf::TextoDoArquivoServicos() const
{
    return TextoDoArquivo(FPConfiguracoes.Arquivos().IniServicos().trimmed());
}

QString TWebServicesConf::TextoDoRecursoServicos() const
{
    const QString recurso = QStringLiteral(":/") + ResourceName.toUpper();
    return QFile::exists(recurso) ? TextoDoArquivo(recurso) : QString();
}

// ---- TCertificadosConf

TCertificadosConf::TCertificadosConf(TConfiguracoes& AConfiguracoes) : FPConfiguracoes(AConfiguracoes) {}

TCertificadosConf::~TCertificadosConf() = default;

void TCertificadosConf::Assign(const TCertificadosConf& de)
{
    SetURLPFX(de.URLPFX());
    SetArquivoPFX(de.ArquivoPFX());
    SetDadosPFX(de.DadosPFX());
    SetNumeroSerie(de.NumeroSerie());
    SetSenha(de.Senha());
    VerificarValidade = de.VerificarValidade;
}

void TCertificadosConf::SetURLPFX(const QString& valor)
{
    MudarEPassar(FURLPFX, valor, FPConfiguracoes.SSL(), &TDFeSSL::SetURLPFX);
}

void TCertificadosConf::SetArquivoPFX(const QString& valor)
{
    MudarEPassar(FArquivoPFX, valor, FPConfiguracoes.SSL(), &TDFeSSL::SetArquivoPFX);
}

void TCertificadosConf::SetDadosPFX(const QByteArray& valor)
{
    MudarEPassar(FDadosPFX, valor, FPConfiguracoes.SSL(), &TDFeSSL::SetDadosPFX);
}

void TCertificadosConf::SetNumeroSerie(const QString& valor)
{
    MudarEPassar(FNumeroSerie, NormalizarNumeroSerie(valor), FPConfiguracoes.SSL(), &TDFeSSL::SetNumeroSerie);
}

void TCertificadosConf::SetSenha(const QByteArray& valor)
{
    if (!FSenha.Definir(valor))
        return;
    if (TDFeSSL* ssl = FPConfiguracoes.SSL())
        ssl->SetSenha(valor);
}

// ---- TConfiguracoes

TConfiguracoes::TConfiguracoes(TDonoConfiguracoes* AOwner, const QString& aSessaoIni)
    : SessaoIni(aSessaoIni), FOwner(AOwner)
{
}

TConfiguracoes::~TConfiguracoes() = default;

TDFeSSL* TConfiguracoes::SSL() const
{
    return FOwner ? FOwner->SSL() : nullptr;
}

template <typename T>
T& TConfiguracoes::Grupo(std::unique_ptr<T>& grupo, std::unique_ptr<T> (TConfiguracoes::*fabrica)()) const
{
    if (!grupo)
        grupo = (const_cast<TConfiguracoes*>(this)->*fabrica)();
    return *grupo;
}

TGeralConf& TConfiguracoes::Geral() { return Grupo(FPGeral, &TConfiguracoes::CriarGeral); }
const TGeralConf& TConfiguracoes::Geral() const { return Grupo(FPGeral, &TConfiguracoes::CriarGeral); }
TWebServicesConf& TConfiguracoes::WebServices() { return Grupo(FPWebServices, &TConfiguracoes::CriarWebServices); }
const TWebServicesConf& TConfiguracoes::WebServices() const
{
    return Grupo(FPWebServices, &TConfiguracoes::CriarWebServices);
}
TCertificadosConf& TConfiguracoes::Certificados() { return Grupo(FPCertificados, &TConfiguracoes::CriarCertificados); }
const TCertificadosConf& TConfiguracoes::Certificados() const
{
    return Grupo(FPCertificados, &TConfiguracoes::CriarCertificados);
}
TArquivosConf& TConfiguracoes::Arquivos() { return Grupo(FPArquivos, &TConfiguracoes::CriarArquivos); }
const TArquivosConf& TConfiguracoes::Arquivos() const { return Grupo(FPArquivos, &TConfiguracoes::CriarArquivos); }
TRespTecConf& TConfiguracoes::RespTec() { return Grupo(FPRespTec, &TConfiguracoes::CriarRespTec); }
const TRespTecConf& TConfiguracoes::RespTec() const { return Grupo(FPRespTec, &TConfiguracoes::CriarRespTec); }

std::unique_ptr<TGeralConf> TConfiguracoes::CriarGeral() { return std::make_unique<TGeralConf>(*this); }
std::unique_ptr<TWebServicesConf> TConfiguracoes::CriarWebServices() { return std::make_unique<TWebServicesConf>(*this); }
std::unique_ptr<TCertificadosConf> TConfiguracoes::CriarCertificados()
{
    return std::make_unique<TCertificadosConf>(*this);
}
std::unique_ptr<TArquivosConf> TConfiguracoes::CriarArquivos() { return std::make_unique<TArquivosConf>(*this); }
std::unique_ptr<TRespTecConf> TConfiguracoes::CriarRespTec() { return std::make_unique<TRespTecConf>(); }

void TConfiguracoes::Assign(const TConfiguracoes& de)
{
    Geral().Assign(de.Geral());
    WebServices().Assign(de.WebServices());
    Certificados().Assign(de.Certificados());
    Arquivos().Assign(de.Arquivos());
    RespTec().Assign(de.RespTec());
}

void TConfiguracoes::LerParams(const QString& NomeArqParams)
{
    if (!QFile::exists(NomeArqParams))
        throw EKvDFeException(QStringLiteral("Arquivo de Parâmetro não encontrado: ") + NomeArqParams);
    WebServices().Params = LinhasDoTexto(TextoDoArquivo(NomeArqParams));
}

} // namespace kalvo
