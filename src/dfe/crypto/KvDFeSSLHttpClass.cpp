/*
 * Holds the request and answer of one exchange; the base sends nothing. Callers run Clear, fill
 * the request fields, call Execute and then read the answer.
 */
#include "dfe/crypto/KvDFeSSLClasses.h"

namespace kalvo {

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) {}

TDFeSSLHttpClass::~TDFeSSLHttpClass() = default;

void TDFeSSLHttpClass::Execute()
{
    PrepararConexao();
}

void TDFeSSLHttpClass::PrepararConexao()
{
    // The request fields stay, since they are already filled in by now.
    DataResp.clear();
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
}

void TDFeSSLHttpClass::Clear()
{
    DataReq.clear();
    DataResp.clear();
    HeaderReq.clear();
    HeaderResp.clear();
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
    URL.clear();
    Method.clear();
    SoapAction.clear();
    MimeType.clear();
}

} // namespace kalvo
