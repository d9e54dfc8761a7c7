#pragma once

// A PIX provider on 127.0.0.1 over ServidorTls: routes by method and path (the query left
// out), a token route that checks the client's credentials, and helpers for compressed,
// redirected and problem answers. Requests are recorded as they came.

#include "ServidorTls.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace kalvo::teste {

struct RotaDeToken {
    QByteArray clientId;
    QByteArray clientSecret;
    QByteArray token = "tok-1";   // a number is appended from the second token on
    int expiresIn = 3600;         // below 0: no "expires_in" in the answer
    QByteArray refreshToken;      // none when empty
    bool ecoarClientId = false;   // the answer names the client id it was given
};

// A standard PIX API kept in memory under prefixo: charges (/cob), received PIX with their
// refunds (/pix) and the charges' locations (/qr/v2/<id>, on the fake's own host, serving a
// compact JWS whose payload holds "chave"). No webhooks: the clients poll.
struct LojaPix {
    QByteArray prefixo = "/sandbox";
    QString chave = QStringLiteral("loja@example.com"); // the receiver's key, in the token
    QString nome = QStringLiteral("MERCEARIA SAO JOAO");
    QString cidade = QStringLiteral("SAO PAULO");
    int consultasAtePagar = 0;                   // 0: only PagarCobranca pays
    QByteArray statusDevolucao = "EM_PROCESSAMENTO"; // or "DEVOLVIDO", "NAO_REALIZADO"
};

// One switch per check of a created charge, to tamper with the answer.
enum class Adulteracao {
    Nenhuma,
    CrcErrado,
    CrcMinusculo,
    QuebraDeLinha,       // a line break after the code
    LocationEstrangeira, // the answer's location on another host
    OutroCaminho,        // the code's URL on another path
    ChaveNoDinamico,     // the receiver's key inside the dynamic code
    LocationHttp,        // "http://" in the location and in the code
    SemLocation,
    SemCopiaECola,
    JwsOutraChave,
    Location404,
    LocationAbc,         // the location answers "abc"
};

class PspFalso {
public:
    // The test certificates' server "localhost"; with exigirCertificado a client certificate of
    // the test CA is required.
    explicit PspFalso(bool exigirCertificado = false);
    ~PspFalso();
    PspFalso(const PspFalso&) = delete;
    PspFalso& operator=(const PspFalso&) = delete;

    ServidorTls& Servidor();
    int porta() const;
    // "https://localhost:<port>" + caminho; comoIp: "https://127.0.0.1:<port>" (another host).
    QString url(const QString& caminho = {}, bool comoIp = false) const;

    // Every request to method and path gets this answer (a later one for the same pair wins).
    void Rota(const QByteArray& metodo, const QByteArray& caminho, const RespostaRoteirizada& resposta);
    // Only the next request to method and path; before the fixed route.
    void Uma(const QByteArray& metodo, const QByteArray& caminho, const RespostaRoteirizada& resposta);
    // Every request to method and a path that starts with prefixo (the query left out), after
    // the exact routes; the longest prefix wins.
    void RotaComPrefixo(const QByteArray& metodo, const QByteArray& prefixo, const RespostaRoteirizada& resposta);
    // POST on caminho: credentials from the Basic header (the transfer's user sends it too), else
    // from the form or the JSON body ("client_id", "client_secret"); right ones get a token, wrong
    // ones 401.
    void Token(const QByteArray& caminho, const RotaDeToken& rota);
    int TokensEmitidos() const;
    // The last token given, empty before the first.
    QByteArray UltimoToken() const;

    // Opens the standard store (routes and one-off answers still come first).
    void AbrirLoja(const LojaPix& loja = {});
    void Adulterar(Adulteracao a);
    // The charge is paid: its next query answers "CONCLUIDA" with one PIX.
    void PagarCobranca(const QString& txid);
    // "REMOVIDA_PELO_PSP" from the next query on.
    void RemoverCobranca(const QString& txid);
    QString UltimoTxId() const;
    // The end-to-end id of a paid charge; empty before it is paid.
    QString E2eDaCobranca(const QString& txid) const;

    QList<PedidoRecebido> Pedidos() const;
    // Without the query.
    static QByteArray CaminhoSemConsulta(const PedidoRecebido& p);

    static RespostaRoteirizada Json(int status, const QByteArray& corpo, QList<QByteArray> cabecalhos = {});
    static RespostaRoteirizada Problema(int status, const QByteArray& title, const QByteArray& detail);
    static RespostaRoteirizada Redirecionar(int status, const QByteArray& location);
    static RespostaRoteirizada Modo(RespostaRoteirizada::Modo modo);
    static QByteArray Gzip(const QByteArray& dados);
    static QByteArray Zlib(const QByteArray& dados);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo::teste
