#pragma once

#include "sat/base/KvSATClass.h"
#include "sat/comp/Rede.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kalvo::cfe {
class TCFe;
class TCFeCanc;
} // namespace kalvo::cfe

namespace kalvo {

using TKvSATGetChave = std::function<void(QByteArray& Chave)>;
using TKvSATGetNumeroSessao = std::function<void(int& NumeroSessao)>;
using TKvSATEventoDados = std::function<void(const QString& ADados, QString& ARetorno)>;
using TKvSATEvento = std::function<void(QString& ARetorno)>;
using TKvSATMensagem = std::function<void(int ACod, const QString& AMensagem)>;
using TKvSATCalcPathEvent = std::function<void(QString& APath, const QString& ACNPJ, const QDateTime& AData)>;
using TKvGravarLog = std::function<void(const QString& ALogLine, bool& Tratado)>;

// Bytes in code page `pagina` (iconv's "CPnnnn"; cp1252 when iconv has no such page). A byte the
// page leaves undefined becomes U+FFFD, its position appended to `indefinidos`.
QString DeIconv(const QByteArray& bytes, std::uint16_t pagina, QList<qsizetype>* indefinidos = nullptr);

// The SAT component: one command at a time through the chosen back end, each answer decoded.
class TKvSATExtratoClass;
class TKvMailDFe;
class TDFeSSL;

class TKvSAT : public TKvSATDono {
public:
    TKvSAT();
    ~TKvSAT() override;
    TKvSAT(const TKvSAT&) = delete;
    TKvSAT& operator=(const TKvSAT&) = delete;

    cfe::TCFe& CFe();
    cfe::TCFeCanc& CFeCanc();
    TKvSATConfig Config;
    TKvSATConfigArquivos& ConfigArquivos();
    TKvSATStatus Status;
    TRede Rede;
    TKvSATResposta Resposta;
    TKvSATClass& SAT();
    // Used only for schema validation.
    TDFeSSL& SSL();

    // The attached receipt (not owned); the two links always agree.
    TKvSATExtratoClass* Extrato() const { return extrato_; }
    void SetExtrato(TKvSATExtratoClass* valor);
    // The attached mail component (not owned); nothing attaches one in this program yet.
    TKvMailDFe* MAIL = nullptr;
    // The MF-e Integrador (not owned); the MF-e back end takes it when that model is set, so it
    // must outlive the component or the model.
    TKvIntegrador* Integrador() const override { return integrador_; }
    void SetIntegrador(TKvIntegrador* valor) { integrador_ = valor; }
    void EnviarEmail(const QString& sPara, const QString& sAssunto, const QStringList& sMensagem = {},
                     const QStringList& sCC = {}, const QStringList& Anexos = {});
    void EnviarEmail(const QString& sPara, const QString& sAssunto, const QString& NomeArq,
                     const QStringList& sMensagem, const QStringList& sCC, const QStringList& Anexos,
                     const QByteArray& StreamCFe);
    void ImprimirExtrato();
    void ImprimirExtratoResumido();
    void ImprimirExtratoCancelamento();

    TKvSATModelo Modelo() const { return modelo_; }
    void SetModelo(TKvSATModelo valor);
    QString NomeDLL() const override { return nomeDLL_; }
    void SetNomeDLL(const QString& valor);
    QString ArqLOG;
    bool ValidarNumeroSessaoResposta = false;
    int NumeroTentativasValidarSessao = 1;
    bool Inicializado() const { return inicializado_; }
    void SetInicializado(bool valor) { valor ? Inicializar() : DesInicializar(); }
    QString ModeloStr() const;
    int numeroSessao() const override { return numeroSessao_; }
    bool AguardandoResposta() const { return aguardando_; }
    const QString& RespostaComando() const { return respostaComando_; }
    QByteArray codigoDeAtivacao() override;
    QByteArray signAC();
    QString PrefixoCFe() const override { return prefixoCFe_; }
    QString GetNomeModeloCFe() const { return prefixoCFe_; }

    TKvSATGetChave OnGetcodigoDeAtivacao, OnGetsignAC;
    TKvSATGetNumeroSessao OnGetNumeroSessao;
    std::function<void()> OnAguardandoRespostaChange;
    TKvSATEventoDados OnEnviarDadosVenda, OnCancelarUltimaVenda, OnConsultarNumeroSessao;
    TKvSATEvento OnConsultarSAT, OnConsultaStatusOperacional, OnExtrairLogs, OnConsultarUltimaSessaoFiscal;
    TKvSATMensagem OnMensagemSEFAZ;
    TKvSATCalcPathEvent OnCalcPath;
    TKvGravarLog OnGravarLog;

    void Inicializar();
    void DesInicializar();
    void InicializaCFe(cfe::TCFe* ACFe = nullptr);

    QString AtivarSAT(int subComando, const QByteArray& CNPJ, int cUF);
    QString AssociarAssinatura(const QByteArray& CNPJvalue, const QByteArray& assinaturaCNPJs);
    QString AtualizarSoftwareSAT();
    QString BloquearSAT();
    QString DesbloquearSAT();
    QString ComunicarCertificadoICPBRASIL(const QByteArray& certificado);
    QString ConsultarNumeroSessao(int cNumeroDeSessao);
    QString ConsultarSAT();
    QString ConsultarUltimaSessaoFiscal();
    QString EnviarDadosVenda();
    QString EnviarDadosVenda(const QByteArray& dadosVenda);
    QString CancelarUltimaVenda();
    QString CancelarUltimaVenda(const QByteArray& chave, const QByteArray& dadosCancelamento);
    void CFe2CFeCanc();
    QString ConsultarStatusOperacional();
    // An empty text sends Rede's XML; another is read into Rede first.
    QString ConfigurarInterfaceDeRede(const QByteArray& dadosConfiguracao = {});
    QString TesteFimAFim(const QByteArray& dadosVenda);
    // The sale data against Config.ArqSchema; nothing is sent to the equipment.
    bool ValidarDadosVenda(const QByteArray& dadosVenda, QString& msgErro);
    // The equipment's layout version; raises when it is below the one asked (above 0).
    double VerificarVersaoSAT(double VersaoLayout = 0);
    void ExtrairLogs(QByteArray& AStream);
    void ExtrairLogs(QStringList& AStringList);
    void ExtrairLogs(const QString& NomeArquivo);
    QString TrocarCodigoDeAtivacao(const QByteArray& codigoDeAtivacaoOuEmergencia, int opcao,
                                   const QByteArray& novoCodigo);

    // The CF-e held here as INI text; the CF-e is not changed.
    QString GerarCFeIni();

    // Documents read from a batch file; true when its opening tag was found.
    bool LerLoteCFe(const QString& AFileName, bool AGravarXml = false);
    std::vector<std::unique_ptr<cfe::TCFe>> LoteCFe;
    std::vector<std::unique_ptr<cfe::TCFeCanc>> LoteCFeCanc;
    QString CalcCFeCancNomeArq(const QString& Pasta, const QString& NomeArquivo = {}, const QString& Sufixo = {},
                               const QString& Extensao = QStringLiteral(".xml"));
    QString CalcCFeNomeArq(const QString& Pasta, const QString& NomeArquivo = {}, const QString& Sufixo = {},
                           const QString& Extensao = QStringLiteral(".xml"));
    void DoLog(const QString& AString) override;

    // The sale data as UTF-8 XML with its declaration.
    static QByteArray PrepararUtf8(const QByteArray& dados);

private:
    QString emit_CNPJ() const override { return Config.emit_CNPJ; }
    void CalcPathDoDono(QString& APath, const QString& ACNPJ, const QDateTime& AData) override;
    void SetXmlSignLibDoDono(TSSLXmlSignLib valor) override;
    void IniciaComando() override;
    QString FinalizaComando(const QByteArray& resposta) override;
    bool VerificarSessao(); // false when a chased session finished the command
    QString Executar(const std::function<QByteArray()>& backEnd, const std::function<bool(QString&)>& evento);
    void SetAguardando(bool valor, bool comEvento = true);
    void CarregarVenda();
    QString NomeDoEnvio() const;
    void CarregarCancelamento();
    // The answer's bytes in the configured code page; bytes it leaves undefined are logged.
    QString Texto(const QByteArray& bytes);
    QByteArray Bytes(const QString& texto) const;

    struct Impl;
    std::unique_ptr<Impl> d;
    TKvSATExtratoClass* extrato_ = nullptr;
    TKvIntegrador* integrador_ = nullptr;
    TKvSATModelo modelo_ = TKvSATModelo::satNenhum;
    QString nomeDLL_;
    bool inicializado_ = false;
    bool aguardando_ = false;
    int numeroSessao_ = 0;
    int sessaoVerificar_ = 0;
    int errosSessao_ = 0;
    QString comando_;
    QString respostaComando_;
    QString prefixoCFe_ = QStringLiteral("CFe");
};

} // namespace kalvo
