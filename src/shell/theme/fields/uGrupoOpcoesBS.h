#pragma once

#include "shell/theme/base/uConteinerBS.h"

namespace kalvo {

// Option rows in a grid of equal columns, line after line in child order; a row spans the
// columns of its Ocupa (0: the whole line). The group takes the height of its lines. With
// DicasEmBalao the rows show their explanations as balloons over their titles.
class TGrupoOpcoesBS : public TConteinerBS {
    Q_OBJECT
public:
    explicit TGrupoOpcoesBS(QWidget* pai = nullptr);

    int Colunas() const { return FColunas; }
    void SetColunas(int valor);        // only > 0
    int VaoColunas() const { return FVaoColunas; }
    void SetVaoColunas(int valor);     // only >= 0
    int VaoLinhas() const { return FVaoLinhas; }
    void SetVaoLinhas(int valor);      // only >= 0
    bool DicasEmBalao() const { return FDicasEmBalao; }
    void SetDicasEmBalao(bool valor);

protected:
    void AlignControls() override;
    void paintEvent(QPaintEvent* e) override;

private:
    int FColunas = 2;
    int FVaoColunas = 24;
    int FVaoLinhas = 8;
    bool FDicasEmBalao = true;
};

} // namespace kalvo
