// Texts of the table and delivery papers: golden texts at 42 and 48 columns, which lines go to
// which printer, the cuts, and operator text that must print as written.

#include "printing/posprinter/KvPosBytes.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/posprinter/KvTagProcessor.h"
#include "sale/uTicketsDaMesa.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kalvo;

namespace {

// The literals hold accented letters, so they are decoded as UTF-8.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}
// Takes amounts with a decimal comma, such as "8,50".
Currency M(const char* s)
{
    return Currency::FromString(T(s));
}

// The array length is deduced from the argument, so a golden table needs no end marker and can
// grow or shrink freely.
template <size_t N>
QStringList Linhas(const char* const (&v)[N])
{
    QStringList r;
    for (const char* s : v)
        r << T(s);
    return r;
}

// The golden texts, one row per printed line.
const char* const kPedido42[] = {
    "<n>BAR DO ZE</n>",
    "</linha_simples>",
    "<n>*************Pedido No. 0057**************</n>",
    "</linha_simples>",
    "</ae>Mesa...: 3",
    "Data/Hora...:16/12/2026 20:15:07",
    "</linha_simples>",
    "PRODUTO                             QTD   ",
    "</linha_simples>",
    "CERVEJA LATA                        2     ",
    "</linha_simples>",
    "FILE A PARMEGIANA COM FRITAS E ARROZ1,5   ",
    "sem cebola",
    "</linha_simples>",
    "</corte>",
};
// The title is centred by characters, not UTF-8 bytes: " CONFERÊNCIA MESA Nº. 3" has 23, which
// leaves 19 of 42 columns, 9 stars before and 10 after. Item descriptions are cut at 26
// characters, hence "COM FRIT". A discount of 5 prints as "05,00" while item prices keep a single
// digit, as in "8,50", so the two use different formats. The blank after the title's closing tag
// is part of the text.
const char* const kConferencia42[] = {
    "</ce><n>BAR DO ZE</n>",
    "RUA A,10",
    "CENTRO - LAGES-SC",
    "Fone: 4933221100",
    "</linha_simples>",
    "<n>********* CONFERÊNCIA MESA Nº. 3**********</n> ",
    "</linha_simples>",
    "Emitido em:16/12/2026",
    "Hora......:20:15:07",
    "</linha_simples>",
    "<c>COD  PRODUTO                   QTD      VALOR     TOTAL</c>",
    "</linha_simples>",
    "<c>1    CERVEJA LATA              2         8,50     17,00</c>",
    "<c>22   FILE A PARMEGIANA COM FRIT1,5      80,00    120,00</c>",
    "</linha_simples>",
    "</ae>SubtTotal..: 1.234,50",
    "Desconto...: 05,00",
    "Total......: 1.229,50",
    "</linha_simples>",
    "</ce>Impressão para conferência da Mesa.",
    "</linha_simples>",
    "</ce><n>A VENDA AINDA ESTA ABERTA</n></ce>",
    "</ce>**Digira-se ao Caixa**</ce>",
    "</linha_dupla>",
    "</corte>",
};
// Here the description gets 24 characters, two fewer than on the conference, and the quantity is
// aligned to the right in 6. The item's observation goes inside the condensed tag, and the sale's
// own observation closes the paper.
const char* const kDelivery42[] = {
    "<n>BAR DO ZE</n>",
    "</linha_simples>",
    "<n>*************Pedido No. 0057**************</n>",
    "</linha_simples>",
    "Data:16/12/2026",
    "Hora......:20:15:07",
    "</linha_simples>",
    "Cliente..:MARIA SILVA",
    "Endereco.: RUA DAS FLORES,120",
    "Comp.....:APTO 3",
    "Bairro...: CENTRO",
    "Fone.....: 49999887766",
    "</linha_simples>",
    "<c>COD  PRODUTO                   QTD   VALOR        TOTAL</c>",
    "</linha_simples>",
    "<c>1    CERVEJA LATA                 2    8,50     17,00</c>",
    "</linha_simples>",
    "<c>22   FILE A PARMEGIANA COM FR   1,5   80,00    120,00</c>",
    "<c>sem cebola</c>",
    "</linha_simples>",
    "Observações:troco para 200",
    "</linha_dupla>",
    "</corte>",
};
// Only the title follows the paper width: "Pedido No. 0057" has 15 characters, so 33 of 48 columns
// are filled, 16 stars before and 17 after. The item rows stay at 42 columns, 36 for the
// description and 6 for the quantity.
const char* const kPedido48[] = {
    "<n>BAR DO ZE</n>",
    "</linha_simples>",
    "<n>****************Pedido No. 0057*****************</n>",
    "</linha_simples>",
    "</ae>Mesa...: 3",
    "Data/Hora...:16/12/2026 20:15:07",
    "</linha_simples>",
    "PRODUTO                             QTD   ",
    "</linha_simples>",
    "CERVEJA LATA                        2     ",
    "</linha_simples>",
    "FILE A PARMEGIANA COM FRITAS E ARROZ1,5   ",
    "sem cebola",
    "</linha_simples>",
    "</corte>",
};
// Differs from the 42 column text in the title alone, now with 12 stars before and 13 after; the
// condensed item rows keep their widths.
const char* const kConferencia48[] = {
    "</ce><n>BAR DO ZE</n>",
    "RUA A,10",
    "CENTRO - LAGES-SC",
    "Fone: 4933221100",
    "</linha_simples>",
    "<n>************ CONFERÊNCIA MESA Nº. 3*************</n> ",
    "</linha_simples>",
    "Emitido em:16/12/2026",
    "Hora......:20:15:07",
    "</linha_simples>",
    "<c>COD  PRODUTO                   QTD      VALOR     TOTAL</c>",
    "</linha_simples>",
    "<c>1    CERVEJA LATA              2         8,50     17,00</c>",
    "<c>22   FILE A PARMEGIANA COM FRIT1,5      80,00    120,00</c>",
    "</linha_simples>",
    "</ae>SubtTotal..: 1.234,50",
    "Desconto...: 05,00",
    "Total......: 1.229,50",
    "</linha_simples>",
    "</ce>Impressão para conferência da Mesa.",
    "</linha_simples>",
    "</ce><n>A VENDA AINDA ESTA ABERTA</n></ce>",
    "</ce>**Digira-se ao Caixa**</ce>",
    "</linha_dupla>",
    "</corte>",
};
// As with the other papers, the wider paper changes the title and leaves the item columns as they
// are.
const char* const kDelivery48[] = {
    "<n>BAR DO ZE</n>",
    "</linha_simples>",
    "<n>****************Pedido No. 0057*****************</n>",
    "</linha_simples>",
    "Data:16/12/2026",
    "Hora......:20:15:07",
    "</linha_simples>",
    "Cliente..:MARIA SILVA",
    "Endereco.: RUA DAS FLORES,120",
    "Comp.....:APTO 3",
    "Bairro...: CENTRO",
    "Fone.....: 49999887766",
    "</linha_simples>",
    "<c>COD  PRODUTO                   QTD   VALOR        TOTAL</c>",
    "</linha_simples>",
    "<c>1    CERVEJA LATA                 2    8,50     17,00</c>",
    "</linha_simples>",
    "<c>22   FILE A PARMEGIANA COM FR   1,5   80,00    120,00</c>",
    "<c>sem cebola</c>",
    "</linha_simples>",
    "Observações:troco para 200",
    "</linha_dupla>",
    "</corte>",
};
// The beer alone, since its bar flag is "S" and the dish's is "N". The header is the same as on
// the full order.
const char* const kBar42[] = {
    "<n>BAR DO ZE</n>",
    "</linha_simples>",
    "<n>*************Pedido No. 0057**************</n>",
    "</linha_simples>",
    "</ae>Mesa...: 3",
    "Data/Hora...:16/12/2026 20:15:07",
    "</linha_simples>",
    "PRODUTO                             QTD   ",
    "</linha_simples>",
    "CERVEJA LATA                        2     ",
    "</linha_simples>",
    "</corte>",
};
// The dish alone: its kitchen flag is empty and still counts as yes, while the beer's "N" keeps it
// out.
const char* const kCozinha42[] = {
    "<n>BAR DO ZE</n>",
    "</linha_simples>",
    "<n>*************Pedido No. 0057**************</n>",
    "</linha_simples>",
    "</ae>Mesa...: 3",
    "Data/Hora...:16/12/2026 20:15:07",
    "</linha_simples>",
    "PRODUTO                             QTD   ",
    "</linha_simples>",
    "FILE A PARMEGIANA COM FRITAS E ARROZ1,5   ",
    "sem cebola",
    "</linha_simples>",
    "</corte>",
};
// A single item's paper has no order number title and ends in a double rule. TicketDoItem takes no
// column count, so one golden text is enough.
const char* const kItem[] = {
    "<n>BAR DO ZE</n>", "</linha_simples>",
    "</ae>Mesa...: 3",  "Data/Hora...:16/12/2026 20:15:07",
    "</linha_simples>", "PRODUTO                             QTD   ",
    "</linha_simples>", "FILE A PARMEGIANA COM FRITAS E ARROZ1,5   ",
    "sem cebola",       "</linha_dupla>",
    "</corte>",
};
// Without the subtotal and discount rows the </ae> tag goes too, because it belongs to the
// subtotal row; the total then follows the rule directly.
const char* const kConferenciaEscritorio42[] = {
    "</ce><n>BAR DO ZE</n>",
    "RUA A,10",
    "CENTRO - LAGES-SC",
    "Fone: 4933221100",
    "</linha_simples>",
    "<n>********* CONFERÊNCIA MESA Nº. 3**********</n> ",
    "</linha_simples>",
    "Emitido em:16/12/2026",
    "Hora......:20:15:07",
    "</linha_simples>",
    "<c>COD  PRODUTO                   QTD      VALOR     TOTAL</c>",
    "</linha_simples>",
    "<c>1    CERVEJA LATA              2         8,50     17,00</c>",
    "<c>22   FILE A PARMEGIANA COM FRIT1,5      80,00    120,00</c>",
    "</linha_simples>",
    "Total......: 1.229,50",
    "</linha_simples>",
    "</ce>Impressão para conferência da Mesa.",
    "</linha_simples>",
    "</ce><n>A VENDA AINDA ESTA ABERTA</n></ce>",
    "</ce>**Digira-se ao Caixa**</ce>",
    "</linha_dupla>",
    "</corte>",
};

// District and phone carry blanks on purpose: the golden texts expect "CENTRO - LAGES-SC" and
// "Fone: 4933221100", so both must be trimmed. The values are given by position and are all
// strings, so a swapped pair would still compile.
TEmpresaDoTicket Empresa()
{
    return {T("BAR DO ZE"), T("RUA A"), T("10"), T(" CENTRO "), T("LAGES"), T("SC"), T(" 4933221100 ")};
}

// The totals agree with each other (1234,50 - 5 = 1229,50) but not with the items, which add up to
// 137. The golden conference thus proves that the printed totals come from the sale and are not
// summed from the lines. Code 57 must print padded as 0057.
TVendaDoTicket Venda()
{
    TVendaDoTicket v;
    v.Codigo = 57;
    v.Mesa = 3;
    v.Emissao = QDate(2026, 12, 16);
    v.Subtotal = M("1234,50");
    v.Desconto = M("5");
    v.Total = M("1229,50");
    v.Cliente = {T("MARIA SILVA"), T("RUA DAS FLORES"), T("120"), T("APTO 3"), T("CENTRO"), T("49999887766")};
    return v;
}

// A beer for the bar only, and a dish with an empty kitchen flag (it goes to the kitchen).
std::vector<TLinhaDoTicket> Itens()
{
    // The last two texts are the kitchen flag and the bar flag, in that order, after the
    // observation. The dish's name is longer than any description column, so each paper has to cut
    // it, and its quantity of 1.5 checks the decimal comma.
    return {
        {1, T("CERVEJA LATA"), 2, M("8,50"), M("17"), T(""), T("N"), T("S")},
        {22, T("FILE A PARMEGIANA COM FRITAS E ARROZ BRANCO"), 1.5, M("80"), M("120"), T("sem cebola"), T(""), T("N")},
    };
}

// A fixed moment, passed in by the tests, keeps the date and time rows equal to the golden texts
// on each run.
const QDateTime kAgora(QDate(2026, 12, 16), QTime(20, 15, 7));

// Every paper is built from the same company, sale and items, so a difference between golden texts
// comes from the paper's kind, its width, the line filter or the subtotal switch.
TEST(TicketsDaMesa, TextosDeReferenciaEm42E48Colunas)
{
    // A separate copy gets the observation, so that the other papers are compared with a sale that
    // has none.
    TVendaDoTicket entrega = Venda();
    entrega.Observacoes = T("troco para 200");
    const auto itens = Itens();
    struct Caso {
        const char* nome;
        QStringList obtido, esperado;
    } casos[] = {
        {"pedido 42", TicketDoPedido(Empresa(), Venda(), itens, 42, kAgora), Linhas(kPedido42)},
        {"pedido 48", TicketDoPedido(Empresa(), Venda(), itens, 48, kAgora), Linhas(kPedido48)},
        {"bar 42", TicketDoPedido(Empresa(), Venda(), LinhasDoBar(itens), 42, kAgora), Linhas(kBar42)},
        {"cozinha 42", TicketDoPedido(Empresa(), Venda(), LinhasDaCozinha(itens), 42, kAgora), Linhas(kCozinha42)},
        {"conferencia 42", ConferenciaDaMesa(Empresa(), Venda(), itens, 42, true, kAgora.time()),
         Linhas(kConferencia42)},
        {"conferencia 48", ConferenciaDaMesa(Empresa(), Venda(), itens, 48, true, kAgora.time()),
         Linhas(kConferencia48)},
        // An office terminal shows no subtotal and discount.
        {"conferencia escritorio", ConferenciaDaMesa(Empresa(), Venda(), itens, 42, false, kAgora.time()),
         Linhas(kConferenciaEscritorio42)},
        {"delivery 42", TicketDoDelivery(Empresa(), entrega, itens, 42, kAgora.time()), Linhas(kDelivery42)},
        {"delivery 48", TicketDoDelivery(Empresa(), entrega, itens, 48, kAgora.time()), Linhas(kDelivery48)},
        {"item", TicketDoItem(Empresa(), Venda(), itens[1], kAgora), Linhas(kItem)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The rows are joined into one text, so a missing or extra row shows up as a readable
        // difference and not as a mere mismatch of lists.
        EXPECT_EQ(c.obtido.join(u'\n').toStdString(), c.esperado.join(u'\n').toStdString());
    }
}

// The conference comes first, then the order tickets, with the bar's ahead of the kitchen's. When
// both paths are equal after trimming, as " FILE:/tmp/coz " and "FILE:/tmp/coz" are, a single
// ticket carries both lines; otherwise each printer gets its own lines, and one without lines gets
// no ticket.
TEST(TicketsDaMesa, CaminhosDasImpressorasEscolhemOsTickets)
{
    struct Caso {
        const char* cozinha;
        const char* bar;
        std::vector<TLinhaDoTicket> itens;
        // printer path and line count of each paper after the conference printout
        std::vector<std::pair<const char*, int>> tickets;
    } casos[] = {
        {"", "", Itens(), {{"", 2}}},
        {" FILE:/tmp/coz ", "FILE:/tmp/coz", Itens(), {{"FILE:/tmp/coz", 2}}},
        {"FILE:/tmp/coz", "FILE:/tmp/bar", Itens(), {{"FILE:/tmp/bar", 1}, {"FILE:/tmp/coz", 1}}},
        // An empty bar path is the terminal's own printer.
        {"FILE:/tmp/coz", "", Itens(), {{"", 1}, {"FILE:/tmp/coz", 1}}},
        // Everything for the bar and nothing for the kitchen: no kitchen ticket at all.
        {"FILE:/tmp/coz", "FILE:/tmp/bar", {Itens()[0], Itens()[0]}, {{"FILE:/tmp/bar", 2}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.cozinha) + " | " + c.bar);
        const auto r = TicketsDaMesa(Empresa(), Venda(), c.itens, 42, T(c.cozinha), T(c.bar), true, kAgora);
        // Has to be fatal, because the checks below index r up to this size.
        ASSERT_EQ(r.size(), c.tickets.size() + 1);
        EXPECT_EQ(r[0].Arquivo, kArquivoDaConferencia);
        // The conference goes to the terminal's own printer, which the empty path stands for,
        // whatever the kitchen and bar paths are.
        EXPECT_TRUE(r[0].Impressora.isEmpty());
        // The conference and the order tickets differ in this flag: false here, true for each
        // ticket below.
        EXPECT_FALSE(r[0].FalhaInterrompe);
        for (size_t i = 0; i < c.tickets.size(); ++i) {
            const auto& t = r[i + 1];
            EXPECT_EQ(t.Impressora, T(c.tickets[i].first));
            EXPECT_EQ(t.Arquivo, kArquivoDoPedido);
            EXPECT_TRUE(t.FalhaInterrompe);
            // four rules in the header, then one closing each line
            EXPECT_EQ(t.Texto.count(T("</linha_simples>")) - 4, c.tickets[i].second);
        }
    }
    // A sale without items yields no paper at all, not even the conference.
    EXPECT_TRUE(TicketsDaMesa(Empresa(), Venda(), {}, 42, {}, {}, true, kAgora).empty());
}

// An odd filler goes to the right: "ABCD" in 7 leaves 3 stars, 1 before and 2 after. Text that is
// too long loses its end in all three functions, even when aligned to the right, where "ABCDEF" in
// 4 gives "ABCD" and not "CDEF".
TEST(TicketsDaMesa, CentradoEAlinhadosCortam)
{
    struct Caso {
        QString obtido;
        const char* esperado;
    } casos[] = {
        {CentradoNoTicket(T("ABC"), 7), "**ABC**"},     {CentradoNoTicket(T("ABCD"), 7), "*ABCD**"},
        {CentradoNoTicket(T("ABCDEFG"), 7), "ABCDEFG"}, {CentradoNoTicket(T("ABCDEFGHIJ"), 7), "ABCDEFG"},
        {AlinhadoAEsquerda(T("AB"), 4), "AB  "},        {AlinhadoAEsquerda(T("ABCDEF"), 4), "ABCD"},
        {AlinhadoADireita(T("AB"), 4), "  AB"},         {AlinhadoADireita(T("ABCDEF"), 4), "ABCD"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.obtido, T(c.esperado));
}

// What an operator typed in an observation or a description prints as written, on a real
// printer driver writing to a file, and never opens the drawer.
TEST(TicketsDaMesa, TextoDigitadoSaiComoTextoSemAbrirAGaveta)
{
    auto itens = Itens();
    // The tags are spread over different fields because the papers print different ones: the
    // conference shows descriptions but no observations, while the single item paper below is made
    // for this beer and so shows its observation.
    itens[0].Observacao = T("</abre_gaveta>");
    itens[1].Descricao = T("<n>PRATO</n>");
    TVendaDoTicket v = Venda();
    v.Observacoes = T("</corte>fim");
    v.Cliente.Nome = T("<e>ANA</e>");
    // The delivery customer's registry as typed reaches the ticket too.
    v.Cliente.Endereco = T("RUA </abre_gaveta>");
    // Fills three customer fields at once; the delivery ticket prints all of them.
    v.Cliente.Complemento = v.Cliente.Bairro = v.Cliente.Celular = T("</abre_gaveta>");
    const QStringList textos[] = {
        TicketDoPedido(Empresa(), v, itens, 42, kAgora),
        ConferenciaDaMesa(Empresa(), v, itens, 42, true, kAgora.time()),
        TicketDoDelivery(Empresa(), v, itens, 42, kAgora.time()),
        TicketDoItem(Empresa(), v, itens[0], kAgora),
    };
    // Declared before the printer, so it is destroyed after it and the directory outlives the
    // object that writes there.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString saida = pasta.filePath(T("saida.prn"));
    TKvPosPrinter impressora;
    impressora.SetArqLOG(pasta.filePath(T("impressora.log")));
    // The FILE: prefix makes the driver write its bytes to this path. Port and model are set
    // before Ativar.
    impressora.SetPorta(T("FILE:") + saida);
    impressora.SetModelo(ppEscPosEpson);
    impressora.Ativar();
    for (const QStringList& t : textos) {
        const QString tudo = t.join(u'\n');
        // The ticket text must no longer hold the typed tag in its raw form, or the printer would
        // obey it. The byte checks below ask for the opposite: on paper the same characters must
        // appear as typed.
        EXPECT_FALSE(tudo.contains(T("</abre_gaveta>")));
        // Searches for the tag together with the word, since "<n>" alone is legitimate in the
        // titles.
        EXPECT_FALSE(tudo.contains(T("<n>PRATO")));
        // Empties the output before each paper, so the bytes read back belong to this one.
        QFile(saida).resize(0);
        // The printer stays active while the file is read, so Imprimir must have written
        // everything out by the time it returns.
        impressora.Imprimir(tudo);
        QFile f(saida);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // 1B 70 is ESC p, the ESC/POS command that pulses the cash drawer.
        EXPECT_FALSE(bytes.contains(BytesHex("1B 70"))) << tudo.toStdString();
        // Either text will do: the conference shows only the dish's name, and the single item
        // paper only the beer's observation.
        EXPECT_TRUE(bytes.contains("</abre_gaveta>") || bytes.contains("<n>PRATO</n>"));
    }
}

} // namespace
