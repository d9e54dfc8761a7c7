#pragma once

#include "base/Currency.h"
#include "platform/db/Valor.h" // the read-back values are taken by value
#include "sale/uTelaDeVenda.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The sale record of the sale screen: finding or creating the open sale of the page in front,
// loading it with its items, its totals from the items, and the seller and customer changes.
// Main thread only, on the central data module's connection.
namespace kalvo {

namespace db {
class ConsultaDados;
class Transacao;
} // namespace db

struct TTotaisDaVenda {
    Currency Subtotal, Desconto, Total, Percentual;
};
// The sale's discount is the sum of its lines' discounts; its total is the lines' gross sum less
// that discount plus its own surcharge, counted once whether or not it was spread over the lines.
TTotaisDaVenda TotaisDaVenda(Currency somaBruta, Currency somaDescontos, Currency acrescimo);
// The lines' gross and discount sums of a sale as stored, with this surcharge.
TTotaisDaVenda TotaisDasLinhas(db::Transacao& tr, qint64 venda, Currency acrescimo);
// Writes SUBTOTAL, DESCONTO, TOTAL and PERCENTUAL of the sale.
void GravarTotaisDaVenda(db::Transacao& tr, qint64 venda, const TTotaisDaVenda& t);
// The same totals as TotaisDasLinhas then GravarTotaisDaVenda, summed and written by one update
// (parameters CODIGO and ACRESCIMO) that returns SUBTOTAL, DESCONTO, TOTAL and PERCENTUAL.
QString SqlDosTotaisPelasLinhas();
// The totals of the sale `venda` grown by a new line of gross value `valor` (no discount), as a
// PSQL statement of a block whose variables are named: the stored totals move by the line
// instead of every line being summed again, returned into the four variables named. Whether
// they still add up to the lines is checked when the line is shown (MostrarLinhaGravada).
QString PsqlDosTotaisComANovaLinha(const QString& venda, const QString& valor, const QString& subtotal,
                                   const QString& desconto, const QString& total, const QString& percentual);

// A money text with a decimal comma or point and any thousands separators; unreadable: 0.
Currency TextoParaValor(const QString& texto);

// The terminal modes (TDados::FTIpoKalvo).
inline const QString kModoKalvo = QStringLiteral("KALVO");
inline const QString kModoRestaurante = QStringLiteral("RESTAURANTE");
inline const QString kModoDelivery = QStringLiteral("DELIVERY");

// TIPO of a new sale: "V" counter of a cash register, "P" pre-sale, "R" table, "D" delivery.
QString TipoDaVendaNova(TPaginaVenda pagina, bool terminalCaixa);
// The statement of the newest open sale (parameters EMP, TELA and, by page, ACAIXA, USU, MESA).
QString SqlUltimaVendaAberta(TPaginaVenda pagina, bool terminalCaixa, bool comMesa);
// The statement that loads a sale, chosen by mode on every load: outside the restaurant mode
// only an open sale of this cash register.
QString SqlDaVenda(const QString& modo);

class TVendaKalvo {
public:
    explicit TVendaKalvo(ITelaDeVenda& tela);
    ~TVendaKalvo();
    TVendaKalvo(const TVendaKalvo&) = delete;
    TVendaKalvo& operator=(const TVendaKalvo&) = delete;

    db::ConsultaDados& qryVenda() const;
    db::ConsultaDados& qryItem() const; // detail of qryVenda
    // The loaded sale's code, 0 when none.
    qint64 VendaCarregada() const;
    // The loaded sale was created by this object (inserevenda), not found open from before.
    bool VendaCriadaAqui() const;
    // The current table of the tables page, 0 when none.
    int MesaAtual() const;

    qint64 UltimaVendaAberta();
    void VendaExiste();
    void AbrirVenda(qint64 codigo, const QString& modo);
    // A new open sale; a customer code other than 0 replaces the final consumer (delivery).
    void inserevenda(qint64 cliente = 0);
    void RecalcularTotaisDaVenda(qint64 venda);
    // The totals of the sale's lines written in one statement, in the caller's unit of work when
    // there is one (the loaded sale's surcharge counts); what was written.
    TTotaisDaVenda GravarTotaisPelasLinhas(qint64 venda);
    // After the unit of work of GravarTotaisPelasLinhas that added the line `linha` at the end of
    // the sale was committed: the loaded sale takes the totals written, and only that
    // line is read and joined to the items shown; all of them are read again when the items
    // shown, with it, no longer add up to the totals written or count the sale's lines.
    void MostrarLinhaGravada(qint64 venda, qint64 linha);
    // What a write of the caller's put in the sale's totals (SUBTOTAL, DESCONTO, TOTAL,
    // PERCENTUAL, as the server returned them) and, when it read it back itself
    // (PsqlDaLinhaGravada), the new line with the sale's count of lines: for MostrarLinhaGravada
    // after its commit, which then reads nothing.
    void TomarGravados(qint64 venda, std::vector<db::Valor> totais, std::vector<db::Valor> linha = {});
    // The read of a line just written as PSQL of the block that wrote it, in the block's named
    // variables of the sale and the line: the output declarations and the statement that reads
    // into them, in the order TomarGravados takes. False until the shape of the rows shown is
    // known (once a line was read back).
    bool PsqlDaLinhaGravada(const QString& venda, const QString& linha, QString& saidas, QString& leitura) const;
    void AtualizarLabelVenda();
    void MostrarTotaisLaterais();
    QString NomeDoCliente(qint64 cliente);

    void btnVendedorClick();
    void GravarVendedorDaVenda(int vendedor, const QString& nome);
    // The delivery person of the loaded sale, chosen through `escolher` (preset with the sale's
    // and left as it is on Esc), written back and posted; the name chosen.
    QString btnEntregadorClick(const std::function<void(int& entregador, QString& nome)>& escolher);
    void btnConsCliForClick();
    void ReprecificarPeloCliente();

private:
    Currency Acrescimo(qint64 venda) const;
    TTotaisDaVenda GravarTotais(qint64 venda, Currency acrescimo);
    void Reler(bool registro);
    // linha > 0: that line alone is read and joined to the items shown, when they still add up.
    void MostrarGravado(qint64 venda, qint64 linha);
    // naoSomam: the line was read but the items shown with it do not add up to the totals.
    bool JuntarLinhaLida(qint64 venda, qint64 linha, bool& naoSomam);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
