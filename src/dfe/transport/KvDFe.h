#pragma once

// The base of every fiscal document component: it owns the configuration and the certificate
// and transport facade, finds web-service endpoints in the endpoint table and schema files in
// the schema folder, saves XML files and reports failures through its log event.

#include "dfe/config/KvDFeConfiguracoes.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/codes/KvDFeTipos.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kalvo {

class EKvException;
class TIniFile;
class TKvMailDFe;

class TKvDFe : public TDonoConfiguracoes {
public:
    TKvDFe();
    virtual ~TKvDFe();
    TKvDFe(const TKvDFe&) = delete;
    TKvDFe& operator=(const TKvDFe&) = delete;

    // Made on first use through CriarConfiguracoes, then copied into the facade.
    TConfiguracoes& Configuracoes();
    TDFeSSL* SSL() override { return FSSL.get(); }
    TDFeSSL& SSLRef() { return *FSSL; }

    // Not owned; the owner detaches it before freeing it.
    TKvMailDFe* MAIL = nullptr;

    std::function<void(const QByteArray& Dados, const QString& URL, const QString& SoapAction,
                       const QString& MimeType, QByteArray& Resposta, int& HTTPResultCode, int& InternalErrorCode)>
        OnTransmit;
    std::function<void(int HttpError, int InternalError, const QString& URL, const QString& DadosEnviados,
                       const QString& SoapAction, bool& Retentar, bool& Tratado)>
        OnTransmitError;
    std::function<void(const QByteArray& XML, int HTTPResultCode)> OnTransmitted;
    std::function<void()> OnStatusChange;
    std::function<void(const QString& Msg, bool& Tratado)> OnGerarLog;

    // Saves an XML text in UTF-8 with its declaration, atomically: a failed write leaves the
    // old file. A bare name goes to `aPath`, else Arquivos.PathSalvar. An empty text is not
    // written: false, with a log line. The text is Unicode here, so `ConteudoEhUTF8` changes
    // nothing: the bytes are always UTF-8.
    bool Gravar(const QString& NomeArquivo, const QString& ConteudoXML, const QString& aPath = {},
                bool ConteudoEhUTF8 = true);

    // Through the attached mail component; without one raises "Componente KvMail não associado".
    virtual void EnviarEmail(const QString& sPara, const QString& sAssunto, const QStringList& sMensagem,
                             const QStringList& sCC = {}, const QStringList& Anexos = {},
                             const QByteArray* StreamNFe = nullptr, const QString& NomeArq = {},
                             const QStringList& sReplyTo = {}, const QStringList& sBCC = {});

    // Endpoint lookup: section Modelo_UF_P/H, key Servico_0.00 (the best version not above the
    // asked one), "Usar" to another section, "WSDL" and "SoapAction" sections.
    void LerServicoDeParams(const QString& ModeloDFe, const QString& UF, TKvTipoAmbiente TipoAmbiente,
                            const QString& NomeServico, double& Versao, QString& URL, QString& Servico,
                            QString& SoapAction);
    void LerServicoDeParams(const QString& ModeloDFe, const QString& UF, TKvTipoAmbiente TipoAmbiente,
                            const QString& NomeServico, double& Versao, QString& URL);
    void LerServicoChaveDeParams(const QString& NomeSessao, const QString& NomeServico, double& Versao, QString& URL);
    void LerDeParams(const QString& NomeSessao, const QString& NomeServico, double& Versao, QString& Servico);
    virtual double LerVersaoDeParams(const QString& ModeloDFe, const QString& UF, TKvTipoAmbiente TipoAmbiente,
                                     const QString& NomeServico, double VersaoBase);
    virtual QString LerURLDeParams(const QString& ModeloDFe, const QString& UF, TKvTipoAmbiente TipoAmbiente,
                                   const QString& NomeServico, double VersaoBase);

    // The endpoint table: read once per component unless `SoSeAindaNaoCarregada` is false.
    virtual void CarregarTabelaServicos(bool SoSeAindaNaoCarregada = true);
    virtual QString NomeSchemaDoServico(const QString& NomeServico) const;
    // The version in a schema file name ("consStatServ_v4.00.xsd" 4.0).
    virtual double VersaoDoNomeSchema(const QString& NomeArquivo) const;
    // "4.00"; 0 or less gives an empty text.
    virtual QString VersaoParaTexto(double Versao) const;
    // 0 for anything unreadable.
    virtual double TextoParaVersao(const QString& Texto) const;
    // The schema file of a schema name in Arquivos.PathSchemas: the exact version, else the
    // best one not above it (Versao then names it, 0 when none); empty when none.
    virtual QString LocalizarArquivoSchema(const QString& NomeSchema, double& Versao);

    QString GetNomeModeloDFe() const override { return {}; }
    virtual QString GetNameSpaceURI() const { return {}; }

    // Hands a non-empty message to OnGerarLog; Tratado is what the handler answers.
    void FazerLog(const QString& Msg, bool& Tratado);
    // Logs "ERRO: " + the text and raises EKvDFeException unless the handler handled it.
    void GerarException(const QString& Msg, const std::exception* E = nullptr);

protected:
    virtual std::unique_ptr<TConfiguracoes> CriarConfiguracoes();

private:
    std::unique_ptr<TDFeSSL> FSSL;
    std::unique_ptr<TConfiguracoes> FPConfiguracoes;
    std::unique_ptr<TIniFile> FPIniParams;
    bool FPIniParamsCarregado = false;
    QStringList FListaDeSchemas;
    QString FPathSchemas;
    QString FPSeparadorVersaoSchema = QStringLiteral("_v");
};

} // namespace kalvo
