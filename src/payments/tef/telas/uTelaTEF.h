#pragma once

#include <QDialog>

class QKeyEvent;
class QLabel;

namespace kalvo {

class TBotaoBS;
class TCabecalhoBS;
class TPainelBS;
class TRodapeBS;

// What the three TEF dialogs share: a themed header, a card with the content, a footer with
// the buttons, the modal results OK 1, Cancelar 2, Voltar 4, and Enter as OK.
class TTelaTEF : public QDialog {
    Q_OBJECT
public:
    enum { mrOk = 1, mrCancelar = 2, mrVoltar = 4 };

    TCabecalhoBS* Cabecalho() const { return FCabecalho; }
    TPainelBS* Cartao() const { return FCartao; }
    TRodapeBS* Rodape() const { return FRodape; }

protected:
    TTelaTEF(QWidget* pai, const QString& titulo, const QString& subtitulo);
    // Ends the construction: theme, key preview of every child.
    void Terminar();
    TBotaoBS* CriarBotaoTEF(const QString& nome, const QString& caption, int resultado);
    // The height of a text line of the widget's font, for each line break a text brings.
    static int AlturaDeLinha(const QWidget* w);

    // Enter without modifiers, away from a themed button or a control that takes Enter itself.
    bool EnterParaOk(const QKeyEvent* e) const;
    // The key preview; true when handled.
    virtual bool Tecla(QKeyEvent* e);
    virtual void PressionarOk();

    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

    TBotaoBS* btOK = nullptr;
    TBotaoBS* btCancelar = nullptr;

private:
    TCabecalhoBS* FCabecalho;
    TPainelBS* FCartao;
    TRodapeBS* FRodape;
};

} // namespace kalvo
