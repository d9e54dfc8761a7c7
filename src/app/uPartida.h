#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kalvo {

namespace db { class Conexao; }
class IModoLocalDados;
class ISentinelaDados;
class TTravaInstancia;

// The platform's plain message boxes of the start-up (second instance, database not migrated,
// identity not applied). With KALVO_CAIXAS_NA_SAIDA=1 in the environment they are written to
// the standard error and acknowledged at once, for runs without a screen to answer them.
enum TTipoCaixa { tcAviso, tcErro };
void CaixaDaPlataforma(TTipoCaixa aTipo, const QString& aTitulo, const QString& aTexto);
bool CaixasNaSaida();

// The sale screen's cash register opening form, then the screen shown again (nothing before
// the screen exists).
void AbrirCaixaNaTelaDeVenda();

inline const QString kJaEmExecucao = QStringLiteral("O sistema já está em execução.");
QString TextoBancoDesatualizado(int aFaltam);

// The count of migrations pending on the central connection, 0 when none.
using TContadorDeMigracoes = std::function<int()>;

// What the start-up hands to, or asks of, modules that are bound later (local mode, the updater,
// the watchdog). Each unset one behaves as on the server with nothing to do.
struct TLigacoesPartida {
    // Local mode keeps the lock (it lets it go before relaunching the program).
    std::function<void(TTravaInstancia& aTrava)> HabilitarModoLocal;
    // Local mode's hook that tells how many migrations the copy lacks.
    std::function<void(TContadorDeMigracoes aContador)> DefinirContadorDaCopia;
    // The program opened on this computer's copy of the database.
    std::function<bool()> NaCopia;
    // The copy lacks migrations: local mode decides and ends the process itself.
    std::function<void(int aFaltam)> TratarCopiaDesatualizada;
    // The updater's connection for identities (nullptr on the copy).
    std::function<void(db::Conexao* aConexao)> DefinirConexaoIdentidade;
    // Rolls back an installation cut short, before anything reads the program folder (it may
    // execute the program again in this process).
    std::function<void()> RecuperarInstalacao;
    // The updater when the sale screen opens and when it closes.
    std::function<void()> AtualizarAoAbrirAVenda;
    std::function<void()> AtualizarAoFecharAVenda;
    // Applies a pending reseller identity of the folder; False with the message.
    std::function<bool(db::Conexao& aConexao, const QString& aPasta, QString& aMensagem)> AplicarIdentidadePendente;
    // Makes sure the process ends even when a connection would hold the exit (the sale screen
    // refusing a register the server closed). Unset: the exit is the ordinary one.
    std::function<void(const QString& aMotivo)> GarantirSaida;
    // Given to the central data module.
    std::shared_ptr<ISentinelaDados> Sentinela;
    std::shared_ptr<IModoLocalDados> ModoLocal;
};
TLigacoesPartida& LigacoesPartida();

// Until the updater is part of the program: no identity file is nothing to do; a file left
// there cannot be applied, and the start-up must not go on as if it had been.
bool IdentidadeSemAtualizador(db::Conexao& aConexao, const QString& aPasta, QString& aMensagem);

// A long-lived module or form, created at start-up in a fixed order and kept until exit.
struct TModuloDaPartida {
    QString Nome;                 // the class, as the log shows it
    std::function<void()> Criar;  // unset: not part of this program yet
    std::function<void()> Liberar{}; // at exit, before the central data module goes
};
// The modules in their creation order; the start-up's bindings fill in the creators.
std::vector<TModuloDaPartida>& ModulosDaPartida();
// Gives the module of that name its creator and release; False for a name not in the order.
bool DefinirModuloDaPartida(const QString& aNome, std::function<void()> aCriar, std::function<void()> aLiberar = {});
// Creates them in order, one log line each ("Sistema", "criar modulo"). Stops before the next
// one once the program was told to end (a refused login). Returns how many were gone through.
int CriarModulos(std::vector<TModuloDaPartida>& aModulos, const std::function<bool()>& aEncerrando);
// Releases them in the reverse order of creation (those with a release).
void LiberarModulos(std::vector<TModuloDaPartida>& aModulos) noexcept;

// The sale screen is laid out for 1366 x 768: on a screen that size or smaller it opens
// maximised, or its title bar would push the key bar off the bottom.
bool AbrirMaximizada(int larguraDaTela, int alturaDaTela);

// Qt aborts when it cannot reach a display; the start-up tells the operator plainly instead.
bool TemTela();

// The main block: the whole start-up, the message loop and the exit code.
int ExecutarPrograma(int argc, char** argv);

} // namespace kalvo
