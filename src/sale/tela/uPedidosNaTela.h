#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// Ctrl+S and Ctrl+E of the tables and delivery pages: the papers of the sale on the screen, each
// saved to its file in the program's folder and printed through the print service.
namespace kalvo {

class ITelaKalvo;
class TVendaKalvo;
struct TTicketAImprimir;

// The print service as the tickets use it, bound at start-up.
struct TLigacoesPedidosDaMesa {
    // Configures the printer of a path (empty: the terminal's own); true when it is active.
    std::function<bool(const QString& impressora)> Configurar;
    // The logo and then the text, on the printer just configured.
    std::function<void(const QStringList& texto)> Imprimir;
};
TLigacoesPedidosDaMesa& LigacoesPedidosDaMesa();

// Every paper in order: saved to `pasta` + its file, then printed. An inactive printer raises
// "Erro ao imprimir!" for a paper that stops what follows (papers already printed stay), and is
// only shown through `mostrarErro` for the others. Unbound service: nothing prints, files are kept.
void ImprimirTickets(const std::vector<TTicketAImprimir>& tickets, const QString& pasta,
                     const std::function<void(const QString& titulo, const QString& texto)>& mostrarErro);

class TPedidosNaTela {
public:
    TPedidosNaTela(ITelaKalvo& tela, TVendaKalvo& venda);
    ~TPedidosNaTela();

    // The question before printing (the program's dialog by default) and how a failure shows.
    std::function<bool(const QString& titulo, const QString& texto)> confirmar;
    std::function<void(const QString& titulo, const QString& texto)> mostrarErro;
    std::function<QDateTime()> agora;

    void btnImprimirPedidosClick();
    void btnImprimeItemClick();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
