// Two terminals racing for one cash account, each on its own connection to the loopback server.
#include "CaixaDeTeste.h"

#include "register/cash/uAberturaDoCaixa.h"

using namespace kalvo;
using teste::CaixaNoBanco;

namespace {

class CaixaNoServidor : public CaixaNoBanco {
protected:
    void SetUp() override
    {
        KALVO_EXIGE_SERVIDOR();
        CaixaNoBanco::SetUp();
        // The other terminal: a module of its own on the same store, logged in as the supervisor.
        outro = std::make_unique<TDados>(ganchos());
        outro->DataModuleCreate();
        ASSERT_TRUE(outro->Conexao().conectado());
        outro->idEmpresa = 1;
        outro->idUsuario = 11;
    }
    void TearDown() override
    {
        Dados = nullptr;
        outro.reset();
        CaixaNoBanco::TearDown();
    }
    void abrirModulo() override
    {
        const db::ParametrosConexao p = teste::ServidorDeTeste::parametros(banco->caminho());
        abrir(QStringLiteral("[BD]\r\nIP=127.0.0.1\r\nPORT=%1\r\nPath=%2\r\nUSER=%3\r\nPASS=%4\r\n")
                  .arg(p.porta)
                  .arg(p.banco, p.usuario, p.senha),
              &p);
    }
    // Runs on the given terminal's module.
    template <class F>
    auto em(TDados& terminal, F f)
    {
        Dados = &terminal;
        struct Voltar {
            TDados* d;
            ~Voltar() { Dados = d; }
        } voltar{dados.get()};
        return f();
    }
    bool naLista(TDados& terminal, int conta)
    {
        return em(terminal, [&] {
            for (const auto& c : ContasLivres())
                if (c.Codigo == conta)
                    return true;
            return false;
        });
    }
    std::unique_ptr<TDados> outro;
};

// Both terminals listed the free accounts; whichever clicks second loses the account.
TEST_F(CaixaNoServidor, QuemChegaDepoisPerdeAConta)
{
    for (bool esteAntes : {true, false}) {
        SCOPED_TRACE(esteAntes ? "this terminal first" : "the other first");
        exec(QStringLiteral("update CONTAS set SITUACAO = 'F', LOTE = 0, ID_USUARIO = null, DATA_ABERTURA = null"));
        exec(QStringLiteral("delete from CONTAS_MOVIMENTO"));
        dados->idCaixa = outro->idCaixa = 0;
        TDados& primeiro = esteAntes ? *dados : *outro;
        TDados& segundo = esteAntes ? *outro : *dados;
        const auto listaDoPrimeiro = em(primeiro, [] { return ContasLivres(); });
        const auto listaDoSegundo = em(segundo, [] { return ContasLivres(); });
        EXPECT_FALSE(em(primeiro, [&] { return AbrirCaixaDoOperador(2, QStringLiteral("0"), listaDoPrimeiro); }));
        const auto r = em(segundo, [&] { return AbrirCaixaDoOperador(2, QStringLiteral("0"), listaDoSegundo); });
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Texto, QStringLiteral("Este caixa NAO esta mais disponivel (acabou de ser aberto em outro "
                                           "terminal).\r\nEscolha outro caixa."));
        EXPECT_TRUE(r->RecarregarLista);
        EXPECT_FALSE(naLista(segundo, 2));
        EXPECT_EQ(inteiro(QStringLiteral("select ID_USUARIO from CONTAS where CODIGO = 2")), primeiro.idUsuario);
        EXPECT_EQ(inteiro(QStringLiteral("select count(*) from CONTAS_MOVIMENTO")), 1) << "only the winner's movement";
        EXPECT_EQ(segundo.idCaixa, 0);
    }
}

// The other terminal's opening still holds the row, uncommitted, when this one writes: a lock
// conflict on the server, given as the same refusal.
TEST_F(CaixaNoServidor, AberturaDoOutroAindaSemCommit)
{
    const auto lista = ContasLivres();
    db::Transacao outra(outro->Conexao(), db::OpcoesTransacao::Gravacao());
    outra.iniciar();
    db::Consulta u(outra, QStringLiteral("update CONTAS set SITUACAO = 'A', LOTE = 998, ID_USUARIO = 11 "
                                         "where CODIGO = 2 and (SITUACAO is null or SITUACAO = 'F')"));
    u.executar();
    ASSERT_EQ(u.linhasAfetadas(), 1);
    const auto r = AbrirCaixaDoOperador(2, QStringLiteral("0"), lista);
    outra.commit();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->Texto.startsWith(QStringLiteral("Este caixa NAO esta mais disponivel")));
    EXPECT_FALSE(naLista(*dados, 2));
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 0);
    EXPECT_EQ(inteiro(QStringLiteral("select LOTE from CONTAS where CODIGO = 2")), 998);
    // the refused terminal goes on with another account
    EXPECT_FALSE(AbrirCaixaDoOperador(5, QStringLiteral("0"), ContasLivres()));
    EXPECT_EQ(Dados->idCaixa, 5);
}

} // namespace
