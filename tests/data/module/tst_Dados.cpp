/*
 * Exercises the TDados data module as the program starts and runs it, against a throwaway embedded
 * database in a temporary program folder. The fixture keeps two ways into the same database: the
 * module's own connection, and a second one, direto, that prepares rows and reads back what the
 * module committed. Dialogs, the server sentinel, local mode, the clock and program shutdown are
 * replaced through TGanchosDados, so a test can count them or set them. A test first puts files
 * and rows in place, then calls abrir(), or criar() when it wants the module built but not opened,
 * and finally checks dialogs, log lines and table contents. Time moves when a test assigns agora,
 * so the repeat limits are checked without waiting.
 */
#include "BancoDeTeste.h"
#include "DadosDeTeste.h"
#include "base/Computador.h"
#include "data/module/uDados.h"
#include "data/connection/uEmbaralhador.h"
#include "data/module/uExcecoesDados.h"
#include "data/connection/uNoComputador.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ErroBanco.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace kalvo;
using teste::Dialogos;
using teste::LinhasDoLog;

namespace {

// Compared whole with the dialog text, so a change of wording in the module must be made here too.
const QString kNaoAchei = QStringLiteral(
    "Não achei o Banco.ini nem o Conexao.dat na pasta do sistema. Sem eles o sistema não sabe onde está o banco: "
    "copie o arquivo de outro computador da loja ou chame o técnico.");

// A program folder whose Banco.ini points at a fresh embedded database, and the module's seams.
class DadosNoBanco : public ::testing::Test {
protected:
    // The module is not built here: each test still has to choose the files in the folder and the
    // rows in the tables, because the opening reads both.
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        sentinela = std::make_shared<teste::SentinelaFalsa>();
        modo = std::make_shared<teste::ModoLocalFalso>();
    }
    // The module goes first, since its hooks point into this fixture and its connection holds the
    // database. direto must also let go before banco is destroyed, and the folder goes last.
    void TearDown() override
    {
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    // The clock hook reads agora through this at each call, so assigning the field later moves the
    // module's time. Encerrar is counted instead of ending the test process.
    TGanchosDados ganchos()
    {
        TGanchosDados g;
        g.Dialogos = dialogos.ganchos();
        g.Sentinela = sentinela;
        g.ModoLocal = modo;
        g.Relogio = [this] { return agora; };
        g.Encerrar = [this] { ++encerrar; };
        g.TemInternet = [] { return true; };
        return g;
    }
    // Builds the module without opening it. The counter hangs on the hook that runs before an
    // attach, so anexos counts attempts, refused ones included, and 0 proves that the module gave
    // up before reaching the engine.
    TDados& criar()
    {
        dados = std::make_unique<TDados>(ganchos());
        dados->Conexao().antesDeAnexar = [this](const db::ParametrosConexao&) { ++anexos; };
        return *dados;
    }
    // IP stays empty because the database is embedded; Path alone says where it is.
    void bancoIniBom() { pasta->gravarBancoIni(QStringLiteral("[BD]\r\nIP=\r\nPath=%1\r\nUSER=SYSDBA\r\n").arg(banco->caminho())); }
    // Rows that the opening must see, such as users or CONFIG, have to be inserted before this
    // call. The reference is valid until dados is reset or criar() runs again.
    TDados& abrir()
    {
        bancoIniBom();
        TDados& d = criar();
        d.DataModuleCreate();
        return d;
    }
    // Reads through the second connection. Firebird shows it committed work only, so a value found
    // here was really committed by the module and is not just pending in its transaction.
    db::Valor ler(const QString& sql) { return teste::Ler(direto, sql); }
    void exec(const QString& sql) { teste::Executar(direto, sql); }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    Dialogos dialogos;
    std::shared_ptr<teste::SentinelaFalsa> sentinela;
    std::shared_ptr<teste::ModoLocalFalso> modo;
    // Milliseconds: a test that wants second s assigns 1000000 + s * 1000, so 3 seconds is
    // 1003000.
    qint64 agora = 1000000;
    int encerrar = 0;
    int anexos = 0;
    // Declared last, so it is destroyed before the hooks, fakes and database it uses even if
    // TearDown did not reset it.
    std::unique_ptr<TDados> dados;
};

} // namespace

// ---------------------------------------------------------------- opening

TEST_F(DadosNoBanco, PastaVaziaUmaFalhaSemTentarConectar)
{
    // criar() instead of abrir(): writing Banco.ini is exactly what this case must avoid.
    TDados& d = criar();
    d.DataModuleCreate();
    // ASSERT and not EXPECT, because the next lines index the first dialog and would read past an
    // empty list.
    ASSERT_EQ(dialogos.vistos.size(), 1u);
    EXPECT_EQ(dialogos.vistos[0].tipo, QStringLiteral("erro"));
    EXPECT_EQ(dialogos.vistos[0].titulo, QStringLiteral("Falha"));
    EXPECT_EQ(dialogos.vistos[0].texto, kNaoAchei);
    // The missing files are noticed before any attach, so the operator gets one message about the
    // files and not a second one from the engine.
    EXPECT_EQ(anexos, 0);
    EXPECT_TRUE(d.vFechaPrograma);
    EXPECT_EQ(encerrar, 1);
    EXPECT_EQ(sentinela->iniciada, 0);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Banco"), QStringLiteral("falha ao conectar")), 1);
}

TEST_F(DadosNoBanco, ConexaoDatQueNaoAbreMostraOMotivoDaLeitura)
{
    QFile f(pasta->arquivo(QStringLiteral("Conexao.dat")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Content that cannot be read as a connection file. The good Banco.ini written below shows
    // that an unreadable Conexao.dat is an error and does not fall back to the other file.
    f.write(QByteArray(64, 'x'));
    f.close();
    bancoIniBom(); // not consulted while Conexao.dat exists
    TDados& d = criar();
    d.DataModuleCreate();
    const auto falhas = dialogos.comTitulo(QStringLiteral("Falha"));
    ASSERT_EQ(falhas.size(), 1u);
    EXPECT_FALSE(falhas[0].texto.trimmed().isEmpty());
    // Only the file's name is required in the text; the exact reason given by the reader is left
    // free.
    EXPECT_TRUE(falhas[0].texto.contains(QStringLiteral("Conexao.dat"))) << falhas[0].texto.toStdString();
    EXPECT_EQ(anexos, 0);
    EXPECT_TRUE(d.vFechaPrograma);
}

TEST_F(DadosNoBanco, BancoIniBomAbreASessaoECifraAsSenhas)
{
    // Three states of ECAIXA: 'N', null and 'C'. The null one matters because in SQL a plain
    // ECAIXA <> 'C' is not true for null and would skip that user; 'C' marks a password already
    // scrambled.
    exec(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN, SENHA, ECAIXA, SUPERVISOR, ATIVO) "
                        "values (1, 'CAIXA', '1234', 'N', 'N', 'S')"));
    exec(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN, SENHA, ECAIXA, SUPERVISOR, ATIVO) "
                        "values (2, 'SUPERVISOR', '4321', null, 'S', 'S')"));
    exec(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN, SENHA, ECAIXA, SUPERVISOR, ATIVO) "
                        "values (3, 'ANTIGO', '80ABCDEF', 'C', 'N', 'S')"));
    // The spaces around the title are there to show that TituloDoSistema comes out trimmed.
    exec(QStringLiteral("insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, '  Loja do Teste ')"));
    TDados& d = abrir();

    // The text after << is evaluated only when the check fails, so vistos[0] is not touched while
    // the list is empty.
    EXPECT_TRUE(dialogos.vistos.empty()) << dialogos.vistos[0].texto.toStdString();
    ASSERT_TRUE(d.Conexao().conectado());
    EXPECT_FALSE(d.vFechaPrograma);
    EXPECT_EQ(anexos, 1);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Banco"), QStringLiteral("sessao preparada (conexao)")), 1);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Banco"), QStringLiteral("conexao da loja")), 1);
    EXPECT_TRUE(d.VersaoServidorFB.startsWith(u'3')) << d.VersaoServidorFB.toStdString();
    EXPECT_EQ(d.nometerminal, NomeDoComputador());
    EXPECT_EQ(sentinela->iniciada, 1);
    EXPECT_EQ(d.TituloDoSistema, QStringLiteral("Loja do Teste"));
    EXPECT_TRUE(d.qryEmpresa().ativo());

    // The session carries this computer's identity and the origin of the connection.
    {
        // Context variables of USER_SESSION belong to one attachment, so they must be read through
        // the module's connection; direto would see its own. The block ends the read transaction
        // before the second connect below.
        db::Transacao tr(d.Conexao(), db::OpcoesTransacao::Leitura());
        db::Consulta q(tr, QStringLiteral("select rdb$get_context('USER_SESSION', 'SYNC_NO_ID'), "
                                          "rdb$get_context('USER_SESSION', 'CONEXAO_LOJA') from rdb$database"));
        q.executar();
        EXPECT_EQ(q.campo(0).comoTexto(), IdDoComputador());
        // With Banco.ini the origin is this fixed word; with Conexao.dat it is the Id stored in
        // that file.
        EXPECT_EQ(q.campo(1).comoTexto(), QStringLiteral("BANCO.INI"));
    }
    EXPECT_TRUE(QFile::exists(pasta->arquivo(QStringLiteral("IdComputador.ini"))) || !IdDoComputador().isEmpty());

    // Plain passwords scrambled with the installation's key; a scrambled one left alone.
    const QString chave = teste::kChaveEmbaralhador;
    // The expected value is computed with the same key and not written out, so the test checks
    // that the right key was used without fixing the scrambled text.
    EXPECT_EQ(ler(QStringLiteral("select SENHA from USUARIOS where CODIGO = 1")).comoTexto(),
              Embaralhar(QStringLiteral("C"), QStringLiteral("1234"), chave));
    EXPECT_EQ(ler(QStringLiteral("select SENHA from USUARIOS where CODIGO = 2")).comoTexto(),
              Embaralhar(QStringLiteral("C"), QStringLiteral("4321"), chave));
    // Users 1 and 2 were marked by the opening and user 3 already was: 2 + 1 = 3.
    EXPECT_EQ(ler(QStringLiteral("select count(*) from USUARIOS where ECAIXA = 'C'")).comoInteiro(), 3);
    EXPECT_EQ(ler(QStringLiteral("select SENHA from USUARIOS where CODIGO = 3")).comoTexto(), QStringLiteral("80ABCDEF"));

    // Another connect does not scramble twice.
    d.Conexao().conectar();
    EXPECT_EQ(ler(QStringLiteral("select SENHA from USUARIOS where CODIGO = 1")).comoTexto(),
              Embaralhar(QStringLiteral("C"), QStringLiteral("1234"), chave));
    // "D" undoes what "C" did, using the key the module loaded for itself.
    EXPECT_EQ(d.Crypt(QStringLiteral("D"), ler(QStringLiteral("select SENHA from USUARIOS where CODIGO = 1")).comoTexto()),
              QStringLiteral("1234"));
}

TEST_F(DadosNoBanco, SemAdaptadorDeRedeASentinelaIniciaMesmoAssim)
{
    bancoIniBom();
    auto g = ganchos();
    // The return type is spelled out because a body that only throws would be deduced as void and
    // would not fit a hook that returns QString.
    g.LerMac = []() -> QString { throw Exception(QStringLiteral("Nenhuma conexão ativa encontrada!")); };
    dados = std::make_unique<TDados>(g);
    dados->DataModuleCreate();
    EXPECT_TRUE(dados->Conexao().conectado());
    EXPECT_TRUE(dados->MAC.isEmpty());
    EXPECT_EQ(sentinela->iniciada, 1);
    // The sentinel still learns which computer it runs on, although MAC stayed empty.
    EXPECT_EQ(sentinela->computador, NomeDoComputador());
    EXPECT_TRUE(dados->qryParametro().ativo()); // the steps after the MAC ran too
}

TEST_F(DadosNoBanco, SemChaveDoEmbaralhadorAsSenhasFicamComoEstao)
{
    exec(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN, SENHA, ECAIXA) values (1, 'CAIXA', '1234', 'N')"));
    // The key lives in this file, so it has to be removed before abrir() reads it.
    QFile::remove(pasta->arquivo(QStringLiteral("Instalacao.ini")));
    TDados& d = abrir();
    EXPECT_TRUE(d.Conexao().conectado());
    // Password and mark are checked together. A row marked 'C' with its password still plain would
    // be taken for scrambled at the next opening and left that way.
    EXPECT_EQ(ler(QStringLiteral("select SENHA || '|' || ECAIXA from USUARIOS")).comoTexto(), QStringLiteral("1234|N"));
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Banco"), QStringLiteral("senhas dos usuarios nao cifradas")), 1);
}

// ---------------------------------------------------------------- connection events

TEST_F(DadosNoBanco, QuedasA0_3_6SegundosMostradaSuprimidaMostrada)
{
    // criar() is enough: TratarExcecao is called directly and needs no connection.
    TDados& d = criar();
    int avisos = 0;
    d.AoAvisarQueda = [&] { ++avisos; };
    // The drop at 0 is shown, the one at 3 is held back and the one at 6 is shown again: two
    // dialogs and one log line. The gap before 3 and before 6 is the same three seconds, so the
    // wait is counted from the last drop shown, not from the last one seen.
    for (int s : {0, 3, 6}) {
        agora = 1000000 + s * 1000;
        EServidorSemResposta e(QStringLiteral("o servidor sumiu"));
        d.TratarExcecao(e);
    }
    const auto falhas = dialogos.comTitulo(QStringLiteral("Falha"));
    ASSERT_EQ(falhas.size(), 2u);
    EXPECT_EQ(falhas[0].texto, QStringLiteral("o servidor sumiu"));
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Sistema"), QStringLiteral("aviso da queda repetido, nao mostrado")), 1);
    // The drop hook fires all three times, also for the drop whose dialog was held back.
    EXPECT_EQ(avisos, 3);

    // Ordinary failures are never held back.
    Exception comum(QStringLiteral("outra coisa"));
    // The same error twice with the clock standing still: 2 dialogs from the drops + 2 here = 4.
    d.TratarExcecao(comum);
    d.TratarExcecao(comum);
    EXPECT_EQ(dialogos.comTitulo(QStringLiteral("Falha")).size(), 4u);
}

TEST_F(DadosNoBanco, TextoDoMotorTrocadoELogadoUmaVezEm10Segundos)
{
    TDados& d = criar();
    const QString motor = QStringLiteral("Unable to complete network request to host \"srv\".");
    // A new error for each turn, because ConexaoError rewrites the message inside the object it
    // receives.
    auto queda = [&] { return db::ErroBanco(motor, {335544721}); };
    // The operator text replaces the engine's at all three times, but only 0 and 11 are logged; 4
    // falls within the ten seconds after the first line.
    for (int s : {0, 4, 11}) {
        agora = 1000000 + s * 1000;
        db::ErroBanco e = queda();
        d.ConexaoError(QStringLiteral("teste"), e);
        EXPECT_EQ(e.mensagem(), d.TextoServidorSemResposta());
        EXPECT_TRUE(e.mensagem().endsWith(QStringLiteral("tente de novo.")));
    }
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Banco"), QStringLiteral("texto do banco (o operador viu a frase em portugues)")), 2);

    // A lock conflict keeps its own text and logs nothing.
    db::ErroBanco trava(QStringLiteral("lock conflict on no wait transaction"), {335544345});
    d.ConexaoError(QStringLiteral("teste"), trava);
    EXPECT_EQ(trava.mensagem(), QStringLiteral("lock conflict on no wait transaction"));
    // This shorter search text also matches the two lines counted above, so 2 means that the lock
    // conflict added none.
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Banco"), QStringLiteral("texto do banco")), 2);

    // With a cash-register copy at hand the text offers it.
    modo->papel = QLatin1Char('C');
    // modo changed after the module was built and the text follows it, so the role is looked up
    // when the text is made and not kept from the start.
    EXPECT_TRUE(d.TextoServidorSemResposta().endsWith(QStringLiteral("F1 > Vender sem o servidor.")));
    // On the copy, the copy is what stopped answering.
    modo->naCopia = true;
    db::ErroBanco naCopia = queda();
    d.ConexaoError(QStringLiteral("teste"), naCopia);
    EXPECT_TRUE(naCopia.mensagem().startsWith(QStringLiteral("A cópia do banco deste computador parou de responder.")));
}

TEST_F(DadosNoBanco, GravacaoQueSoOServidorAceitaNaCopia)
{
    TDados& d = criar();
    modo->naCopia = true;
    // Raised by a rule inside the database and not by a lost connection, so it must get its own
    // sentence and not the one about the silent server. The comparison includes the line break
    // between the two sentences.
    db::ErroBanco e(QStringLiteral("exception 1 SYNC_SEM_SERVIDOR: so o servidor"), {335544517});
    d.ConexaoError(QStringLiteral("teste"), e);
    EXPECT_EQ(e.mensagem(), QStringLiteral("Sem o servidor, isto não pode ser gravado pela cópia do banco.\r\n"
                                           "Faça de novo quando o servidor voltar."));
}

TEST_F(DadosNoBanco, AntesDeConectarRecusaDeImediatoENaoNaCopia)
{
    bancoIniBom();
    TDados& d = criar();
    // DataModuleCreate is not called, so the parameters are handed over directly and conectar()
    // gets as far as the check that runs before the attach.
    d.Conexao().definirParametros(banco->parametros());
    sentinela->semResposta = true;
    // All three attempts are refused, but 10 seconds is too soon after the first log line, so 0
    // and 31 give the two lines expected below.
    for (int s : {0, 10, 31}) {
        agora = 1000000 + s * 1000;
        try {
            d.Conexao().conectar();
            FAIL() << "conectou com a sentinela dizendo que o servidor sumiu";
        } catch (const EServidorSemResposta& e) {
            EXPECT_EQ(e.mensagem(), d.TextoServidorSemResposta());
        }
    }
    // The refusal comes before the attach, which spares the operator the engine's own network
    // wait.
    EXPECT_EQ(anexos, 0);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Banco"), QStringLiteral("conexao recusada sem tentar")), 2);

    // The sentinel speaks about the server, so its answer must not block the copy. semResposta is
    // still true here and the connect goes through all the same.
    modo->naCopia = true;
    EXPECT_NO_THROW(d.Conexao().conectar());
    EXPECT_EQ(anexos, 1);
}

// ---------------------------------------------------------------- terminal registration

namespace {
// The city goes in first because the company row refers to it through ID_CIDADE. The state is 'SP'
// in both, and the fiscal settings are later checked for that same value.
void InserirEmpresa(db::Conexao& c)
{
    teste::Executar(c, QStringLiteral("insert into CIDADE (CODIGO, DESCRICAO, UF, CODUF) values (3550308, 'São Paulo', 'SP', 35)"));
    teste::Executar(c, QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, UF, ID_CIDADE) values (1, 'LOJA', 'SP', 3550308)"));
}
} // namespace

TEST_F(DadosNoBanco, TerminalNovoGanhaOsPadroes)
{
    // Needed before the registration: the terminal takes EMPRESA 1 from this row and the fiscal
    // settings are created for it.
    InserirEmpresa(direto);
    TDados& d = abrir();
    ASSERT_TRUE(d.Conexao().conectado());
    ASSERT_TRUE(d.CriaTerminal());
    const QString nome = NomeDoComputador();
    auto& t = d.qryTerminal();
    ASSERT_EQ(t.quantidade(), 1);
    struct Caso {
        const char* coluna;
        const char* valor;
    };
    // A null valor stands for the computer's name, which is known only when the test runs; the
    // other rows hold the literal default.
    const Caso casos[] = {
        {"NOME", nullptr}, {"FLAG", "P"}, {"IMPRIME", "S"}, {"USAGAVETA", "N"}, {"SERIE", "1"}, {"NVIAS", "1"},
        {"VERSAO", "1"}, {"COLUNAS", "42"}, {"L1", "32"}, {"L2", "32"}, {"L3", "1"}, {"L4", "1"},
        {"NUMERACAO_INICIAL", "1"}, {"TIPOIMPRESSORA", "1"}, {"MODELO", "ELGIN"}, {"PORTA", "COM2"},
        {"VELOCIDADE", "115200"}, {"EH_CAIXA", "S"}, {"EMPRESA", "1"}, {"LARGURA_BOBINA", "302"},
        {"TAMANHO_FONTE", "8"}, {"LINHAS_ENTRE_CUPOM", "5"}, {"ESPACO_ENTRE_LINHAS", "0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.coluna);
        // Trimmed on the module's side, so trailing spaces in a column do not count as a
        // difference.
        EXPECT_EQ(t.campo(QString::fromLatin1(c.coluna)).comoTexto().trimmed(),
                  c.valor ? QString::fromLatin1(c.valor) : nome);
    }
    // Compared as Currency and not as text, so the number of decimals the column shows does not
    // matter.
    for (const char* margem : {"MARGEM_ESQUERDA", "MARGEM_DIREITA", "MARGEM_INFERIOR", "MARGEM_SUPERIOR"})
        EXPECT_EQ(t.campo(QString::fromLatin1(margem)).comoMoeda(), Currency::FromString(QStringLiteral("0,7"))) << margem;
    EXPECT_EQ(t.campo(QStringLiteral("DATA_SISTEMA")).comoData(), QDate::currentDate());
    EXPECT_FALSE(t.campo(QStringLiteral("IP")).comoTexto().isEmpty());
    // Some Linux systems map their own host name to this loopback range, which would be useless as
    // a terminal's address on the shop's network.
    EXPECT_FALSE(t.campo(QStringLiteral("IP")).comoTexto().startsWith(QStringLiteral("127.0.1.")));
    // The company got its fiscal-settings row, with the table's defaults and folders under the program's.
    EXPECT_EQ(ler(QStringLiteral("select AMBIENTE from VENDAS_PARAMETROS where EMPRESA = 1")).comoInteiro(), 1);
    EXPECT_EQ(ler(QStringLiteral("select UF from VENDAS_PARAMETROS where EMPRESA = 1")).comoTexto(), QStringLiteral("SP"));
    EXPECT_EQ(ler(QStringLiteral("select PATHNFE from VENDAS_PARAMETROS where EMPRESA = 1")).comoTexto(),
              pasta->caminho() + QStringLiteral("NFCe/enviadas"));
    // CriaTerminal found the shared transaction closed and must leave it closed.
    EXPECT_FALSE(d.Transacao().ativa());
}

TEST_F(DadosNoBanco, DataDoSistemaSoAndaParaFrente)
{
    const QString nome = NomeDoComputador();
    // dias is the stored date counted from today, esperado is where it must stand after the
    // registration.
    struct Caso {
        int dias;
        int esperado;
    };
    // A date five days ahead stays at 5, while one five days behind is brought up to today, giving
    // 0. A clock set back therefore does not pull the stored date with it.
    for (const Caso c : {Caso{5, 5}, Caso{-5, 0}}) {
        SCOPED_TRACE(c.dias);
        exec(QStringLiteral("delete from VENDAS_TERMINAIS"));
        exec(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, DATA_SISTEMA) values ('%1', current_date + %2)").arg(nome).arg(c.dias));
        // The module is opened on the first turn, after the row exists, and reused on the second,
        // so the second turn checks a registration repeated on a module already open.
        if (!dados)
            abrir();
        ASSERT_TRUE(dados->CriaTerminal());
        EXPECT_EQ(ler(QStringLiteral("select DATA_SISTEMA - current_date from VENDAS_TERMINAIS")).comoInteiro(), c.esperado);
        // Both checks are needed: an unfilled column has no dot either, so the next line requires
        // a value.
        EXPECT_FALSE(ler(QStringLiteral("select TARVELA from VENDAS_TERMINAIS")).comoTexto().contains(u'.'));
        EXPECT_FALSE(ler(QStringLiteral("select TARVELA from VENDAS_TERMINAIS")).nulo());
    }
}

TEST_F(DadosNoBanco, RegistroQueFalhaDevolveFalsoELoga)
{
    TDados& d = abrir();
    // Set after abrir(), because the opening puts the computer's name in this field and would
    // overwrite it.
    d.nometerminal = QStringLiteral("NOME-MAIOR-QUE-QUINZE"); // does not fit the key column
    EXPECT_FALSE(d.CriaTerminal());
    EXPECT_FALSE(d.Transacao().ativa());
    // Zero rows also shows that abrir() alone does not register the terminal.
    EXPECT_EQ(ler(QStringLiteral("select count(*) from VENDAS_TERMINAIS")).comoInteiro(), 0);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Banco"), QStringLiteral("registro do terminal falhou")), 1);

    // Work pending on the shared transaction survives the failed registration.
    d.Transacao().iniciar();
    d.qryExecute().definirSql(QStringLiteral("insert into TELAS (CODIGO, TELA) values (11, 'MnMarca')"));
    d.qryExecute().executar();
    // Fails for the same name as before, this time with an insert already waiting in the shared
    // transaction.
    EXPECT_FALSE(d.CriaTerminal());
    ASSERT_TRUE(d.Transacao().ativa());
    d.Transacao().commit();
    // A full rollback would have taken row 11 with it. The registration must undo its own part and
    // leave the commit to whoever opened the transaction.
    EXPECT_EQ(ler(QStringLiteral("select count(*) from TELAS where CODIGO = 11")).comoInteiro(), 1);
    EXPECT_EQ(ler(QStringLiteral("select count(*) from VENDAS_TERMINAIS")).comoInteiro(), 0);
}

TEST_F(DadosNoBanco, ModoDoTerminal)
{
    struct Caso {
        const char* delivery;
        const char* restaurante;
        const char* modo;
    };
    // With both flags 'S' DELIVERY wins, so it has to be tested before RESTAURANTE. Null counts as
    // not set and leads to the default KALVO.
    const Caso casos[] = {
        {"S", "S", "DELIVERY"}, {"N", "S", "RESTAURANTE"}, {"S", "N", "DELIVERY"}, {nullptr, nullptr, "KALVO"},
    };
    TDados& d = abrir();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modo);
        exec(QStringLiteral("delete from VENDAS_TERMINAIS"));
        // A null pointer becomes the SQL word null without quotes; 'null' in quotes would be
        // stored as text and test something else.
        auto lit = [](const char* v) { return v ? QStringLiteral("'%1'").arg(QLatin1String(v)) : QStringLiteral("null"); };
        exec(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, DELIVERY, RESTAURANTE) values ('%1', %2, %3)")
                 .arg(NomeDoComputador(), lit(c.delivery), lit(c.restaurante)));
        d.ChecaKalvo();
        EXPECT_EQ(d.FTIpoKalvo, QString::fromLatin1(c.modo));
    }
    // No row for this computer is not an error: the mode is the same default as with null flags.
    exec(QStringLiteral("delete from VENDAS_TERMINAIS"));
    d.ChecaKalvo();
    EXPECT_EQ(d.FTIpoKalvo, QStringLiteral("KALVO"));
}

TEST_F(DadosNoBanco, DireitosDaTelaEUsuarioSemDireitos)
{
    exec(QStringLiteral("insert into TELAS (CODIGO, TELA) values (10, 'MnGrupo')"));
    // 'S' and 'N' alternate so that reading a neighbouring column by mistake would change the
    // joined text SNSN checked below.
    exec(QStringLiteral("insert into PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR, EDITAR, INCLUIR, EXCLUIR) values (7, 10, 'S', 'N', 'S', 'N')"));
    TDados& d = abrir();
    d.idUsuario = 7;
    d.Habilitacoes(QStringLiteral("MnGrupo"), QStringLiteral("TfrmGrupo"));
    // Besides loading the rights, Habilitacoes records the form's name in GRUPO, and commits it,
    // since direto can see it.
    EXPECT_EQ(ler(QStringLiteral("select GRUPO from TELAS where CODIGO = 10")).comoTexto(), QStringLiteral("TfrmGrupo"));
    auto& p = d.qryPermissoesBotao();
    ASSERT_EQ(p.quantidade(), 1);
    EXPECT_EQ(p.campo(QStringLiteral("VISUALIZAR")).comoTexto() + p.campo(QStringLiteral("EDITAR")).comoTexto()
                  + p.campo(QStringLiteral("INCLUIR")).comoTexto() + p.campo(QStringLiteral("EXCLUIR")).comoTexto(),
              QStringLiteral("SNSN"));

    // User 8 has no row for this screen. The query must come back open and empty, so that callers
    // can read it without finding the rights of user 7 still there.
    d.idUsuario = 8;
    d.Habilitacoes(QStringLiteral("MnGrupo"), QStringLiteral("TfrmGrupo"));
    EXPECT_TRUE(d.qryPermissoesBotao().ativo());
    EXPECT_TRUE(d.qryPermissoesBotao().vazio());
}

TEST_F(DadosNoBanco, TelaQueNaoGravaNaoDesfazOTrabalhoPendente)
{
    exec(QStringLiteral("insert into TELAS (CODIGO, TELA) values (10, 'MnGrupo')"));
    TDados& d = abrir();
    d.Transacao().iniciar();
    // Row 11 is the pending work of somebody else on the shared transaction; the failed update of
    // row 10 must not take it along.
    d.qryExecute().definirSql(QStringLiteral("insert into TELAS (CODIGO, TELA) values (11, 'MnMarca')"));
    d.qryExecute().executar();
    // UpdateTela finds its row by this menu name, and the new GRUPO value is its argument.
    d.aMenu = QStringLiteral("MnGrupo");
    d.UpdateTela(QString(70, u'X')); // longer than GRUPO: the update fails
    ASSERT_TRUE(d.Transacao().ativa());
    d.Transacao().commit();
    EXPECT_EQ(ler(QStringLiteral("select count(*) from TELAS where CODIGO = 11")).comoInteiro(), 1);
    // Row 10 keeps its null, so the failed update left nothing behind in the commit above.
    EXPECT_TRUE(ler(QStringLiteral("select GRUPO from TELAS where CODIGO = 10")).nulo());
}

TEST_F(DadosNoBanco, ConsultaDeCadastroLeNaTransacaoDeLeitura)
{
    exec(QStringLiteral("insert into TELAS (CODIGO, TELA) values (10, 'MnGrupo')"));
    TDados& d = abrir();
    auto q = d.ConsultaDeCadastro();
    EXPECT_TRUE(d.TransacaoLeitura().ativa());
    // Addresses are compared because it must be the module's very own read transaction and not
    // another one with the same options.
    EXPECT_EQ(&q->transacao(), &d.TransacaoLeitura());
    q->definirSql(QStringLiteral("select TELA from TELAS"));
    q->abrir();
    EXPECT_EQ(q->campo(QStringLiteral("TELA")).comoTexto(), QStringLiteral("MnGrupo"));
    // Reading for a registration screen must not open the write transaction, which would stay open
    // as long as the screen does.
    EXPECT_FALSE(d.Transacao().ativa());
}

TEST_F(DadosNoBanco, ReconexaoForaDeGravacaoPreparaASessaoSemLevantar)
{
    TDados& d = abrir();
    ASSERT_TRUE(d.Conexao().conectado());
    // Read through the module's connection, as direto would answer with its own number.
    const qint64 id = teste::Ler(d.Conexao(), QStringLiteral("select current_connection from rdb$database")).comoInteiro();
    // Deleting a row of this monitoring table is how Firebird ends another attachment, so the
    // module loses its connection without knowing it.
    exec(QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(id));

    auto& q = d.qryConsulta();
    q.definirSql(QStringLiteral("select current_connection as ID, rdb$get_context('USER_SESSION', 'SYNC_NO_ID') as NOID "
                                "from rdb$database"));
    // No write is pending, so there is nothing to lose by connecting again and repeating the
    // query; the caller must not notice the drop.
    EXPECT_NO_THROW(q.abrir());
    EXPECT_EQ(d.Reconexoes(), 1);
    EXPECT_NE(q.campo(QStringLiteral("ID")).comoInteiro(), id);
    // The new attachment starts without context variables. This value would be null if the session
    // were not prepared again after reconnecting.
    EXPECT_EQ(q.campo(QStringLiteral("NOID")).comoTexto(), IdDoComputador());
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Banco"), QStringLiteral("sessao preparada (reconexao)")), 1);
}

TEST_F(DadosNoBanco, FiltroDasFalhasDaAplicacaoEnquantoOModuloExiste)
{
    std::vector<QString> mostradas;
    // Must be installed before abrir(): the module puts its filter in front of the handler it
    // finds, and passes on to it what is to be shown.
    TratadorDeExcecaoDaAplicacao() = [&](std::exception& e) { mostradas.push_back(MensagemDe(e)); };
    {
        TDados& d = abrir();
        ASSERT_TRUE(d.Conexao().conectado());
        // Two seconds apart, so the second drop falls within the repeat limit and does not reach
        // the handler.
        for (int s : {0, 2}) {
            agora = 1000000 + s * 1000;
            db::ErroBanco e(QStringLiteral("Error reading data from the connection."), {335544726});
            TratadorDeExcecaoDaAplicacao()(e);
        }
        ASSERT_EQ(mostradas.size(), 1u); // the theme's handler shows the operator text, once
        EXPECT_EQ(mostradas[0], d.TextoServidorSemResposta());
        // Destroying the module is the point here, as it has to take its filter out of the global
        // handler.
        dados.reset();
    }
    // Given back at the end.
    Exception depois(QStringLiteral("depois"));
    TratadorDeExcecaoDaAplicacao()(depois);
    ASSERT_EQ(mostradas.size(), 2u);
    EXPECT_EQ(mostradas[1], QStringLiteral("depois"));
    // The handler holds a reference to the local list, so it must not outlive this test.
    TratadorDeExcecaoDaAplicacao() = nullptr;
}

TEST_F(DadosNoBanco, LogoDaTela)
{
    // LogoDaTela writes the path it finds into CONFIG, so a row has to exist for the update to
    // hit.
    exec(QStringLiteral("insert into CONFIG (VERSAO, TELA_FUNDO) values (500, null)"));
    TDados& d = abrir();
    // Nothing stored, nothing in Img: no picture.
    EXPECT_EQ(d.LogoDaTela(QStringLiteral("TELA_FUNDO"), QStringLiteral("kalvo")), QString());

    ASSERT_TRUE(QDir().mkpath(pasta->arquivo(QStringLiteral("Img"))));
    const QString jpg = pasta->arquivo(QStringLiteral("Img/logo-kalvo.jpg"));
    // Creates an empty file and closes it at once. That is enough, as the search goes by the
    // file's existence and not by its content.
    QFile(jpg).open(QIODevice::WriteOnly);
    // An empty column takes the file found, and keeps it.
    EXPECT_EQ(d.LogoDaTela(QStringLiteral("TELA_FUNDO"), QStringLiteral("kalvo")), jpg);
    EXPECT_EQ(ler(QStringLiteral("select TELA_FUNDO from CONFIG")).comoTexto(), jpg);
    // .png comes before .jpg, but a stored file that exists wins.
    QFile(pasta->arquivo(QStringLiteral("Img/logo-kalvo.png"))).open(QIODevice::WriteOnly);
    // The .png would win a fresh search, but the column already names the .jpg and that file still
    // exists.
    EXPECT_EQ(d.LogoDaTela(QStringLiteral("TELA_FUNDO"), QStringLiteral("kalvo")), jpg);
    // A stored file that is gone: the one found is used and the column is left for the technician.
    QFile::remove(jpg);
    EXPECT_EQ(d.LogoDaTela(QStringLiteral("TELA_FUNDO"), QStringLiteral("kalvo")),
              pasta->arquivo(QStringLiteral("Img/logo-kalvo.png")));
    // Still the path of the deleted file: a search result is stored only when the column was
    // empty.
    EXPECT_EQ(ler(QStringLiteral("select TELA_FUNDO from CONFIG")).comoTexto(), jpg);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marca"), QStringLiteral("o arquivo gravado nao existe")), 1);
    // Only picture columns go into the statement.
    EXPECT_EQ(d.LogoDaTela(QStringLiteral("TELA_FUNDO from CONFIG; --"), QStringLiteral("kalvo")), QString());
}

TEST_F(DadosNoBanco, LojaDeDemonstracaoTemSenhasACifrar)
{
    // The demo database comes from a separate program, so the test is skipped when its path is not
    // given.
    const QString exe = qEnvironmentVariable("KALVO_DB_EXE");
    if (exe.isEmpty())
        GTEST_SKIP() << "sem KALVO_DB_EXE";
    // The program recreates the file at this path, so the connection that holds it must be closed
    // first and opened again afterwards.
    direto.desconectar();
    QProcess p;
    // Error output is merged in, so that the failure message below shows whatever the program
    // wrote.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, {QStringLiteral("create"), QStringLiteral("--recreate"), QStringLiteral("--demo"), banco->caminho()});
    ASSERT_TRUE(p.waitForFinished(180000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    direto.conectar(banco->parametros());
    // "is distinct from" also counts null, which <> would leave out. Both demo users must start
    // unscrambled, otherwise the check after the opening would prove nothing.
    EXPECT_EQ(ler(QStringLiteral("select count(*) from USUARIOS where ECAIXA is distinct from 'C'")).comoInteiro(), 2);
    EXPECT_EQ(ler(QStringLiteral("select count(*) from USUARIOS where SUPERVISOR = 'S'")).comoInteiro(), 1);

    TDados& d = abrir();
    ASSERT_TRUE(d.Conexao().conectado());
    EXPECT_EQ(ler(QStringLiteral("select count(*) from USUARIOS where ECAIXA = 'C'")).comoInteiro(), 2);
    EXPECT_EQ(d.Crypt(QStringLiteral("D"), ler(QStringLiteral("select SENHA from USUARIOS where LOGIN = 'CAIXA'")).comoTexto()),
              QStringLiteral("1234"));
}
