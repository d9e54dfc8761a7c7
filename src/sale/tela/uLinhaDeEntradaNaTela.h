#pragma once

#include <QObject>
#include <QPointer>

class QLineEdit;

namespace kalvo {

class TEnterDaLinha;
class ITelaKalvo;

// The entry line's handlers on the form's three pages: the product fields' key filter and
// Enter, the quantity field's skip and Enter, the price field's Enter and exit.
class TLinhaDeEntradaNaTela : public QObject {
    Q_OBJECT
public:
    TLinhaDeEntradaNaTela(ITelaKalvo& tela, TEnterDaLinha& enter);

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    bool NoProduto(QLineEdit* campo, QEvent* e);
    bool NaQuantidade(QEvent* e);
    bool NoPreco(QEvent* e);
    void Rodar(void (TEnterDaLinha::*passo)());
    QLineEdit* PrecoDaPagina() const;

    QPointer<ITelaKalvo> FTela;
    TEnterDaLinha& FEnter;
};

} // namespace kalvo
