/*
 * Exercises the base document component without a network: finding a web service address in an
 * INI-style table, finding a schema file by version, saving XML, and raising errors through the
 * log. A lookup goes from model, state and environment to a section such as NFe_AC_P, follows its
 * redirects, and picks the highest version not above the one asked for. The version is passed by
 * reference and comes back as the one found, so tests set it again before each call. Errors go to
 * the log handler first, and its answer decides whether an exception follows. Tests that move the
 * process-wide program folder clear it at the end.
 */
#include "dfe/transport/KvDFe.h"

#include "base/Programa.h"
#include "dfe/codes/KvDFeException.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TextoDaFalha.h"

using namespace kalvo;

namespace {

// A small table with one section per situation. AC redirects to SVRS, which holds the addresses
// and names the sections for WSDL and SOAP action. XX and YY point at each other, FALTA points at
// a section that is not there, and SEMUSAR has neither the service nor a redirect.
const QStringList TabelaDeTeste = {
    QStringLiteral("; comentário"),
    QStringLiteral("[NFe_AC_P]"),
    QStringLiteral("Usar=NFe_SVRS_P"),
    QStringLiteral("URL-QRCode=http://ac/qrcode"),
    QStringLiteral("[NFe_SVRS_P]"),
    QStringLiteral("NfeStatusServico_3.10=https://svrs/status310"),
    QStringLiteral("NFeStatusServico_4.00=https://svrs/status400"),
    QStringLiteral("WSDL=WSDL_V4"),
    QStringLiteral("SoapAction=SOAP_V4"),
    QStringLiteral("[WSDL_V4]"),
    QStringLiteral("NfeStatusServico_4.00=NFeStatusServico4"),
    QStringLiteral("[SOAP_V4]"),
    QStringLiteral("NfeStatusServico_3.10=http://portal/wsdl/NfeStatusServico2"),
    QStringLiteral("NfeStatusServico_4.00=http://portal/wsdl/NFeStatusServico4/nfeStatusServicoNF"),
    QStringLiteral("[NFe_XX_P]"),
    QStringLiteral("Usar=NFe_YY_P"),
    QStringLiteral("[NFe_YY_P]"),
    QStringLiteral("Usar=NFe_XX_P"),
    QStringLiteral("[NFe_ZZ_P]"),
    QStringLiteral("Usar=ZZ_P"),
    QStringLiteral("[ZZ_P]"),
    QStringLiteral("Usar=OUTRA_P"),
    QStringLiteral("[NFe_FALTA_P]"),
    QStringLiteral("Usar=NFe_NAOEXISTE_P"),
    QStringLiteral("[NFe_SEMUSAR_H]"),
    QStringLiteral("Outro=1"),
};

// A component whose status service has a schema, as the NF-e component's has.
class ComponenteDeTeste : public TKvDFe {
public:
    // The name is compared without regard to case, as service names are in the table lookup. Other
    // services get an empty name, meaning that they have no schema.
    QString NomeSchemaDoServico(const QString& NomeServico) const override
    {
        return NomeServico.compare(QLatin1String("NfeStatusServico"), Qt::CaseInsensitive) == 0
                 ? QStringLiteral("consStatServ") : QString();
    }
    QStringList log;
    // The answer the log handler gives. True marks an error as handled, so the component returns
    // instead of throwing; the tests switch it to see both outcomes.
    bool tratar = false;
    ComponenteDeTeste()
    {
        // The handler captures this, so it is valid while the object stays alive at the same
        // address.
        OnGerarLog = [this](const QString& msg, bool& tratado) {
            log << msg;
            tratado = tratar;
        };
    }
};

// The files are left empty because the schema search goes by file name. Each one is closed when
// its QFile leaves the loop body.
void CriarArquivos(const QString& pasta, const QStringList& nomes)
{
    QDir().mkpath(pasta);
    for (const QString& n : nomes) {
        QFile f(QDir(pasta).filePath(n));
        f.open(QIODevice::WriteOnly);
    }
}

// A file that cannot be opened reads as empty, so a missing file shows up as a content mismatch in
// the comparison.
QByteArray Conteudo(const QString& arquivo)
{
    QFile f(arquivo);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(TabelaDeServicos, VersoesUsarESecoes)
{
    TKvDFe dfe;
    dfe.Configuracoes().WebServices().Params = TabelaDeTeste;
    dfe.Configuracoes().WebServices().ResourceName = QStringLiteral("Teste");

    struct Caso { const char* servico; double pedida; const char* url; double versao; const char* soap; };
    // A request for 3.50 falls back to the 3.10 key and one for 9.00 to the 4.00 key, and the SOAP
    // action is then looked up with the version found. URL-QRCode sits in the AC section itself,
    // so it is answered there although that section also redirects.
    const Caso casos[] = {
        {"NfeStatusServico", 4.00, "https://svrs/status400", 4.00, "http://portal/wsdl/NFeStatusServico4/nfeStatusServicoNF"},
        {"nfestatusservico", 4.00, "https://svrs/status400", 4.00, "http://portal/wsdl/NFeStatusServico4/nfeStatusServicoNF"},
        {"NfeStatusServico", 3.50, "https://svrs/status310", 3.10, "http://portal/wsdl/NfeStatusServico2"},
        {"NfeStatusServico", 9.00, "https://svrs/status400", 4.00, "http://portal/wsdl/NFeStatusServico4/nfeStatusServicoNF"},
        {"URL-QRCode", 0, "http://ac/qrcode", 0, ""},
        {"URL-QRCode", 2, "http://ac/qrcode", 2, ""}, // no versioned key: the plain one, version kept
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.servico) + " " + std::to_string(c.pedida));
        // A copy is passed because the lookup overwrites its argument with the version found.
        double versao = c.pedida;
        QString url, servico, soap;
        dfe.LerServicoDeParams(QStringLiteral("NFe"), QStringLiteral("AC"), TKvTipoAmbiente::taProducao,
                               QString::fromLatin1(c.servico), versao, url, servico, soap);
        EXPECT_EQ(url, QLatin1String(c.url));
        EXPECT_DOUBLE_EQ(versao, c.versao);
        EXPECT_EQ(soap, QLatin1String(c.soap));
    }
    // The two short forms give the address alone or the version alone, and must agree with the
    // full lookup: 3.5 again leads to 3.10.
    EXPECT_EQ(dfe.LerURLDeParams(QStringLiteral("NFe"), QStringLiteral("AC"), TKvTipoAmbiente::taProducao,
                                 QStringLiteral("NfeStatusServico"), 4),
              QStringLiteral("https://svrs/status400"));
    EXPECT_DOUBLE_EQ(dfe.LerVersaoDeParams(QStringLiteral("NFe"), QStringLiteral("AC"), TKvTipoAmbiente::taProducao,
                                           QStringLiteral("NfeStatusServico"), 3.5),
                     3.10);
}

TEST(TabelaDeServicos, Erros)
{
    TKvDFe dfe;
    dfe.Configuracoes().WebServices().Params = TabelaDeTeste;
    dfe.Configuracoes().WebServices().ResourceName = QStringLiteral("Teste");
    struct Caso { const char* modelo; const char* uf; TKvTipoAmbiente amb; double versao; const char* erro; };
    // A message names the section where the search ended, not where it began: AC with version 2
    // finds no key at or below 2 and reports NFe_SVRS_P. The environment supplies the suffix, _P
    // for production and _H for homologation, so AC in homologation is a different section, absent
    // from the table.
    const Caso casos[] = {
        {"", "AC", TKvTipoAmbiente::taProducao, 4, "ModeloDFe não pode ser vazio"},
        {"NFe", "", TKvTipoAmbiente::taProducao, 4, "UF não pode ser vazia"},
        {"NFe", "AC", TKvTipoAmbiente::taProducao, 2,
         "URL para o serviço \"NfeStatusServico\" não encontrada na sessão \"NFe_SVRS_P\" no arquivo \"Teste\""},
        {"NFe", "XX", TKvTipoAmbiente::taProducao, 4,
         "Redirecionamento circular detectado: Sessão \"NFe_XX_P\" no arquivo \"Teste\""},
        // "ZZ_P" is inside the visited "NFe_ZZ_P": the visited test is a text search.
        {"NFe", "ZZ", TKvTipoAmbiente::taProducao, 4,
         "Redirecionamento circular detectado: Sessão \"ZZ_P\" no arquivo \"Teste\""},
        {"NFe", "QQ", TKvTipoAmbiente::taProducao, 4, "Sessão \"NFe_QQ_P\", não encontrada no arquivo \"Teste\""},
        {"NFe", "FALTA", TKvTipoAmbiente::taProducao, 4,
         "Sessão \"NFe_NAOEXISTE_P\", não encontrada no arquivo \"Teste\""},
        {"NFe", "SEMUSAR", TKvTipoAmbiente::taHomologacao, 4,
         "URL para o serviço \"NfeStatusServico\" não encontrada na sessão \"NFe_SEMUSAR_H\" no arquivo \"Teste\""},
        {"NFe", "AC", TKvTipoAmbiente::taHomologacao, 4, "Sessão \"NFe_AC_H\", não encontrada no arquivo \"Teste\""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.erro);
        double versao = c.versao;
        QString url;
        // TextoDaFalha hands back the text of the exception thrown, so the whole message is
        // compared, including its accents and quotes.
        EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] {
                      dfe.LerServicoDeParams(QLatin1String(c.modelo), QLatin1String(c.uf), c.amb,
                                             QStringLiteral("NfeStatusServico"), versao, url);
                  }),
                  QString::fromUtf8(c.erro));
    }
}

TEST(TabelaDeServicos, VersaoDoSchemaDoServico)
{
    QTemporaryDir dir;
    ComponenteDeTeste dfe;
    dfe.Configuracoes().WebServices().Params = TabelaDeTeste;
    dfe.Configuracoes().Arquivos().SetPathSchemas(dir.path());
    CriarArquivos(dir.path(), {QStringLiteral("consStatServ_v3.00.xsd"), QStringLiteral("consStatServ_v4.00.xsd")});
    // Two searches start from the same 3.5. The table gives the 3.10 address, the folder gives
    // schema 3.00, and the schema's version is the one the caller receives.
    double versao = 3.5;
    QString url;
    dfe.LerServicoDeParams(QStringLiteral("NFe"), QStringLiteral("AC"), TKvTipoAmbiente::taProducao,
                           QStringLiteral("NfeStatusServico"), versao, url);
    EXPECT_EQ(url, QStringLiteral("https://svrs/status310"));
    EXPECT_DOUBLE_EQ(versao, 3.00); // the best schema not above 3.50

    // Without any schema the lookup of a service that has one fails.
    QTemporaryDir vazio;
    dfe.Configuracoes().Arquivos().SetPathSchemas(vazio.path());
    // Set again because the previous lookup left 3.00 in it.
    versao = 4;
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] {
                  dfe.LerServicoDeParams(QStringLiteral("NFe"), QStringLiteral("AC"), TKvTipoAmbiente::taProducao,
                                         QStringLiteral("NfeStatusServico"), versao, url);
              }),
              QStringLiteral("Nenhum arquivo de Schema encontrado na pasta: \r\n") + vazio.path() + QLatin1Char('/'));
}

TEST(TabelaDeServicos, TabelaEmbutidaEArquivoAoLado)
{
    QTemporaryDir dir;
    // The temporary folder holds no table file yet, so the first lookups are answered by the
    // built-in table.
    DefinirPastaDoPrograma(dir.path());
    struct Caso { const char* modelo; const char* uf; TKvTipoAmbiente amb; const char* servico; double versao; const char* url; };
    // The rows cover states with their own servers, states served by a shared one, and models of
    // the same state that use different hosts. The URL- entries are also asked for with versions
    // 0, 2 and 3, since those pages need not have a versioned key.
    const Caso casos[] = {
        {"NFCe", "SP", TKvTipoAmbiente::taProducao, "NfeStatusServico", 4, "https://nfce.fazenda.sp.gov.br/ws/NFeStatusServico4.asmx"},
        {"NFe", "SP", TKvTipoAmbiente::taProducao, "NfeStatusServico", 4, "https://nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx"},
        {"NFe", "AC", TKvTipoAmbiente::taProducao, "NfeStatusServico", 4, "https://nfe.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx"},
        {"NFe", "MA", TKvTipoAmbiente::taHomologacao, "NfeStatusServico", 4, "https://hom.sefazvirtual.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx"},
        {"NFCe", "BA", TKvTipoAmbiente::taHomologacao, "NfeAutorizacao", 4, "https://nfce-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx"},
        {"NFCe", "SP", TKvTipoAmbiente::taProducao, "URL-QRCode", 2, "https://www.nfce.fazenda.sp.gov.br/qrcode"},
        {"NFCe", "AC", TKvTipoAmbiente::taProducao, "URL-QRCode", 2, "http://www.sefaznet.ac.gov.br/nfce/qrcode"},
        {"NFCe", "RS", TKvTipoAmbiente::taHomologacao, "URL-QRCode", 3, "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx"},
        {"NFCe", "SP", TKvTipoAmbiente::taProducao, "URL-ConsultaNFCe", 2, "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"},
        {"NFCe", "AC", TKvTipoAmbiente::taHomologacao, "URL-ConsultaNFCe", 0, "www.sefaznet.ac.gov.br/nfce/consulta"},
    };
    TKvDFe dfe;
    dfe.Configuracoes().WebServices().ResourceName = QStringLiteral("REViVEzUdoveviz");
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.modelo) + "_" + c.uf + " " + c.servico);
        EXPECT_EQ(dfe.LerURLDeParams(QLatin1String(c.modelo), QLatin1String(c.uf), c.amb, QLatin1String(c.servico), c.versao),
                  QLatin1String(c.url));
    }
    // Every state reaches the status and authorisation services of both models in both environments.
    const char* ufs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                         "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
    for (const char* modelo : {"NFe", "NFCe"})
        for (const char* uf : ufs)
            for (TKvTipoAmbiente amb : {TKvTipoAmbiente::taProducao, TKvTipoAmbiente::taHomologacao})
                for (const char* servico : {"NfeStatusServico", "NfeAutorizacao", "NfeRetAutorizacao", "RecepcaoEvento"}) {
                    SCOPED_TRACE(std::string(modelo) + "_" + uf + " " + servico);
                    // Declared outside the lambda so that the address is still there after the
                    // call. If the lookup throws, it stays empty and the check on the https prefix
                    // fails as well.
                    QString url;
                    EXPECT_TRUE(teste::TextoDaFalha<EKvDFeException>([&] {
                                    url = dfe.LerURLDeParams(QLatin1String(modelo), QLatin1String(uf), amb,
                                                             QLatin1String(servico), 4);
                                }).isEmpty());
                    EXPECT_TRUE(url.startsWith(QLatin1String("https://"))) << qPrintable(url);
                }
    for (const char* uf : ufs) {
        SCOPED_TRACE(uf);
        EXPECT_FALSE(dfe.LerURLDeParams(QStringLiteral("NFCe"), QLatin1String(uf), TKvTipoAmbiente::taProducao,
                                        QStringLiteral("URL-QRCode"), 2).isEmpty());
    }

    // A file of the same name beside the program wins over the built-in table.
    QFile arquivo(dir.filePath(QStringLiteral("REViVEzUdoveviz.ini")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("[NFCe_SP_P]\r\nNfeStatusServico_4.00=https://local/status\r\n");
    arquivo.close();
    // A new component does the reading, so nothing that the first one may hold from the built-in
    // table can influence the result.
    TKvDFe local;
    local.Configuracoes().WebServices().ResourceName = QStringLiteral("REViVEzUdoveviz");
    EXPECT_EQ(local.LerURLDeParams(QStringLiteral("NFCe"), QStringLiteral("SP"), TKvTipoAmbiente::taProducao,
                                   QStringLiteral("NfeStatusServico"), 4),
              QStringLiteral("https://local/status"));
    // The program folder is shared by the whole process, and the temporary one disappears at the
    // end of this test.
    DefinirPastaDoPrograma({});
}

TEST(ArquivosDeSchema, LocalizarPorVersao)
{
    QTemporaryDir dir;
    // One name has a blank before its extension, and its version must still be read as 1.00. The
    // leiaute schema and the text file are there to be passed over.
    CriarArquivos(dir.path(), {QStringLiteral("consStatServ_v3.10.xsd"), QStringLiteral("consStatServ_v4.00.xsd"),
                               QStringLiteral("nfe_v4.00.xsd"), QStringLiteral("e112120_v1.00 .xsd"),
                               QStringLiteral("leiauteNFe_v4.00.xsd"), QStringLiteral("leia-me.txt")});
    TKvDFe dfe;
    dfe.Configuracoes().Arquivos().SetPathSchemas(dir.path());
    const QString pasta = dir.path() + QLatin1Char('/');
    struct Caso { const char* nome; double pedida; const char* arquivo; double versao; };
    // Asking for 3.50 yields 3.10, the highest not above it. With 2.00 nothing fits, so the path
    // is empty and the version becomes 0. An empty name also gives an empty path but leaves the
    // version as it was.
    const Caso casos[] = {
        {"consStatServ", 4.00, "consStatServ_v4.00.xsd", 4.00},
        {"consstatserv", 4.00, "consStatServ_v4.00.xsd", 4.00},
        {"consStatServ", 3.50, "consStatServ_v3.10.xsd", 3.10},
        {"consStatServ", 2.00, "", 0},
        {"Nfe", 4.00, "nfe_v4.00.xsd", 4.00},
        {"Nfe", 4.50, "nfe_v4.00.xsd", 4.00}, // the stem "Nfe" names "nfe_v4.00.xsd"
        {"e112120", 1.00, "e112120_v1.00 .xsd", 1.00},
        {"e112120", 1.50, "e112120_v1.00 .xsd", 1.00},
        {"", 4.00, "", 4.00},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.nome) + " " + std::to_string(c.pedida));
        // Serves as input and output: it goes in as the version asked for and comes back as the
        // version of the file found.
        double versao = c.pedida;
        const QString achado = dfe.LocalizarArquivoSchema(QLatin1String(c.nome), versao);
        EXPECT_EQ(achado, *c.arquivo ? pasta + QLatin1String(c.arquivo) : QString());
        EXPECT_DOUBLE_EQ(versao, c.versao);
    }

    // Another folder refills the list.
    QTemporaryDir outra;
    CriarArquivos(outra.path(), {QStringLiteral("consStatServ_v4.00.xsd")});
    dfe.Configuracoes().Arquivos().SetPathSchemas(outra.path());
    double versao = 3.5;
    // The new folder has just version 4.00, above the 3.5 asked for, so nothing is found. A list
    // kept from the first folder would have offered 3.10.
    EXPECT_TRUE(dfe.LocalizarArquivoSchema(QStringLiteral("consStatServ"), versao).isEmpty());
}

TEST(GravarXml, DeclaracaoPastaEConteudoVazio)
{
    QTemporaryDir dir;
    DefinirPastaDoPrograma(dir.path());
    ComponenteDeTeste dfe;
    const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    struct Caso { const char* nome; QString texto; QByteArray gravado; };
    // The bytes written are UTF-8 in each case. A UTF-8 declaration is kept as typed, even in
    // lower case, one for another encoding is replaced, and a missing one is added. The marker
    // "<->" is dropped, so "<a><-><->x</a>" is saved as "<a>x</a>".
    const Caso casos[] = {
        {"sem declaração", QStringLiteral("<a>ç</a>"), utf8 + QStringLiteral("<a>ç</a>").toUtf8()},
        {"declara UTF-8", QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>"),
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>"},
        {"outra codificação", QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>é</a>"),
         utf8 + QStringLiteral("<a>é</a>").toUtf8()},
        {"marcador removido", QStringLiteral("<a><-><->x</a>"), utf8 + "<a>x</a>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The folder "saida" does not exist at first, so Gravar has to create it. Later cases
        // write to the same file and must replace its content completely.
        const QString arquivo = dir.filePath(QStringLiteral("saida/doc.xml"));
        EXPECT_TRUE(dfe.Gravar(arquivo, c.texto));
        EXPECT_EQ(Conteudo(arquivo), c.gravado);
    }

    // A bare name with no folder given goes to the program folder's "Docs"; aPath wins over it.
    EXPECT_TRUE(dfe.Gravar(QStringLiteral("nota.xml"), QStringLiteral("<a/>")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Docs/nota.xml"))));
    EXPECT_TRUE(dfe.Gravar(QStringLiteral("nota.xml"), QStringLiteral("<b/>"), dir.filePath(QStringLiteral("outra"))));
    EXPECT_EQ(Conteudo(dir.filePath(QStringLiteral("outra/nota.xml"))), utf8 + "<b/>");

    // An empty text is not written over an authorised document, and is not reported as saved.
    const QString autorizado = dir.filePath(QStringLiteral("Docs/nota.xml"));
    // The content is read before the attempt, so the comparison afterwards shows whether the file
    // was touched.
    const QByteArray antes = Conteudo(autorizado);
    // Blanks count as empty. This case returns false without an exception even though tratar is
    // false; the log line is what tells the user.
    EXPECT_FALSE(dfe.Gravar(autorizado, QStringLiteral("  ")));
    EXPECT_EQ(Conteudo(autorizado), antes);
    ASSERT_FALSE(dfe.log.isEmpty());
    EXPECT_TRUE(dfe.log.last().startsWith(QStringLiteral("ERRO: Conteúdo XML vazio"))) << qPrintable(dfe.log.last());

    // A path ending in a slash has no file name. The error is logged and then thrown, because the
    // handler does not mark it as handled.
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { dfe.Gravar(dir.path() + QLatin1Char('/'), QStringLiteral("<a/>")); }),
              QStringLiteral("Nome de arquivo não informado"));
    EXPECT_EQ(dfe.log.last(), QStringLiteral("ERRO: Nome de arquivo não informado"));
    dfe.tratar = true;
    // The same call with the error marked as handled returns false instead of throwing.
    EXPECT_FALSE(dfe.Gravar(dir.path() + QLatin1Char('/'), QStringLiteral("<a/>")));

    // A folder that cannot be made (a file stands in its place) fails without touching the file.
    QFile bloqueio(dir.filePath(QStringLiteral("bloqueio")));
    bloqueio.open(QIODevice::WriteOnly);
    bloqueio.write("x");
    bloqueio.close();
    // Back to false, since a handled error would raise no exception and the next check expects
    // one.
    dfe.tratar = false;
    // The check asks for some message, not for a given text.
    EXPECT_FALSE(teste::TextoDaFalha<EKvDFeException>([&] { dfe.Gravar(dir.filePath(QStringLiteral("bloqueio/doc.xml")), QStringLiteral("<a/>")); })
                     .isEmpty());
    EXPECT_EQ(Conteudo(dir.filePath(QStringLiteral("bloqueio"))), QByteArray("x"));
    DefinirPastaDoPrograma({});
}

TEST(ComponenteDFe, GerarExceptionEEmail)
{
    ComponenteDeTeste dfe;
    // The log line carries the prefix "ERRO: ", while the exception has the bare message.
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { dfe.GerarException(QStringLiteral("Falhou")); }), QStringLiteral("Falhou"));
    EXPECT_EQ(dfe.log.last(), QStringLiteral("ERRO: Falhou"));
    const EKvDFeException causa(QStringLiteral("causa"));
    // The text of the cause follows the message after a line break. With an empty message, as in
    // the next check, the cause stands alone without a leading break.
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { dfe.GerarException(QStringLiteral("Falhou"), &causa); }), QStringLiteral("Falhou\r\ncausa"));
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { dfe.GerarException({}, &causa); }), QStringLiteral("causa"));
    dfe.tratar = true;
    // Marking the error as handled stops the exception but not the log entry, which the next line
    // confirms.
    EXPECT_TRUE(teste::TextoDaFalha<EKvDFeException>([&] { dfe.GerarException(QStringLiteral("Tratado")); }).isEmpty());
    EXPECT_EQ(dfe.log.last(), QStringLiteral("ERRO: Tratado"));

    // Starts as true so that a reset can be seen. The handler would answer true here, because
    // tratar is still on, yet an empty message must end with false.
    bool tratado = true;
    dfe.FazerLog({}, tratado);
    EXPECT_FALSE(tratado);
    // A plain component has no log handler to mark the error as handled, so the missing mail
    // component ends in an exception.
    TKvDFe semLog;
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { semLog.EnviarEmail(QStringLiteral("a@b"), QStringLiteral("x"), {}); }),
              QStringLiteral("Componente KvMail não associado"));
}
