#pragma once

#include "base/Excecoes.h"
#include "dfe/codes/KvDFeTipos.h"
#include "dfe/crypto/KvDFeSSLTipos.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace kalvo {

class TKvIntegrador;

enum class TKvSATModelo : std::uint8_t { satNenhum, satDinamico_cdecl, satDinamico_stdcall, mfe_Integrador_XML };
enum class TKvSATStatusLan : std::uint8_t { lanCONECTADO, lanNAO_CONECTADO };
enum class TKvSATNivelBateria : std::uint8_t { batALTO, batMEDIO, batBAIXO };
enum class TKvSATEstadoOperacao : std::uint8_t {
    opDESBLOQUEADO, opBLOQUEIO_SEFAZ, opBLOQUEIO_CONTRIBUINTE, opBLOQUEIO_AUTONOMO, opBLOQUEIO_DESATIVACAO
};

// The one error of the SAT layer.
class EKvSATErro : public Exception {
public:
    using Exception::Exception;
};

// What the SAT component gives its parts: the back ends, the file settings. The component is
// the only implementation, so "the owner must be the SAT component" holds by type.
class TKvSATDono {
public:
    virtual ~TKvSATDono() = default;
    virtual QString NomeDLL() const = 0;
    virtual QByteArray codigoDeAtivacao() = 0;
    virtual int numeroSessao() const = 0;
    virtual QString PrefixoCFe() const = 0;
    virtual QString emit_CNPJ() const = 0;
    // The owner's OnCalcPath, when assigned.
    virtual void CalcPathDoDono(QString& APath, const QString& ACNPJ, const QDateTime& AData) = 0;
    virtual void DoLog(const QString& AString) = 0;
    // The signing library of the owner's SSL gateway; a refused choice raises.
    virtual void SetXmlSignLibDoDono(TSSLXmlSignLib valor) = 0;
    // The MF-e back end's needs: the attached Integrador, and the command bracket it wraps around
    // the payment exchanges (busy check and session, then the answer logged and decoded).
    virtual TKvIntegrador* Integrador() const { return nullptr; }
    virtual void IniciaComando() {}
    virtual QString FinalizaComando(const QByteArray& resposta) { return QString::fromLatin1(resposta); }
};

// The decoded answer of the last command.
class TKvSATResposta {
public:
    int codigoDeErro = 0;
    int numeroSessao = 0;
    int codigoDeRetorno = 0;
    QString mensagemRetorno;
    int codigoSEFAZ = 0;
    QString mensagemSEFAZ;
    QStringList RetornoLst;

    void Clear();
    const QString& RetornoStr() const { return retornoStr_; }
    void SetRetornoStr(const QString& AValue);

private:
    QString retornoStr_;
};

// The operational status of the equipment.
class TKvSATStatus {
public:
    QDateTime CERT_EMISSAO, CERT_VENCIMENTO, DH_ATUAL, DH_CFe, DH_ULTIMA;
    TKvSATEstadoOperacao ESTADO_OPERACAO = TKvSATEstadoOperacao::opDESBLOQUEADO;
    QString LAN_MAC, LISTA_FINAL, LISTA_INICIAL, MT_TOTAL, MT_USADA;
    TKvSATNivelBateria NIVEL_BATERIA = TKvSATNivelBateria::batALTO;
    QString NSERIE;
    TKvSATStatusLan STATUS_LAN = TKvSATStatusLan::lanCONECTADO;
    QString ULTIMO_CFe, VER_LAYOUT, VER_SB;

    void Clear() { *this = TKvSATStatus(); }

    static QString StatusLanToStr(TKvSATStatusLan t);
    static TKvSATStatusLan StrToStatusLan(const QString& s, bool& ok);
    static QString NivelBateriaToStr(TKvSATNivelBateria t);
    static TKvSATNivelBateria StrToNivelBateria(const QString& s, bool& ok);
    static QString EstadoOperacaoToStr(TKvSATEstadoOperacao t);
    static TKvSATEstadoOperacao StrToEstadoOperacao(const QString& s, bool& ok);
};

class TKvSATConfig {
public:
    // Without an owner (tests of the values alone) the signing library is only stored.
    explicit TKvSATConfig(TKvSATDono* dono = nullptr) : dono_(dono) {}

    double infCFe_versaoDadosEnt = 0.07;
    QString ide_CNPJ;
    int ide_numeroCaixa = 0;
    TKvTipoAmbiente ide_tpAmb = TKvTipoAmbiente::taHomologacao;
    QString emit_CNPJ, emit_IE, emit_IM;
    TRegTrib emit_cRegTrib = TRegTrib::RTSimplesNacional;
    TRegTribISSQN emit_cRegTribISSQN = TRegTribISSQN::RTISSMicroempresaMunicipal;
    TindRatISSQN emit_indRatISSQN = TindRatISSQN::irSim;
    std::uint16_t PaginaDeCodigo = 0;
    QString ArqSchema;

    bool EhUTF8() const { return PaginaDeCodigo == 65001; }
    void SetEhUTF8(bool valor);
    TSSLXmlSignLib XmlSignLib() const { return xmlSignLib_; }
    // Also sets the owner's SSL gateway; a choice it refuses is not kept.
    void SetXmlSignLib(TSSLXmlSignLib valor);
    void Clear();

private:
    TKvSATDono* dono_;
    TSSLXmlSignLib xmlSignLib_ = TSSLXmlSignLib::xsNone;
};

class TKvSATConfigArquivos {
public:
    explicit TKvSATConfigArquivos(TKvSATDono& dono) : dono_(dono) {}

    bool SalvarCFe = false, SalvarCFeCanc = false, SalvarEnvio = false;
    bool SepararPorCNPJ = false, SepararPorModelo = false, SepararPorAno = false;
    QString PrefixoArqCFe = QStringLiteral("AD");
    QString PrefixoArqCFeCanc = QStringLiteral("ADC");

    bool SepararPorMes() const { return porMes_; }
    bool SepararPorDia() const { return porDia_; }
    void SetSepararPorMes(bool valor);
    void SetSepararPorDia(bool valor);

    // An empty folder reads as the program folder + its default name, which is then kept.
    QString PastaCFeVenda();
    QString PastaCFeCancelamento();
    QString PastaEnvio();
    void SetPastaCFeVenda(const QString& valor) { pastaVenda_ = LimparPasta(valor); }
    void SetPastaCFeCancelamento(const QString& valor) { pastaCanc_ = LimparPasta(valor); }
    void SetPastaEnvio(const QString& valor) { pastaEnvio_ = LimparPasta(valor); }

    // The folder of a saved file, ending with a separator; not created here.
    QString CalcPath(const QString& APath, const QString& CNPJ, const QDateTime& Data);
    void Clear();

    static QString LimparPasta(const QString& valor);

private:
    TKvSATDono& dono_;
    bool porMes_ = false, porDia_ = false;
    QString pastaVenda_, pastaCanc_, pastaEnvio_;
};

// The back end that talks to the equipment; the base has no model and implements nothing.
class TKvSATClass {
public:
    explicit TKvSATClass(TKvSATDono& dono);
    virtual ~TKvSATClass();
    TKvSATClass(const TKvSATClass&) = delete;
    TKvSATClass& operator=(const TKvSATClass&) = delete;

    const QString& ModeloStr() const { return modeloStr_; }

    virtual void LoadDLLFunctions();
    // Releases the library through the handle it was loaded with (never looked up by name).
    virtual void UnLoadDLLFunctions();
    // Binds one function; an entry point already set is left as it is.
    void VincularFuncao(const char* nome, void*& entrada);
    void Inicializar();
    void DesInicializar() { UnLoadDLLFunctions(); }
    bool BibliotecaCarregada() const { return biblioteca_ != nullptr; }

    // Each command gives the library's answer bytes as they came; the component converts them.
    virtual QByteArray AssociarAssinatura(const QByteArray& CNPJvalue, const QByteArray& assinaturaCNPJs);
    virtual QByteArray AtivarSAT(int subComando, const QByteArray& CNPJ, int cUF);
    virtual QByteArray AtualizarSoftwareSAT();
    virtual QByteArray BloquearSAT();
    virtual QByteArray CancelarUltimaVenda(const QByteArray& chave, const QByteArray& dadosCancelamento);
    virtual QByteArray ComunicarCertificadoICPBRASIL(const QByteArray& certificado);
    virtual QByteArray ConfigurarInterfaceDeRede(const QByteArray& dadosConfiguracao);
    virtual QByteArray ConsultarNumeroSessao(int cNumeroDeSessao);
    virtual QByteArray ConsultarSAT();
    virtual QByteArray ConsultarStatusOperacional();
    virtual QByteArray DesbloquearSAT();
    virtual QByteArray EnviarDadosVenda(const QByteArray& dadosVenda);
    virtual QByteArray ExtrairLogs();
    virtual QByteArray TesteFimAFim(const QByteArray& dadosVenda);
    virtual QByteArray TrocarCodigoDeAtivacao(const QByteArray& codigoDeAtivacaoOuEmergencia, int opcao,
                                              const QByteArray& novoCodigo);
    virtual QByteArray ConsultarUltimaSessaoFiscal();

protected:
    QString GetNomeDLL() const { return dono_.NomeDLL(); }
    QByteArray GetcodigoDeAtivacao() { return dono_.codigoDeAtivacao(); }
    int GetnumeroSessao() const { return dono_.numeroSessao(); }
    [[noreturn]] void ErroNaoImplementado(const char* operacao) const;
    QString modeloStr_ = QStringLiteral("Não Definido");
    TKvSATDono& dono_;

private:
    void* biblioteca_ = nullptr;
};

} // namespace kalvo
