#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;

// The waiting card: a small borderless card with a turning spinner, a title and an optional
// detail line over the window in front. It never takes the focus and never blocks: the caller
// keeps running and updates or closes it. One card at most. Main thread only.
namespace kalvo {

class TFrmLoading : public QWidget {
public:
    explicit TFrmLoading(QWidget* AOwner = nullptr);
    ~TFrmLoading() override;

    void Definir(const QString& ATitulo, const QString& ADetalhe);
    void Girar();

    int Fase() const { return FFase; }
    const QString& Titulo() const { return FTitulo; }
    const QString& Detalhe() const { return FDetalhe; }
    // The spinner's tick: tests stop it and turn the spinner by hand.
    QTimer* Relogio() const { return FTimer; }

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    void Centralizar();
    QWidget* Referencia() const;

    QTimer* FTimer;
    int FFase = 0;
    QString FTitulo;
    QString FDetalhe;
    QWidget* FFundo = nullptr;
    QPointer<QWidget> FAtiva; // the window in front when the card was made
};

// The opacity of spinner dot i (0 at the top, clockwise) at a phase: the phase's dot opaque,
// the others fading behind it.
int OpacidadeDoPonto(int i, int fase);

void MostrarAguarde(const QString& ATitulo = QStringLiteral("Aguarde"), const QString& ADetalhe = {});
void AtualizarAguarde(const QString& ATitulo, const QString& ADetalhe = {});
void FecharAguarde();
// The card shown now; nullptr when there is none.
TFrmLoading* CardDeAguarde();

} // namespace kalvo
