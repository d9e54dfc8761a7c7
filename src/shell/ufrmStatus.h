#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QProgressBar;
class QTimer;

// The wait pop-up of a long operation on the main thread: a borderless white card with a
// turning dot spinner, a one-line message and an optional progress bar, over the dimmed
// window. While it shows, the operator's keys and clicks are held back and delivered, in
// order, once it closes: the operation never sees them, and none is lost.
namespace kalvo {

class TfrmStatus : public QDialog {
    Q_OBJECT
public:
    // Created by its caller, with no owner, and freed by it.
    explicit TfrmStatus(QWidget* AOwner = nullptr);
    ~TfrmStatus() override;

    // Shows the message (a bar when AMaxProgress > 0), modally or not, and lets the screen
    // repaint once.
    void ShowStatus(const QString& AMessage, int AMaxProgress = 0, bool IsModal = false);
    // The message trimmed, without its trailing dots; "Aguarde" when nothing is left.
    void UpdateMessage(const QString& AMessage, bool Animate = false);
    void UpdateProgress(int AProgress);
    // A modal pop-up closes confirmed; a modeless one is hidden.
    void CloseStatus();

    // The one shared pop-up of the callers that keep none of their own; created on first use
    // and freed with the application.
    static TfrmStatus* Compartilhado();

    QString BaseMessage() const { return FBaseMessage; }
    int Fase() const { return FFase; }
    bool ComBarra() const;
    bool Modal() const { return FIsModal; }

    // The label and bar of the form; callers may write the label's text directly.
    QLabel* lblStatus;
    QProgressBar* ProgressBarStatus;
    QTimer* TmrLoading;

public slots:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void Arrumar();
    void Centralizar();
    void Girar();
    QWidget* Dono() const;

    int FFase = 0;
    QString FUltimoTexto;
    QString FBaseMessage;
    bool FIsModal = false;
    QWidget* FFundo = nullptr;
    QPointer<QWidget> FDono; // the window waited for, taken when shown
    bool FRetendo = false;
    bool FFechando = false;
};

// Whether the operator's input is being held back now (a wait pop-up shows).
bool EntradaRetida();

} // namespace kalvo
