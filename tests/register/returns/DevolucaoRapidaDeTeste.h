/*
 * Builds the store and the scripted boxes that the quick-return tests share. LojaDaDevolucao fills
 * the tables in SetUp and creates the TDevolucaoRapida under test on the first call of r(), giving
 * it the boxes of CaixasDaDevolucao. Those boxes answer from plain fields and record what they
 * were asked, so a test sets the answers, drives the return and then reads both the record and the
 * tables. The boxes point back to caixas, which therefore has to outlive whatever holds them.
 */
#pragma once

// A store for the quick return: company 1 (SP) whose default consumer is 1, customer 10 with a
// CPF in its document, products 100 and 101 (named "<script>"), and sales:
//   50 finished, customer 10, 2 x 10.00 of 100 and 1 x 5.00 of 101, 30.00 in cash, NFC-e 15
//      authorised (code 7) with its key;
//   51 finished, the default consumer, the CPF on the note with dots, NFC-e 16 of company 2;
//   52 open; 53 wholly returned; 54 finished without a fiscal document, 3 of 100 with one back.

#include "GravacaoDeTeste.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "register/returns/uDevolucaoRapida.h"

#include <gtest/gtest.h>
#include <vector>

namespace kalvo::teste {

inline QString T(const char* t)
{
    return QString::fromUtf8(t);
}

inline const char* const kChaveNFCe = "35260111222333000181650010000000151000000011";
inline const char* const kChaveNFe = "35260111222333000181550010000000091000000095";

// What the quick return showed and asked; questions get the answers queued, else "Sim".
struct CaixasDaDevolucao {
    // One box as shown. Boxes that get no title leave titulo empty, and the CPF, reason or failure
    // message goes in texto.
    struct Vista {
        QString tipo, titulo, texto;
    };
    std::vector<Vista> vistas;
    // Used up from the front: {true, false} answers the first question "Sim", the second "Não" and
    // later ones "Sim" again.
    std::vector<bool> respostas;
    // False makes the identification box act as cancelled, leaving the caller's codigo and nome
    // untouched.
    bool identificar = false;
    int clienteIdentificado = 10;
    int identificacoes = 0;
    bool autorizar = true;
    int autorizacoes = 0;
    std::vector<TComprovanteDevolucao> impressos;
    std::vector<qint64> notasAbertas;

    // The functions capture this object's address and read its fields when called, so a test may
    // change an answer after handing them over.
    TDialogosDevolucaoRapida dialogos()
    {
        TDialogosDevolucaoRapida d;
        // Keeps just the pointer to tipo, which is enough because the callers pass string
        // literals.
        const auto ver = [this](const char* tipo) {
            return [this, tipo](const QString& t, const QString& x) { vistas.push_back({T(tipo), t, x}); };
        };
        d.Aviso = ver("aviso");
        d.Info = ver("info");
        d.Sucesso = ver("sucesso");
        d.Confirmar = [this](const QString& t, const QString& x) {
            vistas.push_back({T("pergunta"), t, x});
            if (respostas.empty())
                return true;
            const bool r = respostas.front();
            respostas.erase(respostas.begin());
            return r;
        };
        d.Identificar = [this](const QString& cpf, int& codigo, QString& nome) {
            ++identificacoes;
            vistas.push_back({T("identificar"), {}, cpf});
            if (!identificar)
                return false;
            codigo = clienteIdentificado;
            nome = T("CLIENTE");
            return true;
        };
        d.Autorizar = [this](const QString& motivo) {
            ++autorizacoes;
            vistas.push_back({T("supervisor"), {}, motivo});
            // The answer is also left in the shared Dados, so code reading the flag and code
            // reading the return value agree. Dados must be set before this box is called.
            Dados->vAutorizar = autorizar;
            return autorizar;
        };
        d.Falha = [this](const std::exception& e) { vistas.push_back({T("falha"), {}, MensagemDaExcecao(e)}); };
        d.Imprimir = [this](const TComprovanteDevolucao& c) { impressos.push_back(c); };
        d.AbrirNFe = [this](qint64 n) { notasAbertas.push_back(n); };
        return d;
    }
    // Empty when no box was shown, since back() needs an element.
    QString ultimo() const { return vistas.empty() ? QString() : vistas.back().texto; }
    QStringList tipos() const
    {
        QStringList r;
        for (const auto& v : vistas)
            r << v.tipo;
        return r;
    }
};

class LojaDaDevolucao : public GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        // Dados is borrowed from the fixture's own object; the supervisor box writes through it,
        // and TearDown clears it.
        Dados = dados.get();
        // User 5 and company 1 reappear in the return's header as FK_VENDEDOR and FKEMPRESA.
        dados->idUsuario = 5;
        dados->idEmpresa = 1;
        exec(T("insert into EMPRESA (CODIGO, RAZAO, UF, CRT, NFE_SERIE, N_INICIAL_NFE, ID_CAIXA_GERAL, "
               "COD_FPG_DINHEIRO, ID_PLANO_CONTA_DEVOLUCAO) values (1, 'LOJA', 'SP', 3, 1, 1, 1, 3, 9)"));
        exec(T("insert into EMPRESA (CODIGO, RAZAO, UF) values (2, 'OUTRA', 'SP')"));
        exec(T("insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO) values (1, 1)"));
        exec(T("insert into CFOP (CODIGO, DESCRICAO) values (1202, 'DEVOLUCAO DE VENDA')"));
        exec(T("insert into PESSOA (CODIGO, RAZAO, UF) values (1, 'CONSUMIDOR', 'SP')"));
        exec(T("insert into PESSOA (CODIGO, RAZAO, UF, CNPJ) values (10, 'CLIENTE', 'SP', '123.456.789-09')"));
        exec(T("insert into PRODUTO (CODIGO, DESCRICAO, NCM, UNIDADE, QTD_ATUAL) values (100, 'ARROZ', '10063021', "
               "'UN', 0)"));
        exec(T("insert into PRODUTO (CODIGO, DESCRICAO, NCM, UNIDADE, QTD_ATUAL) values (101, '<script>', "
               "'10063021', 'UN', 0)"));
        // Each item gives its own code, product, quantity, line total and quantity already
        // returned. The returnable balance is the difference: 3 - 1 = 2 for sale 54, 1 - 1 = 0 for
        // sale 53.
        venda(50, 10, "NULL", "30", {{1, 100, "2", "20", "0"}, {2, 101, "1", "5", "0"}});
        venda(51, 1, "'123.456.789-09'", "0", {{3, 100, "1", "10", "0"}});
        venda(52, 10, "NULL", "0", {{4, 100, "1", "10", "0"}}, "A");
        venda(53, 10, "NULL", "0", {{5, 100, "1", "10", "1"}});
        venda(54, 10, "NULL", "0", {{6, 100, "3", "30", "1"}});
        exec(T("insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, NUMERO, SITUACAO, CHAVE) values (7, 50, 1, 15, "
               "'T', '%1')")
                 .arg(T(kChaveNFCe)));
        // FKVENDA holds 7, the code of the NFCE_MASTER row, and not the sale's 50.
        exec(T("insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, CFOP, CST) values (1, 7, 1, "
               "100, 2, 10, '5102', '000')"));
        exec(T("insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, CFOP, CST) values (2, 7, 2, "
               "101, 1, 5, '5102', '000')"));
        // The same number searched from company 1 must find nothing, because this document belongs
        // to company 2.
        exec(T("insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, NUMERO, SITUACAO, CHAVE) values (8, 51, 2, 16, "
               "'T', '35260111222333000181650010000000161000000027')"));
        // With 14 as the last number used, the next return note is number 15, which the
        // finalisation tests expect.
        exec(T("insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO) values (1, '55', '1', 14)"));
    }
    void TearDown() override
    {
        // Destroyed while Dados and the database still stand.
        rapida.reset();
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    struct Item {
        int codigo, produto;
        const char *qtd, *total, *devolvida;
    };
    // Items go in while the sale is open, as the sale screen writes them.
    void venda(int codigo, int cliente, const char* cpf, const char* dinheiro, const std::vector<Item>& itens,
               const char* situacao = "F")
    {
        // cpf is pasted in as ready SQL, so it is either NULL or a text with its own quotes. TOTAL
        // starts at 0 and grows with the items.
        exec(T("insert into VENDAS_MASTER (CODIGO, DATA_EMISSAO, SITUACAO, DINHEIRO, TROCO, ID_CLIENTE, CPF_NOTA, "
               "TOTAL, FKEMPRESA) values (%1, '2026-12-01', 'X', %2, 0, %3, %4, 0, 1)")
                 .arg(codigo)
                 .arg(T(dinheiro))
                 .arg(cliente)
                 .arg(T(cpf)));
        for (const Item& i : itens) {
            // %1 appears twice, so ITEM equals the item's CODIGO: the single line of sale 54 is
            // item 6.
            exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, TOTAL, SITUACAO, "
                   "QTD_DEVOLVIDA) values (%1, %2, %1, %3, %4, %5, 'X', %6)")
                     .arg(i.codigo)
                     .arg(codigo)
                     .arg(i.produto)
                     .arg(T(i.qtd), T(i.total), T(i.devolvida)));
            // For sale 50 this gives 0 + 20 + 5 = 25.
            exec(T("update VENDAS_MASTER set TOTAL = TOTAL + %1 where CODIGO = %2").arg(T(i.total)).arg(codigo));
        }
        exec(T("update VENDAS_MASTER set SITUACAO = '%1' where CODIGO = %2").arg(T(situacao)).arg(codigo));
    }
    // Created on demand: after rapida.reset() the next call starts afresh with no sale loaded.
    TDevolucaoRapida& r()
    {
        if (!rapida)
            rapida = std::make_unique<TDevolucaoRapida>(caixas.dialogos());
        return *rapida;
    }
    QString texto(const QString& sql) { return ler(sql).comoTexto(); }
    // The return's items as "product:balance:price:item:condition", in order.
    QString itens(qint64 devolucao)
    {
        // The inner query sorts, so the list follows CODIGO. A null ITEM becomes 0, because
        // joining a null would make the whole entry null. Sale 54 gives
        // "100:2.0000:10.0000:6.00:REVENDA".
        return texto(T("select list(l, ' ') from (select FK_PRODUTO || ':' || QTD_VENDIDA || ':' || PRECO || ':' || "
                       "coalesce(ITEM, 0) || ':' || STATUS_RETORNO l from DEVOLUCAO_DETALHE where FK_DEVOLUCAO = %1 "
                       "order by CODIGO)")
                         .arg(devolucao));
    }
    // Types a quantity (and a condition) into the item of a product and posts it.
    void digitar(int produto, const char* qtd, const char* status = nullptr)
    {
        auto& q = r().qryItens();
        // Stops before editing when the product is not in the return, so the wrong row is never
        // changed.
        ASSERT_TRUE(q.localizar(T("FK_PRODUTO"), produto));
        q.editar();
        q.campo(T("QTD")).definir(T(qtd));
        // A null status leaves the condition alone, while an empty text is written and so tests
        // how a blank one is handled.
        if (status)
            q.campo(T("STATUS_RETORNO")).definir(T(status));
        q.gravar();
    }

    CaixasDaDevolucao caixas;
    std::unique_ptr<TDevolucaoRapida> rapida;
};

} // namespace kalvo::teste
