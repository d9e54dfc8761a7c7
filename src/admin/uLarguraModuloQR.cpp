#include "admin/uLarguraModuloQR.h"

#include <algorithm>
#include <iterator>

namespace kalvo {

namespace {
// bytes a QR version holds at error level L, versions 1 to 14
constexpr int kCapacidade[] = {17, 32, 53, 78, 106, 134, 154, 192, 230, 271, 321, 367, 425, 458};
// the width when nothing wider fits
constexpr int kModuloMinimo = 4;
} // namespace

int ModulosQRPorTamanho(int Tamanho)
{
    for (int v = 0; v < int(std::size(kCapacidade)); ++v)
        if (kCapacidade[v] >= Tamanho)
            return 17 + 4 * (v + 1);
    return 0;
}

int SobraLateralQR(int Altura, int Largura)
{
    return std::max(0, Largura - Altura / 2) / 2;
}

int LarguraModuloQRLateral(int Tamanho, int Altura, int Largura)
{
    const int lado = ModulosQRPorTamanho(Tamanho);
    if (lado == 0)
        return kModuloMinimo;
    const int sobra = SobraLateralQR(Altura, Largura);
    for (const int modulo : {6, 5})
        if (lado * modulo + sobra <= Largura - 24)
            return modulo;
    return kModuloMinimo;
}

} // namespace kalvo
