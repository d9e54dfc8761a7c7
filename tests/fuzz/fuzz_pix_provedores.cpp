// The bank providers' own readers of their answers: the token answer, the error answers of
// Banco do Brasil and Shipay, Santander's test lists (the first element taken), a key's text.

#include "AlvoDeFuzz.h"

#include "payments/pix/api/KvPIXSchemasProblema.h"
#include "payments/pix/providers/KvPIXPSPBancoDoBrasil.h"
#include "payments/pix/providers/KvPIXPSPSantander.h"
#include "payments/pix/providers/KvPIXPSPShipay.h"

using namespace kalvo;
using namespace kalvo::pix;

namespace {

// Sends one body to one of six provider readers, chosen by the first byte. The small derived
// structs widen access with using-declarations, so the entry point can call the providers' own
// parsing methods directly, with no request made. Santander's reader is reached through a stored
// handler instead, which Receber calls as if an endpoint had just answered.
struct BancoDoBrasil : TKvPSPBancoDoBrasil {
    using TKvPSPBancoDoBrasil::TratarRetornoComErro;
};

struct Shipay : TKvPSPShipay {
    using TKvPSPShipay::TratarRetornoComErro;
};

struct Santander : TKvPSPSantander {
    using TKvPSPBanco::TextoDoJSON;
    // The endpoint and the method are what tell the handler which answer it has; the address is a
    // fixed placeholder and the status is 200. The body goes in by non-const reference, so the
    // caller must own a copy.
    void Receber(const char* endPoint, const char* metodo, QByteArray& resposta)
    {
        int codigo = 200;
        fpQuandoReceberRespostaEndPoint(QString::fromLatin1(endPoint), QStringLiteral("https://psp/pix"),
                                        QString::fromLatin1(metodo), codigo, resposta);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const fuzz::Entrada e(dados, tamanho);
    const QByteArray corpo = e.bytes();
    fuzz::Ler([&] {
        // Byte 9 gives 9 % 6 = 3, the POST to /cob; a remainder of 5 takes the default.
        switch (e.seletor % 6) {
        case 0:
            LerRespostaDoToken(corpo, QStringLiteral("TKvPSPItau"));
            break;
        case 1: {
            BancoDoBrasil bb;
            TKvPIXProblema p;
            bb.TratarRetornoComErro(400, corpo, p);
            break;
        }
        case 2: {
            Shipay s;
            TKvPIXProblema p;
            s.TratarRetornoComErro(400, corpo, p);
            break;
        }
        case 3: {
            Santander s;
            // The shared body is const, so the handler gets its own copy.
            QByteArray r = corpo;
            s.Receber("/cob", "POST", r);
            break;
        }
        case 4: {
            Santander s;
            QByteArray r = corpo;
            s.Receber("/pix", "GET", r);
            break;
        }
        default: {
            Santander s;
            s.TextoDoJSON(corpo, "client_id");
            break;
        }
        }
    });
    return 0;
}
