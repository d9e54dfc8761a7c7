// The component's operations over the services no screen calls: CSC administration, DF-e
// distribution and the NFC-e key listing and download.

#include "nfe/services/KvNFe.h"

#include "nfe/services/KvNFeAdministrarCSC.h"
#include "nfe/services/KvNFeDistribuicaoDFe.h"
#include "nfe/services/KvNFeObterDFe.h"
#include "nfe/services/KvNFeWebServices.h"

namespace kalvo::nfe {

bool TKvNFe::AdministrarCSC(const QString& ARaizCNPJ, TIndOperacao AIndOP, int AIdCSC, const QString& ACodigoCSC)
{
    // A reference to the component's own service object, which outlives this call: the caller can
    // read the answer from it afterwards. Every parameter is assigned so that none is left from an
    // earlier call.
    TAdministrarCSCNFCe& s = WebServices().AdministrarCSCNFCe();
    s.RaizCNPJ = ARaizCNPJ;
    s.indOP = AIndOP;
    s.idCsc = AIdCSC;
    s.codigoCsc = ACodigoCSC;
    const bool r = s.Executar();
    // A failed exchange goes to GerarException with the service's message, so callers should
    // expect an exception rather than rely on false alone.
    if (!r)
        GerarException(s.Msg);
    return r;
}

// The three methods below each fill one of AultNSU, ANSU and AchNFe and leave the others empty.
// The empty values are assigned too, which keeps an earlier query's key or number out of this one.
bool TKvNFe::DistribuicaoDFe(int AcUFAutor, const QString& ACNPJCPF, const QString& AultNSU, const QString& ANSU,
                             const QString& AchNFe)
{
    TDistribuicaoDFe& s = WebServices().DistribuicaoDFe();
    s.cUFAutor = AcUFAutor;
    s.CNPJCPF = ACNPJCPF;
    s.ultNSU = AultNSU;
    s.NSU = ANSU;
    s.chNFe = AchNFe;
    const bool r = s.Executar();
    if (!r)
        GerarException(s.Msg);
    return r;
}

bool TKvNFe::DistribuicaoDFePorUltNSU(int AcUFAutor, const QString& ACNPJCPF, const QString& AultNSU)
{
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, AultNSU, {}, {});
}

bool TKvNFe::DistribuicaoDFePorNSU(int AcUFAutor, const QString& ACNPJCPF, const QString& ANSU)
{
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, {}, ANSU, {});
}

bool TKvNFe::DistribuicaoDFePorChaveNFe(int AcUFAutor, const QString& ACNPJCPF, const QString& AchNFe)
{
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, {}, {}, AchNFe);
}

// Tipo says which query is made; the wrappers below pass empty values for the parameters their
// kind does not use.
bool TKvNFe::ObterDFe(TKvObterTipo AKvObterTipo, const QString& AChNFCe, const QDateTime& ADataHoraInicial,
                      const QDateTime& ADataHoraFinal)
{
    TNFeObterDFe& s = WebServices().ObterDFe();
    s.Tipo = AKvObterTipo;
    s.ChNFCe = AChNFCe;
    s.DataHoraInicial = ADataHoraInicial;
    s.DataHoraFinal = ADataHoraFinal;
    const bool r = s.Executar();
    if (!r)
        GerarException(s.Msg);
    return r;
}

bool TKvNFe::ObterListaChaves(const QDateTime& ADataHoraInicial, const QDateTime& ADataHoraFinal)
{
    return ObterDFe(TKvObterTipo::aotListaChaves, {}, ADataHoraInicial, ADataHoraFinal);
}

bool TKvNFe::ObterDownloadXml(const QString& AChNFCe)
{
    return ObterDFe(TKvObterTipo::aotDownloadXml, AChNFCe, {}, {});
}

} // namespace kalvo::nfe
