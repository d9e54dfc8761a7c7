// The payment lines' write whose commit gets no answer, for real: a relay swallows the commit
// and resets the server's side, holds only the server's answers, or hands the commit over only
// while the check already reads. Every way the sale ends with one line per payment form.

#include "FechaVendaDeTeste.h"
#include "GravacaoPeloRele.h"

using namespace kalvo;
using L = teste::LojaDoFechamento;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

class LinhasSemRespostaNoCommit : public teste::GravacaoPeloRele {
protected:
    void SetUp() override
    {
        KALVO_EXIGE_SERVIDOR_PRIVADO();
        GravacaoNoBanco::SetUp();
        TDados& d = AbrirPeloRele();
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
        EsperarCorte();
        fv.reset();
        FecharPeloRele();
    }
    // The first commit of the lines is swallowed (or its answer held, or the commit itself).
    void engolirOProximoCommit(bool atrasar = false)
    {
        fv->depoisDasLinhas = [this, atrasar] {
            if (armado)
                return;
            armado = true;
            if (atrasar)
                AtrasarOCommit();
            else
                CortarOCommit();
        };
    }
    qint64 LinhasPorForma()
    {
        return ler(T("select max(n) from (select count(*) n from VENDAS_FPG where VENDAS_MASTER = 10 group by ID_FORMA)"))
            .comoInteiro();
    }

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

TEST_F(LinhasComRespostaRetida, CommitAindaACaminhoEsperadoPelaConferencia)
{
    engolirOProximoCommit(true);
    fv->CadastraFPG();
    EsperarCorte();
    EXPECT_EQ(linhas(T("VENDAS_FPG")), 5);
    EXPECT_EQ(LinhasPorForma(), 1);
    EXPECT_EQ(log(T("commit sem resposta: o servidor ficou com a gravacao")), 1);
    EXPECT_EQ(log(T("commit perdido: gravacao atomica refeita")), 0);
    EXPECT_EQ(log(T("linhas de pagamento gravadas"), T("Fechamento")), 1);
}

} // namespace
