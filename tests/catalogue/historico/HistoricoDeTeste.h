/*
 * Fills a test database with a small, fixed stock history that the tests then count and add up.
 * montarHistorico opens the stock tables through the base fixture, creates three products and runs
 * one list of inserts covering purchases, manual adjustments, own sales, NF-e and NFC-e. The
 * figures the tests expect follow from these rows, so a row added or changed here moves them. A
 * derived fixture has to call montarHistorico itself, after the base SetUp.
 */
#pragma once

#include "EstoqueDeTeste.h"

namespace kalvo::teste {

// Product 10 moved by every source in every state; product 20 a kit of it; product 11 never moved.
class HistoricoNoBanco : public EstoqueNoBanco {
protected:
    void montarHistorico()
    {
        abrirEstoque();
        // The second text names the extra columns and the third gives their values in the same
        // order. The history header later prints this bar code and shows the 7.5 as "7,5".
        produto(10, QStringLiteral("CODBARRA, QTD_ATUAL"), QStringLiteral("'7891000100103', 7.5"));
        // Gets no row in the inserts below, so its lists, cards and report must come out empty.
        produto(11);
        produto(20, QStringLiteral("COMPOSICAO"), QStringLiteral("'S'"));
        // Run in array order, with parents ahead of the rows that name them: PESSOA before COMPRA,
        // VENDAS_DETALHE before VENDAS_COMPOSICAO. One unit of kit 20 in sale 100 carries 2 units
        // of product 10, so the closed sale moves 1 + 2 = 3 of it. Only adjustment 1 has different
        // QTD_A and QTD_F (5 and 4), which lets a test tell the stock sum 6 from the accounting
        // sum 5.
        const char* sql[] = {
            "insert into PESSOA (CODIGO, RAZAO) values (5, 'FORNECEDOR A')",
            "insert into PESSOA (CODIGO, RAZAO) values (6, 'CLIENTE B')",
            "insert into COMPRA (ID, FKEMPRESA, FORNECEDOR, STATUS, DTENTRADA, NR_NOTA, EHFISCAL, XML) "
            "values (1, 1, 5, 'F', '2026-01-10', '123', 'S', '<nfeProc/>')",
            "insert into COMPRA (ID, FKEMPRESA, FORNECEDOR, STATUS, DTENTRADA, NR_NOTA) "
            "values (2, 1, 5, 'C', '2026-01-11', '124')",
            "insert into COMPRA_ITENS (ID, FK_COMPRA, FK_PRODUTO, QTD, VL_UNITARIO, VL_ITEM) values (1, 1, 10, 2, 5, "
            "10)",
            "insert into COMPRA_ITENS (ID, FK_COMPRA, FK_PRODUTO, QTD, VL_UNITARIO, VL_ITEM) values (2, 2, 10, 3, 4, "
            "12)",
            "insert into ACERTA_ESTOQUE (CODIGO, FKPRODUTO, DATA, E_S, QTD_A, QTD_F, TRANSACAO) "
            "values (1, 10, '2026-02-01', 'E', 5, 4, 'AJUSTE')",
            "insert into ACERTA_ESTOQUE (CODIGO, FKPRODUTO, DATA, E_S, QTD_A, QTD_F, TRANSACAO) "
            "values (2, 10, '2026-02-02', 'E', 1, 1, 'PERDAS DEVOLVIDAS')",
            "insert into ACERTA_ESTOQUE (CODIGO, FKPRODUTO, DATA, E_S, QTD_A, QTD_F, TRANSACAO) "
            "values (3, 10, '2026-02-03', 'S', 2, 2, 'PERDAS QUEBRA')",
            "insert into ACERTA_ESTOQUE (CODIGO, FKPRODUTO, DATA, E_S, QTD_A, QTD_F, TRANSACAO) "
            "values (4, 10, '2026-02-04', 'S', 3, 3, 'AJUSTE PERDAS')",
            "insert into VENDAS_MASTER (CODIGO, DATA_EMISSAO, ID_CLIENTE, SITUACAO) values (100, '2026-03-01', 6, 'F')",
            "insert into VENDAS_MASTER (CODIGO, DATA_EMISSAO, SITUACAO) values (101, '2026-03-02', 'A')",
            "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, VALOR_ITEM, TOTAL) values (1, 100, 10, 1, "
            "7, 7)",
            "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, VALOR_ITEM, TOTAL) values (2, 100, 20, 1, "
            "20, 20)",
            "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, VALOR_ITEM, TOTAL) values (3, 101, 10, 4, "
            "28, 28)",
            "insert into VENDAS_COMPOSICAO (CODIGO, FK_VENDA_DETALHE, ID_PRODUTO, QTD) values (1, 2, 10, 2)",
            "insert into NFE_MASTER (CODIGO, NUMERO, SITUACAO, MOVIMENTO, DATA_EMISSAO, ID_EMITENTE) "
            "values (300, 55, '2', 'S', '2026-04-01', 6)",
            "insert into NFE_MASTER (CODIGO, NUMERO, SITUACAO, DATA_EMISSAO) values (301, 56, '7', '2026-04-02')",
            "insert into NFE_MASTER (CODIGO, NUMERO, SITUACAO, MOVIMENTO, DATA_EMISSAO) values (302, 57, '2', 'E', "
            "'2026-04-03')",
            "insert into NFE_DETALHE (CODIGO, FKNFE, ITEM, ID_PRODUTO, QTD, PRECO, TOTAL) values (1, 300, 1, 10, 1, "
            "10, 10)",
            "insert into NFE_DETALHE (CODIGO, FKNFE, ITEM, ID_PRODUTO, QTD, PRECO, TOTAL) values (2, 301, 1, 10, 1, "
            "10, 10)",
            "insert into NFE_DETALHE (CODIGO, FKNFE, ITEM, ID_PRODUTO, QTD, PRECO, TOTAL) values (3, 302, 1, 10, 1, "
            "10, 10)",
            "insert into NFCE_MASTER (CODIGO, NUMERO, SITUACAO, DATA_EMISSAO, XML) values (400, 77, 'T', '2026-05-01', "
            "'<nfeProc/>')",
            "insert into NFCE_MASTER (CODIGO, NUMERO, SITUACAO, DATA_EMISSAO) values (401, 78, 'O', '2026-05-02')",
            "insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM) values (1, 400, 1, "
            "10, 1, 9, 9)",
            "insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM) values (2, 401, 1, "
            "10, 1, 9, 9)",
        };
        for (const char* s : sql)
            exec(QString::fromUtf8(s));
    }
};

} // namespace kalvo::teste
