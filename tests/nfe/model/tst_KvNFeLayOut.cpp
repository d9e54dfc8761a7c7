/*
 * Checks the NF-e lookups that turn layouts, service names, schemas, event codes, versions and
 * models into one another. Rows of expected values drive the larger tests, with single checks for
 * the odd inputs. Lookups that can fail return a fallback value and report success through a bool,
 * so both are checked: the fallback alone can look like a real answer. The event map is tested
 * twice, directly and through the registry that finds it by document family.
 */
#include "dfe/codes/KvDFeRegistroEventos.h"
#include "nfe/model/KvNFeLayOut.h"
#include "nfe/model/KvNFeTipoEvento.h"
#include "nfe/model/KvNFeVersao.h"

#include <gtest/gtest.h>

#include <limits>

namespace kalvo::nfe {
namespace {

TEST(VocabularioNFe, ServicoDoLayOut)
{
    struct Caso {
        const char* servico;
        TLayOut layout;
        bool ok;
    };
    // Names match without regard to case but only as a whole: NfeConsulta is refused although
    // NfeConsultaProtocolo begins with it. A refused name gives LayNfeRecepcao, so only ok tells
    // it from a real result.
    const Caso casos[] = {
        {"RecepcaoEvento", TLayOut::LayNFeCCe, true}, // the first of three with that name
        {"nfestatusservico", TLayOut::LayNfeStatusServico, true},
        {"NFeAutorizacao", TLayOut::LayNfeAutorizacao, true},
        {"NfeConsultaProtocolo", TLayOut::LayNfeConsulta, true},
        {"NfeConsulta", TLayOut::LayNfeRecepcao, false},
        {"NFCeDownloadXML", TLayOut::LayNFCeDownloadXML, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.servico);
        // Starts as the opposite of what is expected, so a function that never sets it fails.
        bool ok = !c.ok;
        EXPECT_EQ(ServicoParaLayOut(ok, QString::fromLatin1(c.servico)), c.layout);
        EXPECT_EQ(ok, c.ok);
    }
    // Shares its name with LayNFeCCe, so going from layout to name and back does not always return
    // to the same layout.
    EXPECT_EQ(LayOutParaServico(TLayOut::LayNFeEventoAN), QStringLiteral("RecepcaoEvento"));
    EXPECT_EQ(LayOutParaServico(TLayOut::LayDistDFeInt), QStringLiteral("NFeDistribuicaoDFe"));
    EXPECT_EQ(LayOutParaServico(TLayOut::LayNFeURLQRCode), QString());
    EXPECT_EQ(LayOutParaServico(TLayOut::LayURLConsultaNFCe), QString());
}

TEST(VocabularioNFe, SchemaDoLayOutESeuNomeDeArquivo)
{
    EXPECT_EQ(LayOutParaSchemaNFe(TLayOut::LayNfeRecepcao), TSchemaNFe::schNfe);
    EXPECT_EQ(LayOutParaSchemaNFe(TLayOut::LayNfeAutorizacao), TSchemaNFe::schNfe);
    EXPECT_EQ(LayOutParaSchemaNFe(TLayOut::LayNFeURLQRCode), TSchemaNFe::schErro);
    EXPECT_EQ(LayOutParaSchemaNFe(TLayOut::LayNfeRetAutorizacao), TSchemaNFe::schretEnviNFe);
    EXPECT_EQ(LayOutParaSchemaNFe(TLayOut::LayNFCeEPEC), TSchemaNFe::scheventoEPEC);
    // A value outside the enumeration gets schErro, just like a layout without a schema.
    EXPECT_EQ(LayOutParaSchemaNFe(static_cast<TLayOut>(99)), TSchemaNFe::schErro);

    struct Caso {
        TSchemaNFe schema;
        const char* stem;
        // An "e" and the event code, as in e110111 for cancNFe, the code that MapaDeEventos ties
        // to teCancelamento. Schemas that stand for no single event, envEvento included, give an
        // empty text.
        const char* prefixoEvento;
    };
    const Caso casos[] = {
        {TSchemaNFe::schconsStatServ, "consStatServ", ""},
        {TSchemaNFe::schNfe, "Nfe", ""},
        {TSchemaNFe::schErro, "Erro", ""},
        {TSchemaNFe::schretEnviNFe, "retEnviNFe", ""},
        {TSchemaNFe::schenvEvento, "envEvento", ""},
        {TSchemaNFe::schnfceDownloadXML, "nfceDownloadXML", ""},
        {TSchemaNFe::schcancNFe, "cancNFe", "e110111"},
        {TSchemaNFe::schEnvCCe, "EnvCCe", "e110110"},
        {TSchemaNFe::schCancGenerico, "CancGenerico", "e110001"},
        {TSchemaNFe::schConcFinanceira, "ConcFinanceira", "e110750"},
        {TSchemaNFe::schevVincPgto, "evVincPgto", "e110300"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.stem);
        EXPECT_EQ(SchemaNFeParaTexto(c.schema), QString::fromLatin1(c.stem));
        EXPECT_EQ(SchemaEventoParaTexto(c.schema), QString::fromLatin1(c.prefixoEvento));
    }
}

TEST(VocabularioNFe, MapaDeEventos)
{
    struct Caso {
        const char* codigo;
        TKvTipoEvento tipo;
        bool ok;
    };
    // The code -99999 is known and means teNaoMapeado with ok true, while the unknown 110302 gives
    // the same type with ok false. Spaces are not trimmed, so " 110111" is unknown too.
    const Caso casos[] = {
        {"110111", TKvTipoEvento::teCancelamento, true},
        {"110112", TKvTipoEvento::teCancSubst, true}, // not teEncerramento of the other families
        {"110140", TKvTipoEvento::teEPECNFe, true},
        {"110301", TKvTipoEvento::teCancVinculoPgto, true},
        {"110750", TKvTipoEvento::teConcFinanceira, true},
        {"-99999", TKvTipoEvento::teNaoMapeado, true},
        {"110302", TKvTipoEvento::teNaoMapeado, false},
        {" 110111", TKvTipoEvento::teNaoMapeado, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        bool ok = !c.ok;
        EXPECT_EQ(CodigoParaTipoEventoNFe(ok, QString::fromLatin1(c.codigo)), c.tipo);
        EXPECT_EQ(ok, c.ok);
    }
}

// Accepts whatever code it is given. Had it replaced the NF-e map, 110111 would come back as teCCe
// and 110302 would be reported as known.
TKvTipoEvento Intrusa(bool& ok, const QString&)
{
    ok = true;
    return TKvTipoEvento::teCCe;
}

TEST(VocabularioNFe, MapaRegistradoNaFamiliaNFe)
{
    RegistrarCodigoParaTipoEventoDFe(Intrusa, QStringLiteral("NFe")); // comes second: ignored
    for (const char* familia : {"nfe", "NFe", "NFE"}) {
        SCOPED_TRACE(familia);
        bool ok = false;
        EXPECT_EQ(CodigoParaTipoEventoDFe(ok, QStringLiteral("110111"), QString::fromLatin1(familia)),
                  TKvTipoEvento::teCancelamento);
        EXPECT_TRUE(ok);
        // Here ok is still true from the lookup before, so the check below shows that a failure
        // clears it.
        EXPECT_EQ(CodigoParaTipoEventoDFe(ok, QStringLiteral("110302"), QString::fromLatin1(familia)),
                  TKvTipoEvento::teNaoMapeado);
        EXPECT_FALSE(ok);
    }
    // The NF-e map must not answer for another family, even for a code it knows.
    EXPECT_EQ(CodigoParaTipoEventoDFe(QStringLiteral("110111"), QStringLiteral("CTe")),
              TKvTipoEvento::teNaoMapeado);
}

TEST(VocabularioNFe, NumeroParaVersao)
{
    struct Caso {
        double numero;
        TVersaoDF versao;
    };
    // Each version starts at its own number and runs up to the next: 2.99 is still ve200, 3.09
    // still ve300 and 3.99 still ve310. There is no lower or upper limit, so -1 gives ve200 and
    // 4.5 gives ve400.
    const Caso casos[] = {
        {-1, TVersaoDF::ve200},  {0, TVersaoDF::ve200},    {2.0, TVersaoDF::ve200},
        {2.99, TVersaoDF::ve200}, {3.0, TVersaoDF::ve300}, {3.09, TVersaoDF::ve300},
        {3.1, TVersaoDF::ve310},  {3.99, TVersaoDF::ve310}, {4.0, TVersaoDF::ve400},
        {4.5, TVersaoDF::ve400},
        {QStringLiteral("3.10").toDouble(), TVersaoDF::ve310},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.numero);
        bool ok = false;
        EXPECT_EQ(NumeroParaVersaoDF(ok, c.numero), c.versao);
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    // NaN is neither below nor above a limit, so it needs an expectation of its own: ve310, and
    // the only input here with ok false.
    EXPECT_EQ(NumeroParaVersaoDF(ok, std::numeric_limits<double>::quiet_NaN()), TVersaoDF::ve310);
    EXPECT_FALSE(ok);
}

TEST(VocabularioNFe, VersoesEModelos)
{
    EXPECT_EQ(VersaoDFParaTexto(TVersaoDF::ve310), QStringLiteral("3.10"));
    EXPECT_EQ(VersaoDFParaTexto(TVersaoDF::ve400), QStringLiteral("4.00"));
    EXPECT_EQ(VersaoDFParaNumero(TVersaoDF::ve310), 3.1);
    // A version outside the enumeration gives zero rather than a neighbouring version.
    EXPECT_EQ(VersaoDFParaNumero(static_cast<TVersaoDF>(9)), 0.0);
    EXPECT_EQ(VersaoQrCodeParaTexto(TVersaoQrCode::veqr200), QStringLiteral("2"));
    EXPECT_EQ(VersaoQrCodeParaNumero(TVersaoQrCode::veqr300), 3.0);

    EXPECT_EQ(ModeloDFParaCodigo(TModeloDF::moNFCe), QStringLiteral("65"));
    EXPECT_EQ(ModeloDFParaPrefixo(TModeloDF::moNFe), QStringLiteral("NFe"));
    EXPECT_EQ(ModeloDFParaPrefixo(TModeloDF::moNFCe), QStringLiteral("NFCe"));
    bool ok = false;
    EXPECT_EQ(CodigoParaModeloDF(ok, QStringLiteral("65")), TModeloDF::moNFCe);
    EXPECT_TRUE(ok);
    // An unknown model falls back to moNFe, and ok, left true by the call before, has to be
    // cleared.
    EXPECT_EQ(CodigoParaModeloDF(ok, QStringLiteral("59")), TModeloDF::moNFe);
    EXPECT_FALSE(ok);
}

} // namespace
} // namespace kalvo::nfe
