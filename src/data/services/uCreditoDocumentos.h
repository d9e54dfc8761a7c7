#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace kalvo {

class TKvDFeReport;

// A form or module that owns document reports, so the credit line reaches them.
class IDonoDeRelatorios {
public:
    virtual ~IDonoDeRelatorios() = default;
    virtual std::vector<TKvDFeReport*> RelatoriosDeDocumento() = 0;
};

// Where the credit line finds the owners of reports, bound at start-up; an unset member means
// there is none of that kind.
struct TLigacoesCreditoDocumentos {
    std::function<std::vector<IDonoDeRelatorios*>()> Modulos; // the data modules, in creation order
    std::function<std::vector<IDonoDeRelatorios*>()> Telas;   // the forms open now
};
TLigacoesCreditoDocumentos& LigacoesCreditoDocumentos();

// The credit line of the fiscal documents: the installation's name (or system title) and
// phones, " | " between them; empty when the settings cannot be read.
QString TextoDeCreditoDosDocumentos();
// Sistema and Site of a document report (nothing for a null one or an empty credit line).
void AplicarCreditoNoRelatorio(TKvDFeReport* relatorio);
void AplicarCreditoNosRelatorios(IDonoDeRelatorios* dono) noexcept;
// Every registered module first, then every form.
void AplicarCreditoEmTodasAsTelas() noexcept;

// The logo file of the documents when it can be used, else empty (the reason goes to the log
// of that area). Never touches the network while the program works on this computer's copy.
QString LogomarcaDosDocumentos(const QString& area) noexcept;

} // namespace kalvo
