#pragma once

// The program's application object with the failure hook installed, watched: a failure that
// reaches its notify left a handler through Qt's event dispatch (whose frames free nothing of
// theirs for an exception), and is noted; the program's handlers show theirs before that. The
// message boxes that show up are answered by their first button and their texts kept.

#include "AmbienteQt.h"

#include "base/Excecoes.h"
#include "shell/uDialogo.h"
#include "shell/uGanchoErro.h"
#include "shell/uLigacoesTema.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <exception>

namespace kalvo::teste {

class AplicacaoVigiada : public TAplicacao {
public:
    using TAplicacao::TAplicacao;

    bool notify(QObject* receptor, QEvent* evento) override
    {
        try {
            return QApplication::notify(receptor, evento);
        } catch (const std::exception& erro) {
            Cruzaram << MensagemDaExcecao(erro);
            AoFalharNoEvento(receptor, erro);
        } catch (...) {
            Cruzaram << QStringLiteral("(falha sem classe)");
        }
        return false;
    }

    static AplicacaoVigiada& Atual() { return *static_cast<AplicacaoVigiada*>(QCoreApplication::instance()); }

    // What crossed Qt's frames since the last look.
    QStringList Cruzaram;
};

class AmbienteVigiado : public AmbienteQt {
public:
    AmbienteVigiado() : AmbienteQt("vigiado") {}

protected:
    QApplication* Criar(int& argc, char** argv) override
    {
        LigarTema();
        auto* app = new AplicacaoVigiada(argc, argv);
        InstalarGanchoErro();
        return app;
    }
};

// Answers every message box of the program with its first button while it lives, keeping its texts.
class RespostaDasCaixas {
public:
    RespostaDasCaixas()
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* d = qobject_cast<TFormDialogo*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            QStringList textos;
            for (auto* l : d->findChildren<QLabel*>())
                if (!l->text().isEmpty())
                    textos << l->text();
            Vistas << textos.join(u'|');
            d->Escolher(0);
        });
        FTimer.start();
    }

    QStringList Vistas;

private:
    QTimer FTimer;
};

} // namespace kalvo::teste
