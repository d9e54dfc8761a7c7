#pragma once

// One file exchange with the MF-e Integrador: a command file written into its input folder, the
// answer carrying the same session number taken from its output folder.

#include "dfe/codes/EKvException.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace kalvo {

// Failures of the component and of one exchange.
class EIntegradorException : public EKvException {
public:
    using EKvException::EKvException;
};
class EComandoIntegradorException : public EKvException {
public:
    using EKvException::EKvException;
};

// The header of an Integrador answer.
class TIntegradorResposta {
public:
    int Identificador = 0;
    QString Codigo;
    QString Valor;
    // Inside "Integrador": Identificador/valor, and IntegradorResposta's Codigo and Valor; a
    // missing part leaves its field as it was.
    void LerResposta(const QString& XML);
    void Clear() { *this = TIntegradorResposta(); }
};

// The time and the pauses of an exchange; an unset member is the machine's own. Tests run the
// 25-second waits in a moment through it.
struct TRelogioIntegrador {
    std::function<QDateTime()> Agora; // wall time, for file names and the log
    std::function<qint64()> Ticks;    // milliseconds on a steady clock, for the time-out
    std::function<void(int ms)> Pausa;

    QDateTime AgoraOuReal() const;
    qint64 TicksOuReal() const;
    void PausarOuReal(int ms) const;
};

// The text of an answer file: UTF-8 or UTF-16 by its byte-order mark, else Windows-1252; line
// breaks made CR LF.
QString LerTextoIntegrador(const QByteArray& bytes);

class TComandoIntegrador {
public:
    TComandoIntegrador();
    ~TComandoIntegrador();
    TComandoIntegrador(const TComandoIntegrador&) = delete;
    TComandoIntegrador& operator=(const TComandoIntegrador&) = delete;

    // Trimmed, with a final "/" added when not empty.
    QString PastaInput() const { return pastaInput_; }
    void SetPastaInput(const QString& valor);
    QString PastaOutput() const { return pastaOutput_; }
    void SetPastaOutput(const QString& valor);
    QString PastaBackup;
    int Timeout = 30;

    QString Erro;
    bool ErroTimeout = false;
    QString Resposta;
    TIntegradorResposta IntegradorResposta;
    TRelogioIntegrador Relogio;
    // Where the exchange's log lines go (the component binds its own log).
    std::function<void(const QString&)> OnLog;

    void Clear();
    // Writes Comando as "<input><name in lower case>-<session>.xml", waits for the answer and
    // returns its result (the "retorno" or "Resposta" field, or the whole text). Raises
    // EComandoIntegradorException when the file cannot be written or renamed, or on time-out.
    QString EnviaComando(int numeroSessao, const QString& Nome, const QString& Comando, int TimeOutComando = 0);

private:
    QString GravarComando(const QString& base, const QString& Comando);
    bool AguardarResposta(int numeroSessao);
    QString LerArquivo(const QString& caminho) const;
    void GravarCopia(const QString& nome, const QString& texto);
    void Log(const QString& texto) const;
    [[noreturn]] void Falhar(const QString& mensagem) const;

    struct Impl;
    std::unique_ptr<Impl> d;
    QString pastaInput_ = QStringLiteral("/opt/Integrador/Input/");
    QString pastaOutput_ = QStringLiteral("/opt/Integrador/Output/");
};

} // namespace kalvo
