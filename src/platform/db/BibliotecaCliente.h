#pragma once

#include <QString>

namespace kalvo::db {

// The Firebird client library is loaded at run time, so that a missing or broken one is
// reported in words instead of stopping the program before it starts.

// File name the loader searches for when no path was given.
QString NomeDaBibliotecaCliente();

// Library to load on first use (a full path, or a bare name that the loader searches for);
// empty goes back to NomeDaBibliotecaCliente(). Without effect once the library is loaded.
void DefinirBibliotecaCliente(const QString& caminho);
QString BibliotecaClienteDefinida();

// Full path of the library in use; empty until it is loaded.
QString CaminhoDaBibliotecaCarregada();

} // namespace kalvo::db
