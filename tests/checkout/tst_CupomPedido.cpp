// The order's customer documents: the DAV text byte for byte, tickets, message and summaries.

#include "checkout/cupom/uCupomPedido.h"

#include "printing/posprinter/KvTagProcessor.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Decodes as UTF-8 because expected texts such as "após" and "Preferência" hold accented letters;
// read as Latin-1, each such letter would become two characters and the comparisons would fail.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}
// Builds the runs of stars and blanks whose length changes with the paper width, so the expected
// lines show the count instead of a long literal.
QString R(char c, int n)
{
    return QString(n, QLatin1Char(c));
}
Currency V(const char* s)
{
    return Currency::FromString(T(s)); // pt-BR text
}

// Sale 0027: an item discount, a second item sold by weight, a payment line of zero.
TDadosDoDav Venda27(int colunas)
{
    TDadosDoDav d;
    // The blanks around CENTRO, CAMPINAS and the phone are deliberate: the expected header has
    // them trimmed, as in "CENTRO - CAMPINAS-SP".
    d.Empresa = {T("MERCADO BOM PRECO"), T("RUA DAS FLORES"), T("120"), T(" CENTRO "), T("CAMPINAS "), T("SP"),
                 T(" (19) 3232-1000")};
    d.Cliente.Codigo = 15;
    d.Cliente.Razao = T("MARIA DA SILVA");
    d.Cliente.Fone1 = T("(19) 3333-4444");
    d.Cliente.Celular1 = T("(19) 99999-8888");
    d.Venda = 27;
    d.Emissao = T("16/12/2026");
    d.Hora = T("10:30:00");
    d.Vendedor = T("JOAO");
    d.Observacoes = T("Entregar após 18h");
    d.Colunas = colunas;
    d.Largura = colunas;
    // The amounts agree with the items: 2 x 15,00 plus 1,5 x 12,00 is 48,00; less the 1,00
    // discount it is 47,00, and 50,00 paid leaves 3,00 change. Change an item and these four must
    // follow.
    d.Subtotal = V("48,00");
    d.Total = V("47,00");
    d.ValorPago = V("50,00");
    d.Troco = V("3,00");
    d.Itens = {{T("12"), T("CAFE TORRADO 500G"), 2, T("UN"), V("15,00"), V("1,00"), V("29,00"), T("moido"), {}},
               {T("7"), T("PAO FRANCES"), 1.5, T("KG"), V("12,00"), V("0,00"), V("18,00"), {}, {}}};
    // The zero CARTAO line must leave no trace: the expected text goes from DINHEIRO straight to
    // the next rule.
    d.Pagamentos = {{T("DINHEIRO"), V("50,00")}, {T("CARTAO"), V("0,00")}};
    return d;
}

TEST(TextoDoDav, ByteAByteEmQuarentaEDoisEQuarentaEOito)
{
    struct Caso {
        int colunas, estrelasDav, estrelasForma, brancos;
    };
    // Each count follows from the columns. "DAV No. 0027" has 12 characters, so 48 leaves 36, or
    // 18 stars a side, and 42 leaves 15. "Forma de pagamento" has 18, giving 15 and 12. The
    // quantity and price block is 32 wide, so 16 or 10 blanks push it to the right edge.
    for (const Caso& c : {Caso{48, 18, 15, 16}, Caso{42, 15, 12, 10}}) {
        SCOPED_TRACE(c.colunas);
        // The whole list is compared, so an extra, missing or reordered line fails too. Item codes
        // fill seven characters, which is why the "obs:" line of the first item starts with seven
        // blanks; the second item has no note and gets no such line.
        const QStringList esperado{
            T("</ce><n>MERCADO BOM PRECO</n>"),
            T("RUA DAS FLORES,120"),
            T("CENTRO - CAMPINAS-SP"),
            T("Fone: (19) 3232-1000"),
            T("</linha_simples>"),
            T("<n>") + R('*', c.estrelasDav) + T("DAV No. 0027") + R('*', c.estrelasDav) + T("</n>"),
            T("</linha_dupla>"),
            T("</ae>Cliente...: 0015=>MARIA DA SILVA"),
            T("Telefone..: (19) 3333-4444 (19) 99999-8888"),
            T("Emitido em:16/12/2026"),
            T("Hora......:10:30:00"),
            T("Vendedor..:JOAO"),
            T("</linha_simples>"),
            T("<c><n>COD    DESCRICAO</c></n>"),
            T("<c><n>") + R(' ', c.brancos) + T("   QTD UND   VL.UN  DESC   TOTAL</c></n>"),
            T("</linha_simples>"),
            T("<c>12     CAFE TORRADO 500G</c>"),
            T("<c>") + R(' ', c.brancos) + T("     2 UN    15,00  1,00   29,00</c>"),
            T("<c>       obs: moido</c>"),
            T("<c>7      PAO FRANCES</c>"),
            T("<c>") + R(' ', c.brancos) + T("   1,5 KG    12,00  0,00   18,00</c>"),
            T("</linha_simples>"),
            T("<ae><n>SubtTotal..: 47,00"),
            T("Desconto...: 01,00"),
            T("Total......: 47,00"),
            T("Valor Pago.: 50,00"),
            T("Troco......: 3,00"),
            T("<mp_espaco>"),
            T("<n>") + R('*', c.estrelasForma) + T("Forma de pagamento") + R('*', c.estrelasForma) + T("</n>"),
            T("DINHEIRO............: 50,00"),
            T("</linha_simples>"),
            T("Entregar após 18h"),
            T("</linha_simples>"),
            T("</linha_simples>"),
            T("<ce><n>DOCUMENTO NAO FISCAL</n></ce>"),
            T("<ce>!!DAV DEVE SER FINALIZADO!!</ce>"),
            T("<ce>**Obrigado Pela Preferência**</ce>"),
            T("</linha_dupla>"),
            T("</corte>")};
        EXPECT_EQ(TextoDoDav(Venda27(c.colunas)), esperado);
    }
}

TEST(TextoDoDav, EnderecoDescontoDaVendaEParcelas)
{
    TDadosDoDav d = Venda27(48);
    d.ImprimirEndereco = true;
    d.Cliente.Cnpj = T("123.456.789-09");
    d.Cliente.Endereco = T("AV BRASIL");
    d.Cliente.Numero = T("9");
    d.Cliente.Bairro = T("JARDIM");
    d.Cliente.Municipio = T("SUMARE");
    d.Cliente.Uf = T("SP");
    d.Cliente.Cep = T("13170-000");
    // Differs from the items' 1,00 so that the printed discount shows which source was used.
    d.Desconto = V("2,50"); // the sale's discount wins over the items' sum
    d.Subtotal = V("1500,00");
    d.Parcelas = {{QDate(2027, 1, 16), V("25,00")}};
    const QStringList l = TextoDoDav(d);
    const qsizetype i = l.indexOf(T("</ae>Cliente...: 0015=>MARIA DA SILVA"));
    // indexOf gives -1 when the line is missing; stopping here keeps the next check from comparing
    // lines at the top of the document.
    ASSERT_GE(i, 0);
    // The address block sits between the customer and the phone line. The complement was left
    // empty, yet its label still prints, with no blank after the colon.
    EXPECT_EQ(l.mid(i + 1, 7), (QStringList{T("CNPJ/CPF..:123.456.789-09"), T("Endereco..: AV BRASIL,9"), T("Comp......:"),
                                            T("Bairro....: JARDIM"), T("Cidade....: SUMARE-SP"),
                                            T("CEP.......: 13170-000"),
                                            T("Telefone..: (19) 3333-4444 (19) 99999-8888")}));
    // This line is 1.500,00 less the items' 1,00; the sale's 2,50 shows only in the discount line,
    // which carries a leading zero.
    EXPECT_TRUE(l.contains(T("<ae><n>SubtTotal..: 1.499,00")));
    EXPECT_TRUE(l.contains(T("Desconto...: 02,50")));
    // "Parcelas" has 8 characters, so 48 columns leave 40, or 20 stars on each side.
    const qsizetype p = l.indexOf(T("<n>") + R('*', 20) + T("Parcelas") + R('*', 20) + T("</n>"));
    ASSERT_GE(p, 0);
    EXPECT_EQ(l.at(p + 1), T("16/01/2027 25,00"));
}

TEST(TextoDoDav, TerminalDePreVendaSoMostraOTotal)
{
    TDadosDoDav d = Venda27(42);
    // Off the cashier terminal, subtotal, discount, paid amount, change and payment forms all
    // disappear. The checks on the neighbours of the total prove it: a rule directly before, and
    // the spacing tag and another rule directly after.
    d.TerminalCaixa = false;
    const QStringList l = TextoDoDav(d);
    const qsizetype total = l.indexOf(T("Total......: 47,00"));
    ASSERT_GE(total, 1);
    EXPECT_EQ(l.at(total - 1), T("</linha_simples>"));
    EXPECT_EQ(l.at(total + 1), T("<mp_espaco>"));
    EXPECT_EQ(l.at(total + 2), T("</linha_simples>")); // straight to the observations
    for (const QString& s : l)
        EXPECT_FALSE(s.contains(T("Forma de pagamento")) || s.contains(T("DINHEIRO"))) << s.toStdString();
}

TEST(TextoDoDav, DadosNuncaFormamTags)
{
    TDadosDoDav d = Venda27(42);
    d.Cliente.Razao = T("</abre_gaveta>ANA");
    d.Vendedor = T("<n>ZE");
    d.Itens[0].Descricao = T("CAIXA </corte>");
    d.Observacoes = T("</abre_gaveta>");
    const QStringList l = TextoDoDav(d);
    // The expected values call EscaparTags too, so these three checks show that the fields pass
    // through it, not what the escaped form looks like.
    EXPECT_TRUE(l.contains(T("</ae>Cliente...: 0015=>") + EscaparTags(T("</abre_gaveta>ANA"))));
    EXPECT_TRUE(l.contains(T("Vendedor..:") + EscaparTags(T("<n>ZE"))));
    EXPECT_TRUE(l.contains(T("<c>12     ") + EscaparTags(T("CAIXA </corte>")) + T("</c>")));
    // These checks don't depend on the escaped form: no drawer tag survives anywhere in the joined
    // text, and the single cut tag is the document's own last line.
    const QString texto = l.join(QLatin1Char('\n'));
    EXPECT_FALSE(texto.contains(T("</abre_gaveta>")));
    EXPECT_EQ(texto.count(T("</corte>")), 1);
}

TEST(LinhasDoDav, FormaCortadaOuCompletadaEParcelasAosPares)
{
    // The name takes exactly 20 characters: a longer one is cut after "VI", and DINHEIRO is filled
    // with 12 dots. The amount gets two decimals but no thousands dot, unlike the subtotal line.
    EXPECT_EQ(LinhaDePagamentoDoDav({T("CARTAO DE CREDITO VISA 3X"), V("10,00")}), T("CARTAO DE CREDITO VI: 10,00"));
    EXPECT_EQ(LinhaDePagamentoDoDav({T("DINHEIRO"), V("1234,5")}), T("DINHEIRO............: 1234,50"));
    std::vector<TParcelaDoCupom> cinco;
    // An odd count is needed to reach the last line, which holds one instalment and no trailing
    // blank.
    for (int i = 1; i <= 5; ++i)
        cinco.push_back({QDate(2027, i, 10), Currency::FromInt(10 * i)});
    EXPECT_EQ(LinhasDasParcelasDoDav(cinco),
              (QStringList{T("10/01/2027 10,00 10/02/2027 20,00"), T("10/03/2027 30,00 10/04/2027 40,00"),
                           T("10/05/2027 50,00")}));
    EXPECT_TRUE(LinhasDasParcelasDoDav({}).isEmpty());
}

TEST(TituloEstrelado, MetadeParaOParEOTextoLongoCortado)
{
    struct Caso {
        const char* texto;
        int largura;
        const char* esperado;
    };
    // The left side takes half the spare width, with ties going to the even number, and the right
    // side takes the rest. "ab" in 7 has 5 spare: 2,5 becomes 2, then 3. "abc" in 10 has 7 spare:
    // 3,5 becomes 4, then 3. "abc" in 4 has 1 spare, so 0 and 1.
    for (const Caso& c : {Caso{"ab", 7, "**ab***"}, Caso{"abc", 10, "****abc***"}, Caso{"abcd", 8, "**abcd**"},
                          Caso{"abcdef", 4, "abcd"}, Caso{"abcd", 4, "abcd"}, Caso{"abc", 4, "abc*"}}) {
        EXPECT_EQ(TituloEstrelado(T(c.texto), c.largura), T(c.esperado)) << c.texto << " " << c.largura;
    }
}

TEST(TextosDosTickets, UmPorUnidadeNumeradoPeloItem)
{
    const TEmpresaDoCupom em{T("MERCADO <n>BOM"), {}, {}, {}, {}, {}, {}};
    // Quantity 3 gives three equal tickets and quantity 0 gives none, hence the size of 3. The
    // number printed is the 431 given here, repeated on each copy rather than counted up.
    const std::vector<TTicketDoPedido> itens{{431, T("REFRIGERANTE"), 3}, {432, T("SUCO"), 0}};
    const auto t = TextosDosTickets(em, itens, T("16/12/2026 10:30:00 e um texto bem longo"), T("10:31:00"),
                                    T("JOAO"), 40);
    ASSERT_EQ(t.size(), size_t(3));
    // At width 40 the 15 characters of "TICKET No. 0431" leave 25, split into 12 and 13 stars. The
    // long date text is cut so that its line ends at 38 characters, label included.
    const QStringList esperado{T("<n>") + EscaparTags(T("MERCADO <n>BOM")) + T("</n>"),
                               T("</linha_simples>"),
                               T("<n>") + R('*', 12) + T("TICKET No. 0431") + R('*', 13) + T("</n>"),
                               T("DATA:16/12/2026 10:30:00 e um texto be"),
                               T("Hora:10:31:00"),
                               T("Vendedor:JOAO"),
                               T("</linha_simples>"),
                               T("<n>REFRIGERANTE</n>"),
                               T("</linha_simples>"),
                               T("</corte>")};
    for (const QStringList& um : t)
        EXPECT_EQ(um, esperado);
}

TEST(MensagemDaVenda, NumeroTotalEDesconto)
{
    // The sale number is filled to four digits but never cut, so 12345 stays whole. A zero
    // discount drops its line altogether.
    EXPECT_EQ(TextoDaMensagemDaVenda(27, V("150,00"), V("10,00")),
              T("Sua compra foi registrada com o número 0027.\r\n\r\nTotal: R$ 150,00\r\nDesconto: R$ 10,00\r\n\r\n"
                "Obrigado pela preferência!"));
    EXPECT_EQ(TextoDaMensagemDaVenda(12345, V("1500,5"), Currency()),
              T("Sua compra foi registrada com o número 12345.\r\n\r\nTotal: R$ 1.500,50\r\n\r\n"
                "Obrigado pela preferência!"));
    // The flag tells whether the file was attached; when it is false, the message says so instead
    // of promising an attachment.
    EXPECT_EQ(MensagemDoEnvio(T("M"), T("pedido"), true), T("M\r\n\r\nSegue o pedido em anexo."));
    EXPECT_EQ(MensagemDoEnvio(T("M"), T("cupom fiscal"), false),
              T("M\r\n\r\n(nao foi possivel anexar o cupom fiscal)"));
    // A first phone made only of blanks counts as missing and gives way to the second; otherwise
    // the first wins.
    EXPECT_EQ(TelefoneSugerido(T("  "), T("(19) 3333-4444")), T("(19) 3333-4444"));
    EXPECT_EQ(TelefoneSugerido(T("(19) 99999-8888"), T("(19) 3333-4444")), T("(19) 99999-8888"));
}

TEST(ResumoDosPagamentos, LinhasAcimaDeZero)
{
    // The text opens with one bar and each payment adds its own closing bar, so an empty list
    // still gives "|". PIX is zero and is skipped.
    EXPECT_EQ(ResumoDosPagamentos({{T("DINHEIRO"), V("100,00")}, {T("PIX"), Currency()}, {T("CARTÃO"), V("50,5")}}),
              T("|DINHEIRO:100,00|CARTÃO:50,50|"));
    EXPECT_EQ(ResumoDosPagamentos({}), T("|"));
    EXPECT_EQ(NomeDoPdfDoPedido(27), T("Pedido 0027.pdf"));
}

} // namespace
