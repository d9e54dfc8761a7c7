#pragma once

// The BR Code: the payload of every PIX QR code and copy-and-paste text. The root list holds
// the top-level elements; four lists hold the templates 26 (PIX), 27, 62 (additional data) and
// 80. Reading AsString builds the payload (templates and CRC written back into the root list,
// so a second read gives the same text); writing it parses one.
//
// Hard errors always raise EKvPixException; the soft ones (a bad key, ISPB or txid, a missing
// field, a wrong CRC) are silenced by IgnoreErrors, and the value is stored as given.

#include "base/Currency.h"
#include "payments/pix/api/KvPIXTipos.h"
#include "payments/pix/brcode/KvEMV.h"

#include <QString>

namespace kalvo::pix {

// Sub-field 00 of the PIX template: the arrangement identifier the BR Code manual fixes.
inline constexpr const char* IdentificadorArranjoPIX = "br.gov.bcb.pix";
// Sub-field 00 of templates 27 and 80 when the code carries none: an identifier of our own.
inline constexpr const char* IdentificadorReservadoBRCode = "br.com.kalvo";

// Merchant name and city: the CP1252 bytes mapped by the Latin-1 accent table; whatever is left
// outside 8, 10, 13 and 32 to 126 becomes a blank.
QString SemAcentosBRCode(const QString& texto);

// Whose bytes give the CRC that closes a code.
enum class TKvCRCDoBRCode {
    crcNenhum, // no "6304" and four digits at the end, or they match neither
    crcUTF8,   // the manual's: over the UTF-8 bytes
    crcCP1252, // over the CP1252 bytes of a text with characters outside ASCII, as codes in use have it
};
// The code exactly as given: blanks or a line break around it are not the code's.
TKvCRCDoBRCode CRCDoBRCode(const QString& codigo);

class TKvBRCode : public TKvEMVList {
public:
    TKvBRCode();
    ~TKvBRCode() override;
    TKvBRCode(const TKvBRCode&) = delete;
    TKvBRCode& operator=(const TKvBRCode&) = delete;

    void Clear() override;
    QString AsString() override;
    void SetAsString(const QString& texto) override;
    void Assign(const TKvBRCode& Source);

    // Writes element 63 as the CRC of the root list's text plus "6304"; answers the whole text.
    QString ComputeCRC();
    // Checks the CRC over the last text read, as it was given (or over the text built when none
    // was read): an empty text, one not closed by element 63 or one whose CRC matches neither
    // its UTF-8 nor (outside ASCII) its CP1252 bytes is the soft error "CRC inválido". Element
    // 63 holds the computed value afterwards; CRCLido tells which bytes matched.
    bool ValidateCRC();
    TKvCRCDoBRCode CRCLido() const { return FCRCLido; }

    bool IgnoreErrors = false;

    TKvEMVList MerchantAccountInformation;      // 26
    TKvEMVList MerchantAccountOtherInformation; // 27
    TKvEMVList AdditionalDataField;             // 62
    TKvEMVList UnreservedTemplates;             // 80

    int PayloadFormatIndicator() const;
    void SetPayloadFormatIndicator(int valor);
    int PointOfInformationMethod() const;
    void SetPointOfInformationMethod(int valor);
    QString MerchantAccountInformationCards() const;
    void SetMerchantAccountInformationCards(const QString& valor);
    int MerchantCategoryCode() const;
    // 0 or 100 to 9999; anything else is the hard error "MCC fora da Faixa, 0100-9999".
    void SetMerchantCategoryCode(int valor);
    int TransactionCurrency() const;
    void SetTransactionCurrency(int valor);
    Currency TransactionAmount() const;
    // 0 or less removes the element.
    void SetTransactionAmount(Currency valor);
    QString CountryCode() const;
    void SetCountryCode(const QString& valor);
    QString MerchantName() const;
    void SetMerchantName(const QString& valor); // trimmed, 25 characters, unaccented
    QString MerchantCity() const;
    void SetMerchantCity(const QString& valor); // trimmed, 15 characters, unaccented
    QString PostalCode() const;
    void SetPostalCode(const QString& valor); // digits only
    QString TxId() const;
    // Empty or "***" stores "***" unchecked; anything else passes ValidateTxID.
    void SetTxId(const QString& valor);
    QString ArbitraryInformation() const;
    void SetArbitraryInformation(const QString& valor);
    QString CRC16() const;
    void SetCRC16(const QString& valor);

protected:
    virtual void AddDefaultValues();
    virtual void ValidateTxID(const QString& aTxID);
    // Raises unless IgnoreErrors.
    void ErroSuave(const QString& mensagem) const;
    void ConferirObrigatorio(bool falta, const char* campo) const;

    QString PixKey() const;
    void SetPixKey(const QString& valor);
    TKvPIXTipoChave PixKeyType() const;
    QString AdditionalInfo() const;
    void SetAdditionalInfo(const QString& valor);
    int pss() const;
    void Setpss(int valor);
    QString URL() const;
    void SetURL(const QString& valor); // without a leading "https://"

private:
    int Numero(int tag) const;
    void EscreverNumero(int tag, int valor, int largura);
    void EscreverTemplate(int tag, TKvEMVList& lista, const char* identificador);

    QString FTexto;     // the text last read or built, which ValidateCRC checks
    bool FLido = false; // FTexto came from SetAsString, even when empty
    TKvCRCDoBRCode FCRCLido = TKvCRCDoBRCode::crcNenhum;
};

// The static code: the receiver's key, and optionally an amount, a txid of up to 25
// characters and a free text.
class TKvPIXQRCodeEstatico : public TKvBRCode {
public:
    TKvPIXQRCodeEstatico();
    QString AsString() override;

    using TKvBRCode::AdditionalInfo;
    using TKvBRCode::PixKey;
    using TKvBRCode::PixKeyType;
    using TKvBRCode::pss;
    using TKvBRCode::SetAdditionalInfo;
    using TKvBRCode::SetPixKey;
    using TKvBRCode::Setpss;

protected:
    void ValidateTxID(const QString& aTxID) override;
};

// The dynamic code: the location of a charge the provider keeps, and a txid of 26 to 35.
class TKvPIXQRCodeDinamico : public TKvBRCode {
public:
    TKvPIXQRCodeDinamico();
    QString AsString() override;

    using TKvBRCode::SetURL;
    using TKvBRCode::URL;

protected:
    void AddDefaultValues() override;
    void ValidateTxID(const QString& aTxID) override;
};

} // namespace kalvo::pix
