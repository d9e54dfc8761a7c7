/*
 * Sends the overdue notices for the browser's chosen customer, with today as the reference date,
 * and shows the result in one box.
 */
#include "people/telas/uAvisoDoConsReceber.h"

#include "data/module/uDados.h"
#include "people/telas/uCaixasCobrancaReceber.h"
#include "people/telas/uConsReceber.h"
#include "people/uCobrancaDosAtrasados.h"
#include "shell/theme/base/uBotaoBS.h"

#include <QDate>

namespace kalvo {

void CobrarAtrasadosDoConsReceber(TfrmConsReceber& f)
{
    const TAcaoEmCurso emCurso(f.btnAviso);
    const TResultadoCobrancaAtrasados r =
        EnviarCobrancaDosAtrasados(Dados->Transacao(), Dados->idEmpresa, f.ClienteEscolhido(), QDate::currentDate());
    // Only rcNaFila gets the success box; any other level is shown as a warning.
    CaixasCobrancaReceber().mensagem(r.nivel == TResultadoCobrancaAtrasados::rcNaFila
                                         ? TCaixasCobrancaReceber::tcSucesso
                                         : TCaixasCobrancaReceber::tcAviso,
                                     r.titulo, r.texto, r.detalhes);
}

} // namespace kalvo
