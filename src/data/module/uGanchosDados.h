#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kalvo {

namespace db {
class Conexao;
}

// What the central data module asks of modules that are bound to it at start-up (the shell's
// dialogs, the server watchdog, local mode). Each has a default that keeps the module working
// without them: no dialogs shown, a watchdog that never says the server is gone, no local copy.

struct TDialogosDados {
    std::function<void(const QString& titulo, const QString& texto)> MostrarErro;
    std::function<void(const QString& titulo, const QString& texto)> MostrarAviso;
    // True for the first button.
    std::function<bool(const QString& titulo, const QString& texto, const QString& sim, const QString& nao)> Confirmar;
};

class ISentinelaDados {
public:
    virtual ~ISentinelaDados() = default;
    // The server is gone from the network.
    virtual bool SemResposta() const { return false; }
    // The release of a blocked call of the central connection (used from the guard's thread).
    virtual void DefinirSoltarConexao(std::function<bool()> soltar) { (void)soltar; }
    // A fiscal number was drawn and committed (the terminal panel shows the last one).
    virtual void NumeroFiscalUsado(const QString& modelo, int empresa, const QString& serie, int numero)
    {
        (void)modelo, (void)empresa, (void)serie, (void)numero;
    }
    virtual void Iniciar(const QStringList& parametros, const QString& computador, const QString& programa,
                         const QString& versao, const QString& ip)
    {
        (void)parametros, (void)computador, (void)programa, (void)versao, (void)ip;
    }
};

class IModoLocalDados {
public:
    virtual ~IModoLocalDados() = default;
    virtual bool NaCopia() const { return false; }
    // 'N' none, 'C' cash register, 'Q' consultation.
    virtual QChar PapelDaCopia() const { return QLatin1Char('N'); }
    virtual bool CopiaDeConsulta() const { return false; }
    virtual bool CopiaPermanente() const { return false; }
    virtual bool ConsultaNaCopia() const { return false; }
    virtual bool CopiaDeCaixaDisponivel() const { return false; }
    // The opening goes to the copy.
    virtual bool DecidirNaAbertura() { return false; }
    // True when the opening should stay on the server after all.
    virtual bool ConferirServidorNaAbertura(const QStringList& parametros) { (void)parametros; return false; }
    virtual void ParametrosDaCopia(QStringList& parametros) { (void)parametros; }
    virtual void SubirMotorDaCopia() {}
    // False with the reason when the copy cannot be armed.
    virtual bool Armar(QString& motivo) { (void)motivo; return true; }
    // On a permanent cash-register copy: the warning and stop when the back-office sale screen is open.
    virtual void ConferirRetaguardaNaCopia() {}
    // The copy engine's other candidate password.
    virtual QString OutraSenhaDaCopia() { return {}; }
    virtual bool PodeVenderNaCopia(QString& motivo)
    {
        motivo = QStringLiteral("este computador nao guarda copia do banco");
        return false;
    }
    virtual void ReabrirPrograma() {}
    // Working without the server: the operator text when this computer may not number in that
    // series; empty when it may.
    virtual QString ConferirSerieSemServidor(db::Conexao& conexao, const QString& modelo, int empresa,
                                             const QString& serie)
    {
        (void)conexao, (void)modelo, (void)empresa, (void)serie;
        return {};
    }
    // A fiscal number taken, kept so that numbering without the server continues from it.
    virtual void GuardarNumeroSemServidor(const QString& modelo, int empresa, const QString& serie, int numero)
    {
        (void)modelo, (void)empresa, (void)serie, (void)numero;
    }
};

struct TGanchosDados {
    TDialogosDados Dialogos;
    std::shared_ptr<ISentinelaDados> Sentinela;
    std::shared_ptr<IModoLocalDados> ModoLocal;
    // Milliseconds of a monotonic clock (throttles of repeated messages).
    std::function<qint64()> Relogio;
    // The application is asked to end (after the opening failed).
    std::function<void()> Encerrar;
    // The process stops at once (a copy that does not open).
    std::function<void()> Parar;
    // The system title from the configuration.
    std::function<void(const QString& titulo)> AplicarTitulo;
    // In place of the system's network adapter and Internet checks.
    std::function<QString()> LerMac;
    std::function<bool()> TemInternet;
    // In place of the real pause of the retries (milliseconds) and of their random part
    // (a number from 0 to limite - 1).
    std::function<void(int ms)> Dormir;
    std::function<int(int limite)> Sortear;
};

} // namespace kalvo
