#pragma once

#include "shell/theme/base/uConteinerBS.h"

namespace kalvo {

// Lays its children out as equal columns side by side, Vao pixels apart, the last one taking
// what is left; it takes the height of the tallest.
class TColunasBS : public TConteinerBS {
    Q_OBJECT
public:
    explicit TColunasBS(QWidget* pai = nullptr);

    int Vao() const { return FVao; }
    void SetVao(int valor); // only >= 0

protected:
    void AlignControls() override;
    void paintEvent(QPaintEvent* e) override;

private:
    int FVao = 12;
};

} // namespace kalvo
