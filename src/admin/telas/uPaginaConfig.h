#pragma once

#include "admin/uCentralConfig.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace kalvo {

class TConfiguracoesController;

// A page of the configuration centre. The window binds its data-aware controls and option rows
// (found among its children) and asks it to switch computers through the callback.
class TPaginaConfig : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Asks the window to show another computer's row; True when it did.
    using TTrocarTerminal = std::function<bool(const QString& aNome)>;

    virtual void Preparar(TConfiguracoesController& aControlador, TTrocarTerminal aTrocarTerminal,
                          const QStringList& aTerminais, const QString& aAtual) = 0;
    virtual void AplicarPermissao(const TPodeAbrir& aPode) = 0;
};

} // namespace kalvo
