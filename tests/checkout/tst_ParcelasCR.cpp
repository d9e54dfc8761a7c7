#include "GravacaoDeTeste.h"
#include "checkout/uParcelasCR.h"
#include "data/module/uDados.h"
#include "data/services/uGanchosServicos.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QDate>
#include <gtest/gtest.h>
#include <ostream>

namespace kalvo {
void PrintTo(const Currency& c, std::ostream* os) { *os << c.ToString(4, false).toStdString(); }
} // namespace kalvo

using namespace kalvo;

namespace {

Currency V(const char* t) { return Currency::FromString(QString::fromLatin1(t)); }

class ParcelasCR : public teste::GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        Dados = dados.get();
        exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, UF) values (1, 'LOJA', 'SP')"));
        dados->qryEmpresa().fechar();
        dados->qryEmpresa().abrir();
        linha.Venda = 1234;
        linha.Forma = 6;
        linha.Cliente = 2;
        linha.Vendedor = 5;
        linha.Letra = u'F';
        linha.Valor = V("100");
        linha.Parcelas = 3;
        linha.Intervalo = 30;
    }
    void TearDown() override
    {
        LigacoesServicos() = {};
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    struct Parcela {
        QString doc;
        QDate vencimento;
        Currency valor, restante;
        QString tipo, cartao;
        int forma, vendedor, cliente;
    };
    std::vector<Parcela> parcelas()
    {
        db::Transacao t(direto, db::OpcoesTransacao::Leitura());
        db::Consulta q(t, QStringLiteral("select DOC, DTVENCIMENTO, VALOR, VL_RESTANTE, TIPO, CARTAO, FPG_VENDA, "
                                         "ID_VENDEDOR, FKCLIENTE from CRECEBER where FK_VENDA = 1234 order by CODIGO"));
        q.executar();
        std::vector<Parcela> r;
        for (; !q.eof(); q.proximo())
            r.push_back({q.campo(0).comoTexto(), q.campo(1).comoData(), q.campo(2).comoMoeda(), q.campo(3).comoMoeda(),
                         q.campo(4).comoTexto(), q.campo(5).comoTexto(), int(q.campo(6).comoInteiro()),
                         int(q.campo(7).comoInteiro()), int(q.campo(8).comoInteiro())});
        return r;
    }
    TParcelamentoCR linha;
};

TEST_F(ParcelasCR, TresParcelasComORestoNaPrimeira)
{
    EXPECT_TRUE(GerarParcelasCR(*dados, linha).isEmpty());
    const auto r = parcelas();
    ASSERT_EQ(r.size(), 3u);
    const QDate hoje = QDate::currentDate();
    const char* valores[] = {"33,34", "33,33", "33,33"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(r[k].doc, QStringLiteral("1234/%1").arg(k + 1));
        EXPECT_EQ(r[k].vencimento, hoje.addDays(30 * (k + 1)));
        EXPECT_EQ(r[k].valor, V(valores[k]));
        EXPECT_EQ(r[k].restante, r[k].valor);
        EXPECT_EQ(r[k].tipo, u"T");
        EXPECT_EQ(r[k].cartao, u"F");
        EXPECT_EQ(r[k].forma, 6);
        EXPECT_EQ(r[k].vendedor, 5);
        EXPECT_EQ(r[k].cliente, 2);
    }
}

// Generating again replaces the line's own rows; another form under the same letter keeps its.
TEST_F(ParcelasCR, OutraLinhaDaMesmaLetraFica)
{
    ASSERT_TRUE(GerarParcelasCR(*dados, linha).isEmpty());
    TParcelamentoCR outra = linha;
    outra.Forma = 7;
    outra.Valor = V("50");
    outra.Parcelas = 2;
    ASSERT_TRUE(GerarParcelasCR(*dados, outra).isEmpty());
    linha.Parcelas = 1;
    ASSERT_TRUE(GerarParcelasCR(*dados, linha).isEmpty());
    const auto r = parcelas();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].forma, 7);
    EXPECT_EQ(r[1].forma, 7);
    EXPECT_EQ(r[2].forma, 6);
    EXPECT_EQ(r[2].valor, V("100"));
}

TEST_F(ParcelasCR, BancoDecideAExclusao)
{
    ASSERT_TRUE(GerarParcelasCR(*dados, linha).isEmpty());
    // No billing module: deleted without asking.
    EXPECT_TRUE(ExcluirParcelasCR(*dados, linha).isEmpty());
    EXPECT_TRUE(parcelas().empty());

    ASSERT_TRUE(GerarParcelasCR(*dados, linha).isEmpty());
    std::vector<QString> pedidos;
    LigacoesServicos().BaixarBoletoDoTitulo = [&](qint64, const QString& modulo, const QString& doc, QString& motivo) {
        EXPECT_EQ(modulo, u"Fechamento");
        pedidos.push_back(doc);
        if (doc == u"parcela 1234/2") {
            motivo = QStringLiteral("banco fora do ar");
            return false;
        }
        return true;
    };
    EXPECT_EQ(ExcluirParcelasCR(*dados, linha), u"banco fora do ar");
    EXPECT_EQ(pedidos, (std::vector<QString>{QStringLiteral("parcela 1234/1"), QStringLiteral("parcela 1234/2")}));
    ASSERT_EQ(parcelas().size(), 2u); // the refused one and the one after it stay
    EXPECT_EQ(parcelas()[0].doc, u"1234/2");
    // A Gerar stopped by the refusal generates nothing.
    linha.Parcelas = 5;
    EXPECT_EQ(GerarParcelasCR(*dados, linha), u"banco fora do ar");
    EXPECT_EQ(parcelas().size(), 2u);

    // On the local copy the bank is not asked.
    modo->naCopia = true;
    pedidos.clear();
    EXPECT_TRUE(ExcluirParcelasCR(*dados, linha).isEmpty());
    EXPECT_TRUE(pedidos.empty());
    EXPECT_TRUE(parcelas().empty());
}

} // namespace
