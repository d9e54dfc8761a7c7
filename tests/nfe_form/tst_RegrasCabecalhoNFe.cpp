// The NF-e header's rules without a database: the client rule, the buttons of each state, the
// natureza list order and the stock regime of an opening.

#include "nfe_form/uRegrasCabecalhoNFe.h"

#include <gtest/gtest.h>

using namespace kalvo;

// The company is always in SP. A client there turns 6102 into 5102, and a client in RJ keeps 6102;
// 5405 is already internal, so it stays and isn't replaced by 5102. A blank movement becomes 'S'
// and takes its natureza from the client's state, while an entry keeps 1202.
TEST(RegrasCabecalhoNFe, ClienteEscolhido)
{
    const struct {
        const char* nome;
        const char* movimento;
        int cfop;
        const char* ufCliente;
        // Written with and without its mask, since the digits are what count: 11 set the consumer
        // mark to 'S', while 14 or none leave it as it was.
        const char* documento;
        const char* consumidor;
        const char* movimentoFinal;
        int cfopFinal;
        const char* consumidorFinal;
    } casos[] = {
        {"saida interestadual vira interna no estado da empresa", "S", 6102, "SP", "12.345.678/0001-95", "N", "S", 5102, "N"},
        {"cliente de outro estado deixa a natureza", "S", 6102, "RJ", "12.345.678/0001-95", "N", "S", 6102, "N"},
        {"natureza interna fica no estado", "S", 5405, "SP", "", "N", "S", 5405, "N"},
        {"11 digitos marcam consumidor final", "S", 5102, "SP", "123.456.789-09", "N", "S", 5102, "S"},
        {"14 digitos deixam a marca como estava", "S", 5102, "SP", "12345678000195", "S", "S", 5102, "S"},
        {"movimento em branco, cliente de fora: 6102 e saida", "", 5102, "RJ", "", "N", "S", 6102, "N"},
        {"movimento em branco, cliente do estado: 5102 e saida", "", 6102, "SP", "", "N", "S", 5102, "N"},
        {"movimento em branco, natureza interna ja certa", "", 5405, "SP", "", "N", "S", 5405, "N"},
        {"entrada nao muda a natureza", "E", 1202, "SP", "", "N", "E", 1202, "N"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TRegraClienteNFe nota{QString::fromLatin1(c.movimento), c.cfop, QString::fromLatin1(c.consumidor)};
        const TRegraClienteNFe r = RegraDoCliente(nota, QString::fromLatin1(c.ufCliente), QStringLiteral("SP"),
                                                  QString::fromLatin1(c.documento));
        EXPECT_EQ(r.Movimento, QString::fromLatin1(c.movimentoFinal));
        EXPECT_EQ(r.CFOP, c.cfopFinal);
        EXPECT_EQ(r.ConsumidorFinal, QString::fromLatin1(c.consumidorFinal));
    }
}

// A pending change matters only in states 1 and 4, where it turns Gravar on and Transmitir off, so
// what is sent is what was saved. States 2 and 7 are tried with a change pending to show that
// Gravar stays off even then.
TEST(RegrasCabecalhoNFe, BotoesDeCadaSituacao)
{
    const struct {
        const char* situacao;
        bool precisaGravar;
        bool ocupado;
        TBotoesNFe esperado; // Gravar, Importar, Transmitir, Espelho, Imprimir
    } casos[] = {
        {"1", true, false, {true, true, false, false, false}},
        {"1", false, false, {false, true, true, true, false}},
        {"4", false, false, {false, false, true, true, false}},
        {"4", true, false, {true, false, false, false, false}},
        {"2", true, false, {false, false, false, true, true}},
        {"7", true, false, {false, false, true, true, true}},
        {"3", false, false, {false, false, false, false, false}},
        {"1", true, true, {false, false, false, false, false}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.situacao) + (c.precisaGravar ? " a gravar" : "") + (c.ocupado ? " ocupado" : ""));
        const TBotoesNFe b = BotoesDaNota(QString::fromLatin1(c.situacao), c.precisaGravar, c.ocupado, true);
        EXPECT_EQ(b.Gravar, c.esperado.Gravar);
        EXPECT_EQ(b.Importar, c.esperado.Importar);
        EXPECT_EQ(b.Transmitir, c.esperado.Transmitir);
        EXPECT_EQ(b.Espelho, c.esperado.Espelho);
        EXPECT_EQ(b.Imprimir, c.esperado.Imprimir);
    }
    // Same state and pending change as the first case; only the last argument differs, and it
    // takes Gravar and Importar away.
    const TBotoesNFe fechada = BotoesDaNota(QStringLiteral("1"), true, false, false);
    EXPECT_FALSE(fechada.Gravar || fechada.Importar);
    EXPECT_STREQ(SituacaoDaNota(QStringLiteral("6")).virtual_, "USO DENEGADO");
    // A state outside the table still gives a text to show.
    EXPECT_STREQ(SituacaoDaNota(QStringLiteral("9")).pastilha, "--");
}

TEST(RegrasCabecalhoNFe, NaturezaInativaEntraEmOrdem)
{
    std::vector<TNaturezaNFe> lista{{1202, QStringLiteral("1202 - DEVOLUCAO")}, {5102, QStringLiteral("5102 - VENDA")},
                                    {6102, QStringLiteral("6102 - VENDA FORA")}};
    // The list is in ascending order of code and the function returns the position used: 5405 goes
    // between 5102 and 6102, at index 2. The description is trimmed before it is joined to the
    // code.
    EXPECT_EQ(InserirNaturezaEmOrdem(lista, 5405, QStringLiteral(" VENDA ST ")), 2);
    EXPECT_EQ(lista[2].Texto, QStringLiteral("5405 - VENDA ST"));
    // The list has four entries by now, so 7102 lands at index 4, past the last. Then 1102 goes to
    // the front.
    EXPECT_EQ(InserirNaturezaEmOrdem(lista, 7102, QStringLiteral("EXPORTACAO")), 4);
    EXPECT_EQ(InserirNaturezaEmOrdem(lista, 1102, QStringLiteral("COMPRA")), 0);
    EXPECT_TRUE(ListaTemNatureza(lista, 5405));
    EXPECT_FALSE(ListaTemNatureza(lista, 5949));
}

TEST(RegrasCabecalhoNFe, EstoqueNaGravacaoDaAbertura)
{
    // Stock moves only if the first argument is 'S', the second is not 'S' and the third is 0; an
    // empty second argument counts as 'N'. Each false case below breaks just one of these
    // conditions.
    EXPECT_TRUE(AtualizarEstoqueNaAbertura(QStringLiteral("S"), QStringLiteral("N"), 0));
    EXPECT_TRUE(AtualizarEstoqueNaAbertura(QStringLiteral("S"), QString(), 0));
    EXPECT_FALSE(AtualizarEstoqueNaAbertura(QStringLiteral("S"), QStringLiteral("S"), 0)); // per-item regime
    EXPECT_FALSE(AtualizarEstoqueNaAbertura(QStringLiteral("S"), QStringLiteral("N"), 7));  // the sale moved it
    EXPECT_FALSE(AtualizarEstoqueNaAbertura(QStringLiteral("N"), QStringLiteral("N"), 0));
}
