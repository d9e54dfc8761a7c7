// Restaurant tables over a store database: opening a free table (also by two terminals at once),
// freeing it, the re-total check, and the transfer as one unit of work.

#include "BancoDeTeste.h"
#include "base/Excecoes.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "sale/uMesasDaVenda.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace kalvo;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// One unit of work, committed, or rolled back when it raises.
void Unidade(db::Conexao& c, const std::function<void(db::Transacao&)>& corpo)
{
    // Tests write through here so that the unit is committed before they read the tables again.
    db::Transacao tr(c, db::OpcoesTransacao::Gravacao());
    tr.iniciar();
    try {
        corpo(tr);
        tr.commit();
    } catch (...) {
        // A failing commit also lands here. The exception is thrown again after the rollback,
        // because some tests check that it arrives or what it says.
        tr.rollback();
        throw;
    }
}

// Every test gets a database of its own, so fixed codes can repeat between tests, and a trigger
// created in one is not seen by the others.
class MesasDaVenda : public ::testing::Test {
protected:
    void SetUp() override
    {
        banco = std::make_unique<teste::BancoDeTeste>();
        a.conectar(banco->parametros());
        // Tables 1, 2 and 7 start free, 3 and 4 occupied and named. Product 2 is a kit and product
        // 3 is sold by serial number, with one serial in situation D.
        const char* base[] = {
            "insert into MESAS (CODIGO, SITUACAO) values (1, 'L')",
            "insert into MESAS (CODIGO, SITUACAO) values (2, 'L')",
            "insert into MESAS (CODIGO, SITUACAO, NOME) values (3, 'O', 'VARANDA')",
            "insert into MESAS (CODIGO, SITUACAO, NOME) values (4, 'O', 'ANIVERSARIO')",
            "insert into MESAS (CODIGO, SITUACAO) values (7, 'L')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, SERIAL) values (1, 1, 'CERVEJA', 10, 'N')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, SERIAL, COMPOSICAO) "
            "values (2, 1, 'COMBO', 30, 'N', 'S')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, SERIAL) values (3, 1, 'TABLET', 500, 'S')",
            "insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE, SITUACAO) values (1, 3, 'SN-1', 'D')",
        };
        for (const char* s : base)
            teste::Executar(a, T(s));
    }
    void TearDown() override
    {
        // The connection is closed before the database under it is destroyed.
        a.desconectar();
        banco.reset();
    }

    // The subtotal fills both SUBTOTAL and TOTAL through the repeated %4. The sale points to the
    // table, but MESAS.FK_VENDA is not touched, so Mesa() goes on showing -1 until something links
    // them.
    void Venda(int codigo, int mesa, const char* situacao, const char* subtotal = "0")
    {
        teste::Executar(a, T("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, FK_MESA, SUBTOTAL, TOTAL, TIPO) "
                             "values (%1, 1, '%2', %3, %4, %4, 'R')")
                               .arg(codigo)
                               .arg(T(situacao))
                               .arg(mesa)
                               .arg(T(subtotal)));
    }
    // The code also serves as the item number, and with quantity 1 the value is price, item value
    // and total alike. The serial goes in unquoted, so its default becomes an SQL null.
    void Item(int codigo, int venda, int mesa, int produto, const char* valor, const char* serial = "null")
    {
        teste::Executar(a,
                        T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, FK_MESA, ID_PRODUTO, ITEM, QTD, PRECO, "
                          "VALOR_ITEM, TOTAL, SITUACAO, ID_SERIAL) values (%1, %2, %3, %4, %1, 1, %5, %5, %5, 'X', %6)")
                            .arg(codigo)
                            .arg(venda)
                            .arg(mesa)
                            .arg(produto)
                            .arg(T(valor))
                            .arg(T(serial)));
    }
    // The origin table 3 (VARANDA) with its open sale 100: a beer, a kit line with two
    // component rows and a serial item.
    void VarandaComPedido()
    {
        // The subtotal matches the lines: 10 + 30 + 500 = 540.
        Venda(100, 3, "X", "540");
        Item(1, 100, 3, 1, "10");
        Item(2, 100, 3, 2, "30");
        Item(3, 100, 3, 3, "500", "1");
        teste::Executar(
            a, T("insert into VENDAS_COMPOSICAO (CODIGO, FK_VENDA_DETALHE, ID_PRODUTO, QTD) values (1, 2, 1, 2)"));
        teste::Executar(
            a, T("insert into VENDAS_COMPOSICAO (CODIGO, FK_VENDA_DETALHE, ID_PRODUTO, QTD) values (2, 2, 3, 1)"));
    }
    // Sums up a table as situation, name and sale. A null in a concatenation would make the whole
    // text null, hence the coalesce calls; -1 also tells a null sale from a sale of 0. A table
    // that does not exist gives an empty text.
    QString Mesa(int mesa)
    {
        return teste::Ler(a, T("select SITUACAO || '|' || coalesce(NOME, '<nulo>') || '|' || coalesce(FK_VENDA, -1) "
                               "from MESAS where CODIGO = %1")
                                 .arg(mesa))
            .comoTexto();
    }
    qint64 Numero(const QString& sql) { return teste::Ler(a, sql).comoInteiro(); }
    // Trimmed so that the blanks of a fixed-width column do not upset the comparison.
    QString Texto(const QString& sql) { return teste::Ler(a, sql).comoTexto().trimmed(); }

    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao a;
};

TEST_F(MesasDaVenda, AbreSoMesaLivreEGuardaONomeCortado)
{
    // The name is trimmed, a blank one is stored as null, and a long one is cut at 25 characters,
    // not bytes: "Confraternização da empre" is 25 characters but 27 bytes in UTF-8.
    struct Caso {
        int mesa;
        const char* nome;
        TAberturaDaMesa esperado;
        const char* depois;
    } casos[] = {
        {1, "  Ana e Bia  ", TAberturaDaMesa::Aberta, "O|Ana e Bia|-1"},
        {2, "   ", TAberturaDaMesa::Aberta, "O|<nulo>|-1"},
        {7, "Confraternização da empresa toda", TAberturaDaMesa::Aberta, "O|Confraternização da empre|-1"},
        // Occupied: refused and its name stays.
        {3, "OUTRO", TAberturaDaMesa::Ocupada, "O|VARANDA|-1"},
        {99, "X", TAberturaDaMesa::NaoExiste, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mesa);
        TAberturaDaMesa r{};
        // Each opening is its own committed unit, so the line that reads the table afterwards sees
        // the stored result.
        Unidade(a, [&](db::Transacao& tr) { r = OcuparMesa(tr, c.mesa, T(c.nome)); });
        EXPECT_EQ(r, c.esperado);
        EXPECT_EQ(Mesa(c.mesa), T(c.depois));
    }
    EXPECT_EQ(TextoMesaJaOcupada(3), T("A mesa 3 já está ocupada. Clique nela na lista para continuar o pedido."));
    EXPECT_EQ(TextoMesaInexistente(99), T("Não existe mesa com o número 99."));
}

// Two terminals open table 7 at once: the second update waits on the first one's lock and,
// once that commits, finds the table taken; only one sale exists and the loser reads it.
TEST_F(MesasDaVenda, DuasConexoesAbrindoAMesmaMesaFazemUmaVenda)
{
    // This transaction stays open until the sale is linked, and its lock on table 7 is what the
    // other terminal waits for.
    db::Transacao ta(a, db::OpcoesTransacao::Gravacao());
    ta.iniciar();
    ASSERT_EQ(OcuparMesa(ta, 7, T("ANA")), TAberturaDaMesa::Aberta);

    // Starts as the wrong answer, so a thread that fails before its update cannot pass for a
    // loser.
    TAberturaDaMesa perdedor = TAberturaDaMesa::Aberta;
    TVendaDaMesa vista;
    // An exception leaving a std::thread ends the whole process, so its text is kept here and
    // checked after the join.
    QString falha;
    std::thread outro([&] {
        try {
            db::Conexao b;
            // The second terminal needs its own connection to compete for the row as another
            // client would.
            b.conectar(banco->parametros());
            db::Transacao tb(b, db::OpcoesTransacao::Gravacao());
            tb.iniciar();
            perdedor = OcuparMesa(tb, 7, T("BIA"));
            if (perdedor == TAberturaDaMesa::Ocupada)
                vista = UltimaVendaDaMesa(tb, 7);
            tb.commit();
        } catch (const std::exception& e) {
            falha = QString::fromUtf8(e.what());
        }
    });
    // Gives the other thread time to reach its update and wait on the lock. If it gets there
    // later, after the commit, it finds the table taken all the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    db::Consulta v(ta, T("insert into VENDAS_MASTER (CODIGO, SITUACAO, FK_MESA, TIPO) values (500, 'X', 7, 'R')"));
    v.executar();
    // The sale is created and linked before the commit, so whoever was waiting sees the occupied
    // table and its sale together.
    LigarVendaNaMesa(ta, 7, 500);
    ta.commit();
    // The results written by the other thread may only be read after the join.
    outro.join();

    EXPECT_TRUE(falha.isEmpty()) << falha.toStdString();
    EXPECT_EQ(perdedor, TAberturaDaMesa::Ocupada);
    EXPECT_EQ(vista.Codigo, 500);
    EXPECT_EQ(Numero(T("select count(*) from VENDAS_MASTER where FK_MESA = 7")), 1);
    EXPECT_EQ(Mesa(7), T("O|ANA|500"));
}

TEST_F(MesasDaVenda, LiberaNaConclusaoZerandoAVendaENoCancelamentoMantendo)
{
    // Both tables point to 100 to show the effect of the flag: true zeroes the sale, false keeps
    // it. Situation and name are cleared either way.
    teste::Executar(a, T("update MESAS set FK_VENDA = 100 where CODIGO in (3, 4)"));
    Unidade(a, [](db::Transacao& tr) {
        LiberarMesa(tr, 3, true);
        LiberarMesa(tr, 4, false);
    });
    EXPECT_EQ(Mesa(3), T("L|<nulo>|0"));
    EXPECT_EQ(Mesa(4), T("L|<nulo>|100"));
}

TEST_F(MesasDaVenda, TotalGravadoForaDosItensPedeRecalculo)
{
    // Sale 10 agrees with its lines, 10 + 30 = 40. Sale 11 is one cent off, 40.01 against 40, and
    // that is enough. Sale 12 has no lines and a total of zero, and 999 does not exist; neither
    // asks for a new total.
    Venda(10, 1, "X", "40");
    Item(1, 10, 1, 1, "10");
    Item(2, 10, 1, 2, "30");
    Venda(11, 2, "X", "40.01");
    Item(3, 11, 2, 1, "40");
    Venda(12, 7, "X", "0");
    struct Caso {
        qint64 venda;
        bool refazer;
    } casos[] = {{10, false}, {11, true}, {12, false}, {999, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.venda);
        // Starts as the opposite of the expected answer, so the check fails if the call never
        // assigns it.
        bool r = !c.refazer;
        Unidade(a, [&](db::Transacao& tr) { r = TotalDaMesaDesatualizado(tr, c.venda); });
        EXPECT_EQ(r, c.refazer);
    }
}

TEST(TransferenciaDeMesa, ConfereOsNumerosDigitados)
{
    // Only tables 1, 3 and 7 exist for these checks, so no database is needed.
    const auto existe = [](int m) { return m == 1 || m == 3 || m == 7; };
    // Blank fields are refused first, then equal numbers, then tables that do not exist. The typed
    // texts are compared as numbers, which is why 03 and 3 are the same table, and blanks around a
    // number are accepted.
    struct Caso {
        const char* origem;
        const char* destino;
        const char* texto;
    } casos[] = {
        {"", "1", "Informe a Mesa/Comanda de Origem!"},
        {"  ", "1", "Informe a Mesa/Comanda de Origem!"},
        {"3", " ", "Informe a Mesa/Comanda de Destino!"},
        {"3", "3", "Origem é igual ao Desinto!"},
        {"03", "3", "Origem é igual ao Desinto!"},
        {"9", "1", "Mesa de Origem não Cadastrada!"},
        {"3", "9", "Mesa de Destino não Cadastrada!"},
        {"3", "1", ""},
        {" 7 ", "1", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.origem) + " -> " + c.destino);
        EXPECT_EQ(ConferirTransferencia(T(c.origem), T(c.destino), existe), T(c.texto));
    }
}

TEST(TransferenciaDeMesa, NomeQueODestinoMantem)
{
    // The destination keeps its own name only when it is occupied and that name is not blank.
    // Otherwise the origin's name goes along, cut at the same 25 characters as when a table is
    // opened.
    struct Caso {
        const char* origem;
        const char* situacao;
        const char* destino;
        const char* mantido;
    } casos[] = {
        {"VARANDA", "L", "", "VARANDA"},
        {"VARANDA", "L", "VELHO", "VARANDA"}, // a free table's leftover name does not count
        {"VARANDA", "O", "ANIVERSARIO", "ANIVERSARIO"},
        {"VARANDA", "O", "   ", "VARANDA"},
        {"", "O", "", ""},
        {"Confraternização da empresa toda", "L", "", "Confraternização da empre"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mantido);
        EXPECT_EQ(NomeMantidoNaTransferencia(T(c.origem), T(c.situacao), T(c.destino)), T(c.mantido));
    }
}

TEST_F(MesasDaVenda, TransfereVarandaParaMesaLivreNumaSoUnidade)
{
    VarandaComPedido();
    // The destination's sale must exist before the transfer, which receives its code. It starts at
    // zero.
    Venda(200, 1, "X");
    Unidade(a, [](db::Transacao& tr) { GravarTransferencia(tr, 3, 1, 200); });

    EXPECT_EQ(Mesa(3), T("L|<nulo>|-1"));
    EXPECT_EQ(Mesa(1), T("O|VARANDA|200"));
    // The emptied sale is cancelled, while its former lines go on open in sale 200.
    EXPECT_EQ(Texto(T("select SITUACAO from VENDAS_MASTER where CODIGO = 100")), T("C"));
    EXPECT_EQ(Numero(T("select count(*) from VENDAS_DETALHE where FKVENDA = 100")), 0);
    // The lines came over open, on the destination table, serial still sold to its line.
    EXPECT_EQ(Texto(T("select list(CODIGO || SITUACAO || FK_MESA) from (select * from VENDAS_DETALHE "
                      "where FKVENDA = 200 order by CODIGO)")),
              T("1X1,2X1,3X1"));
    EXPECT_EQ(Texto(T("select SITUACAO || FK_VENDA_ITEM from PRODUTO_SERIAL where CODIGO = 1")), T("V3"));
    // Kit rows are neither lost nor written again.
    EXPECT_EQ(Texto(T("select list(CODIGO || ':' || FK_VENDA_DETALHE) from (select * from VENDAS_COMPOSICAO "
                      "order by CODIGO)")),
              T("1:2,2:2"));
    // The total is redone from the lines that arrived: 0 before, 540.00 after.
    EXPECT_EQ(Texto(T("select SUBTOTAL || '|' || TOTAL from VENDAS_MASTER where CODIGO = 200")), T("540.00|540.00"));
}

TEST_F(MesasDaVenda, TransfereParaMesaOcupadaSomandoAoPedidoEMantendoONome)
{
    VarandaComPedido();
    Venda(300, 4, "X", "10");
    Item(4, 300, 4, 1, "10");
    Unidade(a, [](db::Transacao& tr) { GravarTransferencia(tr, 3, 4, 300); });

    EXPECT_EQ(Mesa(4), T("O|ANIVERSARIO|300"));
    EXPECT_EQ(Mesa(3), T("L|<nulo>|-1"));
    // Three lines came over and join the one already there, and the subtotal below becomes 10 +
    // 540 = 550.00.
    EXPECT_EQ(Numero(T("select count(*) from VENDAS_DETALHE where FKVENDA = 300 and SITUACAO = 'X'")), 4);
    EXPECT_EQ(Texto(T("select SUBTOTAL from VENDAS_MASTER where CODIGO = 300")), T("550.00"));
}

TEST_F(MesasDaVenda, OrigemSemVendaAbertaSoTrocaEstadosENomes)
{
    // Table 4 has never had a sale; table 3's newest sale is finished and must stay as it is.
    Venda(90, 3, "C");
    // The newest sale of table 3 is in situation F, so it does not count as open even though its
    // line still has situation X.
    Venda(100, 3, "F", "10");
    Item(1, 100, 3, 1, "10");
    teste::Executar(a, T("update MESAS set NOME = 'Confraternização da empresa toda' where CODIGO = 4"));
    // A destination sale of 0 is accepted here because the origin has no open sale to move. It
    // must not be stored as a zero: table 1 ends with a null sale, shown as -1.
    Unidade(a, [](db::Transacao& tr) { GravarTransferencia(tr, 4, 1, 0); });
    EXPECT_EQ(Mesa(4), T("L|<nulo>|-1"));
    EXPECT_EQ(Mesa(1), T("O|Confraternização da empre|-1"));

    Unidade(a, [](db::Transacao& tr) { GravarTransferencia(tr, 3, 2, 0); });
    EXPECT_EQ(Mesa(2), T("O|VARANDA|-1"));
    EXPECT_EQ(Texto(T("select list(CODIGO || SITUACAO) from (select * from VENDAS_MASTER order by CODIGO)")),
              T("90C,100F"));
    // The line stays in sale 100 and on table 3, although the table itself has been freed.
    EXPECT_EQ(Texto(T("select FKVENDA || SITUACAO || FK_MESA from VENDAS_DETALHE where CODIGO = 1")), T("100X3"));
}

// A failure after the items moved (here the cancellation of the emptied sale) undoes the whole
// unit: items in the origin, both tables and the serial as before.
TEST_F(MesasDaVenda, FalhaDepoisDeMoverDesfazTudo)
{
    VarandaComPedido();
    Venda(200, 1, "X");
    teste::Executar(a, T("create exception EX_TESTE_FALHA 'falha injetada'"));
    // The trigger raises as soon as a sale changes to situation C, which a transfer does to the
    // emptied origin sale.
    teste::Executar(a, T("create trigger TRG_TESTE_FALHA for VENDAS_MASTER active before update position 0 as "
                         "begin if (new.SITUACAO = 'C') then exception EX_TESTE_FALHA; end"));
    const QString antes1 = Mesa(1), antes3 = Mesa(3);

    // Unidade rolls back before passing the exception on, so the reads below see the state after
    // the undo.
    EXPECT_ANY_THROW(Unidade(a, [](db::Transacao& tr) { GravarTransferencia(tr, 3, 1, 200); }));
    EXPECT_EQ(Mesa(1), antes1);
    EXPECT_EQ(Mesa(3), antes3);
    EXPECT_EQ(Numero(T("select count(*) from VENDAS_DETALHE where FKVENDA = 100 and FK_MESA = 3")), 3);
    EXPECT_EQ(Texto(T("select SITUACAO from VENDAS_MASTER where CODIGO = 100")), T("X"));
    EXPECT_EQ(Texto(T("select SITUACAO || FK_VENDA_ITEM from PRODUTO_SERIAL where CODIGO = 1")), T("V3"));
}

TEST_F(MesasDaVenda, DestinoQueSumiuOuSemVendaRecusaSemGravar)
{
    VarandaComPedido();
    // Table 55 does not exist, so the table is what gets reported, although sale 200 does not
    // exist either. Table 1 exists but comes with sale 0, which is refused here because the origin
    // has open lines to hand over.
    struct Caso {
        int destino;
        qint64 venda;
        const char* texto;
    } casos[] = {
        {55, 200, "Mesa de Destino não Cadastrada!"},
        {1, 0, "A mesa 1 não tem venda aberta para receber os itens."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.destino);
        QString texto;
        try {
            Unidade(a, [&](db::Transacao& tr) { GravarTransferencia(tr, 3, c.destino, c.venda); });
        } catch (const Exception& e) {
            // If nothing is thrown the text stays empty and the comparison fails. Other exception
            // types are not caught and fail the test.
            texto = e.mensagem();
        }
        EXPECT_EQ(texto, T(c.texto));
        EXPECT_EQ(Mesa(3), T("O|VARANDA|-1"));
        // The second case starts from the same rows as the first, so a refusal must leave all
        // three lines in sale 100.
        EXPECT_EQ(Numero(T("select count(*) from VENDAS_DETALHE where FKVENDA = 100")), 3);
    }
}

} // namespace
