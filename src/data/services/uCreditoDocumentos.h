#pragma once

#include <QString>
#include <vector>

namespace kalvo {

class TKvDFeReport;

// A form or module that owns document reports, so the credit line reaches them.
class IDonoDeRelatorios {
public:
    virtual ~IDonoDeRelatorios() = default;
    virtual std::vector<TKvDFeReport*> RelatoriosDeDocumento() = 0;
};

// The application's modules and forms that own reports, in the order they were created.
// A module or form registers itself while it lives.
void RegistrarDonoDeRelatorios(IDonoDeRelatorios* dono, bool ehModuloDeDados);
void RemoverDonoDeRelatorios(IDonoDeRelatorios* dono) noexcept;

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
