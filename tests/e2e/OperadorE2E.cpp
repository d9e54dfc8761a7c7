#include "OperadorE2E.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace kalvo::teste {

namespace {
OperadorE2E* gOperador = nullptr;

void AoCriarAplicacao()
{
    // The program's application only: a receipt's rendering makes its own, without widgets.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!gOperador || !app)
        return;
    auto* t = new QTimer(app);
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, [] {
        if (gOperador)
            gOperador->Passar();
    });
    t->start();
}
} // namespace

OperadorE2E::OperadorE2E(std::vector<Passo> passos) : FPassos(std::move(passos))
{
    gOperador = this;
    qAddPreRoutine(&AoCriarAplicacao);
}

QString OperadorE2E::Parado() const { return FAtual < FPassos.size() ? FPassos[FAtual].nome : QString(); }

void OperadorE2E::Postar(std::function<void()> acao) { QTimer::singleShot(0, qApp, std::move(acao)); }

QString OperadorE2E::TextosDe(QWidget* janela)
{
    QStringList textos{janela->windowTitle()};
    for (auto* l : janela->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().trimmed().isEmpty())
            textos << l->text().trimmed();
    return textos.join(u'|');
}

void OperadorE2E::Passar()
{
    // A modal window nobody waits for gets a while to be taken by the step, then is closed.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && Esperada && !Esperada(modal)) {
        if (modal != FEstranha) {
            FEstranha = modal;
            FTiquesDaEstranha = 0;
        } else if (++FTiquesDaEstranha == 25) {
            FJanelas << TextosDe(modal);
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            else
                modal->close();
        }
    }
    const size_t antes = FAtual;
    while (FAtual < FPassos.size() && FPassos[FAtual].feito())
        ++FAtual;
    // A step that never comes ends the run with what is on screen, rather than hang the suite.
    FTiquesNoPasso = FAtual == antes ? FTiquesNoPasso + 1 : 0;
    if (FTiquesNoPasso == 3000 && FAtual < FPassos.size()) {
        QWidget* ativa = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
        FJanelas << QStringLiteral("sem progresso em '%1' com: %2").arg(FPassos[FAtual].nome, ativa ? TextosDe(ativa) : QString());
        QApplication::exit(2);
    }
}

} // namespace kalvo::teste
