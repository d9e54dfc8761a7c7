// The record and rows of the sale's NFC-e whose commit gets no answer, for real on a private
// server: frozen while it holds the commit, a relay that swallows it, one that holds only the
// server's answer, or one that hands the commit over only while the check already reads.
// Whatever the server did, the sale has one record, under one number, with exactly its rows; a
// reused record with as many stale rows as new ones is not taken for kept.

#include "GravacaoPeloRele.h"
#include "LojaDaNFCe.h"
#include "checkout/nfce/uPreparaNFCe.h"

#include <chrono>
#include <future>
#include <thread>

using namespace kalvo;
using namespace std::chrono_literals;
using teste::M;
using teste::T;

namespace {

enum class Corte { Congelado, Engolido, Retido, Atrasado };
enum class Gravacao { Registro = 1, Linhas = 2 };

struct Caso {
    const char* nome;
    Gravacao alvo;
    bool reaproveitado; // a refused earlier attempt left the record and its rows
    Corte corte;
};

class NFCeSemRespostaNoCommit : public teste::GravacaoPeloRele, public ::testing::WithParamInterface<Caso> {
protected:
    bool RetemAResposta() const override
    {
        return GetParam().corte == Corte::Retido || GetParam().corte == Corte::Atrasado;
    }
    void SetUp() override
    {
        KALVO_EXIGE_SERVIDOR_PRIVADO();
        GravacaoNoBanco::SetUp();
        TDados& d = AbrirPeloRele();
        d.Conexao().antesDeAnexar = [this](const db::ParametrosConexao&) {
            if (corte.valid())
                corte.wait();
        };
        teste::LojaDaNFCe::PovoarLoja([this](const QString& sql) { exec(sql); });
        // Two lines, so that a lost rewrite leaves as many rows as the new one writes.
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, "
               "ACRESCIMO, TOTAL) values (1, 10, 1, 1, 2, 5, 10, 0, 0, 10)"));
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, "
               "ACRESCIMO, TOTAL) values (2, 10, 2, 5, 1, 4, 4, 0, 0, 4)"));
        exec(T("update VENDAS_MASTER set SUBTOTAL = 14, TOTAL = 14 where CODIGO = 10"));
        d.idEmpresa = 1;
        d.idCaixa = 4;
        d.idUsuario = 3;
        d.TerminalCaixa = true;
    }
    void TearDown() override { FecharPeloRele(); }

    // The cut falls on the chosen write, just before its commit.
    void Cortar()
    {
        if (GetParam().corte == Corte::Atrasado) {
            AtrasarOCommit();
            return;
        }
        if (GetParam().corte != Corte::Congelado) {
            CortarOCommit();
            return;
        }
        const db::CanceladorConexao c = dados->Conexao().cancelador();
        servidor->congelar();
        corte = std::async(std::launch::async, [this, c] {
            std::this_thread::sleep_for(700ms);
            c.cancelar(db::ModoCancelamento::Abortar);
            std::this_thread::sleep_for(300ms);
            servidor->descongelar();
        });
    }
    qint64 Preparar(bool cortar)
    {
        int escrita = 0;
        return PrepararNFCe(10, [&] {
            if (cortar && ++escrita == int(GetParam().alvo))
                Cortar();
        });
    }
    qint64 Contar(const QString& sql) { return ler(sql).comoInteiro(); }
};

TEST_P(NFCeSemRespostaNoCommit, NemDuasNotasNemNotaPerdida)
{
    const Caso& c = GetParam();
    qint64 velhas = 0;
    if (c.reaproveitado) {
        Preparar(false);
        velhas = Contar(T("select max(d.CODIGO) from NFCE_DETALHE d join NFCE_MASTER m on m.CODIGO = d.FKVENDA "
                          "where m.FK_VENDA = 10"));
        exec(T("update NFCE_MASTER set SITUACAO = 'R', TOTAL = 0 where FK_VENDA = 10"));
    }
    const qint64 registro = Preparar(true);

    EXPECT_EQ(Contar(T("select count(*) from NFCE_MASTER where FK_VENDA = 10")), 1);
    EXPECT_EQ(Contar(T("select CODIGO from NFCE_MASTER where FK_VENDA = 10")), registro);
    EXPECT_EQ(Contar(T("select NUMERO from NFCE_MASTER where FK_VENDA = 10")), 42);
    EXPECT_EQ(Contar(T("select ULTIMO_NUMERO from CONTADOR_FISCAL where MODELO = '65'")), 42);
    EXPECT_EQ(ler(T("select SITUACAO from NFCE_MASTER where FK_VENDA = 10")).comoTexto().trimmed(), T("O"));
    EXPECT_EQ(ler(T("select TOTAL from NFCE_MASTER where FK_VENDA = 10")).comoMoeda(), M("14,00"));
    // Exactly this attempt's rows, none left by the earlier one.
    EXPECT_EQ(Contar(T("select count(*) from NFCE_DETALHE where FKVENDA = %1").arg(registro)), 2);
    EXPECT_EQ(Contar(T("select count(*) from NFCE_DETALHE where FKVENDA = %1 and CODIGO <= %2").arg(registro).arg(velhas)),
              0);
    EXPECT_EQ(linhas(T("NFCE_DETALHE")), 2);

    const int ficou = log(T("commit sem resposta: o servidor ficou com a gravacao"));
    const int refeita = log(T("commit perdido: gravacao atomica refeita"));
    switch (c.corte) {
    case Corte::Engolido:
        EXPECT_EQ(ficou, 0);
        EXPECT_EQ(refeita, 1);
        break;
    case Corte::Retido:
    case Corte::Atrasado: // the check waited for the commit still under way
        EXPECT_EQ(ficou, 1);
        EXPECT_EQ(refeita, 0);
        break;
    case Corte::Congelado: // whichever way the woken server went, decided once
        EXPECT_EQ(ficou + refeita, 1);
        break;
    }
    EXPECT_EQ(log(T("commit perdido: nada gravado")), 0);
}

const Caso kCasos[] = {
    {"RegistroNovoCongelado", Gravacao::Registro, false, Corte::Congelado},
    {"LinhasNovasCongeladas", Gravacao::Linhas, false, Corte::Congelado},
    {"RegistroReaproveitadoCongelado", Gravacao::Registro, true, Corte::Congelado},
    {"LinhasReaproveitadasCongeladas", Gravacao::Linhas, true, Corte::Congelado},
    {"RegistroNovoEngolido", Gravacao::Registro, false, Corte::Engolido},
    {"LinhasNovasEngolidas", Gravacao::Linhas, false, Corte::Engolido},
    {"RegistroReaproveitadoEngolido", Gravacao::Registro, true, Corte::Engolido},
    {"LinhasReaproveitadasEngolidas", Gravacao::Linhas, true, Corte::Engolido},
    {"RegistroNovoRetido", Gravacao::Registro, false, Corte::Retido},
    {"LinhasReaproveitadasRetidas", Gravacao::Linhas, true, Corte::Retido},
    {"RegistroNovoAtrasado", Gravacao::Registro, false, Corte::Atrasado},
    {"RegistroReaproveitadoAtrasado", Gravacao::Registro, true, Corte::Atrasado},
    {"LinhasNovasAtrasadas", Gravacao::Linhas, false, Corte::Atrasado},
};

INSTANTIATE_TEST_SUITE_P(Cortes, NFCeSemRespostaNoCommit, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

} // namespace
