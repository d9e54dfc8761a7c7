#pragma once

// The configuration of a fiscal document component, in five groups. Setters normalise their
// values and pass certificate, proxy, time-out and back-end choices on to the owner's facade
// at once, so the facade mirrors the configuration.

#include "dfe/config/KvDFeArquivosConf.h"
#include "dfe/config/KvDFeFusoHorario.h"
#include "dfe/crypto/KvDFeSSLTipos.h"
#include "dfe/crypto/KvDFeSenha.h"
#include "dfe/codes/KvDFeTipos.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace kalvo {

class TConfiguracoes;
class TDFeSSL;

// The fiscal document component that owns a configuration.
class TDonoConfiguracoes {
public:
    // Null while the component has not made its facade yet.
    virtual TDFeSSL* SSL() = 0;
    // The model's name, for the model folder level.
    virtual QString GetNomeModeloDFe() const = 0;

protected:
    ~TDonoConfiguracoes() = default;
};

class TGeralConf {
public:
    static constexpr const char* FormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

    explicit TGeralConf(TConfiguracoes& AConfiguracoes);
    virtual ~TGeralConf();
    TGeralConf(const TGeralConf&) = delete;
    TGeralConf& operator=(const TGeralConf&) = delete;

    // Copies the library choices, FormaEmissao, Salvar, ExibirErroSchema, FormatoAlerta (as
    // read), RetirarAcentos, RetirarEspacos and ValidarDigest through the setters.
    virtual void Assign(const TGeralConf& de);

    // A preset of the three libraries (libCustom leaves them); the value is stored only when
    // all three were accepted.
    TSSLLib SSLLib() const { return FSSLLib; }
    void SetSSLLib(TSSLLib valor);
    // Each is offered to the facade first: its refusal raises and keeps the old value. SSLLib
    // then names the preset that matches the three, or libCustom.
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib valor);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib valor);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib valor);

    TKvTipoEmissao FormaEmissao = TKvTipoEmissao::teNormal;
    int FormaEmissaoCodigo() const; // 1 to 9
    bool Salvar = true;
    bool ExibirErroSchema = true;
    // The stored pattern, or the default when it is empty or holds none of the markers.
    QString FormatoAlerta() const;
    void SetFormatoAlerta(const QString& valor) { FFormatoAlerta = valor; }
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    bool ValidarDigest = true;

protected:
    TConfiguracoes& FPConfiguracoes;

private:
    void RecalcularSSLLib();

    TSSLLib FSSLLib = TSSLLib::libNone;
    TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    QString FFormatoAlerta = QString::fromLatin1(FormatoAlertaPadrao);
    bool FPermitirRecalculo = true;
};

class TWebServicesConf {
public:
    explicit TWebServicesConf(TConfiguracoes& AConfiguracoes);
    virtual ~TWebServicesConf();
    TWebServicesConf(const TWebServicesConf&) = delete;
    TWebServicesConf& operator=(const TWebServicesConf&) = delete;

    virtual void Assign(const TWebServicesConf& de);

    bool Visualizar = false;
    // Only one of the 27 abbreviations as written in upper case is taken (it also sets
    // UFCodigo); anything else leaves the old state.
    QString UF() const { return FUF; }
    void SetUF(const QString& valor);
    int UFCodigo() const { return FUFCodigo; }
    TKvTipoAmbiente Ambiente = TKvTipoAmbiente::taHomologacao;
    int AmbienteCodigo() const; // 1 production, 2 homologation

    // Passed on to the facade when they change.
    QString ProxyHost() const { return FProxyHost; }
    void SetProxyHost(const QString& valor);
    QString ProxyPort() const { return FProxyPort; }
    void SetProxyPort(const QString& valor);
    QString ProxyUser() const { return FProxyUser; }
    void SetProxyUser(const QString& valor);
    QString ProxyPass() const { return FProxyPass; }
    void SetProxyPass(const QString& valor);
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int milissegundos);
    bool TimeOutPorThread() const { return FTimeOutPorThread; }
    void SetTimeOutPorThread(bool valor);
    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType valor);

    // Milliseconds before the first query of an asynchronous answer.
    std::uint32_t AguardarConsultaRet = 0;
    int Tentativas() const { return FTentativas; }
    void SetTentativas(int valor); // 0 or less becomes 5
    std::uint32_t IntervaloTentativas() const { return FIntervaloTentativas; }
    void SetIntervaloTentativas(std::uint32_t milissegundos); // at least 1000
    bool AjustaAguardaConsultaRet = false;
    bool Salvar = false;
    // The text of the endpoint table.
    QStringList Params;
    QString QuebradeLinha = QStringLiteral("|");
    TTimeZoneConf TimeZoneConf;
    // Names the embedded endpoint table and the default name of its file.
    QString ResourceName = QStringLiteral("KvServicos");

    // Params from the file Arquivos.IniServicos when it is named and exists, else from the
    // embedded table.
    void LerParams();
    virtual QString TextoDoArquivoServicos() const;
    // The embedded table: the Qt resource ":/" followed by ResourceName in upper case
    // (empty when the program carries none).
    virtual QString TextoDoRecursoServicos() const;

protected:
    TConfiguracoes& FPConfiguracoes;

private:
    QString FUF = QStringLiteral("SP");
    int FUFCodigo = 35;
    QString FProxyHost, FProxyPort, FProxyUser, FProxyPass;
    int FTimeOut = 5000;
    bool FTimeOutPorThread = false;
    TSSLType FSSLType = TSSLType::LT_TLSv1_2;
    int FTentativas = 5;
    std::uint32_t FIntervaloTentativas = 1000;
};

class TCertificadosConf {
public:
    explicit TCertificadosConf(TConfiguracoes& AConfiguracoes);
    virtual ~TCertificadosConf();
    TCertificadosConf(const TCertificadosConf&) = delete;
    TCertificadosConf& operator=(const TCertificadosConf&) = delete;

    virtual void Assign(const TCertificadosConf& de);

    // Each is passed on to the facade when it changes.
    QString URLPFX() const { return FURLPFX; }
    void SetURLPFX(const QString& valor);
    QString ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const QString& valor);
    QByteArray DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const QByteArray& valor);
    QString NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const QString& valor); // without blanks, upper-cased, trimmed
    // Kept masked; the plain value goes to the facade.
    QByteArray Senha() const { return FSenha.Valor(); }
    void SetSenha(const QByteArray& valor);
    // The PKCS#11 module of this computer's tokens (empty: p11-kit's proxy).
    QString ModuloPKCS11() const { return FModuloPKCS11; }
    void SetModuloPKCS11(const QString& valor);
    bool VerificarValidade = true;

protected:
    TConfiguracoes& FPConfiguracoes;

private:
    QString FURLPFX;
    QString FArquivoPFX;
    QByteArray FDadosPFX;
    QString FNumeroSerie;
    QString FModuloPKCS11;
    TSenhaMascarada FSenha;
};

// The technical responsible's identifier and security code (a secret: never shown or logged).
struct TRespTecConf {
    int IdCSRT = 0;
    QString CSRT;
    void Assign(const TRespTecConf& de) { *this = de; }
};

class TConfiguracoes {
public:
    explicit TConfiguracoes(TDonoConfiguracoes* AOwner = nullptr, const QString& aSessaoIni = {});
    virtual ~TConfiguracoes();
    TConfiguracoes(const TConfiguracoes&) = delete;
    TConfiguracoes& operator=(const TConfiguracoes&) = delete;

    TDonoConfiguracoes* Owner() const { return FOwner; }
    // The owner's facade, or null.
    TDFeSSL* SSL() const;

    TGeralConf& Geral();
    const TGeralConf& Geral() const;
    TWebServicesConf& WebServices();
    const TWebServicesConf& WebServices() const;
    TCertificadosConf& Certificados();
    const TCertificadosConf& Certificados() const;
    TArquivosConf& Arquivos();
    const TArquivosConf& Arquivos() const;
    TRespTecConf& RespTec();
    const TRespTecConf& RespTec() const;

    // The INI section of the settings kept apart from the shared ones.
    QString SessaoIni;

    virtual void Assign(const TConfiguracoes& de);

    // WebServices.Params from the lines of a file; a missing file raises EKvDFeException
    // "Arquivo de Parâmetro não encontrado: <name>".
    void LerParams(const QString& NomeArqParams);

protected:
    // Each group is made on first use, so a derived configuration's groups come from its own
    // overrides.
    virtual std::unique_ptr<TGeralConf> CriarGeral();
    virtual std::unique_ptr<TWebServicesConf> CriarWebServices();
    virtual std::unique_ptr<TCertificadosConf> CriarCertificados();
    virtual std::unique_ptr<TArquivosConf> CriarArquivos();
    virtual std::unique_ptr<TRespTecConf> CriarRespTec();

private:
    template <typename T>
    T& Grupo(std::unique_ptr<T>& grupo, std::unique_ptr<T> (TConfiguracoes::*fabrica)()) const;

    TDonoConfiguracoes* FOwner;
    mutable std::unique_ptr<TGeralConf> FPGeral;
    mutable std::unique_ptr<TWebServicesConf> FPWebServices;
    mutable std::unique_ptr<TCertificadosConf> FPCertificados;
    mutable std::unique_ptr<TArquivosConf> FPArquivos;
    mutable std::unique_ptr<TRespTecConf> FPRespTec;
};

} // namespace kalvo
