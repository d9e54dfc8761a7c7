#pragma once

// "Imprimir a NF-e": the in-form card of "F4 · Imprimir" choosing the complete or the simplified
// DANFE; hidden until asked.

#include "shell/theme/base/uPainelBS.h"

#include <functional>

namespace kalvo {

class TBotaoBS;

// One option of the choice: a card that lights up under the mouse.
class TOpcaoImpressaoNFe : public QWidget {
    Q_OBJECT
public:
    TOpcaoImpressaoNFe(QWidget* pai, const QString& titulo, const QString& descricao);
    std::function<void()> AoClicar;
    bool Sobre() const { return FSobre; }
    QColor CorFundo() const;
    QColor CorBorda() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString FTitulo, FDescricao;
    bool FSobre = false;
};

class TEscolhaImpressaoNFe : public TPainelBS {
    Q_OBJECT
public:
    explicit TEscolhaImpressaoNFe(QWidget* pai);
    // Centred on the parent and in front.
    void Mostrar();
    void Esconder();

    std::function<void()> AoNormal, AoSimplificado;
    TOpcaoImpressaoNFe *FOpImpNormal, *FOpImpSimples;
    TBotaoBS* FBtFecharImp;
    TPainelBS* FRodapeImp;
};

} // namespace kalvo
