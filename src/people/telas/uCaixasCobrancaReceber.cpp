/*
 * Connects the billing actions' boxes to the shell's dialogs and keeps an action's button disabled
 * for as long as its guard object lives.
 */
#include "people/telas/uCaixasCobrancaReceber.h"

#include "shell/uDialogo.h"

#include <QWidget>

namespace kalvo {

TCaixasCobrancaReceber::TCaixasCobrancaReceber()
{
    mensagem = [](TTipo tipo, const QString& titulo, const QString& texto, const QStringList& detalhes) {
        const TOpcoesMensagem o{.detalhes = detalhes};
        if (tipo == tcErro)
            MostrarErro(titulo, texto, o);
        else if (tipo == tcSucesso)
            MostrarSucesso(titulo, texto, o);
        else
            MostrarAviso(titulo, texto, o);
    };
    confirmar = [](const QString& titulo, const QString& texto) { return Confirmar(titulo, texto); };
    pedirTexto = [](const QString& titulo, const QString& pergunta, QString& valor) {
        return PedirTexto(titulo, pergunta, valor);
    };
}

TCaixasCobrancaReceber& CaixasCobrancaReceber()
{
    // One instance for the whole program: a box replaced here stays replaced for later callers.
    static TCaixasCobrancaReceber c;
    return c;
}

TAcaoEmCurso::TAcaoEmCurso(QWidget* botao) : FBotao(botao), FAntes(botao && botao->isEnabled())
{
    if (botao)
        botao->setEnabled(false);
}

// The QPointer turns null when the button is destroyed during the action, and nothing is restored
// then.
TAcaoEmCurso::~TAcaoEmCurso()
{
    if (FBotao)
        FBotao->setEnabled(FAntes);
}

} // namespace kalvo
