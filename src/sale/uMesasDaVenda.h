#pragma once

#include <QString>
#include <functional>

// Restaurant tables: opening a free table and moving one table's open sale to another. Every
// write runs in the caller's transaction, so one unit either enters whole or not at all.
namespace kalvo {

namespace db {
class Transacao;
} // namespace db

inline constexpr int kTamanhoNomeDaMesa = 25;

enum class TAberturaDaMesa { Aberta, Ocupada, NaoExiste };

// The name typed for a table: trimmed and cut to what the card shows.
QString NomeDaMesa(const QString& digitado);
// "L" -> "O" only when the row is still free: of two terminals opening the same table one wins,
// the other gets Ocupada (also when its update met the winner's lock). An empty name is stored
// as NULL.
TAberturaDaMesa OcuparMesa(db::Transacao& tr, int mesa, const QString& nome);
// Points the table at its sale.
void LigarVendaNaMesa(db::Transacao& tr, int mesa, qint64 venda);
// Frees the table and clears its name; `zerarVenda` also sets FK_VENDA to 0 (conclusion).
void LiberarMesa(db::Transacao& tr, int mesa, bool zerarVenda);
// True when the stored subtotal and the items' sum are 0.005 or more apart.
bool TotalDaMesaDesatualizado(db::Transacao& tr, qint64 venda);

QString TextoMesaInexistente(int mesa);
QString TextoMesaJaOcupada(int mesa);

// Holds the table's row until the transaction ends. Whoever makes a table's sale holds it first
// and then looks for the sale again: of two terminals that found none, the second waits for the
// first and then finds its sale. False when the other terminal kept the row past the wait.
bool ReservarMesa(db::Transacao& tr, int mesa);

// "%d livres · %d ocupadas" over all tables.
struct TContagemDasMesas {
    int livres = 0, ocupadas = 0;
};
TContagemDasMesas ContarMesas(db::Transacao& tr);
QString TextoDaContagem(const TContagemDasMesas& c);

// The pill and the hint above the current table's items.
struct TCabecalhoDaMesa {
    bool pilulaVisivel = false;
    QString pilula, dica;
};
TCabecalhoDaMesa CabecalhoDaMesa(bool temMesa, const QString& situacao, const QString& nome);

// The newest sale launched on a table (0 and empty when none).
struct TVendaDaMesa {
    qint64 Codigo = 0;
    QString Situacao;
    bool Aberta() const { return Codigo > 0 && Situacao == u"X"; }
};
TVendaDaMesa UltimaVendaDaMesa(db::Transacao& tr, int mesa);

// The operator's text for the typed origin and destination, empty when the transfer may go on.
// `existe` says whether a table number is registered.
QString ConferirTransferencia(const QString& origem, const QString& destino, const std::function<bool(int)>& existe);
// The name the destination keeps: its own when it is occupied and named, else the origin's.
QString NomeMantidoNaTransferencia(const QString& nomeOrigem, const QString& situacaoDestino,
                                   const QString& nomeDestino);

// The transfer as one unit: the origin's open sale gives its items to `vendaDestino` (found or
// created before the unit, since opening a sale commits), is cancelled once empty, both tables
// get their states and names and the destination sale is re-totalled. The items move before the
// cancellation: the sale's trigger marks the items of a cancelled sale and frees their serials.
// A finished or cancelled origin sale is left alone. Raises with the operator's text when the
// destination is not there (or an open origin sale has nowhere to go); the caller rolls back.
void GravarTransferencia(db::Transacao& tr, int origem, int destino, qint64 vendaDestino);

} // namespace kalvo
