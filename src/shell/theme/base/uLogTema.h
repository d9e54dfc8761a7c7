#pragma once

#include <QString>

#include <exception>
#include <functional>

// The kit's only way to the operation log: two hooks that the start-up binds.
namespace kalvo {

// Levels: 0 information, 1 warning, 2 error.
using TAoLogTema = std::function<void(int nivel, const QString& area, const QString& mensagem,
                                      const QString& detalhe)>;
using TAoErroTema = std::function<void(const QString& contexto, const std::exception& erro)>;

extern TAoLogTema AoLogTema;
extern TAoErroTema AoErroTema;

// Call their hook when assigned; whatever the hook raises is swallowed.
void LogTema(int nivel, const QString& area, const QString& mensagem, const QString& detalhe) noexcept;
void ErroTema(const QString& contexto, const std::exception& erro) noexcept;

} // namespace kalvo
