#pragma once

// The sale with its item changes over a store database, for the item tests and the item
// dialogs' tests: a supervisor, reason and dialog stand-in that answers as the test says.

#include "CaixaDeTeste.h"
#include "BancoDeTeste.h"
#include "ModuloDeTeste.h"
#include "TelaDeVendaDeTeste.h"
#include "base/Excecoes.h"
#include "catalogue/uDMEstoque.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uInsereItem.h"
#include "sale/uItensDaVenda.h"
#include "sale/uPrecoVenda.h"
#include "sale/uVendaKalvo.h"

#include <functional>

namespace kalvo::teste {

// FechamentoDeTeste.h defines the same inline function in the same namespace, so the two bodies
// must stay identical if both end up in one program.
inline QString T(const char* s)
{
    return QString::fromUtf8(s);
}
// Tests write prices with a point, and Currency::FromString is handed a comma: "7.50" goes in as
// "7,50". Leave out thousands separators, since every point is replaced.
inline Currency M(const char* s)
{
    return Currency::FromString(QString::fromLatin1(s).replace(QLatin1Char('.'), QLatin1Char(',')));
}

// These are the PRODUTO codes inserted by SetUp, so a number changed here must change there too.
// The enum is unscoped so that the names pass directly as int arguments.
enum : int { kSimples = 1, kKit = 3, kComponente = 4, kAtacado = 5, kLimitado = 6, kGrade = 9 };

// The supervisor, the reason, the confirmation and the two dialogs, answering as the test says.
struct TelaDeItensDeTeste : ITelaDeItens {
    QStringList supervisores, motivos, confirmacoes;
    bool autoriza = true;
    int supervisor = 50;
    QString motivo = QStringLiteral("cliente desistiu");
    Currency desconto, novoPreco;
    // Shared by the discount and new price dialogs: it holds the price the last one opened was
    // given, so check it before opening another.
    Currency precoDoDialogo;
    std::vector<QString> infos;
    // The answer goes out both as the result and through the module's fields. A refusal writes
    // supervisor 0, so the code from an earlier approval does not linger.
    bool Autorizar(const QString& m) override
    {
        supervisores << m;
        Dados->vAutorizar = autoriza;
        Dados->idSupervisorAutorizou = autoriza ? supervisor : 0;
        return autoriza;
    }
    // Setting motivo to an empty text makes the user give up: m is emptied and the call returns
    // false.
    bool PedirMotivo(const QString&, const QString&, QString& m) override
    {
        motivos << motivo;
        m = motivo;
        return !motivo.isEmpty();
    }
    bool Confirmar(const QString&, const QString& t) override
    {
        confirmacoes << t;
        return true;
    }
    void MostrarInfo(const QString&, const QString& t) override { infos.push_back(t); }
    Currency PedirDesconto(const QString&, Currency preco, double) override
    {
        precoDoDialogo = preco;
        return desconto;
    }
    Currency PedirNovoPreco(const QString&, Currency padrao) override
    {
        precoDoDialogo = padrao;
        return novoPreco;
    }
    int remocoes = 0;
    // Only counts the request. No item is removed, so a test that wants a removal has to call the
    // item unit itself.
    void AbrirRemocao(TItensDaVenda&) override { ++remocoes; }
};

class ItensDaVenda : public ::testing::Test {
protected:
    void SetUp() override
    {
        LimparCacheDeTabelaDePreco();
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        // User 50 is the supervisor the dialogs name by default. Kit 3 holds two units of
        // component 4, product 5 has a wholesale price of 8 with a quantity of 3, and product 9
        // has its stock repeated by grid row 21, which holds 5 of its own. Composition and grid
        // rows come after the products they refer to.
        const char* base[] = {
            "insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')",
            "insert into EMPRESA (CODIGO, FANTASIA, RAZAO, BLOQUEAR_ESTOQUE_NEGATIVO, ALTERA_PRECO_ITEM_KALVO) "
            "values (1, 'Loja', 'Loja LTDA', 'N', 'S')",
            "insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, VENDEDOR_PADRAO) values (1, 1, 1)",
            "insert into USUARIOS (CODIGO, LOGIN, SUPERVISOR) values (10, 'ANA', 'N')",
            "insert into USUARIOS (CODIGO, LOGIN, SUPERVISOR) values (50, 'BIA', 'S')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, CODBARRA, UNIDADE) "
            "values (1, 1, 'SIMPLES', 10, 100, '789', 'UN')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, COMPOSICAO) values (3, 1, 'KIT', 30, 50, 'S')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL) values (4, 1, 'COMPONENTE', 3, 50)",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, QTD_ATACADO, PRECO_ATACADO) "
            "values (5, 1, 'ATACADO', 10, 100, 3, 8)",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, DESCONTO) values (6, 1, 'ATE 5%', 10, 100, 5)",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, GRADE) values (9, 1, 'CAMISA', 50, 10, 'S')",
            "insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (1, 3, 4, 2)",
            "insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, QTD, PRECO) values (21, 9, 5, 50)",
        };
        for (const char* s : base)
            teste::Executar(direto, T(s));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        // If the module asks to close, the test body is skipped and the rest of SetUp with it, so
        // no unit is built on a module that did not open properly.
        ASSERT_FALSE(dados->vFechaPrograma);
        teste::FazerDoModuloUmCaixa(*dados, 4, 9, 10);
        dados->eSupervisor = false;
        CriarDMEstoque();
        // Each object takes the ones before it, so the order is fixed: the insertion needs the
        // sale, and the item unit needs both.
        venda = std::make_unique<TVendaKalvo>(tela);
        insercao = std::make_unique<TInsercaoDeItem>(tela, *venda);
        itens = std::make_unique<TItensDaVenda>(tela, dialogosItens, *venda, *insercao);
        venda->inserevenda();
        ASSERT_GT(venda->VendaCarregada(), 0);
    }
    void TearDown() override
    {
        itens.reset();
        insercao.reset();
        venda.reset();
        LiberarDMEstoque();
        LimparCacheDeTabelaDePreco();
        // Must come before the reset below, or the global would point at a destroyed module.
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    // ajuste is the inside of a SET clause, and no WHERE is needed with a single company seeded.
    // The module already holds that row in an open query, so it is refreshed to pick up the new
    // setting.
    void Empresa(const char* ajuste)
    {
        teste::Executar(direto, T("update EMPRESA set %1").arg(T(ajuste)));
        dados->qryEmpresa().atualizar();
    }
    qint64 V() const { return venda->VendaCarregada(); }
    // A line written as the insertion writes it, with its stock out; the list stands on it.
    qint64 Lancar(int produto, double qtd, const char* preco, const char* extra = "")
    {
        const qint64 codigo = teste::Ler(direto, T("select gen_id(GEN_VENDAS_DETALHE_ID, 1) from RDB$DATABASE")).comoInteiro();
        const Currency p = M(preco);
        // Three units at "10" give 30, stored below as both VALOR_ITEM and TOTAL, with no
        // discount.
        const Currency valor = Currency::Produto(p, Currency::FromDouble(qtd));
        teste::Executar(direto, T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, ITEM, COD_BARRA, QTD, PRECO, "
                                  "VALOR_ITEM, VDESCONTO, TOTAL, SITUACAO, UNIDADE, ACRESCIMO, FK_GRADE, FK_LOTE, ID_SERIAL, OS) "
                                  "values (%1, %2, %3, %1, '789', %4, %5, %6, 0, %6, 'X', 'UN', 0, 0, 0, 0, 'N')")
                                    .arg(codigo).arg(V()).arg(produto)
                                    .arg(qtd).arg(p.ToStringPonto(4), valor.ToStringPonto(2)));
        if (*extra)
            teste::Executar(direto, T("update VENDAS_DETALHE set %1 where CODIGO = %2").arg(T(extra)).arg(codigo));
        // Only the product's own stock goes down. For a kit or a grid item, the component and the
        // grid row keep their seeded quantities unless the test changes them.
        teste::Executar(direto, T("update PRODUTO set QTD_ATUAL = QTD_ATUAL - %1 where CODIGO = %2").arg(qtd).arg(produto));
        Dados->ComitarConexao();
        venda->qryItem().atualizar();
        venda->RecalcularTotaisDaVenda(V());
        // Done last, because the refresh and the recalculation before it could leave the list on
        // another line; item changes can then act on the new one.
        venda->qryItem().localizar(QStringLiteral("CODIGO"), codigo);
        return codigo;
    }
    db::Valor Coluna(qint64 linha, const char* coluna)
    {
        return teste::Ler(direto, T("select %1 from VENDAS_DETALHE where CODIGO = %2").arg(T(coluna)).arg(linha));
    }
    db::Valor Venda(const char* coluna)
    {
        return teste::Ler(direto, T("select %1 from VENDAS_MASTER where CODIGO = %2").arg(T(coluna)).arg(V()));
    }
    double Estoque(int produto)
    {
        return teste::Ler(direto, T("select QTD_ATUAL from PRODUTO where CODIGO = %1").arg(produto)).comoReal();
    }
    qint64 Contar(const char* tabela, const char* onde = "1 = 1")
    {
        return teste::Ler(direto, T("select count(*) from %1 where %2").arg(T(tabela), T(onde))).comoInteiro();
    }
    // The code is fixed at 1, so this is meant to be called once per test.
    void TravarNFCe()
    {
        teste::Executar(direto, T("insert into NFCE_MASTER (CODIGO, FK_VENDA, NUMERO, SERIE, SITUACAO) "
                                  "values (1, %1, 77, '1', 'T')").arg(V()));
    }
    // Every stock column the price writes must leave alone.
    QString Saldos()
    {
        // A fresh database gives "100/50/5", and Lancar(kSimples, 3, "10") makes it "97/50/5".
        // Take it before and after a price change and compare the two texts.
        return QStringLiteral("%1/%2/%3").arg(Estoque(kSimples)).arg(Estoque(kComponente))
            .arg(teste::Ler(direto, T("select QTD from PRODUTO_GRADE where CODIGO = 21")).comoReal());
    }

    // The order matters on destruction, which runs from the bottom up: the units go before the
    // screens they refer to, and the module before the database.
    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    teste::TelaDeVendaDeTeste tela;
    TelaDeItensDeTeste dialogosItens;
    std::unique_ptr<TVendaKalvo> venda;
    std::unique_ptr<TInsercaoDeItem> insercao;
    std::unique_ptr<TItensDaVenda> itens;
};

} // namespace kalvo::teste
