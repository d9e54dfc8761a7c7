#pragma once

#include "shell/theme/base/uCoresTema.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QHelpEvent;

namespace kalvo {

// An option row of the settings screens: a title, an optional badge, an explanation and one
// control (its first child): a tick box beside the title, or a field under it. The row sizes
// itself to its text and its control; in an option group showing hints as balloons the
// explanation becomes the balloon of the title.
class TOpcaoBS : public QWidget {
    Q_OBJECT
public:
    explicit TOpcaoBS(QWidget* pai = nullptr);

    QString Titulo() const { return FTitulo; }
    void SetTitulo(const QString& valor);
    QString Dica() const { return FDica; }
    void SetDica(const QString& valor);
    QString Selo() const { return FSelo; }
    void SetSelo(const QString& valor);
    TCorBS SeloCor() const { return FSeloCor; }
    void SetSeloCor(TCorBS valor);
    // Extra words the search finds the row by.
    QString Termos() const { return FTermos; }
    void SetTermos(const QString& valor) { FTermos = valor; }
    // Width of a field under the title; 0 (or too wide for the row) is the row's width.
    int LarguraCampo() const { return FLarguraCampo; }
    void SetLarguraCampo(int valor);
    // Columns spanned in an option group; 0 is the whole line. Negative values are ignored.
    int Ocupa() const { return FOcupa; }
    void SetOcupa(int valor);
    bool Destacada() const { return FDestacada; }
    void SetDestacada(bool valor);

    QWidget* Controle() const { return FControle; }
    // The row and its control, when it has one, are both enabled.
    bool Habilitada() const;
    // The title starts at 23 for tick rows and rows without a control, at the control's
    // inset otherwise (4 for fields, so that the visible box lines up with the title).
    int X0() const;
    // The parent is an option group showing explanations as balloons.
    bool EmBalao() const;
    // How long the balloon stays: at least 8 s, 70 ms per character of the explanation.
    int TempoDaDica() const;

    // Sizes the row and places its control.
    void Arrumar();
    // Whether title, explanation or extra words hold the search, ignoring case and accents;
    // a blank search matches every row.
    bool Casa(const QString& aBusca) const;
    // For rows whose children were put in place first: takes the control, passes a disabled
    // row's state on to it and arranges.
    void Loaded();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    enum TTipo { tpMarca, tpCampo, tpOutro };
    TTipo Tipo() const;
    bool TituloNegrito() const;
    int AlturaDoTitulo() const;
    int LarguraDoTitulo() const;
    void Adotar();
    void ArrumarDepois();
    void MostrarBalao(QHelpEvent* e);
    void RealinharPai();

    QString FTitulo;
    QString FDica;
    QString FSelo;
    TCorBS FSeloCor = cbWarning;
    QString FTermos;
    QPointer<QWidget> FControle;
    bool FDestacada = false;
    bool FArrumando = false;
    bool FAgendado = false;
    int FLarguraCampo = 0;
    int FOcupa = 1;
};

} // namespace kalvo
