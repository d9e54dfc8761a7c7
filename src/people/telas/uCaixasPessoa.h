#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The boxes the people dialogs show, replaceable by tests; the shell's by default.
namespace kalvo {

struct TCaixasPessoa {
    std::function<void(const QString&titulo, const QString&texto)> info, aviso, sucesso;
    std::function<void(const QString& titulo, const QString& texto, const QStringList& detalhes)> erro;
    // True for "Sim".
    std::function<bool(const QString& titulo, const QString& texto)> confirmar;
    TCaixasPessoa();
};

} // namespace kalvo
