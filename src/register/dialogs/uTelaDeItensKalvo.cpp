/*
 * Answers the item operations' requests for user input by forwarding them to dialog functions,
 * with no state or decision of its own. Removal is the exception: it opens a window that works on
 * the item list it was given.
 */
#include "register/dialogs/uTelaDeItensKalvo.h"

#include "register/audit/ui/uMotivoAuditoria.h"
#include "register/audit/ui/uSupervisor.h"
#include "register/dialogs/uAlteraPrecoItem.h"
#include "register/dialogs/uDesconhecido.h"
#include "register/dialogs/uRemoveProduto.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

namespace kalvo {

bool TTelaDeItensKalvo::Autorizar(const QString& motivo)
{
    return TFrmSupervisor::Autorizar(motivo);
}

bool TTelaDeItensKalvo::PedirMotivo(const QString& titulo, const QString& texto, QString& motivo)
{
    return PedirMotivoAuditoria(titulo, texto, motivo);
}

bool TTelaDeItensKalvo::Confirmar(const QString& titulo, const QString& texto)
{
    // The kalvo:: qualifier is required: the bare name would find this member and call it without
    // end.
    return kalvo::Confirmar(titulo, texto);
}

void TTelaDeItensKalvo::MostrarInfo(const QString& titulo, const QString& texto)
{
    kalvo::MostrarInfo(titulo, texto);
}

Currency TTelaDeItensKalvo::PedirDesconto(const QString& descricao, Currency precoAtual, double limitePercentual)
{
    return PedirDescontoDoItem(descricao, precoAtual, limitePercentual);
}

Currency TTelaDeItensKalvo::PedirNovoPreco(const QString& descricao, Currency precoPadrao)
{
    return PedirNovoPrecoDoItem(descricao, precoPadrao);
}

void TTelaDeItensKalvo::AbrirRemocao(TItensDaVenda& itens)
{
    // exec() blocks until the window closes, so the reference to itens is not used after this
    // call.
    TFrmRemoveProduto f(itens, JanelaPrincipal());
    f.exec();
}

} // namespace kalvo
