/*
 * Runs TDados against a real Firebird server over the network, for what an embedded database
 * cannot show: refused passwords and a server that does not answer. Each test writes a Conexao.dat
 * or Banco.ini into the temporary folder, sets the fake local mode, builds the module and lets
 * DataModuleCreate go through the whole opening. The outcome is read from the dialogs, the log,
 * the number of attach attempts and the files left in the folder. Without a test server all the
 * tests are skipped.
 */
#include "BancoDeTeste.h"
#include "ConexaoDeTeste.h"
#include "DadosDeTeste.h"
#include "RetransmissorTcp.h"
#include "data/connection/uChaveConexao.h"
#include "data/connection/uConexaoCifrada.h"
#include "data/connection/uConfigConexao.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace kalvo;
using teste::Dialogos;

namespace {

// Has no second connection of its own, so the database is read back through the module's.
class DadosNoServidor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running. TearDown still runs, with empty
        // pointers, and resetting those does nothing.
        if (!teste::ServidorDeTeste::disponivel())
            GTEST_SKIP() << "sem servidor Firebird de teste: rode via `make test`, que inicia um";
        pasta = std::make_unique<teste::PastaDoSistema>();
        // Conexao.dat is encrypted, so the key has to be in place before a test writes the file or
        // the module reads it.
        DefinirChaveDaConexao(pasta->chaveConexao());
        banco = std::make_unique<teste::BancoDeTeste>();
        sentinela = std::make_shared<teste::SentinelaFalsa>();
        modo = std::make_shared<teste::ModoLocalFalso>();
    }
    void TearDown() override
    {
        // The module closes its connection before the database it is attached to goes away.
        dados.reset();
        banco.reset();
        pasta.reset();
    }

    // Encerrar does nothing, so a failed opening does not end the test process; the tests look at
    // vFechaPrograma instead.
    TDados& criar()
    {
        TGanchosDados g;
        g.Dialogos = dialogos.ganchos();
        g.Sentinela = sentinela;
        g.ModoLocal = modo;
        g.Encerrar = [] {};
        g.TemInternet = [] { return true; };
        dados = std::make_unique<TDados>(g);
        dados->Conexao().antesDeAnexar = [this](const db::ParametrosConexao&) { ++anexos; };
        return *dados;
    }
    // The Id and the password are the parameters, all else is the working server's. Two files made
    // here therefore differ in nothing else, and a refusal can only come from the password.
    TConteudoConexao conteudo(const QString& id, const QString& senha) const
    {
        const auto p = teste::ServidorDeTeste::parametros(banco->caminho());
        TConteudoConexao c;
        c.Id = id;
        c.Servidor = p.servidor;
        c.Porta = p.porta;
        c.Banco = p.banco;
        c.Usuario = p.usuario;
        c.Senha = senha;
        return c;
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    Dialogos dialogos;
    std::shared_ptr<teste::SentinelaFalsa> sentinela;
    std::shared_ptr<teste::ModoLocalFalso> modo;
    // Counted before the attach, so an attempt the server refuses is included.
    int anexos = 0;
    std::unique_ptr<TDados> dados;
};

} // namespace

TEST_F(DadosNoServidor, SenhaRecusadaPassaParaOConexaoNovo)
{
    // The path is left empty because only the password is wanted here.
    const QString senha = teste::ServidorDeTeste::parametros(QString()).senha;
    teste::GravarConexao(pasta->arquivo(QStringLiteral("Conexao.dat")), pasta->chaveConexao(),
                         conteudo(QStringLiteral("{VELHA}"), senha + QStringLiteral("-antiga")));
    // Conexao.novo waits beside the file in force and is taken up only after the server refuses
    // the old password.
    teste::GravarConexao(pasta->arquivo(QStringLiteral("Conexao.novo")), pasta->chaveConexao(),
                         conteudo(QStringLiteral("{NOVA}"), senha));
    TDados& d = criar();
    d.DataModuleCreate();

    EXPECT_TRUE(dialogos.comTitulo(QStringLiteral("Falha")).empty()) << dialogos.vistos[0].texto.toStdString();
    ASSERT_TRUE(d.Conexao().conectado());
    // One attempt refused with {VELHA} and one accepted with {NOVA}.
    EXPECT_EQ(anexos, 2);
    EXPECT_FALSE(QFile::exists(pasta->arquivo(QStringLiteral("Conexao.novo"))));
    TConfigConexao lido;
    // Read back from disk: it is not enough that this run connected, as the next start must find
    // the new content under the usual name.
    LerConfigDoArquivo(pasta->arquivo(QStringLiteral("Conexao.dat")), lido);
    EXPECT_EQ(lido.Leitura, laOk);
    EXPECT_EQ(lido.Id, QStringLiteral("{NOVA}"));
    // The module must also forget the .novo name, since that file no longer exists.
    EXPECT_EQ(d.ConfigConexao().Arquivo, pasta->arquivo(QStringLiteral("Conexao.dat")));
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Banco"), QStringLiteral("a conexao nova passou a valer neste computador ({NOVA})")), 1);
    // The session says which connection file is in force.
    EXPECT_EQ(teste::Ler(d.Conexao(), QStringLiteral("select rdb$get_context('USER_SESSION', 'CONEXAO_LOJA') from rdb$database"))
                  .comoTexto(),
              QStringLiteral("{NOVA}"));
}

TEST_F(DadosNoServidor, SenhaRecusadaSemConexaoNovoMostraOTextoDaLoja)
{
    const QString senha = teste::ServidorDeTeste::parametros(QString()).senha;
    teste::GravarConexao(pasta->arquivo(QStringLiteral("Conexao.dat")), pasta->chaveConexao(),
                         conteudo(QStringLiteral("{VELHA}"), senha + QStringLiteral("-antiga")));
    TDados& d = criar();
    d.DataModuleCreate();
    const auto falhas = dialogos.comTitulo(QStringLiteral("Falha"));
    ASSERT_EQ(falhas.size(), 1u);
    EXPECT_TRUE(falhas[0].texto.startsWith(QStringLiteral("O servidor recusou o usuário ou a senha da conexão desta loja")))
        << falhas[0].texto.toStdString();
    // Advice about backups belongs to a damaged database and would mislead a shop whose password
    // was merely changed.
    EXPECT_FALSE(falhas[0].texto.contains(QStringLiteral("restaure um backup")));
    EXPECT_TRUE(d.vFechaPrograma);
    // With no other file to turn to, the refused password is not tried again.
    EXPECT_EQ(anexos, 1);
    EXPECT_EQ(sentinela->iniciada, 0);
}

TEST_F(DadosNoServidor, ServidorMudoComCopiaDeCaixaNaoTentaConectar)
{
    // Stands between the module and the server on a port of its own. It is silenced before the
    // opening, so the computer is there but nothing answers.
    teste::RetransmissorTcp mudo(QStringLiteral("127.0.0.1"), teste::ServidorDeTeste::parametros(QString()).porta);
    mudo.silenciar();
    pasta->gravarBancoIni(QStringLiteral("[BD]\r\nIP=127.0.0.1\r\nPORT=%1\r\nPath=%2\r\nPASS=x\r\n").arg(mudo.porta()).arg(banco->caminho()));
    // With a cash-register copy at hand, the opening checks the server first and can offer the
    // copy instead of waiting for the engine's attach to give up.
    modo->papel = QLatin1Char('C');
    TDados& d = criar();
    QElapsedTimer relogio;
    relogio.start();
    d.DataModuleCreate();
    // A loose limit in milliseconds for the whole opening; the check itself gives up after the 3
    // seconds named in the text below.
    EXPECT_LT(relogio.elapsed(), 20000);
    EXPECT_EQ(anexos, 0);
    ASSERT_EQ(dialogos.vistos.size(), 2u);
    // The offer comes first and the failure second: the opening goes on to the failure text when
    // the copy is not taken up.
    EXPECT_EQ(dialogos.vistos[0].tipo, QStringLiteral("pergunta"));
    EXPECT_EQ(dialogos.vistos[0].titulo, QStringLiteral("Sem o servidor"));
    EXPECT_TRUE(dialogos.vistos[0].texto.endsWith(QStringLiteral("[Vender sem o servidor]")));
    EXPECT_EQ(dialogos.vistos[1].titulo, QStringLiteral("Falha"));
    EXPECT_TRUE(dialogos.vistos[1].texto.startsWith(QStringLiteral(
        "O servidor não respondeu na rede: confira a rede, a VPN e se o computador do servidor está ligado.")))
        << dialogos.vistos[1].texto.toStdString();
    EXPECT_TRUE(dialogos.vistos[1].texto.contains(QStringLiteral("não respondeu na rede em 3 segundos")));
    EXPECT_TRUE(d.vFechaPrograma);
}

TEST_F(DadosNoServidor, ServidorMudoSemCopiaTentaEMostraOTextoDaRede)
{
    teste::RetransmissorTcp mudo(QStringLiteral("127.0.0.1"), teste::ServidorDeTeste::parametros(QString()).porta);
    mudo.silenciar();
    pasta->gravarBancoIni(QStringLiteral("[BD]\r\nIP=127.0.0.1\r\nPORT=%1\r\nPath=%2\r\nPASS=x\r\n").arg(mudo.porta()).arg(banco->caminho()));
    TDados& d = criar();
    // Set between building and opening, because the opening uses it. Two seconds keep the test
    // short.
    d.TempoLimiteConexaoSeg = 2;
    d.DataModuleCreate();
    // Without a copy there is nothing to offer, so the module goes straight to the attach and
    // reports how that failed.
    EXPECT_EQ(anexos, 1);
    EXPECT_TRUE(dialogos.comTitulo(QStringLiteral("Sem o servidor")).empty());
    const auto falhas = dialogos.comTitulo(QStringLiteral("Falha"));
    ASSERT_EQ(falhas.size(), 1u);
    // The text names the relay's port, which shows that it was built from the settings in use.
    EXPECT_TRUE(falhas[0].texto.startsWith(QStringLiteral("O computador 127.0.0.1 não respondeu na porta %1").arg(mudo.porta())))
        << falhas[0].texto.toStdString();
    EXPECT_TRUE(d.vFechaPrograma);
}

TEST_F(DadosNoServidor, NaCopiaSenhaRecusadaTentaAOutraUmaVez)
{
    const auto p = teste::ServidorDeTeste::parametros(banco->caminho());
    // The last three values go in one arg() call, so a percent sign inside one of them is not
    // taken for a place marker.
    pasta->gravarBancoIni(QStringLiteral("[BD]\r\nIP=%1\r\nPORT=%2\r\nPath=%3\r\nUSER=%4\r\nPASS=%5-errada\r\n")
                              .arg(p.servidor).arg(p.porta).arg(p.banco, p.usuario, p.senha));
    modo->naCopia = true;
    modo->papel = QLatin1Char('C');
    // The password that works; the one in Banco.ini has "-errada" added to it and is refused.
    modo->outraSenha = p.senha;
    TDados& d = criar();
    d.DataModuleCreate();
    EXPECT_TRUE(dialogos.vistos.empty()) << dialogos.vistos[0].texto.toStdString();
    EXPECT_TRUE(d.Conexao().conectado());
    EXPECT_EQ(anexos, 2);
    // Armed once, after the second password opened the copy; the next test expects 0 when neither
    // does.
    EXPECT_EQ(modo->armada, 1);
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Banco"), QStringLiteral("o motor da copia recusou a senha; tentando a outra")), 1);
}

TEST_F(DadosNoServidor, CopiaQueNaoAbreParaOProcessoSemOferecerNada)
{
    const auto p = teste::ServidorDeTeste::parametros(banco->caminho());
    pasta->gravarBancoIni(QStringLiteral("[BD]\r\nIP=%1\r\nPORT=%2\r\nPath=%3\r\nUSER=%4\r\nPASS=%5-errada\r\n")
                              .arg(p.servidor).arg(p.porta).arg(p.banco, p.usuario, p.senha));
    modo->naCopia = true;
    modo->papel = QLatin1Char('C');
    // Both passwords are wrong now, so the single retry fails as well.
    modo->outraSenha = p.senha + QStringLiteral("-tambem");
    // Built by hand instead of through criar(), because this case needs the Parar hook, which is
    // counted here in place of stopping the process.
    TGanchosDados g;
    g.Dialogos = dialogos.ganchos();
    g.Sentinela = sentinela;
    g.ModoLocal = modo;
    g.TemInternet = [] { return true; };
    int parou = 0;
    g.Parar = [&] { ++parou; };
    dados = std::make_unique<TDados>(g);
    dados->DataModuleCreate();
    EXPECT_EQ(parou, 1);
    // A single dialog: selling from the copy cannot be offered when the copy itself is what failed
    // to open.
    ASSERT_EQ(dialogos.vistos.size(), 1u);
    EXPECT_EQ(dialogos.vistos[0].titulo, QStringLiteral("Sem o servidor"));
    EXPECT_TRUE(dialogos.vistos[0].texto.startsWith(QStringLiteral("A cópia deste computador não abriu")));
    EXPECT_TRUE(dados->vFechaPrograma);
    EXPECT_EQ(modo->armada, 0);
}
