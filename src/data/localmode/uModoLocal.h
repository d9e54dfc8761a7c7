#pragma once

#include "data/module/uGanchosDados.h"
#include "data/watchdog/uSentinelaConexao.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kalvo {

class TTravaInstancia;
namespace db { class Conexao; }

// Local mode: this computer's copy of the store database (kept by the synchroniser) lets a cash
// register sell while the server is away, and a consultation computer work on it always. The
// program never switches its central connection between server and copy while it runs: it
// decides at opening and relaunches itself to change sides. Main thread only.

struct TSincronizacaoLocal {
    int Fila = 0;      // pending ("P") transactions of the copy
    int Paradas = 0;   // parked ("C") ones, waiting for the manager
    qint64 Cabeca = 0; // SEQ of the first pending one
    QString ErroCabeca;
    bool TemPulso = false;
    int EmDiaHaS = -1;
    int VistoHaS = -1;
};

// Shows the text of a wait (the wait pop-up); an empty text closes it.
using TAoEsperarCopia = std::function<void(const QString& texto)>;

// What local mode uses of the world; tests replace parts. Unset members take the real ones.
struct TAmbienteModoLocal {
    std::function<qint64()> Relogio;     // monotonic milliseconds
    std::function<QDateTime()> Agora;    // wall clock
    std::function<void(int ms)> Esperar; // the real one keeps the windows painted
    std::function<QStringList()> Argumentos; // the command line without the program
    QString Executavel;                      // full path; empty: this process's
    std::function<TLeituraServidor()> LerServidor;
    std::function<bool()> SemResposta;
    std::function<void(const QString& titulo, const QString& texto)> MostrarAviso;
    // True for the first button.
    std::function<bool(const QString& titulo, const QString& texto, const QString& sim, const QString& nao)> Confirmar;
    // Starts a program; False with the system's message.
    std::function<bool(const QString& programa, const QStringList& argumentos, const QString& pasta, QString& erro)>
        Iniciar;
    std::function<void()> EsconderJanela;
    // Ends the process now (never returns in the program).
    std::function<void(int codigo)> Terminar;
    // Ends the process after that many milliseconds unless it ended by then.
    std::function<void(int ms)> TerminarDepois;
};

class TModoLocal {
public:
    TModoLocal() = delete;

    // Start-up bindings.
    static void Habilitar(TTravaInstancia& aTravaDoPrograma);
    static void DefinirContadorDeMigracoes(std::function<int()> aContador);
    static void DefinirAutorizacaoSupervisor(std::function<bool(const QString& motivo)> aAutorizar);
    static void DefinirProgresso(TAoEsperarCopia aProgresso);
    static void DefinirAmbiente(TAmbienteModoLocal aAmbiente);
    // Back to the state of a process that never decided (tests).
    static void Reiniciar();

    // State questions.
    static bool Habilitado();
    static bool NaCopia();
    static bool CopiaPermanente();
    static bool ConsultaNaCopia();
    static bool CopiaDeConsulta();
    static bool Armada();
    static QString Papel();
    static bool CopiaArmada();
    static bool CopiaDeCaixaDisponivel();
    static QString PapelDaCopia();

    // Supporting operations.
    static QString PastaDaCopia();
    static int PortaDaCopia();
    static QString LerCopiaIni(const QString& secao, const QString& chave);
    static bool TemChave(const QString& nome);
    static QString ValorDaChave(const QString& nome);
    static bool EhChaveDoModoLocal(const QString& argumento);
    static void LerEstadoDaCopia(db::Conexao& conexao, QString& estado, int& versao);
    static int ContarNaCopia(db::Conexao& conexao, const QString& sql);
    static void PedirAoMarvesto(db::Conexao& conexao, const QString& pedido);
    static void Esperar(int ms);
    // Hours since the copy last received the server; -1 when not known.
    static double IdadeDaCopia(QDateTime* quando = nullptr);
    static QString NomeDaTravaDaCopia();
    static QString NomeDaTravaDoTarvela();

    // Opening: the central data module's opening calls them in this order.
    static bool DecidirNaAbertura();
    static void ParametrosDaCopia(QStringList& parametros);
    static bool SubirMotorDaCopia(const TAoEsperarCopia& progresso = {});
    static bool Armar(db::Conexao& copia, const TAoEsperarCopia& progresso, QString& motivo);
    static bool ConferirServidorNaAbertura(const QStringList& parametrosServidor, const TAoEsperarCopia& progresso = {});
    static bool PodeVenderNaCopia(QString& motivo);
    static void LerFilaDaCopia(db::Conexao& conexao, TSincronizacaoLocal& fila);
    // The back-office program's own sale screen is open on this folder: warn and end.
    static void ConferirTarvela();

    // Return to the server and the upload queue.
    static int SituacaoDaVolta(db::Conexao* copia, int& faltamSeg, int& pendentes);
    static bool ConferirVoltaAoServidor(db::Conexao* copia, QString& mensagem);
    static void PedirVoltaAoServidor(db::Conexao& copia);
    static bool PodeTrocarExecutavel(db::Conexao* copia, int esperaMs, QString& motivo);
    static int EsperarFilaParaFechar(db::Conexao* copia, int esperaMs, const std::function<void(const QString&)>& aAoEsperar,
                                     QString& mensagem);
    static int LoteParaFecharNoServidor();
    static int ContarFilaDaCopia(int& paradas);

    // Cash closings through the server while working on the copy.
    static bool AguardarFechamentoNaCopia(int conta, int esperaMs, const TAoEsperarCopia& progresso = {});
    static void MarcarFechamentoPeloServidor(int conta, int lote);
    static void DesmarcarFechamentoPeloServidor(int conta);
    static bool ConferirFechamentosPeloServidor(int usuario, const TAoEsperarCopia& progresso, QString& mensagem);

    // Relaunch and exit.
    static void GarantirSaida(const QString& motivo);
    // The command line of a relaunch: the current arguments without local-mode switches, then
    // the given switches. The quoted text is for the log only.
    static QStringList ArgumentosDaReabertura(const QStringList& chaves);
    static QString LinhaDeComando(const QStringList& argumentos);
    static bool ReabrirComChaves(const QStringList& chaves, const QString& mensagemDoLog, const QString& motivoDaSaida);
    static bool ReabrirPrograma(bool naCopia);
    static bool ReabrirParaFecharCaixa(int lote);
    static bool VoltarParaCopia();
    static void TratarCopiaDesatualizada(int faltam);

    // Fiscal numbering without the server.
    static void GuardarNumeroSemServidor(const QString& modelo, int empresa, const QString& serie, int numero);
    static QString SerieSemZeros(const QString& serie);
    static QString NomeDoModelo(const QString& modelo);
    static QString ConferirSerieSemServidor(db::Conexao& conexao, const QString& modelo, int empresa,
                                            const QString& serie);
    static QString SerieNFeSemServidor(db::Conexao& conexao, const QString& computador);

    // Local folders in place of network ones while on the copy.
    static bool PastaNaRede(const QString& caminho);
    static QString PastaLocalSemServidor(const QString& pasta, const QString& subpasta);
    static QString PastaDePDFSemServidor(const QString& pasta);

private:
    static void decidir();
};

// Local mode as the central data module sees it.
class TModoLocalDados : public IModoLocalDados {
public:
    bool NaCopia() const override;
    QChar PapelDaCopia() const override;
    bool CopiaDeConsulta() const override;
    bool CopiaPermanente() const override;
    bool ConsultaNaCopia() const override;
    bool CopiaDeCaixaDisponivel() const override;
    bool DecidirNaAbertura() override;
    bool ConferirServidorNaAbertura(const QStringList& parametros) override;
    void ParametrosDaCopia(QStringList& parametros) override;
    void SubirMotorDaCopia() override;
    bool Armar(QString& motivo) override;
    void ConferirRetaguardaNaCopia() override;
    QString OutraSenhaDaCopia() override;
    bool PodeVenderNaCopia(QString& motivo) override;
    void ReabrirPrograma() override;
    QString ConferirSerieSemServidor(db::Conexao& conexao, const QString& modelo, int empresa,
                                     const QString& serie) override;
    void GuardarNumeroSemServidor(const QString& modelo, int empresa, const QString& serie, int numero) override;
};

} // namespace kalvo
