#pragma once

#include "shell/theme/base/uBotaoBS.h"

#include <functional>
#include <memory>

namespace kalvo {

// The timer of a repeating button; tests stand in one they drive by hand.
class TRelogioRepeticao {
public:
    virtual ~TRelogioRepeticao() = default;
    virtual void Iniciar(int ms) = 0; // (re)starts with this interval
    virtual void MudarIntervalo(int ms) = 0;
    virtual void Parar() = 0;
    virtual bool Ativo() const = 0;
    virtual int Intervalo() const = 0;
    std::function<void()> aoDisparar;
};

// The mouse as the repeating button reads it; tests stand in their own, unset reads the real one.
struct TMouseBotaoKalvo {
    std::function<bool()> BotaoEsquerdoPreso; // the left button is physically down now
};
TMouseBotaoKalvo& MouseBotaoKalvo();
bool BotaoEsquerdoPreso();

// The large key button of the selling screens: a caption with a keyboard-key badge above it,
// laid out by TRodapeKalvo; may repeat its click while held.
class TBotaoKalvo : public TBotaoBS {
    Q_OBJECT
public:
    explicit TBotaoKalvo(QWidget* pai = nullptr);
    ~TBotaoKalvo() override;

    QString Tecla() const { return FTecla; }
    void SetTecla(const QString& valor);
    bool Destaque() const { return FDestaque; }
    void SetDestaque(bool valor);
    bool Repetir() const { return FRepetir; }
    void SetRepetir(bool valor) { FRepetir = valor; }
    bool Pressionado() const { return FPressionado; }
    QColor CorCheia() const { return FCorCheia; }
    void SetCorCheia(const QColor& valor);
    int LarguraMinima() const { return FLarguraMinima; }
    void SetLarguraMinima(int valor) { FLarguraMinima = valor; }

    int LarguraIdeal() const;
    // Width := LarguraIdeal + 8 (focus room on each side).
    void MedirLargura();

    // The repeat timer; created on first use when none was given.
    void DefinirRelogio(std::unique_ptr<TRelogioRepeticao> relogio);
    TRelogioRepeticao* Relogio();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void TextoMudou() override;
    void SobreMudou(bool sobre) override;

private:
    void Tique();
    void PararRepeticao();

    QString FTecla;
    bool FDestaque = false;
    bool FRepetir = false;
    bool FPressionado = false;
    QColor FCorCheia;
    int FLarguraMinima = 86;
    std::unique_ptr<TRelogioRepeticao> FRelogio;
};

} // namespace kalvo
