#pragma once

namespace kalvo {

// "Posição de Recebíveis": the open balance of a company's customers by lateness, as an HTML
// report in the program's viewer, or a warning when nothing is open.
class TPosicaoReceber {
public:
    static void Emitir(int aFkEmpresa);
};

} // namespace kalvo
