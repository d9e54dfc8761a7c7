#pragma once

// The updater's HTTP exchange: http and https only, the certificate and host name always
// checked, redirects followed here by the updater's own rules, the body handed on as it comes.

#include "base/Excecoes.h"

#include <QString>
#include <atomic>
#include <functional>

namespace kalvo {

// The operator cancelled the request in flight.
class ETrocaCancelada : public Exception {
public:
    ETrocaCancelada() : Exception(QStringLiteral("cancelado pelo operador")) {}
};

struct TOpcoesTroca {
    int conexaoMs = 15000;
    int respostaMs = 20000; // silence of the server that ends the request
    QString agente;         // User-Agent
    QString arquivoCA;      // empty: the system roots
    const std::atomic_bool* cancelar = nullptr;
};

// Where the body of the final answer goes. Comecar runs before its first block (and again
// when a request is repeated); Receber answers False to stop, with the reason in aErro.
struct TDestinoTroca {
    std::function<void()> Comecar;
    std::function<bool(const char* aDados, size_t aTamanho, QString& aErro)> Receber;
    // Bytes so far and the total the server announced (0 when it did not).
    std::function<void(qint64 aRecebidos, qint64 aTotal)> Progresso;
};

// The address a "Location" leads to from aAtual; throws with the operator's text when it
// cannot be followed.
QString ResolverRedirecionamento(const QString& aAtual, const QString& aLocation);

// Runs the request to its final 200 answer and returns the address that gave it; throws with
// the operator's text (ETrocaCancelada on a cancel).
QString TrocarAtualizacao(const QString& aUrl, const TOpcoesTroca& aOpcoes, const TDestinoTroca& aDestino);

} // namespace kalvo
