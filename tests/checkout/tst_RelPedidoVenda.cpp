// The A4 order document of a sale, built from a store database.

#include "PedidoDeTeste.h"
#include "checkout/telas/uRelPedidoVenda.h"
#include "shell/uRelatorioHtml.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Checks the A4 order document that MontarPedidoA4 builds for a sale. SetUp completes the client,
// the measures and a grade around sale 27 and adds sale 12345 without items. The result holds
// either a report, whose title, row count and HTML page are compared, or no report and a notice
// with the reason. The second argument decides whether the address, phone and payment lines
// appear.
class PedidoA4 : public PedidoNoBanco {
protected:
    void SetUp() override
    {
        PedidoNoBanco::SetUp();
        exec(T("update PESSOA set RAZAO = 'ANA & FILHOS', CNPJ = '11122233344', ENDERECO = 'RUA B', NUMERO = '5', "
               "BAIRRO = 'BATEL', MUNICIPIO = 'CURITIBA', UF = 'PR', CEP = '80000000' where CODIGO = 15"));
        exec(T("update VENDAS_MASTER set HORA = '14:05:00', FORMA_PAGAMENTO = 'DINHEIRO' where CODIGO = 27"));
        // The grade's size and colour win over the measures; the measures stand alone otherwise.
        exec(T("update PRODUTO set MEDIDAS = ' 500G ' where CODIGO in (12, 13)"));
        exec(T("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, TAMANHO, COR) values (4, 13, 'LATA', 'VERMELHA')"));
        // Item 431 now points at a grade of product 13 and prints as LATA VERMELHA although that
        // product also has a measure. Item 430 prints the measure, trimmed to 500G.
        exec(T("update VENDAS_DETALHE set FK_GRADE = 4, VALOR_ITEM = 15 where CODIGO = 431"));
        exec(T("update VENDAS_DETALHE set VALOR_ITEM = 30 where CODIGO = 430"));
        // Has no items at first, for the refusal, and a discount of 1 that shows once an item is
        // added.
        exec(T(
            "insert into VENDAS_MASTER (CODIGO, FKEMPRESA, ID_CLIENTE, DESCONTO, TOTAL) values (12345, 1, 15, 1, 0)"));
    }
    // Returns an empty page when no report was made, so that the failed expectation is not
    // followed by a null access.
    QString pagina(qint64 venda, bool endereco)
    {
        TPedidoA4 p = MontarPedidoA4(venda, endereco);
        EXPECT_TRUE(p.relatorio) << p.aviso.toStdString();
        return p.relatorio ? p.relatorio->MontarPagina() : QString();
    }
};

TEST_F(PedidoA4, ClienteItensEResumo)
{
    TPedidoA4 p = MontarPedidoA4(27, true);
    ASSERT_TRUE(p.relatorio);
    EXPECT_EQ(p.relatorio->Titulo(), T("Pedido de Venda nº 0027"));
    EXPECT_EQ(p.relatorio->QtdLinhas(), 2);
    const QString html = p.relatorio->MontarPagina();
    // When KALVO_AMOSTRAS names a folder, the page is also saved there for viewing. A file that
    // cannot be opened does not fail the test.
    if (const QString destino = qEnvironmentVariable("KALVO_AMOSTRAS"); !destino.isEmpty()) {
        QFile f(destino + QStringLiteral("/pedido_a4.html"));
        if (f.open(QIODevice::WriteOnly))
            f.write(html.toUtf8());
    }
    // The ampersand in the client's name must come out escaped for HTML, and the time 14:05:00
    // loses its seconds.
    for (const char* t :
         {"Data 16/12/2026 às 14:05  |  Vendedor: JOAO", "Cliente: ANA &amp; FILHOS", "CPF/CNPJ: 11122233344",
          "Endereço: RUA B, 5", "Bairro/Cidade: BATEL - CURITIBA/PR   CEP: 80000000", "Fone: 4130303030",
          "Forma de pagamento: DINHEIRO", "CAFE - 500G", "REFRIGERANTE - LATA VERMELHA",
          "Declaro que recebi os itens descritos acima."})
        EXPECT_TRUE(html.contains(T(t))) << t;
    EXPECT_FALSE(html.contains(T("Fone: 4130303030 /"))); // no mobile, no separator
    EXPECT_FALSE(html.contains(T("Desconto")));           // a sale without discount

    const QString semEndereco = pagina(27, false);
    EXPECT_TRUE(semEndereco.contains(T("CPF/CNPJ: 11122233344")));
    // Without the address flag the CPF/CNPJ line stays, but the payment line goes along with the
    // address and phone.
    for (const char* t : {"Endereço:", "Bairro/Cidade:", "Fone:", "Forma de pagamento:"})
        EXPECT_FALSE(semEndereco.contains(T(t))) << t;
}

TEST_F(PedidoA4, OQueNaoSeImprime)
{
    struct Caso {
        qint64 venda;
        const char* aviso;
    };
    const Caso casos[] = {
        {99, "O pedido 99 não foi encontrado."},
        {12345, "O pedido 12345 não tem itens para imprimir."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.venda);
        const TPedidoA4 p = MontarPedidoA4(c.venda, true);
        EXPECT_FALSE(p.relatorio);
        EXPECT_EQ(p.aviso, T(c.aviso));
    }
    // A code of five digits keeps them all; a discount shows.
    exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM) "
           "values (900, 12345, 1, 12, 1, 1, 1)"));
    const TPedidoA4 p = MontarPedidoA4(12345, false);
    ASSERT_TRUE(p.relatorio);
    EXPECT_EQ(p.relatorio->Titulo(), T("Pedido de Venda nº 12345"));
    EXPECT_TRUE(p.relatorio->MontarPagina().contains(T("Desconto")));
}

} // namespace
