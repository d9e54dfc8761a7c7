#pragma once

#include "dfe/xml/KvXmlBase.h"
#include "nfe/model/KvDFeRTCClasses.h"
#include "nfe/model/KvNFeClassesDet.h"
#include "nfe/model/KvNFeClassesIde.h"
#include "nfe/model/KvNFeClassesTotal.h"
#include "nfe/model/KvNFeColecao.h"
#include "nfe/model/KvProcDFe.h"

// The in-memory NF-e or NFC-e of layout 4.00: plain data, filled field by field by its callers.
// Every group and list exists from construction to destruction.
namespace kalvo::nfe {

class TNFe : public TGrupo<TNFe> {
public:
    // Every group with its defaults; both addresses in Brazil.
    TNFe();

    TinfNFe infNFe;
    TIde Ide;
    TEmit Emit;
    TAvulsa Avulsa;
    TDest Dest;
    TRetirada Retirada;
    TEntrega Entrega;
    TautXMLCollection autXML;
    TDetCollection Det;
    TTotal Total;
    TTransp Transp;
    TCobr Cobr;
    TpagCollection pag;
    TinfIntermed infIntermed;
    TpgtoVinc pgtoVinc;
    TInfAdic InfAdic;
    TExporta exporta;
    TCompra compra;
    Tcana cana;
    TinfNFeSupl infNFeSupl;
    TSignature signature;
    TProcDFe procNFe; // created with empty construction texts
    TinfRespTec infRespTec;
    Tagropecuario agropecuario;
    TinfPAA infPAA;
};

} // namespace kalvo::nfe
