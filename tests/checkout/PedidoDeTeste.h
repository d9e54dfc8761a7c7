/*
 * Builds a store database holding one finished sale and a terminal whose printer port is a plain
 * file, so a test can print the sale and read the bytes back with Ler. SetUp runs in a fixed
 * order: base fixture, store rows, the global Dados, the terminal row, and last the printing
 * module. TearDown goes the other way, so the module is released before the global is cleared and
 * the base fixture ends.
 */
#pragma once

#include "DadosDeTeste.h"
#include "GravacaoDeTeste.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "printing/service/udmImpressao.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kalvo::teste {

inline QString T(const char* s)
{
    return QString::fromUtf8(s);
}

inline QByteArray Ler(const QString& caminho)
{
    // A file that cannot be opened reads as empty, so a missing print file and an empty one look
    // the same to the caller.
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sale 27 of a customer whose name holds a drawer tag: a ticket product sold 3 times, a serial,
// a cash line, a zero line and five instalments; an Epson printer writing to a file.
class PedidoNoBanco : public GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        InserirEmpresa(direto, 1, T("LOJA BOA"));
        exec(T("update EMPRESA set ENDERECO = 'RUA A', NUMERO = '10', BAIRRO = 'CENTRO', CIDADE = 'CURITIBA', "
               "UF = 'PR', FONE = '4133334444' where CODIGO = 1"));
        exec(T("insert into VENDAS_PARAMETROS (EMPRESA, LOGOMARCA) values (1, null)"));
        exec(T("insert into PESSOA (CODIGO, RAZAO, FONE1, CELULAR1) values (15, '</abre_gaveta>ANA', '4130303030', '')"));
        exec(T("insert into VENDEDORES (CODIGO, NOME) values (3, 'JOAO')"));
        exec(T("insert into PRODUTO (CODIGO, DESCRICAO) values (12, 'CAFE')"));
        exec(T("insert into PRODUTO (CODIGO, DESCRICAO, IMPRIME_TICKET) values (13, 'REFRIGERANTE', 'S')"));
        exec(T("insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE) values (70, 12, 'SN-123')"));
        exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (1, 'DINHEIRO', 'D')"));
        exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (2, 'CARTAO', 'C')"));
        // The figures agree across tables: items of 30 and 3 x 5 = 15 make the total of 45, and
        // the 50 paid in cash leaves the change of 5.
        exec(T("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATA_EMISSAO, ID_CLIENTE, FK_VENDEDOR, SUBTOTAL, DESCONTO, "
               "TOTAL, TROCO, SITUACAO) values (27, 1, '2026-12-16', 15, 3, 45, 0, 45, 5, 'F')"));
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, UNIDADE, PRECO, VDESCONTO, TOTAL, "
               "ID_SERIAL) values (430, 27, 1, 12, 1, 'UN', 30, 0, 30, 70)"));
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, UNIDADE, PRECO, VDESCONTO, TOTAL) "
               "values (431, 27, 2, 13, 3, 'UN', 5, 0, 15)"));
        exec(T("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TIPO) values (1, 27, 1, 50, 'D')"));
        exec(T("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TIPO) values (2, 27, 2, 0, 'C')"));
        // The index gives code, month and value alike: i = 3 is code 3, due 2027-03-10, for 30.
        // The fixed 0 before the month holds up to 9.
        for (int i = 1; i <= 5; ++i)
            exec(T("insert into CRECEBER (CODIGO, FK_VENDA, DTVENCIMENTO, VALOR) values (%1, 27, '2027-0%1-10', %2)")
                     .arg(i)
                     .arg(i * 10));
        // The global only borrows the fixture's object, which is why TearDown sets it to null
        // before the base fixture ends.
        Dados = dados.get();
        dados->idEmpresa = 1;
        dados->TerminalCaixa = true;
        if (dados->nometerminal.isEmpty())
            dados->nometerminal = TDados::Getcomputer();
        saida = pasta->arquivo(T("pedido.prn"));
        exec(T("delete from VENDAS_TERMINAIS"));
        exec(T("insert into VENDAS_TERMINAIS (NOME, EMPRESA, TIPOIMPRESSORA, MODELO, PORTA, COLUNAS) "
               "values ('%1', 1, '2', 'EPSON', '%2', 48)")
                 .arg(dados->nometerminal, T("FILE:") + saida));
        CriarDMImpressao();
    }
    void TearDown() override
    {
        LiberarDMImpressao();
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    QString saida;
};

} // namespace kalvo::teste
