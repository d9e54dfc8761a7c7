#pragma once

#include <QString>

#include <exception>
#include <functional>

// The kit's only way to the operation log, bound at start-up; unset, the kit logs nothing.
namespace kalvo {

struct TLigacoesTema {
    // Levels: 0 information, 1 warning, 2 error.
    std::function<void(int nivel, const QString& area, const QString& mensagem, const QString& detalhe)> Log;
    std::function<void(const QString& contexto, const std::exception& erro)> Erro;
};
TLigacoesTema& LigacoesTema();

// Call their member when bound; whatever it raises is swallowed.
void LogTema(int nivel, const QString& area, const QString& mensagem, const QString& detalhe) noexcept;
void ErroTema(const QString& contexto, const std::exception& erro) noexcept;

} // namespace kalvo
