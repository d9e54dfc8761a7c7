#pragma once

#include "sale/tela/uTecladoDaVenda.h"
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>

namespace kalvo {

class ITelaKalvo;

// Sees every key meant for the sale screen before its focused control, as the form's key
// preview did, and runs the map's actions: the bound ones, else the seam's text.
class TTecladoDoCaixa : public QObject {
    Q_OBJECT
public:
    explicit TTecladoDoCaixa(ITelaKalvo& tela);
    ~TTecladoDoCaixa() override;

    void Ligar(TAcaoDoTeclado acao, std::function<void()> fazer) { FAcoes[acao] = std::move(fazer); }
    // The program works on this computer's copy (receivables and returns are refused there).
    std::function<bool()> naCopia;

    // The state the map reads, taken from the form now.
    TEstadoDoTeclado Estado() const;
    // One key press: true when the focused control must not see it.
    bool Tratar(int tecla, Qt::KeyboardModifiers modificadores);
    // One action as its key runs it (the options menu's rows reach the same actions).
    void Executar(TAcaoDoTeclado acao);

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    QPointer<ITelaKalvo> FTela;
    std::map<TAcaoDoTeclado, std::function<void()>> FAcoes;
};

} // namespace kalvo
