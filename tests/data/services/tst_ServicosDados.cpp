/*
 * Runs the central data module and the free functions around it against a real Firebird database,
 * with settings read from a temporary system folder. For the database tests, a fresh folder,
 * database and module are built, rows are seeded and checked over a second connection, and the
 * module is driven through its datasets and service calls. Because that second connection sees
 * only committed work, a passing check also shows that the module ended its transaction. Optional
 * collaborators such as billing, audit and screens are plugged in through the global hook
 * structures, which are emptied after each of these tests so that nothing leaks into the next.
 */
#include "BancoDeTeste.h"
#include "DadosDeTeste.h"
#include "base/Currency.h"
#include "data/services/uConjuntosDados.h"
#include "data/services/uCreditoDocumentos.h"
#include "data/module/uDados.h"
#include "data/connection/uEmbaralhador.h"
#include "data/services/uGanchosServicos.h"
#include "data/services/uKitFiscal.h"
#include "data/services/uMensagemZap.h"
#include "data/services/uServicosDados.h"
#include "dfe/report/KvDFeReport.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QDate>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <ostream>
#include <set>

namespace kalvo {
// GoogleTest finds this printer by the namespace of its argument, so it must stay in kalvo. Moved
// to the unnamed namespace below, failing money comparisons would no longer use it.
void PrintTo(const Currency& c, std::ostream* os) { *os << c.ToString(4, false).toStdString(); }
} // namespace kalvo

using namespace kalvo;
using teste::LinhasDoLog;

namespace {

// The text is read with a comma as the decimal sign, as in V("2,675"), which keeps binary floating
// point out of the expected amounts.
Currency V(const char* texto) { return Currency::FromString(QString::fromLatin1(texto)); }

// This key has exactly 64 hex digits, the form the queue demands. A later test drops the last
// digit to get a refusal.
const QString kChaveSelo = QStringLiteral("9f3c2a7b5e1d4c8a0b6f2e9d7c3a1b5e4d8c2f6a0e9b7d3c1a5f8e2b4d6c0a9f");
const QString kBuild = QStringLiteral("falabox-teste-7");

// The central data module opened on a fresh database with one company and its settings rows.
class Servicos : public ::testing::Test {
protected:
    // The order matters: the settings file and the database must exist before the module is
    // created, and DataModuleCreate must run before a test touches a dataset. A failed ASSERT here
    // leaves SetUp early, and GoogleTest then skips the test body.
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        QFile ini(pasta->arquivo(QStringLiteral("Instalacao.ini")));
        // Append keeps what the folder helper already wrote to the file. Opening it for plain
        // writing would wipe those settings.
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(QStringLiteral("\n[Falabox]\nChaveSelo=%1\nBuild=%2\n").arg(kChaveSelo, kBuild).toUtf8());
        ini.close();
        banco = std::make_unique<teste::BancoDeTeste>();
        // This connection is separate from the module's own. It seeds rows and reads results
        // independently, so uncommitted module work stays invisible to it.
        direto.conectar(banco->parametros());
        exec("insert into CIDADE (CODIGO, DESCRICAO, UF, CODUF) values (3550308, 'São Paulo', 'SP', 35)");
        exec("insert into CIDADE (CODIGO, DESCRICAO, UF, CODUF) values (3509502, 'Campinas', 'SP', 35)");
        // The grace of 5 days and the 0.5 of interest a day feed the interest check near the end,
        // while the state and city feed the defaults for new people and the state code of the
        // company.
        exec("insert into EMPRESA (CODIGO, RAZAO, UF, CIDADE, ID_CIDADE, CARENCIA_JUROS, JUROS_DIA) "
             "values (1, 'LOJA DE TESTE', 'SP', 'São Paulo', 3550308, 5, 0.5)");
        // FONE2 is empty and SITE has blanks around it on purpose: the credit line tests expect a
        // single phone and the trimmed address.
        exec("insert into CONFIG (VERSAO, TITULO_SISTEMA, EMPRESA, FONE1, FONE2, SITE) "
             "values (500, 'Kalvo', 'Kalvo Sistemas', '1133334444', '', ' www.kalvo.example.com ')");
        // The path is known only after the database has been created, so this can't move above the
        // creation of banco.
        pasta->gravarBancoIni(QStringLiteral("[BD]\r\nIP=\r\nPath=%1\r\nUSER=SYSDBA\r\n").arg(banco->caminho()));
        TGanchosDados g;
        g.Dialogos = dialogos.ganchos();
        g.Sentinela = std::make_shared<teste::SentinelaFalsa>();
        // The test class keeps a shared pointer to the fake so that a test can switch naCopia
        // after the module has been built with it.
        modo = std::make_shared<teste::ModoLocalFalso>();
        g.ModoLocal = modo;
        g.TemInternet = [] { return true; };
        g.Encerrar = [] {};
        dados = std::make_unique<TDados>(g);
        // The global is a plain pointer that owns nothing; the unique_ptr beside it decides how
        // long the module lives. It is set before DataModuleCreate runs.
        Dados = dados.get();
        dados->DataModuleCreate();
        ASSERT_TRUE(dados->Conexao().conectado());
        dados->vUsuario = QStringLiteral("CAIXA");
        dados->idUsuario = 3;
    }
    // The hooks go first because tests store lambdas in them that refer to their own local
    // variables. The module and the direct connection then let go of the database before banco is
    // destroyed, and the folder goes last.
    void TearDown() override
    {
        LigacoesServicos() = {};
        LigacoesCreditoDocumentos() = {};
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    void exec(const char* sql) { teste::Executar(direto, QString::fromUtf8(sql)); }
    void exec(const QString& sql) { teste::Executar(direto, sql); }
    db::Valor ler(const char* sql) { return teste::Ler(direto, QString::fromUtf8(sql)); }
    // Despite its use with count(*), this returns the first field of the row as an integer, so
    // tests also read codes and sizes with it.
    qint64 contar(const char* sql) { return ler(sql).comoInteiro(); }
    TConjuntosDados& c() { return dados->Conjuntos(); }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::shared_ptr<teste::ModoLocalFalso> modo;
    std::unique_ptr<TDados> dados;
};

// ---------------------------------------------------------------- shared dataset rules

TEST_F(Servicos, NovaConfigFiscalTrazOsPadroes)
{
    // With the table emptied, the values seen below can only come from the defaults that
    // acrescentar fills in.
    exec("delete from VENDAS_PARAMETROS");
    auto& q = dados->qryConfig();
    q.fechar();
    q.param(QStringLiteral("ID"), 1);
    q.abrir();
    q.acrescentar();
    // The expected values are held as text, whatever the column type, so one loop can compare
    // numbers, flags and strings. The strings are UTF-8, which matters for "DESCRIÇÃO".
    struct Caso { const char* coluna; const char* valor; };
    const Caso casos[] = {
        {"EMPRESA", "1"}, {"UF", "SP"}, {"AMBIENTE", "1"}, {"TIPO_EMISSAO", "4"}, {"ATUALIZARXML", "S"},
        {"FORMATOALERTA", "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."}, {"FORMAEMISSAO", "0"},
        {"VERSAODF", "3"}, {"VERSAOQRCODE", "2"}, {"AGUARDAR", "5"}, {"INTERVALO", "10"}, {"TENTATIVAS", "5"},
        {"PASTAMENSAL", "S"}, {"SEPARARPORCNPJ", "S"}, {"SERIE", "1"}, {"PESQUISA", "DESCRIÇÃO"},
        {"CLIENTE_PADRAO", "1"}, {"CRYPTLIB", "3"}, {"HTTPLIB", "2"}, {"XMLSIGN", "4"}, {"SSL_TIPO", "5"},
        {"VERSAONFE", "3"}, {"SERIE_NFE", "1"}, {"FAZENTREGA", "N"}, {"EMAILSSL", "N"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.coluna);
        EXPECT_EQ(q.campo(QString::fromLatin1(k.coluna)).comoTexto(), QString::fromUtf8(k.valor));
    }
    // The relative part is joined straight onto caminho(), which therefore has to end in a
    // separator.
    EXPECT_EQ(q.campo(QStringLiteral("PATHPDF_NFE")).comoTexto(), pasta->caminho() + QStringLiteral("NFE/PDF"));
    q.gravar();
    // This reads over the other connection, so it also proves that gravar committed, and that the
    // accented text survived the trip to the database.
    EXPECT_EQ(contar("select count(*) from VENDAS_PARAMETROS where EMPRESA = 1 and PESQUISA = 'DESCRIÇÃO'"), 1);
}

// The password is scrambled when the row is posted, and only if that field changed. Scrambling on
// each post would wrap the stored text a second time, and a single unscrambling would no longer
// give the password back.
TEST_F(Servicos, SenhaDoEmailEmbaralhadaSoQuandoMuda)
{
    auto& q = dados->qryConfig();
    q.fechar();
    q.param(QStringLiteral("ID"), 1);
    q.abrir();
    q.editar();
    q.campo(QStringLiteral("EMAILSENHA")).definir(QVariant(QStringLiteral("segredo")));
    q.gravar();
    const QString guardada = ler("select EMAILSENHA from VENDAS_PARAMETROS where EMPRESA = 1").comoTexto();
    EXPECT_EQ(guardada, Embaralhar(QStringLiteral("C"), QStringLiteral("segredo"), teste::kChaveEmbaralhador));

    // Another column changes: the stored password is not scrambled again.
    q.fechar();
    // Reopening loads the already scrambled text into the field. From here the field holds a value
    // that looks like any other password, so only the record of what changed can tell that it must
    // be left alone.
    q.abrir();
    q.editar();
    q.campo(QStringLiteral("EMAILHOST")).definir(QVariant(QStringLiteral("smtp.example.com")));
    q.gravar();
    EXPECT_EQ(ler("select EMAILSENHA from VENDAS_PARAMETROS where EMPRESA = 1").comoTexto(), guardada);
    // A single "D" pass returns the typed text, which shows that exactly one layer was applied
    // over the two posts.
    EXPECT_EQ(dados->Crypt(QStringLiteral("D"), guardada), QStringLiteral("segredo"));
}

// Checks two separate rules: the defaults of a newly appended company, and the correction of the
// state code when an existing one is posted.
TEST_F(Servicos, NovaEmpresaTrazOsPadroes)
{
    auto& e = dados->qryEmpresa();
    e.acrescentar();
    struct Caso { const char* coluna; const char* valor; };
    const Caso casos[] = {
        {"ID_UF", "15"}, {"ID_CIDADE", "1505502"}, {"ID_PLANO_TRANSFERENCIA_C", "3"}, {"ID_PLANO_TRANSFERENCIA_D", "4"},
        {"CRT", "1"}, {"CFOP", "5102"}, {"CSOSN", "102"}, {"CST_ICMS", "041"}, {"CST_IPI", "53"},
        {"OBS_CARNE", "OBRIGADO PELA PREFERÊNCIA!"}, {"ID_PLANO_TAXA_CARTAO", "8"}, {"CAIXA_RAPIDO", "S"},
        {"INFORMAR_GTIN", "N"}, {"EXCLUI_KALVO", "N"}, {"N_INICIAL_NFCE", "1"},
        {"OBSFISCO", "I - \"DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL\"; e II - \"NÃO GERA "
                     "DIREITO A CRÉDITO FISCAL DE ISS E DE IPI\"."},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.coluna);
        EXPECT_EQ(e.campo(QString::fromLatin1(k.coluna)).comoTexto(), QString::fromUtf8(k.valor));
    }
    EXPECT_EQ(e.campo(QStringLiteral("FUNDACAO")).comoData(), QDate::currentDate());
    // The new row is dropped without posting, so company 1 stays the only one and the count of
    // companies seen by later steps does not change.
    e.cancelar();

    // At posting the state code follows the company's city.
    e.primeiro();
    e.editar();
    // 99 is wrong on purpose. The company points to city 3550308, whose CODUF is 35, so posting
    // must replace 99 with 35.
    e.campo(QStringLiteral("ID_UF")).definir(QVariant(99));
    e.gravar();
    EXPECT_EQ(contar("select ID_UF from EMPRESA where CODIGO = 1"), 35);
}

// The code is worked out once on appending, so the screen can show it, and again on posting,
// because another terminal may have used it in the meantime. Without the second step the post
// would collide with that other row.
TEST_F(Servicos, PessoaNovaGanhaCodigoDeNovoAoGravar)
{
    exec("insert into PESSOA (CODIGO, EMPRESA, RAZAO) values (10, 1, 'JA EXISTE')");
    auto& p = c().qryPessoas;
    p.param(QStringLiteral("ID"), 1);
    p.abrir();
    p.acrescentar();
    // The highest code is 10, so the new row shows 11. The state and city next to it come from the
    // company row seeded in SetUp.
    EXPECT_EQ(p.campo(QStringLiteral("CODIGO")).comoInteiro(), 11);
    EXPECT_EQ(p.campo(QStringLiteral("UF")).comoTexto(), QStringLiteral("SP"));
    EXPECT_EQ(p.campo(QStringLiteral("CODMUN")).comoInteiro(), 3550308);
    EXPECT_EQ(p.campo(QStringLiteral("ISENTO")).comoTexto(), QStringLiteral("2"));
    EXPECT_EQ(p.campo(QStringLiteral("FORN")).comoTexto(), QStringLiteral("N"));
    p.campo(QStringLiteral("RAZAO")).definir(QVariant(QStringLiteral("CLIENTE NOVO")));
    // Takes code 11 over the other connection while the new person is still being edited, which
    // leaves 12 as the next free one.
    exec("insert into PESSOA (CODIGO, EMPRESA, RAZAO) values (11, 1, 'OUTRO TERMINAL')");
    int fotos = 0;
    // The hook must run once for the post and receive the photo field. The counter is captured by
    // reference, so the lambda may not outlive this test.
    LigacoesServicos().NormalizarFotoDoCampo = [&](db::Campo& f) {
        ++fotos;
        EXPECT_EQ(f.nome(), QStringLiteral("FOTO"));
    };
    p.gravar();
    LigacoesServicos().NormalizarFotoDoCampo = nullptr;
    EXPECT_EQ(fotos, 1);
    EXPECT_EQ(contar("select CODIGO from PESSOA where RAZAO = 'CLIENTE NOVO'"), 12);
    // REFERENCIA has to follow the final code. A value copied while appending would still read 11.
    EXPECT_EQ(contar("select REFERENCIA from PESSOA where RAZAO = 'CLIENTE NOVO'"), 12);
}

TEST_F(Servicos, NomesDasMesasNaTela)
{
    // The four rows cover a named table, a name beginning with "comanda", missing values and an
    // empty name with a code longer than three digits.
    exec("insert into MESAS (CODIGO, DESCRICAO, SITUACAO) values (7, 'Varanda', 'O')");
    exec("insert into MESAS (CODIGO, DESCRICAO, SITUACAO) values (8, 'comanda vip', 'L')");
    exec("insert into MESAS (CODIGO, DESCRICAO, SITUACAO) values (9, null, null)");
    exec("insert into MESAS (CODIGO, DESCRICAO, SITUACAO) values (1234, '', 'L')");
    auto& m = c().qryMesas;
    m.abrir();
    // A plain name is shown in capitals. A name beginning with "comanda" gives way to COMANDA and
    // the code padded to three digits, so 8 becomes 008. Without a name it is MESA and the code: 9
    // becomes 009, while 1234 is not cut. A null situation reads as LIVRE.
    const char* esperados[][2] = {{"VARANDA", "OCUPADA"}, {"COMANDA 008", "LIVRE"}, {"MESA 009", "LIVRE"}, {"MESA 1234", "LIVRE"}};
    int i = 0;
    for (m.primeiro(); !m.eof(); m.proximo(), ++i) {
        // Stops before the expected array is read past its end if extra rows appear; the check
        // after the loop catches the opposite case of too few.
        ASSERT_LT(i, 4);
        EXPECT_EQ(m.campo(QStringLiteral("VIRTUAL_MESA")).comoTexto(), QString::fromLatin1(esperados[i][0]));
        EXPECT_EQ(m.campo(QStringLiteral("VIRTUAL_SITUACAO")).comoTexto(), QString::fromLatin1(esperados[i][1]));
    }
    EXPECT_EQ(i, 4);
}

TEST_F(Servicos, FormaDePagamentoSemParcelasFicaComUma)
{
    exec("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, PARCELAS, INTERVALO, DIAS) values (5, 'CARTAO', null, null, 3)");
    auto& f = c().qryFPG;
    f.param(QStringLiteral("DESCRI"), QStringLiteral("%"));
    f.abrir();
    ASSERT_TRUE(f.localizar(QStringLiteral("CODIGO"), 5));
    f.editar();
    // Only the description is touched, so the values checked afterwards must have been filled in
    // by the posting step and not by the edit.
    f.campo(QStringLiteral("DESCRICAO")).definir(QVariant(QStringLiteral("CARTAO DE CREDITO")));
    f.gravar();
    // Null PARCELAS becomes 1 and null INTERVALO becomes 0, while the existing 3 in DIAS is kept.
    // In SQL a null operand makes the whole concatenation null, so one missed default would fail
    // the comparison.
    EXPECT_EQ(ler("select PARCELAS || '|' || INTERVALO || '|' || DIAS from FORMA_PAGAMENTO where CODIGO = 5").comoTexto(),
              QStringLiteral("1|0|3"));
    EXPECT_FALSE(dados->Transacao().ativa()); // committed after the post
}

// A driver needs the code of its carrier, which does not exist in the database while the carrier
// is still being typed. Appending the driver therefore posts the carrier first.
TEST_F(Servicos, MotoristaNovoGravaAntesATransportadora)
{
    auto& t = c().qryTransp;
    t.param(QStringLiteral("EMPRESA"), 1);
    t.abrir();
    t.acrescentar();
    t.campo(QStringLiteral("EMPRESA")).definir(QVariant(1));
    t.campo(QStringLiteral("NOME")).definir(QVariant(QStringLiteral("TRANSPORTES RAPIDOS")));
    auto& m = c().qryMotorista;
    // The carrier has no posted row yet, so the driver dataset is opened for code 0 and starts out
    // empty.
    m.param(QStringLiteral("TRANSPORTADORA"), 0);
    m.abrir();
    m.acrescentar();
    // The carrier was never posted explicitly in this test, so its leaving edit mode is the work
    // of m.acrescentar() alone.
    EXPECT_FALSE(t.editando());
    EXPECT_EQ(contar("select count(*) from TRANSPORTADORA where CODIGO = 1"), 1);
    EXPECT_EQ(m.campo(QStringLiteral("FK_TRANSPORTADORA")).comoInteiro(), 1);
    m.campo(QStringLiteral("NOME")).definir(QVariant(QStringLiteral("JOAO")));
    m.gravar();
    EXPECT_EQ(contar("select FK_TRANSPORTADORA from TRANSPORTADORA_MOTORISTA where CODIGO = 1"), 1);
}

TEST_F(Servicos, LinhaImportadaCalculaTotalEPrecoEConfereOProduto)
{
    exec("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA) values (50, 'Sabonete Neutro', '7891234567895')");
    exec("insert into XML_DETAIL (CODIGO, FK_XML_MASTER, EMPRESA, DESCRICAO_LOCAL, ID_PRODUTO_LOC, EMBALAGEM, "
         "VL_ITEM, CODBARRA) values (1, 9, 1, 'SABONETE NEUTRO', 50, 12, 72, '')");
    exec("insert into XML_DETAIL (CODIGO, FK_XML_MASTER, EMPRESA, DESCRICAO_LOCAL, ID_PRODUTO_LOC, EMBALAGEM, "
         "VL_ITEM, CODBARRA) values (2, 9, 1, 'OUTRA COISA', 50, 1, 10, '')");
    // The last group used is remembered in the module and offered to the next row that is edited
    // without one. Below, 4 is offered to the first row, and choosing 6 on the second makes 6 the
    // remembered value.
    dados->vCodGrupo = 4;
    auto& x = c().QryXmlDetail;
    x.param(QStringLiteral("CODIGO"), 9);
    x.param(QStringLiteral("EMPRESA"), 1);
    x.abrir();
    x.primeiro();
    x.editar();
    EXPECT_EQ(x.campo(QStringLiteral("FK_GRUPO")).comoInteiro(), 4);
    // Setting the quantity triggers the sums at once, before posting: 3 packages of 12 give 36
    // units, and the item value of 72 divided by 36 gives a price of 2.
    x.campo(QStringLiteral("QUANT_S")).definir(QVariant(3));
    EXPECT_EQ(x.campo(QStringLiteral("QTD_TOTAL")).comoMoeda(), Currency::FromInt(36));
    EXPECT_EQ(x.campo(QStringLiteral("PRECO_S")).comoMoeda(), Currency::FromInt(2));
    x.gravar();
    x.proximo();
    x.editar();
    x.campo(QStringLiteral("FK_GRUPO")).definir(QVariant(6));
    x.gravar();
    EXPECT_EQ(ler("select CHECAR from XML_DETAIL where CODIGO = 1").comoTexto(), QStringLiteral("N")); // same name, other case
    // CHECAR marks rows whose local description differs from the linked product's. "OUTRA COISA"
    // against "Sabonete Neutro" needs a look, so it gets S.
    EXPECT_EQ(ler("select CHECAR from XML_DETAIL where CODIGO = 2").comoTexto(), QStringLiteral("S"));
    EXPECT_EQ(dados->vCodGrupo, 6);
}

// Every row of the shared datasets' table against the database: its selection runs, and its
// changes go to a table whose primary key is the row's key, among the selected columns.
TEST_F(Servicos, CadaConjuntoCompartilhadoCabeNoBanco)
{
    db::Transacao tr(direto, db::OpcoesTransacao::Leitura());
    // Holds the addresses of the datasets already met. Two table rows naming the same member would
    // make insert return false, and that dataset would have been configured twice.
    std::set<const db::ConsultaDados*> membros;
    for (const TLinhaConjunto& l : LinhasDosConjuntos()) {
        SCOPED_TRACE(l.nome);
        EXPECT_TRUE(membros.insert(&l.membro(c())).second) << "member of another row";
        db::Consulta q(tr, QString::fromLatin1(l.sql));
        // Nulls are bound to each parameter because only the validity of the statement matters
        // here, not the rows it returns.
        for (const QString& p : q.nomesDosParametros())
            q.param(p, QVariant());
        // A selection that fails is reported and the loop goes on to the next row, so one run
        // lists the broken statements together.
        try {
            q.executar();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        // A row without a table names no target for changes, so there is no primary key to
        // compare.
        if (!l.tabela)
            continue;
        // Firebird keeps these names padded with blanks, hence the trim. Sorting by segment
        // position gives a compound key in its declared order, which the comparison with the row's
        // key list depends on.
        db::Consulta pk(tr, QStringLiteral("select trim(s.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS r "
                                           "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = r.RDB$INDEX_NAME "
                                           "where r.RDB$RELATION_NAME = :T and r.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                                           "order by s.RDB$FIELD_POSITION"));
        pk.param(QStringLiteral("T"), QString::fromLatin1(l.tabela));
        pk.executar();
        QStringList chave;
        for (; !pk.eof(); pk.proximo())
            chave << pk.campo(0).comoTexto();
        EXPECT_EQ(chave, QString::fromLatin1(l.chaves).split(QLatin1Char(' '), Qt::SkipEmptyParts));
        // A key column missing from the selection would leave the dataset with no value to find
        // the changed row by.
        for (const QString& k : chave)
            EXPECT_GE(q.indiceDoCampo(k), 0) << k.toStdString() << " not selected";
    }
}

// ---------------------------------------------------------------- financial reversal

class Estorno : public Servicos {
protected:
    void SetUp() override
    {
        // The base class creates the database and the connection, so it has to run before the
        // first insert.
        Servicos::SetUp();
        // Sale 100 with everything finance can hold; sale 200 of another customer beside it.
        exec("insert into CAIXA (CODIGO, FKVENDA, ENTRADA) values (1, 100, 30)");
        exec("insert into CAIXA (CODIGO, FKVENDA, ENTRADA) values (2, 200, 40)");
        exec("insert into CRECEBER (CODIGO, FK_VENDA, VALOR) values (1, 100, 70)");
        exec("insert into CRECEBER (CODIGO, FK_VENDA, VALOR) values (2, 200, 80)");
        exec("insert into PESSOA_CONTA (CODIGO, FKVENDA, SAIDA) values (1, 100, 10)");
        exec("insert into CONTAS_MOVIMENTO (CODIGO, FKVENDA) values (1, 100)");
        // One credit used ('U') and one granted ('C') for the same sale tell the two kinds apart:
        // the reversal removes the first and leaves the second.
        exec("insert into CLIENTE_CREDITO (CODIGO, FK_VENDA, TIPO, VALOR) values (1, 100, 'U', 5)");
        exec("insert into CLIENTE_CREDITO (CODIGO, FK_VENDA, TIPO, VALOR) values (2, 100, 'C', 5)");
    }
    // Adds up the rows of sale 100 in five tables. After SetUp the total is 6, one each in four
    // tables and two in CLIENTE_CREDITO, so 6 means untouched and 1 means fully reversed.
    // rdb$database serves as a source of exactly one row.
    qint64 daVenda100()
    {
        return contar("select (select count(*) from CAIXA where FKVENDA = 100) + (select count(*) from CRECEBER where "
                      "FK_VENDA = 100) + (select count(*) from PESSOA_CONTA where FKVENDA = 100) + (select count(*) "
                      "from CONTAS_MOVIMENTO where FKVENDA = 100) + (select count(*) from CLIENTE_CREDITO where "
                      "FK_VENDA = 100) from rdb$database");
    }
};

TEST_F(Estorno, RemoveSoOFinanceiroDaVendaNumaUnidade)
{
    std::vector<qint64> auditadas;
    LigacoesServicos().RegistrarEstornoFinanceiro = [&](qint64 v, int op, const QString& fpg) {
        auditadas.push_back(v);
        EXPECT_EQ(op, 3);
        EXPECT_TRUE(fpg.isEmpty());
        // Called inside the unit, before the deletes: the trail still sees what is about to go.
        EXPECT_TRUE(dados->Transacao().ativa());
        // This query runs in the module's own transaction, so it would notice a delete that was
        // made but not yet committed.
        db::Consulta q(dados->Transacao(), QStringLiteral("select count(*) from CAIXA where FKVENDA = 100"));
        q.executar();
        EXPECT_EQ(q.campo(0).comoInteiro(), 1);
    };
    dados->EstornaFinanceiro(100);
    EXPECT_EQ(daVenda100(), 1); // the credit granted ('C') stays
    EXPECT_EQ(contar("select count(*) from CLIENTE_CREDITO where FK_VENDA = 100 and TIPO = 'C'"), 1);
    EXPECT_EQ(contar("select count(*) from CAIXA where FKVENDA = 200"), 1);
    EXPECT_EQ(contar("select count(*) from CRECEBER where FK_VENDA = 200"), 1);
    // Compares the whole list, which also fails if the audit hook were called twice or for sale
    // 200.
    EXPECT_EQ(auditadas, std::vector<qint64>{100});
    EXPECT_FALSE(dados->Transacao().ativa());
}

// The billing hook is asked before anything is deleted. When it returns false, its reason opens
// the exception text, and neither the deletes nor the audit call may take place.
TEST_F(Estorno, CobrancaQueRecusaNaoRemoveNada)
{
    // The first argument, the sale, is ignored because the refusal is meant for whichever sale is
    // asked about. The reason travels back through the reference parameter.
    LigacoesServicos().BaixarBoletosDaVenda = [](qint64, QString& motivo) {
        motivo = QStringLiteral("O banco recusou a baixa.");
        return false;
    };
    bool auditou = false;
    LigacoesServicos().RegistrarEstornoFinanceiro = [&](qint64, int, const QString&) { auditou = true; };
    try {
        dados->EstornaFinanceiro(100);
        FAIL() << "devia recusar";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("O banco recusou a baixa.\r\n\r\nA venda NAO foi cancelada.")));
        EXPECT_TRUE(e.mensagem().endsWith(QStringLiteral("de novo) antes de cancelar.")));
    }
    EXPECT_EQ(daVenda100(), 6);
    EXPECT_FALSE(auditou);
}

TEST_F(Estorno, FalhaNoMeioDeixaOFinanceiroInteiro)
{
    exec("create exception EX_TESTE 'conta travada no teste'");
    // The failure is placed on a table that the reversal reaches after it has already deleted from
    // others, so the test covers undoing work and not just refusing to start.
    exec("create trigger TR_TESTE for PESSOA_CONTA before delete as begin exception EX_TESTE; end");
    EXPECT_THROW(dados->EstornaFinanceiro(100), std::exception);
    EXPECT_EQ(daVenda100(), 6); // the cash and receivable deletions before it were undone too
    // The failed unit must also be closed. Left active, it would make the next operation join a
    // transaction that had already gone wrong.
    EXPECT_FALSE(dados->Transacao().ativa());
}

TEST_F(Estorno, RemessaDeOutrasVendasFicaAMinhaSozinhaECancelada)
{
    QTemporaryDir envia;
    const QString pastaRemessa = envia.path() + QStringLiteral("/remessa");
    ASSERT_TRUE(QDir().mkpath(pastaRemessa));
    // The configured folder matters because files are removed only from inside it, as the next
    // test shows. Without this row the file of R-2 could not be expected to go.
    exec(QStringLiteral("insert into CBR_CONFIG (ID_EMPRESA, DIRENVIA) values (1, '%1')").arg(pastaRemessa));
    const QString compartilhada = pastaRemessa + QStringLiteral("/CB0001.REM");
    const QString sozinha = pastaRemessa + QStringLiteral("/CB0002.REM");
    for (const QString& f : {compartilhada, sozinha}) {
        QFile a(f);
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        a.write("remessa");
    }
    exec("insert into CBR_REMESSA (ID_CBR_REMESSA_UUID) values ('R-1')");
    exec("insert into CBR_REMESSA (ID_CBR_REMESSA_UUID) values ('R-2')");
    // Sale 100 shares R-1 with sale 200.
    exec(QStringLiteral("update CRECEBER set ID_CBR_REMESSA_UUID = 'R-1', REMESSA_ARQUIVO = '%1'").arg(compartilhada));
    // Sale 200 still points to R-1 after this call, so the remittance and its file have to survive
    // even though the receivable of sale 100 is gone.
    dados->EstornaFinanceiro(100);
    EXPECT_TRUE(QFile::exists(compartilhada));
    EXPECT_EQ(ler("select CANCELADA from CBR_REMESSA where ID_CBR_REMESSA_UUID = 'R-1'").comoTexto(), QStringLiteral("N"));
    EXPECT_EQ(contar("select count(*) from CRECEBER where FK_VENDA = 200"), 1);

    // Sale 200 alone in R-2: the remittance is cancelled and its file removed.
    exec(QStringLiteral("update CRECEBER set ID_CBR_REMESSA_UUID = 'R-2', REMESSA_ARQUIVO = '%1' where FK_VENDA = 200").arg(sozinha));
    // R-2 loses its last receivable here, which is the condition for marking it cancelled and
    // deleting its file.
    dados->EstornaFinanceiro(200);
    EXPECT_FALSE(QFile::exists(sozinha));
    EXPECT_EQ(ler("select CANCELADA from CBR_REMESSA where ID_CBR_REMESSA_UUID = 'R-2'").comoTexto(), QStringLiteral("S"));
}

// Two effects are kept apart: marking the remittance as cancelled follows its identifier, while
// deleting the file also requires that the path really lies in the configured folder.
TEST_F(Estorno, DeletaRemessaSoApagaDentroDaPastaDeRemessa)
{
    QTemporaryDir raiz;
    const QString pastaRemessa = raiz.path() + QStringLiteral("/remessa");
    ASSERT_TRUE(QDir().mkpath(pastaRemessa));
    exec(QStringLiteral("insert into CBR_CONFIG (ID_EMPRESA, DIRENVIA) values (1, '%1')").arg(pastaRemessa));
    exec("insert into CBR_REMESSA (ID_CBR_REMESSA_UUID) values ('R-9')");
    const QString fora = raiz.path() + QStringLiteral("/importante.txt");
    const QString dentro = pastaRemessa + QStringLiteral("/CB0009.REM");
    for (const QString& f : {fora, dentro}) {
        QFile a(f);
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        a.write("x");
    }
    // The text of this path starts with the remittance folder, but ".." leads back out of it.
    // Comparing prefixes without resolving the path first would delete importante.txt.
    dados->DeletaRemessa(pastaRemessa + QStringLiteral("/../importante.txt"), QStringLiteral("R-9"));
    EXPECT_TRUE(QFile::exists(fora));
    // The mark is set even though the file was spared, so a rejected path does not stop the
    // cancellation.
    EXPECT_EQ(ler("select CANCELADA from CBR_REMESSA where ID_CBR_REMESSA_UUID = 'R-9'").comoTexto(), QStringLiteral("S"));
    dados->DeletaRemessa(dentro, QStringLiteral("R-9"));
    EXPECT_FALSE(QFile::exists(dentro));
    // Without a remittance (a sale without receivables) nothing happens.
    EXPECT_NO_THROW(dados->DeletaRemessa(QString(), QString()));
}

// A movement flagged as a transfer must produce a second row in the other account, in the same
// transaction. The caller fills in and posts only one side.
TEST_F(Servicos, TransferenciaEntraComOEspelho)
{
    auto& cx = c().qryCaixa;
    cx.param(QStringLiteral("CONTA"), 1);
    cx.abrir();
    cx.acrescentar();
    EXPECT_EQ(cx.campo(QStringLiteral("DT_CADASTRO")).comoData(), QDate::currentDate());
    cx.campo(QStringLiteral("FKCONTA")).definir(QVariant(1));
    // FKCONTA is the account the movement belongs to and FK_CONTA1 the other side of the transfer.
    // In the mirror the two change places.
    cx.campo(QStringLiteral("FK_CONTA1")).definir(QVariant(7));
    cx.campo(QStringLiteral("SAIDA")).definirMoeda(Currency::FromInt(50));
    cx.campo(QStringLiteral("TRANSFERENCIA")).definir(QVariant(1));
    cx.campo(QStringLiteral("FKVENDA")).definir(QVariant(321));
    cx.gravar();
    const qint64 codigo = cx.campo(QStringLiteral("CODIGO")).comoInteiro();
    EXPECT_EQ(codigo, 1);
    EXPECT_EQ(contar("select count(*) from CAIXA"), 2);
    // Traces the mirror: the document is TRF. plus code 1, the account is 7 with 1 as its
    // counterpart, and the 50.00 that left account 1 enters account 7. The sale number is carried
    // over, and the history names the account of the first row.
    EXPECT_EQ(ler("select DOC || '|' || FKCONTA || '|' || ENTRADA || '|' || SAIDA || '|' || FK_CONTA1 || '|' || FKPLANO "
                  "|| '|' || BLOQUEADO || '|' || FKVENDA || '|' || TRANSFERENCIA || '|' || HISTORICO from CAIXA where CODIGO = 2")
                  .comoTexto(),
              QStringLiteral("TRF.1|7|50.00|0.00|1|3|S|321|1|TRANSFERENCIA P/ CAIXA Nº1"));
    EXPECT_FALSE(dados->Transacao().ativa());
}

// Both sides of a transfer stand or fall together. A movement saved without its mirror would take
// money out of one account without bringing it into the other.
TEST_F(Servicos, EspelhoQueFalhaLevaATransferenciaJunto)
{
    exec("create exception EX_TESTE 'espelho recusado'");
    // The trigger rejects only documents starting with TRF., so the first insert succeeds and the
    // failure hits the mirror alone.
    exec("create trigger TR_TESTE for CAIXA before insert as begin if (new.DOC starting with 'TRF.') then exception EX_TESTE; end");
    auto& cx = c().qryCaixa;
    cx.param(QStringLiteral("CONTA"), 1);
    cx.abrir();
    cx.acrescentar();
    cx.campo(QStringLiteral("FKCONTA")).definir(QVariant(1));
    cx.campo(QStringLiteral("FK_CONTA1")).definir(QVariant(7));
    cx.campo(QStringLiteral("ENTRADA")).definirMoeda(Currency::FromInt(20));
    cx.campo(QStringLiteral("TRANSFERENCIA")).definir(QVariant(1));
    EXPECT_THROW(cx.gravar(), std::exception);
    // The failed post leaves the dataset with its pending row. That row is dropped before a new
    // one can be appended.
    cx.cancelar();
    EXPECT_EQ(contar("select count(*) from CAIXA"), 0);

    // A plain movement has no mirror.
    cx.acrescentar();
    cx.campo(QStringLiteral("FKCONTA")).definir(QVariant(1));
    cx.campo(QStringLiteral("ENTRADA")).definirMoeda(Currency::FromInt(20));
    // The trigger is still in place, so this post succeeding shows that no mirror was attempted.
    // Only the single row is expected afterwards.
    cx.gravar();
    EXPECT_EQ(contar("select count(*) from CAIXA"), 1);
}

// A reserved sale is deleted only when several conditions hold together: situation X, the given
// cash register, no items, no table and not the current sale. The rows below each break one of
// them, apart from 1 and 5.
TEST_F(Servicos, LimpaSoAsReservadasVaziasDoCaixa)
{
    exec("insert into VENDAS_MASTER (CODIGO, SITUACAO, FK_CAIXA) values (1, 'X', 5)");           // goes
    exec("insert into VENDAS_MASTER (CODIGO, SITUACAO, FK_CAIXA) values (2, 'X', 5)");           // current
    exec("insert into VENDAS_MASTER (CODIGO, SITUACAO, FK_CAIXA) values (3, 'X', 5)");           // has items
    exec("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO) values (1, 3, 1)");
    exec("insert into VENDAS_MASTER (CODIGO, SITUACAO, FK_CAIXA, FK_MESA) values (4, 'X', 5, 12)"); // a table's
    exec("insert into VENDAS_MASTER (CODIGO, SITUACAO, FK_CAIXA, FK_MESA) values (5, 'X', 5, 0)");  // goes
    exec("insert into VENDAS_MASTER (CODIGO, SITUACAO, FK_CAIXA) values (6, 'F', 5)");           // finished
    exec("insert into VENDAS_MASTER (CODIGO, SITUACAO, FK_CAIXA) values (7, 'X', 6)");           // other cash
    // Register 0 means that there is none, so nothing is deleted. All seven sales must still be
    // there.
    dados->LimpaReservadasVazias(0, 2);
    EXPECT_EQ(contar("select count(*) from VENDAS_MASTER"), 7);
    // The second argument is the sale in progress. It looks just like an abandoned one, empty and
    // in situation X, and would be lost if it were not named here.
    dados->LimpaReservadasVazias(5, 2);
    EXPECT_EQ(ler("select list(CODIGO, ',') from (select CODIGO from VENDAS_MASTER order by CODIGO)").comoTexto(),
              QStringLiteral("2,3,4,6,7"));
}

TEST_F(Servicos, DevolucaoAtivaEFlagDosRecebiveis)
{
    // A return in situation C does not count as active, while the one in F added afterwards does.
    // The sale keeps both, so the answer must not rest on the first row found.
    exec("insert into DEVOLUCAO_MASTER (CODIGO, FK_VENDA, SITUACAO) values (1, 10, 'C')");
    EXPECT_FALSE(dados->VendaTemDevolucaoAtiva(10));
    exec("insert into DEVOLUCAO_MASTER (CODIGO, FK_VENDA, SITUACAO) values (2, 10, 'F')");
    EXPECT_TRUE(dados->VendaTemDevolucaoAtiva(10));

    exec("insert into CRECEBER (CODIGO, FKCLIENTE, FLAG) values (1, 4, 'S')");
    exec("insert into CRECEBER (CODIGO, FKCLIENTE, FLAG) values (2, 5, 'S')");
    // The argument is the customer, not the receivable: customer 4 owns row 1, and the flag of
    // customer 5 in row 2 stays S.
    dados->limpaFlagCR(4);
    EXPECT_EQ(ler("select list(FLAG, ',') from (select FLAG from CRECEBER order by CODIGO)").comoTexto(), QStringLiteral("N,S"));
}

// ---------------------------------------------------------------- stock and price history

TEST_F(Servicos, EstoqueSoDeProdutoQueMovimenta)
{
    exec("insert into PRODUTO (CODIGO, QTD_ATUAL) values (1, 10)");
    exec("insert into PRODUTO (CODIGO, QTD_ATUAL, SERVICO) values (2, 10, 'S')");
    exec("insert into PRODUTO (CODIGO, QTD_ATUAL, COMPOSICAO, FABRICADO) values (3, 10, 'S', 'N')");
    exec("insert into PRODUTO (CODIGO, QTD_ATUAL, COMPOSICAO, FABRICADO) values (4, 10, 'S', 'S')");
    // Null flags are read as "not a service" and "not composed", and a null quantity as zero.
    // Plain SQL arithmetic on the null would have left it null.
    exec("insert into PRODUTO (CODIGO, QTD_ATUAL, SERVICO, COMPOSICAO) values (5, null, null, null)");
    auto& tr = dados->Transacao();
    // AtualizaEstoque works inside the caller's transaction and never ends it, so several products
    // can be moved as one unit.
    tr.iniciar();
    for (int p = 1; p <= 5; ++p)
        dados->AtualizaEstoque(-2.5, p);
    EXPECT_TRUE(tr.ativa()); // the caller commits
    tr.commit();
    // Products 1 and 4 go from 10 to 7.5. Product 2 is a service, and 3 is composed but not
    // manufactured, so both keep 10. Product 4 is composed and manufactured, so it moves its own
    // stock. Product 5 goes from null to -2.5.
    EXPECT_EQ(ler("select list(QTD_ATUAL, ',') from (select QTD_ATUAL from PRODUTO order by CODIGO)").comoTexto(),
              QStringLiteral("7.5000,10.0000,10.0000,7.5000,-2.5000"));
}

TEST_F(Servicos, HistoricoDePrecos)
{
    // The user name is 35 characters long, and the check after the call expects the first 30. The
    // name is cut, where otherwise the insert could fail on its length.
    dados->vUsuario = QString(35, u'U');
    EXPECT_TRUE(dados->GravaUltimoPreco(8, Currency::FromString(QStringLiteral("12,34"))));
    EXPECT_EQ(ler("select USUARIO from PROD_ULTIMOS_PRECOS where FKPRODUTO = 8").comoTexto(), QString(30, u'U'));
    EXPECT_EQ(ler("select ULTIMO_PRECO from PROD_ULTIMOS_PRECOS").comoMoeda(), Currency::FromString(QStringLiteral("12,34")));
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Produtos"), QStringLiteral("produto 8 | 12,34")), 1);
    EXPECT_TRUE(dados->DeletarUltimoPreco(8));
    EXPECT_TRUE(dados->DeletarUltimoPreco(99)); // no history: still True
    EXPECT_EQ(contar("select count(*) from PROD_ULTIMOS_PRECOS"), 0);

    dados->Conexao().desconectar(); // its prepared statements would hold the table
    exec("drop table PROD_ULTIMOS_PRECOS");
    dados->Conexao().conectar();
    // With the table gone, both calls answer false and the write leaves a log line. No exception
    // reaches the caller, so a lost history entry can't stop a price change.
    EXPECT_FALSE(dados->GravaUltimoPreco(8, Currency::FromInt(1)));
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Produtos"), QStringLiteral("preco anterior fora do historico")), 1);
    EXPECT_FALSE(dados->DeletarUltimoPreco(8));
}

// ---------------------------------------------------------------- kits and grade texts

TEST_F(Servicos, KitDaVendaRepartidoPelosPesos)
{
    exec("insert into PRODUTO (CODIGO, PR_VENDA, COMPOSICAO, EXPLODIR_NF) values (10, 30, 'S', 'S')");
    exec("insert into PRODUTO (CODIGO, PR_VENDA, COMPOSICAO, EXPLODIR_NF) values (11, 30, 'S', 's')");
    exec("insert into PRODUTO (CODIGO, PR_VENDA) values (1, 5)");
    exec("insert into PRODUTO (CODIGO, PR_VENDA) values (2, 0)");
    exec("insert into PRODUTO (CODIGO, PR_VENDA) values (3, 0)");
    // The three components cover the weight rules: one with a recipe price, one with a quantity
    // but no price, and one with neither.
    exec("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE, PRECO) values (1, 10, 1, 1, 2)");
    exec("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE, PRECO) values (2, 10, 2, 2, null)");
    exec("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE, PRECO) values (3, 10, 3, 0, null)");
    EXPECT_TRUE(dados->DeveExplodirKitFiscal(10));
    EXPECT_FALSE(dados->DeveExplodirKitFiscal(11)); // lower-case s
    EXPECT_FALSE(dados->DeveExplodirKitFiscal(1));
    EXPECT_FALSE(dados->DeveExplodirKitFiscal(0));

    // Recipe prices weigh first (2 x 1), then the quantity when there is no price (2), then 1.
    exec("insert into VENDAS_COMPOSICAO (CODIGO, FK_VENDA_DETALHE, ID_PRODUTO, QTD) values (1, 77, 1, 1)");
    exec("insert into VENDAS_COMPOSICAO (CODIGO, FK_VENDA_DETALHE, ID_PRODUTO, QTD) values (2, 77, 2, 2)");
    exec("insert into VENDAS_COMPOSICAO (CODIGO, FK_VENDA_DETALHE, ID_PRODUTO, QTD) values (3, 77, 3, 0)");
    // The weights are 2, 2 and 1, 5 in all, so 10,00 is split into 4,00, 4,00 and 2,00. Component
    // 1 has a sale price of 5 in its own record, but the recipe price comes first; weighing by 5
    // would give other shares.
    const auto itens = dados->ExplodirKitFiscal(77, 10, V("10,00"), V("0,10"), V("0,05"));
    ASSERT_EQ(itens.size(), 3u);
    EXPECT_EQ(itens[0].ID_PRODUTO, 1);
    EXPECT_EQ(itens[0].VALOR_ITEM, V("4,00"));
    EXPECT_EQ(itens[1].VALOR_ITEM, V("4,00"));
    EXPECT_EQ(itens[2].VALOR_ITEM, V("2,00"));
    // Dividing by a quantity of zero is avoided by taking the item value itself as the price.
    EXPECT_EQ(itens[2].PRECO, itens[2].VALOR_ITEM); // quantity 0
    EXPECT_EQ(itens[1].PRECO, V("2,00"));
    // Discount and surcharge are spread over the items too, and their sums must match the input to
    // the cent, or the total of the document would no longer agree with the sale.
    EXPECT_EQ(itens[0].VDESCONTO + itens[1].VDESCONTO + itens[2].VDESCONTO, V("0,10"));
    EXPECT_EQ(itens[0].ACRESCIMO + itens[1].ACRESCIMO + itens[2].ACRESCIMO, V("0,05"));
    EXPECT_TRUE(dados->ExplodirKitFiscal(0, 10, V("10"), Currency(), Currency()).empty());
    EXPECT_TRUE(dados->ExplodirKitFiscal(78, 10, V("10"), Currency(), Currency()).empty());

    // By recipe: quantities times the kits sold, ordered by component.
    const auto r = dados->ExplodirKitFiscalPorReceita(10, 2, V("9,99"), Currency(), Currency());
    ASSERT_EQ(r.size(), 3u);
    // The recipe asks for 2 of this component and 2 kits are sold, hence 4. The list is ordered by
    // component, which makes index 1 component 2.
    EXPECT_DOUBLE_EQ(r[1].QTD, 4);
    // 9,99 is an amount that does not divide evenly in general, so only the sum is fixed: rounding
    // may move cents between items but not lose them.
    EXPECT_EQ(r[0].VALOR_ITEM + r[1].VALOR_ITEM + r[2].VALOR_ITEM, V("9,99"));
    EXPECT_TRUE(dados->ExplodirKitFiscalPorReceita(0, 1, V("10"), Currency(), Currency()).empty());
}

// The module keeps the names its callers use for the services that need no module state.
TEST(ServicosDados, OModuloRespondePelosServicosSemEstado)
{
    EXPECT_TRUE(TDados::ValidaGTIN(QStringLiteral("7891234567895")));
    EXPECT_TRUE(TDados::EhSoNumero(QStringLiteral("0123")));
    // A decimal comma makes the text fail, while the empty text on the next line passes. Callers
    // that need a value must test for emptiness themselves.
    EXPECT_FALSE(TDados::EhNumero(QStringLiteral("1,5")));
    EXPECT_TRUE(TDados::EhNumero(QString()));
    EXPECT_EQ(TDados::TBRound(2, V("2,675")), V("2,68"));
    // As a double, 2.675 is stored slightly below that value, so simple rounding would give 2.67.
    // Both forms of the function have to agree on 2.68.
    EXPECT_DOUBLE_EQ(TDados::TBRound(2, 2.675), 2.68);
    EXPECT_EQ(TDados::Truncar(V("2,999"), 2), V("2,99"));
    EXPECT_DOUBLE_EQ(TDados::Truncar(2.999, 0), 2.99);
    // From the 5th to the 15th there are 10 days. The 5 days of grace decide whether the delay
    // counts but are not taken off, so the answer is 10 and not 5.
    EXPECT_EQ(TDados::DiasAtraso(QDate(2026, 12, 5), QDate(2026, 12, 15), 5), 10);
    EXPECT_EQ(TDados::DescricaoSituacaoNFCe(QStringLiteral("C")), QStringLiteral("cancelada"));
    EXPECT_FALSE(TDados::GetLocalIP().isEmpty());
}

TEST_F(Servicos, TextoDaGrade)
{
    exec("insert into PRODUTO (CODIGO, MEDIDAS) values (1, ' 30x40 ')");
    exec("insert into PRODUTO (CODIGO, MEDIDAS) values (2, '   ')");
    exec("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, TAMANHO, COR) values (5, 1, ' M ', null)");
    exec("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, TAMANHO, COR) values (6, 1, 'G', ' AZUL ')");
    EXPECT_EQ(dados->SufixoGrade(0, 0), QString());
    EXPECT_EQ(dados->SufixoGrade(1, 5), QStringLiteral(" - M"));
    EXPECT_EQ(dados->SufixoGrade(1, 6), QStringLiteral(" - G AZUL"));
    // With no grade chosen, the suffix falls back to the product's own measurements, trimmed. For
    // product 2 they are only blanks, so no suffix and no lone dash appears.
    EXPECT_EQ(dados->SufixoGrade(1, 0), QStringLiteral(" - 30x40"));
    EXPECT_EQ(dados->SufixoGrade(2, 0), QString());

    exec("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, FK_GRADE) values (1, 1, 1, 6)");
    // The dataset has to carry FK_GRADE beside the displayed column, because GradeGetText receives
    // only the field and takes the grade from the same row.
    db::ConsultaDados itens(dados->Transacao(), QStringLiteral(
        "select d.FK_GRADE, p.MEDIDAS as NOME from VENDAS_DETALHE d join PRODUTO p on p.CODIGO = d.ID_PRODUTO"));
    itens.abrir();
    QString texto;
    dados->GradeGetText(itens.campo(QStringLiteral("NOME")), texto, true);
    // The field text is not trimmed, so its trailing blank and the leading blank of the suffix
    // both remain, giving two spaces before the dash.
    EXPECT_EQ(texto, QStringLiteral(" 30x40  - G AZUL"));
    // When the text is not meant for display, the stored value comes back unchanged. Otherwise the
    // suffix could be written into the column on the next edit.
    dados->GradeGetText(itens.campo(QStringLiteral("NOME")), texto, false);
    EXPECT_EQ(texto, QStringLiteral(" 30x40 "));
}

// ---------------------------------------------------------------- NFC-e lock and fiscal lookups

TEST_F(Servicos, NFCeQueTravaAVenda)
{
    struct Caso { const char* situacao; int numero; bool trava; };
    // Situation T locks only with a number: 15 locks and 0 does not. C locks as well, while O, G
    // and R leave the sale free.
    const Caso casos[] = {{"O", 15, false}, {"T", 15, true}, {"T", 0, false}, {"G", 3, false}, {"R", 3, false}, {"C", 4, true}};
    int venda = 0;
    for (const auto& k : casos) {
        ++venda;
        SCOPED_TRACE(k.situacao);
        // Each case gets a sale of its own, so the document of one case can't lock the sale of the
        // next.
        exec(QStringLiteral("insert into NFCE_MASTER (CODIGO, FK_VENDA, NUMERO, SERIE, SITUACAO) values (%1, %1, %2, '1', '%3')")
                 .arg(venda)
                 .arg(k.numero)
                 .arg(QString::fromLatin1(k.situacao)));
        EXPECT_EQ(dados->checanfce(venda), k.trava);
    }
    // Sale 40 holds two locking documents, 50 in T and 60 in C, and a newer one, 70 in O, that
    // does not lock. The expected answer is 60, the latest of those that lock, with the blanks
    // around its series removed.
    exec("insert into NFCE_MASTER (CODIGO, FK_VENDA, NUMERO, SERIE, SITUACAO) values (50, 40, 8, ' 2 ', 'T')");
    exec("insert into NFCE_MASTER (CODIGO, FK_VENDA, NUMERO, SERIE, SITUACAO) values (60, 40, 9, ' 3 ', 'C')");
    exec("insert into NFCE_MASTER (CODIGO, FK_VENDA, NUMERO, SERIE, SITUACAO) values (70, 40, 10, '4', 'O')");
    int numero = -1;
    QString serie, situacao;
    EXPECT_TRUE(dados->NFCeQueTravaVenda(40, numero, serie, situacao));
    EXPECT_EQ(numero, 9);
    EXPECT_EQ(serie, QStringLiteral("3"));
    EXPECT_EQ(situacao, QStringLiteral("C"));
    // Sale 1 has only the document in O. The outputs still hold the values of the call before, so
    // this shows that they are cleared when nothing locks.
    EXPECT_FALSE(dados->NFCeQueTravaVenda(1, numero, serie, situacao));
    EXPECT_EQ(numero, 0);
    EXPECT_TRUE(serie.isEmpty() && situacao.isEmpty());
}

TEST_F(Servicos, AliquotaInterestadual)
{
    // The origin state selects the row and the destination state the column. PI and TO are kept in
    // columns spelt P_I and T_O, so the state code can't always be used as the column name.
    exec("insert into TABELA_ICMS (ORIGEM, SP, P_I, T_O, RJ) values ('SP', 18, 7, 7.5, 12)");
    EXPECT_DOUBLE_EQ(dados->BuscaIcms(QString(), QStringLiteral("SP"), QStringLiteral("RJ")), 12);
    EXPECT_DOUBLE_EQ(dados->BuscaIcms(QString(), QStringLiteral("SP"), QStringLiteral("PI")), 7);
    EXPECT_DOUBLE_EQ(dados->BuscaIcms(QString(), QStringLiteral("SP"), QStringLiteral("TO")), 7.5);
    EXPECT_DOUBLE_EQ(dados->BuscaIcms(QString(), QStringLiteral("MG"), QStringLiteral("SP")), 0); // no row
    // The destination must be a known state. ORIGEM is a real column of the table and would
    // otherwise be read as a rate, and the empty text must be refused too.
    for (const char* destino : {"ORIGEM", "XX", "SP; drop table EMPRESA", ""}) {
        SCOPED_TRACE(destino);
        EXPECT_THROW(dados->BuscaIcms(QString(), QStringLiteral("SP"), QString::fromLatin1(destino)), Exception);
    }
}

TEST_F(Servicos, CodigoIbgeFormaDePagamentoEVinculacaoCE)
{
    EXPECT_EQ(dados->BuscaCodigoIbge(QStringLiteral("Campinas"), QStringLiteral("SP")), 3509502);
    // Blanks at the ends and letter case are ignored, including the case of accented letters: "
    // SÃO PAULO " matches the stored "São Paulo".
    EXPECT_EQ(dados->BuscaCodigoIbge(QStringLiteral(" SÃO PAULO "), QStringLiteral("SP")), 3550308);
    EXPECT_EQ(dados->BuscaCodigoIbge(QStringLiteral("SAO PAULO"), QStringLiteral("SP")), 0); // accents count
    EXPECT_EQ(dados->BuscaCodigoIbge(QStringLiteral("Campinas"), QStringLiteral("RJ")), 0);

    // No payment form of the kind exists yet, and the answer is 0. Callers must treat 0 as "not
    // found" and not as a code.
    EXPECT_EQ(dados->buscafpg(QStringLiteral("D")), 0);
    exec("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (3, 'DINHEIRO', 'D')");
    EXPECT_EQ(dados->buscafpg(QStringLiteral("D")), 3);

    struct Caso { const char* uf; int crt; const char* opcao; int diasAteVigencia; bool vinculada; };
    // The link is mandatory only when four things hold: state CE, CRT other than 4, option S, and
    // a start date of today or earlier. The number counts days from today, so 1 is tomorrow and
    // still too early, while -3 is in the past.
    const Caso casos[] = {
        {"CE", 4, "S", 0, false}, {"CE", 1, "S", 1, false}, {"CE", 1, "S", 0, true}, {"CE", 1, "N", 0, false},
        {"SP", 1, "S", 0, false}, {"CE", 3, "S", -3, true},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.uf);
        exec(QStringLiteral("update EMPRESA set UF = '%1', CRT = %2, OBRIG_VINC_PAG = '%3', DT_VIGENCIA_VINC_PAG = '%4'")
                 .arg(QString::fromLatin1(k.uf))
                 .arg(k.crt)
                 .arg(QString::fromLatin1(k.opcao), QDate::currentDate().addDays(k.diasAteVigencia).toString(Qt::ISODate)));
        EXPECT_EQ(dados->VinculacaoPagObrigatoriaCE(), k.vinculada);
    }
    exec("update EMPRESA set UF = 'CE', CRT = 1, OBRIG_VINC_PAG = 'S', DT_VIGENCIA_VINC_PAG = null");
    // A missing start date counts as already in force, so leaving it out does not switch the
    // obligation off.
    EXPECT_TRUE(dados->VinculacaoPagObrigatoriaCE());
    exec("delete from EMPRESA");
    // Without a company row there is nothing to read, and the answer is false, not an error.
    EXPECT_FALSE(dados->VinculacaoPagObrigatoriaCE());
}

TEST_F(Servicos, CartaoQuePassaPeloTEF)
{
    // Form 1 uses one of the two integrations, form 3 the other, form 2 both, and form 4 neither.
    // The null flags must be read as "no".
    exec("insert into FORMA_PAGAMENTO (CODIGO, TIPO, USA_TEF, USA_SUPERTEF) values (1, 'C', 'S', null)");
    exec("insert into FORMA_PAGAMENTO (CODIGO, TIPO, USA_TEF, USA_SUPERTEF) values (2, 'D', 'S', 'S')");
    exec("insert into FORMA_PAGAMENTO (CODIGO, TIPO, USA_TEF, USA_SUPERTEF) values (3, 'E', null, 'S')");
    exec("insert into FORMA_PAGAMENTO (CODIGO, TIPO, USA_TEF, USA_SUPERTEF) values (4, 'C', 'N', null)");
    exec("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TIPO) values (1, 10, 1, 50, 'C')");
    exec("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TIPO) values (2, 11, 2, 50, 'D')"); // cash kind
    exec("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TIPO) values (3, 12, 3, 0, 'E')");  // value 0
    exec("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TIPO) values (4, 13, 4, 9, 'C')");  // no TEF
    exec("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TIPO) values (5, 13, 3, 9, 'E')");
    EXPECT_TRUE(VendaTemCartaoParaTEF(10, QStringLiteral("S")));
    // The second argument is an overall switch. With N the answer is false even for sale 10, which
    // qualified on the line above.
    EXPECT_FALSE(VendaTemCartaoParaTEF(10, QStringLiteral("N")));
    // The form of sale 11 has both flags on, but its kind is D, so the flags alone are not enough.
    EXPECT_FALSE(VendaTemCartaoParaTEF(11, QStringLiteral("S")));
    EXPECT_FALSE(VendaTemCartaoParaTEF(12, QStringLiteral("S")));
    // Sale 13 is paid in two parts, and the first uses no integration. One qualifying part is
    // enough, so the search must not stop at the first row.
    EXPECT_TRUE(VendaTemCartaoParaTEF(13, QStringLiteral("S")));
}

TEST_F(Servicos, ResumoDoCaixa)
{
    db::ConsultaDados q(dados->Transacao());
    QString msg;
    EXPECT_FALSE(ConsultarResumoDoCaixa(0, 1, 3, q, msg));
    // An empty result returns false with this message. Its spelling is part of what the user sees
    // and is compared letter by letter, so correcting the text means changing this line too.
    EXPECT_EQ(msg, QStringLiteral("Não exite dados Para Exibir!!"));
    exec("insert into RESUMO_CAIXA (CODIGO, LOTE, USUARIO, FLAG, HISTORICO, VALOR) values (1, 1, 3, 'A', 'DINHEIRO', 10)");
    EXPECT_TRUE(ConsultarResumoDoCaixa(0, 1, 3, q, msg));
    // The message of the failed call before must be cleared on success, because the same variable
    // is passed again.
    EXPECT_TRUE(msg.isEmpty());
    exec("insert into PRODUTO (CODIGO, DESCRICAO, UNIDADE) values (1, 'ARROZ', 'UN')");
    exec("insert into VENDAS_MASTER (CODIGO, LOTE, FK_USUARIO, SITUACAO) values (1, 1, 3, 'F')");
    exec("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, TOTAL) values (1, 1, 1, 2, 20)");
    exec("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, QTD, TOTAL) values (2, 1, 1, 1, 10)");
    ASSERT_TRUE(ConsultarResumoDoCaixa(1, 1, 3, q, msg));
    // The first argument selects the report: 0 read the stored summary, and 1 adds up the items
    // sold. The two lines of product 1, 20 and 10, come back as a single row of 30.
    EXPECT_EQ(q.campo(QStringLiteral("TOTAL")).comoMoeda(), Currency::FromInt(30));
    q.fechar();
    dados->Conexao().desconectar();
    exec("drop table RESUMO_CAIXA");
    dados->Conexao().conectar();
    // A new dataset is used after the reconnection, since the first one was prepared on the
    // connection that was closed.
    db::ConsultaDados q2(dados->Transacao());
    // A database error is turned into false and a message beginning with a fixed text. The caller
    // gets no exception and must look at the return value.
    EXPECT_FALSE(ConsultarResumoDoCaixa(0, 1, 3, q2, msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Erro ao executar consulta: "))) << msg.toStdString();
}

// ---------------------------------------------------------------- WhatsApp queue

QString SeloEsperado(const QString& fone, const QString& msg, const QDate& data, const QTime& hora)
{
    // Works out the seal with OpenSSL directly instead of calling the program's own function, so
    // that a mistake there isn't repeated here. The key is used as its 64 text characters and is
    // not decoded from hex.
    const QByteArray chave = kChaveSelo.toUtf8();
    // The order is build, phone, message, date and time, with a line break between them, encoded
    // as UTF-8. Changing the order, the separators or the formats gives a different seal.
    const QByteArray texto = (kBuild + u'\n' + fone + u'\n' + msg + u'\n' + data.toString(QStringLiteral("yyyy-MM-dd"))
                              + u'\n' + hora.toString(QStringLiteral("hh:mm:ss")))
                                 .toUtf8();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), chave.constData(), chave.size(), reinterpret_cast<const unsigned char*>(texto.constData()),
         size_t(texto.size()), md, &n);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(n)).toHex());
}

TEST_F(Servicos, MensagemNaFilaComOSeloConferidoDaLinha)
{
    // An existing row with code 4 makes the new message take 5, which the query below relies on.
    exec("insert into MENSAGEM_ZAP (CODIGO, STATUS) values (4, 'ENVIADA')");
    dados->InsereMensagemZap(QString(), QStringLiteral("(11) 98765-4321"), QStringLiteral("Seu pedido saiu"),
                             QStringLiteral("padrão"), QStringLiteral("MARIA"), QStringLiteral("LOJA"),
                             QStringLiteral("RELATORIO"));
    // Started after the insert, this transaction on the other connection finds the row only if the
    // module has already committed it.
    db::Transacao tr(direto, db::OpcoesTransacao::Leitura());
    db::Consulta q(tr, QStringLiteral("select * from MENSAGEM_ZAP where CODIGO = 5"));
    q.executar();
    ASSERT_FALSE(q.vazia());
    EXPECT_EQ(q.campo(QStringLiteral("FONE")).comoTexto(), QStringLiteral("5511987654321@c.us"));
    EXPECT_EQ(q.campo(QStringLiteral("STATUS")).comoTexto(), QStringLiteral("PENDENTES"));
    EXPECT_EQ(q.campo(QStringLiteral("ORIGEM")).comoTexto(), QStringLiteral("RELATORIO"));
    EXPECT_EQ(q.campo(QStringLiteral("MENSAGEM_PADRAO")).comoTexto(), QStringLiteral("padrão"));
    EXPECT_TRUE(q.campo(QStringLiteral("ANEXO_ARQUIVO")).nulo());
    EXPECT_TRUE(q.campo(QStringLiteral("CAMINHO_ANEXO")).nulo());
    EXPECT_EQ(q.campo(QStringLiteral("DATA")).comoData(), QDate::currentDate());
    const QString selo = q.campo(QStringLiteral("SELO")).comoTexto();
    EXPECT_EQ(selo.size(), 64);
    // The seal is recomputed from the values read back, not from the arguments. It therefore also
    // proves that the phone, text, date and time stored are the very ones that were sealed.
    EXPECT_EQ(selo, SeloEsperado(q.campo(QStringLiteral("FONE")).comoTexto(), q.campo(QStringLiteral("MENSAGEM")).comoTexto(),
                                 q.campo(QStringLiteral("DATA")).comoData(), q.campo(QStringLiteral("HORA")).comoHora()));
    EXPECT_FALSE(dados->Transacao().ativa());
}

TEST_F(Servicos, AnexoAteDezMiB)
{
    QTemporaryDir pastaAnexos;
    auto arquivo = [&](const char* nome, qint64 tamanho) {
        const QString c = pastaAnexos.path() + u'/' + QString::fromLatin1(nome);
        QFile f(c);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // resize gives the file its length without writing the bytes one by one, which is enough
        // because only the size matters here.
        f.resize(tamanho);
        return c;
    };
    const QString limite = arquivo("limite.pdf", kMaiorAnexoMensagem);
    const QString grande = arquivo("grande.pdf", kMaiorAnexoMensagem + 1);
    const QString vazio = arquivo("vazio.pdf", 0);
    // The four files are queued in this order and get codes 1 to 4: at the limit, one byte over,
    // empty and missing.
    for (const QString& a : {limite, grande, vazio, pastaAnexos.path() + QStringLiteral("/sumiu.pdf")})
        dados->InsereMensagemZap(a, QStringLiteral("11 3456-7890"), QStringLiteral("anexo"), QString(), QString(),
                                 QString(), QStringLiteral("TESTE"));
    EXPECT_EQ(contar("select octet_length(ANEXO_ARQUIVO) from MENSAGEM_ZAP where CODIGO = 1"), kMaiorAnexoMensagem);
    for (int codigo = 2; codigo <= 4; ++codigo) {
        SCOPED_TRACE(codigo);
        // For the last three, the message is queued and the path is kept in ANEXO, but the content
        // column stays null. An attachment that can't be stored never holds back the message.
        EXPECT_EQ(contar(QStringLiteral("select count(*) from MENSAGEM_ZAP where CODIGO = %1 and ANEXO_ARQUIVO is null "
                                        "and ANEXO <> ''").arg(codigo).toUtf8().constData()),
                  1);
    }
    EXPECT_EQ(ler("select ANEXO from MENSAGEM_ZAP where CODIGO = 2").comoTexto(), grande);

    // A failing attachment leaves the queued row and only logs.
    exec("create exception EX_TESTE 'anexo recusado'");
    // The trigger fires on update only. The row is inserted first and the attachment is added by a
    // later update, so just the second step fails.
    exec("create trigger TR_TESTE for MENSAGEM_ZAP before update as begin exception EX_TESTE; end");
    dados->InsereMensagemZap(limite, QStringLiteral("11 3456-7890"), QStringLiteral("anexo"), QString(), QString(),
                             QString(), QStringLiteral("TESTE"));
    EXPECT_EQ(contar("select count(*) from MENSAGEM_ZAP where CODIGO = 5 and ANEXO_ARQUIVO is null"), 1);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("InsereMensagemZap"), QStringLiteral("anexo nao foi para o banco: ")), 1);
}

TEST_F(Servicos, SemChaveDoSeloNadaVaiParaAFila)
{
    teste::PastaDoSistema outra; // keys of the scrambler only
    EXPECT_THROW(dados->InsereMensagemZap(QString(), QStringLiteral("11 3456-7890"), QStringLiteral("x"), QString(),
                                          QString(), QString(), QStringLiteral("T")),
                 Exception);
    EXPECT_EQ(contar("select count(*) from MENSAGEM_ZAP"), 0);
    // The signing function answers with an empty text when there is no key. It is the insertion
    // into the queue that turns the missing seal into an exception.
    EXPECT_TRUE(AssinarMensagemFalabox(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")).isEmpty());

    // A key out of its 64-hex form is refused the same way.
    QFile ini(outra.arquivo(QStringLiteral("Instalacao.ini")));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(QStringLiteral("\n[Falabox]\nChaveSelo=%1\n").arg(kChaveSelo.left(63)).toUtf8());
    ini.close();
    // The exception is caught by hand because its text is checked: it has to tell the user which
    // form the key must have.
    try {
        dados->InsereMensagemZap(QString(), QStringLiteral("11 3456-7890"), QStringLiteral("x"), QString(), QString(),
                                 QString(), QStringLiteral("T"));
        ADD_FAILURE() << "queued with a 63-character key";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("64 dígitos hexadecimais"))) << e.mensagem().toStdString();
    }
    // Still zero after both refusals, so the seal is checked before anything is written, or the
    // write is undone.
    EXPECT_EQ(contar("select count(*) from MENSAGEM_ZAP"), 0);
}

// ---------------------------------------------------------------- credit line and logo

struct TelaComRelatorios : IDonoDeRelatorios {
    TKvDFeReport a, b;
    // Returns the addresses of its own members, so a list taken from this object is valid only
    // while the object lives.
    std::vector<TKvDFeReport*> RelatoriosDeDocumento() override { return {&a, &b}; }
};

TEST_F(Servicos, LinhaDeCreditoDosDocumentos)
{
    auto& p = dados->qryParametro();
    struct Caso { const char* empresa; const char* titulo; const char* fone1; const char* fone2; const char* credito; };
    // The name is EMPRESA, or TITULO_SISTEMA when that is blank, followed by the phones that are
    // filled in. The bar appears only between a name and a phone, and two phones are joined by a
    // blank, so phones 1 and 2 alone give "1 2".
    const Caso casos[] = {
        {"Kalvo Sistemas", "Kalvo", "1133334444", "", "Kalvo Sistemas | 1133334444"},
        {" ", "Kalvo PDV", " ", "", "Kalvo PDV"},
        {"Kalvo Sistemas", "", "", "11999998888", "Kalvo Sistemas | 11999998888"},
        {"", "", "", " 11999998888 ", "11999998888"},
        {"", "", "1", "2", "1 2"},
        {"", "", "", "", ""},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.credito);
        exec(QStringLiteral("update CONFIG set EMPRESA = '%1', TITULO_SISTEMA = '%2', FONE1 = '%3', FONE2 = '%4'")
                 .arg(QString::fromLatin1(k.empresa), QString::fromLatin1(k.titulo), QString::fromLatin1(k.fone1),
                      QString::fromLatin1(k.fone2)));
        // The credit text is read from the open dataset and not from the table, so a change made
        // over the other connection shows only after reopening.
        p.fechar();
        p.abrir();
        EXPECT_EQ(TextoDeCreditoDosDocumentos(), QString::fromLatin1(k.credito));
    }

    // Empty credit line: reports untouched even with a site.
    TelaComRelatorios tela;
    LigacoesCreditoDocumentos().Telas = [&] { return std::vector<IDonoDeRelatorios*>{&tela}; };
    AplicarCreditoEmTodasAsTelas();
    // The last case above left the credit line empty. The site is still set, yet the reports keep
    // their default text and get no site, so an empty credit line skips both properties.
    EXPECT_EQ(tela.a.Sistema, QString::fromUtf8(TKvDFeReport::SistemaPadrao));
    EXPECT_TRUE(tela.b.Site.isEmpty());

    exec("update CONFIG set EMPRESA = 'Kalvo Sistemas', FONE1 = '1133334444'");
    p.fechar();
    p.abrir();
    AplicarCreditoEmTodasAsTelas();
    EXPECT_EQ(tela.a.Sistema, QStringLiteral("Kalvo Sistemas | 1133334444"));
    EXPECT_EQ(tela.b.Site, QStringLiteral("www.kalvo.example.com"));
    // The data modules are reached too, and a list that cannot be read spares the other kind.
    TelaComRelatorios modulo, tela2;
    LigacoesCreditoDocumentos().Modulos = [&] { return std::vector<IDonoDeRelatorios*>{&modulo}; };
    // The list of screens now fails, while the one of data modules works. Each list is read under
    // its own protection, so the modules still receive the credit line.
    LigacoesCreditoDocumentos().Telas = []() -> std::vector<IDonoDeRelatorios*> { throw Exception(QStringLiteral("x")); };
    AplicarCreditoEmTodasAsTelas();
    EXPECT_EQ(modulo.b.Sistema, QStringLiteral("Kalvo Sistemas | 1133334444"));
    LigacoesCreditoDocumentos().Modulos = []() -> std::vector<IDonoDeRelatorios*> { throw Exception(QStringLiteral("x")); };
    // The same check the other way round. A new object is used because the first screen already
    // carries the text and would prove nothing.
    LigacoesCreditoDocumentos().Telas = [&] { return std::vector<IDonoDeRelatorios*>{&tela2}; };
    AplicarCreditoEmTodasAsTelas();
    EXPECT_EQ(tela2.a.Sistema, QStringLiteral("Kalvo Sistemas | 1133334444"));
    TKvDFeReport avulso;
    AplicarCreditoNoRelatorio(&avulso);
    EXPECT_EQ(avulso.Site, QStringLiteral("www.kalvo.example.com"));
    // A null report is accepted and ignored. Reaching the next line is the check.
    AplicarCreditoNoRelatorio(nullptr);

    p.fechar();
    EXPECT_TRUE(TextoDeCreditoDosDocumentos().isEmpty()); // settings not readable
}

TEST_F(Servicos, LogotipoDosDocumentos)
{
    auto& cfg = dados->qryConfig();
    // Stores the path, reopens the settings and asks for the logo. Without reopening, the function
    // would go on answering for the path loaded before.
    auto usar = [&](const QString& caminho) {
        exec(QStringLiteral("update VENDAS_PARAMETROS set LOGOMARCA = '%1' where EMPRESA = 1").arg(caminho));
        cfg.fechar();
        cfg.param(QStringLiteral("ID"), 1);
        cfg.abrir();
        return LogomarcaDosDocumentos(QStringLiteral("NFe"));
    };
    // Makes sure that company 1 has a settings row, because the update in the helper above would
    // otherwise change nothing.
    exec("update or insert into VENDAS_PARAMETROS (EMPRESA) values (1) matching (EMPRESA)");
    const QString png = pasta->arquivo(QStringLiteral("logo.png"));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png));
    const QString quebrado = pasta->arquivo(QStringLiteral("logo.jpg"));
    {
        // The inner block closes the file before it is read as an image, so its content is on disk
        // by then.
        QFile f(quebrado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("isto nao e uma imagem");
    }
    EXPECT_EQ(usar(png), png);
    EXPECT_TRUE(usar(QString()).isEmpty());
    EXPECT_TRUE(usar(pasta->arquivo(QStringLiteral("nao_tem.png"))).isEmpty());
    EXPECT_EQ(LinhasDoLog(QStringLiteral("NFe"), QStringLiteral("logotipo dos documentos nao existe neste computador")), 1);
    // The file exists but holds no image, so it is rejected by trying to open it, with a log line
    // different from the one for a missing file.
    EXPECT_TRUE(usar(quebrado).isEmpty());
    EXPECT_EQ(LinhasDoLog(QStringLiteral("NFe"), QStringLiteral("logotipo dos documentos nao abre")), 1);

    // On the copy a network path is not even looked at.
    modo->naCopia = true;
    int perguntas = 0;
    // Replaces the question whether a path is on the network, so that no network is needed, and
    // counts how often it is asked.
    LigacoesServicos().PastaNaRede = [&](const QString& c) {
        ++perguntas;
        return c.startsWith(QLatin1String("//"));
    };
    EXPECT_TRUE(usar(QStringLiteral("//servidor/logos/logo.png")).isEmpty());
    EXPECT_EQ(LinhasDoLog(QStringLiteral("NFe"), QStringLiteral("logotipo dos documentos na rede sem o servidor")), 1);
    // The count is still 1, from the missing file earlier. The network path was therefore turned
    // down before its existence was tested, a test that could wait a long time for a server that
    // does not answer.
    EXPECT_EQ(LinhasDoLog(QStringLiteral("NFe"), QStringLiteral("logotipo dos documentos nao existe")), 1);
    EXPECT_EQ(usar(png), png);
    // One question for the network path and one for the local file, so local paths are asked about
    // too and then used as normal.
    EXPECT_EQ(perguntas, 2);
    LigacoesServicos().PastaNaRede = nullptr;
    // With the hook removed, the built-in rule answers: a path that starts with two backslashes is
    // on the network, and a local file is not.
    EXPECT_TRUE(PastaNaRede(QStringLiteral("\\\\servidor\\logos\\logo.png")));
    EXPECT_FALSE(PastaNaRede(png));
}

// ---------------------------------------------------------------- receivables and help

TEST_F(Servicos, NumeroDoBoletoEConversaoDoTitulo)
{
    exec("insert into CBR_CONFIG (ID_EMPRESA, NUMERO_BOLETO) values (1, 500)");
    // No slip has been issued yet, so the configured 500 is itself the next number and not the
    // last one used.
    EXPECT_EQ(dados->RetornoNumeroBoleto(), 500);
    exec("insert into CRECEBER (CODIGO, VALOR) values (1, 10)");                                  // no slip yet
    exec("insert into CRECEBER (CODIGO, TIPO, NBOLETO, REGISTRO_STATUS) values (2, 'B', 400, 'R')"); // registered
    exec("insert into CRECEBER (CODIGO, TIPO, NBOLETO, REGISTRO_STATUS, REMESSA, REMESSA_REENVIAR, ID_CBR_REMESSA_UUID) "
         "values (3, 'B', 450, 'B', 'S', 'N', 'R-1')");                                          // written off
    // Rows 2 and 3 are taken out of the count for now, one by losing its number and the other by
    // changing its type, so that 500 is still the next number.
    exec("update CRECEBER set NBOLETO = null where CODIGO = 2");
    exec("update CRECEBER set TIPO = 'X' where CODIGO = 3");
    EXPECT_EQ(dados->RetornoNumeroBoleto(), 500);
    dados->UpdateTipoBoleto(1);
    EXPECT_EQ(ler("select TIPO || NBOLETO from CRECEBER where CODIGO = 1").comoTexto(), QStringLiteral("B500"));
    // Title 1 has just used 500, so the next number now follows from the titles and not from the
    // configuration.
    EXPECT_EQ(dados->RetornoNumeroBoleto(), 501);

    exec("update CRECEBER set NBOLETO = 400, REGISTRO_STATUS = 'R' where CODIGO = 2");
    // Title 2 is registered at the bank under 400. Converting it must keep that number, or the
    // title would no longer match the slip the customer holds.
    dados->UpdateTipoBoleto(2);
    EXPECT_EQ(contar("select NBOLETO from CRECEBER where CODIGO = 2"), 400);
    dados->UpdateTipoBoleto(3);
    EXPECT_EQ(ler("select TIPO || '|' || NBOLETO || '|' || coalesce(REGISTRO_STATUS, '-') || '|' || REMESSA || '|' || "
                  "REMESSA_REENVIAR || '|' || coalesce(ID_CBR_REMESSA_UUID, '-') from CRECEBER where CODIGO = 3")
                  .comoTexto(),
              QStringLiteral("B|501|-|N|S|-"));
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Financeiro"), QStringLiteral("titulo 3")), 1);
    // An unknown title is ignored without an exception, and the check after it shows that no
    // transaction is left open.
    EXPECT_NO_THROW(dados->UpdateTipoBoleto(99));
    EXPECT_FALSE(dados->Transacao().ativa());
}

TEST_F(Servicos, ParcelasNomesCaixaEAssistente)
{
    exec("insert into CRECEBER (CODIGO, FK_VENDA, DTVENCIMENTO, VALOR) values (1, 9, '2026-01-10', 50.5)");
    exec("insert into CRECEBER (CODIGO, FK_VENDA, DTVENCIMENTO, VALOR) values (2, 9, '2026-02-10', 49.5)");
    // Each instalment gives its due date and value in Brazilian format, joined by blanks in one
    // line. A sale without receivables gives an empty text.
    EXPECT_EQ(dados->GetParcelas(9), QStringLiteral("10/01/2026 50,50 10/02/2026 49,50"));
    EXPECT_TRUE(dados->GetParcelas(8).isEmpty());

    exec("insert into CAIXA (CODIGO, FKRECEBER) values (1, 1)");
    exec("insert into CAIXA (CODIGO, FKRECEBER) values (2, 2)");
    dados->LimpaCaixa(1);
    // The argument is the receivable, not the cash row. Only row 2 is left, so the list is the
    // single text "2", which converts to the number 2; two remaining rows would not.
    EXPECT_EQ(contar("select list(CODIGO) from CAIXA"), 2);

    exec("insert into PESSOA (CODIGO, RAZAO) values (4, 'JOSE DA SILVA')");
    EXPECT_EQ(dados->PegaNomePessoa(4), QStringLiteral("JOSE DA SILVA"));
    EXPECT_TRUE(dados->PegaNomePessoa(5).isEmpty());

    exec("insert into GESTOR_GPT (CODIGO, REFERENCIA, RESPOSTA) values (1, 'CONSUMIDOR FINAL NA NOTA', 'Marque 1.')");
    // The question matches without regard to case and may be only a part of the stored reference.
    // When nothing matches, a fixed sentence is returned and not an empty text.
    EXPECT_EQ(dados->GptGestor(QStringLiteral("consumidor final")), QStringLiteral("Marque 1."));
    EXPECT_EQ(dados->GptGestor(QStringLiteral("INFORMAR BASE ICMS")),
              QStringLiteral("Ainda Não Tenho a resposta, mais estou trabalhando nisso."));
    // The quotes are taken as part of the question. They neither break the statement nor make it
    // match the stored row, so the fixed answer comes back.
    EXPECT_EQ(dados->GptGestor(QStringLiteral("' or 1=1 --")),
              QStringLiteral("Ainda Não Tenho a resposta, mais estou trabalhando nisso."));

    // Interest of the current receivable: due 10 days ago, 5 days of grace, 0.50 a day.
    exec(QStringLiteral("insert into CRECEBER (CODIGO, FKEMPRESA, DTVENCIMENTO, VALOR) values (3, 1, '%1', 10)")
             .arg(QDate::currentDate().addDays(-10).toString(Qt::ISODate)));
    auto& cr = dados->Conjuntos().qryCR;
    cr.param(QStringLiteral("EMPRESA"), 1);
    cr.abrir();
    // CalculaJuros takes no argument and works on the current row of this dataset, so the
    // receivable has to be located first.
    ASSERT_TRUE(cr.localizar(QStringLiteral("CODIGO"), 3));
    // Once the 5 days of grace are exceeded, all 10 days count: 10 times 0.50 is 5.00. Charging
    // only the days after the grace would give 2.50.
    EXPECT_DOUBLE_EQ(dados->CalculaJuros(), 5.0);
}

// With no billing module plugged in, writing off the slips of a whole sale, invoice or service
// order succeeds, because there is nothing to write off and the cancellation may go on. A direct
// request about one title or new slips fails with a reason, because the user expects it to be
// carried out.
TEST(GanchosDoBoleto, SemOModuloDeCobranca)
{
    // The old values show that the calls reset their outputs even when no hook is set.
    QString motivo = QStringLiteral("velho");
    int baixados = 9;
    EXPECT_TRUE(BaixarBoletosDaVenda(1, motivo));
    EXPECT_TRUE(motivo.isEmpty());
    EXPECT_TRUE(BaixarBoletosDaNFe(1, QStringLiteral("NF-e 1"), motivo, baixados));
    EXPECT_EQ(baixados, 0);
    QString remessa;
    EXPECT_TRUE(BaixarBoletosDaOS(1, motivo, remessa));
    EXPECT_FALSE(RegistroOnlineAtivo());
    EXPECT_FALSE(BaixarBoletoDoTitulo(1, QStringLiteral("Receber"), QStringLiteral("1/1"), motivo));
    EXPECT_EQ(motivo, QStringLiteral("O módulo de boleto não está carregado."));
    // -1 sets "could not try" apart from 0, which would read as no slips registered.
    EXPECT_EQ(RegistrarBoletosNovos({1, 2}, motivo), -1);
    EXPECT_EQ(motivo, QStringLiteral("O módulo de boleto não está carregado."));
}

} // namespace
