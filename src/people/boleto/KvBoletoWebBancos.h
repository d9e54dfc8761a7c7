#pragma once

// The banks' boleto APIs: what each one asks for a token, a registration and a write-off, and
// where its answers keep what the bank rules read. The exchange itself (address table, client
// certificate, token, log) is KvBoletoWeb's.

#include "people/boleto/KvBoleto.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace kalvo {

struct TKvPedidoBanco {
    QString metodo = QStringLiteral("POST");
    QString caminho; // after the API's host
    QByteArray corpo;
    QString tipo = QStringLiteral("application/json");
    QStringList cabecalhos; // whole lines
};

struct TKvRespostaBanco {
    bool completou = false; // false: it failed on the way (no connection, time-out, reset)
    int status = 0;
    QByteArray corpo;
    QString erro; // the transport's text when it did not complete
};

// One exchange with the bank's API host, with the session's token and certificate.
class TKvSessaoBanco {
public:
    virtual ~TKvSessaoBanco() = default;
    virtual TKvRespostaBanco Trocar(const TKvPedidoBanco& pedido) = 0;
};

class TKvBancoWeb {
public:
    virtual ~TKvBancoWeb() = default;
    // The section of the address table.
    virtual QString Secao() const = 0;
    // False: the API takes a key in a header of every request instead of a token.
    virtual bool UsaToken() const { return true; }
    virtual bool ExigeClientID() const { return true; }
    virtual bool ExigeSegredo() const { return true; }
    // The token request (to the OAuth host when the table has one, else to the API's).
    virtual TKvPedidoBanco PedidoToken(const TKvBoleto& boleto) const;
    // Header lines for every request once the token (or key) is known.
    virtual QStringList Autorizacao(const TKvBoleto& boleto, const QByteArray& token) const;

    virtual void Registrar(TKvSessaoBanco& s, const TKvBoleto& b, const TKvTitulo& t, TKvRetornoWeb& r) const = 0;
    virtual void Baixar(TKvSessaoBanco& s, const TKvBoleto& b, const TKvTitulo& t, TKvRetornoWeb& r) const = 0;
};

// Null for a bank without an API here.
std::unique_ptr<TKvBancoWeb> BancoWebDe(TKvTipoCobranca tipo);

// Puts an answer into the title's: status, JSON, and the bank's text of a refusal (HTTP 0 and
// the transport's text when it failed on the way). True when it is 2xx.
bool AplicarResposta(const TKvRespostaBanco& resposta, TKvRetornoWeb& r);
// The bank's text in a refusal: its message member when it has one, else the body cut short.
QString TextoDoBanco(const QByteArray& corpo);

} // namespace kalvo
