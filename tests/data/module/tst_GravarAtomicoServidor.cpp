// Commits that get no answer, produced for real: a private server frozen with SIGSTOP while it
// holds the commit, or a relay that swallows the commit and then resets the server's side.
// The call is freed from another thread by the layer's cancel with abort.

#include "GravacaoDeTeste.h"
#include "RetransmissorTcp.h"
#include "ServidorPrivado.h"
#include "data/module/uExcecoesDados.h"

#include <QDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

using namespace kalvo;
using namespace std::chrono_literals;

namespace {

// A relay that can hold the server's answers on the connections open now while the requests
// still go through: the server does the work, the client never hears of it.
class RetornoRetido {
public:
    RetornoRetido(int portaDestino) : destino_(portaDestino)
    {
        ouvinte_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int um = 1;
        ::setsockopt(ouvinte_, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(ouvinte_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(ouvinte_, 16) != 0)
            throw Exception(QStringLiteral("o retransmissor do teste nao ouviu"));
        socklen_t n = sizeof a;
        ::getsockname(ouvinte_, reinterpret_cast<sockaddr*>(&a), &n);
        porta_ = ntohs(a.sin_port);
        trabalho_ = std::thread([this] { laco(); });
    }
    ~RetornoRetido()
    {
        parar_ = true;
        trabalho_.join();
        ::close(ouvinte_);
        for (const Par& p : pares_) {
            ::close(p.cliente);
            ::close(p.servidor);
        }
    }
    int porta() const { return porta_; }
    // The answers of the connections open now stay held; new connections flow both ways.
    void reter() { reter_ = true; }

private:
    struct Par {
        int cliente;
        int servidor;
        bool retido;
    };
    void laco()
    {
        std::vector<char> buf(65536);
        while (!parar_) {
            if (reter_.exchange(false))
                for (Par& p : pares_)
                    p.retido = true;
            std::vector<pollfd> fds{{ouvinte_, POLLIN, 0}};
            for (const Par& p : pares_) {
                fds.push_back({p.cliente, POLLIN, 0});
                fds.push_back({p.servidor, short(p.retido ? 0 : POLLIN), 0});
            }
            if (::poll(fds.data(), nfds_t(fds.size()), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int c = ::accept4(ouvinte_, nullptr, nullptr, SOCK_CLOEXEC);
                const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_port = htons(quint16(destino_));
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (c >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                    pares_.push_back({c, s, false});
                else {
                    ::close(c);
                    ::close(s);
                }
            }
            std::vector<size_t> mortos;
            for (size_t i = 0; i < (fds.size() - 1) / 2; ++i) {
                bool vivo = true;
                for (int lado = 0; lado < 2 && vivo; ++lado) {
                    const pollfd& f = fds[1 + 2 * i + size_t(lado)];
                    if (!(f.revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    const int de = lado == 0 ? pares_[i].cliente : pares_[i].servidor;
                    const int para = lado == 0 ? pares_[i].servidor : pares_[i].cliente;
                    const ssize_t n = ::recv(de, buf.data(), buf.size(), 0);
                    vivo = n > 0 && ::send(para, buf.data(), size_t(n), MSG_NOSIGNAL) == n;
                }
                if (!vivo)
                    mortos.push_back(i);
            }
            for (auto it = mortos.rbegin(); it != mortos.rend(); ++it) {
                ::close(pares_[*it].cliente);
                ::close(pares_[*it].servidor);
                pares_.erase(pares_.begin() + long(*it));
            }
        }
    }

    int destino_;
    int ouvinte_ = -1;
    int porta_ = 0;
    std::vector<Par> pares_;
    std::atomic<bool> reter_{false};
    std::atomic<bool> parar_{false};
    std::thread trabalho_;
};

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
            retido = std::make_unique<RetornoRetido>(p.porta);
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
    std::unique_ptr<RetornoRetido> retido;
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
