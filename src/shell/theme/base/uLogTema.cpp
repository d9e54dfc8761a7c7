/*
 * Forwards messages to callbacks held in one shared object, created on first use. The forwarders
 * are noexcept, so an exception leaving a callback must be caught here or it would end the
 * program.
 */
#include "shell/theme/base/uLogTema.h"

namespace kalvo {

TLigacoesTema& LigacoesTema()
{
    static TLigacoesTema ligacoes;
    return ligacoes;
}

void LogTema(int nivel, const QString& area, const QString& mensagem, const QString& detalhe) noexcept
{
    try {
        if (const auto& f = LigacoesTema().Log)
            f(nivel, area, mensagem, detalhe);
    } catch (...) {
        // Painting must never fail because of logging.
    }
}

void ErroTema(const QString& contexto, const std::exception& erro) noexcept
{
    try {
        if (const auto& f = LigacoesTema().Erro)
            f(contexto, erro);
    } catch (...) {
    }
}

} // namespace kalvo
