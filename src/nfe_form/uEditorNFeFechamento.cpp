// Closing the editor on an open note: a note without items, or one whose send was refused in
// this opening, is offered for deletion; the stock it moved comes back whenever the note does
// not stay open. Nothing here stops the close.

#include "nfe_form/uEditorNFeInterno.h"

#include "base/Excecoes.h"
#include "catalogue/uDMEstoque.h"
#include "fiscal/uDmNFe.h"
#include "log/uLogOperacao.h"

namespace kalvo {

namespace {

// Decides what happens to an open note when the editor closes. The state of the header and items
// is gathered and OfertaDeFechamento picks nothing, the offer for an empty note or the offer for a
// refused one. Both offers need the user's consent and delete through the fiscal module, but they
// return stock differently: the empty note before deletion, by reconciling with its lack of items,
// and the refused one afterwards, from a list taken beforehand. Errors are caught in
// FormCloseQuery, which returns normally.
const QString kNFe = QStringLiteral("NFe");

// Reads the note's identity from the current header row, so the header must still be open on it.
// An unloaded fiscal module raises an exception, which ends up in FormCloseQuery's log.
TExclusaoNotaAberta Excluir(TEditorNFe::Impl& d)
{
    if (!dmNFe)
        throw Exception(QStringLiteral("O módulo fiscal não está carregado: a NF-e não pode ser excluída."));
    auto& v = d.qryVenda;
    return dmNFe->ExcluirNotaAberta(Int(v, "CODIGO"), int(Int(v, "FKEMPRESA")), Txt(v, "SERIE").trimmed(),
                                    int(Int(v, "NUMERO")), v.campo(QStringLiteral("DATA_EMISSAO")).comoData());
}

} // namespace

void TEditorNFe::FormCloseQuery()
{
    auto& v = d->qryVenda;
    auto& i = d->qryItem;
    try {
        TNotaNoFechamento n;
        n.CabecalhoAberto = v.ativo();
        n.ItensAbertos = i.ativo();
        // The open check comes first in each of these, so a closed query is not asked for its
        // state or rows.
        n.Inserindo = v.ativo() && v.estado() == db::EstadoDados::Inserindo;
        n.TemItens = i.ativo() && !i.vazio();
        n.Recusada = FTransmissaoRecusada;
        n.Situacao = v.ativo() && !v.vazio() ? d->venda("SITUACAO") : QString();
        switch (OfertaDeFechamento(n)) {
        case ofNenhuma:
            return;
        case ofExcluirRecusada:
            OferecerExclusaoRecusada();
            return;
        case ofExcluirVazia:
            break;
        }
        if (!d->confirmar(QStringLiteral("NFe"), QStringLiteral("A NFe está vazia deseja excluir ela?"),
                          QStringLiteral("Não"), QStringLiteral("Sim")))
            return;
        // A header still being inserted has not been stored, so cancelling it is enough and the
        // fiscal module is not called.
        if (n.Inserindo) {
            v.cancelar();
            return;
        }
        // with no items this gives back everything the note wrote off
        if (AtualizarEstoque)
            Atualiza_Estoque();
        // Pending header changes are discarded before the deletion, since they would belong to a
        // row about to go.
        if (v.editando())
            v.cancelar();
        // Any other result leaves the header open.
        if (Excluir(*d) == TExclusaoNotaAberta::enExcluida)
            v.fechar();
    } catch (const EAbort&) {
    } catch (const std::exception& erro) {
        // Logged without a message to the user; EAbort just above is not even logged.
        LogErro(kNFe, QStringLiteral("oferta de exclusao no fechamento"), MensagemDaExcecao(erro));
    }
}

void TEditorNFe::OferecerExclusaoRecusada()
{
    auto& v = d->qryVenda;
    auto& i = d->qryItem;
    const QString numero = d->venda("NUMERO");
    const QString texto =
        QStringLiteral("A transmissão da NF-e número ") + numero
        + QStringLiteral(
            " não foi aceita e ela continua ABERTA, com o número já consumido.\r\n\r\n"
            "Excluir esta NF-e e devolver o número?\r\n"
            "Se ele ainda for o último da série, volta ao contador e a próxima nota o reaproveita; se a série "
            "já avançou, será oferecida a inutilização na Sefaz. Os itens são excluídos junto e o estoque que a "
            "nota baixou volta.\r\n"
            "Para corrigir e transmitir depois, mantenha a nota aberta.");
    const auto& perigo = d->dialogos.ConfirmarPerigo;
    const QString titulo = QStringLiteral("NF-e não aceita"), manter = QStringLiteral("Manter aberta"),
                  excluir = QStringLiteral("Excluir");
    // Uses the danger dialog when one is installed and otherwise the plain confirmation, with the
    // same texts.
    const bool sim = perigo ? perigo(titulo, texto, manter, excluir) : d->confirmar(titulo, texto, manter, excluir);
    if (!sim) {
        LogInfo(kNFe, QStringLiteral("nota recusada mantida aberta"),
                QStringLiteral("numero ") + numero + QStringLiteral(" (operador nao quis excluir)"));
        return;
    }
    // Pending edits are dropped, items first and then the header, so the number, series and
    // movement read below come from the stored note.
    if (i.editando())
        i.cancelar();
    if (v.editando())
        v.cancelar();
    LogPasso(kNFe, QStringLiteral("excluir nota recusada pelo funil"),
             QStringLiteral("numero ") + numero + QStringLiteral(" serie ") + d->venda("SERIE").trimmed());
    // taken while the items still exist
    const TItensEstornoNFe estorno = DMEstoque->ItensNFeParaEstorno(Int(v, "CODIGO"));
    // Read before the deletion for the same reason as the items: afterwards the header may no
    // longer have a row to give them.
    const QString movimento = d->venda("MOVIMENTO");
    const qint64 venda = Int(v, "FKVENDA");
    const TExclusaoNotaAberta r = Excluir(*d);
    // Stock returns on any result except the note staying open, not only on enExcluida. Doing it
    // after the deletion means a note that was kept also keeps its write-off.
    if (r != TExclusaoNotaAberta::enMantidaAberta) {
        DMEstoque->EstornarItensNFe(estorno, movimento, venda);
        LogInfo(kNFe, QStringLiteral("estoque da nota recusada devolvido"),
                QStringLiteral("numero %1 itens=%2").arg(numero).arg(estorno.size()));
    }
    if (r == TExclusaoNotaAberta::enExcluida) {
        v.fechar();
    } else if (r == TExclusaoNotaAberta::enMantidaAberta && d->QryFatura.ativo() && !d->QryFatura.editando()) {
        // The note stays on screen, so its parcels are read again, unless one is being edited.
        d->QryFatura.atualizar();
    }
}

} // namespace kalvo
