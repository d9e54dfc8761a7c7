#pragma once

// What the authorisation and the receipt query share: the batch's layout version taken from
// the first loaded note, the endpoint by that note's model and state, and the refusal of a note
// issued for another environment.

#include "dfe/codes/KvDFeTipos.h"
#include "nfe/services/KvNFeWebService.h"

namespace kalvo::nfe {

class NotaFiscal;
class TNotasFiscais;

class TNFeWebServiceLote : public TNFeWebService {
public:
    TNFeWebServiceLote(TKvNFe& AOwner, TNotasFiscais& ANotasFiscais);

protected:
    // The batch version, the family's preparation, then the header only before layout 4.00.
    void PrepararServico() override;
    // Model and state of the first note (else the configuration); the layout by whether the
    // authorisation web service applies; SVC-AN, SVC-RS or the state's section, and SVRS for
    // an issuer without IE when `SemIEVaiAoSVRS`.
    void DefinirURLDoLote(TLayOut AAutorizacao, TLayOut ARecepcao, bool SemIEVaiAoSVRS);
    // The first loaded note with the key (its text prefix dropped), or null.
    NotaFiscal* NotaDaChave(const QString& AChave) const;
    // A protocol whose digest is not the note's raises before the note changes.
    void ConferirDigest(const NotaFiscal& ANota, const QString& AdigVal) const;

    TNotasFiscais& FNotasFiscais;
    TVersaoDF FVersaoDF = TVersaoDF::ve400;
    TKvTipoAmbiente FTpAmb = TKvTipoAmbiente::taHomologacao;
};

} // namespace kalvo::nfe
