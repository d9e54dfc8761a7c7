/*
 * Gathers the facade's settings and its three owned back ends, each beside the enum value of its
 * library. The back ends reach these settings through the facade's methods.
 */
#pragma once

// The facade's state, shared by its units: settings, certificate, digests, XML and network.

#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/crypto/KvDFeSSLClasses.h"
#include "dfe/crypto/KvDFeSenha.h"

#include <memory>
#include <mutex>

namespace kalvo {

struct TDFeSSL::Impl {
    QString URLPFX;
    // A source by itself, but the cache path when URLPFX is also set.
    QString ArquivoPFX;
    QByteArray DadosPFX;
    QString NameSpaceURI;
    QString NumeroSerie;
    QString ModuloPKCS11;
    QString EmissorDoToken;
    QString ProxyHost, ProxyPass, ProxyPort, ProxyUser;
    TSenhaMascarada Senha;
    std::unique_ptr<TDFeSSLCryptClass> Crypt;
    TSSLCryptLib CryptLib = TSSLCryptLib::cryNone;
    std::unique_ptr<TDFeSSLHttpClass> Http;
    TSSLHttpLib HttpLib = TSSLHttpLib::httpNone;
    std::unique_ptr<TDFeSSLXmlSignClass> XmlSign;
    TSSLXmlSignLib XmlSignLib = TSSLXmlSignLib::xsNone;
    TSSLType SSLType = TSSLType::LT_TLSv1_2;
    int TimeOut = 5000;
    bool TimeOutPorThread = false;
    bool UseCertificateHTTP = true;
    TSSLDgst Dgst = TSSLDgst::dgstSHA1;
    TSSLC14NMode C14N = TSSLC14NMode::cmC14N_1_0;
    QString ArquivoCA;
    // Held by Enviar for a whole exchange. It is not recursive, so nothing run under it may call
    // Enviar.
    std::mutex Envio;
};

} // namespace kalvo
