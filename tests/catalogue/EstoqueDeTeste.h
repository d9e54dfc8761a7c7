/*
 * Gives stock tests a database with one company and the two global modules the code under test
 * looks up. A test calls abrirEstoque first, then fills products, kits and lots with plain SQL,
 * runs the stock module and reads the balances back from the tables. Switches of the company and
 * its settings are changed through empresa and parametro, which also refresh the shared datasets.
 * TearDown undoes the globals before the objects behind them go.
 */
#pragma once

#include "GravacaoDeTeste.h"
#include "catalogue/uDMEstoque.h"
#include "platform/db/ConsultaDados.h"

#include <QDate>
#include <memory>

namespace kalvo::teste {

// The data module on a fresh database with company 1 and its settings row, and the stock module
// over it as the start-up leaves them (the globals Dados and DMEstoque).
class EstoqueNoBanco : public GravacaoNoBanco {
protected:
    void TearDown() override
    {
        // The global is cleared before its object is destroyed, so it never points at a dead
        // module. The stock module goes before the base class tears down the data module it was
        // built over.
        DMEstoque = nullptr;
        estoque.reset();
        // Dados is cleared only if it still points at this fixture's module; another one set by a
        // test is left alone.
        if (Dados == dados.get())
            Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }

    // `bancoIni` empty: the embedded database.
    TDados& abrirEstoque(const QString& bancoIni = {}, const db::ParametrosConexao* diretoPor = nullptr)
    {
        TDados& d = abrir(bancoIni, diretoPor);
        Dados = &d;
        exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, UF) values (1, 'LOJA DE TESTE', 'SP')"));
        exec(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, UF) values (1, 'SP')"));
        releConfiguracao();
        // Built last, when Dados is set and the company and settings rows are loaded.
        estoque = std::make_unique<TDMEstoque>();
        DMEstoque = estoque.get();
        return d;
    }
    // The company's and its settings' switches as the shared datasets show them.
    void empresa(const char* coluna, const char* valor)
    {
        // A null valor writes SQL null; anything else goes in as quoted text, so "S" becomes 'S'.
        exec(QStringLiteral("update EMPRESA set %1 = %2 where CODIGO = 1")
                 .arg(QLatin1String(coluna), valor ? QStringLiteral("'%1'").arg(QLatin1String(valor)) : QStringLiteral("null")));
        releConfiguracao();
    }
    void parametro(const char* coluna, const char* valor)
    {
        exec(QStringLiteral("update VENDAS_PARAMETROS set %1 = %2 where EMPRESA = 1")
                 .arg(QLatin1String(coluna), valor ? QStringLiteral("'%1'").arg(QLatin1String(valor)) : QStringLiteral("null")));
        releConfiguracao();
    }
    void releConfiguracao()
    {
        // Opening again makes the datasets query the rows that exec has just changed. The company
        // dataset is then placed on company 1, and the settings one gets its ID before it opens.
        auto& e = dados->qryEmpresa();
        e.fechar();
        e.abrir();
        e.localizar(QStringLiteral("CODIGO"), 1);
        auto& c = dados->qryConfig();
        c.fechar();
        c.param(QStringLiteral("ID"), 1);
        c.abrir();
    }

    // A product row; the other columns keep their defaults (QTD_FISCAL stays null).
    void produto(int codigo, const QString& colunas = {}, const QString& valores = {})
    {
        // colunas and valores are lists that must match in order and length: produto(7, "UF",
        // "'SP'") ends in DESCRICAO,UF) values (7, 'PRODUTO 7','SP').
        exec(QStringLiteral("insert into PRODUTO (CODIGO, DESCRICAO%1) values (%2, 'PRODUTO %2'%3)")
                 .arg(colunas.isEmpty() ? QString() : u',' + colunas)
                 .arg(codigo)
                 .arg(valores.isEmpty() ? QString() : u',' + valores));
    }
    void componente(int codigo, int kit, int item, double quantidade)
    {
        // The kit goes into FK_PRODUTO and its part into ID_PRODUTO: componente(1, 10, 20, 2) puts
        // two of product 20 into kit 10.
        exec(QStringLiteral("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (%1, %2, %3, %4)")
                 .arg(codigo)
                 .arg(kit)
                 .arg(item)
                 .arg(quantidade));
    }
    void lote(int codigo, int produto, double qtd, const QDate& validade, const char* ativo = "S")
    {
        // In a Qt date format two single quotes stand for one, so the date arrives already quoted
        // for SQL. An invalid date becomes null, a lot without expiry.
        exec(QStringLiteral("insert into ESTOQUE_LOTE (CODIGO, FK_PRODUTO, QTD, DT_VALIDADE, ATIVO) values (%1, %2, %3, %4, '%5')")
                 .arg(codigo)
                 .arg(produto)
                 .arg(qtd)
                 .arg(validade.isValid() ? validade.toString(QStringLiteral("''yyyy-MM-dd''")) : QStringLiteral("null"))
                 .arg(QLatin1String(ativo)));
    }
    db::Valor saldo(int produto, const char* coluna = "QTD_ATUAL")
    {
        // Returns the value as the database gave it, so a test can still tell a null balance from
        // zero.
        return ler(QStringLiteral("select %1 from PRODUTO where CODIGO = %2").arg(QLatin1String(coluna)).arg(produto));
    }
    double real(int produto) { return saldo(produto).comoReal(); }
    double fiscal(int produto) { return saldo(produto, "QTD_FISCAL").comoReal(); }
    double qtdDe(const char* tabela, int codigo)
    {
        return ler(QStringLiteral("select QTD from %1 where CODIGO = %2").arg(QLatin1String(tabela)).arg(codigo)).comoReal();
    }

    // Owns the stock module; the global DMEstoque only points at it.
    std::unique_ptr<TDMEstoque> estoque;
};

} // namespace kalvo::teste
