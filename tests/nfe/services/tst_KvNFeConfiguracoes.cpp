// The NF-e configuration and the component's identity, answers, endpoints and schema names.

#include "dfe/codes/KvDFeRegistroEventos.h"
#include "nfe/model/KvNFeLayOut.h"
#include "nfe/services/KvNFe.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;

namespace {

// Folder of the real schemas, taken from the environment in the local encoding since it is a path.
// It is empty when the variable is not set.
QString PastaSchemas()
{
    return QString::fromLocal8Bit(qgetenv("KALVO_SCHEMAS_NFE"));
}

TEST(ConfiguracoesNFe, IdCSCECSCGuardamSuaFormaNormal)
{
    TKvNFe kv;
    TGeralConfNFe& g = kv.Configuracoes().Geral();
    // An id never set reads as empty, not as 000000, so it can be told apart from one that was set
    // to something unusable.
    EXPECT_EQ(g.IdCSC(), QString());
    struct Caso {
        const char* escrito;
        const char* lido;
    };
    // The setter normalises to six digits: "1" becomes 000001, " 42" loses its space before
    // padding, and text that is not a number becomes 000000 instead of raising an error.
    for (const Caso& c :
         {Caso{"1", "000001"}, Caso{"abc", "000000"}, Caso{"123456", "123456"}, Caso{" 42", "000042"}}) {
        g.SetIdCSC(QString::fromLatin1(c.escrito));
        EXPECT_EQ(g.IdCSC(), QString::fromLatin1(c.lido)) << c.escrito;
    }
    // Only the outer spaces go; the hyphen inside is part of the code.
    g.SetCSC(QStringLiteral("  A1B2-C3  "));
    EXPECT_EQ(g.CSC(), QStringLiteral("A1B2-C3"));
}

TEST(ConfiguracoesNFe, ModeloPadroesEOrigemDaTabelaDeEnderecos)
{
    TKvNFe kv;
    TConfiguracoesNFe& c = kv.Configuracoes();
    EXPECT_EQ(c.SessaoIni, QStringLiteral("NFe"));
    EXPECT_EQ(c.Geral().ModeloDFCodigo(), 55);
    EXPECT_EQ(c.Geral().VersaoDF(), TVersaoDF::ve400);
    EXPECT_EQ(c.Geral().VersaoQRCode, TVersaoQrCode::veqr200);
    EXPECT_EQ(kv.GetNomeModeloDFe(), QStringLiteral("NFe"));
    // The numeric code and the component's model name both follow this one setting, so changing it
    // on a live component moves 55 to 65 and NFe to NFCe together.
    c.Geral().SetModeloDF(TModeloDF::moNFCe);
    EXPECT_EQ(c.Geral().ModeloDFCodigo(), 65);
    EXPECT_EQ(kv.GetNomeModeloDFe(), QStringLiteral("NFCe"));
    EXPECT_EQ(c.WebServices().ResourceName, QStringLiteral("REViVEzUdoveviz"));
    // The file of service addresses takes its name from ResourceName plus ".ini"; only the end is
    // compared because the folder depends on the installation.
    EXPECT_TRUE(c.Arquivos().IniServicos().endsWith(QStringLiteral("REViVEzUdoveviz.ini")))
        << c.Arquivos().IniServicos().toStdString();
}

TEST(ConfiguracoesNFe, AssignCopiaOsGruposDaNFe)
{
    TKvNFe a, b;
    // The model, the id, the code and the QR version all differ from the defaults checked in the
    // tests above, so a group that Assign skipped would show.
    a.Configuracoes().Geral().SetModeloDF(TModeloDF::moNFCe);
    a.Configuracoes().Geral().SetIdCSC(QStringLiteral("7"));
    a.Configuracoes().Geral().SetCSC(QStringLiteral("SEGREDO"));
    a.Configuracoes().Geral().VersaoQRCode = TVersaoQrCode::veqr300;
    a.Configuracoes().Arquivos().PathNFe = QStringLiteral("/notas");
    a.Configuracoes().Arquivos().EmissaoPathNFe = true;
    b.Configuracoes().Assign(a.Configuracoes());
    EXPECT_EQ(b.Configuracoes().Geral().ModeloDFCodigo(), 65);
    // The id was written as "7" and arrives in its normal six-digit form.
    EXPECT_EQ(b.Configuracoes().Geral().IdCSC(), QStringLiteral("000007"));
    EXPECT_EQ(b.Configuracoes().Geral().CSC(), QStringLiteral("SEGREDO"));
    EXPECT_EQ(b.Configuracoes().Geral().VersaoQRCode, TVersaoQrCode::veqr300);
    EXPECT_EQ(b.Configuracoes().Arquivos().PathNFe, QStringLiteral("/notas"));
    EXPECT_TRUE(b.Configuracoes().Arquivos().EmissaoPathNFe);
}

TEST(ConfiguracoesNFe, PastasDeNotasEEventos)
{
    // The temporary folder is removed when the test ends, along with the event folder created
    // inside it.
    QTemporaryDir dir;
    TKvNFe kv;
    TArquivosConfNFe& a = kv.Configuracoes().Arquivos();
    a.PathNFe = dir.filePath(QStringLiteral("notas"));
    a.PathEvento = dir.filePath(QStringLiteral("eventos"));
    // With this on, the document kind is added as the last folder, which the endings below rely
    // on.
    a.AdicionarLiteral = true;
    const QDateTime dia(QDate(2026, 12, 15), QTime(10, 0));
    // The model passed as the last argument picks the folder, 65 for NFCe and 55 for NFe, while
    // the configured model stays the same throughout.
    EXPECT_TRUE(a.GetPathNFe(dia, QStringLiteral("11222333000181"), {}, 65).endsWith(QStringLiteral("/NFCe")));
    EXPECT_TRUE(a.GetPathNFe(dia, QStringLiteral("11222333000181"), {}, 55).endsWith(QStringLiteral("/NFe")));
    const QString evento = a.GetPathEvento(TKvTipoEvento::teCancelamento, QStringLiteral("11222333000181"), {}, dia);
    EXPECT_TRUE(evento.endsWith(QStringLiteral("/Evento/Cancelamento"))) << evento.toStdString();
    // GetPathEvento does more than build a name: the folder, with both of its new levels, must
    // exist on return.
    EXPECT_TRUE(QDir(evento).exists());
}

TEST(KvNFe, RespostasDaSefaz)
{
    // A confirmed code must also count as processed, so the two predicates have to be changed
    // together.
    for (int c : {100, 120, 150})
        EXPECT_TRUE(TKvNFe::CstatConfirmada(c) && TKvNFe::CstatProcessado(c)) << c;
    // Cancelled and confirmed exclude each other; a code present in both groups would fail here.
    for (int c : {101, 135, 151, 155})
        EXPECT_TRUE(TKvNFe::CstatCancelada(c) && !TKvNFe::CstatConfirmada(c)) << c;
    // The two groups do not cover every answer. Zero, the value of a status not yet filled, must
    // belong to neither.
    for (int c : {0, 103, 110, 204, 301})
        EXPECT_FALSE(TKvNFe::CstatConfirmada(c) || TKvNFe::CstatCancelada(c)) << c;
}

TEST(KvNFe, AutorizacaoPorVersaoModeloEEstado)
{
    struct Caso {
        TVersaoDF versao;
        TModeloDF modelo;
        int uf;
        bool autorizacao;
    };
    // The state matters only for NFC-e in 3.10: state 13 gives false there and 35 true, while 13
    // gives true for NF-e in 3.10 and for NFC-e in 4.00. Version 3.00 gives false even for NF-e.
    for (const Caso& c :
         {Caso{TVersaoDF::ve310, TModeloDF::moNFCe, 13, false}, Caso{TVersaoDF::ve310, TModeloDF::moNFCe, 35, true},
          Caso{TVersaoDF::ve300, TModeloDF::moNFe, 35, false}, Caso{TVersaoDF::ve400, TModeloDF::moNFCe, 13, true},
          Caso{TVersaoDF::ve310, TModeloDF::moNFe, 13, true}})
        EXPECT_EQ(TKvNFe::EhAutorizacao(c.versao, c.modelo, c.uf), c.autorizacao) << int(c.versao) << " " << c.uf;
}

TEST(KvNFe, IdentificaOSchemaPeloTexto)
{
    struct Caso {
        const char* xml;
        TSchemaNFe schema;
    };
    // Events share the same root, so tpEvento inside them decides the schema: 110111 leads to
    // cancellation and 110110 to the correction letter. Text that matches nothing falls back to
    // schNfe, not to an error.
    for (const Caso& c : {
             Caso{"<NFe><infNFe Id=\"x\"/></NFe>", TSchemaNFe::schNfe},
             Caso{"<cancNFe><infCanc/></cancNFe>", TSchemaNFe::schcancNFe},
             Caso{"<inutNFe><infInut/></inutNFe>", TSchemaNFe::schInutNFe},
             Caso{"<evento><infEvento><tpEvento>110111</tpEvento></infEvento></evento>",
                  TSchemaNFe::schEnvEventoCancNFe},
             Caso{"<evento><infEvento><tpEvento>210240</tpEvento></infEvento></evento>", TSchemaNFe::schEnvConfRecebto},
             Caso{"<evento><infEvento><tpEvento>110140</tpEvento></infEvento></evento>", TSchemaNFe::schEnvEPEC},
             Caso{"<evento><infEvento><tpEvento>110110</tpEvento></infEvento></evento>", TSchemaNFe::schEnvCCe},
             Caso{"<outro/>", TSchemaNFe::schNfe},
         })
        EXPECT_EQ(TKvNFe::IdentificaSchema(QString::fromLatin1(c.xml)), c.schema) << c.xml;
}

TEST(KvNFe, RegistraOsEventosDaNFe)
{
    // The lookup is a free function that never receives the component; building it first is the
    // step that makes the NFe events known.
    TKvNFe kv;
    // Starting at false makes the final check prove that the lookup itself reported success.
    bool ok = false;
    EXPECT_EQ(CodigoParaTipoEventoDFe(ok, QStringLiteral("110111"), QStringLiteral("NFe")),
              TKvTipoEvento::teCancelamento);
    EXPECT_TRUE(ok);
}

TEST(KvNFe, NomesDeSchema)
{
    TKvNFe kv;
    // An empty or unknown service name gives an empty schema name, so callers must test for that
    // before using the result.
    EXPECT_EQ(kv.NomeSchemaDoServico(QString()), QString());
    EXPECT_EQ(kv.NomeSchemaDoServico(QStringLiteral("NaoExiste")), QString());
    EXPECT_EQ(kv.NomeSchemaDoServico(LayOutParaServico(TLayOut::LayNfeAutorizacao)), QStringLiteral("Nfe"));
    EXPECT_EQ(kv.NomeSchemaDoServico(LayOutParaServico(TLayOut::LayNfeStatusServico)), QStringLiteral("consStatServ"));

    // Event schema names are composed from folder, event and version without needing the files, so
    // this folder need not exist.
    kv.Configuracoes().Arquivos().SetPathSchemas(QStringLiteral("/esquemas"));
    kv.Configuracoes().Geral().SetModeloDF(TModeloDF::moNFCe);
    // With the NFC-e model the EPEC name gains "NFCe" after the event code, while the cancellation
    // name below stays the same as its plain text. Version 1 is written as v1.00.
    EXPECT_EQ(kv.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvEPEC, 1),
              QStringLiteral("/esquemas/e110140NFCe_v1.00.xsd"));
    EXPECT_EQ(kv.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvEventoCancNFe, 1),
              QStringLiteral("/esquemas/") + SchemaEventoParaTexto(TSchemaNFe::schEnvEventoCancNFe)
                  + QStringLiteral("_v1.00.xsd"));
    // Version 0 means that no version was found, and the result is empty instead of a name ending
    // in v0.00.
    EXPECT_EQ(kv.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvEPEC, 0), QString());

    // From here on the real schema folder is needed; without the variable the test stops with a
    // clear failure.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("KALVO_SCHEMAS_NFE"));
    kv.Configuracoes().Arquivos().SetPathSchemas(PastaSchemas());
    EXPECT_TRUE(kv.GerarNomeArqSchema(TLayOut::LayNfeAutorizacao, 4).endsWith(QStringLiteral("/nfe_v4.00.xsd")))
        << kv.GerarNomeArqSchema(TLayOut::LayNfeAutorizacao, 4).toStdString();
    // A layout that only supplies an address has no schema to validate against, so its name is
    // empty.
    EXPECT_EQ(kv.GerarNomeArqSchema(TLayOut::LayNFeURLQRCode, 4), QString());
}

TEST(KvNFe, EnderecoPeloTipoDeEmissao)
{
    struct Caso {
        TKvTipoEmissao emissao;
        const char* trecho;
    };
    // Neither state nor environment is set, so normal issue shows the defaults: São Paulo in
    // homologation. The two SVC kinds move to their own hosts, while teContingencia keeps the
    // state's own address.
    for (const Caso& c : {Caso{TKvTipoEmissao::teNormal, "homologacao.nfe.fazenda.sp.gov.br"},
                          Caso{TKvTipoEmissao::teSVCAN, "hom.sefazvirtual.fazenda.gov.br"},
                          Caso{TKvTipoEmissao::teSVCRS, "nfe-homologacao.svrs.rs.gov.br"},
                          Caso{TKvTipoEmissao::teContingencia, "homologacao.nfe.fazenda.sp.gov.br"}}) {
        TKvNFe kv;
        // The folder is set before the parameters are read because the version found depends on
        // the schemas available there.
        kv.Configuracoes().Arquivos().SetPathSchemas(PastaSchemas());
        kv.Configuracoes().Geral().FormaEmissao = c.emissao;
        // Zero and empty strings are starting values that LerServicoDeParams must replace; it
        // returns its results through these arguments.
        double versao = 0;
        QString url, servico, acao;
        kv.LerServicoDeParams(TLayOut::LayNfeAutorizacao, versao, url, servico, acao);
        // Only the host is compared, which leaves the path of the address free to differ.
        EXPECT_TRUE(url.contains(QString::fromLatin1(c.trecho))) << url.toStdString();
        EXPECT_EQ(versao, 4.0);
    }
    TKvNFe kv;
    kv.Configuracoes().Arquivos().SetPathSchemas(PastaSchemas());
    // The text form keeps two decimals, "4.00", as the versao attribute of the documents requires.
    EXPECT_EQ(kv.LerVersaoDeParams(TLayOut::LayNfeStatusServico), QStringLiteral("4.00"));
}

} // namespace
