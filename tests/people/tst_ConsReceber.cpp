/*
 * Checks the rules of the receivables browser in two ways. Tests on the database fixture set one
 * filter, run it through the list query and the card counters, and compare the results with plain
 * SQL or with codes worked out from how the test titles are laid out. Tests without the fixture
 * call pure functions for status text, colours, delay, markable titles and screen captions,
 * passing today's date in. The fixture keeps a single filter as shared state, so a test that loops
 * over cases has to set the fields its next case depends on. Dates that meet SQL come from the
 * database, so both sides agree on today.
 */
#include "GravacaoDeTeste.h"
#include "TitulosReceberDeTeste.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "people/uRegrasConsReceber.h"
#include "platform/db/ConsultaDados.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Amounts are written with a decimal comma, as an operator types them: "0,01" is one cent.
Currency V(const char* t)
{
    return Currency::FromString(QString::fromLatin1(t));
}

// The browser's 30 titles.
class ConsReceber : public teste::GravacaoNoBanco {
protected:
    // The base fixture must be set up and the database opened before the titles can be inserted
    // and the module's ids assigned. The filter starts at company 1, ordered by number, with no
    // customer, text or period.
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        teste::InserirTitulosDoBrowser([this](const QString& sql) { exec(sql); });
        dados->idEmpresa = 1;
        dados->idUsuario = 5;
        filtro.empresa = 1;
        filtro.idx = crNumero;
    }

    // Applies the current filter to the shared query and walks it from the first row, so the codes
    // come back in the order the screen would show. The walk leaves the cursor past the last row:
    // a test that needs a current row must locate it afterwards.
    std::vector<qint64> codigos()
    {
        auto& q = dados->Conjuntos().qryCR;
        FiltrarReceber(q, filtro);
        std::vector<qint64> r;
        for (q.primeiro(); !q.eof(); q.proximo())
            r.push_back(q.campo(QStringLiteral("CODIGO")).comoInteiro());
        return r;
    }
    // The oracle: the same card counted by a plain query of its own.
    TContadorReceber contarAParte(int cartao, const QString& onde)
    {
        // The condition comes from the same card table the counters use. A wrong condition in that
        // table would therefore go unnoticed here; what gets compared is how it is combined with
        // the filters and summed.
        const QString cond = QLatin1String(CartoesReceber()[cartao].condicao);
        const QString de =
            QStringLiteral(" from CRECEBER CR left join PESSOA P on P.CODIGO = CR.FKCLIENTE where (%1) and (%2)")
                .arg(cond, onde);
        TContadorReceber c;
        c.qtd = int(ler(QStringLiteral("select count(*)") + de).comoInteiro());
        // A fully received title ("T") adds nothing to the amount due, while the received sum
        // takes in partial and full receipts alike. A sum over no rows is null in SQL, hence the
        // coalesce to zero.
        c.aReceber = ler(QStringLiteral("select coalesce(sum(CR.VL_RESTANTE), 0)") + de
                         + QStringLiteral(" and CR.SITUACAO <> 'T'"))
                         .comoMoeda();
        c.recebido = ler(QStringLiteral("select coalesce(sum(CR.VRECEBIDO), 0)") + de).comoMoeda();
        return c;
    }
    QString flag(int codigo)
    {
        return ler(QStringLiteral("select FLAG from CRECEBER where CODIGO = %1").arg(codigo)).comoTexto();
    }

    TFiltroReceber filtro;
};

// For each filter, picking a card must leave the other cards' counts as they were, and the picked
// card must agree with the independent count and sums.
TEST_F(ConsReceber, ContadoresSeguemOsFiltrosMasNaoOCartao)
{
    struct Caso {
        const char* nome;
        qint64 cliente;
        int idx;
        const char* texto;
        // Offsets may be negative, so "no date" needs a value outside the ones in use: -1 and 1
        // give yesterday to tomorrow, while 99 becomes a null date.
        int inicio, fim; // days from today; 99: empty
        const char* onde;
    };
    const Caso casos[] = {
        {"tudo", 0, crNumero, "", 99, 99, "CR.FKEMPRESA = 1"},
        {"cliente", 7, crNumero, "", 99, 99, "CR.FKEMPRESA = 1 and CR.FKCLIENTE = 7"},
        {"busca", 0, crHistorico, "PARCELA", 99, 99, "CR.FKEMPRESA = 1 and CR.HISTORICO starting with 'PARCELA'"},
        {"periodo", 8, crNumero, "", -1, 1,
         "CR.FKEMPRESA = 1 and CR.FKCLIENTE = 8 and CR.DTVENCIMENTO between "
         "current_date - 1 and current_date + 1"},
    };
    // Read from the database because the expected SQL uses current_date, which may differ from the
    // clock of the machine running the test.
    const QDate hoje = ler(QStringLiteral("select current_date from rdb$database")).comoData();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        filtro.cliente = c.cliente;
        filtro.idx = c.idx;
        filtro.texto = QString::fromLatin1(c.texto);
        filtro.inicial = c.inicio == 99 ? QDate() : hoje.addDays(c.inicio);
        filtro.final = c.fim == 99 ? QDate() : hoje.addDays(c.fim);
        filtro.situacao = 0;
        // The counts with card 0 chosen are the baseline for the comparisons inside the loop. If
        // the query failed there is nothing to compare, so the test stops.
        const auto todas = ContadoresReceber(dados->Transacao(), filtro);
        ASSERT_FALSE(todas.falhou);
        for (int s = 0; s < kQtdCartoesReceber; ++s) {
            SCOPED_TRACE(CartoesReceber()[s].nome);
            filtro.situacao = s;
            // The period reads the receipt date on "RECEBIDAS": counted apart below.
            if (s == kCartaoRecebidas && c.inicio != 99)
                continue;
            const auto a = ContadoresReceber(dados->Transacao(), filtro);
            const auto esperado = contarAParte(s, QString::fromLatin1(c.onde));
            // Stops one short of the last card, whose count is left out of this comparison.
            for (int k = 0; k < kQtdCartoesReceber - 1; ++k)
                EXPECT_EQ(a.cartoes[k].qtd, todas.cartoes[k].qtd) << "card " << k;
            EXPECT_EQ(a.cartoes[s].qtd, esperado.qtd);
            EXPECT_EQ(a.cartoes[s].aReceber, esperado.aReceber);
            EXPECT_EQ(a.cartoes[s].recebido, esperado.recebido);
            if (s > 0)
                EXPECT_EQ(int(codigos().size()), esperado.qtd);
        }
    }
    // Clears what the last case left behind, including its customer and its three-day period. The
    // company has to be set again because the reset clears it too.
    filtro = {};
    filtro.empresa = 1;
    EXPECT_GT(ContadoresReceber(dados->Transacao(), filtro).cartoes[0].qtd, 0);
    filtro.empresa = 2;
    // The 30 titles split into 28 for company 1 and 2 for company 2, which shows that the company
    // filter separates them.
    EXPECT_EQ(ContadoresReceber(dados->Transacao(), filtro).cartoes[0].qtd, 2);
}

TEST_F(ConsReceber, RecebidasFiltramPelaDataDoRecebimento)
{
    const QDate hoje = ler(QStringLiteral("select current_date from rdb$database")).comoData();
    filtro.situacao = kCartaoRecebidas;
    // Both ends of the period are inclusive, so the same date twice means that one day. Within
    // company 1's codes 1 to 28, every fifth is 5, 10, 15, 20 and 25, and 15 is the one divisible
    // by 3.
    filtro.inicial = filtro.final = hoje;
    // Received today: the titles with code % 3 == 0 among every fifth, of company 1.
    EXPECT_EQ(codigos(), (std::vector<qint64>{15}));
    EXPECT_EQ(ContadoresReceber(dados->Transacao(), filtro).cartoes[kCartaoRecebidas].qtd, 1);
}

// Each column reads the typed text its own way. The number must match exactly, amounts are a lower
// bound ("2600,50" finds 26, 27 and 28), and text matches from the start unless porParte asks for
// a match anywhere. Text that an amount or billing kind cannot interpret drops the condition and
// lists all 28 titles, whereas "12A" as a number finds nothing.
TEST_F(ConsReceber, BuscaPorColuna)
{
    struct Caso {
        int idx;
        const char* texto;
        bool porParte;
        std::vector<qint64> esperado;
    };
    const Caso casos[] = {
        {crNumero, "12A", false, {}},
        {crNumero, "12", false, {12}},
        {crValor, "1.234,50", false, {}}, // no condition: checked by size below
        {crValor, "2600,50", false, {26, 27, 28}},
        {crSaldo, "2790", false, {28}},
        {crValor, "26X", false, {}},   // letters: no condition either
        {crCobranca, "CH", false, {}}, // "Cheque": code % 4 == 1
        {crCobranca, "ZZ", false, {}}, // no kind: no condition
        {crDoc, "D2", false, {2, 20, 21, 22, 23, 24, 25, 26, 27, 28}},
        {crCliente, "LIMA", false, {}},
        {crCliente, "LIMA", true, {}}, // anywhere: the even codes
        {crHistorico, "PARCELA 100%", false, {3, 6, 9, 12, 15, 18, 21, 24, 27}},
        {crHistorico, "100%", true, {3, 6, 9, 12, 15, 18, 21, 24, 27}}, // the "%" is a character
        {crHistorico, "100_", true, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.idx) + " " + c.texto + (c.porParte ? " parte" : ""));
        filtro.idx = c.idx;
        filtro.texto = QString::fromLatin1(c.texto);
        filtro.porParte = c.porParte;
        filtro.vOrdem = QStringLiteral(" ASC");
        auto r = codigos();
        // The searched column is also the sort column, so rows arrive in a different order per
        // case. Sorting by code lets one expected list serve regardless of it.
        std::sort(r.begin(), r.end());
        const QString texto = QString::fromLatin1(c.texto);
        // These inputs add no condition, so the empty list in their table row is not read; the
        // full 28 titles of company 1 must come back.
        if (texto == QLatin1String("1.234,50") || texto == QLatin1String("26X") || texto == QLatin1String("ZZ"))
            EXPECT_EQ(r.size(), 28u);
        else if (texto == QLatin1String("CH")) {
            // Codes 1, 5, 9, 13, 17, 21 and 25 leave remainder 1 when divided by 4, which makes
            // seven.
            ASSERT_EQ(r.size(), 7u);
            for (auto k : r)
                EXPECT_EQ(k % 4, 1);
        } else if (c.idx == crCliente && c.porParte) {
            ASSERT_EQ(r.size(), 14u);
            for (auto k : r)
                EXPECT_EQ(k % 2, 0);
        } else
            EXPECT_EQ(r, c.esperado);
    }
}

// Delay and due date run in opposite directions: delay descending gives the same start as due date
// ascending. Ties go by ascending code either way: offset +3 (6 % 7 - 3) gives 6, 13, 20, 27 even
// though the delay itself is ascending.
TEST_F(ConsReceber, OrdemPelaColunaEDirecao)
{
    struct Caso {
        int idx;
        const char* ordem;
        std::vector<qint64> primeiros;
    };
    // Due offsets: code % 7 - 3, so 3, 10, 17, 24 are due today.
    const Caso casos[] = {
        {crNumero, " ASC", {1, 2, 3}},
        {crNumero, " DESC", {28, 27, 26}},
        {crValor, " DESC", {28, 27, 26}},
        // Longest delay first is the earliest due date: offset -3 (7, 14, 21, 28) by code.
        {crAtraso, " DESC", {7, 14, 21, 28}},
        {crAtraso, " ASC", {6, 13, 20, 27}},
        {crVencimento, " ASC", {7, 14, 21, 28}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.idx) + c.ordem);
        filtro.idx = c.idx;
        filtro.vOrdem = QString::fromLatin1(c.ordem);
        const auto r = codigos();
        // Without enough rows the iterator arithmetic below would run past the end, so this has to
        // stop the case.
        ASSERT_GE(r.size(), c.primeiros.size());
        EXPECT_EQ(std::vector<qint64>(r.begin(), r.begin() + qsizetype(c.primeiros.size())), c.primeiros);
    }
}

// Toggling works on the query's current row, so each title is located first. The second argument
// is the user recorded when a mark is set.
TEST_F(ConsReceber, MarcasPulamOsRecebidos)
{
    auto& q = dados->Conjuntos().qryCR;
    filtro.cliente = 7;
    FiltrarReceber(q, filtro);
    ASSERT_TRUE(q.localizar(QStringLiteral("CODIGO"), 5));
    EXPECT_FALSE(AlternarMarcaReceber(q, 5)); // "T"
    ASSERT_TRUE(q.localizar(QStringLiteral("CODIGO"), 1));
    EXPECT_TRUE(AlternarMarcaReceber(q, 5));
    EXPECT_EQ(flag(1), QStringLiteral("S"));
    EXPECT_EQ(ler(QStringLiteral("select FK_USUARIO from CRECEBER where CODIGO = 1")).comoInteiro(), 5);
    // Another user's unmark keeps who marked it.
    EXPECT_TRUE(AlternarMarcaReceber(q, 6));
    EXPECT_EQ(flag(1), QStringLiteral("N"));
    EXPECT_EQ(ler(QStringLiteral("select FK_USUARIO from CRECEBER where CODIGO = 1")).comoInteiro(), 5);

    MarcarTodosReceber(q, true, 5);
    // Customer 7 has 14 titles in company 1, the odd codes. Three of them, 5, 15 and 25, are
    // received, which leaves 11 to mark.
    EXPECT_EQ(ler(QStringLiteral("select count(*) from CRECEBER where FLAG = 'S'")).comoInteiro(), 11);
    EXPECT_EQ(
        ler(QStringLiteral("select count(*) from CRECEBER where FLAG = 'S' and (SITUACAO = 'T' or FKCLIENTE <> 7)"))
            .comoInteiro(),
        0);
    MarcarTodosReceber(q, false, 5);
    EXPECT_EQ(ler(QStringLiteral("select count(*) from CRECEBER where FLAG = 'S'")).comoInteiro(), 0);
}

// Being overdue outranks being partly paid, and a title due today is not yet overdue. The delay is
// negative before the due date (-5 means five days to go), and zero for a received title or one
// without a due date.
TEST(ConsReceberCelulas, SituacaoAtrasoEMarcavel)
{
    const QDate hoje(2026, 3, 10);
    struct Caso {
        const char* situacao;
        int diasAtras; // 999: no due date
        const char* texto;
        quint32 cor;
        int atraso;
    };
    const Caso casos[] = {
        {"P", 1, "VENCIDO", 0xffDC3545u, 1},     {"P", 0, "PARCIAL", 0xffB98900u, 0},
        {"A", -5, "EM ABERTO", 0xff0D6EFDu, -5}, {"T", 40, "RECEBIDO", 0xff198754u, 0},
        {"A", 999, "EM ABERTO", 0xff0D6EFDu, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.situacao) + " " + std::to_string(c.diasAtras));
        const QString s = QString::fromLatin1(c.situacao);
        const QDate venc = c.diasAtras == 999 ? QDate() : hoje.addDays(-c.diasAtras);
        EXPECT_EQ(TextoDaSituacao(s, venc, hoje), QString::fromLatin1(c.texto));
        EXPECT_EQ(CorDaSituacaoDoTitulo(s, venc, hoje), c.cor);
        EXPECT_EQ(DiasDeAtraso(s, venc, hoje), c.atraso);
    }
    // The colour changes after 30 days: day 30 still has the amber of a partial title, day 31 the
    // red of an overdue one.
    EXPECT_EQ(CorDoAtrasoReceber(30), 0xffB98900u);
    EXPECT_EQ(CorDoAtrasoReceber(31), 0xffDC3545u);
    // Marking needs a title that is not received and an amount above zero; one cent is enough.
    EXPECT_FALSE(TituloMarcavel(QStringLiteral("T"), V("5")));
    EXPECT_FALSE(TituloMarcavel(QStringLiteral("A"), V("0")));
    EXPECT_TRUE(TituloMarcavel(QStringLiteral("P"), V("0,01")));
}

// Each row is a card in index order, each column one screen element. A change to the cards has to
// be carried into this table as well.
TEST(ConsReceberCelulas, ElementosPorCartao)
{
    // marcar, aviso, boleto/carnê, atraso, recebimento
    const bool tabela[kQtdCartoesReceber][5] = {
        {true, false, false, true, true}, {true, false, true, true, false},   {true, false, true, true, false},
        {true, true, true, true, false},  {false, false, false, false, true},
    };
    for (int s = 0; s < kQtdCartoesReceber; ++s) {
        SCOPED_TRACE(s);
        const auto e = ElementosDaSituacaoReceber(s);
        EXPECT_EQ(e.marcar, tabela[s][0]);
        EXPECT_EQ(e.aviso, tabela[s][1]);
        EXPECT_EQ(e.boletoCarne, tabela[s][2]);
        EXPECT_EQ(e.atraso, tabela[s][3]);
        EXPECT_EQ(e.recebimento, tabela[s][4]);
    }
    // The captions take a card index: the received card filters by receipt date, the others tested
    // by due date. The count text switches between singular and plural, groups thousands with a
    // dot and ends in the card's name in lower case.
    EXPECT_EQ(RotuloDoPeriodoReceber(4), QStringLiteral("Período (recebimento)"));
    EXPECT_EQ(RotuloDoPeriodoReceber(1), QStringLiteral("Período (vencimento)"));
    EXPECT_EQ(TextoDaContagemReceber(1, 2), QStringLiteral("1 título em vence hoje"));
    EXPECT_EQ(TextoDaContagemReceber(1234, 0), QStringLiteral("1.234 títulos em todas"));
    EXPECT_EQ(DicaDaBuscaReceber(crVencimento),
              QStringLiteral("Ordenado por Vencimento -- para estreitar por data, use o período ao lado"));
    EXPECT_EQ(DicaDaBuscaReceber(crValor), QStringLiteral("Localizar por Valor"));
}

} // namespace
