#pragma once

#include <QString>

namespace kalvo {

namespace db {
class Conexao;
} // namespace db

namespace teste {

// What one upload carried.
struct TSubida {
    int linhas = 0;     // rows inserted on the server
    int contadores = 0; // fiscal counters raised on the server
};

// The synchroniser's upload as the tests need it: every row the copy wrote in its key blocks
// (the cash-register policy's uploaded tables) goes to the server under a key the server gives,
// its references to rows uploaded before follow, and SYNC_SUBIDA_MAPA records old and new key, so
// an upload run twice carries nothing twice. CONTADOR_FISCAL takes the higher number of the two.
// The server session carries the upload identity (SYNC_SUBIDA). One transaction on the server:
// a failure leaves nothing half-carried (and throws).
TSubida SubirDaCopia(db::Conexao& copia, db::Conexao& servidor);

} // namespace teste
} // namespace kalvo
