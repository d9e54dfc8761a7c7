/*
 * Gives the checkout tests their common starting data and a short way to write amounts. Semear
 * fills an empty test database with one company, two customers, seven payment forms and one open
 * sale, and the constants give tests the codes of those rows. Totals start at zero, so a test sets
 * them and adds its items before it opens the payment logic.
 */
#pragma once

#include "BancoDeTeste.h"
#include "DadosDeTeste.h"
#include "TelaDePagamentoDeTeste.h"
#include "checkout/uFechaVenda.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"

#include <gtest/gtest.h>
#include <memory>

namespace kalvo::teste {

// Lets tests write amounts with a point: "12.50" becomes "12,50" before it is parsed. Every point
// is replaced, so a thousands separator must not be used.
inline Currency M(const char* s)
{
    return Currency::FromString(QString::fromLatin1(s).replace(QLatin1Char('.'), QLatin1Char(',')));
}

// A store with the payment forms of a cash register and one open sale (10) of the caixa 4;
// the test adds items and lines, then opens the payment logic over the sale.
struct LojaDoFechamento {
    // kVenda and kCaixa are repeated as plain numbers in the SQL below, so both places must change
    // together. Semear stores nothing for kLote and kUsuario.
    enum : int { kVenda = 10, kCaixa = 4, kLote = 9, kUsuario = 3 };
    enum : int { kDinheiro = 1, kCredito = 2, kDebito = 3, kPix = 4, kInativa = 5, kForaDoCaixa = 6, kCheque = 7 };

    static void Semear(db::Conexao& c)
    {
        // The forms differ on purpose: 5 is inactive, 4 has a null USAVD and 6 a lowercase 'n'.
        const char* base[] = {
            "insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')",
            "insert into EMPRESA (CODIGO, FANTASIA, RAZAO, PAGAMENTO_DINHEIRO, HABILITA_ACRESCIMO, UF) "
            "values (1, 'Loja', 'Loja LTDA', 'S', 'S', 'SP')",
            "insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO) values (1, 1)",
            "insert into PESSOA (CODIGO, RAZAO) values (1, 'CONSUMIDOR')",
            "insert into PESSOA (CODIGO, RAZAO, CNPJ) values (2, 'CLIENTE', '123.456.789-09')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, USAVD, USA_TEF) values (1, 'DINHEIRO', 'D', 'S', 'S', 'N')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, USAVD, USA_TEF) values (2, 'CREDITO TEF', 'C', 'S', 'S', 'S')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, USAVD, USA_TEF, EXIGE_CAPTURA_CART) "
            "values (3, 'DEBITO', 'E', 'S', 'S', 'N', 'S')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, USAVD) values (4, 'PIX', 'I', 'S', null)",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, USAVD) values (5, 'VELHA', 'D', 'N', 'S')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, USAVD) values (6, 'SO ESCRITORIO', 'B', 'S', 'n')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, USAVD) values (7, 'CHEQUE', 'Q', 'S', 'S')",
            "insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, TELA, FK_CAIXA, ID_CLIENTE, SUBTOTAL, DESCONTO, "
            "PERCENTUAL, ACRESCIMO, PERCENTUAL_ACRESCIMO, TOTAL) values (10, 1, 'X', 'KALVO', 4, 1, 0, 0, 0, 0, 0, 0)",
        };
        for (const char* s : base)
            Executar(c, QString::fromUtf8(s));
    }
};

} // namespace kalvo::teste
