#pragma once

// A fake tax authority on the loopback TLS server with mutual TLS: an endpoint table written
// for the test points every state and service at it (SVRS and the contingency authorities on
// 127.0.0.1, the states on localhost, so the two hosts can be told apart; AC and RJ are
// served by SVRS through "Usar"), and SOAP answers
// are scripted and every request recorded by the server.

#include "ServidorTls.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kalvo::teste {

class SefazFalsa {
public:
    SefazFalsa(const QByteArray& certPem, const QByteArray& chavePem, const QByteArray& caClientesPem);

    ServidorTls& Servidor() { return FServidor; }
    // The endpoint table, versions 3.10 and 4.00; `extra` is appended whole, `linhasDasSecoes`
    // goes into every state's section (e.g. "WSDL=..." naming a section of `extra`).
    QString EscreverIniServicos(const QString& extra = {}, const QString& linhasDasSecoes = {});
    // The URL the table gives for an authority (section "UF" or "SVRS"...) and a service key.
    QString Url(const QString& Autoridade, const QString& Servico) const;

    // A SOAP 1.2 answer whose body holds `resultado` (e.g. "nfeResultMsg") around `documento`.
    static QByteArray RespostaSoap(const QString& resultado, const QString& documento);
    // The text inside the first element of that local name in a request body (the data
    // message of "nfeDadosMsg", say), or empty.
    static QByteArray ConteudoDe(const QByteArray& corpo, const QByteArray& elemento);
    // What a zipped data message carries: Base64 of gzip, unzipped; empty when it is not one.
    static QByteArray Descompactar(const QByteArray& base64);
    // The other way: gzip of the bytes, in Base64 (a distributed document, say).
    static QByteArray Compactar(const QByteArray& dados);
    // Queues for any service: an answer with its status (a fault or a malformed body is just
    // such an answer), a stall, a connection reset, or bytes that are not HTTP.
    void Responder(const QByteArray& corpo, int status = 200);
    void Silenciar();
    void Resetar();
    void ResponderInvalido();
    // The same for one service of one authority (status, authorisation, receipt, protocol
    // query, events, voiding, registration, distribution, CSC, NFC-e listing and download:
    // the endpoint keys of the table).
    void Responder(const QString& Autoridade, const QString& Servico, const QByteArray& corpo, int status = 200);
    void Silenciar(const QString& Autoridade, const QString& Servico);
    void Resetar(const QString& Autoridade, const QString& Servico);
    void ResponderInvalido(const QString& Autoridade, const QString& Servico);
    void Roteirizar(const QString& Autoridade, const QString& Servico, const RespostaRoteirizada& resposta);

private:
    // An empty authority means the common queue.
    void Enfileirar(const QString& Autoridade, const QString& Servico, const RespostaRoteirizada& resposta);

    ServidorTls FServidor;
    QTemporaryDir FPasta;
};

} // namespace kalvo::teste
