#pragma once

#include <QString>

#include <exception>

// Binds the theme kit's two hooks: its log lines go to the operation log, its failures to the
// exception report. The kit and the dialogs reach the log only through them.
namespace kalvo {

// Level 1 is a warning, 2 an error, anything else information.
void LigarLogDoTema(int nivel, const QString& area, const QString& mensagem, const QString& detalhe);
void LigarErroDoTema(const QString& contexto, const std::exception& erro);

// Installs both into the kit; called once at start-up, before any screen.
void LigarTema();

} // namespace kalvo
