/*
 * Checks the reversal of a receipt taken on a receivable title, first the rule that picks the
 * title's new status and then the whole operation over a test database. The database tests insert
 * a title, take receipts through TBaixaReceber, and pass the key returned by Gravar to
 * EstornarRecebimentoReceber or ConferirEstornoReceber. Results are read back from the tables:
 * status, balance and date from CRECEBER, counts of receipts from CRRECEBIMENTO and of cash lines
 * from CAIXA. The global Dados points at the fixture's own data module between SetUp and TearDown.
 */
#include "GravacaoDeTeste.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "people/uBaixaReceber.h"
#include "people/uEstornoReceber.h"
#include "platform/db/Conexao.h"

#include <gtest/gtest.h>
#include <ostream>

namespace kalvo {
// GoogleTest finds this by argument-dependent lookup, which is why it sits in kalvo and not in the
// anonymous namespace below. A failed comparison then shows the amount in readable form.
void PrintTo(const Currency& c, std::ostream* os)
{
    *os << c.ToString(4, false).toStdString();
}
} // namespace kalvo

using namespace kalvo;

namespace {

// Amounts are written as decimal text so that no expected value passes through a binary double.
Currency V(const char* t)
{
    return Currency::FromString(QString::fromLatin1(t));
}

// The received amount is looked at before the remaining one: with both at zero the answer is 'A',
// not 'T', even though nothing is left to pay.
TEST(SituacaoAposEstorno, PeloQueRestaRecebido)
{
    struct Caso {
        char atual;
        const char *recebido, *restante;
        char esperada;
    };
    const Caso casos[] = {
        {'T', "0", "100", 'A'}, // the only receipt gone
        {'T', "40", "60", 'P'}, // one of two gone
        {'P', "0", "0", 'A'},   // nothing received, whatever a discount left
        {'T', "100", "0", 'T'}, // what remains still settles it
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.recebido);
        EXPECT_EQ(SituacaoAposEstorno(QChar(c.atual), V(c.recebido), V(c.restante)), QChar(c.esperada));
    }
}

// Receipts are taken by the settlement itself, so the reversal meets the cash lines as the
// settlement writes them. Company 1, customer 7, payment forms 1 (cash) and 2 (card 2.5 %).
class EstornoReceber : public teste::GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        // Daily interest and grace are zero, so the balances expected below follow from the title,
        // receipts and discount alone. Plan 8 is the one set for the card fee.
        exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, ID_CAIXA_GERAL, ID_PLANO_TAXA_CARTAO, JUROS_DIA, "
                            "CARENCIA_JUROS) values (1, 'LOJA', 1, 8, 0, 0)"));
        exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO) values (7, 'MARIA')"));
        exec(QStringLiteral(
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, TAXA) values (1, 'DINHEIRO', 'D', 0)"));
        exec(QStringLiteral(
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, TAXA) values (2, 'CARTAO', 'C', 2.5)"));
        // Dados only borrows the module; the fixture's smart pointer keeps ownership.
        Dados = dados.get();
        dados->idEmpresa = 1;
        dados->idUsuario = 5;
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so the global is not left pointing at the
        // fixture's module.
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    // Inserts an open title due today. The second argument fills both VALOR and VL_RESTANTE, so
    // the balance starts equal to the value; the code also makes the document number, so title 11
    // is 'D11'.
    void titulo(qint64 codigo, const char* valor)
    {
        exec(QStringLiteral("insert into CRECEBER (CODIGO, FKEMPRESA, FKCLIENTE, DOC, DATA, DTVENCIMENTO, VALOR, "
                            "VL_RESTANTE, SITUACAO, FLAG) values (%1, 1, 7, 'D%1', current_date, current_date, %2, %2, "
                            "'A', 'N')")
                 .arg(codigo)
                 .arg(QString::fromLatin1(valor)));
    }
    // Takes a receipt by the same path as the application: AbrirTitulo first, then the fields,
    // then Gravar, whose result is the receipt key that the reversal needs. With form 1 a receipt
    // leaves one cash line; with form 2 it leaves two, the second being the fee.
    qint64 receber(qint64 codigo, const char* valor, int diasAtras = 0, int forma = 1)
    {
        TBaixaReceber b(*dados);
        b.AbrirTitulo(codigo);
        b.Recebimento().fkPlano = 3;
        b.Recebimento().fkFormaPgto = forma;
        b.Recebimento().data = QDate::currentDate().addDays(-diasAtras);
        b.Recebimento().valorRecebido = V(valor);
        return b.Gravar();
    }
    // In CAIXA the column FKRECEBER holds the key of the receipt, so this must be given what
    // receber() returned and not the title's code.
    int linhasDeCaixa(qint64 recebimento)
    {
        return int(
            ler(QStringLiteral("select count(*) from CAIXA where FKRECEBER = %1").arg(recebimento)).comoInteiro());
    }
    // Here the column of the same name, FKRECEBER, holds the title's code, unlike in CAIXA.
    int recebimentos(qint64 titulo)
    {
        return int(
            ler(QStringLiteral("select count(*) from CRRECEBIMENTO where FKRECEBER = %1").arg(titulo)).comoInteiro());
    }
    // The column name is pasted into the SQL, since an identifier cannot be a bound parameter. The
    // result stays a Valor so that a test can ask for null as well as for a text, amount or date.
    db::Valor coluna(const char* nome, qint64 titulo)
    {
        return ler(QStringLiteral("select %1 from CRECEBER where CODIGO = %2").arg(QLatin1String(nome)).arg(titulo));
    }
};

// The return takes 30 off the title of 100, so a receipt of 70 settles it. After the reversal the
// discount of 30 must survive: the balance goes back to 70, not 100, with nothing received and no
// receipt date.
TEST_F(EstornoReceber, UnicoRecebimentoVoltaAAbertoComOAbatimentoESemCaixa)
{
    titulo(1, "100");
    exec(QStringLiteral("insert into DEVOLUCAO_MASTER (CODIGO, SITUACAO) values (1, 'F')"));
    exec(QStringLiteral("insert into DEVOLUCAO_ABATIMENTO (CODIGO, ORIGEM, FK_DEVOLUCAO, FK_TITULO, VALOR) values "
                        "(1, 'V', 1, 1, 30)"));
    // On a card, so the fee line must go as well.
    const qint64 r = receber(1, "70", 0, 2);
    // These two stop the test if the settlement did not do its part; without them, finding no cash
    // lines at the end would prove nothing.
    ASSERT_EQ(coluna("SITUACAO", 1).comoTexto(), QStringLiteral("T"));
    ASSERT_EQ(linhasDeCaixa(r), 2);

    const TTituloEstornado e = EstornarRecebimentoReceber(*dados, 1, r);
    EXPECT_EQ(e.totais.situacao, QChar(u'A'));
    EXPECT_EQ(coluna("SITUACAO", 1).comoTexto(), QStringLiteral("A"));
    EXPECT_EQ(coluna("VL_RESTANTE", 1).comoMoeda(), V("70"));
    EXPECT_EQ(coluna("DESCONTO", 1).comoMoeda(), V("30"));
    EXPECT_EQ(coluna("VRECEBIDO", 1).comoMoeda(), Currency());
    EXPECT_TRUE(coluna("DATA_RECEBIMENTO", 1).nulo());
    EXPECT_EQ(recebimentos(1), 0);
    EXPECT_EQ(linhasDeCaixa(r), 0);
}

TEST_F(EstornoReceber, UmDeVariosDeixaParcialComADataDoUltimoQueResta)
{
    // Receipts of 20, 30 and 50 taken 9, 5 and 2 days ago settle a title of 100.
    struct Caso {
        int estornado;
        const char* restante;
        int diasDoUltimo;
    };
    const Caso casos[] = {
        {2, "50", 5}, // the latest goes: the one before it dates the title
        {0, "20", 2}, // the oldest goes: the latest still dates it
    };
    qint64 codigo = 10;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.estornado);
        // A new title for each case, 11 and then 12, keeps the receipts of one case out of the
        // sums of the other.
        ++codigo;
        titulo(codigo, "100");
        // A braced list is evaluated from left to right, so the receipts are taken in this order
        // and r[i] matches the index in estornado.
        std::vector<qint64> r = {receber(codigo, "20", 9), receber(codigo, "30", 5), receber(codigo, "50", 2)};
        ASSERT_EQ(coluna("SITUACAO", codigo).comoTexto(), QStringLiteral("T"));
        EstornarRecebimentoReceber(*dados, codigo, r[size_t(c.estornado)]);
        EXPECT_EQ(coluna("SITUACAO", codigo).comoTexto(), QStringLiteral("P"));
        EXPECT_EQ(coluna("VL_RESTANTE", codigo).comoMoeda(), V(c.restante));
        EXPECT_EQ(coluna("DATA_RECEBIMENTO", codigo).comoData(), QDate::currentDate().addDays(-c.diasDoUltimo));
        EXPECT_EQ(recebimentos(codigo), 2);
        // The reversal must remove the cash line of its own receipt and leave the other two, which
        // have one line each because they were paid in form 1.
        for (size_t i = 0; i < r.size(); ++i)
            EXPECT_EQ(linhasDeCaixa(r[i]), int(i) == c.estornado ? 0 : 1) << i;
    }
}

// The reversal is all or nothing: when the update of the title fails, the receipt and both of its
// cash lines must still be there.
TEST_F(EstornoReceber, FalhaNaAtualizacaoDoTituloDeixaTudo)
{
    titulo(1, "100");
    const qint64 r = receber(1, "100", 0, 2);
    // Created after the receipt is taken, because the settlement also changes SITUACAO and would
    // be stopped by the trigger. The exception has to exist before the trigger that names it.
    exec(QStringLiteral("create exception EX_TESTE 'falha de teste'"));
    exec(QStringLiteral("create trigger TR_FALHA for CRECEBER before update as begin "
                        "if (new.SITUACAO <> old.SITUACAO) then exception EX_TESTE; end"));
    EXPECT_ANY_THROW(EstornarRecebimentoReceber(*dados, 1, r));
    EXPECT_EQ(recebimentos(1), 1);
    EXPECT_EQ(linhasDeCaixa(r), 2);
    EXPECT_EQ(coluna("SITUACAO", 1).comoTexto(), QStringLiteral("T"));
    EXPECT_EQ(coluna("VRECEBIDO", 1).comoMoeda(), V("100"));
}

TEST_F(EstornoReceber, RecebimentoSumidoNaoEstornaNada)
{
    titulo(1, "100");
    // A partial receipt leaves the title at 'P', so an unwanted recomputation or removal would
    // show in the checks below.
    const qint64 r = receber(1, "40");
    // Another terminal reversed it first: nothing is recomputed behind the operator's back.
    EXPECT_ANY_THROW(EstornarRecebimentoReceber(*dados, 1, r + 100));
    EXPECT_EQ(coluna("SITUACAO", 1).comoTexto(), QStringLiteral("P"));
    EXPECT_EQ(recebimentos(1), 1);
    // The check made beforehand reports the missing receipt as a refusal to show the operator,
    // while the reversal itself throws.
    const auto recusa = ConferirEstornoReceber(*dados, r + 100);
    ASSERT_TRUE(recusa.has_value());
    EXPECT_TRUE(recusa->texto.startsWith(QStringLiteral("O recebimento %1 não foi encontrado.").arg(r + 100)));
}

// With vLancamentoCaixa on, a receipt can be reversed only under the lot that took it: one from
// lot 3 is refused under lot 4, and one taken outside the cash desk is refused under lot 3. With
// it off, the lot is not compared.
TEST_F(EstornoReceber, SoOLoteQueRecebeuEstornaNoCaixa)
{
    titulo(1, "100");
    dados->vLancamentoCaixa = true;
    dados->vidLote = 3;
    const qint64 doLote3 = receber(1, "10");
    // vidLote still holds 3 here. The later refusal under lot 3 shows that this flag, and not the
    // number left behind, decides whether the receipt belongs to the lot.
    dados->vLancamentoCaixa = false;
    const qint64 foraDoCaixa = receber(1, "10");
    struct Caso {
        qint64 recebimento;
        bool caixa;
        int lote;
        bool recusa;
    };
    const Caso casos[] = {
        {doLote3, true, 3, false},
        {doLote3, true, 4, true},
        {foraDoCaixa, true, 3, true},
        {doLote3, false, 0, false}, // the back office reverses any
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.recebimento << " lote " << c.lote);
        dados->vLancamentoCaixa = c.caixa;
        dados->vidLote = c.lote;
        const auto recusa = ConferirEstornoReceber(*dados, c.recebimento);
        EXPECT_EQ(recusa.has_value(), c.recusa);
        if (recusa) {
            EXPECT_EQ(recusa->titulo, QStringLiteral("Atenção"));
            EXPECT_EQ(recusa->texto, QStringLiteral("Recebimento não foi feita por este caixa!"));
        }
    }
}

} // namespace
