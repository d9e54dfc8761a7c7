#pragma once

#include "sale/uFoneDoDelivery.h"

#include <QString>
#include <functional>
#include <memory>

// The delivery page's customer: found by the phone typed, one picked when several share it, the
// customer's open order of this cash register loaded or a new one made, the quick registration
// offered when nobody has the number. Main thread, on the central data module's connection.
namespace kalvo {

namespace db {
class ConjuntoDados;
class Transacao;
} // namespace db
class TVendaKalvo;

// What this needs of modules above it, bound at start-up. Unset: on the server, no supervisor
// asked, and the registrations tell the operator they are not in this program.
struct TLigacoesClienteDoDelivery {
    std::function<bool()> NaCopia;
    // The supervisor window; true when authorised.
    std::function<bool(const QString& motivo)> Autorizar;
    // The quick customer registry, modal: the person's code (0 for a new customer, whose
    // mobile starts as the digits given).
    std::function<void(int codigo, const QString& celular)> CadastroRapido;
    // The full person registry, modal, on a new row (the counter's Ctrl+C).
    std::function<void()> CadastroDePessoa;
};
TLigacoesClienteDoDelivery& LigacoesClienteDoDelivery();

// The customer's open delivery order taken on this cash register; 0 when none. Another screen's
// or register's open sale is not the delivery page's to load.
qint64 PedidoDoCliente(db::Transacao& tr, qint64 cliente, int caixa);

// The search over the four phone columns, stripped of their separators (first 50 by name).
QString SqlBuscaPorFone();

// The delivery panel as the customer flow drives it.
class ITelaDoDelivery {
public:
    virtual ~ITelaDoDelivery() = default;
    virtual QString Fone() const = 0;
    // The phone field's text with its change event detached (no new search).
    virtual void DefinirFoneSemBusca(const QString& fone) = 0;
    // The phone field cleared with its change event attached.
    virtual void LimparFone() = 0;
    virtual void MostrarPainel(const TPainelDoCliente& painel) = 0;
    virtual void MostrarListaDeClientes(bool mostrar) = 0;
    virtual bool ListaVisivel() const = 0;
    virtual void PararTimer() = 0;
    // Only while the delivery panel is enabled and the field can take the focus.
    virtual void FocarFone() = 0;
    virtual void FocarProduto() = 0;
    virtual bool AbaDeliveryAtiva() const = 0;
    virtual void MostrarAviso(const QString& titulo, const QString& texto) = 0;
    // Lets the screen repaint before the next step.
    virtual void Repintar() {}
};

class TClienteDoDelivery {
public:
    TClienteDoDelivery(ITelaDoDelivery& tela, TVendaKalvo& venda, db::Transacao& leitura);
    ~TClienteDoDelivery();
    TClienteDoDelivery(const TClienteDoDelivery&) = delete;
    TClienteDoDelivery& operator=(const TClienteDoDelivery&) = delete;

    // qryBuscaFone, the customer list's rows.
    db::ConjuntoDados& qryBuscaFone() const;

    // The phone timer fired: from four digits the list shows (also empty), else it hides.
    void timerBuscaFoneTimer();
    // Down, Up and Esc while the list shows rows: true when consumed.
    bool edtFoneKeyDown(int tecla);
    // Enter: picks the list's row when it shows rows, else goes on to the product.
    void Enter();
    void edtFoneExit();
    void EscolherClienteDaLista();
    void BuscarClientePorFone();
    bool MaisDeUmCliente();
    void AbrirPedidoDoCliente();
    void LimparClienteDelivery();
    // The panel from the loaded sale's customer.
    void AtualizarPainel();
    // Raises unless the phone has 10 or 11 digits (the field focused first).
    void ConferirCelular();
    void CadastrarClienteRapido(int codigo);
    // Ctrl+C on the delivery page (after the supervisor).
    void CadastrarPeloFone();
    // Ctrl+C: the supervisor, then the page's registration.
    void actClienteExecute(bool delivery);
    bool ClienteEscolhido() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
