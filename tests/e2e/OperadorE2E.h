#pragma once

// The operator of a whole-program run: steps tried in order on a timer from the moment the
// program makes its application object, each waiting for what it needs on screen. Actions
// that may open a modal window are posted, so the steps keep running inside that window's
// loop. Windows no step asked for are written down with their texts and closed.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace kalvo::teste {

class OperadorE2E {
public:
    struct Passo {
        QString nome;
        std::function<bool()> feito; // true when the step is done; tried again until then
    };
    // Installs itself for the next application object of this process.
    explicit OperadorE2E(std::vector<Passo> passos);

    // The step it stopped at (empty when all are done), what windows it closed unasked.
    QString Parado() const;
    const QStringList& Janelas() const { return FJanelas; }

    // The posted action: runs from the event loop, so a modal window it opens does not stop
    // the steps.
    static void Postar(std::function<void()> acao);
    // The title and every label of a window, for the record.
    static QString TextosDe(QWidget* janela);

    void Passar(); // one tick
    // A window a step of this run waits for, never closed as unasked.
    std::function<bool(QWidget*)> Esperada;

private:
    std::vector<Passo> FPassos;
    size_t FAtual = 0;
    QStringList FJanelas;
    QWidget* FEstranha = nullptr;
    int FTiquesDaEstranha = 0;
    int FTiquesNoPasso = 0;
};

} // namespace kalvo::teste
