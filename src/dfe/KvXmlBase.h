#pragma once

#include <QString>

namespace kalvo {

// The signature group every fiscal document model carries.
struct TSignature {
    QString URI;              // "#" followed by the signed element's Id
    QString DigestValue;
    QString SignatureValue;
    QString X509Certificate;  // Base64 of the certificate
    QString IdSignature;      // empty, or a whole Id attribute (leading blank included)
    QString IdSignatureValue; // the same for SignatureValue

    void Clear() { *this = TSignature(); }
    void Assign(const TSignature& outra) { *this = outra; }
};

} // namespace kalvo
