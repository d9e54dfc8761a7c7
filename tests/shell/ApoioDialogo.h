#pragma once

#include "PastaDeTeste.h"

#include "shell/uDialogo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace kalvo::teste {

// Acts on the next dialog once it is up and running modally. When the action leaves it
// open, the dialog is closed after a while so that a failing test does not hang.
class Responder {
public:
    // qual: which dialog to act on (any, when empty).
    explicit Responder(std::function<void(TFormDialogo*)> acao, std::function<bool(TFormDialogo*)> qual = {})
        : acao_(std::move(acao)), qual_(std::move(qual))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Olhar(); });
        relogio_.start();
        timer_.start();
    }
    ~Responder() { timer_.stop(); }

    bool Viu() const { return visto_; }
    // Whether the dialog was still open after the action and had to be closed.
    bool FicouAberto() const { return ficouAberto_; }

private:
    void Olhar()
    {
        auto* form = qobject_cast<TFormDialogo*>(QApplication::activeModalWidget());
        if (form && qual_ && !qual_(form))
            form = nullptr;
        if (!form || !form->isVisible()) {
            if (visto_ && relogio_.elapsed() > 5000)
                timer_.stop();
            return;
        }
        if (!visto_) {
            visto_ = true;
            acao_(form);
            return;
        }
        if (relogio_.elapsed() > 3000) {
            ficouAberto_ = true;
            form->reject();
        }
    }

    std::function<void(TFormDialogo*)> acao_;
    std::function<bool(TFormDialogo*)> qual_;
    QTimer timer_;
    QElapsedTimer relogio_;
    bool visto_ = false;
    bool ficouAberto_ = false;
};

// A key as the operator types it: to the focused control of the dialog.
inline void Tecla(TFormDialogo* form, Qt::Key tecla)
{
    QWidget* alvo = form->focusWidget() ? form->focusWidget() : form;
    QTest::keyClick(alvo, tecla, Qt::NoModifier);
}

inline void Digitar(TFormDialogo* form, const QString& texto)
{
    QWidget* alvo = form->focusWidget() ? form->focusWidget() : form;
    QTest::keyClicks(alvo, texto);
}

// A dialog's log, read back from the "Tela" file of the test's program folder.
class DialogoTeste : public PastaDeTeste {
protected:
    void SetUp() override
    {
        PastaDeTeste::SetUp();
        EscurecerDialogos = true;
        DefinirLegendaDosDialogos(QStringLiteral("Kalvo"));
    }
    QStringList Tela() const { return Linhas(Dia() + QStringLiteral("Tela.log")); }
    // The last line of the "Tela" log without its time stamp.
    QString UltimaTela() const
    {
        const QStringList l = Tela();
        return l.isEmpty() ? QString() : l.last().mid(24);
    }
};

} // namespace kalvo::teste
