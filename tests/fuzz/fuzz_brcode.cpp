// The BR Code reader: a PIX copy-and-paste text read as a payload (strictly, tolerantly, as a
// static and as a dynamic code) and checked as a provider's answer is; a payload read is written
// and read again.

#include "AlvoDeFuzz.h"

#include "payments/pix/brcode/KvPIXBRCode.h"
#include "payments/pix/psp/KvPSPValidacaoCobranca.h"

using namespace kalvo;
using namespace kalvo::pix;

namespace {

void LerCampos(TKvBRCode& qr)
{
    qr.PayloadFormatIndicator();
    qr.PointOfInformationMethod();
    qr.MerchantCategoryCode();
    qr.TransactionCurrency();
    qr.TransactionAmount();
    qr.CountryCode();
    qr.MerchantName();
    qr.MerchantCity();
    qr.PostalCode();
    qr.TxId();
    qr.CRC16();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const fuzz::Entrada e(dados, tamanho);
    const QString texto = e.texto();
    const auto novo = [&]() -> std::unique_ptr<TKvBRCode> {
        switch (e.seletor % 3) {
        case 0:
            return std::make_unique<TKvBRCode>();
        case 1:
            return std::make_unique<TKvPIXQRCodeEstatico>();
        default:
            return std::make_unique<TKvPIXQRCodeDinamico>();
        }
    };
    const auto qr = novo();
    qr->IgnoreErrors = e.seletor & 0x80;
    if (fuzz::Ler([&] { qr->SetAsString(texto); })) {
        LerCampos(*qr);
        fuzz::Ler([&] { qr->ValidateCRC(); });
        // The payload written is read back and written again; from the second writing on the text
        // stays as it is (the first may still differ: a last element shorter than its length is
        // read with the shorter value, an empty one drops even a default element).
        QString uma;
        if (fuzz::Ler([&] { uma = qr->AsString(); })) {
            const auto outro = novo();
            outro->IgnoreErrors = true;
            QString duas;
            KALVO_FUZZ_CONFERIR(fuzz::Ler([&] {
                outro->SetAsString(uma);
                duas = outro->AsString();
            }));
            const auto terceiro = novo();
            terceiro->IgnoreErrors = true;
            KALVO_FUZZ_CONFERIR(fuzz::Ler([&] { terceiro->SetAsString(duas); }));
            KALVO_FUZZ_CONFERIR(terceiro->AsString() == duas);
        }
    }
    fuzz::Ler([&] { ConferirCopiaECola(texto, {}, {}, nullptr, {}); });
    return 0;
}
