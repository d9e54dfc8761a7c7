#pragma once

// What the bank PSP clients share, as data: one row per provider with its token request and
// its API base paths per environment. Hosts are "Secao/Chave" names of the address table.

#include "payments/pix/psp/KvPixCD.h"

namespace kalvo::pix {

enum TKvCorpoToken { ctFormulario, ctJSON };
// Where the client credentials go in the token request.
enum TKvCredencialToken { crCabecalhoBasic, crUsuarioHttp, crNoCorpo };
// Fields of the token body, in this order.
enum TKvCampoToken : unsigned { cmpGrantType = 1, cmpClientId = 2, cmpClientSecret = 4, cmpScope = 8 };

struct TKvEnderecoPSP {
    const char* host = nullptr; // "Secao/Chave" of the address table
    const char* caminho = "";
};

// By environment: ambTeste, ambProducao, ambPreProducao (a blank host there: the ambTeste one).
using TKvEnderecosPorAmbiente = TKvEnderecoPSP[3];

enum TKvRefreshToken { rtIgnorado, rtGuardado, rtLimpo };

struct TKvProvedorPIX {
    int codigo;
    const char* classe;
    TKvEnderecosPorAmbiente token;
    TKvCorpoToken corpo;
    TKvCredencialToken credencial;
    unsigned campos;
    int outroCodigoAceito; // besides 200; 0 for none
    TKvRefreshToken refresh;
    bool http11;
    TKvEnderecosPorAmbiente api;
};

// The row of a provider code; nullptr for a code that is no bank client.
const TKvProvedorPIX* ProvedorPIX(int codigo);
// The address of an environment: host from the address table plus the row's path.
QString EnderecoDoProvedor(const TKvEnderecosPorAmbiente& enderecos, TKvPixCDAmbiente ambiente);
// Host + path.
QString EnderecoPSP(const TKvEnderecoPSP& e);

} // namespace kalvo::pix
