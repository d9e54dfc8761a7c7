#pragma once

#include <QString>

#include <functional>

// What the printouts drawn by this layer use of the screens, bound at start-up. An unset
// member means there is no screen: a preview asked for prints straight away, and no status
// is shown.
namespace kalvo {

struct TRelatorioPreparado;

struct TLigacoesSaidaRelatorio {
    // Modal; the queue offered first and the copies it prints with.
    std::function<void(const TRelatorioPreparado& relatorio, const QString& titulo, const QString& impressora,
                       int copias)>
        Previa;
    // The wait pop-up while a printout is prepared, and its end.
    std::function<void(const QString& texto)> MostrarStatus;
    std::function<void()> EsconderStatus;
};
TLigacoesSaidaRelatorio& LigacoesSaidaRelatorio();

} // namespace kalvo
