#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// The overdue notice: one WhatsApp message per customer with his marked overdue titles, queued
// for the messaging program, and the outcome of every customer counted for the operator.
namespace kalvo {

namespace db {
class Transacao;
}

// Splits a message into parts of at most 280 characters, whole lines together where they fit;
// a longer line is cut. No part is blank.
QStringList DividirMensagem(const QString& Texto);

// What queueing one part answered.
enum class TEnvioCobranca { ecEnfileirada, ecEnfileiradaSemServidor, ecNumeroInvalido, ecErro };

// The messaging queue, bound at start-up (this library sits below it).
struct TLigacoesCobrancaWhatsApp {
    std::function<bool(const QString& fone)> FoneValido;
    std::function<TEnvioCobranca(const QString& fone, const QString& mensagem, const QString& origem,
                                 const QString& cliente, const QString& empresa)>
        Enviar;
    std::function<QString(TEnvioCobranca resultado)> DescreverResultado;
};
TLigacoesCobrancaWhatsApp& LigacoesCobrancaWhatsApp();

struct TResultadoCobrancaAtrasados {
    enum TNivel { rcNadaMarcado, rcNaoEnviada, rcComRessalvas, rcNaFila };
    TNivel nivel = rcNadaMarcado;
    QString titulo, texto;
    QStringList detalhes;
    int clientes = 0, naFila = 0, semNumero = 0, comErro = 0;
    bool servidor = true; // the messaging program was running
};

// The customers (only `cliente`, or all when 0) with marked titles of the company due before
// `hoje`, not received and with a balance; each gets its message. Never raises for a queueing
// failure: it is counted and listed.
TResultadoCobrancaAtrasados EnviarCobrancaDosAtrasados(db::Transacao& tr, int empresa, qint64 cliente,
                                                       const QDate& hoje);

} // namespace kalvo
