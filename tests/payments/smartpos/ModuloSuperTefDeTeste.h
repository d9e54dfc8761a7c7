/*
 * Builds the ground the smart-POS tests stand on: a fresh database with one company and two sales'
 * payment rows, the loopback service, and the payment module wired to both. The tests write and
 * read through `direto`, a connection apart from the module's, so they see only what the module
 * has committed. SetUp fills the database before it opens the data module, and TearDown lets go in
 * the reverse order. Time comes from the virtual clock, so pauses cost nothing and can be checked.
 */
#pragma once

// The payment module on the embedded database (the company's settings pointing at the fake
// service, two payment rows of two sales) with a virtual clock.

#include "BancoDeTeste.h"
#include "ModuloDeTeste.h"
#include "SuperTefFalso.h"

#include "data/module/uDados.h"
#include "payments/smartpos/uDMSuperTEF.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::smartpos;
using kalvo::teste::RelogioVirtual;
using kalvo::teste::SuperTefFalso;

namespace {

QString U(const char* t)
{
    return QString::fromUtf8(t);
}

class Modulo : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        exec(U("insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')"));
        teste::InserirEmpresa(direto, 1, U("Mercadinho"));
        Config(s.BaseUrl(), U("tok-secreto"), U("k1"));
        exec(U("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TIPO, FEZ_TEF) "
               "values (1, 27, 1, 15.50, 'C', 'N')"));
        exec(U("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TIPO, FEZ_TEF) "
               "values (2, 28, 1, 20, 'C', 'N')"));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;
        m = std::make_unique<TDMSuperTEF>(&relogio);
        // The client has to trust the test CA, or the TLS connection to the loopback service would
        // be refused.
        m->DTUniSuperTEF.ArquivoCA = s.ca;
    }
    void TearDown() override
    {
        // The payment module goes before the data module, and the connection is closed before its
        // database is removed. The global pointer is cleared so that it cannot dangle into the
        // next test.
        m.reset();
        dados.reset();
        Dados = nullptr;
        direto.desconectar();
        banco.reset();
    }
    void exec(const QString& sql) { teste::Executar(direto, sql); }
    // Rewrites the company's three settings in a transaction of its own; the commit makes them
    // visible to the module's connection.
    void Config(const QString& url, const QString& token, const QString& chave)
    {
        db::Transacao tr(direto);
        tr.iniciar();
        db::Consulta q(tr, U("update EMPRESA set SUPER_TEF_BASEURL = :U, SUPER_TEF_TOKEN = :T, "
                             "SUPER_TEF_CLIENTKEY = :C where CODIGO = 1"));
        q.param(U("U"), url).param(U("T"), token).param(U("C"), chave);
        q.executar();
        tr.commit();
    }
    // `coluna` goes into the SQL as it stands, so an expression such as a cast works as well as a
    // column name.
    db::Valor Linha(int codigo, const char* coluna)
    {
        return teste::Ler(
            direto,
            QStringLiteral("select %1 from VENDAS_FPG where CODIGO = %2").arg(QLatin1String(coluna)).arg(codigo));
    }

    SuperTefFalso s;
    // Declared before `m`, which is given a pointer to it, so the clock outlives the module.
    RelogioVirtual relogio;
    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    std::unique_ptr<TDMSuperTEF> m;
};

} // namespace
