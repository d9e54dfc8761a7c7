/*
 * Reads a sale's lines into plain records and walks them as the rows a fiscal note gets, splitting
 * kits on the way. The reading uses the caller's transaction, while the walk asks the shared data
 * module about each product and hands the rows to a callback in sale order.
 */
#include "checkout/nfce/uLinhasFiscaisDaVenda.h"

#include "data/module/uDados.h"
#include "data/services/uKitFiscal.h"
#include "platform/db/Consulta.h"
#include "platform/db/Conexao.h"

namespace kalvo {

std::vector<TLinhaFiscalDaVenda> LerLinhasFiscaisDaVenda(db::Transacao& tr, qint64 venda)
{
    // Lines sharing an ITEM number fall back to their code, so the note's rows keep a stable order
    // between readings.
    db::Consulta q(tr, QStringLiteral("select d.CODIGO, d.ID_PRODUTO, d.ID_PRODUTO_SIMILAR, "
                                      "coalesce(p.DESCRICAO, d.COD_BARRA, ''), d.QTD, d.PRECO, d.VALOR_ITEM, "
                                      "d.VDESCONTO, d.ACRESCIMO, d.FK_LOTE, d.FK_GRADE from VENDAS_DETALHE d "
                                      "left join PRODUTO p on p.CODIGO = d.ID_PRODUTO where d.FKVENDA = :V "
                                      "order by d.ITEM, d.CODIGO"));
    q.param(QStringLiteral("V"), venda);
    q.executar();
    std::vector<TLinhaFiscalDaVenda> r;
    for (; !q.eof(); q.proximo()) {
        TLinhaFiscalDaVenda l;
        l.ItemVenda = q.campo(0).comoInteiro();
        l.Produto = q.campo(1).comoInteiro();
        l.Similar = q.campo(2).comoInteiro();
        l.Descricao = q.campo(3).comoTexto().trimmed();
        l.Qtd = q.campo(4).nulo() ? 0.0 : q.campo(4).comoReal();
        l.Preco = q.campo(5).comoMoeda();
        l.Valor = q.campo(6).comoMoeda();
        l.Desconto = q.campo(7).comoMoeda();
        l.Acrescimo = q.campo(8).comoMoeda();
        // A code of zero or less becomes an empty value, so the note's row stores null instead of
        // pointing at a batch or size numbered 0.
        l.Lote = q.campo(9).comoInteiro() > 0 ? q.campo(9) : db::Valor();
        l.Grade = q.campo(10).comoInteiro() > 0 ? q.campo(10) : db::Valor();
        r.push_back(l);
    }
    return r;
}

void PercorrerLinhasFiscais(const std::vector<TLinhaFiscalDaVenda>& linhas,
                            const std::function<void(const TLinhaFiscalDaVenda& l, bool componente)>& linha)
{
    for (const TLinhaFiscalDaVenda& l : linhas) {
        TItensKitFiscal kit;
        if (Dados->DeveExplodirKitFiscal(l.Produto)) {
            kit = Dados->ExplodirKitFiscal(l.ItemVenda, l.Produto, l.Valor, l.Desconto, l.Acrescimo);
            // A line sold before its components were recorded takes the kit's recipe.
            if (kit.empty())
                kit = Dados->ExplodirKitFiscalPorReceita(l.Produto, l.Qtd, l.Valor, l.Desconto, l.Acrescimo);
        }
        // Reached both by ordinary products and by kits for which neither source gave components.
        if (kit.empty()) {
            linha(l, false);
            continue;
        }
        for (const TItemKitFiscal& k : kit) {
            TLinhaFiscalDaVenda c;
            c.Produto = k.ID_PRODUTO;
            // Components carry the kit's description, so a message about a missing component names
            // what the operator sees on the sale.
            c.Descricao = l.Descricao;
            c.Qtd = k.QTD;
            c.Preco = k.PRECO;
            c.Valor = k.VALOR_ITEM;
            c.Desconto = k.VDESCONTO;
            c.Acrescimo = k.ACRESCIMO;
            linha(c, true);
        }
    }
}

} // namespace kalvo
