#pragma once

#include "payments/tef/telas/uTelaTEF.h"

#include <QStringList>

class QListWidget;
class QPlainTextEdit;
class QSplitter;

namespace kalvo {

// A list of TEF options, with digit shortcuts that choose and confirm at once.
class TFormMenuTEF : public TTelaTEF {
    Q_OBJECT
public:
    explicit TFormMenuTEF(QWidget* pai = nullptr);

    QString Titulo() const;
    void SetTitulo(const QString& valor);
    QStringList Opcoes() const;
    void SetOpcoes(const QStringList& valor);
    int ItemSelecionado() const;
    void SetItemSelecionado(int valor);
    bool UsaTeclasDeAtalho() const { return FAtalhos; }
    void SetUsaTeclasDeAtalho(bool valor) { FAtalhos = valor; }

    QListWidget* lbOpcoes;
    QPlainTextEdit* mDescricao; // a longer text of the option; nothing fills it yet
    TBotaoBS* btVoltar;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void SelecaoMudou();

    QSplitter* FDivisor;
    bool FAtalhos = false;
    bool FUltimaFoiDigito = false;
};

} // namespace kalvo
