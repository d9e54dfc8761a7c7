#pragma once

// The DANFE of the NF-e editor: the complete and the simplified DANFE of the stored XML ("F4 ·
// Imprimir"), the mirror of the open note without fiscal value and of an emitted one ("F8 ·
// Espelho"), printed through the form's NF-e component and its portrait DANFE component.

#include "dfe/codes/KvDFeTipos.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace kalvo {

class TDados;
class TEditorNFe;
class TKvDFeDANFeReport;
namespace nfe {
class TKvNFe;
} // namespace nfe

// What the printing shows and moves on the form. Unbound: nothing is shown, a question answers
// "Não".
struct TDialogosImpressaoNFe {
    std::function<void(const QString& titulo, const QString& texto)> MostrarAviso;
    std::function<bool(const QString& titulo, const QString& texto, const QString& nao, const QString& sim)> Confirmar;
    std::function<void()> EsconderEscolhaImpressao; // the format choice of "F4 · Imprimir"
    std::function<void(bool habilitado)> HabilitarImprimir;
    std::function<void()> AtualizarBotoes;
};

class TImpressaoNFe {
public:
    // The DANFE component is attached to the NF-e component by every print.
    TImpressaoNFe(TEditorNFe& editor, TDados& dados, nfe::TKvNFe& kv, TKvDFeDANFeReport& KvNFeDANFeRL1,
                  TDialogosImpressaoNFe dialogos = {});
    ~TImpressaoNFe();
    TImpressaoNFe(const TImpressaoNFe&) = delete;
    TImpressaoNFe& operator=(const TImpressaoNFe&) = delete;

    std::function<QDateTime()> Agora; // unset: the clock

    // "Normal": the complete DANFE of a note in situation 2 or 7 (other situations print
    // nothing); an authorised one also writes its PDF in PATHPDF_NFE and its XML.
    void btnimpnormalClick();
    // "Simplificado": the stored XML whatever the situation, stamped when cancelled; an
    // authorised one also writes its PDF.
    void btnimpsimplClick();
    // "F8 · Espelho": the emitted note's mirror, or the open note assembled without protocol,
    // its key and XML kept when it had none.
    void CXexpelhoClick();
    void EspelhoDaNotaEmitida();

    // The stored XML of the note on the portrait DANFE with the copies asked for and, for a
    // contingency note with its EPEC registered, the registration; raises on a print failure.
    // The protocol text is cleared afterwards.
    void ImprimirXMLGuardado(int vias);
    // The queue the DANFE would print on; empty when this computer has none.
    QString Impressora() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
