/*
 * Keeps a note's discount percentage and its DESCONTO amount in step: leaving the percentage box
 * derives the amount from SUBTOTAL, and leaving the amount box derives the percentage. Both exits
 * end by totalling the note, while the refresh only rewrites the text. FUpdating stops these
 * handlers from re-entering one another.
 */
#include "nfe_form/uPercentualDescontoNFe.h"

#include "nfe_form/uEditorNFe.h"
#include "nfe_form/uRegrasLancamentoRapidoNFe.h"
#include "platform/db/ConsultaDados.h"

namespace kalvo {

namespace {

Currency Moeda(const db::ConjuntoDados& c, const char* n)
{
    return c.campo(QLatin1String(n)).comoMoeda();
}

// Brings the box and the value in step once, and totals the note also after a failure.
template <typename F>
void EmPasso(bool& updating, TEditorNFe& editor, F&& passo)
{
    // Drops before TotalizarNota on both paths, so a percentage refresh made during totalling is
    // not skipped.
    updating = true;
    try {
        passo();
    } catch (...) {
        updating = false;
        editor.TotalizarNota();
        throw;
    }
    updating = false;
    editor.TotalizarNota();
}

} // namespace

void TPercentualDescontoNFe::edPCemChange()
{
    edPCem = FiltrarPercentual(edPCem);
}

void TPercentualDescontoNFe::edPCemEnter()
{
    FPercentualAoEntrar = edPCem.trimmed();
}

void TPercentualDescontoNFe::edPCemExit()
{
    // Passing through the box unchanged must not overwrite an amount with one recomputed from the
    // displayed percentage.
    if (FUpdating || edPCem.trimmed() == FPercentualAoEntrar)
        return;
    EmPasso(FUpdating, editor_, [this] {
        const TPercentualNFe p = LerPercentualDesconto(edPCem);
        ExibirPercentualDesconto(p.Texto);
        auto& v = editor_.qryVenda();
        if (!v.editando())
            v.editar();
        v.campo(QStringLiteral("DESCONTO")).definirMoeda(DescontoPeloPercentual(Moeda(v, "SUBTOTAL"), p.Valor));
    });
}

void TPercentualDescontoNFe::dbDescontoExit()
{
    if (FUpdating)
        return;
    EmPasso(FUpdating, editor_, [this] {
        const auto& v = editor_.qryVenda();
        ExibirPercentualDesconto(PercentualDoDesconto(Moeda(v, "DESCONTO"), Moeda(v, "SUBTOTAL")));
    });
}

void TPercentualDescontoNFe::AtualizarPercentualDesconto()
{
    if (FUpdating)
        return;
    FUpdating = true;
    const auto& v = editor_.qryVenda();
    // Without a current row there are no amounts to read.
    ExibirPercentualDesconto(v.ativo() && !v.vazio() ? PercentualDoDesconto(Moeda(v, "DESCONTO"), Moeda(v, "SUBTOTAL"))
                                                     : QStringLiteral("0"));
    FUpdating = false;
}

void TPercentualDescontoNFe::ExibirPercentualDesconto(const QString& texto)
{
    edPCem = texto;
    // Moves the baseline too, so text set here counts as unchanged at the next exit.
    FPercentualAoEntrar = texto.trimmed();
}

} // namespace kalvo
