#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kalvo::teste {

// Acts on each modal window as it comes up (outside the timer's own call, so that a window the
// action opens runs its loop while the next one is watched). A window the action leaves open
// is closed after a few seconds, so that a failing test does not hang.
class Modais {
public:
    explicit Modais(std::function<void(QWidget*)> acao) : acao_(std::move(acao))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Olhar(); });
        timer_.start();
    }
    ~Modais() { timer_.stop(); }

private:
    void Olhar()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        if (w != atual_) {
            atual_ = w;
            desde_.start();
            QPointer<QWidget> alvo(w);
            QTimer::singleShot(0, [this, alvo] {
                if (alvo)
                    acao_(alvo);
            });
            return;
        }
        if (desde_.elapsed() > 4000) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
        }
    }

    std::function<void(QWidget*)> acao_;
    QTimer timer_;
    QPointer<QWidget> atual_;
    QElapsedTimer desde_;
};

// The texts a window shows in its labels, joined by " | ".
inline QString TextosDe(const QWidget* w)
{
    QStringList t;
    for (const QLabel* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            t << l->text();
    return t.join(QStringLiteral(" | "));
}

} // namespace kalvo::teste
