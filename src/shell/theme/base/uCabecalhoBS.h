#pragma once

#include "shell/theme/base/uPainelBS.h"

#include <QString>

class QLabel;

namespace kalvo {

// The page header: a white panel topped by a blue strip, with a title and a wrapped subtitle,
// growing with the subtitle's height. Aligned to the top of its parent.
class TCabecalhoBS : public TPainelBS {
    Q_OBJECT
public:
    explicit TCabecalhoBS(QWidget* pai = nullptr);

    QString Titulo() const;
    void SetTitulo(const QString& valor);
    QString Subtitulo() const;
    void SetSubtitulo(const QString& valor);

    QWidget* Filete() const { return FFilete; }
    QLabel* RotuloTitulo() const { return FTitulo; }
    QLabel* RotuloSubtitulo() const { return FSub; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* FFilete;
    QLabel* FTitulo;
    QLabel* FSub;
    int FAlturaBase = 50;
    bool FRemedindo = false;
};

// A header owned by and placed at the top of the given control.
TCabecalhoBS* CriarCabecalho(QWidget* AOwner, const QString& ATitulo, const QString& ASubtitulo);

} // namespace kalvo
