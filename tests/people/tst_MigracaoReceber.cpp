// The book's block for receipts, batches, abatements and entry notes, run on a store whose
// tables still have the shape they had before it: what it adds lets a settlement, a batch
// and the purchase history work, and what the store held stays.
#include "GravacaoDeTeste.h"
#include "LivroDeTeste.h"
#include "data/connection/uExecute.h"
#include "people/uBaixaReceber.h"
#include "people/uBaixaReceberLote.h"
#include "people/uHistoricoVendas.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

class MigracaoReceber : public teste::GravacaoNoBanco {
protected:
    // Takes the store back to its old shape, runs the block over it, then reopens the fixture's
    // own access and seeds the rows the tests settle. The order matters: rows 90 of CRRECEBIMENTO
    // and 1 of COMPRA must exist before the block, while the company, person and titles go in
    // after it.
    void SetUp() override
    {
        // The base class comes first because banco is used two lines below.
        GravacaoNoBanco::SetUp();
        db::Conexao c;
        c.conectar(banco->parametros());
        // The shape before: receipts of wave one, no batches, no abatements, entry notes
        // without their note columns, titles without the receipt date, user and notes.
        for (const char* sql : {
                 "drop table CRRECEBIMENTO", "drop table CRRECEBIMENTO_LOTE", "drop table DEVOLUCAO_ABATIMENTO",
                 "drop index IDX_CRECEBER_EMPRESA_SITUACAO",
                 "alter table CRECEBER drop DATA_RECEBIMENTO, drop FK_USUARIO, drop OBS",
                 "create table CRRECEBIMENTO (CODIGO integer not null, FKRECEBER integer, FK_FPG integer, DATA date, "
                 "VALOR numeric(15,2) default 0, VALOR_RECEBIDO numeric(15,2) default 0, FKUSUARIO integer, "
                 "ID_SUBCAIXA integer, constraint PK_CRRECEBIMENTO primary key (CODIGO))",
                 "alter table COMPRA drop STATUS, drop FORNECEDOR, drop DTEMISSAO, drop DTENTRADA, drop NR_NOTA, "
                 "drop MODELO, drop SERIE, drop SUBTOTAL, drop DESCONTO, drop TOTAL",
                 "alter table COMPRA_ITENS drop ITEM, drop DESCRICAO, drop VL_UNITARIO, drop VL_ITEM",
                 "insert into CRRECEBIMENTO (CODIGO, FKRECEBER, FK_FPG, DATA, VALOR, VALOR_RECEBIDO, FKUSUARIO) "
                 "values (90, 1, 2, '2026-01-10', 30, 30, 5)",
                 "insert into COMPRA (ID, FKEMPRESA, FKFORNECEDOR, DATA) values (1, 1, 9, '2026-01-05')"})
            teste::Executar(c, QString::fromLatin1(sql));
        // The block is looked up by the start of its name. The next line checks that what came
        // back is an executable block, and prints its first 80 characters if it is not.
        const QString bloco = teste::BlocoDoLivro(QStringLiteral("20261216_82_"));
        // A fatal failure inside SetUp makes GoogleTest skip the test body, so nothing runs
        // against a store left half migrated.
        ASSERT_TRUE(bloco.startsWith(QLatin1String("EXECUTE BLOCK"))) << bloco.left(80).toStdString();
        // Twice: the second run finds everything in place and changes nothing.
        for (int vez = 0; vez < 2; ++vez) {
            // Every pass commits before the next one starts, so the second meets the finished
            // structure and not its own pending changes.
            db::Transacao tr(c);
            tr.iniciar();
            c.executarImediato(bloco, &tr);
            tr.commit();
        }
        // The connection that changed the structure is closed before abrir(), and from here on the
        // rows go in through the fixture's exec.
        c.desconectar();
        abrir();
        exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, ID_CAIXA_GERAL, JUROS_DIA, CARENCIA_JUROS) "
                            "values (1, 'LOJA', 1, 0, 0)"));
        exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO) values (7, 'MARIA')"));
        exec(QStringLiteral("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, TAXA) values (1, 'DINHEIRO', 'D', 0)"));
        // Creates titles 11, 12 and 13 with documents D11, D12 and D13, 100 each; %1 appears twice
        // and both places take the same number. Title 11 alone gets FLAG 'N'; 12 and 13 get 'S'
        // and are the two the batch test expects to pick up.
        for (int t = 1; t <= 3; ++t)
            exec(QStringLiteral("insert into CRECEBER (CODIGO, FKEMPRESA, FKCLIENTE, DOC, DTVENCIMENTO, VALOR, VL_RESTANTE, "
                                "SITUACAO, FLAG) values (%1, 1, 7, 'D%1', current_date, 100, 100, 'A', '%2')")
                     .arg(t + 10).arg(t == 1 ? QStringLiteral("N") : QStringLiteral("S")));
        // The settlement objects are built from dados, so company and user are set before a test
        // creates one.
        dados->idEmpresa = 1;
        dados->idUsuario = 5;
    }
    // Reads the first value of the select as an integer; it serves for counts and also for a
    // single code such as FK_FPG.
    qint64 conta(const QString& sql) { return ler(sql).comoInteiro(); }
};

TEST_F(MigracaoReceber, EstruturaNovaSobreADeAntes)
{
    for (const char* indice : {"IDX_CRRECEBIMENTO_FKRECEBER", "IDX_CRRECEBIMENTO_FKLOTE", "IDX_DEVOLUCAO_ABATIMENTO_DEV",
                               "IDX_DEVOLUCAO_ABATIMENTO_TIT", "IDX_CRECEBER_EMPRESA_SITUACAO"}) {
        // Names the index in a failure message, since the five checks share one line of code.
        SCOPED_TRACE(indice);
        // RDB$INDICES is Firebird's own catalogue of indexes. IDX_CRECEBER_EMPRESA_SITUACAO was
        // dropped in SetUp, so finding it here means the block put it back.
        EXPECT_EQ(conta(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = '%1'")
                            .arg(QString::fromLatin1(indice))),
                  1);
    }
    // What the store held is still there, in the columns older programs read.
    EXPECT_EQ(ler(QStringLiteral("select VALOR from CRRECEBIMENTO where CODIGO = 90")).comoMoeda(), Currency::FromInt(30));
    EXPECT_EQ(conta(QStringLiteral("select FK_FPG from CRRECEBIMENTO where CODIGO = 90")), 2);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from CRRECEBIMENTO_LOTE")), 0);
    EXPECT_EQ(conta(QStringLiteral("select count(*) from DEVOLUCAO_ABATIMENTO")), 0);
    // The three seeded titles do not name these columns, so the nulls show that the block gave
    // them no default value.
    EXPECT_EQ(conta(QStringLiteral("select count(*) from CRECEBER where DATA_RECEBIMENTO is null and OBS is null "
                                   "and FK_USUARIO is null")),
              3);
}

TEST_F(MigracaoReceber, BaixaLoteEHistoricoGravamNaBaseMigrada)
{
    // Title 11 is worth 100 and is paid in full, so it must end as 'T'. No date is typed here, and
    // the title is expected to carry today's.
    TBaixaReceber b(*dados);
    b.AbrirTitulo(11);
    b.Recebimento().fkPlano = 3;
    b.Recebimento().valorRecebido = Currency::FromInt(100);
    const qint64 rec = b.Gravar();
    EXPECT_EQ(ler(QStringLiteral("select SITUACAO from CRECEBER where CODIGO = 11")).comoTexto(), QStringLiteral("T"));
    EXPECT_EQ(ler(QStringLiteral("select DATA_RECEBIMENTO from CRECEBER where CODIGO = 11")).comoData(), QDate::currentDate());
    EXPECT_EQ(ler(QStringLiteral("select VALOR_PARCELA from CRRECEBIMENTO where CODIGO = %1").arg(rec)).comoMoeda(),
              Currency::FromInt(100));

    // The batch is for client 7 and finds titles 12 and 13, since 11 is already settled and has
    // another FLAG. Of the 150 received, 100 closes the first and 50 goes to the second, which
    // gives two receipts tied to one batch.
    TBaixaReceberLote l(*dados, 7);
    l.Abrir();
    l.Lote().fkPlano = 3;
    l.Lote().fkConta = 1;
    l.Lote().fkFpg = 1;
    l.Lote().totalRecebido = Currency::FromInt(150);
    const qint64 lote = l.Gravar();
    EXPECT_EQ(conta(QStringLiteral("select count(*) from CRRECEBIMENTO where FKLOTE = %1").arg(lote)), 2);
    EXPECT_EQ(ler(QStringLiteral("select DOCS from CRRECEBIMENTO_LOTE where CODIGO = %1").arg(lote)).comoTexto(),
              QStringLiteral("D12, D13"));

    // Purchase 1 was stored before the block ran, so its new columns are filled here to let the
    // history find it.
    exec(QStringLiteral("update COMPRA set STATUS = 'F', FORNECEDOR = 9, DTEMISSAO = '2026-01-05', TOTAL = 80 where ID = 1"));
    TFiltrosHistorico f;
    f.vtipo = QStringLiteral("3");
    // The query comes as text plus a list of values; the values are bound by position, so the list
    // must keep the order of the placeholders. With no period chosen, wide default dates take the
    // place of the limits.
    const auto c = ConsultaDoHistorico(f);
    db::Consulta q(dados->Transacao(), c.sql);
    for (int i = 0; i < c.parametros.size(); ++i)
        q.param(i, c.parametros[i]);
    q.executar();
    // Stops here on an empty result, because the next line reads a field of the current row.
    ASSERT_FALSE(q.vazia());
    EXPECT_EQ(q.campo(QStringLiteral("TOTAL_DOC")).comoMoeda(), Currency::FromInt(80));
}

} // namespace
