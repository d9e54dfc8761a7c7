/*
 * Gives each test a fresh database seeded with one store, and the data module opened over it.
 * SetUp writes the rows through a direct connection before the module opens, so the module starts
 * on a complete store. Tests then shape the sale with Item and Totais, build the closing object
 * with Fechamento, and check results with ler, which reads through that same direct connection.
 * TearDown takes the pieces apart from the users down to the folder, an order that has to be kept
 * when a new member is added.
 */
#pragma once

// A store whose cash register issues NFC-e: a São Paulo company in homologation, a terminal
// of series 1 with its counter at 41, products with their fiscal data and burden rows, and
// one open sale (10) that each test fills with items and payment lines.

#include "BancoDeTeste.h"
#include "DadosDeTeste.h"
#include "ModuloDeTeste.h"
#include "TelaDePagamentoDeTeste.h"
#include "checkout/uFechaVenda.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace kalvo::teste {

inline QString T(const char* s)
{
    return QString::fromUtf8(s);
}
// Amounts are written as text with a decimal point, so a test states the exact decimal value
// without passing through a double.
inline Currency M(const char* s)
{
    return Currency::FromString(QString::fromLatin1(s));
}

class LojaDaNFCe : public ::testing::Test {
protected:
    // These are the primary keys used by the inserts below, so a change here needs the same change
    // in the SQL. PovoarLoja inserts products 1 to 6; it has no row for 7.
    enum : int { kVenda = 10, kRefri = 1, kImportado = 2, kKit = 3, kPeca = 4, kSimilar = 5, kTaxa = 6, kSimples = 7 };

public:
    // The store's rows, for any connection that can run a statement.
    static void PovoarLoja(const std::function<void(const QString&)>& exec)
    {
        // The burden rows of IBPT are upserted or deleted, so the result is the same whether or
        // not the database already had them. NCM 99999999 ends without a row, which leaves product
        // 4 without burden rates, and the rates are text with both a comma ('10,5') and a point
        // ('20.25').
        const char* base[] = {
            "insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')",
            "insert into EMPRESA (CODIGO, FANTASIA, RAZAO, CNPJ, IE, CRT, UF, ID_UF, ID_CIDADE, CIDADE, ENDERECO, "
            "NUMERO, "
            "BAIRRO, CEP, FONE) values (1, 'Mercado', 'MERCADO DA ESQUINA LTDA', '11.222.333/0001-81', "
            "'111.222.333.444', 3, "
            "'SP', 35, 3550308, 'SAO PAULO', 'RUA DAS FLORES', '10', 'CENTRO', '01001-000', '1133334444')",
            "insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, AMBIENTE, VERSAODF, TIPO_APLICATIVO) values (1, "
            "1, 1, 3, 'N')",
            "insert into PESSOA (CODIGO, RAZAO) values (1, '')",
            "insert into PESSOA (CODIGO, RAZAO, CNPJ) values (2, 'PADARIA BOM PAO LTDA', '04.252.011/0001-10')",
            "insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO, NUMERO_INICIAL) values (1, '65', "
            "'1', 41, 1)",
            "update or insert into IBPT (CODIGO, DESCRICAO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
            "values ('22021000', 'REFRIGERANTES', '10,5', '20.25', '18', '1') matching (CODIGO)",
            "delete from IBPT where CODIGO = '99999999'",
            "insert into PRODUTO (CODIGO, DESCRICAO, NCM, CFOP, CSTICMS, UNIDADE, ALIQ_ICM, CSTS, ALIQ_PIS, ALIQ_COF, "
            "TIPO) "
            "values (1, 'REFRIGERANTE', '22021000', '5102', '000', 'UN', 18, '01', 0.65, 3, '00')",
            "insert into PRODUTO (CODIGO, DESCRICAO, NCM, CFOP, CSTICMS, UNIDADE, ALIQ_ICM, CSTS) "
            "values (2, 'REFRIGERANTE IMPORTADO', '22021000', '5102', '200', 'UN', 18, '01')",
            "insert into PRODUTO (CODIGO, DESCRICAO, NCM, CFOP, CSTICMS, UNIDADE, COMPOSICAO, EXPLODIR_NF) "
            "values (3, 'CESTA', '22021000', '5102', '000', 'UN', 'S', 'S')",
            "insert into PRODUTO (CODIGO, DESCRICAO, NCM, CFOP, CSTICMS, UNIDADE, ALIQ_ICM, REDUCAO_BASE, CSTS) "
            "values (4, 'PECA', '99999999', '5102', '020', 'UN', 18, 33.33, '01')",
            "insert into PRODUTO (CODIGO, DESCRICAO, NCM, CFOP, CSTICMS, UNIDADE, ALIQ_ICM, CSTS) "
            "values (5, 'REFRIGERANTE FISCAL', '22021000', '5102', '000', 'UN', 18, '01')",
            "insert into PRODUTO (CODIGO, DESCRICAO, NCM, UNIDADE, CSTS, ALIQ_PIS, ALIQ_COF, TIPO) "
            "values (6, 'TAXA DE SERVICO', '', 'UN', '01', 0.65, 3, '09')",
            "insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE, PRECO) values (1, 3, 1, 2, 5)",
            "insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE, PRECO) values (2, 3, 4, 1, "
            "10)",
            "insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, TELA, FK_CAIXA, FK_USUARIO, ID_CLIENTE, SUBTOTAL, "
            "DESCONTO, PERCENTUAL, ACRESCIMO, PERCENTUAL_ACRESCIMO, TOTAL, DINHEIRO, TROCO) "
            "values (10, 1, 'X', 'FPG', 4, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0)",
        };
        for (const char* s : base)
            exec(T(s));
        // The terminal is named after the machine that runs the tests, so its row is built at run
        // time instead of standing in the fixed list.
        exec(T("insert into VENDAS_TERMINAIS (NOME, SERIE, NUMERACAO_INICIAL, USAR_NUMERO_INICIAL, IMPRIME, "
               "TIPOIMPRESSORA, "
               "EH_CAIXA) values ('%1', '1', 1, 'N', 'N', '2', 'S')")
                 .arg(TDados::Getcomputer()));
    }

protected:
    void SetUp() override
    {
        pasta = std::make_unique<PastaDoSistema>();
        banco = std::make_unique<BancoDeTeste>();
        direto.conectar(banco->parametros());
        PovoarLoja([this](const QString& sql) { exec(sql); });
        // The module opens after the rows are in place; whatever it reads while opening comes from
        // the seeded store.
        dados = AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        // Company 1, till 4 and user 3 are the ones recorded on sale 10.
        dados->idEmpresa = 1;
        dados->idCaixa = 4;
        dados->idUsuario = 3;
        dados->TerminalCaixa = true;
    }
    // The closing object goes first because it was built on the screen and the sale. The global
    // Dados is cleared before the module is destroyed, so that it can't be left dangling, and the
    // direct connection closes before its database is removed.
    void TearDown() override
    {
        fv.reset();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    void exec(const QString& sql) { Executar(direto, sql); }
    db::Valor ler(const QString& sql) { return Ler(direto, sql); }
    // A sale item; its total is value - discount + surcharge.
    void Item(int item, int produto, const char* qtd, const char* preco, const char* valor, const char* desconto = "0",
              const char* acrescimo = "0", const char* similar = "null")
    {
        // The item number is also the row's key, so it can't repeat within a test. The texts go
        // into the SQL unquoted, which is why amounts need a decimal point and why the default
        // "null" becomes a real null. A value of 10 with discount 1 and surcharge 0.5 is stored
        // with total 9.5.
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, "
               "ACRESCIMO, "
               "TOTAL, ID_PRODUTO_SIMILAR) values (%1, 10, %1, %2, %3, %4, %5, %6, %7, %5 - %6 + %7, %8)")
                 .arg(item)
                 .arg(produto)
                 .arg(T(qtd), T(preco), T(valor), T(desconto), T(acrescimo), T(similar)));
    }
    // The sale's totals as the payment screen leaves them.
    void Totais(const char* subtotal, const char* desconto = "0", const char* acrescimo = "0",
                const char* dinheiro = "0", const char* troco = "0")
    {
        // Nothing is summed from the items: the caller passes figures that agree with them. A
        // subtotal of 10 with discount 1 gives a total of 9.
        exec(T("update VENDAS_MASTER set SUBTOTAL = %1, DESCONTO = %2, ACRESCIMO = %3, TOTAL = %1 - %2 + %3, DINHEIRO "
               "= %4, "
               "TROCO = %5 where CODIGO = 10")
                 .arg(T(subtotal), T(desconto), T(acrescimo), T(dinheiro), T(troco)));
    }
    TFechaVenda& Fechamento()
    {
        // A further call replaces the object, so a reference from an earlier call is no longer
        // valid.
        fv = std::make_unique<TFechaVenda>(tela, kVenda);
        return *fv;
    }

    std::unique_ptr<PastaDoSistema> pasta;
    std::unique_ptr<BancoDeTeste> banco;
    db::Conexao direto;
    Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    TelaDePagamentoDeTeste tela;
    std::unique_ptr<TFechaVenda> fv;
};

} // namespace kalvo::teste
