#pragma once

#include <QPointer>
#include <QWidget>

namespace kalvo {

// The rounded box around a text input of the themed screens: it draws the border, the blue
// focus border with its halo and the disabled look, hosts the edit (single- or multi-line)
// and may hold a small accessory, such as a glyph button, at its right end.
class TCaixaCampo : public QWidget {
    Q_OBJECT
public:
    explicit TCaixaCampo(QWidget* pai = nullptr);

    QWidget* Filho() const { return FFilho; }
    QWidget* Acessorio() const { return FAcessorio; }
    bool ComFoco() const { return FComFoco; }

    // Hosts an edit: it becomes the box's child, its focus changes repaint the box.
    void Hospedar(QWidget* aFilho);
    // Places an accessory of the given width at the right end.
    void PorAcessorio(QWidget* aCtrl, int aLarg);
    // Bounds (aEsq - 4, aTopo - 4, aLarg + 8, 42): the visible box at the given place.
    void PorCorpoEm(int aEsq, int aTopo, int aLarg);
    // For boxes whose children were put in place first: without an accessory the first glyph
    // button becomes one (28 wide); then the first edit that is not the accessory is hosted.
    void Loaded();

    // The box and its edit, when there is one, are both enabled.
    bool Habilitado() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void Arrumar();
    void Colorir();

    QPointer<QWidget> FFilho;
    bool FComFoco = false;
    QPointer<QWidget> FAcessorio;
    int FLargAcess = 0;
};

// Whether the control is an edit of the platform (single- or multi-line).
bool EhEdit(const QWidget* controle);

// Wraps an edit already placed on a parent in a new box at its place and returns the box;
// the box the edit is already in; nullptr for a missing, parentless or non-edit control.
TCaixaCampo* EncaixarEmCaixa(QWidget* edit);

} // namespace kalvo
