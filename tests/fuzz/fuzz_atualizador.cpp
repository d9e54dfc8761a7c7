// The updater's downloads: the manifest (the version file) and the reseller's identity, read
// and checked (the identity stops before the database, which this target does not open).

#include "AlvoDeFuzz.h"

#include "admin/update/uAtualizadorIdentidade.h"
#include "admin/update/uAtualizadorManifesto.h"

using namespace kalvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const fuzz::Entrada e(dados, tamanho);
    QString erro;
    if (e.seletor % 2 == 0) {
        TManifesto m;
        if (!LerManifesto(e.bytes(), QStringLiteral("https://atualiza.example/kalvo/"), m, erro))
            KALVO_FUZZ_CONFERIR(!erro.trimmed().isEmpty());
    } else {
        KALVO_FUZZ_CONFERIR(!AplicarIdentidade(nullptr, e.texto(), erro));
        KALVO_FUZZ_CONFERIR(!erro.trimmed().isEmpty());
    }
    return 0;
}
