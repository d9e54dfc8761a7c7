/*
 * Keeps the general options and, above all, the agreement between one preset name and three
 * separate library choices. Choosing a preset sets the three libraries; changing one library looks
 * the resulting trio up in the same table to find the name again. Each library setter asks the
 * facade before it stores, so a refusal, which raises, leaves that field alone.
 */
#include "dfe/config/KvDFeConfiguracoes.h"

#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/codes/dfeConversao.h"

namespace kalvo {

namespace {

// The presets of SSLLib; libCustom has no row and leaves the libraries as they are.
struct PresetSSL {
    TSSLLib lib;
    TSSLCryptLib crypt;
    TSSLHttpLib http;
    TSSLXmlSignLib xmlSign;
};

// Read in both directions: by name in SetSSLLib and by trio in RecalcularSSLLib. Two rows with the
// same trio would make the later name unreachable from the library setters.
constexpr PresetSSL kPresets[] = {
    {TSSLLib::libNone, TSSLCryptLib::cryNone, TSSLHttpLib::httpNone, TSSLXmlSignLib::xsNone},
    {TSSLLib::libOpenSSL, TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpOpenSSL, TSSLXmlSignLib::xsLibXml2},
    {TSSLLib::libCapicom, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpWinINet, TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLLib::libCapicomSoap, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpIndy, TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLLib::libWinCrypt, TSSLCryptLib::cryWinCrypt, TSSLHttpLib::httpWinHttp, TSSLXmlSignLib::xsLibXml2},
};

constexpr const char* kMarcadoresAlerta[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};

} // namespace

TGeralConf::TGeralConf(TConfiguracoes& AConfiguracoes) : FPConfiguracoes(AConfiguracoes) {}

TGeralConf::~TGeralConf() = default;

void TGeralConf::Assign(const TGeralConf& de)
{
    // The preset goes first and the single libraries after it. With libCustom the first call
    // changes no library, so the three that follow are what carry the choice over; each of them
    // also works out the preset name again.
    SetSSLLib(de.SSLLib());
    SetSSLCryptLib(de.SSLCryptLib());
    SetSSLHttpLib(de.SSLHttpLib());
    SetSSLXmlSignLib(de.SSLXmlSignLib());
    FormaEmissao = de.FormaEmissao;
    Salvar = de.Salvar;
    ExibirErroSchema = de.ExibirErroSchema;
    // Read through the getter, so a source pattern without markers arrives here as the default
    // text.
    SetFormatoAlerta(de.FormatoAlerta());
    RetirarAcentos = de.RetirarAcentos;
    RetirarEspacos = de.RetirarEspacos;
    ValidarDigest = de.ValidarDigest;
}

void TGeralConf::SetSSLLib(TSSLLib valor)
{
    // Recalculation is suspended while the libraries change one by one, because a half-applied
    // preset matches no row: going from libOpenSSL to libWinCrypt passes through cryWinCrypt with
    // httpOpenSSL, which would be named libCustom. The destructor switches it on again even when a
    // setter raises.
    struct SemRecalculo {
        bool& flag;
        explicit SemRecalculo(bool& f) : flag(f) { flag = false; }
        ~SemRecalculo() { flag = true; }
    };
    {
        SemRecalculo guarda(FPermitirRecalculo);
        for (const PresetSSL& p : kPresets) {
            if (p.lib != valor)
                continue;
            SetSSLCryptLib(p.crypt);
            SetSSLHttpLib(p.http);
            SetSSLXmlSignLib(p.xmlSign);
        }
    }
    FSSLLib = valor;
}

void TGeralConf::SetSSLCryptLib(TSSLCryptLib valor)
{
    if (TDFeSSL* ssl = FPConfiguracoes.SSL())
        ssl->SetSSLCryptLib(valor);
    FSSLCryptLib = valor;
    RecalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib valor)
{
    if (TDFeSSL* ssl = FPConfiguracoes.SSL())
        ssl->SetSSLHttpLib(valor);
    FSSLHttpLib = valor;
    RecalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib valor)
{
    if (TDFeSSL* ssl = FPConfiguracoes.SSL())
        ssl->SetSSLXmlSignLib(valor);
    FSSLXmlSignLib = valor;
    RecalcularSSLLib();
}

void TGeralConf::RecalcularSSLLib()
{
    if (!FPermitirRecalculo)
        return;
    // Stands unless a row matches all three libraries.
    FSSLLib = TSSLLib::libCustom;
    for (const PresetSSL& p : kPresets)
        if (p.crypt == FSSLCryptLib && p.http == FSSLHttpLib && p.xmlSign == FSSLXmlSignLib) {
            FSSLLib = p.lib;
            return;
        }
}

int TGeralConf::FormaEmissaoCodigo() const
{
    return dfeConversao::TipoEmissaoParaCodigo(FormaEmissao).toInt();
}

// One marker is enough to keep the pattern, and the comparison is case-sensitive: "Erro: %MSG%" is
// returned as stored, while "Erro: %msg%" gives the default. The stored text itself is not
// changed.
QString TGeralConf::FormatoAlerta() const
{
    for (const char* marcador : kMarcadoresAlerta)
        if (FFormatoAlerta.contains(QLatin1String(marcador)))
            return FFormatoAlerta;
    return QString::fromLatin1(FormatoAlertaPadrao);
}

} // namespace kalvo
