/*
 * Checks how one card payment becomes rows of the cash book, CAIXA: an income row per instalment
 * and, when there is a rate, a fee row after each. The tests fill a TCartaoNoCaixa, pass it to
 * LancarCartaoNoCaixa with the module, and read the rows of sale 10 back over a separate
 * connection, so only committed rows count. Besides dates, cents and accounts, they hold the write
 * to two rules: a payment's rows go in together or not at all, and a code taken by another
 * terminal leads to a new attempt.
 */
#include "GravacaoDeTeste.h"
#include "checkout/uFinanceiroCartao.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QDate>
#include <QThread>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>

namespace kalvo {
// Must live in the namespace of Currency, where GoogleTest looks it up by argument type. Four
// decimals let a failure show differences smaller than a cent.
void PrintTo(const Currency& c, std::ostream* os) { *os << c.ToString(4, false).toStdString(); }
} // namespace kalvo

using namespace kalvo;

namespace {

Currency V(const char* t) { return Currency::FromString(QString::fromLatin1(t)); }

// The company with its plans and general cash account; the card rows of sale 10.
class CartaoNoCaixa : public teste::GravacaoNoBanco {
protected:
    // The module is opened before the company row exists, so qryEmpresa is closed and opened again
    // to load it; without that the accounts and plans would be missing.
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        Dados = dados.get();
        dados->idUsuario = 3;
        exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, UF, ID_CAIXA_GERAL, ID_PLANO_VENDA, ID_PLANO_TAXA_CARTAO) "
                            "values (1, 'LOJA', 'SP', 11, 2, 8)"));
        dados->qryEmpresa().fechar();
        dados->qryEmpresa().abrir();
    }
    void TearDown() override
    {
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    struct Linha {
        QDate emissao;
        Currency entrada, saida;
        QString tipo, historico, ecartao;
        int conta, plano;
        // Kept as a QVariant because the tests must tell null from a number.
        QVariant cartao;
        int fpg, usuario;
    };
    std::vector<Linha> linhas10()
    {
        db::Transacao t(direto, db::OpcoesTransacao::Leitura());
        db::Consulta q(t, QStringLiteral("select EMISSAO, ENTRADA, SAIDA, TIPO_MOVIMENTO, HISTORICO, ECARTAO, FKCONTA, "
                                         "FKPLANO, FK_CARTAO, FPG, ID_USUARIO from CAIXA where FKVENDA = 10 order by CODIGO"));
        q.executar();
        std::vector<Linha> r;
        for (; !q.eof(); q.proximo())
            r.push_back({q.campo(0).comoData(), q.campo(1).comoMoeda(), q.campo(2).comoMoeda(), q.campo(3).comoTexto(),
                         q.campo(4).comoTexto(), q.campo(5).comoTexto(), int(q.campo(6).comoInteiro()),
                         int(q.campo(7).comoInteiro()), q.campo(8).comoVariant(), int(q.campo(9).comoInteiro()),
                         int(q.campo(10).comoInteiro())});
        return r;
    }
};

TEST_F(CartaoNoCaixa, CreditoEmTresComTaxa)
{
    TCartaoNoCaixa l;
    l.Venda = 10;
    l.Forma = 2;
    l.DescricaoForma = QStringLiteral(" VISA CREDITO ");
    l.Valor = V("100");
    l.Parcelas = 3;
    l.Intervalo = 30;
    l.Taxa = 2.5;
    l.ContaDestino = 0; // none: the general cash account
    LancarCartaoNoCaixa(*dados, l);
    const auto r = linhas10();
    ASSERT_EQ(r.size(), 6u);
    const QDate hoje = QDate::currentDate();
    const struct { int dias; const char* entrada; const char* saida; const char* tipo; } esperado[] = {
        {30, "33,33", "0", "CC"}, {30, "0", "0,83", "TC"}, {60, "33,33", "0", "CC"},
        {60, "0", "0,83", "TC"}, {90, "33,34", "0", "CC"}, {90, "0", "0,84", "TC"},
    };
    for (size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        // Rows come in code order, income then fee, so the odd positions are fees.
        const bool taxa = i % 2 == 1;
        EXPECT_EQ(r[i].emissao, hoje.addDays(esperado[i].dias));
        EXPECT_EQ(r[i].entrada, V(esperado[i].entrada));
        EXPECT_EQ(r[i].saida, V(esperado[i].saida));
        EXPECT_EQ(r[i].tipo, QLatin1String(esperado[i].tipo));
        EXPECT_EQ(r[i].historico, taxa ? QStringLiteral("VENDA Nº10 - TAXA CARTÃO") : QStringLiteral("VENDA Nº10 - VISA CREDITO"));
        EXPECT_EQ(r[i].ecartao, u"C");
        EXPECT_EQ(r[i].conta, 11);
        EXPECT_EQ(r[i].plano, taxa ? 8 : 2);
        EXPECT_EQ(r[i].cartao.isNull(), taxa); // the form only on the instalment
        EXPECT_EQ(r[i].fpg, 2);
        EXPECT_EQ(r[i].usuario, 3);
    }
}

// Unlike credit instalments, both debit halves fall on the same day, set by Dias. With no
// description given, the history uses a standard text, and with no rate there are no fee rows.
TEST_F(CartaoNoCaixa, DebitoNoPrazoDaFormaSemTaxa)
{
    TCartaoNoCaixa l;
    l.Venda = 10;
    l.Forma = 3;
    l.Valor = V("50");
    l.Credito = false;
    l.Parcelas = 2;
    l.Dias = 2;
    l.ContaDestino = 0; // a debit keeps the form's account, even none
    LancarCartaoNoCaixa(*dados, l);
    const auto r = linhas10();
    ASSERT_EQ(r.size(), 2u);
    for (const auto& x : r) {
        EXPECT_EQ(x.emissao, QDate::currentDate().addDays(2));
        EXPECT_EQ(x.entrada, V("25"));
        EXPECT_EQ(x.tipo, u"CD");
        EXPECT_EQ(x.historico, QStringLiteral("VENDA Nº10 - CARTÃO DE DÉBITO"));
        EXPECT_EQ(x.ecartao, u"D");
        EXPECT_EQ(x.conta, 0);
        EXPECT_TRUE(x.cartao.isNull());
    }
}

// A failure on a later row leaves none of the line's rows behind.
TEST_F(CartaoNoCaixa, FalhaNoMeioNaoDeixaLinhas)
{
    // The trigger rejects fee rows only, so the failure comes after the first income row was
    // already inserted.
    exec(QStringLiteral("create exception EX_TESTE 'falha de teste'"));
    exec(QStringLiteral("create trigger TR_TESTE for CAIXA before insert as begin "
                        "if (new.TIPO_MOVIMENTO = 'TC') then exception EX_TESTE; end"));
    TCartaoNoCaixa l;
    l.Venda = 10;
    l.Forma = 2;
    l.Valor = V("100");
    l.Parcelas = 2;
    l.Intervalo = 30;
    l.Taxa = 1;
    EXPECT_ANY_THROW(LancarCartaoNoCaixa(*dados, l));
    // Commits whatever might still be pending, so a row that was not rolled back would become
    // visible to the read below.
    dados->ComitarConexao();
    EXPECT_TRUE(linhas10().empty());
}

// Another terminal took the next cash-book code and commits while this one waits on it: the
// line's rows are drawn again above it, none lost.
TEST_F(CartaoNoCaixa, CodigoTomadoPorOutroTerminal)
{
    // Holds code 1 in an open transaction: the other insert of that code has to wait, and fails on
    // the duplicate key once this one commits.
    db::Transacao outro(direto, db::OpcoesTransacao::Gravacao());
    outro.iniciar();
    {
        db::Consulta i(outro, QStringLiteral("insert into CAIXA (CODIGO, FKVENDA, ENTRADA) values (1, 99, 5)"));
        i.executar();
    }
    TCartaoNoCaixa l;
    l.Venda = 10;
    l.Forma = 3;
    l.Valor = V("50");
    l.Credito = false;
    l.Parcelas = 2;
    // An exception leaving a thread's function would end the whole test program, so it is kept as
    // text and read only after join().
    QString falha;
    std::thread este([&] {
        try {
            LancarCartaoNoCaixa(*dados, l);
        } catch (const std::exception& e) {
            falha = QString::fromUtf8(e.what());
        }
    });
    QThread::msleep(300); // lets this terminal reach the taken code; the outcome is the same either way
    outro.commit();
    este.join();
    EXPECT_TRUE(falha.isEmpty()) << falha.toStdString();
    EXPECT_EQ(linhas10().size(), 2u);
    // Both rows were numbered again above the taken 1, so the lowest is 2.
    EXPECT_EQ(ler(QStringLiteral("select min(CODIGO) from CAIXA where FKVENDA = 10")).comoInteiro(), 2);
    EXPECT_EQ(ler(QStringLiteral("select FKVENDA from CAIXA where CODIGO = 1")).comoInteiro(), 99);
    EXPECT_EQ(log(QStringLiteral("codigo tomado por outro terminal: nova tentativa"), QStringLiteral("Fechamento")), 1);
}

} // namespace
