// Serial numbers on a real database: the sale-item triggers of the migration book, and the
// registry's rules over them, with a second connection where two cash registers meet.

#include "EstoqueDeTeste.h"
#include "catalogue/uSerieProduto.h"
#include "platform/db/ErroBanco.h"

using namespace kalvo;
using teste::EstoqueNoBanco;

namespace {

// Products 1 and 2 are sold by serial, product 3 is not. Serials 1 (ABC) and 2 (DEF) belong to
// product 1 and serial 3 (XYZ) to product 2, while sales 100 and 101 start out without items. The
// tests use these codes directly.
class Serie : public EstoqueNoBanco {
protected:
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        // The registration test expects this user in FK_USUARIO.
        dados->idUsuario = 3;
        produto(1, QStringLiteral("SERIAL"), QStringLiteral("'S'"));
        produto(2, QStringLiteral("SERIAL"), QStringLiteral("'S'"));
        produto(3);
        serial(1, 1, "ABC");
        serial(2, 1, "DEF");
        serial(3, 2, "XYZ");
        for (int v : {100, 101})
            exec(QStringLiteral("insert into VENDAS_MASTER (CODIGO, SITUACAO) values (%1, 'X')").arg(v));
    }
    // Inserts directly, without the normalising and duplicate checks of Cadastrar, so the number
    // given must already be in its stored form.
    void serial(int codigo, int produto, const char* numero)
    {
        exec(QStringLiteral("insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE) values (%1, %2, '%3')")
                 .arg(codigo)
                 .arg(produto)
                 .arg(QLatin1String(numero)));
    }
    // Returns the statement instead of running it, so the same insert can go through the test's
    // connection, the data module's or a second transaction. A serial of 0 becomes null, meaning
    // an item without one.
    static QString inserirItem(int item, int venda, int produto, int serial, double qtd = 1)
    {
        return QStringLiteral("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, ID_SERIAL, QTD, SITUACAO) "
                              "values (%1, %2, %3, %4, %5, 'X')")
            .arg(item)
            .arg(venda)
            .arg(produto)
            .arg(serial > 0 ? QString::number(serial) : QStringLiteral("null"))
            .arg(qtd);
    }
    void item(int item, int venda, int produto, int serial, double qtd = 1) { exec(inserirItem(item, venda, produto, serial, qtd)); }
    // "V 10 VENDA 100": state, holding item and exit document of a serial.
    QString estado(int serial)
    {
        // Each column needs its coalesce because in SQL a null operand makes the whole
        // concatenation null. A free serial reads "D 0 -".
        return ler(QStringLiteral("select coalesce(SITUACAO, 'D') || ' ' || coalesce(FK_VENDA_ITEM, 0) || ' ' || "
                                  "coalesce(DOC_SAIDA, '-') from PRODUTO_SERIAL where CODIGO = %1")
                       .arg(serial))
            .comoTexto();
    }
    // The database's failure of a statement of the test's own connection, as text.
    QString falha(const QString& sql)
    {
        // Empty text means the statement succeeded, so a contains() check on an exception name
        // also fails when nothing was refused.
        try {
            exec(sql);
        } catch (const std::exception& e) {
            return MensagemDe(e);
        }
        return {};
    }
};

} // namespace

// Inserting the item is enough to mark the serial as sold: the state, holder, document and date
// checked here are written by the trigger, not by the test.
TEST_F(Serie, ItemInseridoVendeASerie)
{
    item(10, 100, 1, 1);
    EXPECT_EQ(estado(1), QStringLiteral("V 10 VENDA 100"));
    EXPECT_EQ(ler(QStringLiteral("select DATA_BAIXA from PRODUTO_SERIAL where CODIGO = 1")).comoData(), QDate::currentDate());
    item(11, 100, 3, 0, 5); // a product without serials sells any quantity
    EXPECT_EQ(TSerieProduto::NumeroDoItemVenda(10), QStringLiteral("ABC"));
    EXPECT_EQ(TSerieProduto::NumeroDoItemVenda(11), QString());
    EXPECT_EQ(TSerieProduto::SerialDoItem(10), 1);
    // Product 1 started with ABC and DEF, and selling ABC leaves one.
    EXPECT_EQ(TSerieProduto::ContarDisponiveis(1), 1);
}

// Item 10 takes serial 1 beforehand, so the already-sold case has a holder to run into. A wrong
// quantity or a missing serial raises EX_SERIE_OBRIGATORIA, while a serial that is foreign, sold
// or unknown raises EX_SERIE_INDISPONIVEL.
TEST_F(Serie, ItensRecusadosPelasRegras)
{
    item(10, 100, 1, 1);
    struct Caso { const char* nome; int produto, serial; double qtd; const char* excecao; };
    const Caso casos[] = {
        {"duas unidades num item", 1, 2, 2, "EX_SERIE_OBRIGATORIA"},
        {"produto com serie sem serie", 1, 0, 1, "EX_SERIE_OBRIGATORIA"},
        {"serie de outro produto", 1, 3, 1, "EX_SERIE_INDISPONIVEL"},
        {"serie ja vendida", 1, 1, 1, "EX_SERIE_INDISPONIVEL"},
        {"serie que nao existe", 1, 99, 1, "EX_SERIE_INDISPONIVEL"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_TRUE(falha(inserirItem(20, 100, c.produto, c.serial, c.qtd)).contains(QLatin1String(c.excecao)));
        // Item 10 must remain the only row. Because every refused insert leaves nothing behind,
        // code 20 can be used again in each case.
        EXPECT_EQ(linhas(QStringLiteral("VENDAS_DETALHE")), 1);
    }
    EXPECT_EQ(estado(2), QStringLiteral("D 0 -"));
    EXPECT_EQ(estado(3), QStringLiteral("D 0 -"));
    // An item that grows to two units is refused as well.
    EXPECT_TRUE(falha(QStringLiteral("update VENDAS_DETALHE set QTD = 2 where CODIGO = 10")).contains(QLatin1String("EX_SERIE_OBRIGATORIA")));
}

// The same sale is refused for two different reasons: first because the other register has the
// serial locked, then because that register has committed and the serial is sold. The operator's
// message has to tell the two apart.
TEST_F(Serie, DoisCaixasComAMesmaSerie)
{
    dados->Transacao().definirOpcoes(db::OpcoesTransacao{false, false, 0, true});
    // The other cash register still holds its sale open: a lock inside the trigger.
    {
        db::Transacao outro(direto);
        outro.iniciar();
        db::Consulta q(outro, inserirItem(10, 100, 1, 1));
        q.executar();
        try {
            // This insert has to fail instead of waiting: the commit that would release the lock
            // comes later on this same thread.
            naConexao(inserirItem(20, 101, 1, 1));
            // FAIL returns from the test body by default and does not throw, so the catch below
            // sees only the database's error.
            FAIL() << "a serie presa passou";
        } catch (const std::exception& e) {
            EXPECT_TRUE(TSerieProduto::EhErroDeSerie(e)) << MensagemDe(e).toStdString();
            EXPECT_TRUE(TSerieProduto::MensagemDoErro(e).startsWith(QStringLiteral("Outro caixa está vendendo esta mesma série")));
        }
        outro.commit();
    }
    // Once it committed, the serial is no longer available.
    try {
        naConexao(inserirItem(20, 101, 1, 1));
        FAIL() << "a serie vendida passou";
    } catch (const std::exception& e) {
        EXPECT_TRUE(TSerieProduto::EhErroDeSerie(e));
        EXPECT_TRUE(TSerieProduto::MensagemDoErro(e).startsWith(QStringLiteral("Esta série não está disponível")));
    }
    EXPECT_EQ(estado(1), QStringLiteral("V 10 VENDA 100"));
    // Database errors of another kind, such as a foreign key violation, must not be presented as
    // serial problems.
    EXPECT_FALSE(TSerieProduto::EhErroDeSerie(Exception(QStringLiteral("violation of FOREIGN KEY constraint"))));
}

// Deleting an item frees its serial only while the serial still names that item as holder. Item 10
// gives ABC back and item 11 takes it, so deleting 10 changes nothing and deleting 11 frees it.
TEST_F(Serie, ApagarLiberaSoEnquantoOItemATem)
{
    item(10, 100, 1, 1);
    TSerieProduto::LiberarDoItem(10, false); // returned for resale
    EXPECT_EQ(estado(1), QStringLiteral("D 0 -"));
    item(11, 101, 1, 1); // sold again
    exec(QStringLiteral("delete from VENDAS_DETALHE where CODIGO = 10"));
    EXPECT_EQ(estado(1), QStringLiteral("V 11 VENDA 101"));
    exec(QStringLiteral("delete from VENDAS_DETALHE where CODIGO = 11"));
    EXPECT_EQ(estado(1), QStringLiteral("D 0 -"));
    // Releasing the serial also clears the date that the sale had set.
    EXPECT_TRUE(ler(QStringLiteral("select DATA_BAIXA from PRODUTO_SERIAL where CODIGO = 1")).nulo());
}

// Cancelling a line frees its serial, and reactivating it claims the serial again under the same
// rules as a new sale, so it can be refused if the serial has gone elsewhere.
TEST_F(Serie, ItemCanceladoLiberaEDescanceladoRetoma)
{
    item(10, 100, 1, 1);
    exec(QStringLiteral("update VENDAS_DETALHE set SITUACAO = 'C' where CODIGO = 10"));
    EXPECT_EQ(estado(1), QStringLiteral("D 0 -"));
    exec(QStringLiteral("update VENDAS_DETALHE set QTD = 2 where CODIGO = 10")); // a cancelled line is not checked
    // The quantity returns to 1 in the same update that reactivates the line, since an active line
    // of two units is refused.
    exec(QStringLiteral("update VENDAS_DETALHE set QTD = 1, SITUACAO = 'X' where CODIGO = 10"));
    EXPECT_EQ(estado(1), QStringLiteral("V 10 VENDA 100"));

    exec(QStringLiteral("update VENDAS_DETALHE set SITUACAO = 'C' where CODIGO = 10"));
    item(11, 101, 1, 1); // another sale took it meanwhile
    EXPECT_TRUE(falha(QStringLiteral("update VENDAS_DETALHE set SITUACAO = 'X' where CODIGO = 10"))
                    .contains(QLatin1String("EX_SERIE_INDISPONIVEL")));
    // The failed reactivation leaves the serial with item 11.
    EXPECT_EQ(estado(1), QStringLiteral("V 11 VENDA 101"));
}

// A change of state in the sale is passed on to its lines, and through them to their serials.
// Lines cancelled on their own are left out of it.
TEST_F(Serie, AVendaCanceladaLiberaTodasAsSeries)
{
    item(10, 100, 1, 1);
    item(11, 100, 1, 2);
    item(12, 100, 3, 0);
    item(13, 101, 2, 3);
    exec(QStringLiteral("update VENDAS_DETALHE set SITUACAO = 'C' where CODIGO = 12")); // cancelled alone
    exec(QStringLiteral("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = 100"));
    EXPECT_EQ(ler(QStringLiteral("select (select SITUACAO from VENDAS_DETALHE where CODIGO = 10) || "
                                 "(select SITUACAO from VENDAS_DETALHE where CODIGO = 11) || "
                                 "(select SITUACAO from VENDAS_DETALHE where CODIGO = 12) from RDB$DATABASE"))
                  .comoTexto(),
              QStringLiteral("FFC"));
    exec(QStringLiteral("update VENDAS_MASTER set SITUACAO = 'C' where CODIGO = 100"));
    EXPECT_EQ(estado(1), QStringLiteral("D 0 -"));
    EXPECT_EQ(estado(2), QStringLiteral("D 0 -"));
    EXPECT_EQ(estado(3), QStringLiteral("V 13 VENDA 101")); // the other sale keeps its own
    // Taking the sale out of C makes its lines claim their serials again, each by the item that
    // held it before.
    exec(QStringLiteral("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = 100"));
    EXPECT_EQ(estado(1), QStringLiteral("V 10 VENDA 100"));
    EXPECT_EQ(estado(2), QStringLiteral("V 11 VENDA 100"));
}

// Numbers are compared after normalising and within one product. "Ab C  d1" therefore collides
// with the stored "AB C D1", while product 2 may have the same number.
TEST_F(Serie, CadastroNormalizaERecusaOQueJaExiste)
{
    const qint64 codigo = TSerieProduto::Cadastrar(1, QStringLiteral("  ab\tc   d1 "), 0);
    // Codes 1 to 3 belong to the fixture's serials, so a new one must come after them.
    EXPECT_GT(codigo, 3);
    EXPECT_EQ(ler(QStringLiteral("select NUMERO_SERIE || '|' || SITUACAO || '|' || FK_USUARIO || '|' || "
                                 "coalesce(FK_COMPRA, 0) from PRODUTO_SERIAL where CODIGO = %1")
                      .arg(codigo))
                  .comoTexto(),
              QStringLiteral("AB C D1|D|3|0"));
    // Cadastrar must finish its own transaction and leave none open on the shared connection.
    EXPECT_FALSE(dados->Conexao().emTransacao());

    // Sells ABC so that the second case reports "vendida" instead of "disponível".
    item(10, 100, 1, 1);
    struct Caso { const char* texto; const char* mensagem; };
    const Caso casos[] = {
        {"Ab C  d1", "A série AB C D1 já está cadastrada neste produto (disponível)."},
        {" abc", "A série ABC já está cadastrada neste produto (vendida)."},
        {"   ", "Informe o número de série."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        try {
            TSerieProduto::Cadastrar(1, QString::fromLatin1(c.texto), 0);
            FAIL() << "cadastrou";
        } catch (const Exception& e) {
            EXPECT_EQ(e.mensagem(), QString::fromUtf8(c.mensagem));
        }
    }
    // Creates the purchase that the next registration refers to by its code, 8.
    exec(QStringLiteral("insert into COMPRA (ID) values (8)"));
    const qint64 outro = TSerieProduto::Cadastrar(2, QStringLiteral("ab c d1"), 8); // another product, another maker
    EXPECT_EQ(ler(QStringLiteral("select FK_COMPRA from PRODUTO_SERIAL where CODIGO = %1").arg(outro)).comoInteiro(), 8);
    EXPECT_EQ(log(QStringLiteral("compra 8"), QStringLiteral("Serie")), 1);
}

// The other terminal's row is not committed, so a lookup cannot see it and the refusal has to come
// from the collision on insert. That is why this message lacks the state in parentheses that the
// ordinary duplicate message carries.
TEST_F(Serie, DoisTerminaisCadastrandoOMesmoNumero)
{
    dados->Transacao().definirOpcoes(db::OpcoesTransacao{false, false, 0, true});
    db::Transacao outro(direto);
    outro.iniciar();
    db::Consulta q(outro, QStringLiteral("insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE) values (50, 1, 'DUP 1')"));
    q.executar();
    try {
        TSerieProduto::Cadastrar(1, QStringLiteral("dup 1"), 0);
        FAIL() << "cadastrou o mesmo numero";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("A série DUP 1 já está cadastrada neste produto."));
    }
    outro.rollback();
    // The refusal must also close the transaction that Cadastrar was using, or the next operation
    // would inherit it.
    EXPECT_FALSE(dados->Conexao().emTransacao());
    EXPECT_EQ(log(QStringLiteral("cadastro recusado"), QStringLiteral("Serie")), 1);
}

// Deletion depends on history as well as state: a sold serial is refused, and so is one that was
// sold and came back. Only DEF, never sold, can go.
TEST_F(Serie, ExcluirELiberarDaGarantia)
{
    item(10, 100, 1, 1);
    struct Caso { int serial; const char* mensagem; };
    const Caso vendida[] = {{1, "A série ABC está vendida e não pode ser excluída."}};
    for (const Caso& c : vendida) {
        try {
            TSerieProduto::Excluir(c.serial);
            FAIL() << "excluiu";
        } catch (const Exception& e) {
            EXPECT_EQ(e.mensagem(), QString::fromUtf8(c.mensagem));
        }
    }
    // Back as resale: available again, but in the history of a sale.
    TSerieProduto::LiberarDoItem(10, false);
    try {
        TSerieProduto::Excluir(1);
        FAIL() << "excluiu a serie do historico";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("A série ABC já passou por venda e fica no histórico: ela não pode ser excluída."));
    }
    TSerieProduto::Excluir(2);
    TSerieProduto::Excluir(2); // gone: nothing to do
    // One of the two rows is left: ABC was refused and DEF is gone.
    EXPECT_EQ(ler(QStringLiteral("select count(*) from PRODUTO_SERIAL where CODIGO in (1, 2)")).comoInteiro(), 1);

    item(11, 101, 2, 3);
    // With true, the serial goes to G and keeps its item and document, unlike the resale return
    // with false, which clears both.
    TSerieProduto::LiberarDoItem(11, true); // damaged
    EXPECT_EQ(estado(3), QStringLiteral("G 11 VENDA 101"));
    TSerieProduto::LiberarDaGarantia(3);
    EXPECT_EQ(estado(3), QStringLiteral("D 0 -"));
    try {
        // The first call already made the serial available, so a repeated release is an error
        // here, whereas deleting twice is accepted silently.
        TSerieProduto::LiberarDaGarantia(3);
        FAIL() << "liberou uma serie disponivel";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(),
                  QStringLiteral("A série XYZ está disponível: só a que voltou como avaria ou garantia é liberada para venda."));
    }
    EXPECT_FALSE(dados->Conexao().emTransacao());
}

// Both the return and its undoing look at who holds the serial now. Once item 11 has bought ABC,
// nothing done for item 10 may take it away.
TEST_F(Serie, DevolucaoDeSerieRevendida)
{
    item(10, 100, 1, 1);
    TSerieProduto::LiberarDoItem(10, false);
    item(11, 101, 1, 1);
    // The first item's return again: the serial is the new sale's now.
    TSerieProduto::LiberarDoItem(10, true);
    // Returning item 10 as damaged would have given G; the serial stays sold to item 11 and the
    // attempt is only logged.
    EXPECT_EQ(estado(1), QStringLiteral("V 11 VENDA 101"));
    EXPECT_EQ(log(QStringLiteral("devolucao sem serie para voltar"), QStringLiteral("Serie")), 1);
    try {
        // Undoing the return would have to give ABC back to item 10, so it is refused with a
        // message that names sale 101 as the one to cancel first.
        TSerieProduto::DesfazerDevolucao(10);
        FAIL() << "desfez a devolucao";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("A série ABC foi vendida de novo depois da devolução (venda 101). Cancele "
                                               "essa venda antes de estornar a devolução."));
    }
    EXPECT_EQ(estado(1), QStringLiteral("V 11 VENDA 101"));

    // A damaged return is undone: the returned item holds it again.
    item(12, 100, 2, 3);
    TSerieProduto::LiberarDoItem(12, true);
    // Nobody else took XYZ, so it goes from G back to V with item 12 and its sale document.
    TSerieProduto::DesfazerDevolucao(12);
    EXPECT_EQ(estado(3), QStringLiteral("V 12 VENDA 100"));
    // An item code of 0 gives empty text instead of an error.
    EXPECT_EQ(TSerieProduto::NumeroDoItemVenda(0), QString());
}
