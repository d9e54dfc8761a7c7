/*
 * Holds the web service settings: state, environment, proxy, time-outs, retries and the endpoint
 * table. Connection settings go through MudarEPassar and reach the facade when they change, while
 * the rest is only stored, some of it after being forced into range. LerParams picks the source of
 * the endpoint table, gets its text from one of two virtual methods and splits it into Params, so
 * a derived class can supply either text itself.
 */
#include "dfe/config/KvDFeConfiguracoes.h"
#include "dfe/config/KvDFeConfiguracoesInterno.h"

#include "dfe/codes/KvDFeUtil.h"
#include "dfe/codes/dfeConversao.h"

#include <QFile>

namespace kalvo {

TWebServicesConf::TWebServicesConf(TConfiguracoes& AConfiguracoes) : FPConfiguracoes(AConfiguracoes) {}

TWebServicesConf::~TWebServicesConf() = default;

// Settings with a rule or a facade counterpart go through their setters, so the target's own
// facade is told of what changed. The source's retry values already meet the limits and arrive
// unaltered.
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
    // Zero means the abbreviation was not recognised. Returning here keeps FUF and FUFCodigo a
    // matching pair, since both are written together or not at all.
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
    // Zero and negative counts fall back to the initial 5 instead of being raised to 1.
    FTentativas = valor <= 0 ? 5 : valor;
}

void TWebServicesConf::SetIntervaloTentativas(std::uint32_t milissegundos)
{
    // A lower bound only: 0 and 999 become 1000, 2500 stays 2500.
    FIntervaloTentativas = std::max<std::uint32_t>(milissegundos, 1000);
}

// A named file that does not exist raises nothing and the embedded table is used instead. A file
// that exists but cannot be opened does raise, in TextoDoArquivo, and Params then keeps its old
// lines because it is assigned last.
void TWebServicesConf::LerParams()
{
    // Trimmed here and again in TextoDoArquivoServicos; both must treat the name alike, or the
    // file tested would not be the file read.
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
    // With the initial ResourceName this is ":/KVSERVICOS". The upper-casing matters because
    // resource paths are case-sensitive.
    const QString recurso = QStringLiteral(":/") + ResourceName.toUpper();
    // The test spares the caller the exception that TextoDoArquivo raises for a file it cannot
    // open; the empty text becomes an empty Params.
    return QFile::exists(recurso) ? TextoDoArquivo(recurso) : QString();
}

} // namespace kalvo
