#pragma once

#include "GravacaoDeTeste.h"
#include "data/module/uDados.h"
#include "platform/db/Consulta.h"

namespace kalvo::teste {

// A query of the test's own connection in a read transaction of its own: it sees what the
// module committed.
class Lida {
public:
    Lida(db::Conexao& c, const QString& sql) : t_(c, db::OpcoesTransacao::Leitura()), q_(t_, sql) {}
    db::Consulta* operator->() { return &q_; }

private:
    db::Transacao t_;
    db::Consulta q_;
};

// A store with a general cash account (1), three free sub-cash accounts listed out of code
// order, an inactive one, cash and card payment forms and plan accounts of exits (D), of entries
// (C) and of neither; the module is
// reached through Dados, logged in as operator 10.
class CaixaNoBanco : public GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrirModulo();
        InserirEmpresa(direto, 1, QStringLiteral("LOJA BOA"));
        exec(QStringLiteral("update EMPRESA set ID_CAIXA_GERAL = 1, ID_PLANO_ABERTURA = null where CODIGO = 1"));
        InserirUsuario(direto, 10, QStringLiteral("MARIA"), QStringLiteral("1"));
        InserirUsuario(direto, 11, QStringLiteral("SUPER"), QStringLiteral("1"), "S", "N", "S");
        exec(QStringLiteral("insert into CONTAS (CODIGO, DESCRICAO, TIPO, ATIVO) values (1, 'CAIXA GERAL', 'G', 'S')"));
        exec(QStringLiteral("insert into CONTAS (CODIGO, DESCRICAO, TIPO, ATIVO) values (5, 'A CAIXA 05', 'S', 'S')"));
        exec(QStringLiteral("insert into CONTAS (CODIGO, DESCRICAO, TIPO, ATIVO) values (2, 'B CAIXA 02', 'S', 'S')"));
        exec(QStringLiteral("insert into CONTAS (CODIGO, DESCRICAO, TIPO, ATIVO, SITUACAO) "
                            "values (7, 'C CAIXA 07', 'S', 'S', null)"));
        exec(QStringLiteral("insert into CONTAS (CODIGO, DESCRICAO, TIPO, ATIVO) values (8, 'D INATIVO', 'S', 'N')"));
        exec(QStringLiteral("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (3, 'DINHEIRO', 'D')"));
        exec(QStringLiteral("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (4, 'CARTAO', 'C')"));
        exec(QStringLiteral("insert into PLANO (CODIGO, DESCRICAO, DC) values (40, 'ABERTURA', 'D')"));
        exec(QStringLiteral("insert into PLANO (CODIGO, DESCRICAO, DC) values (41, 'SANGRIAS', 'D')"));
        exec(QStringLiteral("insert into PLANO (CODIGO, DESCRICAO, DC) values (42, 'SUPRIMENTOS', 'C')"));
        exec(QStringLiteral("insert into PLANO (CODIGO, DESCRICAO, DC) values (43, 'VARIOS', null)"));
        Dados = dados.get();
        dados->idEmpresa = 1;
        dados->idUsuario = 10;
        dados->vUsuario = QStringLiteral("MARIA");
    }
    // The embedded database unless a test opens the module elsewhere.
    virtual void abrirModulo() { abrir(); }
    void TearDown() override
    {
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    qint64 inteiro(const QString& sql) { return ler(sql).comoInteiro(); }
    QString texto(const QString& sql) { return ler(sql).comoTexto(); }
};

} // namespace kalvo::teste
