#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kalvo {

namespace db { class Conexao; }

// The permission test the configuration pages ask: a menu name, whether it may be opened.
using TPodeAbrir = std::function<bool(const QString& aMenu)>;
// The menu item of a menu name: whether it is enabled; nullopt when there is no such item.
using TAcharMenuCentral = std::function<std::optional<bool>(const QString& aMenu)>;

// The configuration centre. The login uses its permission rule and its "this computer" entry.
class TfrmCentralConfig {
public:
    TfrmCentralConfig() = delete;

    // For the logged-in user of the central data module: a screen the permission tables do not
    // know (no TELAS row) is open to all; otherwise its PEMISSOES row must say VISUALIZAR "S".
    // A database error means no (logged in "Configuracao").
    static bool PodePelaPermissao(const QString& aMenu);
    static bool PodePelaPermissao(db::Conexao& aConexao, int aUsuario, const QString& aMenu);

    // Opens the centre on this computer's page, passing the permission test; True when settings
    // were saved. A failure is logged and raised again.
    static bool AbrirEsteComputador(const TPodeAbrir& aPode);
    // The full centre: a page may be opened unless its menu item is there and disabled. The
    // program carries only this computer's page, so this opens the same window.
    static void Abrir(const TAcharMenuCentral& aAcharMenu);
};

// The window behind AbrirEsteComputador. While it is not bound the entry only logs that there
// is nothing to open and answers False (nothing saved).
using TJanelaEsteComputador = std::function<bool(const TPodeAbrir& aPode)>;
TJanelaEsteComputador& JanelaEsteComputador();

} // namespace kalvo
