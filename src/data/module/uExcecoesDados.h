#pragma once

#include "base/Excecoes.h"

namespace kalvo {

// The failures of data access that screens tell apart: a write that did not enter, and one whose
// outcome cannot be known. They carry only the operator's text.

class EConexaoRefeita : public Exception {
public:
    EConexaoRefeita()
        : Exception(QStringLiteral("A conexão com o servidor caiu no meio da gravação, e o servidor desfez o que "
                                   "estava sendo gravado."))
    {
    }
};

class EGravacaoPerdida : public Exception {
public:
    EGravacaoPerdida()
        : Exception(QStringLiteral("A conexão com o servidor caiu na hora de confirmar a gravação, e o servidor não "
                                   "ficou com ela."))
    {
    }
};

// Why the outcome of a commit cannot be known.
enum TCausaIncerta {
    ciSemConferencia,    // the caller gave no way to check
    ciServidorSemRede,   // the server does not answer on the network
    ciConferenciaFalhou, // the check itself failed: the connection did not come back
    ciSemEspera,         // the server's reads do not wait for a write still under way
};

class EGravacaoIncerta : public Exception {
public:
    explicit EGravacaoIncerta(TCausaIncerta causa = ciSemConferencia) : Exception(Texto(causa)) {}

    static QString Texto(TCausaIncerta causa)
    {
        switch (causa) {
        case ciServidorSemRede:
            return QStringLiteral("A conexão com o servidor caiu na hora de confirmar a gravação, e ele não responde "
                                  "na rede: não dá para saber se ela entrou.");
        case ciConferenciaFalhou:
            return QStringLiteral("A conexão com o servidor caiu na hora de confirmar a gravação e não voltou: não dá "
                                  "para saber se ela entrou.");
        case ciSemEspera:
            return QStringLiteral("A conexão com o servidor caiu na hora de confirmar a gravação, e este servidor não "
                                  "deixa conferir uma gravação em andamento: não dá para saber se ela entrou.");
        case ciSemConferencia:
            break;
        }
        return QStringLiteral("A conexão com o servidor caiu na hora de confirmar a gravação: não dá para saber se "
                              "ela entrou.");
    }
};

// The server's port did not answer, or the watchdog says the server is gone.
class EServidorSemResposta : public Exception {
public:
    using Exception::Exception;
};

} // namespace kalvo
