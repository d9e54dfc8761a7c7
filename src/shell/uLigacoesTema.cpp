/*
 * Passes the theme kit's log lines and failures on to the operation log and the exception report,
 * through two plain functions stored in the kit's hook slots.
 */
#include "shell/uLigacoesTema.h"

#include "shell/theme/base/uLogTema.h"
#include "log/uLogOperacao.h"
#include "shell/uRelatorioExcecao.h"

namespace kalvo {

void LigarLogDoTema(int nivel, const QString& area, const QString& mensagem, const QString& detalhe)
{
    if (nivel == 1)
        LogAviso(area, mensagem, detalhe);
    else if (nivel == 2)
        LogErro(area, mensagem, detalhe);
    else
        LogInfo(area, mensagem, detalhe);
}

void LigarErroDoTema(const QString& contexto, const std::exception& erro)
{
    RegistrarExcecao(contexto, erro);
}

void LigarTema()
{
    // Plain assignment: a second call leaves the same hooks in place.
    LigacoesTema().Log = LigarLogDoTema;
    LigacoesTema().Erro = LigarErroDoTema;
}

} // namespace kalvo
