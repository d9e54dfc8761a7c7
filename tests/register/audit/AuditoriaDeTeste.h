#pragma once

#include "GravacaoDeTeste.h"
#include "data/module/uDados.h"
#include "platform/db/Consulta.h"

namespace kalvo::teste {

// The central data module on a fresh store database, reached through Dados as the program
// does; sale items and users are inserted on the test's own connection.
class AuditoriaNoBanco : public GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        Dados = dados.get();
    }
    void TearDown() override
    {
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }

    void produto(int codigo, const QString& descricao)
    {
        exec(QStringLiteral("insert into PRODUTO (CODIGO, DESCRICAO, UNIDADE) values (%1, '%2', 'UN')")
                 .arg(codigo)
                 .arg(descricao));
    }
    void item(int codigo, int venda, int produto, const char* qtd = "2", const char* preco = "3.5",
              const char* total = "7")
    {
        exec(QStringLiteral(
                 "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, PRECO, VDESCONTO, TOTAL, COD_BARRA, "
                 "UNIDADE) values (%1, %2, %3, %4, %5, 0, %6, '789%3', 'UN')")
                 .arg(codigo)
                 .arg(venda)
                 .arg(produto)
                 .arg(QLatin1String(qtd), QLatin1String(preco), QLatin1String(total)));
    }
    // A column of the only row a select gives, read on the test's connection (committed rows).
    db::Valor valor(const QString& sql) { return ler(sql); }
};

} // namespace kalvo::teste
