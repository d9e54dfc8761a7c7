#pragma once

#include "shell/theme/base/uControleBS.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class QListWidget;

namespace kalvo {

class TPopupCampo;

// The kit's drop-down list: a rounded box showing the chosen item (or "selecione") with a
// chevron; it opens a card listing the items, with type-ahead search. Each item may carry a
// value of its own (a code, say) beside its text.
class TCampoLista : public TControleBS {
    Q_OBJECT
public:
    explicit TCampoLista(QWidget* pai = nullptr);
    ~TCampoLista() override;

    const QStringList& Itens() const { return FItens; }
    // Copies the list (the items carry no values) and repaints.
    void SetItens(const QStringList& valor);
    // Appends an item carrying a value.
    void AdicionarItem(const QString& texto, const QVariant& dado = {});
    // The value carried by item i; invalid when it has none or i is out of range.
    QVariant DadoDoItem(int i) const;

    // -1 when nothing is chosen.
    int ItemIndex() const { return FIndice; }
    virtual void SetItemIndex(int v);
    int Indice() const { return ItemIndex(); }
    void SetIndice(int v) { SetItemIndex(v); }
    // The chosen item's text; empty when nothing is chosen.
    QString Texto() const;

    // The control focused after a choice (cleared when it is destroyed).
    QWidget* FocoSeguinte() const { return FFocoSeguinte; }
    void SetFocoSeguinte(QWidget* valor) { FFocoSeguinte = valor; }
    int MaxLinhas() const { return FMaxLinhas; }
    void SetMaxLinhas(int valor) { FMaxLinhas = valor; }

    void Abrir();
    void Fechar();
    bool Aberto() const { return FAberto; }
    // The open card and its list (nullptr while closed).
    QWidget* Popup() const;
    QListWidget* ListaDoPopup() const { return FLista; }

    void Click() override;

signals:
    void OnTrocar();
    void OnFechado();

protected:
    // Fires OnTrocar.
    virtual void Trocou();
    // Shows an index without telling anyone (the data-aware twin reading its field).
    void MostrarIndice(int v);

    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    bool TeclaDoPopup(QKeyEvent* e);
    void Buscar(const QString& tecla);
    void Confirmar();
    void AbrirOuFechar();

    QStringList FItens;
    QList<QVariant> FDados;
    int FIndice = -1;
    QPointer<QWidget> FFocoSeguinte;
    bool FAberto = false;
    QPointer<TPopupCampo> FPopup;
    QListWidget* FLista = nullptr; // lives with the pop-up, dropped with it
    int FMaxLinhas = 6;
    QString FBusca;
    qint64 FBuscaTick = 0;
};

} // namespace kalvo
