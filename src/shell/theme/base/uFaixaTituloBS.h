#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace kalvo {

// A blue title strip with white text and a wrapped subtitle, growing with the subtitle's
// height. Aligned to the top of its parent; its fonts follow the parent's family.
class TFaixaTituloBS : public QWidget {
    Q_OBJECT
public:
    explicit TFaixaTituloBS(QWidget* pai = nullptr);

    QString Titulo() const;
    void SetTitulo(const QString& valor);
    QString Subtitulo() const;
    void SetSubtitulo(const QString& valor);

    QLabel* RotuloTitulo() const { return FTitulo; }
    QLabel* RotuloSubtitulo() const { return FSub; }

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Vestir();

    QLabel* FTitulo;
    QLabel* FSub;
    int FAlturaBase = 48;
    bool FRemedindo = false;
    bool FVestida = false;
};

} // namespace kalvo
