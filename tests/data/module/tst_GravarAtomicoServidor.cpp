// Commits that get no answer, produced for real: a private server frozen with SIGSTOP while it
// holds the commit, or a relay that swallows the commit and then resets the server's side.
// The call is freed from another thread by the layer's cancel with abort.

#include "GravacaoDeTeste.h"
#include "RetornoRetido.h"
#include "RetransmissorTcp.h"
#include "ServidorPrivado.h"
#include "data/module/uExcecoesDados.h"

#include <chrono>
#include <future>
#include <thread>

using namespace kalvo;
using namespace std::chrono_literals;

namespace {

class CommitSemRespostaNoServidor : public teste::GravacaoNoBanco {
protected:
    void SetUp() override
    {
        KALVO_EXIGE_SERVIDOR_PRIVADO();
        GravacaoNoBanco::SetUp();
        servidor = std::make_unique<teste::ServidorPrivado>();
    }
    void TearDown() override
    {
        if (corte.valid())
            corte.wait();
        GravacaoNoBanco::TearDown();
        rele.reset();
        retido.reset();
        servidor.reset();
    }
    enum class Via { Direta, Retransmissor, RetornoRetido };
    // Opens the module on the private server, directly or through a relay. A reconnection
    // waits for the cut to be over, so that it never races the relay's modes.
    TDados& abrirNoServidor(Via via)
    {
        const db::ParametrosConexao p = servidor->parametros(banco->caminho());
        int porta = p.porta;
        if (via == Via::Retransmissor) {
            rele = std::make_unique<teste::RetransmissorTcp>(QStringLiteral("127.0.0.1"), p.porta);
            porta = rele->porta();
        } else if (via == Via::RetornoRetido) {
            retido = std::make_unique<teste::RetornoRetido>(p.porta);
            porta = retido->porta();
        }
        TDados& d = abrir(QStringLiteral("[BD]\r\nIP=127.0.0.1\r\nPORT=%1\r\nPath=%2\r\nUSER=%3\r\nPASS=%4\r\n")
                              .arg(porta)
                              .arg(p.banco, p.usuario, p.senha),
                          &p);
        d.Conexao().antesDeAnexar = [this](const db::ParametrosConexao&) {
            if (corte.valid())
                corte.wait();
        };
        return d;
    }
    qint64 conexaoDoModulo()
    {
        return teste::Ler(dados->Conexao(), QStringLiteral("select current_connection from rdb$database")).comoInteiro();
    }
    // Cuts the module's call from another thread after a while, then runs `depois`.
    void cortarDepois(std::chrono::milliseconds espera, std::function<void()> depois)
    {
        const db::CanceladorConexao c = dados->Conexao().cancelador();
        corte = std::async(std::launch::async, [c, espera, depois] {
            std::this_thread::sleep_for(espera);
            c.cancelar(db::ModoCancelamento::Abortar);
            depois();
        });
    }
    // The commit of this attempt hangs on the frozen server; cut, then the server wakes up.
    void congelarNoCommit()
    {
        velha = conexaoDoModulo();
        servidor->congelar();
        cortarDepois(700ms, [this] {
            std::this_thread::sleep_for(300ms);
            servidor->descongelar();
        });
    }
    // The server takes the commit, its answer never comes back.
    void reterAResposta()
    {
        velha = conexaoDoModulo();
        retido->reter();
        cortarDepois(700ms, [] {});
    }
    // The relay holds the commit, the call is cut, the server's side is reset: it never saw it.
    void engolirOCommit()
    {
        velha = conexaoDoModulo();
        rele->silenciar();
        cortarDepois(500ms, [this] {
            rele->recusar();
            rele->encaminhar();
        });
    }
    // The caller's check: once the server is done with the cut attachment, is the row there?
    std::function<bool()> conferir()
    {
        return [this] {
            ++conferencias;
            if (corte.valid())
                corte.wait();
            for (int i = 0; i < 200; ++i) {
                const qint64 n = teste::Ler(dados->Conexao(),
                                            QStringLiteral("select count(*) from mon$attachments where mon$attachment_id = %1")
                                                .arg(velha))
                                     .comoInteiro();
                if (n == 0)
                    break;
                std::this_thread::sleep_for(50ms);
            }
            return teste::Ler(dados->Conexao(), QStringLiteral("select count(*) from CONTAS_MOVIMENTO where CODIGO = 1"))
                       .comoInteiro() == 1;
        };
    }
    void inserir()
    {
        naConexao(QStringLiteral("insert into CONTAS_MOVIMENTO (CODIGO, FKVENDA, LOTE) values (1, 7, 1)"));
    }

    std::unique_ptr<teste::ServidorPrivado> servidor;
    std::unique_ptr<teste::RetransmissorTcp> rele;
    std::unique_ptr<teste::RetornoRetido> retido;
    std::future<void> corte;
    qint64 velha = 0;
    int conferencias = 0;
    int tentativas = 0;
};

} // namespace

TEST_F(CommitSemRespostaNoServidor, CongeladoNoCommitNemDuplicaNemPerde)
{
    TDados& d = abrirNoServidor(Via::Direta);
    d.GravarAtomico(QStringLiteral("pagamento, venda 7"), [&] {
        ++tentativas;
        inserir();
        if (tentativas == 1)
            congelarNoCommit();
    }, conferir());
    EXPECT_GE(d.Reconexoes(), 1);
    EXPECT_EQ(conferencias, 1);
    // Whichever way the woken server went, the write is there once.
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 1);
    const bool ficou = log(QStringLiteral("commit sem resposta: o servidor ficou com a gravacao")) == 1;
    EXPECT_EQ(tentativas, ficou ? 1 : 2);
    EXPECT_EQ(log(QStringLiteral("commit perdido: gravacao atomica refeita")), ficou ? 0 : 1);
    EXPECT_EQ(log(QStringLiteral("gravacao atomica refeita depois da reconexao")), 0);
}

TEST_F(CommitSemRespostaNoServidor, ServidorFicouComAGravacaoEAChamadaVolta)
{
    TDados& d = abrirNoServidor(Via::RetornoRetido);
    d.GravarAtomico(QStringLiteral("pagamento, venda 7"), [&] {
        ++tentativas;
        inserir();
        if (tentativas == 1)
            reterAResposta();
    }, conferir());
    EXPECT_EQ(tentativas, 1);
    EXPECT_EQ(conferencias, 1);
    EXPECT_GE(d.Reconexoes(), 1);
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 1);
    EXPECT_EQ(log(QStringLiteral("commit sem resposta: o servidor ficou com a gravacao")), 1);
}

TEST_F(CommitSemRespostaNoServidor, ServidorNaoFicouRefazUmaVezComUmaLinha)
{
    TDados& d = abrirNoServidor(Via::Retransmissor);
    d.GravarAtomico(QStringLiteral("pagamento, venda 7"), [&] {
        ++tentativas;
        inserir();
        if (tentativas == 1)
            engolirOCommit();
    }, conferir());
    EXPECT_EQ(tentativas, 2);
    EXPECT_EQ(conferencias, 1);
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 1);
    EXPECT_EQ(log(QStringLiteral("commit perdido: gravacao atomica refeita")), 1);
}

TEST_F(CommitSemRespostaNoServidor, RefeitaSemRespostaDeNovoEPerdida)
{
    TDados& d = abrirNoServidor(Via::Retransmissor);
    EXPECT_THROW(d.GravarAtomico(QStringLiteral("pagamento, venda 7"), [&] {
        ++tentativas;
        inserir();
        engolirOCommit();
    }, conferir()), EGravacaoPerdida);
    EXPECT_EQ(tentativas, 2);
    EXPECT_EQ(conferencias, 2);
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 0);
    EXPECT_EQ(log(QStringLiteral("commit perdido: nada gravado")), 1);
}
