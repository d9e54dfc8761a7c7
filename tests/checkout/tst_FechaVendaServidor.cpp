// The payment lines' write whose commit gets no answer, for real: a relay swallows the commit
// and resets the server's side, or holds only the server's answers. Either way the sale ends
// with one line per payment form.

#include "FechaVendaDeTeste.h"
#include "GravacaoDeTeste.h"
#include "RetornoRetido.h"
#include "RetransmissorTcp.h"
#include "ServidorPrivado.h"

#include <chrono>
#include <future>
#include <thread>

using namespace kalvo;
using namespace std::chrono_literals;
using L = teste::LojaDoFechamento;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

class LinhasSemRespostaNoCommit : public teste::GravacaoNoBanco {
protected:
    void SetUp() override
    {
        KALVO_EXIGE_SERVIDOR_PRIVADO();
        GravacaoNoBanco::SetUp();
        servidor = std::make_unique<teste::ServidorPrivado>();
        const db::ParametrosConexao p = servidor->parametros(banco->caminho());
        int porta = 0;
        if (RetemAResposta()) {
            retido = std::make_unique<teste::RetornoRetido>(p.porta);
            porta = retido->porta();
        } else {
            rele = std::make_unique<teste::RetransmissorTcp>(QStringLiteral("127.0.0.1"), p.porta);
            porta = rele->porta();
        }
        TDados& d = abrir(QStringLiteral("[BD]\r\nIP=127.0.0.1\r\nPORT=%1\r\nPath=%2\r\nUSER=%3\r\nPASS=%4\r\n")
                              .arg(porta)
                              .arg(p.banco, p.usuario, p.senha),
                          &p);
        Dados = &d;
        L::Semear(direto);
        d.idEmpresa = 1;
        d.idCaixa = L::kCaixa;
        d.Lote = L::kLote;
        d.idUsuario = L::kUsuario;
        d.TerminalCaixa = true;
        fv = std::make_unique<TFechaVenda>(tela, L::kVenda);
    }
    void TearDown() override
    {
        if (corte.valid())
            corte.wait();
        fv.reset();
        GravacaoNoBanco::TearDown();
        Dados = nullptr;
        rele.reset();
        retido.reset();
        servidor.reset();
    }
    virtual bool RetemAResposta() const { return false; }
    // The first commit of the lines is swallowed (or its answer held).
    void engolirOProximoCommit()
    {
        fv->depoisDasLinhas = [this] {
            if (armado)
                return;
            armado = true;
            const db::CanceladorConexao c = dados->Conexao().cancelador();
            if (retido) {
                retido->reter();
                corte = std::async(std::launch::async, [c] {
                    std::this_thread::sleep_for(700ms);
                    c.cancelar(db::ModoCancelamento::Abortar);
                });
                return;
            }
            rele->silenciar();
            corte = std::async(std::launch::async, [this, c] {
                std::this_thread::sleep_for(500ms);
                c.cancelar(db::ModoCancelamento::Abortar);
                rele->recusar();
                rele->encaminhar();
            });
        };
    }
    qint64 LinhasPorForma()
    {
        return ler(T("select max(n) from (select count(*) n from VENDAS_FPG where VENDAS_MASTER = 10 group by ID_FORMA)"))
            .comoInteiro();
    }

    std::unique_ptr<teste::ServidorPrivado> servidor;
    std::unique_ptr<teste::RetransmissorTcp> rele;
    std::unique_ptr<teste::RetornoRetido> retido;
    std::future<void> corte;
    teste::TelaDePagamentoDeTeste tela;
    std::unique_ptr<TFechaVenda> fv;
    bool armado = false;
};

TEST_F(LinhasSemRespostaNoCommit, PerdidoERefeitoUmaVez)
{
    engolirOProximoCommit();
    fv->CadastraFPG();
    EXPECT_EQ(linhas(T("VENDAS_FPG")), 5);
    EXPECT_EQ(LinhasPorForma(), 1);
    EXPECT_EQ(log(T("commit perdido: gravacao atomica refeita")), 1);
    EXPECT_EQ(log(T("linhas de pagamento gravadas"), T("Fechamento")), 1);
}

class LinhasComRespostaRetida : public LinhasSemRespostaNoCommit {
protected:
    bool RetemAResposta() const override { return true; }
};

TEST_F(LinhasComRespostaRetida, GuardadoPeloServidorNaoERefeito)
{
    engolirOProximoCommit();
    fv->CadastraFPG();
    EXPECT_EQ(linhas(T("VENDAS_FPG")), 5);
    EXPECT_EQ(LinhasPorForma(), 1);
    EXPECT_EQ(log(T("commit sem resposta: o servidor ficou com a gravacao")), 1);
    EXPECT_EQ(log(T("commit perdido: gravacao atomica refeita")), 0);
}

} // namespace
