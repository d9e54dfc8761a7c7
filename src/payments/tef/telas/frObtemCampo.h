/*
 * Declares a prompt that asks the operator for a single value and returns it as text. The caller
 * sets title, limits, mask and type first, runs the dialog, and reads Resposta once it has closed
 * with OK.
 */
#pragma once

#include "payments/tef/telas/uTelaTEF.h"
#include "payments/tef/uCampoTEF.h"

class QLineEdit;

namespace kalvo {

// The one-field prompt of the TEF: masks, money entry, length limits and hidden typing.
class TFormObtemCampo : public TTelaTEF {
    Q_OBJECT
public:
    explicit TFormObtemCampo(QWidget* pai = nullptr);

    QString Titulo() const;
    void SetTitulo(const QString& valor);
    QString Resposta() const;
    void SetResposta(const QString& valor);
    QString Mascara() const { return FMascara; }
    // The mask is normalised on the way in, so Mascara() returns the normalised form, which can
    // differ from the text passed here.
    void SetMascara(const QString& valor) { FMascara = campotef::NormalizarMascara(valor); }
    bool Ocultar() const { return FOcultar; }
    void SetOcultar(bool valor);
    int TamanhoMinimo() const { return FMinimo; }
    // Stored without comparing it to the maximum, so the two limits may be set in either order.
    void SetTamanhoMinimo(int valor) { FMinimo = valor; }
    int TamanhoMaximo() const { return FMaximo; }
    void SetTamanhoMaximo(int valor) { FMaximo = valor; }
    TTipoCampo TipoCampo() const { return FTipo; }
    void SetTipoCampo(TTipoCampo valor) { FTipo = valor; }

    QLabel* lblTitulo;
    QLineEdit* edtResposta;
    TBotaoBS* btVoltar;

protected:
    void showEvent(QShowEvent* e) override;
    bool Tecla(QKeyEvent* e) override;
    void PressionarOk() override;

private:
    bool FiltrarDigitacao(QKeyEvent* e);
    void TextoMudou();

    QString FTitulo;
    QString FMascara;
    bool FOcultar = false;
    int FMinimo = 0;
    int FMaximo = 0;
    TTipoCampo FTipo = tcoString;
    int FAlturaBase;
    bool FFormatando = false;
};

} // namespace kalvo
