/*
 * Exercises the configuration tree: limits and defaults of its values, the passing of certificate,
 * network and library choices to the TDFeSSL facade, the service table, and the folders built for
 * documents. Componente plays the owner, so a test can compare what the configuration stores with
 * what the facade received. Setters pass on changed values, and a library choice the facade
 * refuses is not kept. The folder tests share a fixture on a temporary directory and compare the
 * path that GetPath returns, in some cases also looking for the folder on disk.
 */
#include "dfe/config/KvDFeConfiguracoes.h"
#include "dfe/transport/KvDFeHttpOpenSSL.h"
#include "dfe/crypto/KvDFeOpenSSL.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/crypto/KvDFeXmlSignLibXml2.h"
#include "base/Programa.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TextoDaFalha.h"
#include "dfe/codes/KvDFeException.h"

using namespace kalvo;

namespace {

// A component as the configuration sees it: a facade and a model name.
class Componente : public TDonoConfiguracoes {
public:
    // A null result stands for an owner whose facade does not exist yet; the ssl member itself is
    // still there, so a test can check that nothing reached it.
    TDFeSSL* SSL() override { return temFacade ? &ssl : nullptr; }
    QString GetNomeModeloDFe() const override { return modelo; }

    TDFeSSL ssl;
    bool temFacade = true;
    QString modelo = QStringLiteral("NFCe");
};

// ASSERT_TRUE needs a void function and returns only from this helper: after a failed open the
// calling test goes on. The destructor of f closes the file, so the bytes can be read by others
// once the call returns.
void Gravar(const QString& arquivo, const QByteArray& bytes)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(Configuracoes, LimitesDosServicos)
{
    TConfiguracoes conf;
    TWebServicesConf& ws = conf.WebServices();
    EXPECT_EQ(ws.UF(), QStringLiteral("SP"));
    EXPECT_EQ(ws.UFCodigo(), 35);
    EXPECT_EQ(ws.AmbienteCodigo(), 2);
    EXPECT_EQ(ws.QuebradeLinha, QStringLiteral("|"));

    struct CasoUF { const char* uf; const char* fica; int codigo; };
    // The rows run in order on the same object, and a refused UF leaves the previous one in place:
    // XX keeps the SP of the first row, while AC with a leading space and EX keep RS. Reordering
    // the rows changes the expected values.
    const CasoUF ufs[] = {{"sp", "SP", 35}, {"XX", "SP", 35}, {"RS", "RS", 43}, {" AC", "RS", 43},
                          {"EX", "RS", 43}, {"TO", "TO", 17}};
    for (const CasoUF& c : ufs) {
        SCOPED_TRACE(c.uf);
        ws.SetUF(QString::fromLatin1(c.uf));
        EXPECT_EQ(ws.UF(), QString::fromLatin1(c.fica));
        EXPECT_EQ(ws.UFCodigo(), c.codigo);
    }

    struct CasoTentativas { int dado; int fica; };
    // Values below 1 fall back to 5, not to the last accepted number; 1 is the smallest one kept.
    for (const CasoTentativas c : {CasoTentativas{0, 5}, {-3, 5}, {1, 1}, {12, 12}}) {
        ws.SetTentativas(c.dado);
        EXPECT_EQ(ws.Tentativas(), c.fica) << c.dado;
    }
    // The interval has a floor of 1000: 250 is raised to it, 2500 passes unchanged.
    ws.SetIntervaloTentativas(250);
    EXPECT_EQ(ws.IntervaloTentativas(), 1000u);
    ws.SetIntervaloTentativas(2500);
    EXPECT_EQ(ws.IntervaloTentativas(), 2500u);

    // Ambiente is a plain field without a setter, so its code has to follow the current value: 2
    // before this line, 1 after it.
    ws.Ambiente = TKvTipoAmbiente::taProducao;
    EXPECT_EQ(ws.AmbienteCodigo(), 1);
    conf.Geral().FormaEmissao = TKvTipoEmissao::teOffLine;
    EXPECT_EQ(conf.Geral().FormaEmissaoCodigo(), 9);
}

TEST(Configuracoes, FormatoDosAlertas)
{
    TConfiguracoes conf;
    TGeralConf& g = conf.Geral();
    const QString padrao = QString::fromLatin1(TGeralConf::FormatoAlertaPadrao);
    EXPECT_EQ(g.FormatoAlerta(), padrao);
    struct Caso { const char* dado; const char* lido; };
    // A null lido means that the format is refused and the default is read back. The last two rows
    // contain placeholders and come back exactly as given.
    const Caso casos[] = {{"erro", nullptr}, {"", nullptr}, {"%MSG%", "%MSG%"}, {"[%TAG%] %DESCRICAO%", "[%TAG%] %DESCRICAO%"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.dado);
        g.SetFormatoAlerta(QString::fromLatin1(c.dado));
        EXPECT_EQ(g.FormatoAlerta(), c.lido ? QString::fromLatin1(c.lido) : padrao);
    }
}

TEST(Configuracoes, PresetDasBibliotecas)
{
    TConfiguracoes conf;
    TGeralConf& g = conf.Geral();
    // SSLLib follows the three separate choices. With only the crypt library changed they match no
    // preset, so it reads libCustom; WinHttp and LibXml2 complete the libWinCrypt set, and
    // changing the HTTP library to WinINet breaks it again.
    g.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libCustom);
    g.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    g.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libWinCrypt);
    g.SetSSLHttpLib(TSSLHttpLib::httpWinINet);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libCustom);

    // In this direction the preset fills in the three libraries.
    g.SetSSLLib(TSSLLib::libOpenSSL);
    EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(g.SSLHttpLib(), TSSLHttpLib::httpOpenSSL);
    EXPECT_EQ(g.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libOpenSSL);

    // Without a component nothing refuses: the stored choice is kept as given.
    g.SetSSLLib(TSSLLib::libCapicomSoap);
    EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryCapicom);
    EXPECT_EQ(g.SSLHttpLib(), TSSLHttpLib::httpIndy);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libCapicomSoap);

    // libCustom keeps the libraries, and is kept even where they match a preset.
    g.SetSSLLib(TSSLLib::libNone);
    g.SetSSLLib(TSSLLib::libCustom);
    EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryNone);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libCustom);
}

TEST(ConfiguracoesDoComponente, BibliotecasPassamParaAFacade)
{
    Componente comp;
    TConfiguracoes conf(&comp);
    TGeralConf& g = conf.Geral();

    g.SetSSLLib(TSSLLib::libWinCrypt);
    EXPECT_EQ(comp.ssl.SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(comp.ssl.SSLHttpLib(), TSSLHttpLib::httpWinHttp);
    EXPECT_EQ(comp.ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    // The back ends behind the WinCrypt and WinHttp choices are the OpenSSL classes, although the
    // facade goes on reporting the names that were chosen.
    EXPECT_NE(dynamic_cast<TDFeOpenSSL*>(&comp.ssl.SSLCryptClass()), nullptr);
    EXPECT_NE(dynamic_cast<TDFeHttpOpenSSL*>(&comp.ssl.SSLHttpClass()), nullptr);
    EXPECT_NE(dynamic_cast<TDFeSSLXmlSignLibXml2*>(&comp.ssl.SSLXmlSignClass()), nullptr);

    // A refusal leaves the configuration, the facade and its back end as they were.
    TDFeSSLCryptClass* antes = &comp.ssl.SSLCryptClass();
    EXPECT_TRUE(teste::TextoDaFalha<EKvDFeException>([&] { g.SetSSLCryptLib(TSSLCryptLib::cryCapicom); })
                    .startsWith(QStringLiteral("Suporte a libCapicom foi desativado por compilação")));
    EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(comp.ssl.SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
    // Comparing addresses shows that the refused choice did not replace the back end object, not
    // merely that its kind is unchanged.
    EXPECT_EQ(&comp.ssl.SSLCryptClass(), antes);

    // A preset touches several libraries, so its refusal must restore them together: the name and
    // the HTTP library are both checked to be those of libWinCrypt.
    EXPECT_TRUE(teste::TextoDaFalha<EKvDFeException>([&] { g.SetSSLLib(TSSLLib::libCapicom); }).startsWith(QStringLiteral("Suporte a libCapicom")));
    EXPECT_EQ(g.SSLLib(), TSSLLib::libWinCrypt);
    EXPECT_EQ(g.SSLHttpLib(), TSSLHttpLib::httpWinHttp);
    // After the refused preset the next change still renames the combination.
    g.SetSSLHttpLib(TSSLHttpLib::httpIndy);
    EXPECT_EQ(g.SSLLib(), TSSLLib::libCustom);

    EXPECT_TRUE(teste::TextoDaFalha<EKvDFeException>([&] { g.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXml); })
                    .startsWith(QStringLiteral("Suporte a \"xsMsXml\" foi desativado por compilação")));
    EXPECT_EQ(g.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
}

// The setters compare the new value with the one stored in the configuration, not with the one in
// the facade. If the facade loses a value, repeating the same setter call does not bring it back.
TEST(ConfiguracoesDoComponente, SoPassaOQueMudou)
{
    Componente comp;
    TConfiguracoes conf(&comp);
    TCertificadosConf& cert = conf.Certificados();
    TWebServicesConf& ws = conf.WebServices();

    cert.SetSenha("s3cr3t");
    EXPECT_EQ(cert.Senha(), QByteArray("s3cr3t"));
    EXPECT_EQ(comp.ssl.Senha(), QByteArray("s3cr3t"));
    ws.SetProxyHost(QStringLiteral("proxy.loja"));
    ws.SetTimeOut(9000);
    ws.SetSSLType(TSSLType::LT_TLSv1_3);
    EXPECT_EQ(comp.ssl.ProxyHost(), QStringLiteral("proxy.loja"));
    EXPECT_EQ(comp.ssl.TimeOut(), 9000);
    EXPECT_EQ(comp.ssl.SSLType(), TSSLType::LT_TLSv1_3);

    // The facade dropped them meanwhile (a refused PIN clears its password): the same values
    // set again are not passed on.
    comp.ssl.SetSenha({});
    // These calls go straight to the facade, so the configuration does not notice and still holds
    // the old values.
    comp.ssl.SetProxyHost({});
    comp.ssl.SetTimeOut(1);
    cert.SetSenha("s3cr3t");
    ws.SetProxyHost(QStringLiteral("proxy.loja"));
    ws.SetTimeOut(9000);
    EXPECT_EQ(comp.ssl.Senha(), QByteArray());
    EXPECT_EQ(comp.ssl.ProxyHost(), QString());
    EXPECT_EQ(comp.ssl.TimeOut(), 1);
    EXPECT_EQ(cert.Senha(), QByteArray("s3cr3t"));

    // Outer and inner spaces are dropped and letters raised before the value is stored, so
    // configuration and facade both hold 0A1B2C.
    cert.SetNumeroSerie(QStringLiteral("  0a 1b 2c  "));
    EXPECT_EQ(cert.NumeroSerie(), QStringLiteral("0A1B2C"));
    EXPECT_EQ(comp.ssl.NumeroSerie(), QStringLiteral("0A1B2C"));
    cert.SetArquivoPFX(QStringLiteral("/certs/loja.pfx"));
    EXPECT_EQ(comp.ssl.ArquivoPFX(), QStringLiteral("/certs/loja.pfx"));
    EXPECT_EQ(comp.ssl.NumeroSerie(), QString()); // the facade keeps one source
    // The configuration keeps serial number and PFX file side by side; only the facade drops the
    // serial number when the file arrives.
    EXPECT_EQ(cert.NumeroSerie(), QStringLiteral("0A1B2C"));
}

TEST(ConfiguracoesDoComponente, AssignPassaPelosSetters)
{
    TConfiguracoes origem;
    origem.Geral().SetSSLLib(TSSLLib::libWinCrypt);
    origem.Geral().IdentarXML = true;
    origem.WebServices().SetUF(QStringLiteral("MG"));
    origem.WebServices().TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
    origem.WebServices().SetProxyPort(QStringLiteral("3128"));
    origem.Certificados().SetSenha("abc");
    // The month is never switched on directly: choosing the day does that, and the copy is later
    // checked for it.
    origem.Arquivos().SetSepararPorDia(true);
    origem.RespTec().IdCSRT = 7;

    Componente comp;
    TConfiguracoes conf(&comp);
    // Because the copy goes through the setters, the facade of the receiving component also gets
    // the proxy port, the password and the libraries, which is checked below on comp.ssl.
    conf.Assign(origem);
    EXPECT_EQ(conf.Geral().SSLLib(), TSSLLib::libWinCrypt);
    EXPECT_FALSE(conf.Geral().IdentarXML); // not copied
    // The numeric code belongs to the copied UF: MG gives 31.
    EXPECT_EQ(conf.WebServices().UFCodigo(), 31);
    EXPECT_EQ(conf.WebServices().TimeZoneConf.ModoDeteccao(), TTimeZoneModoDeteccao::tzUF);
    EXPECT_TRUE(conf.Arquivos().SepararPorMes());
    EXPECT_EQ(conf.RespTec().IdCSRT, 7);
    EXPECT_EQ(comp.ssl.ProxyPort(), QStringLiteral("3128"));
    EXPECT_EQ(comp.ssl.Senha(), QByteArray("abc"));
    EXPECT_EQ(comp.ssl.SSLHttpLib(), TSSLHttpLib::httpWinHttp);
}

TEST(Configuracoes, SemFacadeAindaGuardaTudo)
{
    Componente comp;
    comp.temFacade = false; // the component makes its configuration before its facade
    TConfiguracoes conf(&comp);
    // With a facade this choice raises an exception, as BibliotecasPassamParaAFacade shows; with
    // none to refuse it, it is simply stored.
    conf.Geral().SetSSLCryptLib(TSSLCryptLib::cryCapicom);
    conf.Certificados().SetSenha("x");
    EXPECT_EQ(conf.Geral().SSLCryptLib(), TSSLCryptLib::cryCapicom);
    EXPECT_EQ(comp.ssl.Senha(), QByteArray());
}

TEST(Configuracoes, TabelaDeServicos)
{
    QTemporaryDir dir;
    TConfiguracoes conf;
    const QString nome = dir.filePath(QStringLiteral("parametros.ini"));
    // The file does not exist yet, so this check has to come before Gravar. An explicitly given
    // path that is missing is an error.
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { conf.LerParams(nome); }),
              QStringLiteral("Arquivo de Parâmetro não encontrado: ") + nome);

    // The CRLF ends must not leave a carriage return in the entries, nor the last one add an empty
    // entry: two lines give exactly two.
    Gravar(nome, "[NFCe_SP_H]\r\nNfeStatusServico_4.00=https://h/ws\r\n");
    conf.LerParams(nome);
    EXPECT_EQ(conf.WebServices().Params,
              QStringList({QStringLiteral("[NFCe_SP_H]"), QStringLiteral("NfeStatusServico_4.00=https://h/ws")}));

    // The file the configuration names wins over the embedded table.
    conf.WebServices().Params.clear();
    // The blanks around the name are trimmed before the file is opened. Params was cleared just
    // before, so the two entries counted below can only come from this read.
    conf.Arquivos().SetIniServicos(QStringLiteral("  ") + nome + QStringLiteral(" "));
    conf.WebServices().LerParams();
    EXPECT_EQ(conf.WebServices().Params.size(), 2);
    // Unlike the direct call above, a configured file that is missing raises nothing: the embedded
    // table is used, and the two entries read before are replaced.
    conf.Arquivos().SetIniServicos(dir.filePath(QStringLiteral("nenhum.ini")));
    conf.WebServices().LerParams();
    EXPECT_TRUE(conf.WebServices().Params.isEmpty()); // no table compiled into these tests
}

TEST(Configuracoes, PastasPadraoNaPastaDoPrograma)
{
    QTemporaryDir dir;
    // This setting outlives the test, so it is reset at the end; otherwise later tests would
    // resolve default folders inside a deleted directory.
    DefinirPastaDoPrograma(dir.path());
    TConfiguracoes conf;
    conf.WebServices().ResourceName = QStringLiteral("REViVEzUdoveviz");
    EXPECT_EQ(conf.Arquivos().PathSalvar(), PastaDoPrograma() + QStringLiteral("Docs/"));
    EXPECT_EQ(conf.Arquivos().PathSchemas(), PastaDoPrograma() + QStringLiteral("Schemas/"));
    // The name of the default ini file comes from ResourceName, which is why that is set first.
    EXPECT_EQ(conf.Arquivos().IniServicos(), PastaDoPrograma() + QStringLiteral("REViVEzUdoveviz.ini"));
    // A given folder is trimmed and gets a closing slash.
    conf.Arquivos().SetPathSalvar(QStringLiteral("  /var/kalvo/xml "));
    EXPECT_EQ(conf.Arquivos().PathSalvar(), QStringLiteral("/var/kalvo/xml/"));

    // An empty path brings the default back. GetPath then returns it without the closing slash and
    // creates the folder.
    conf.Arquivos().SetPathSalvar({});
    EXPECT_EQ(conf.Arquivos().GetPath({}, {}), PastaDoPrograma() + QStringLiteral("Docs"));
    EXPECT_TRUE(QDir(PastaDoPrograma() + QStringLiteral("Docs")).exists());
    DefinirPastaDoPrograma({});
}

class PastaDoDocumento : public ::testing::Test {
protected:
    QString Base(const QString& sub = {}) const { return dir.path() + (sub.isEmpty() ? QString() : QLatin1Char('/') + sub); }

    QTemporaryDir dir;
    Componente comp;
    // Members are built in the order of declaration and destroyed in reverse: conf holds a pointer
    // to comp and arq refers into conf, so moving them would leave a dangling reference.
    TConfiguracoes conf{&comp};
    TArquivosConf& arq = conf.Arquivos();
    // A fixed moment keeps the expected folders independent of the day on which the tests run.
    const QDateTime data{QDate(2024, 3, 7), QTime(10, 0)};
};

TEST_F(PastaDoDocumento, NiveisDeData)
{
    struct Caso { bool ano, mes, dia; const char* niveis; };
    // Without a year level the month folder carries the year, as in 202403; with one, the two are
    // split into 2024/03.
    const Caso casos[] = {
        {false, false, true, "/202403/07"}, // the day turns the month on
        {true, false, false, "/2024"},
        {true, true, false, "/2024/03"},
        {true, true, true, "/2024/03/07"},
        {false, true, false, "/202403"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.niveis);
        // The first GetPath call fills this list and later calls reuse it, so a row must not
        // inherit the order of the row before.
        arq.OrdenacaoPath.clear();
        arq.SetSepararPorMes(false);
        arq.SepararPorAno = c.ano;
        arq.SetSepararPorMes(c.mes);
        // The day has to be set after the month: in the first row it turns on again the month that
        // the line above switched off.
        arq.SetSepararPorDia(c.dia);
        const QString pasta = arq.GetPath(Base(), {}, {}, {}, data);
        EXPECT_EQ(pasta, Base() + QString::fromLatin1(c.niveis));
        EXPECT_TRUE(QDir(pasta).exists());
    }
}

TEST_F(PastaDoDocumento, OrdemFixadaNoPrimeiroUso)
{
    arq.SepararPorCNPJ = true;
    // Modelo is switched on before IE, yet it ends the path below: the levels have an order of
    // their own, whatever the sequence of the switches.
    arq.SepararPorModelo = true;
    arq.SepararPorIE = true;
    // Punctuation is removed and letters are raised but kept in the CNPJ, so 12.abc.345/01de-35
    // becomes 12ABC34501DE35.
    EXPECT_EQ(arq.GetPath(Base(), {}, QStringLiteral("12.abc.345/01de-35"), QStringLiteral("110.042.490.114"), data,
                          QStringLiteral("NFe")),
              Base(QStringLiteral("12ABC34501DE35/110042490114/NFe")));
    // Later switches do not change the filled order; an empty model takes the component's.
    arq.SepararPorIE = false;
    // Of the IE only the digits remain, so ISENTO 12 gives the folder 12.
    EXPECT_EQ(arq.GetPath(Base(), {}, QStringLiteral("11222333000181"), QStringLiteral("ISENTO 12"), data),
              Base(QStringLiteral("11222333000181/12/NFCe")));
    EXPECT_EQ(arq.OrdenacaoPath.size(), 3);
    EXPECT_EQ(arq.OrdenacaoPath[1].GetDisplayName(), QString()); // opIE has no name
    EXPECT_EQ(arq.OrdenacaoPath[2].GetDisplayName(), QStringLiteral("Modelo"));
}

TEST_F(PastaDoDocumento, Literal)
{
    arq.AdicionarLiteral = true;
    // The literal is not repeated when the base folder already ends with it, with or without a
    // closing slash.
    EXPECT_EQ(arq.GetPath(Base(QStringLiteral("NFe")), QStringLiteral("NFe")), Base(QStringLiteral("NFe")));
    EXPECT_EQ(arq.GetPath(Base(QStringLiteral("NFe")) + QLatin1Char('/'), QStringLiteral("NFe")), Base(QStringLiteral("NFe")));
    EXPECT_EQ(arq.GetPath(Base(), QStringLiteral("NFe")), Base(QStringLiteral("NFe")));
    EXPECT_EQ(arq.GetPath(Base(), {}), Base());
    arq.DownloadDFe.PathDownload = Base();
    EXPECT_EQ(arq.GetPathDownloadEvento(TKvTipoEvento::teCancelamento, {}, {}, {}, data),
              Base(QStringLiteral("Evento/Cancelamento")));
    arq.DownloadDFe.SepararPorNome = true;
    // The name loses its spaces and punctuation before it becomes a folder, giving LojaCia.
    EXPECT_EQ(arq.GetPathDownload(QStringLiteral("Loja & Cia."), {}, {}, data), Base(QStringLiteral("LojaCia/Down")));
}

TEST_F(PastaDoDocumento, CNPJDoCertificado)
{
    arq.SepararPorCNPJ = true;
    // No CNPJ given: the certificate is asked for, and there is none to load.
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { arq.GetPath(Base(), {}); }),
              QStringLiteral("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !"));
    // Without an owner there is no facade to ask for a certificate, so the CNPJ level is left out
    // and the base folder returned, with no exception.
    TConfiguracoes semDono;
    semDono.Arquivos().SepararPorCNPJ = true;
    EXPECT_EQ(semDono.Arquivos().GetPath(Base(), {}), Base());
}

TEST_F(PastaDoDocumento, PastaQueNaoPodeSerCriada)
{
    // A regular file takes the place of the parent folder, so creating a folder below it fails
    // whatever the permissions of the user running the tests.
    const QString arquivo = Base(QStringLiteral("um-arquivo"));
    Gravar(arquivo, "x");
    arq.AdicionarLiteral = true;
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { arq.GetPath(arquivo, QStringLiteral("NFe")); }),
              QStringLiteral("Não foi possível criar a pasta: ") + arquivo + QStringLiteral("/NFe"));
}
