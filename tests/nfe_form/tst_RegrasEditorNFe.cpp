// The NF-e editor's rules without a database: what each state enables, the key line, the save's
// refusals, the closing offers, the spreading's share, the regime of the Gravar as differences,
// and the invoice's parcels and titles.

#include "nfe_form/uRegrasCabecalhoNFe.h"
#include "nfe_form/uRegrasEditorNFe.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {
// Literals with accents have to be decoded as UTF-8, or the expected texts wouldn't match those of
// the rules.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}
// Amounts are written with a decimal comma, as in M("100,00"), the form Currency::FromString is
// given here.
Currency M(const char* s)
{
    return Currency::FromString(T(s));
}
} // namespace

// State 4 sits between open and closed: the note is locked, yet its number and series can change.
// Its code comes with spaces around it to show that it is trimmed, and a blank state counts as
// closed.
TEST(RegrasEditorNFe, OQueCadaSituacaoHabilita)
{
    const struct {
        const char* situacao;
        bool aberta, numero;
    } casos[] = {
        {"1", true, true},   {" 4 ", false, true}, {"2", false, false}, {"3", false, false},
        {"5", false, false}, {"6", false, false},  {"7", false, false}, {"", false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.situacao);
        const TEdicaoDaSituacao e = EdicaoDaSituacao(T(c.situacao));
        EXPECT_EQ(e.Aberta, c.aberta);
        EXPECT_EQ(e.NumeroESerie, c.numero);
        // The grids and the lock must be the exact opposite of Aberta; a state that set one
        // without the other would leave the note half editable.
        EXPECT_EQ(e.GradesSomenteLeitura, !c.aberta);
        EXPECT_EQ(e.Travado, !c.aberta);
    }
}

// An unknown or blank state shows "--" in the colour of state 1, so the caller always has
// something to paint.
TEST(RegrasEditorNFe, PastilhaDeCadaSituacao)
{
    const struct {
        const char *situacao, *texto, *cor;
    } casos[] = {
        {"1", "ABERTA", "#0D6EFD"},       {"2", "TRANSMITIDA", "#198754"},
        {"3", "CANCELADA", "#DC3545"},    {"4", "DUPLICIDADE", "#B98900"},
        {"5", "INUTILIZADA", "#6C757D"},  {"6", "DENEGADA", "#DC3545"},
        {"7", "CONTINGÊNCIA", "#B98900"}, {" 7 ", "CONTINGÊNCIA", "#B98900"},
        {"8", "--", "#0D6EFD"},           {"", "--", "#0D6EFD"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.situacao);
        const TSituacaoNFe s = SituacaoDaNota(T(c.situacao));
        EXPECT_EQ(T(s.pastilha), T(c.texto));
        EXPECT_STREQ(s.cor, c.cor);
    }
}

// The "Gravada" line needs state 1 or 4, nothing pending and a valid time of saving; it then wins
// even over a stored key, as in state 4 with 3526. Otherwise a key is shown if there is one, with
// the protocol only when that isn't blank. A key made of spaces counts as none.
TEST(RegrasEditorNFe, LinhaDaChave)
{
    const QDateTime gravada(QDate(2026, 12, 16), QTime(14, 5));
    const struct {
        const char* situacao;
        bool precisaGravar;
        QDateTime gravadaEm;
        const char *chave, *protocolo, *texto, *cor;
        bool negrito;
    } casos[] = {
        {"1", false, gravada, "", "", "Gravada às 14:05   ·   pronta para transmitir (F3)", "#198754", true},
        {"4", false, gravada, "3526", "", "Gravada às 14:05   ·   pronta para transmitir (F3)", "#198754", true},
        {"1", true, gravada, "", "", "Sem chave de acesso: a nota ainda não foi transmitida", "#6C757D", false},
        {"1", false, {}, " ", "", "Sem chave de acesso: a nota ainda não foi transmitida", "#6C757D", false},
        {"2", false, gravada, " 3526 ", "135", "Chave 3526   ·   Protocolo 135", "#6C757D", false},
        {"7", false, gravada, "3526", " ", "Chave 3526", "#6C757D", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const TLinhaDaChave l = LinhaDaChave(T(c.situacao), c.precisaGravar, c.gravadaEm, T(c.chave), T(c.protocolo));
        EXPECT_EQ(l.Texto, T(c.texto));
        EXPECT_STREQ(l.Cor, c.cor);
        EXPECT_EQ(l.Negrito, c.negrito);
    }
    // Both conditions are needed: the flag, and a product text that isn't only spaces.
    EXPECT_TRUE(LinhaDeLancamentoPendente(true, T(" caneta ")));
    EXPECT_FALSE(LinhaDeLancamentoPendente(true, T("   ")));
    EXPECT_FALSE(LinhaDeLancamentoPendente(false, T("caneta")));
}

// Covers each refusal and two notes that may be saved. State 4 can be saved too, but is still
// checked: with finalidade 3, a blank referenced key is refused.
TEST(RegrasEditorNFe, RecusasDaGravacao)
{
    const struct {
        TNotaNaGravacao nota;
        // All three are null in the cases where the save goes ahead.
        const char *titulo, *texto, *detalhe;
    } casos[] = {
        {{T("2"), T("15"), T("0"), T(""), T(""), false, true},
         "Nota já emitida",
         "Esta NF-e já foi emitida e não pode ser alterada nem gravada de novo.",
         "NF-e 15 na situacao 2"},
        {{T("1"), T("15"), T("0"), T(""), T(" caneta "), true, true},
         "Item sem confirmar",
         "O produto \"caneta\" está na linha de lançamento, mas ainda não entrou na nota.\r\n\r\nTecle Enter no preço "
         "para lançá-lo, ou apague a linha, e grave de novo.",
         "produto na linha de lancamento sem confirmar: caneta"},
        {{T("1"), T("15"), T("0"), T(""), T(""), false, false},
         "Falta preencher",
         "Informe os itens da NF-e",
         "NF-e sem itens"},
        {{T("4"), T("15"), T("3"), T(" "), T(""), false, true},
         "Falta preencher",
         "Informe a chave referenciada",
         "finalidade 3 sem chave referenciada"},
        {{T("1"), T("15"), T("0"), T(""), T(""), false, true}, nullptr, nullptr, nullptr},
        {{T("1"), T("15"), T("1"), T("3526"), T(""), false, true}, nullptr, nullptr, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.detalhe ? c.detalhe : "grava");
        const auto r = RecusaDaGravacao(c.nota);
        // ASSERT stops a wrong result here, and the continue below leaves the accepted notes
        // before r is dereferenced.
        ASSERT_EQ(r.has_value(), c.titulo != nullptr);
        if (!r)
            continue;
        EXPECT_EQ(r->Titulo, T(c.titulo));
        EXPECT_EQ(r->Texto, T(c.texto));
        EXPECT_EQ(r->Detalhe, T(c.detalhe));
        // Emitida tells the note already issued from refusals the user can correct on the spot.
        EXPECT_EQ(r->Emitida, c.nota.Situacao == T("2"));
    }
}

// The first two flags must both be true for an offer to be made. A false fourth flag then offers
// to delete the empty note; the fourth and fifth both true offer to delete the refused one. States
// 2 and 4 get no offer with the same flags that bring one in state 1.
TEST(RegrasEditorNFe, OfertasDoFechamento)
{
    const struct {
        TNotaNoFechamento nota;
        TOfertaDeFechamento oferta;
    } casos[] = {
        {{true, true, false, false, false, T("1")}, ofExcluirVazia},
        {{true, true, true, false, false, T("")}, ofExcluirVazia},
        {{true, true, false, true, true, T("1")}, ofExcluirRecusada},
        {{true, true, true, true, true, T("1")}, ofNenhuma}, // a header being inserted was never sent
        {{true, true, false, true, false, T("1")}, ofNenhuma},
        {{true, true, false, false, false, T("2")}, ofNenhuma},
        {{true, true, false, true, true, T("4")}, ofNenhuma},
        {{false, true, false, false, false, T("1")}, ofNenhuma},
        {{true, false, false, false, false, T("1")}, ofNenhuma},
    };
    for (size_t i = 0; i < std::size(casos); ++i) {
        // The cases have no names, so the index identifies the one that failed.
        SCOPED_TRACE(i);
        EXPECT_EQ(OfertaDeFechamento(casos[i].nota), casos[i].oferta);
    }
}

TEST(RegrasEditorNFe, ParcelaProporcional)
{
    // The share is part x amount / whole: 100 x 10 / 300 = 3.333 gives 3,33, and 200 gives 6.666,
    // rounded to 6,67. Together they make up the 10,00 that was spread.
    EXPECT_EQ(ParcelaProporcional(M("100,00"), M("10,00"), M("300,00")), M("3,33"));
    EXPECT_EQ(ParcelaProporcional(M("200,00"), M("10,00"), M("300,00")), M("6,67"));
    // Here 100 x -0.05 / 200 = -0.025, exactly half a cent.
    EXPECT_EQ(ParcelaProporcional(M("100,00"), M("-0,05"), M("200,00")), M("-0,03")); // halves away from zero
    // A whole of zero or less gives zero, which also keeps the division from being tried.
    EXPECT_EQ(ParcelaProporcional(M("100,00"), M("10,00"), M("0,00")), Currency());
    EXPECT_EQ(ParcelaProporcional(M("100,00"), M("10,00"), M("-1,00")), Currency());
}

TEST(RegrasEditorNFe, DiferencasDoGravar)
{
    EXPECT_EQ(ChaveProdutoGrade(1523, 0), T("1523|0"));
    // A negative grade means none, as 0 does; both must give the same key or one product would be
    // counted under two.
    EXPECT_EQ(ChaveProdutoGrade(1523, -1), T("1523|0"));
    EXPECT_EQ(ChaveProdutoGrade(7, 12), T("7|12"));
    // The first letter decides after trimming and without regard to case, and whatever isn't an
    // entry is taken as an exit.
    for (const auto& [movimento, direcao] :
         {std::pair{"E", u'E'}, {" entrada", u'E'}, {"S", u'S'}, {"", u'S'}, {"X", u'S'}})
        EXPECT_EQ(DirecaoDaNota(T(movimento)), QChar(direcao)) << movimento;

    const TBaixadoPorChave registrado{{T("10|0"), 3}, {T("11|4"), 2}, {T("12|0"), 1}, {T("13|0"), 5}};
    // Differences such as 0.0000004 are rounding noise and must not create a movement.
    const TBaixadoPorChave atual{{T("10|0"), 5}, {T("11|4"), 2.0000004}, {T("12|0"), 0},
                                 {T("13|0"), 1}, {T("14|0"), 6},         {T("15|0"), 0.0000004}};
    // What was recorded is compared with what the items hold now. An increase moves in the note's
    // direction and a decrease in the opposite one, always with a positive quantity: product 13
    // goes from 5 to 1 and returns 4 as 'E'.
    const auto m = MovimentosDoGravar(registrado, atual, u'S');
    // 10 moves 2 more, 11 stays, 12 comes back whole, 13 gives 4 back, 14 is new, 15 is too small
    ASSERT_EQ(m.size(), 4u);
    // The movements are expected in the order of their keys.
    const struct {
        qint64 produto, grade;
        double qtd;
        char direcao;
    } esperados[] = {{10, 0, 2, 'S'}, {12, 0, 1, 'E'}, {13, 0, 4, 'E'}, {14, 0, 6, 'S'}};
    for (size_t i = 0; i < m.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m[i].Produto, esperados[i].produto);
        EXPECT_EQ(m[i].Grade, esperados[i].grade);
        EXPECT_NEAR(m[i].Quantidade, esperados[i].qtd, 1e-9);
        EXPECT_EQ(m[i].Direcao, QChar::fromLatin1(esperados[i].direcao));
    }
    // With no items left, all that was recorded goes back.
    EXPECT_EQ(MovimentosDoGravar(registrado, {}, u'E').front().Direcao,
              QChar(u'S')); // an entry note gives back by exit

    // two lots of one product apart; a lot the items no longer hold keeps its recorded product
    const TBaixadoPorLote lotesRegistrados{{1, {80, 2}}, {3, {81, 4}}};
    const TBaixadoPorLote lotesAtuais{{1, {80, 5}}, {2, {80, 1}}};
    // Lot 1 goes from 2 to 5 and moves 3 more, lot 2 is new and moves 1, and lot 3 is gone, so its
    // 4 come back by entry.
    const auto l = MovimentosDosLotes(lotesRegistrados, lotesAtuais, u'S');
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].Lote, 1);
    EXPECT_DOUBLE_EQ(l[0].Quantidade, 3);
    EXPECT_EQ(l[1].Lote, 2);
    EXPECT_EQ(l[1].Produto, 80);
    EXPECT_EQ(l[2].Lote, 3);
    EXPECT_EQ(l[2].Produto, 81);
    EXPECT_EQ(l[2].Direcao, QChar(u'E'));
    // The movement also carries both quantities it was worked out from: 4 recorded and 0 now.
    EXPECT_DOUBLE_EQ(l[2].Registrado, 4);
    EXPECT_DOUBLE_EQ(l[2].Atual, 0);
}

// Each parcel is the rounded quotient, and the last one takes what is left: 100,00 in three gives
// 33,33 twice and 33,34. For 0,15 in two, 0.075 goes to 0,08 and leaves 0,07, so the last can also
// be the smaller. The rounding of halves differs from that of ParcelaProporcional.
TEST(RegrasEditorNFe, ParcelasDaFatura)
{
    const QDate hoje(2026, 12, 16);
    const struct {
        const char* total;
        int n;
        std::vector<const char*> valores;
    } casos[] = {
        {"100,00", 3, {"33,33", "33,33", "33,34"}},
        {"0,05", 2, {"0,02", "0,03"}}, // halves to even
        {"0,15", 2, {"0,08", "0,07"}},
        {"10,00", 1, {"10,00"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.total);
        const auto p = DividirFatura(M(c.total), c.n, hoje);
        ASSERT_EQ(p.size(), c.valores.size());
        Currency soma;
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].Valor, M(c.valores[i]));
            // Numbers start at 1 and are padded with zeros to three digits: "001", "002".
            EXPECT_EQ(p[i].Numero, QString::number(i + 1).rightJustified(3, u'0'));
            // Due dates run in steps of 30 days, not calendar months: from 2026-12-16 the first is
            // 2027-01-15 and the second 2027-02-14.
            EXPECT_EQ(p[i].Vencimento, hoje.addDays(30 * int(i + 1)));
            soma += p[i].Valor;
        }
        // Whatever the rounding, the parcels must add up to the total exactly.
        EXPECT_EQ(soma, M(c.total));
    }
    // Only a whole number above zero is a count. Digits followed by a letter are refused and not
    // read up to the letter, so "2a" isn't 2.
    for (const char* invalida : {"", " ", "a", "2a", "0", "-1", "1,5"})
        EXPECT_FALSE(ContagemDeParcelas(T(invalida))) << invalida;
    EXPECT_EQ(ContagemDeParcelas(T(" 3 ")), 3);
}

TEST(RegrasEditorNFe, ConferenciaDoTitulo)
{
    const QDate hoje(2026, 12, 16);
    // Due today and still valid: only a date before today counts as retroactive.
    const TTituloNFe bom{1, T("15/01"), hoje, M("10,00")};
    EXPECT_TRUE(ErrosDoTitulo(bom, hoje).isEmpty());
    // A missing field and a bad value have separate messages: no number is "não informado", while
    // one of spaces is "não pode ser vazio". Client 0 counts as not informed.
    const struct {
        TTituloNFe titulo;
        QStringList erros;
    } casos[] = {
        {{std::nullopt, T("15/01"), hoje, M("10,00")}, {T("• Cliente não informado")}},
        {{1, std::nullopt, hoje.addDays(1), M("10,00")}, {T("• Número do documento não informado")}},
        {{1, T("  "), hoje, M("10,00")}, {T("• Documento não pode ser vazio")}},
        {{1, T("15/01"), {}, M("10,00")}, {T("• Data de vencimento não informada")}},
        {{1, T("15/01"), hoje.addDays(-1), M("10,00")}, {T("• Data de vencimento não pode ser retroativa")}},
        {{1, T("15/01"), hoje, std::nullopt}, {T("• Valor não informado")}},
        {{0, T("15/01"), hoje, M("0,00")}, {T("• Cliente não informado"), T("• Valor deve ser maior que zero")}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.erros.join(u'|').toStdString());
        // The whole list is compared, so the order of the messages is checked too, and the last
        // case shows that the check doesn't stop at the first error.
        EXPECT_EQ(ErrosDoTitulo(c.titulo, hoje), c.erros);
    }
}
