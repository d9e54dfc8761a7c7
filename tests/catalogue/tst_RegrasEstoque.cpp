// The stock and serial rules that need no database.

#include "catalogue/uDMEstoque.h"
#include "catalogue/uSerieProduto.h"
#include "base/Excecoes.h"
#include "platform/db/ErroBanco.h"

#include <gtest/gtest.h>

using namespace kalvo;

// The signed difference is qtd - anterior. For an "S" item a rise takes more out (S) and a fall
// brings stock back (E); for an "E" item the letters swap. The direction is carried by the letter
// alone, so the quantity stays positive: 3 - 5 on an "S" item is E with 2.
TEST(MovimentoDaDiferenca, LetraEQuantidade)
{
    struct Caso { double qtd, anterior; const char* movimento; const char* letra; double quantidade; };
    const Caso casos[] = {
        {3, 5, "S", "E", 2},    // the item went down from 5 to 3: two come back
        {5, 3, "S", "S", 2},
        {2, 0, "E", "E", 2},
        {0, 2, "E", "S", 2},
        {4, 4, "S", "S", 0},    // the statement still runs, with zero
        {1, 0, " s ", "S", 1},
        {0, 2, "X", "", 0},     // only "E" and "S" move, whatever the sign
        {2, 0, "", "", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.qtd << " - " << c.anterior << " " << c.movimento);
        const auto m = MovimentoDaDiferenca(c.qtd, c.anterior, QString::fromLatin1(c.movimento));
        // An empty letter in the table means no movement at all, which differs from a movement of
        // zero. The continue also keeps the empty optional from being read below.
        if (!*c.letra) {
            EXPECT_FALSE(m.has_value());
            continue;
        }
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(QString(m->Letra), QString::fromLatin1(c.letra));
        EXPECT_DOUBLE_EQ(m->Quantidade, c.quantidade);
    }
}

// geraFiES is looked at first, so "S" there wins even when baixar is also "S". Otherwise an "S" in
// baixar gives reGravar, and anything else gives reNenhum. Surrounding spaces are ignored.
TEST(EstoqueNFe, RegimeEOrigemDoItem)
{
    struct Regime { const char* geraFiES; const char* baixar; TRegimeEstoqueNFe regime; };
    const Regime regimes[] = {
        {"S", "S", reGeraFiES}, {"S", "", reGeraFiES}, {"N", "S", reGravar}, {"", "S", reGravar},
        {" ", " S ", reGravar}, {"N", "N", reNenhum}, {"", "", reNenhum},
    };
    for (const Regime& r : regimes) {
        SCOPED_TRACE(testing::Message() << r.geraFiES << "|" << r.baixar);
        EXPECT_EQ(RegimeEstoqueNFe(QString::fromLatin1(r.geraFiES), QString::fromLatin1(r.baixar)), r.regime);
    }
    // The origin supplies the stock only with "S" in the first flag and an explicit "N" in the
    // second: an empty second flag gives false, not true.
    struct Origem { const char* evenda; const char* geraEs; bool daOrigem; };
    const Origem origens[] = {{" S ", "N", true}, {"S", "", false}, {"S", "S", false}, {"N", "N", false}, {"", "N", false}};
    for (const Origem& o : origens) {
        SCOPED_TRACE(testing::Message() << o.evenda << "|" << o.geraEs);
        EXPECT_EQ(ItemNFeComEstoqueDaOrigem(QString::fromLatin1(o.evenda), QString::fromLatin1(o.geraEs)), o.daOrigem);
    }
}

// Tabs, line breaks and runs of spaces become one space, the ends are trimmed and letters go to
// upper case, accented ones included. Validar returns the operator's message, or empty text when
// the number is acceptable.
TEST(SerieProduto, NormalizarEValidar)
{
    struct Caso { const char* texto; const char* normal; const char* erro; };
    const Caso casos[] = {
        {"  ab\tcd  ef  ", "AB CD EF", ""},
        {"x\r\n1", "X 1", ""},
        {"série ção", "SÉRIE ÇÃO", ""},
        {"   \t ", "", "Informe o número de série."},
        {"", "", "Informe o número de série."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(TSerieProduto::Normalizar(QString::fromUtf8(c.texto)), QString::fromUtf8(c.normal));
        EXPECT_EQ(TSerieProduto::Validar(QString::fromUtf8(c.texto)), QString::fromUtf8(c.erro));
    }
    EXPECT_EQ(TSerieProduto::Validar(QString(60, u'A')), QString());
    EXPECT_EQ(TSerieProduto::Validar(QString(61, u'A')), QStringLiteral("O número de série tem 61 caracteres; o limite é 60."));
    // The limit of 60 counts the normalised text: these 64 characters pass because the four outer
    // spaces are gone before counting.
    EXPECT_EQ(TSerieProduto::Validar(QStringLiteral("  ") + QString(60, u'A') + QStringLiteral("  ")), QString());
}

// Only "V" and "G" take a serial out of the available state. An empty or unknown letter reads as
// available.
TEST(SerieProduto, SituacoesEErrosDoBanco)
{
    struct Caso { const char* letra; TSituacaoSerie situacao; const char* texto; };
    const Caso casos[] = {
        {"V", ssVendida, "vendida"}, {" G ", ssGarantia, "em garantia ou avaria"}, {"D", ssDisponivel, "disponível"},
        {"", ssDisponivel, "disponível"}, {"Z", ssDisponivel, "disponível"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.letra);
        EXPECT_EQ(TSerieProduto::SituacaoDaLetra(QString::fromLatin1(c.letra)), c.situacao);
        EXPECT_EQ(TSerieProduto::TextoSituacao(c.situacao), QString::fromUtf8(c.texto));
    }
    EXPECT_EQ(TSerieProduto::TextoSituacao(ssNaoCadastrada), QStringLiteral("não cadastrada"));

    // The engine's text counts even when the data module gave the failure an operator text.
    db::ErroBanco trava(QStringLiteral("lock conflict on no wait transaction\nAt trigger 'VENDAS_DETALHE_SERIAL_SITUACAO'"), {});
    // This replaces the operator's message only. Both calls below must still recognise the failure
    // from the engine's original text.
    trava.substituirMensagem(QStringLiteral("Registro em uso por outro terminal."));
    EXPECT_TRUE(TSerieProduto::EhErroDeSerie(trava));
    EXPECT_TRUE(TSerieProduto::MensagemDoErro(trava).startsWith(QStringLiteral("Outro caixa")));
    // The word "serie" in an ordinary exception is not enough to make it a serial error.
    EXPECT_FALSE(TSerieProduto::EhErroDeSerie(Exception(QStringLiteral("serie invalida"))));
}
