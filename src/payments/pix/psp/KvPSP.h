#pragma once

// The base of every PSP client: one API call (base address by environment, path and query
// parameters, headers, body, redirects, decompression, hooks and events), the authentication
// state with its token and validity, and the problem record of a refused answer. A client
// adapts the call to its provider through the virtual operations.

#include "payments/pix/api/EKvPixException.h"
#include "payments/pix/api/KvPIXTipos.h"
#include "payments/pix/psp/KvPSPParametros.h"
#include "payments/pix/psp/KvPixCD.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kalvo::pix {

class TKvPixHttp;
class TKvPIXProblema;
class TKvPixEndPoint;
class TKvPixEndPointPix;
class TKvPixEndPointCob;
class TKvPixEndPointCobV;
class TKvPixEndPointRec;
class TKvPixEndPointSolicRec;
class TKvPixEndPointLocRec;
class TKvPixEndPointCobR;
class TKvPixEndPointWebhook;
class TKvPixEndPointWebhookRec;
class TKvPixEndPointWebhookCobR;

// HTTP and authentication failures of the clients.
class EKvPixHttpException : public EKvPixException {
public:
    using EKvPixException::EKvPixException;
};
// A provider's own failures.
class EKvPSPException : public EKvPixException {
public:
    using EKvPixException::EKvPixException;
};

using TKvQuandoTransmitirHttp =
    std::function<void(QString& AURL, QString& AMethod, QStringList& AHeaders, const QByteArray& ABody)>;
using TKvQuandoReceberRespostaHttp = std::function<void(const QString& AURL, const QString& AMethod,
                                                        const QStringList& AHeaders, int& AResultCode,
                                                        QByteArray& RespostaHttp)>;
using TKvOnAntesAutenticar = std::function<void(QString& aToken, QDateTime& aValidadeToken)>;
using TKvOnDepoisAutenticar = std::function<void(const QString& aToken, const QDateTime& aValidadeToken)>;
using TKvOnPrecisaAutenticar = std::function<void(QString& aToken, QDateTime& aValidadeToken)>;
using TKvQuandoAcessarEndPoint = std::function<void(const QString& AEndPoint, QString& AURL, QString& AMethod)>;
using TKvQuandoReceberRespostaEndPoint = std::function<void(const QString& AEndPoint, const QString& AURL,
                                                            const QString& AMethod, int& AResultCode,
                                                            QByteArray& RespostaHttp)>;

// A text kept scrambled in memory, with a key made from the time of each change.
class TKvTextoEmbaralhado {
public:
    QString Texto() const;
    // False, and nothing changes, when the value is the one held.
    bool Definir(const QString& valor, const QDateTime& agora);

private:
    QByteArray dados_;
    QByteArray chave_;
};

// One endpoint operation, in the calling order every endpoint follows.
struct TKvChamadaEndPoint {
    QString Method;
    QString EndPoint;
    QStringList PathParams;
    QList<QPair<QString, QString>> QueryParams;
    bool ComCorpo = false;
    QString Body; // JSON text
    int CodigoSucesso = 200;
    // Clears the endpoint's records before the call.
    std::function<void()> LimparRegistros;
};

class TKvPSP {
public:
    TKvPSP();
    virtual ~TKvPSP();
    TKvPSP(const TKvPSP&) = delete;
    TKvPSP& operator=(const TKvPSP&) = delete;

    virtual QString NomeDaClasse() const { return QStringLiteral("TKvPSP"); }
    QString Nome; // the component's name, for the linking lines

    TKvPixCD* KvPixCD() const { return pixCD_; }
    // The other side of TKvPixCD::SetPSP: a PSP serves at most one component.
    void SetKvPixCD(TKvPixCD* valor);

    const QString& ChavePIX() const { return chavePIX_; }
    // A value of no kind raises "Chave Inválida: %s" and keeps the old key.
    void SetChavePIX(const QString& valor);
    TKvPIXTipoChave TipoChave() const { return tipoChave_; }

    TKvPSPScopes Scopes{scCobWrite, scCobRead, scPixWrite, scPixRead};
    QString URLProducao;
    QString URLSandbox;

    TKvQuandoTransmitirHttp QuandoTransmitirHttp;
    TKvQuandoReceberRespostaHttp QuandoReceberRespostaHttp;
    TKvOnAntesAutenticar OnAntesAutenticar;
    TKvOnDepoisAutenticar OnDepoisAutenticar;
    TKvOnPrecisaAutenticar OnPrecisaAutenticar;

    bool Autenticado() const { return fpAutenticado; }
    const QDateTime& ValidadeToken() const { return fpValidadeToken; }
    bool IsBacen() const { return fpIsBacen; }
    TKvPIXAPIVersion APIVersion() const { return fpAPIVersion; }
    TKvPixHttp& Http() const { return *http_; }
    TKvQueryParams& URLQueryParams() { return queryParams_; }
    QStringList& URLPathParams() { return pathParams_; }

    // The endpoint objects, one per resource; each is made on first use, so the records it
    // makes take the IsBacen a client's constructor left.
    TKvPixEndPointPix& epPix() const;
    TKvPixEndPointCob& epCob() const;
    TKvPixEndPointCobV& epCobV() const;
    TKvPixEndPointRec& epRec() const;
    TKvPixEndPointSolicRec& epSolicRec() const;
    TKvPixEndPointLocRec& epLocRec() const;
    TKvPixEndPointCobR& epCobR() const;
    TKvPixEndPointWebhook& epWebhook() const;
    TKvPixEndPointWebhookRec& epWebhookRec() const;
    TKvPixEndPointWebhookCobR& epWebhookCobR() const;

    virtual void Clear();
    virtual void Autenticar();
    virtual void VerificarValidadeToken();
    virtual void RenovarToken();
    virtual void VerificarAutenticacao();
    // The token once: the state is cleared afterwards, so the next call authenticates again.
    virtual bool GerarToken(QString& aToken, QDateTime& aValidadeToken);
    bool AutenticarManualmente();

    // The checks of a created charge, from the empty code on (the endpoint completes the code
    // and checks for a missing location first). A failure raises EKvPixException.
    virtual void ValidarRespostaCobranca(const QString& CopiaECola, const QString& Location, const QString& TxId);
    // Whether a created charge is checked: a central bank PSP and the component asking for it.
    bool ValidarCobrancas() const;
    // A blank code built from the location and the receiver; any failure leaves it blank.
    void CompletarCopiaECola(QString& CopiaECola, const QString& Location) const;

    void RegistrarLog(const QString& ALinha, int aNivelLog = 1) const;
    int NivelLogAtual() const;
    // The current time, the component's clock when linked.
    QDateTime Agora() const;
    // The values no log line may carry.
    virtual QStringList Segredos() const;

    // Answers are JSON in UTF-8; an answer that is not valid UTF-8 is read as CP1252.
    static QString TextoDaResposta(const QByteArray& resposta);

protected:
    QString ClientID() const { return clientID_.Texto(); }
    void SetClientID(const QString& valor);
    QString ClientSecret() const { return clientSecret_.Texto(); }
    void SetClientSecret(const QString& valor);

    virtual QString ObterURLAmbiente(TKvPixCDAmbiente Ambiente);
    virtual QString ObterURLAmbientePadrao(TKvPixCDAmbiente Ambiente);
    virtual void ConfigurarHTTP();
    virtual void ConfigurarProxy();
    virtual void ConfigurarTimeOut();
    virtual void ConfigurarHeaders(const QString& Method, const QString& URL);
    virtual void ConfigurarAutenticacao(const QString& Method, const QString& EndPoint);
    virtual void PrepararParametrosCaminho(const QString& Method, const QString& EndPoint);
    virtual void PrepararParametrosConsulta(const QString& Method, const QString& EndPoint);
    virtual void PrepararCorpo(const QString& Method, const QString& EndPoint, QString& Body);
    virtual void LimparHTTP();
    virtual void PrepararHTTP();
    virtual bool AcessarEndPoint(const QString& Method, const QString& EndPoint, int& ResultCode,
                                 QByteArray& RespostaHttp);
    virtual QString CalcularURLEndPoint(const QString& Method, const QString& EndPoint);
    virtual QString CaminhoDoEndPoint(const QString& Method, const QString& EndPoint);
    virtual bool TransmitirHttp(const QString& Method, const QString& URL, int& ResultCode, QByteArray& RespostaHttp);
    virtual void TratarRetornoComErro(int ResultCode, const QByteArray& RespostaHttp, TKvPIXProblema& Problema);
    virtual void PreencherProblemaComHttp(TKvPIXProblema& Problema);

    // Steps 2 to 7 of an endpoint operation (its arguments checked and its body made by the
    // caller): true with the answer's text on the success code, else false with the problem.
    bool ExecutarEndPoint(const TKvChamadaEndPoint& Chamada, QString& Resposta, TKvPIXProblema& Problema);

    // The body as UTF-8 JSON.
    void DefinirCorpoJSON(const QString& Body);

    void VerificarPixCDAtribuido() const;
    QString EscoposComoTexto() const { return pix::EscoposComoTexto(Scopes); }

    // Logs "class: message" at level 1, then raises it.
    template <class E>
    [[noreturn]] void LevantarExcecao(const E& e) const
    {
        RegistrarExcecao(e);
        throw e;
    }

    QString fpToken;
    QString fpRefreshToken;
    QDateTime fpValidadeToken; // local time; null: unknown, never renewed
    bool fpAutenticado = false;
    bool fpIsBacen = true;
    TKvPIXAPIVersion fpAPIVersion = ver262;
    TKvQuandoAcessarEndPoint fpQuandoAcessarEndPoint;
    TKvQuandoReceberRespostaEndPoint fpQuandoReceberRespostaEndPoint;

private:
    friend class TKvPixCD;
    friend class TKvPixEndPoint;
    void LigarPixCD(TKvPixCD* cd);
    void RegistrarExcecao(const std::exception& e) const;
    // One attempt of TransmitirHttp; the answer's code, or false when it did not complete.
    bool Tentar(QString& Method, QString& URL, int& ResultCode);
    void ChamarEventoQuandoTransmitirHttp(QString& URL, QString& Method);
    void ChamarEventoQuandoReceberRespostaHttp(const QString& URL, const QString& Method, int& ResultCode,
                                               QByteArray& RespostaHttp);
    void ChamarEventoQuandoAcessarEndPoint(const QString& EndPoint, QString& URL, QString& Method);
    void ChamarEventoQuandoReceberRespostaEndPoint(const QString& EndPoint, const QString& URL,
                                                   const QString& Method, int& ResultCode, QByteArray& RespostaHttp);

    TKvPixCD* pixCD_ = nullptr;
    QString chavePIX_;
    TKvPIXTipoChave tipoChave_ = tchNenhuma;
    TKvTextoEmbaralhado clientID_;
    TKvTextoEmbaralhado clientSecret_;
    std::unique_ptr<TKvPixHttp> http_;
    TKvQueryParams queryParams_;
    QStringList pathParams_;
    struct EndPoints;
    std::unique_ptr<EndPoints> endPoints_;
    EndPoints& Eps() const;
};

} // namespace kalvo::pix
