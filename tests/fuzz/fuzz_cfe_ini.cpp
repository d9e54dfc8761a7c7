// The CF-e INI reader over INI text (a text that would be taken for a file name is skipped: the
// target reads no files); a coupon it takes is written as sale data.

#include "AlvoDeFuzz.h"

#include "sat/cfe/dfeCFe.h"
#include "sat/cfe/dfeCFeIniR.h"

using namespace kalvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QString texto = fuzz::Texto(dados, tamanho);
    if (cfe::OrigemDoIni(texto) == cfe::TOrigemIni::oiArquivo)
        return 0;
    QStringList linhas;
    if (!fuzz::Ler([&] { linhas = cfe::LinhasDoIniCFe(texto); }))
        return 0;
    cfe::TCFe cfe;
    if (!fuzz::Ler([&] { cfe::LerCFeIni(cfe, linhas); }))
        return 0;
    fuzz::Ler([&] { cfe.GerarXML(true); });
    return 0;
}
