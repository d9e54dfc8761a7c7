#pragma once

#include <QDate>
#include <QWidget>

namespace kalvo {

// A month calendar card: arrows for the month before and after, the month's title, weekday
// initials and a grid of 6 weeks from the Sunday on or before the 1st. A click on a day
// selects it (a day of a neighbouring month also shows that month) and fires AoEscolher.
class TCalendarioMes : public QWidget {
    Q_OBJECT
public:
    // Items under the mouse other than the cells 0..41.
    enum { kNenhum = -1, kAnterior = -2, kProximo = -3 };

    explicit TCalendarioMes(QWidget* pai = nullptr);

    QDate Data() const { return FData; }
    int Mes() const { return FMes; }
    int Ano() const { return FAno; }
    int Sobre() const { return FSobre; }

    // Selects the date and shows its month.
    void Preparar(const QDate& aData);
    // The date of cell j (0..41) of the month shown.
    QDate DataDaCelula(int j) const;
    // A cell 0..41, kAnterior, kProximo or kNenhum.
    int ItemEm(const QPoint& p) const;
    // "Fevereiro 2026": the month's name in Portuguese, whatever the machine's language.
    QString Titulo() const;

signals:
    void AoEscolher();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void MudarMes(int passo);

    int FMes;
    int FAno;
    QDate FData;
    int FSobre = kNenhum;
};

} // namespace kalvo
