/*
 * Holds the fixed data of the banks in one constant table and turns its rows into addresses. A
 * caller finds a row by bank code, then passes the row's token or API addresses with the
 * environment to get one address. A row stores a key for the host, not the host itself; the key is
 * looked up when the address is built, and the row's path is appended. Nothing here changes after
 * start-up, so the functions keep no state between calls.
 */
#include "payments/pix/providers/KvPIXPSPTabela.h"

#include "payments/pix/providers/KvPIXPSPEnderecos.h"

namespace kalvo::pix {

namespace {

// Bit masks for the fields of a token request, joined with "|" so that one column can hold a set
// of them. The Santander row leaves out cmpGrantType because its token path already carries
// grant_type in the query.
constexpr unsigned GS = cmpGrantType | cmpScope;
constexpr unsigned GIS = cmpGrantType | cmpClientId | cmpClientSecret;
constexpr unsigned GISS = GIS | cmpScope;

// Rows name the token and API addresses {ambTeste, ambProducao, ambPreProducao}.
const TKvProvedorPIX Provedores[] = {
    {0, "TKvPSPBancoDoBrasil",
     {{"BancoDoBrasil/OAuth.Homologacao", "/oauth/token"}, {"BancoDoBrasil/OAuth.Producao", "/oauth/token"}, {}},
     ctFormulario, crCabecalhoBasic, GS, 0, rtIgnorado, false,
     // The version picks the production host and the path; the client's own rule.
     {{"BancoDoBrasil/API.Homologacao", ""}, {"BancoDoBrasil/API.Producao", ""}, {}}},
    {1, "TKvPSPGerenciaNet",
     {{"GerenciaNet/API.Homologacao", "/oauth/token"}, {"GerenciaNet/API.Producao", "/oauth/token"}, {}},
     ctJSON, crUsuarioHttp, cmpGrantType, 0, rtIgnorado, true,
     {{"GerenciaNet/API.Homologacao", "/v2"}, {"GerenciaNet/API.Producao", "/v2"}, {}}},
    {2, "TKvPSPSantander",
     {{"Santander/Sandbox", "/sandbox/oauth/token?grant_type=client_credentials"},
      {"Santander/Trust.Producao", "/oauth/token?grant_type=client_credentials"},
      {"Santander/Trust.PreProducao", "/oauth/token?grant_type=client_credentials"}},
     ctFormulario, crNoCorpo, cmpClientId | cmpClientSecret, 0, rtGuardado, false,
     {{"Santander/Sandbox", "/api/v1/sandbox"}, {"Santander/Trust.Producao", "/api/v1"},
      {"Santander/Trust.PreProducao", "/api/v1"}}},
    {3, "TKvPSPSicoob",
     // Outside production the token is TokenSandbox: no request.
     {{}, {"Sicoob/Auth.Producao", "/auth/realms/cooperado/protocol/openid-connect/token"}, {}},
     ctFormulario, crNoCorpo, cmpGrantType | cmpClientId | cmpScope, 0, rtIgnorado, false,
     {{"Sicoob/Sandbox", "/sicoob/sandbox/pix/api/v2"}, {"Sicoob/API.Producao", "/pix/api/v2"}, {}}},
    {4, "TKvPSPBradesco",
     // braVersao1; the client picks braVersao2's.
     {{"Bradesco/QRPix.Homologacao", "/oauth/token"}, {"Bradesco/QRPix.Producao", "/oauth/token"}, {}},
     ctFormulario, crUsuarioHttp, cmpGrantType, 0, rtIgnorado, true,
     {{"Bradesco/QRPix.Homologacao", "/v2"}, {"Bradesco/QRPix.Producao", "/v2"}, {}}},
    {7, "TKvPSPItau",
     {{"Itau/PortalDesenvolvedor", "/api/jwt"}, {"Itau/Token.Producao", "/as/token.oauth2"}, {}},
     ctFormulario, crNoCorpo, GIS, 0, rtGuardado, false,
     {{"Itau/PortalDesenvolvedor", "/sandboxapi/pix_recebimentos_ext_v2/v2"},
      {"Itau/Gateway.Producao", "/pix_recebimentos/v2"}, {}}},
    {8, "TKvPSPSicredi",
     {{"Sicredi/API.Homologacao", "/oauth/token"}, {"Sicredi/API.Producao", "/oauth/token"}, {}},
     ctFormulario, crCabecalhoBasic, GS, 0, rtLimpo, false,
     {{"Sicredi/API.Homologacao", "/api/v2"}, {"Sicredi/API.Producao", "/api/v2"}, {}}},
    {9, "TKvPSPInter",
     {{"Inter/Parceiros.Homologacao", "/oauth/v2/token"}, {"Inter/Parceiros.Producao", "/oauth/v2/token"}, {}},
     ctFormulario, crNoCorpo, GISS, 0, rtIgnorado, false,
     {{"Inter/Parceiros.Homologacao", "/pix/v2"}, {"Inter/Parceiros.Producao", "/pix/v2"}, {}}},
    {10, "TKvPSPC6Bank",
     {{"C6Bank/BaaS.Homologacao", "/v1/auth"}, {"C6Bank/BaaS.Producao", "/v1/auth"}, {}},
     ctFormulario, crUsuarioHttp, cmpGrantType, 0, rtIgnorado, true,
     {{"C6Bank/BaaS.Homologacao", "/v2/pix"}, {"C6Bank/BaaS.Producao", "/v2/pix"}, {}}},
    {11, "TKvPSPBanrisul",
     {{"Banrisul/MTLS.Homologacao", "/auth/oauth/v2/token"}, {"Banrisul/MTLS.Producao", "/auth/oauth/v2/token"}, {}},
     ctFormulario, crNoCorpo, GISS, 0, rtIgnorado, false,
     {{"Banrisul/MTLS.Homologacao", "/pix/api-mtls"}, {"Banrisul/MTLS.Producao", "/pix/api-mtls"}, {}}},
    {12, "TKvPSPAilos",
     {{"Ailos/API.Homologacao", "/qa/ailos/pix-cobranca/api/v1/client/connect/token"},
      {"Ailos/API.Producao", "/ailos/pix-cobranca/api/v1/client/connect/token"}, {}},
     ctFormulario, crNoCorpo, cmpClientId | cmpClientSecret | cmpScope, 0, rtIgnorado, false,
     {{"Ailos/API.Homologacao", "/qa/ailos/pix-cobranca/api/v1"}, {"Ailos/API.Producao", "/ailos/pix-cobranca/api/v1"},
      {}}},
    {13, "TKvPSPPagSeguro",
     {{"PagSeguro/Secure.Homologacao", "/pix/oauth2"}, {"PagSeguro/Secure.Producao", "/pix/oauth2"}, {}},
     ctJSON, crUsuarioHttp, GS, 0, rtGuardado, true,
     {{"PagSeguro/Secure.Homologacao", "/instant-payments"}, {"PagSeguro/Secure.Producao", "/instant-payments"}, {}}},
    {14, "TKvPSPCielo",
     {{"Cielo/API", "/sandbox/v2/oauth/access-token"}, {"Cielo/API", "/v2/oauth/access-token"}, {}},
     ctJSON, crUsuarioHttp, GS, 201, rtIgnorado, false,
     {{"Cielo/API", "/sandbox/cielo-pix/v1"}, {"Cielo/MTLS.Producao", "/cielo-pix/v1"}, {}}},
};

} // namespace

// Compares codes instead of indexing, because the codes have gaps: 5 and 6 are absent, so code 7
// sits at index 5. An unknown code gives null, which the caller must test before use. The pointer
// leads into the static table, so it stays valid for the whole run and must not be deleted. With a
// duplicated code the first row would win.
const TKvProvedorPIX* ProvedorPIX(int codigo)
{
    for (const TKvProvedorPIX& p : Provedores)
        if (p.codigo == codigo)
            return &p;
    return nullptr;
}

// An entry without a host skips the lookup and yields its path alone. An entry with an empty path,
// such as the Banco do Brasil API, yields the bare host, to which the client adds the rest.
QString EnderecoPSP(const TKvEnderecoPSP& e)
{
    QString host = e.host ? ValorDaTabelaPSP(QString::fromLatin1(e.host)) : QString();
    // The paths in the table begin with a slash, so those ending the host are dropped: a host
    // ending in "//" joined to "/v2" keeps just one between them.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host + QString::fromLatin1(e.caminho);
}

// Falls back to the test entry when the environment has no host of its own. Santander has a
// pre-production entry and uses it; Cielo has none, so pre-production gets its test address. The
// same would happen to a new row lacking a production host, so fill that in. The Sicoob token has
// no test host either, so outside production the result has no host.
QString EnderecoDoProvedor(const TKvEnderecosPorAmbiente& enderecos, TKvPixCDAmbiente ambiente)
{
    const int i = int(ambiente);
    // The range is tested before the array is read, so a value outside 0 to 2 also lands on the
    // test entry. The enum's order must match the order of the addresses in each row.
    const TKvEnderecoPSP& e = (i >= 0 && i < 3 && enderecos[i].host) ? enderecos[i] : enderecos[ambTeste];
    return EnderecoPSP(e);
}

} // namespace kalvo::pix
