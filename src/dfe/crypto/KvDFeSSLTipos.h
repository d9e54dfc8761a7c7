#pragma once

#include <cstdint>

// Choices of the certificate, signing and transport facade. The configuration tables store
// these as ordinals, so the members keep their declaration order.
namespace kalvo {

// A preset of the three back ends below; libCustom is any other combination.
enum class TSSLLib : std::uint8_t {
    libNone, libOpenSSL, libCapicom, libCapicomSoap, libWinCrypt, libCustom
};
enum class TSSLCryptLib : std::uint8_t { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt, cryCNGCrypt };
enum class TSSLHttpLib : std::uint8_t { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum class TSSLXmlSignLib : std::uint8_t { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };

enum class TSSLType : std::uint8_t {
    LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2
};

enum class TSSLDgst : std::uint8_t {
    dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512
};
enum class TSSLHashOutput : std::uint8_t { outHexa, outBase64, outBinary };
enum class TSSLTipoCertificado : std::uint8_t { tpcDesconhecido, tpcA1, tpcA3 };
enum class TSSLC14NMode : std::uint8_t { cmC14N_1_0, cmC14N_EXCLUSIVE };

} // namespace kalvo
