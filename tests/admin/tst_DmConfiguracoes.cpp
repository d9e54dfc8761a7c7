// The configuration centre's queries on embedded databases; a second one plays the server while
// the first is the computer's copy.

#include "BancoDeTeste.h"
#include "CentralDeTeste.h"
#include "admin/uDmConfiguracoes.h"
#include "base/Excecoes.h"
#include "base/Programa.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace kalvo;

namespace {

// Counts occurrences of the text, not lines, so two on one line count twice. A log that can't be
// opened gives 0, the same as a text that was never logged.
int LinhasDoLog(const QString& texto)
{
    QFile f(ArquivoDoLog(QStringLiteral("Configuracao")));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return int(QString::fromUtf8(f.readAll()).count(texto));
}

// Reads in a transaction of its own, so the rows it counts were committed by whoever wrote them; a
// row still pending in the module's write transaction would not show.
qint64 Contar(db::Conexao& c, const char* sql)
{
    db::Transacao tr(c, db::OpcoesTransacao::Leitura());
    db::Consulta q(tr, QString::fromLatin1(sql));
    q.executar();
    return q.campo(0).comoInteiro();
}

// A database with its own write transaction as the connection's default, as the module has.
struct Banco {
    Banco()
    {
        c.conectar(banco.parametros());
        c.definirTransacaoPadrao(&tr);
    }
    // The order matters: the connection first lets go of the default transaction, then that
    // transaction is rolled back, and only then does the connection close. Otherwise it would keep
    // a pointer to a member about to be destroyed.
    ~Banco()
    {
        c.definirTransacaoPadrao(nullptr);
        tr.rollback();
        c.desconectar();
    }
    void exec(const char* sql) { teste::Executar(c, QString::fromUtf8(sql)); }
    // Declaration order is part of the design: tr is built from c, so c comes before it, and
    // destruction runs backwards, from tr to c to the database itself.
    teste::BancoDeTeste banco;
    db::Conexao c;
    db::Transacao tr{c, db::OpcoesTransacao::Gravacao()};
};

class DmConfiguracoes : public ::testing::Test {
protected:
    // Each test gets a new fixture, hence a new temporary folder and database. Company 1 is
    // inserted here because Abrir(1) refuses a company it can't find.
    void SetUp() override
    {
        DefinirPastaDoPrograma(pasta.path());
        copia = std::make_unique<Banco>();
        copia->exec("insert into EMPRESA (CODIGO, RAZAO) values (1, 'LOJA')");
    }
    void TearDown() override
    {
        copia.reset();
        DefinirPastaDoPrograma({});
    }
    QTemporaryDir pasta;
    std::unique_ptr<Banco> copia;
};

} // namespace

// Only EMPRESA has a row at the start. Abrir has to insert the missing CONFIG, VENDAS_PARAMETROS
// and SPED_CONFIG rows, log each one and commit before it leaves the queries open.
TEST_F(DmConfiguracoes, AbrirCriaAsLinhasQueFaltam)
{
    TDmConfiguracoes dm(copia->c);
    dm.Abrir(1);
    EXPECT_EQ(Contar(copia->c, "select count(*) from CONFIG where VERSAO = 500"), 1);
    EXPECT_EQ(Contar(copia->c, "select count(*) from VENDAS_PARAMETROS where EMPRESA = 1"), 1);
    EXPECT_EQ(Contar(copia->c, "select count(*) from SPED_CONFIG where FK_EMPRESA = 1"), 1);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("linha de CONFIG criada")), 1);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("empresa 1 ainda nao tinha VENDAS_PARAMETROS")), 1);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("empresa 1 ainda nao tinha SPED_CONFIG")), 1);
    for (auto* q : {&dm.Config(), &dm.Parametros(), &dm.Sped(), &dm.Empresa()}) {
        EXPECT_TRUE(q->ativo()) << q->nome().toStdString();
        EXPECT_EQ(q->quantidade(), 1) << q->nome().toStdString();
    }
    EXPECT_FALSE(copia->c.emTransacao()); // the creation committed

    // A second open finds the rows: nothing more is created or logged.
    dm.Abrir(1);
    // Counts without the VERSAO filter used above, so a second row under another version would be
    // noticed too.
    EXPECT_EQ(Contar(copia->c, "select count(*) from CONFIG"), 1);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("linha de CONFIG criada")), 1);
}

// Both databases hold company 1 and lack the other rows, so the 1 on the server and the 0 on the
// copy can only come from the connection chosen. UsarConexao comes before Abrir because Abrir is
// what inserts the rows.
TEST_F(DmConfiguracoes, LinhasNovasVaoAoServidorDepoisDeUsarConexao)
{
    // Declared before dm so that it is destroyed after it: the queries still refer to this
    // connection while dm goes away.
    Banco servidor;
    servidor.exec("insert into EMPRESA (CODIGO, RAZAO) values (1, 'LOJA')");
    TDmConfiguracoes dm(copia->c);
    dm.UsarConexao(servidor.c);
    dm.Abrir(1);
    for (const char* sql : {"select count(*) from CONFIG", "select count(*) from VENDAS_PARAMETROS",
                            "select count(*) from SPED_CONFIG"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(Contar(servidor.c, sql), 1);
        EXPECT_EQ(Contar(copia->c, sql), 0);
    }
    EXPECT_EQ(&dm.Conexao(), &servidor.c);
}

TEST_F(DmConfiguracoes, EmpresaDesconhecida)
{
    TDmConfiguracoes dm(copia->c);
    try {
        dm.Abrir(42);
        // FAIL() records the failure and returns from the test without throwing, so the catch
        // below sees only what Abrir threw.
        FAIL() << "abriu uma empresa que nao existe";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("A empresa 42 não foi encontrada no banco. Entre no sistema de novo "
                                               "e abra as configurações outra vez."));
    }
}

// The computer's query needs a name: Abrir and Reabrir leave it closed until AbrirTerminal gives
// one, and from then on Reabrir opens it again with the same name.
TEST_F(DmConfiguracoes, FontesEConsultaDoComputador)
{
    copia->exec("insert into VENDAS_TERMINAIS (NOME, EMPRESA) values ('CAIXA1', 1)");
    copia->exec("insert into VENDAS_TERMINAIS (NOME, EMPRESA) values ('BALCAO', 1)");
    TDmConfiguracoes dm(copia->c);
    dm.Abrir(1);
    EXPECT_FALSE(dm.Terminal().ativo());
    dm.Reabrir();
    EXPECT_FALSE(dm.Terminal().ativo());
    dm.AbrirTerminal(QStringLiteral("CAIXA1"));
    ASSERT_TRUE(dm.Terminal().ativo());
    EXPECT_EQ(dm.Terminal().campo(QStringLiteral("NOME")).comoTexto().trimmed(), QStringLiteral("CAIXA1"));
    dm.Reabrir(); // the name stays
    EXPECT_TRUE(dm.Terminal().ativo());

    struct Caso {
        const char* fonte;
        db::ConsultaDados* consulta;
        const char* tabela;
    };
    // The mixed spellings, DSTERMINAL beside dsEmpresa and dsparametros, show that letter case
    // does not matter. An unknown or empty source gives a null query, and TabelaDe must answer
    // that null with an empty name.
    const Caso casos[] = {
        {"DSTERMINAL", &dm.Terminal(), "VENDAS_TERMINAIS"}, {"dsEmpresa", &dm.Empresa(), "EMPRESA"},
        {"dsparametros", &dm.Parametros(), "VENDAS_PARAMETROS"}, {"dsConfig", &dm.Config(), "CONFIG"},
        {"dsRespTecnico", &dm.RespTecnico(), "RESPONSAVEL_TECNICO"}, {"dsSped", &dm.Sped(), "SPED_CONFIG"},
        {"dsTerminais", nullptr, ""}, {"", nullptr, ""},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.fonte);
        EXPECT_EQ(dm.ConsultaDoFonte(QString::fromLatin1(k.fonte)), k.consulta);
        EXPECT_EQ(dm.TabelaDe(k.consulta), QString::fromLatin1(k.tabela));
    }
    const auto todas = dm.Consultas();
    // Stops the test on another size, since the checks below index up to position 5.
    ASSERT_EQ(todas.size(), 6u);
    EXPECT_EQ(todas[0], &dm.Empresa());
    EXPECT_EQ(todas[4], &dm.Terminal());
    EXPECT_EQ(todas[5], &dm.Sped());
    // CAIXA1 was inserted first, yet BALCAO is expected first: the names come back sorted, not in
    // insertion order.
    EXPECT_EQ(dm.NomesDosTerminais(), (QStringList{QStringLiteral("BALCAO"), QStringLiteral("CAIXA1")}));
}

TEST_F(DmConfiguracoes, ResponsavelNovoCopiaOConfigCortado)
{
    // A wider source column shows the cut to the target's size.
    copia->exec("alter table CONFIG alter CONTATO type varchar(80)");
    // The contact has 66 characters against the 60 expected in NOME, so the cut drops the last
    // word and the space before it. With VERSAO 500 already present, Abrir finds this row and does
    // not create an empty one.
    copia->exec("insert into CONFIG (VERSAO, CNPJ, CONTATO, EMAIL_SUPORTE, FONE1) values "
                "(500, '12345678000195', 'Ana Souza da Silva Pereira de Albuquerque e Vasconcelos Neto Filha', "
                "'suporte@kalvo.example.com', '1133334444')");
    TDmConfiguracoes dm(copia->c);
    dm.Abrir(1);
    auto& r = dm.RespTecnico();
    // Abrir creates no row for this table, unlike the three it fills in; the values checked below
    // come from acrescentar() alone, which copies EMAIL_SUPORTE to EMAIL and FONE1 to TELEFONE.
    ASSERT_TRUE(r.vazio());
    r.acrescentar();
    EXPECT_EQ(r.campo(QStringLiteral("CODIGO")).comoInteiro(), 1);
    EXPECT_EQ(r.campo(QStringLiteral("CNPJ")).comoTexto(), QStringLiteral("12345678000195"));
    EXPECT_EQ(r.campo(QStringLiteral("NOME")).comoTexto(),
              QStringLiteral("Ana Souza da Silva Pereira de Albuquerque e Vasconcelos Neto Filha").left(60));
    EXPECT_EQ(r.campo(QStringLiteral("EMAIL")).comoTexto(), QStringLiteral("suporte@kalvo.example.com"));
    EXPECT_EQ(r.campo(QStringLiteral("TELEFONE")).comoTexto(), QStringLiteral("1133334444"));
    // Drops the new row, which was never posted, before dm closes its queries.
    r.cancelar();
}

TEST_F(DmConfiguracoes, ExcluirTerminalComTransacaoAbertaRecusa)
{
    copia->exec("insert into VENDAS_TERMINAIS (NOME, EMPRESA) values ('CAIXA1', 1)");
    TDmConfiguracoes dm(copia->c);
    dm.Abrir(1);
    // The lookups' read-only transaction does not count; only the write one does.
    db::Transacao leitura(copia->c, db::OpcoesTransacao::Leitura());
    leitura.iniciar();
    // Starts the connection's default transaction, the write one set by Banco, while the read one
    // stays open until the end of the test. The first deletion therefore meets both and the second
    // only the read one.
    copia->c.iniciarTransacao();
    try {
        dm.ExcluirTerminal(QStringLiteral("CAIXA1"));
        FAIL() << "excluiu com outra transacao aberta";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Outra operação ainda está em andamento no banco. Feche a tela que "
                                               "ficou aberta e exclua de novo."));
    }
    copia->c.desfazerTransacao();
    // The refusal must come before the deletion, so the row is still there once the write
    // transaction has been undone.
    EXPECT_EQ(Contar(copia->c, "select count(*) from VENDAS_TERMINAIS"), 1);
    dm.ExcluirTerminal(QStringLiteral("CAIXA1")); // with only the read one open
    EXPECT_EQ(Contar(copia->c, "select count(*) from VENDAS_TERMINAIS"), 0);
    leitura.commit();
}

TEST_F(DmConfiguracoes, ConexaoSemTransacaoPadraoGanhaUmaEnquantoDura)
{
    // Uses the bare database and connection instead of Banco, because Banco already sets a default
    // transaction and the one created by dm would not show.
    teste::BancoDeTeste outro;
    db::Conexao c;
    c.conectar(outro.parametros());
    teste::Executar(c, QStringLiteral("insert into EMPRESA (CODIGO, RAZAO) values (1, 'LOJA')"));
    {
        TDmConfiguracoes dm(c);
        EXPECT_NE(c.transacaoPadrao(), nullptr);
        dm.Abrir(1);
        EXPECT_EQ(dm.Parametros().quantidade(), 1);
    }
    // Gone with the queries: the connection does not keep a dangling transaction.
    EXPECT_EQ(c.transacaoPadrao(), nullptr);
    // The row outlives dm, so the borrowed transaction committed it rather than leaving it to be
    // undone when the queries went away.
    EXPECT_EQ(Contar(c, "select count(*) from VENDAS_PARAMETROS"), 1);
    c.desconectar();
}

namespace {
using ComOModulo = teste::CentralDeTeste;
} // namespace

// Missing rows get the shared datasets' new-row rules, then the edited company.
TEST_F(ComOModulo, LinhasNovasComAsRegrasDosConjuntosCompartilhados)
{
    // Company 2 loses only its parameters, but SPED_CONFIG is emptied for all companies, so the
    // total count further down can tell whether a row was made for the wrong one.
    exec("delete from VENDAS_PARAMETROS where EMPRESA = 2");
    exec("delete from SPED_CONFIG");
    // The new-row rule takes the user from here; 3 must come out in FK_USUARIO.
    dados->idUsuario = 3;
    TDmConfiguracoes dm;
    dm.Abrir(2);
    struct Caso {
        const char* sql;
        QString valor;
    };
    // The last two SPED_CONFIG counts work together: one row for company 2 and one row in total
    // means that none was left behind for company 1.
    const Caso casos[] = {
        {"select PESQUISA from VENDAS_PARAMETROS where EMPRESA = 2", teste::S("DESCRIÇÃO")},
        {"select AMBIENTE from VENDAS_PARAMETROS where EMPRESA = 2", teste::S("1")},
        {"select PATHPDF_NFE from VENDAS_PARAMETROS where EMPRESA = 2", pasta->caminho() + teste::S("NFE/PDF")},
        // The rule would take the logged-in company 1; the edited one wins.
        {"select count(*) from SPED_CONFIG where FK_EMPRESA = 2", teste::S("1")},
        {"select FK_USUARIO from SPED_CONFIG where FK_EMPRESA = 2", teste::S("3")},
        {"select count(*) from SPED_CONFIG", teste::S("1")},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.sql);
        EXPECT_EQ(texto(k.sql), k.valor);
    }
    EXPECT_EQ(dm.Parametros().quantidade(), 1);
    EXPECT_FALSE(dados->Conexao().emTransacao());
}
