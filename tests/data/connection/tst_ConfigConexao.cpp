/*
 * Checks how a shop's database connection is read from its folder, promoted, published and turned
 * into driver parameters. The folder tests write Banco.ini, Conexao.dat or Conexao.novo into a
 * temporary directory and load it again, so each expectation follows the path from bytes on disk
 * to TConfigConexao. The encryption key and the published configuration are state kept outside the
 * objects passed in: the fixture sets the key before a test and clears it after, and the
 * publication test depends on the order of its calls. The last test needs neither files nor key
 * and only turns parameter lists into connection text.
 */
#include "ConexaoDeTeste.h"
#include "data/connection/uChaveConexao.h"
#include "data/connection/uConfigConexao.h"
#include "platform/db/Conexao.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Gives each test its own empty folder and a fresh key. The members are built before SetUp runs,
// so the key exists when it is installed; clearing it in TearDown keeps one test's key from
// reaching the next.
class PastaDoSistema : public ::testing::Test {
protected:
    void SetUp() override { DefinirChaveDaConexao(chave); }
    void TearDown() override { DefinirChaveDaConexao(QByteArray()); }

    QString em(const char* nome) const { return QDir(dir.path()).filePath(QString::fromLatin1(nome)); }
    // The section header is added here, so callers pass only the lines below it, separated by
    // CRLF. Calling it again in the same test is meant to replace the former content, which the
    // case loop and the password test rely on.
    void bancoIni(const QByteArray& secaoBd) const { teste::GravarBytes(em("Banco.ini"), "[BD]\r\n" + secaoBd); }
    // Loads into a new object each time, so no field can survive from an earlier load. The folder
    // is passed with a trailing slash here, while LerConexaoNovo and PromoverConexaoNovo receive
    // it without one.
    TConfigConexao carregar() const
    {
        TConfigConexao c;
        CarregarConfigConexao(dir.path() + QStringLiteral("/"), c);
        return c;
    }

    QTemporaryDir dir;
    QByteArray chave = NovaChaveDaConexao();
};

} // namespace

TEST_F(PastaDoSistema, BancoIni)
{
    struct Caso {
        const char* nome;
        QByteArray ini;
        const char* servidor;
        int porta;
        const char* banco;
        const char* usuario;
        const char* senha;
    };
    // A port that is not a positive number falls back: PORT=abc, 0 and -5 all give 3050, and
    // IP=srv/0 gives way to PORT=3055. A valid port after the host wins, so srv/3051 beats
    // PORT=3050. When IP is empty or absent, a host may come from Path: srv/3052:loja splits into
    // srv, 3052 and loja. A drive letter, a colon further inside a path and a URL must not be
    // split, and then the server stays empty.
    const Caso casos[] = {
        {"porta abc", "IP=srv\r\nPORT=abc\r\nPath=loja", "srv", 3050, "loja", "SYSDBA", ""},
        {"porta zero", "IP=srv\r\nPORT=0\r\nPath=loja", "srv", 3050, "loja", "SYSDBA", ""},
        {"porta negativa", "IP=srv\r\nPORT=-5\r\nPath=loja", "srv", 3050, "loja", "SYSDBA", ""},
        {"porta no IP vence PORT", "IP=srv/3051\r\nPORT=3050\r\nPath=loja", "srv", 3051, "loja", "SYSDBA", ""},
        {"porta invalida no IP fica a de PORT", "IP=srv/0\r\nPORT=3055\r\nPath=loja", "srv", 3055, "loja", "SYSDBA", ""},
        {"servidor antigo no Path", "IP=\r\nPath=srv:/dados/loja.fdb", "srv", 3050, "/dados/loja.fdb", "SYSDBA", ""},
        {"servidor e porta no Path", "Path=srv/3052:loja", "srv", 3052, "loja", "SYSDBA", ""},
        {"letra de unidade nao e servidor", "Path=C:\\dados\\loja.fdb", "", 3050, "C:\\dados\\loja.fdb", "SYSDBA", ""},
        {"caminho com dois pontos nao e servidor", "Path=/dados/a:b.fdb", "", 3050, "/dados/a:b.fdb", "SYSDBA", ""},
        {"url fica como esta", "Path=inet://srv/loja", "", 3050, "inet://srv/loja", "SYSDBA", ""},
        {"brancos: IP, PORT e Path aparados; USER e PASS como escritos",
         "IP=  srv  \r\nPORT= 3060 \r\nPath=  loja  \r\nUSER= dono \r\nPASS= se nha ", "srv", 3060, "loja", " dono ",
         " se nha "},
        {"sem USER nem PASS", "IP=srv\r\nPath=loja", "srv", 3050, "loja", "SYSDBA", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        bancoIni(c.ini);
        const TConfigConexao r = carregar();
        // Even the cases with a bad port count as a good read: the fallback is silent, with no
        // error state for the caller to handle.
        EXPECT_EQ(r.Origem, ocBancoIni);
        EXPECT_EQ(r.Leitura, laOk);
        EXPECT_EQ(r.Servidor, QString::fromUtf8(c.servidor));
        EXPECT_EQ(r.Porta, c.porta);
        EXPECT_EQ(r.Banco, QString::fromUtf8(c.banco));
        EXPECT_EQ(r.Usuario, QString::fromUtf8(c.usuario));
        EXPECT_EQ(r.Senha, QString::fromUtf8(c.senha)); // no password is built in
        EXPECT_EQ(NomeDoArquivoDaConexao(r), QStringLiteral("Banco.ini"));
    }
}

TEST_F(PastaDoSistema, SenhaPadraoVemDaInstalacao)
{
    bancoIni("IP=srv\r\nPath=loja");
    GravarConfigInstalacao(dir.path(), chave, NovaChaveDoEmbaralhador());
    QFile f(em("Instalacao.ini"));
    // Append keeps the keys GravarConfigInstalacao has just written and adds the section with the
    // default password after them.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("[Banco]\r\nSenha=da instalacao\r\n");
    // Closing flushes the buffered text; the load on the next line opens the file by itself and
    // could otherwise miss the new section.
    f.close();
    EXPECT_EQ(carregar().Senha, QStringLiteral("da instalacao"));
    // A PASS line in Banco.ini takes precedence over the installation's password, which serves
    // only when the file has none.
    bancoIni("IP=srv\r\nPath=loja\r\nPASS=do arquivo");
    EXPECT_EQ(carregar().Senha, QStringLiteral("do arquivo"));
}

TEST_F(PastaDoSistema, QualArquivoVale)
{
    // An empty folder still yields the default port and user, so a filled Porta or Usuario does
    // not prove that a configuration was found. ConfigCarregada or Origem has to be asked for
    // that.
    TConfigConexao nada = carregar();
    EXPECT_FALSE(ConfigCarregada(nada));
    EXPECT_EQ(nada.Origem, ocNenhuma);
    EXPECT_EQ(nada.Porta, 3050);
    EXPECT_EQ(nada.Usuario, QStringLiteral("SYSDBA"));

    // Both files are present with different servers and databases, so a value leaking from
    // Banco.ini into the result would show up in the checks below.
    bancoIni("IP=outro\r\nPath=outro.fdb");
    teste::GravarConexao(em("Conexao.dat"), chave, teste::ConteudoDeExemplo());
    const TConfigConexao r = carregar();
    ASSERT_EQ(r.Leitura, laOk);
    EXPECT_EQ(r.Origem, ocArquivo);
    EXPECT_EQ(r.Id, QStringLiteral("{LOJA-1}"));
    EXPECT_EQ(r.Servidor, QStringLiteral("srv-loja"));
    EXPECT_EQ(r.Porta, 3051);
    EXPECT_EQ(r.Senha, teste::ConteudoDeExemplo().Senha);
    EXPECT_EQ(DescricaoDaConexao(r), QStringLiteral("srv-loja/3051:/dados/loja.fdb"));
    EXPECT_EQ(NomeDoArquivoDaConexao(r), QStringLiteral("Conexao.dat"));

    QStringList p;
    PreencherParametrosDaConexao(r, p);
    // The comparison covers order as well as content: driver, server, port, database, user,
    // password. ParametrosDoBanco then reads the same list back and must arrive at the text
    // DescricaoDaConexao gave.
    EXPECT_EQ(p, (QStringList{QStringLiteral("DriverID=FB"), QStringLiteral("Server=srv-loja"),
                              QStringLiteral("Port=3051"), QStringLiteral("Database=/dados/loja.fdb"),
                              QStringLiteral("User_Name=KALVO"),
                              QStringLiteral("Password=") + teste::ConteudoDeExemplo().Senha}));
    const db::ParametrosConexao b = ParametrosDoBanco(p);
    EXPECT_EQ(b.textoDeConexao(), QStringLiteral("srv-loja/3051:/dados/loja.fdb"));
}

TEST_F(PastaDoSistema, ConexaoDatDanificadoNaoCaiNoBancoIni)
{
    // A usable Banco.ini lies beside the damaged file on purpose. Falling back to it would
    // silently connect the shop to another database, so the load must report the failure and leave
    // server, database and password empty.
    bancoIni("IP=outro\r\nPath=outro.fdb\r\nPASS=x");
    struct Caso {
        const char* nome;
        QByteArray chaveDoArquivo;
        bool estragar;
        TLeituraArquivo esperado;
    };
    const Caso casos[] = {
        {"alterado", chave, true, laAlterado},
        {"outra chave", NovaChaveDaConexao(), false, laOutraChave},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QByteArray b = CifrarConexao(c.chaveDoArquivo, TextoDoConteudo(teste::ConteudoDeExemplo()));
        // Flipping one bit of byte 30 changes the content but not the length. The file's key
        // fingerprint is still expected to read correctly afterwards, so this byte has to stay
        // outside the part that holds it.
        if (c.estragar)
            b[30] = char(b[30] ^ 0x10);
        teste::GravarBytes(em("Conexao.dat"), b);
        const TConfigConexao r = carregar();
        EXPECT_EQ(r.Origem, ocArquivo);
        EXPECT_EQ(r.Leitura, c.esperado);
        // The fingerprint is available even though the content could not be opened, which lets a
        // message say which key the file was written with.
        EXPECT_EQ(r.ImpressaoArquivo, ImpressaoDaChave(c.chaveDoArquivo));
        EXPECT_TRUE(r.Servidor.isEmpty());
        EXPECT_TRUE(r.Banco.isEmpty());
        EXPECT_TRUE(r.Senha.isEmpty());
        EXPECT_FALSE(MensagemDaLeituraDaConexao(r).isEmpty());
    }
    // Without a key in this installation.
    DefinirChaveDaConexao(QByteArray());
    // Conexao.dat from the last case, written with another key, is still in the folder. With no
    // key installed the result is laSemChave and not laOutraChave, so the missing key is reported
    // first.
    const TConfigConexao r = carregar();
    EXPECT_EQ(r.Leitura, laSemChave);
    EXPECT_TRUE(MensagemDaLeituraDaConexao(r).startsWith(QStringLiteral("Esta instalação não tem a chave")));
}

TEST_F(PastaDoSistema, ConexaoNovoEPromocao)
{
    TConfigConexao n;
    // A leftover value is planted to prove that a failed read clears the object instead of leaving
    // old data for the caller to use.
    n.Banco = QStringLiteral("sobra");
    EXPECT_FALSE(LerConexaoNovo(dir.path(), n));
    EXPECT_TRUE(n.Banco.isEmpty());

    teste::GravarConexao(em("Conexao.dat"), chave, teste::ConteudoDeExemplo());
    TConteudoConexao novo = teste::ConteudoDeExemplo();
    novo.Id = QStringLiteral("{LOJA-2}");
    novo.Senha = QStringLiteral("trocada");
    teste::GravarConexao(em("Conexao.novo"), chave, novo);
    ASSERT_TRUE(LerConexaoNovo(dir.path(), n));
    EXPECT_EQ(n.Id, QStringLiteral("{LOJA-2}"));
    EXPECT_EQ(NomeDoArquivoDaConexao(n), QStringLiteral("Conexao.novo"));

    // The server refused the old password; after a good login with the new file it takes effect.
    QString motivo;
    // Promotion makes the prepared file the one in force: Conexao.novo disappears, and the next
    // load finds its id and password in Conexao.dat.
    ASSERT_TRUE(PromoverConexaoNovo(dir.path(), &motivo)) << motivo.toStdString();
    EXPECT_FALSE(QFile::exists(em("Conexao.novo")));
    const TConfigConexao r = carregar();
    EXPECT_EQ(r.Id, QStringLiteral("{LOJA-2}"));
    EXPECT_EQ(r.Senha, QStringLiteral("trocada"));

    // A second promotion has nothing to move, so it fails and must fill in the reason.
    EXPECT_FALSE(PromoverConexaoNovo(dir.path(), &motivo));
    EXPECT_FALSE(motivo.isEmpty());
}

// The steps build on each other, because publications are remembered between calls. The first
// check needs a process in which no configuration has been published yet.
TEST(PublicacaoDaConexao, AcertaSoConexoesDaLoja)
{
    TConfigConexao a;
    a.Arquivo = QStringLiteral("Conexao.dat");
    a.Servidor = QStringLiteral("srv-a");
    a.Porta = 3050;
    a.Banco = QStringLiteral("/dados/loja.fdb");
    a.Usuario = QStringLiteral("KALVO");
    a.Senha = QStringLiteral("Senha1");

    QStringList nunca{QStringLiteral("Server=srv-x"), QStringLiteral("Port=3050"), QStringLiteral("Database=/x.fdb"),
                      QStringLiteral("User_Name=U"), QStringLiteral("Password=P")};
    EXPECT_FALSE(AcertarParametrosDaConexao(&nunca)); // nothing published yet
    // The cast picks the list version, since the function is also called with a
    // db::ParametrosConexao pointer. A null list is answered with false.
    EXPECT_FALSE(AcertarParametrosDaConexao(static_cast<QStringList*>(nullptr)));

    PublicarConfigConexao(a);
    TConfigConexao vigente;
    ASSERT_TRUE(LerConfigConexaoVigente(vigente));
    EXPECT_EQ(vigente.Servidor, QStringLiteral("srv-a"));

    const QStringList antes = nunca;
    EXPECT_FALSE(AcertarParametrosDaConexao(&nunca)); // another database: left alone
    // The false result must also mean an untouched list, hence the copy taken before the call.
    EXPECT_EQ(nunca, antes);

    QStringList caixa;
    PreencherParametrosDaConexao(a, caixa);
    // Blanks and letter case in the server do not count, and an empty port stands for 3050, so "
    // SRV-A " without a port still equals the published srv-a on 3050.
    DefinirParametro(caixa, QStringLiteral("Server"), QStringLiteral(" SRV-A "));
    DefinirParametro(caixa, QStringLiteral("Port"), QString());
    EXPECT_FALSE(AcertarParametrosDaConexao(&caixa)); // only letter case, blanks and the default port differ

    DefinirParametro(caixa, QStringLiteral("Password"), QStringLiteral("senha1"));
    // True means that the list was changed: senha1 is replaced by the published Senha1.
    EXPECT_TRUE(AcertarParametrosDaConexao(&caixa)); // the password is case-sensitive
    EXPECT_EQ(ValorDoParametro(caixa, QStringLiteral("Password")), QStringLiteral("Senha1"));

    // A second publication with another server re-points a connection prepared with the first pair.
    TConfigConexao b = a;
    b.Servidor = QStringLiteral("srv-b");
    b.Porta = 3051;
    // The pair srv-a and /dados/loja.fdb must still be recognised after srv-b replaces it;
    // otherwise connections prepared earlier would keep pointing at the old server.
    PublicarConfigConexao(b);
    db::ParametrosConexao p;
    p.servidor = QStringLiteral("srv-a");
    p.banco = QStringLiteral("/dados/loja.fdb");
    p.usuario = QStringLiteral("KALVO");
    p.senha = QStringLiteral("Senha1");
    ASSERT_TRUE(AcertarParametrosDaConexao(&p));
    EXPECT_EQ(p.servidor, QStringLiteral("srv-b"));
    EXPECT_EQ(p.porta, 3051);
    // Once corrected, the parameters match the publication, so repeating the call changes nothing.
    EXPECT_FALSE(AcertarParametrosDaConexao(&p));
    // The port written after the host names the same pair.
    QStringList barra{QStringLiteral("Server=srv-a/3050"), QStringLiteral("Database=/dados/loja.fdb"),
                      QStringLiteral("User_Name=KALVO"), QStringLiteral("Password=Senha1")};
    // The port suffix must not survive the correction: srv-a/3050 becomes Server=srv-b plus a
    // separate Port=3051.
    ASSERT_TRUE(AcertarParametrosDaConexao(&barra));
    EXPECT_EQ(ValorDoParametro(barra, QStringLiteral("Server")), QStringLiteral("srv-b"));
    EXPECT_EQ(ValorDoParametro(barra, QStringLiteral("Port")), QStringLiteral("3051"));
    // The key trims and uppercases both parts and joins them with a bar, so different spellings of
    // one server and database compare equal.
    EXPECT_EQ(ChaveServidorBanco(QStringLiteral(" srv-b "), QStringLiteral("/Dados/Loja.fdb ")),
              QStringLiteral("SRV-B|/DADOS/LOJA.FDB"));
}

TEST(ParametrosDoBanco, HostEPortaNasDuasFormas)
{
    struct Caso {
        QStringList parametros;
        const char* texto;
    };
    // A port inside Server wins over Port, so srv/3051 with Port=3050 gives 3051, and with neither
    // the text carries 3050. An empty server leaves the bare path, and the port is dropped even
    // when given.
    const Caso casos[] = {
        {{QStringLiteral("Server=srv"), QStringLiteral("Port=3051")}, "srv/3051:/x.fdb"},
        {{QStringLiteral("Server=srv/3051")}, "srv/3051:/x.fdb"},
        {{QStringLiteral("Server=srv/3051"), QStringLiteral("Port=3050")}, "srv/3051:/x.fdb"},
        {{QStringLiteral("Server=srv")}, "srv/3050:/x.fdb"},
        {{QStringLiteral("Server="), QStringLiteral("Port=3051")}, "/x.fdb"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        QStringList p = c.parametros;
        p << QStringLiteral("Database=/x.fdb");
        EXPECT_EQ(ParametrosDoBanco(p).textoDeConexao(), QString::fromLatin1(c.texto));
    }
}
