// Kit items replaced by their components before a send: all of it enters or none.

#include "nfe_form/uEditorNFeInterno.h"

#include "data/module/uDados.h"
#include "data/services/uKitFiscal.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

namespace kalvo {

// Works in two passes: the kit rows are first read into a list, then each is replaced through the
// item dataset. A note whose SITUACAO is not 1 is left as it is.
void TEditorNFe::ExplodirKits()
{
    if (d->venda("SITUACAO").trimmed() != QLatin1String("1"))
        return;
    struct Linha {
        qint64 codigo, produto;
        double qtd;
        Currency valor, desconto, outros;
    };
    std::vector<Linha> kits;
    {
        db::Consulta q(d->dados.Transacao(), QStringLiteral("select CODIGO, ID_PRODUTO, QTD, PRECO, TOTAL, DESCONTO, OUTROS "
                                                            "from NFE_DETALHE where FKNFE=:fk order by ITEM, CODIGO"));
        q.param(QStringLiteral("fk"), Int(d->qryVenda, "CODIGO"));
        q.executar();
        for (; !q.eof(); q.proximo()) {
            const qint64 produto = q.campo(1).comoInteiro();
            if (!d->dados.DeveExplodirKitFiscal(produto))
                continue;
            const double qtd = q.campo(2).comoReal();
            // The value handed on is PRECO times QTD, so 3 units at 10.50 enter as 31.50.
            kits.push_back({q.campo(0).comoInteiro(), produto, qtd,
                            Currency::Produto(q.campo(3).comoMoeda(), Currency::FromDouble(qtd), 2), q.campo(5).comoMoeda(),
                            q.campo(6).comoMoeda()});
        }
    }
    // Without kits nothing is posted, renumbered or totalled again.
    if (kits.empty())
        return;
    auto& v = d->qryVenda;
    auto& i = d->qryItem;
    // Pending edits are posted first: the rows appended below need a dataset out of edit mode, and
    // the reopening after a failure would drop them.
    if (v.editando())
        v.gravar();
    if (i.editando())
        i.gravar();
    // the components carry their own values: no total from quantity and price meanwhile
    auto& qtd = i.campo(QStringLiteral("QTD"));
    auto& preco = i.campo(QStringLiteral("PRECO"));
    const auto validarQtd = qtd.aoMudar, validarPreco = preco.aoMudar;
    // The fields are looked up by name again because the failure path closes and reopens the
    // dataset before calling this.
    const auto restaurar = [&] {
        FExplodindoKit = false;
        i.campo(QStringLiteral("QTD")).aoMudar = validarQtd;
        i.campo(QStringLiteral("PRECO")).aoMudar = validarPreco;
    };
    FExplodindoKit = true;
    qtd.aoMudar = nullptr;
    preco.aoMudar = nullptr;
    i.desligarControles();
    try {
        // one unit of work: a statement alone would commit itself
        db::EmUmNivel(d->dados.Transacao(), [&] {
            for (const Linha& kit : kits) {
                const TItensKitFiscal componentes =
                    d->dados.ExplodirKitFiscalPorReceita(kit.produto, kit.qtd, kit.valor, kit.desconto, kit.outros);
                // A kit without components stays on the note as an ordinary item.
                if (componentes.empty())
                    continue;
                for (const TItemKitFiscal& c : componentes) {
                    i.acrescentar();
                    Def(i, "ID_PRODUTO", c.ID_PRODUTO);
                    Def(i, "QTD", c.QTD);
                    DefM(i, "PRECO", c.PRECO);
                    DefM(i, "TOTAL", c.VALOR_ITEM);
                    DefM(i, "DESCONTO", c.VDESCONTO);
                    DefM(i, "OUTROS", c.ACRESCIMO);
                    i.gravar();
                }
                // Appending moved the cursor, so the kit row is found again by CODIGO. It goes
                // after its components are posted.
                if (i.localizar(QStringLiteral("CODIGO"), kit.codigo))
                    i.excluir();
            }
        });
        d->dados.ComitarConexao();
        restaurar();
    } catch (...) {
        // Undo in the database first, then drop the row being edited and reopen, so that the
        // dataset shows the kits again.
        d->dados.Transacao().rollback();
        if (i.editando())
            i.cancelar();
        i.fechar();
        i.abrir();
        restaurar();
        i.religarControles();
        throw;
    }
    i.religarControles();
    // Components entered at the end and kits left gaps, so ITEM is renumbered before the totals.
    RenumerarItens();
    TotalizarNota();
}

} // namespace kalvo
