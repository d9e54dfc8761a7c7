#include "shell/theme/base/uLogTema.h"

namespace kalvo {

TAoLogTema AoLogTema;
TAoErroTema AoErroTema;

void LogTema(int nivel, const QString& area, const QString& mensagem, const QString& detalhe) noexcept
{
    try {
        if (AoLogTema)
            AoLogTema(nivel, area, mensagem, detalhe);
    } catch (...) {
        // Painting must never fail because of logging.
    }
}

void ErroTema(const QString& contexto, const std::exception& erro) noexcept
{
    try {
        if (AoErroTema)
            AoErroTema(contexto, erro);
    } catch (...) {
    }
}

} // namespace kalvo
