#pragma once

// The base of the bank PSP clients: their address and token request read from the provider's
// row, and the small rules many of them share. The rewrites that are logic stay in each client.

#include "payments/pix/psp/KvPSPCertificate.h"

#include <QList>
#include <QPair>
#include <initializer_list>

namespace kalvo::pix {

struct TKvProvedorPIX;

// What a bank provider's token answer says: the token, its refresh and its life in seconds (0
// when not said). An answer that is no object says nothing; too deep or too large is refused
// naming the provider's class.
struct TKvRespostaToken {
    QString token, refresh;
    qint64 segundos = 0;
};
TKvRespostaToken LerRespostaDoToken(const QByteArray& resposta, const QString& classe);

class TKvPSPBanco : public TKvPSPCertificate {
public:
    explicit TKvPSPBanco(int codigo);
    ~TKvPSPBanco() override;

    QString NomeDaClasse() const override;

    // The token request of the row: the address by environment, the body, the credentials.
    void Autenticar() override;
    QStringList Segredos() const override;

protected:
    QString ObterURLAmbientePadrao(TKvPixCDAmbiente Ambiente) override;
    TKvPixCDAmbiente Ambiente() const;

    virtual QString URLDoToken(TKvPixCDAmbiente Ambiente);
    // Fields a client adds to the token body after the row's.
    virtual void CamposExtrasDoToken(QList<QPair<QString, QString>>& campos) { (void)campos; }
    virtual void AntesDoPedidoDeToken() {}
    // Sees the answer before its token is kept; a refusal raises.
    virtual void ConferirRespostaDoToken(const QByteArray& resposta) { (void)resposta; }
    // Values no log line may carry, besides the base's.
    virtual QStringList SegredosProprios() const { return {}; }

    // One exchange whose answer carries a private key: the base's request lines would log the
    // body, and the component's hook sees every line whatever the level. No redirect followed.
    bool TransmitirSemCorpoNoLog(const QString& Method, const QString& URL, int& ResultCode, QByteArray& RespostaHttp);
    // "Erro HTTP: %d, Metodo: %s, URL: %s", logged and raised.
    [[noreturn]] void LevantarErroHttp(int codigo, const QString& metodo, const QString& url) const;
    // The text of a JSON answer's key ("" when the answer or the key is not there); an answer
    // too deep or too large is refused naming the provider.
    QString TextoDoJSON(const QByteArray& resposta, const char* chave) const;
    // The end point in lower case without blanks, for comparing with the API's resources.
    static QString Recurso(const QString& EndPoint) { return EndPoint.trimmed().toLower(); }
    // The same end point for every value of nomes ("/cob", "/cobv" ...).
    static bool EhRecurso(const QString& EndPoint, std::initializer_list<const char*> nomes);

private:
    const TKvProvedorPIX& provedor_;
};

} // namespace kalvo::pix
