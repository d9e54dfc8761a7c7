#pragma once

// Connects the updater to the installation: the update address read from CONFIG and the
// version of each computer recorded in VENDAS_TERMINAIS, so the back office sees which
// terminals still run an old version. The data side reaches here through TAmbienteAtualizadorConfig,
// which the start-up fills.

#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace kalvo {

namespace db {
class Conexao;
struct ParametrosConexao;
} // namespace db

struct TAmbienteAtualizadorConfig {
    // The central connection; nullptr when the data module has none. Main thread only.
    std::function<db::Conexao*()> Central;
    // Makes parameters of a known store database follow the connection description in force;
    // thread-safe.
    std::function<void(db::ParametrosConexao&)> Acertar;
    // The program works on this computer's copy as its normal place of work.
    std::function<bool()> CopiaPermanente;
    // The watchdog holds the server as connected or slow; called from a pool task.
    std::function<bool()> ServidorResponde;
    // The parameters of the published connection description; none when nothing is published.
    std::function<std::optional<db::ParametrosConexao>()> ConexaoPublicada;
    // This computer's name; empty: NomeDoComputador.
    std::function<QString()> Computador;
    // Monotonic milliseconds and the pause between polls; empty: the real ones.
    std::function<qint64()> Tick;
    std::function<void(int aMs)> Dormir;
};

// The address source of the updater: on the calling (main) thread it takes the central
// connection's state and parameters; the reading it returns runs on the updater's task, on a
// connection of its own, and answers the trimmed CONFIG.FTP_SERVIDOR or an empty text.
std::function<QString()> PrepararLeituraDaUrl(const TAmbienteAtualizadorConfig& aAmbiente);

// The version sink: on the server, written at once on the central connection; on the computer's
// copy, handed to GravarVersaoNoServidor. Nothing without a connected central connection.
// Failures of the direct write reach the caller.
void GravarVersaoDoTerminal(const QString& aVersao, const TAmbienteAtualizadorConfig& aAmbiente);

// From the copy: waits on a pool task for the server (every 2 s, at most 2 min) and writes the
// version through the published description. Never throws; the outcome is one log line. The
// application's quitting ends the wait, so the exit never waits for the server.
void GravarVersaoNoServidor(const QString& aVersao, const TAmbienteAtualizadorConfig& aAmbiente);
// Its body, run where it is called; aParar set ends the wait.
void GravarVersaoNoServidorAgora(const QString& aVersao, const QString& aComputador,
                                 const TAmbienteAtualizadorConfig& aAmbiente, const std::atomic_bool* aParar = nullptr);

// Binds the address source and the version sink of LigacoesAtualizador to this environment.
void InstalarAtualizadorConfig(TAmbienteAtualizadorConfig aAmbiente);

} // namespace kalvo
