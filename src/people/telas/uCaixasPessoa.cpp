/*
 * Binds the boxes to the shell's dialogs on construction, so a dialog holding a TCaixasPessoa can
 * show them at once or have single ones swapped afterwards.
 */
#include "people/telas/uCaixasPessoa.h"

#include "shell/uDialogo.h"

namespace kalvo {

TCaixasPessoa::TCaixasPessoa()
{
    info = [](const QString& t, const QString& x) { MostrarInfo(t, x); };
    aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    sucesso = [](const QString& t, const QString& x) { MostrarSucesso(t, x); };
    erro = [](const QString& t, const QString& x, const QStringList& d) { MostrarErro(t, x, {.detalhes = d}); };
    confirmar = [](const QString& t, const QString& x) { return Confirmar(t, x); };
}

} // namespace kalvo
