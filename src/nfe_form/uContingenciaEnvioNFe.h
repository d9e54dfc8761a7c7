#pragma once

// The contingency of "F3 · Transmitir": with the operator, how a note is issued when SEFAZ does
// not receive NF-e or a send went unanswered (again normally, through the virtual authoriser,
// or offline with EPEC or on security paper), the new number of a note whose old one may be
// authorised already, the offline issue with its DANFE, the later send of a note issued
// offline, the way back to open, and the pending numbers settled after an authorisation.

#include "dfe/codes/KvDFeTipos.h"

#include <QString>
#include <memory>

namespace kalvo {

class TEnvioNFe;
class TImpressaoNFe;

class TContingenciaEnvioNFe {
public:
    // Fills the send's contingency stages; both must outlive this object, which must outlive
    // the sends it serves.
    TContingenciaEnvioNFe(TEnvioNFe& envio, TImpressaoNFe& impressao);
    ~TContingenciaEnvioNFe();
    TContingenciaEnvioNFe(const TContingenciaEnvioNFe&) = delete;
    TContingenciaEnvioNFe& operator=(const TContingenciaEnvioNFe&) = delete;

    // True when the send may go on with Forma; False when the operator waits or a needed step
    // failed (shown).
    bool EscolherFormaEmissao(TKvTipoEmissao& Forma);
    bool PedirMotivoDaContingencia(TKvTipoEmissao Forma, bool ConfirmarFSDA);
    // The old number waits in NFE_NUMERO_PENDENTE and the note goes on with a free one.
    bool RenumerarNotaSemResposta();
    void ReabrirNota();
    // After the note was assembled in the offline form and its key and XML stored.
    void EmitirEmContingencia(TKvTipoEmissao Forma);
    // The send of a note in situation "7".
    void TransmitirNotaEmContingencia();
    // Asks, then takes a note in situation "7" back to "1" with its number and without key.
    bool VoltarNotaParaAberta(const QString& Texto);
    void ImprimirDANFEContingencia(int Vias);
    void ResolverNumerosPendentes();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
