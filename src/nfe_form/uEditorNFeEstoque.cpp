// The per-item stock regime: each item moves the physical balance and its lot when it is
// written and gives them back when it is deleted, in one unit of work with the row. An item
// whose product or lot changed gives the old one back whole and takes the new one whole.

#include "nfe_form/uEditorNFeInterno.h"

#include "catalogue/uDMEstoque.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"

#include <cmath>

namespace kalvo {

namespace {

// Exit notes take stock away, entry notes bring it in; anything else moves nothing.
double Sinal(const QString& movimento)
{
    const QString m = movimento.trimmed();
    return m == QLatin1String("S") ? -1 : m == QLatin1String("E") ? 1 : 0;
}

} // namespace

void TEditorNFe::Impl::estoqueDoItem(const std::function<void()>& gravar, TConsultaNFe::TTipoGravacao tipo)
{
    auto& i = qryItem;
    const QString evenda = Txt(i, "EVENDA").trimmed();
    const bool participa = config("GERA_FI_ES").trimmed() == QLatin1String("S")
        && (evenda.isEmpty() || evenda == QLatin1String("N"));
    const double sinal = Sinal(venda("MOVIMENTO"));
    if (!participa) {
        gravar();
        return;
    }
    const auto mover = [this](qint64 produto, qint64 lote, double qtd) {
        if (produto <= 0 || std::fabs(qtd) < 0.000001)
            return;
        dados.AtualizaEstoque(qtd, produto);
        DMEstoque->MoverLoteComoEstoque(produto, lote, qtd);
    };
    const qint64 produto = Int(i, "ID_PRODUTO"), lote = Int(i, "FK_LOTE");
    const double qtd = Dbl(i, "QTD");
    if (tipo != TConsultaNFe::tgExclusao)
        Def(i, "GERA_ES", QStringLiteral("S"));
    db::EmUmNivel(dados.Transacao(), [&] {
        if (sinal != 0) {
            switch (tipo) {
            case TConsultaNFe::tgInclusao:
                mover(produto, lote, sinal * qtd);
                break;
            case TConsultaNFe::tgAlteracao:
                if (e.ProdutoAnterior != produto || e.LoteAnterior != lote) {
                    mover(e.ProdutoAnterior, e.LoteAnterior, -sinal * e.QuantidadeAnterior);
                    mover(produto, lote, sinal * qtd);
                } else {
                    mover(produto, lote, sinal * (qtd - e.QuantidadeAnterior));
                }
                break;
            case TConsultaNFe::tgExclusao:
                mover(produto, lote, -sinal * qtd);
                break;
            }
        }
        gravar();
    });
    if (tipo == TConsultaNFe::tgAlteracao)
        e.QuantidadeAnterior = 0;
}

} // namespace kalvo
