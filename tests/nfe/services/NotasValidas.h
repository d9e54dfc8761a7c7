#pragma once

// Notes that pass every local rule, and the check run on them at a fixed moment.

#include "NFeDeTeste.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "nfe/services/KvNFeValidarRegrasdeNegocio.h"

namespace kalvo::nfe::teste {

// The access key of the note as it stands.
inline void PreencherChave(TNFe& n)
{
    n.infNFe.ID = QStringLiteral("NFe")
                  + MontarChaveAcessoDFe(n.Ide.cUF, n.Ide.dEmi, n.Emit.CNPJCPF, n.Ide.serie, n.Ide.nNF, 1, n.Ide.cNF,
                                         n.Ide.modelo);
}

// One item of 10,00 paid in cash, with no barcode, no freight and a consumer recipient.
inline void PreencherNotaValida(TNFe& n, bool nfce)
{
    if (nfce)
        PreencherNFCe(n);
    else
        PreencherNFe(n);
    n.Ide.cNF = 20481357; // the fixture's code is an ascending run, which the authority refuses
    n.Dest.indIEDest = TindIEDest::inNaoContribuinte;
    n.Transp.modFrete = TModalidadeFrete::mfSemFrete;
    TDetCollectionItem& d = NovoItem(n, 1);
    d.Prod.cEAN = QStringLiteral("SEM GTIN");
    d.Prod.cEANTrib = QStringLiteral("SEM GTIN");
    n.Total.ICMSTot.vProd = Currency::FromInt(10);
    n.Total.ICMSTot.vNF = Currency::FromInt(10);
    n.pag.New().vPag = Currency::FromInt(10);
    PreencherChave(n);
}

// A note, the configuration the check is given and the moment it runs (a minute after issue).
struct Conferencia {
    TNFe nfe;
    QDateTime agora;
    int tpEmis = 1;
    int codigoUF = 35;
    TKvTipoAmbiente ambiente = TKvTipoAmbiente::taHomologacao;

    explicit Conferencia(bool nfce = true)
    {
        PreencherNotaValida(nfe, nfce);
        agora = nfe.Ide.dEmi.addSecs(60);
    }
    // The text of the check ("" when every rule passed); `passou` is what Validar returned.
    QString Erros(bool* passou = nullptr) const
    {
        TNFeValidarRegras r(nfe);
        r.Ambiente = ambiente;
        r.tpEmis = tpEmis;
        r.CodigoUF = codigoUF;
        const bool ok = r.Validar(agora);
        if (passou)
            *passou = ok;
        return r.Erros;
    }
};

} // namespace kalvo::nfe::teste
