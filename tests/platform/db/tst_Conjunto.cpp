/*
 * Exercises datasets from the query up to the widgets: rows read by ConsultaDados, rows held in
 * memory by TabelaMemoria, and the grid model and field link that follow a dataset. A dataset
 * moves between browsing, editing and inserting; gravar posts the pending row, cancelar drops it,
 * and moving to another row settles it. The database tests keep a second connection to stage
 * concurrent changes and to check from outside what was really written. The tests of the in-memory
 * table, the model and the link need no database.
 */
#include "BancoDeTeste.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ErroBanco.h"
#include "platform/db/LigacaoCampo.h"
#include "platform/db/ModeloDados.h"
#include "platform/db/TabelaMemoria.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::db;

namespace {

// The tests count on these rows: Ana (1) has every column filled and owns accounts 10 and 11,
// Bruno (2) has a null LIMITE and NASC and owns account 20.
class ConjuntoNoBanco : public ::testing::Test {
protected:
    teste::BancoDeTeste banco;
    Conexao c;
    Conexao outra; // another terminal
    // Built at the end of SetUp, when c is connected and the tables exist. Being declared after c,
    // it is destroyed before the connection it works on.
    std::unique_ptr<Transacao> tr;

    void SetUp() override
    {
        c.conectar(banco.parametros());
        outra.conectar(banco.parametros());
        teste::Executar(c, QStringLiteral("create table T_PESSOA (ID integer not null primary key, NOME varchar(40), "
                                   "SITUACAO char(1), LIMITE numeric(15,2) default 10, NASC date)"));
        teste::Executar(c, QStringLiteral("create table T_CONTA (ID integer not null primary key, FK_PESSOA integer, "
                                   "VALOR numeric(15,2))"));
        teste::Executar(c, QStringLiteral("insert into T_PESSOA values (1, 'Ana', 'A', 150.5, '1990-02-28')"));
        teste::Executar(c, QStringLiteral("insert into T_PESSOA values (2, 'Bruno', 'F', null, null)"));
        teste::Executar(c, QStringLiteral("insert into T_CONTA values (10, 1, 5)"));
        teste::Executar(c, QStringLiteral("insert into T_CONTA values (11, 1, 7.25)"));
        teste::Executar(c, QStringLiteral("insert into T_CONTA values (20, 2, 1)"));
        tr = std::make_unique<Transacao>(c, OpcoesTransacao::Gravacao());
    }
};

} // namespace

TEST_F(ConjuntoNoBanco, LeCamposPorNomeENavega)
{
    ConsultaDados q(*tr, QStringLiteral("select * from T_PESSOA order by ID"));
    q.definirNome(QStringLiteral("qryPessoa"));
    q.abrir();
    ASSERT_EQ(q.quantidade(), 2);
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.campo(QStringLiteral("nome")).comoTexto(), QStringLiteral("Ana"));
    EXPECT_EQ(q.campo(QStringLiteral("LIMITE")).comoMoeda(), Currency::FromString(QStringLiteral("150,5")));
    // The display follows the column's two decimals, so the stored 150.5 is shown as 150,50.
    EXPECT_EQ(q.campo(QStringLiteral("LIMITE")).textoExibido(), QStringLiteral("150,50"));
    EXPECT_EQ(q.campo(QStringLiteral("NASC")).textoExibido(), QStringLiteral("28/02/1990"));
    QStringList nomes;
    for (q.primeiro(); !q.eof(); q.proximo())
        nomes << q.campo(QStringLiteral("NOME")).comoTexto();
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("Ana"), QStringLiteral("Bruno")}));
    // The loop ran to eof, yet the dataset still stands on the last row. LIMITE is null there
    // because the insert gave an explicit null; the column default of 10 applies when the column
    // is left out.
    EXPECT_TRUE(q.campo(QStringLiteral("LIMITE")).nulo()); // Bruno
    // The third argument makes the search ignore case, so "ana" finds Ana in row 0. A search
    // without a match returns false and does not throw.
    EXPECT_TRUE(q.localizar(QStringLiteral("NOME"), QStringLiteral("ana"), true));
    EXPECT_EQ(q.linhaAtual(), 0);
    EXPECT_FALSE(q.localizar(QStringLiteral("NOME"), QStringLiteral("Carla")));
    try {
        q.campo(QStringLiteral("NAO_HA"));
        FAIL();
    } catch (const ErroUsoBanco& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("NAO_HA")) && e.mensagem().contains(QStringLiteral("qryPessoa")));
    }
    EXPECT_FALSE(tr->ativa()); // the reading transaction ended with the select
}

// The update must carry the changed columns alone. If SITUACAO went along with NOME, the 'A' read
// at the start would overwrite the 'I' that the other terminal stored meanwhile, and the row would
// end as "Ana Maria/A".
TEST_F(ConjuntoNoBanco, GravaSoOQueMudouEGuardaOValorLido)
{
    ConsultaDados q(*tr, QStringLiteral("select ID, NOME, SITUACAO from T_PESSOA where ID = 1"));
    q.abrir();
    // Another terminal changes a column this screen did not touch.
    teste::Executar(outra, QStringLiteral("update T_PESSOA set SITUACAO = 'I' where ID = 1"));
    q.editar();
    q.campo(QStringLiteral("NOME")).definir(QStringLiteral("Ana Maria"));
    EXPECT_TRUE(q.campo(QStringLiteral("NOME")).alterado());
    EXPECT_EQ(q.campo(QStringLiteral("NOME")).valorLido().comoTexto(), QStringLiteral("Ana"));
    EXPECT_FALSE(q.campo(QStringLiteral("SITUACAO")).alterado());
    q.gravar();
    // A successful post turns the new value into the value read, which is the base for the next
    // edit and for cancelar.
    EXPECT_EQ(q.campo(QStringLiteral("NOME")).valorLido().comoTexto(), QStringLiteral("Ana Maria"));
    EXPECT_EQ(teste::Ler(outra, QStringLiteral("select NOME || '/' || SITUACAO from T_PESSOA where ID = 1")).comoTexto(),
              QStringLiteral("Ana Maria/I"));

    // A row that left the database meanwhile is not "written" in silence.
    teste::Executar(outra, QStringLiteral("delete from T_PESSOA where ID = 1"));
    q.editar();
    q.campo(QStringLiteral("NOME")).definir(QStringLiteral("Outra"));
    // The post fails and leaves the edit open, so what was typed is still there. cancelar then
    // goes back to "Ana Maria", the last value posted, and not to the "Ana" first read.
    EXPECT_THROW(q.gravar(), Exception);
    EXPECT_EQ(q.estado(), EstadoDados::Editando);
    q.cancelar();
    EXPECT_EQ(q.campo(QStringLiteral("NOME")).comoTexto(), QStringLiteral("Ana Maria"));
}

TEST_F(ConjuntoNoBanco, InclusaoComEventosNaOrdemEFalhaMantemAEdicao)
{
    ConsultaDados q(*tr, QStringLiteral("select ID, NOME, LIMITE from T_PESSOA order by ID"));
    QStringList ev;
    // The returned handler copies nome, because the parameter is gone when the event fires; ev is
    // shared by reference so that the handlers write into one list.
    auto anotar = [&](const char* nome) { return [&ev, nome](ConjuntoDados&) { ev << QString::fromLatin1(nome); }; };
    q.antesDeInserir = anotar("antesDeInserir");
    q.depoisDeInserir = anotar("depoisDeInserir");
    q.antesDeGravar = [&](ConjuntoDados& d) {
        ev << QStringLiteral("antesDeGravar");
        // The test for null leaves a key alone once it is set, which lets the duplicate case below
        // reach the server with its 1.
        if (d.campo(QStringLiteral("ID")).nulo()) // numbering at post, as the registration rules do
            d.campo(QStringLiteral("ID")).definir(3);
    };
    q.depoisDeGravar = anotar("depoisDeGravar");
    q.antesDeExcluir = anotar("antesDeExcluir");
    q.depoisDeExcluir = anotar("depoisDeExcluir");
    q.aoNovoRegistro = [&](ConjuntoDados& d) {
        ev << QStringLiteral("aoNovoRegistro");
        d.campo(QStringLiteral("NOME")).definir(QStringLiteral("Novo"));
    };
    q.abrir();
    q.acrescentar();
    EXPECT_EQ(q.quantidade(), 3);
    // aoNovoRegistro has already filled NOME at this point. Values set by that handler leave the
    // row unmodified, and this is what later lets an abandoned new row be dropped instead of
    // posted.
    EXPECT_FALSE(q.modificado()); // the defaults are not an edit
    // One decimal more than numeric(15,2) holds: 99,999 is rounded and reaches the table as
    // 100.00.
    q.campo(QStringLiteral("LIMITE")).definirMoeda(Currency::FromString(QStringLiteral("99,999")));
    q.gravar();
    EXPECT_EQ(ev, (QStringList{QStringLiteral("antesDeInserir"), QStringLiteral("aoNovoRegistro"),
                               QStringLiteral("depoisDeInserir"), QStringLiteral("antesDeGravar"),
                               QStringLiteral("depoisDeGravar")}));
    EXPECT_EQ(teste::Ler(outra, QStringLiteral("select NOME || ' ' || LIMITE from T_PESSOA where ID = 3")).comoTexto(),
              QStringLiteral("Novo 100.00"));

    // A duplicate key keeps the row being inserted, with what was typed.
    q.acrescentar();
    q.campo(QStringLiteral("ID")).definir(1);
    // Key 1 belongs to Ana, so the server refuses the row. The three stored rows plus the pending
    // one make 4 until cancelar takes it away.
    EXPECT_THROW(q.gravar(), ErroBanco);
    EXPECT_EQ(q.estado(), EstadoDados::Inserindo);
    EXPECT_EQ(q.quantidade(), 4);
    q.cancelar();
    EXPECT_EQ(q.quantidade(), 3);

    // A new row left untouched goes away when the dataset moves.
    q.acrescentar();
    q.primeiro();
    EXPECT_EQ(q.quantidade(), 3);
    EXPECT_EQ(teste::Ler(outra, QStringLiteral("select count(*) from T_PESSOA")).comoTexto(), QStringLiteral("3"));

    ev.clear();
    // Rows are ordered by ID, so the last one is the row inserted above with key 3.
    q.ultimo();
    q.excluir();
    EXPECT_EQ(ev, (QStringList{QStringLiteral("antesDeExcluir"), QStringLiteral("depoisDeExcluir")}));
    EXPECT_EQ(teste::Ler(outra, QStringLiteral("select count(*) from T_PESSOA where ID = 3")).comoTexto(), QStringLiteral("0"));
}

TEST_F(ConjuntoNoBanco, CampoCalculadoTextoExibidoESomenteLeitura)
{
    ConsultaDados q(*tr, QStringLiteral("select ID, NOME, SITUACAO from T_PESSOA order by ID"));
    q.adicionarCalculado(QStringLiteral("VIRTUAL_SITUACAO"), TipoCampo::Texto, 30);
    // Runs for the rows read and again after a field is set, which keeps the derived text current
    // before the post. Inside this handler the calculated field accepts definir; the same call
    // from outside throws. A code other than A or F gives an empty text.
    q.aoCalcularCampos = [](ConjuntoDados& d) {
        const QString s = d.campo(QStringLiteral("SITUACAO")).comoTexto();
        const QString texto = s == QStringLiteral("A")   ? QStringLiteral("ABERTO")
                              : s == QStringLiteral("F") ? QStringLiteral("FECHADO")
                                                         : QString();
        d.campo(QStringLiteral("VIRTUAL_SITUACAO")).definir(texto);
    };
    q.abrir();
    // Changes the displayed text and leaves the value as it is. When row 1 is asked for while the
    // dataset stands on row 0, f has to read row 1, hence BRUNO and not ANA.
    q.campo(QStringLiteral("NOME")).aoObterTexto = [](const Campo& f) { return f.comoTexto().toUpper(); };
    EXPECT_EQ(q.textoExibidoEm(1, q.campo(QStringLiteral("VIRTUAL_SITUACAO")).indice()), QStringLiteral("FECHADO"));
    EXPECT_EQ(q.textoExibidoEm(1, q.campo(QStringLiteral("NOME")).indice()), QStringLiteral("BRUNO"));
    EXPECT_EQ(q.linhaAtual(), 0); // reading another row does not move

    q.editar();
    q.campo(QStringLiteral("SITUACAO")).definir(QStringLiteral("F"));
    EXPECT_EQ(q.campo(QStringLiteral("VIRTUAL_SITUACAO")).comoTexto(), QStringLiteral("FECHADO"));
    EXPECT_THROW(q.campo(QStringLiteral("VIRTUAL_SITUACAO")).definir(QStringLiteral("x")), ErroUsoBanco);
    q.campo(QStringLiteral("NOME")).definirSomenteLeitura(true);
    EXPECT_THROW(q.campo(QStringLiteral("NOME")).definir(QStringLiteral("x")), ErroUsoBanco);
    q.gravar(); // the calculated column is not written
    EXPECT_EQ(teste::Ler(outra, QStringLiteral("select SITUACAO from T_PESSOA where ID = 1")).comoTexto(), QStringLiteral("F"));

    q.cancelar(); // nothing to cancel in browse
    EXPECT_THROW(q.campo(QStringLiteral("SITUACAO")).definir(QStringLiteral("A")), ErroUsoBanco); // not in edit
}

TEST_F(ConjuntoNoBanco, DetalheSegueOMestre)
{
    ConsultaDados mestre(*tr, QStringLiteral("select ID, NOME from T_PESSOA order by ID"));
    ConsultaDados detalhe(*tr, QStringLiteral("select ID, VALOR from T_CONTA where FK_PESSOA = :ID order by ID"));
    // Feeds :ID in the detail's select from the master's ID field. A move of the master runs the
    // detail again, so it goes from Ana's two accounts to Bruno's one.
    detalhe.definirMestre(&mestre, {QStringLiteral("ID")});
    mestre.abrir();
    detalhe.abrir();
    EXPECT_EQ(detalhe.quantidade(), 2);
    mestre.proximo();
    ASSERT_EQ(detalhe.quantidade(), 1);
    EXPECT_EQ(detalhe.campo(QStringLiteral("ID")).comoInteiro(), 20);

    // A row inserted in a detail takes its master's key through a rule of the screen.
    ConsultaDados conta(*tr, QStringLiteral("select ID, FK_PESSOA, VALOR from T_CONTA where FK_PESSOA = :ID"));
    conta.definirMestre(&mestre, {QStringLiteral("ID")});
    // Reads the master when the row is created, so the new account gets the key of the person the
    // master stands on, here Bruno's 2. The select's :ID filters rows but fills nothing in a new
    // one.
    conta.aoNovoRegistro = [&](ConjuntoDados& d) {
        d.campo(QStringLiteral("FK_PESSOA")).definir(mestre.campo(QStringLiteral("ID")).valor());
        d.campo(QStringLiteral("ID")).definir(21);
    };
    conta.abrir();
    conta.acrescentar();
    conta.campo(QStringLiteral("VALOR")).definir(QStringLiteral("3,5"));
    conta.gravar();
    // detalhe read its rows before conta posted account 21. Leaving Bruno and coming back makes it
    // read again and find 20 and 21.
    mestre.primeiro();
    mestre.proximo(); // back to Bruno: both followers read again
    EXPECT_EQ(detalhe.quantidade(), 2);

    mestre.fechar();
    EXPECT_FALSE(detalhe.ativo());
    EXPECT_FALSE(conta.ativo());
}

TEST_F(ConjuntoNoBanco, OfflineMantemAsLinhasSemAConexao)
{
    ConsultaDados q(*tr, QStringLiteral("select ID, NOME from T_PESSOA order by ID"));
    q.abrir();
    // Has to come before the disconnect: from here on the rows no longer depend on the connection,
    // and navigation goes on without it.
    q.ficarOffline();
    EXPECT_TRUE(q.offline());
    c.desconectar();
    q.ultimo();
    EXPECT_EQ(q.campo(QStringLiteral("NOME")).comoTexto(), QStringLiteral("Bruno"));
    EXPECT_THROW(q.atualizar(), ErroBanco); // no connection: reading needs one
    EXPECT_EQ(q.quantidade(), 2);          // and the rows stay
    // Reconnecting the same Conexao object is enough, since q still reaches it through tr. A
    // successful read also ends the offline state.
    c.conectar(banco.parametros());
    teste::Executar(outra, QStringLiteral("insert into T_PESSOA (ID, NOME) values (3, 'Carla')"));
    q.atualizar();
    EXPECT_FALSE(q.offline());
    EXPECT_EQ(q.quantidade(), 3);
    // ultimo had left the dataset on Bruno, row 1. Carla arrives behind him as row 2, and the
    // refresh neither returns to the start nor jumps to her.
    EXPECT_EQ(q.linhaAtual(), 1); // the position is kept
}

TEST(TabelaMemoria, LinhasSoNaMemoria)
{
    TabelaMemoria t;
    t.definirNome(QStringLiteral("cdsItens"));
    t.adicionarCampo(QStringLiteral("CODIGO"), TipoCampo::Inteiro);
    t.adicionarCampo(QStringLiteral("DESCRICAO"), TipoCampo::Texto, 40);
    // The last argument is a power of ten: -2 means two decimals, so a typed 8,5 is shown as 8,50.
    t.adicionarCampo(QStringLiteral("PRECO"), TipoCampo::Decimal, 0, -2);
    EXPECT_THROW(t.campo(QStringLiteral("PRECO")).definir(1), ErroUsoBanco); // closed
    t.abrir();
    // The set of fields is fixed while the table is open; a new column has to be added before
    // abrir.
    EXPECT_THROW(t.adicionarCampo(QStringLiteral("X"), TipoCampo::Texto), ErroUsoBanco);
    const char* itens[][3] = {{"1", "Arroz", "21,90"}, {"2", "Feijão", "8,5"}, {"3", "Café", "17"}};
    for (const auto& i : itens) {
        t.acrescentar();
        t.campo(QStringLiteral("CODIGO")).definir(QString::fromLatin1(i[0]));
        // The descriptions hold accented letters in UTF-8. Read as Latin-1 they would be garbled,
        // and the search for FEIJÃO below would find nothing.
        t.campo(QStringLiteral("DESCRICAO")).definir(QString::fromUtf8(i[1]));
        t.campo(QStringLiteral("PRECO")).definir(QString::fromLatin1(i[2]));
        t.gravar();
    }
    EXPECT_EQ(t.quantidade(), 3);
    EXPECT_TRUE(t.localizar(QStringLiteral("DESCRICAO"), QStringLiteral("FEIJÃO"), true));
    EXPECT_EQ(t.campo(QStringLiteral("PRECO")).textoExibido(), QStringLiteral("8,50"));
    t.editar();
    try {
        t.campo(QStringLiteral("CODIGO")).definir(QStringLiteral("abc"));
        FAIL();
    } catch (const ErroUsoBanco& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("CODIGO")));
    }
    t.cancelar();
    // esvaziar removes the rows and keeps the table open, while fechar below also ends its active
    // state.
    t.esvaziar();
    EXPECT_TRUE(t.vazio());
    EXPECT_TRUE(t.ativo());
    t.acrescentar();
    t.campo(QStringLiteral("CODIGO")).definir(9);
    t.gravar();
    t.fechar();
    t.abrir();
    EXPECT_TRUE(t.vazio()); // closing drops the rows
}

namespace {
// Fills t with codes 1 to 3 and leaves it open on the first row, where the model test expects the
// current-row mark. The result is the address of t, which stays owned by the caller.
TabelaMemoria* tabelaDeTres(TabelaMemoria& t)
{
    t.adicionarCampo(QStringLiteral("CODIGO"), TipoCampo::Inteiro);
    t.adicionarCampo(QStringLiteral("ATIVO"), TipoCampo::Texto, 1);
    t.abrir();
    for (int i = 1; i <= 3; ++i) {
        t.acrescentar();
        t.campo(QStringLiteral("CODIGO")).definir(i);
        t.campo(QStringLiteral("ATIVO")).definir(QStringLiteral("S"));
        t.gravar();
    }
    t.primeiro();
    return &t;
}
} // namespace

TEST(ModeloDados, GradeSegueOConjunto)
{
    TabelaMemoria t;
    tabelaDeTres(t);
    t.campo(QStringLiteral("ATIVO")).definirTitulo(QStringLiteral("Ativo"));
    ModeloDados m(&t);
    // The spies are attached once the three rows exist, so their counts start from zero with the
    // changes made below.
    QSignalSpy inseridas(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removidas(&m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy mudou(&m, &ModeloDados::linhaAtualMudou);
    ASSERT_EQ(m.rowCount(), 3);
    ASSERT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Ativo"));
    EXPECT_EQ(m.data(m.index(2, 0)).toString(), QStringLiteral("3"));
    EXPECT_TRUE(m.data(m.index(0, 0), ModeloDados::PapelLinhaAtual).toBool());

    t.acrescentar();
    EXPECT_EQ(m.rowCount(), 4);
    t.cancelar();
    EXPECT_EQ(m.rowCount(), 3);
    // One append and one cancel must reach the views as one inserted and one removed row; Qt views
    // rely on these signals to stay in step with rowCount.
    EXPECT_EQ(inseridas.count(), 1);
    EXPECT_EQ(removidas.count(), 1);

    // An edit through the grid lands in the dataset; the post comes when the row is left.
    ASSERT_TRUE(m.setData(m.index(1, 1), QStringLiteral("N")));
    EXPECT_EQ(t.linhaAtual(), 1);
    EXPECT_EQ(t.estado(), EstadoDados::Editando);
    t.primeiro();
    EXPECT_EQ(t.estado(), EstadoDados::Navegando);
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), QStringLiteral("N"));
    // The move to row 1 and the return to row 0 give two signals; the append and cancel above may
    // add more, so the check sets a lower bound.
    EXPECT_GE(mudou.count(), 2);

    QSignalSpy falhou(&m, &ModeloDados::falhou);
    // "abc" is no integer. The model turns the dataset's error into a false result and one falhou
    // signal, so no exception travels through Qt's view code.
    EXPECT_FALSE(m.setData(m.index(0, 0), QStringLiteral("abc")));
    EXPECT_EQ(falhou.count(), 1);
    t.cancelar();
    // Read-only is set per field: column 0 loses its editable flag and column 1 keeps it.
    t.campo(QStringLiteral("CODIGO")).definirSomenteLeitura(true);
    EXPECT_FALSE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);

    t.excluir();
    EXPECT_EQ(m.rowCount(), 2);
    t.fechar();
    EXPECT_EQ(m.rowCount(), 0);
}

TEST(LigacaoCampo, LeEscreveEPedeOQueFoiDigitado)
{
    TabelaMemoria t;
    t.adicionarCampo(QStringLiteral("CODIGO"), TipoCampo::Inteiro);
    t.adicionarCampo(QStringLiteral("ATIVO"), TipoCampo::Texto, 1);
    t.abrir();
    LigacaoCampo l;
    int leituras = 0;
    QString digitado;
    l.aoMudarDados = [&] { ++leituras; };
    // Plays the part of an edit control: when the dataset asks for pending input, it writes the
    // typed text into the field. An empty digitado means there is nothing to hand over.
    l.aoAtualizarDados = [&] {
        if (!digitado.isEmpty())
            l.campo()->definir(digitado);
    };
    // The name may be given before there is a dataset; the link finds the field once
    // definirConjunto supplies one.
    l.definirCampo(QStringLiteral("ATIVO"));
    l.definirConjunto(&t);
    ASSERT_NE(l.campo(), nullptr);
    EXPECT_FALSE(l.podeEscrever()); // empty and browsing: nothing to write into
    EXPECT_FALSE(l.editar());

    t.acrescentar();
    EXPECT_TRUE(l.podeEscrever());
    digitado = QStringLiteral("S");
    // Reset so that the check after the post counts the notifications of gravar and not those of
    // the append.
    leituras = 0;
    t.gravar(); // the control hands over what was typed before the post
    EXPECT_EQ(t.campo(QStringLiteral("ATIVO")).comoTexto(), QStringLiteral("S"));
    EXPECT_GT(leituras, 0);

    // Emptied so that a later request for input does not write "S" over the values set below.
    digitado.clear();
    EXPECT_TRUE(l.editar());
    EXPECT_EQ(t.estado(), EstadoDados::Editando);
    leituras = 0;
    t.campo(QStringLiteral("CODIGO")).definir(5); // another field: this control need not read
    EXPECT_EQ(leituras, 0);
    t.campo(QStringLiteral("ATIVO")).definir(QStringLiteral("N"));
    EXPECT_EQ(leituras, 1);
    t.cancelar();

    t.definirSomenteLeitura(true);
    EXPECT_FALSE(l.podeEscrever());
    {
        // Lives on the heap so that it can be destroyed while the link still points to it. A link
        // that kept the pointer would dangle in the two checks below.
        TabelaMemoria* vai = new TabelaMemoria;
        l.definirConjunto(vai);
        delete vai; // the link forgets a dataset that is gone
    }
    EXPECT_EQ(l.conjunto(), nullptr);
    EXPECT_EQ(l.campo(), nullptr);
}
