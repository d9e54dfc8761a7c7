// "F2 · Gravar": the refusals, then the pending posts, the header spread over the items, the
// totals and the stock of the regime of the Gravar. Only a save that went through the end
// clears FPrecisaGravar, so a failure leaves the note to be saved again.

#include "nfe_form/uEditorNFeInterno.h"

#include "log/uLogOperacao.h"

namespace kalvo {

namespace {
const QString kNFe = QStringLiteral("NFe");
} // namespace

bool TEditorNFe::Gravar()
{
    auto& v = d->qryVenda;
    if (!v.ativo() || v.vazio())
        return false;
    TNotaNaGravacao nota;
    nota.Situacao = d->venda("SITUACAO");
    nota.Numero = d->venda("NUMERO");
    nota.Finalidade = d->venda("FINALIDADE");
    nota.LancamentoPendente = LinhaDeLancamentoPendente();
    nota.TextoDoLancamento = TextoDoLancamento;
    nota.TemItens = d->qryItem.ativo() && !d->qryItem.vazio();
    auto& r = d->qryReferencia;
    nota.Referencia = r.ativo() && !r.vazio() ? Txt(r, "REFERENCIA") : QString();
    const auto recusa = RecusaDaGravacao(nota);
    if (!recusa || !recusa->Emitida) {
        if (d->dialogos.MostrarItens)
            d->dialogos.MostrarItens();
    }
    if (recusa) {
        LogAviso(kNFe, recusa->Mensagem, recusa->Detalhe);
        d->aviso(recusa->Titulo, recusa->Texto);
        if (recusa->FocarLancamento && d->dialogos.FocarLancamento)
            d->dialogos.FocarLancamento();
        return false;
    }

    FOcupado = true;
    struct Desocupar {
        TEditorNFe& e;
        ~Desocupar() { e.FOcupado = false; }
    } desocupar{*this};
    for (db::ConsultaDados* q :
         {&d->QryFatura, static_cast<db::ConsultaDados*>(&d->qryItem), static_cast<db::ConsultaDados*>(&d->qryVenda)})
        if (q->ativo() && q->editando())
            q->gravar();
    RatearCabecalhoNosItens();
    TotalizarNota();
    if (AtualizarEstoque)
        Atualiza_Estoque();
    FPrecisaGravar = false;
    FGravadaEm = QDateTime::currentDateTime();
    LogInfo(kNFe, QStringLiteral("gravada"),
            QStringLiteral("NF-e ") + d->venda("NUMERO") + QStringLiteral(" pronta para transmitir"));
    if (d->dialogos.FocarTransmitir)
        d->dialogos.FocarTransmitir();
    return true;
}

} // namespace kalvo
