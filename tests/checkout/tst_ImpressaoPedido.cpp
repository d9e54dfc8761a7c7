// The order's receipts read from a store database and printed to a file port.

#include "PedidoDeTeste.h"
#include "checkout/cupom/uImpressaoPedido.h"
#include "printing/posprinter/KvTagProcessor.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Reads every part of the receipt from the seeded sale 27 without printing, so a wrong field shows
// here and not as a wrong line of paper.
TEST_F(PedidoNoBanco, DadosDoDavLidosDaVenda)
{
    // The width comes in as text and ends up as the number 48 in Colunas. The fourth argument asks
    // for the payments; it is false further down, where the list must be empty.
    const TDadosDoDav d = LerDadosDoDav(dados->Transacao(), 27, T("48"), true, false);
    EXPECT_EQ(d.Empresa.Fantasia, T("LOJA BOA"));
    EXPECT_EQ(d.Cliente.Codigo, 15);
    EXPECT_EQ(d.Cliente.Fone1, T("4130303030"));
    EXPECT_EQ(d.Emissao, T("16/12/2026"));
    EXPECT_EQ(d.Vendedor, T("JOAO"));
    EXPECT_EQ(d.Colunas, 48);
    EXPECT_EQ(d.ValorPago, Currency::FromInt(50));
    // ASSERT stops the test here if the size is wrong, since the indexes below would otherwise
    // read past the end.
    ASSERT_EQ(d.Itens.size(), size_t(2));
    EXPECT_EQ(d.Itens[0].Serie, T("SN-123"));
    EXPECT_EQ(d.Itens[1].Descricao, T("REFRIGERANTE"));
    EXPECT_EQ(d.Itens[1].Qtd, 3.0);
    ASSERT_EQ(d.Pagamentos.size(), size_t(2));
    EXPECT_EQ(d.Pagamentos[1].Descricao, T("CARTAO"));
    ASSERT_EQ(d.Parcelas.size(), size_t(5));
    EXPECT_EQ(d.Parcelas[4].Vencimento, QDate(2027, 5, 10));
    // A pre-sale terminal reads no payment.
    EXPECT_TRUE(LerDadosDoDav(dados->Transacao(), 27, T("48"), false, false).Pagamentos.empty());
    // A sale that does not exist is an error, not a receipt with empty fields.
    EXPECT_THROW(LerDadosDoDav(dados->Transacao(), 99, T("48"), true, false), std::exception);
}

TEST_F(PedidoNoBanco, DavGuardadoEImpressoSemPulsoDaGaveta)
{
    // An empty text means success; on failure the same call returns the message for the user.
    EXPECT_EQ(ImprimirDAV(27, false), QString());
    // The stored copy keeps the formatting tags as text, while saida holds the bytes that went to
    // the printer.
    const QString guardado = QString::fromUtf8(Ler(pasta->arquivo(T("caixa.txt"))));
    EXPECT_TRUE(guardado.startsWith(T("</ce><n>LOJA BOA</n>\r\nRUA A,10\r\nCENTRO - CURITIBA-PR\r\n")))
        << guardado.toStdString();
    // The customer's name contains the drawer tag itself. It is escaped when the text is built, so
    // it prints as plain letters and is not carried out as a command.
    EXPECT_TRUE(guardado.contains(T("</ae>Cliente...: 0015=>") + EscaparTags(T("</abre_gaveta>ANA")) + T("\r\n")));
    EXPECT_TRUE(guardado.contains(T("<c>     serie: SN-123</c>\r\n")));
    EXPECT_TRUE(guardado.contains(T("10/05/2027 50,00\r\n")));
    const QByteArray impresso = Ler(saida);
    EXPECT_TRUE(impresso.contains("</abre_gaveta>ANA")) << impresso.toHex(' ').toStdString();
    EXPECT_TRUE(impresso.contains("DAV No. 0027"));
    // 1B 70 is ESC p, the ESC/POS command that pulses the cash drawer. It must not appear in the
    // job although the tag's letters do.
    EXPECT_FALSE(impresso.contains(QByteArray::fromHex("1b70")));
}

TEST_F(PedidoNoBanco, ImpressoraQueNaoLigaDizOErroEGuardaOTexto)
{
    exec(T("update VENDAS_TERMINAIS set PORTA = 'FILE:/nao/existe/saida.prn'"));
    // Closes the terminal's row so that the new PORTA is read, not the one already loaded.
    dados->qryTerminal().fechar();
    EXPECT_EQ(ImprimirDAV(27, false), T("Erro ao imprimir!"));
    // The receipt is kept even though the printer failed, so the text is not lost with the print.
    EXPECT_TRUE(QString::fromUtf8(Ler(pasta->arquivo(T("caixa.txt")))).contains(T("DAV No. 0027")));
    ImprimirTickets(27); // silent
    EXPECT_TRUE(QString::fromUtf8(Ler(pasta->arquivo(T("ticket.txt")))).contains(T("TICKET No. 0431")));
}

// Three units give three tickets (the table of the ticket texts shows it); the file port keeps
// only the last job, so here the printed ticket is the one of the ticket product's item row.
TEST_F(PedidoNoBanco, TicketsSoDoProdutoQueImprimeTicket)
{
    const auto itens = LerTicketsDaVenda(dados->Transacao(), 27);
    ASSERT_EQ(itens.size(), size_t(1));
    // The item's code is also the ticket's number, printed with four digits as 0431.
    EXPECT_EQ(itens[0].ItemDaVenda, 431);
    EXPECT_EQ(itens[0].Qtd, 3.0);
    ImprimirTickets(27);
    const QByteArray impresso = Ler(saida);
    EXPECT_TRUE(impresso.contains("TICKET No. 0431")) << impresso.toStdString();
    EXPECT_TRUE(impresso.contains("REFRIGERANTE"));
    EXPECT_FALSE(impresso.contains("CAFE"));
    EXPECT_TRUE(QString::fromUtf8(Ler(pasta->arquivo(T("ticket.txt")))).startsWith(T("<n>LOJA BOA</n>\r\n")));
}

} // namespace
