/*
 * Picks the bank's host and path from environment, API version and resource, and rewrites some
 * answers' 200 as 201. CalcularURLEndPoint stores the end point in endPoint_ while the base class
 * builds the URL, because ObterURLAmbientePadrao receives only the environment and needs the
 * resource to choose a host. URLDoToken chooses by environment and version alone.
 */
#include "payments/pix/providers/KvPIXPSPBradesco.h"

#include "payments/pix/providers/KvPIXPSPTabela.h"

namespace kalvo::pix {

TKvPSPBradesco::TKvPSPBradesco() : TKvPSPBanco(4)
{
    fpQuandoReceberRespostaEndPoint = [](const QString& EndPoint, const QString&, const QString& Method,
                                         int& ResultCode, QByteArray&) {
        // Other pairs keep their 200, such as PUT on /cob or POST on /pix.
        if (ResultCode == 200
            && ((Method == QLatin1String("PUT") && EhRecurso(EndPoint, {"/cobv", "/pix"}))
                || (Method == QLatin1String("POST") && Recurso(EndPoint) == QLatin1String("/cob"))))
            ResultCode = 201;
    };
}

QString TKvPSPBradesco::URLDoToken(TKvPixCDAmbiente Ambiente)
{
    // In production the version changes only the path; in the sandbox it changes the host entry as
    // well.
    const bool v2 = APIVersao == braVersao2;
    const char* caminho = v2 ? "/auth/server/oauth/token" : "/oauth/token";
    if (Ambiente == ambProducao)
        return EnderecoPSP({"Bradesco/QRPix.Producao", caminho});
    return EnderecoPSP({v2 ? "Bradesco/OpenAPISandbox" : "Bradesco/QRPix.Homologacao", caminho});
}

QString TKvPSPBradesco::CalcularURLEndPoint(const QString& Method, const QString& EndPoint)
{
    endPoint_ = EndPoint;
    const QString url = TKvPSPBanco::CalcularURLEndPoint(Method, EndPoint);
    endPoint_.clear();
    return url;
}

QString TKvPSPBradesco::ObterURLAmbientePadrao(TKvPixCDAmbiente Ambiente)
{
    const bool v2 = APIVersao == braVersao2;
    const bool recorrencia = EhRecurso(endPoint_, {"/cobr", "/rec", "/locrec", "/solicrec", "/webhookcobr", "/webhookrec"});
    if (Ambiente == ambProducao)
        return EnderecoPSP(recorrencia ? TKvEnderecoPSP{"Bradesco/PixAPI.Producao", "/v1"}
                                       : TKvEnderecoPSP{"Bradesco/QRPix.Producao", "/v2"});
    // Decided before recorrencia is looked at, so in the version 2 sandbox /rec shares the entry
    // and /v2 path of a charge.
    if (v2)
        return EnderecoPSP({"Bradesco/OpenAPISandbox", "/v2"});
    return EnderecoPSP(recorrencia ? TKvEnderecoPSP{"Bradesco/PixAPI.Homologacao", "/v1"}
                                   : TKvEnderecoPSP{"Bradesco/QRPix.Homologacao", "/v2"});
}

} // namespace kalvo::pix
