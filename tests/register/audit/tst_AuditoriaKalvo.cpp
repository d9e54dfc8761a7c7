// The audit trail's writer and its database side on a real store database.
#include "AuditoriaDeTeste.h"
#include "data/connection/uExecute.h"
#include "data/module/uExcecoesDados.h"
#include "data/services/uGanchosServicos.h"
#include "platform/db/ErroBanco.h"
#include "register/audit/uAuditoriaKalvo.h"

using namespace kalvo;

namespace {

// Exercises the audit writer, which adds header rows and item snapshots, and the database trigger
// that records deleted sale items. Writes under test go through the module's own attachment, while
// the counts and values are read over another connection, so a row that is not yet committed
// counts as absent. AtivarCapturaItens hands the header, the people and the reason to the trigger
// as session values; it has to run on the same attachment before the deletion, and
// DesativarCapturaItens has to follow so that later deletions do not inherit them. Table-driven
// tests keep one database for all their cases, so codes and counts carry on from case to case.
class Auditoria : public teste::AuditoriaNoBanco {
protected:
    // Writes a header for sale 7, operator 3, supervisor 5 and shift 2. The result is the new
    // header's code, or 0 when it could not be written.
    qint64 evento(const QString& ev = QStringLiteral("SANGRIA"))
    {
        return ObterAuditoria().NovoEvento(ev, 7, 3, 5, 2, 1, Currency::FromInt(10), {}, Currency::FromInt(10), {}, {},
                                           QStringLiteral("motivo"), QString(), QString());
    }
    // Sees committed rows only, which is what lets the tests tell a pending header from a stored
    // one.
    qint64 cabecalhos() { return linhas(QStringLiteral("AUDITORIA_KALVO")); }
    qint64 itensAuditados() { return linhas(QStringLiteral("AUDITORIA_KALVO_ITEM")); }
    QString texto(const QString& sql) { return valor(sql).comoTexto(); }
};

} // namespace

TEST_F(Auditoria, ComTransacaoAbertaEntraNelaEUmRollbackLevaTudo)
{
    dados->Transacao().iniciar();
    naConexao(QStringLiteral("insert into CONTAS_MOVIMENTO (CODIGO, FKVENDA, LOTE) values (1, 7, 2)"));
    const qint64 h = evento();
    // The code is known although the row is still pending, so a caller can use it inside the same
    // transaction.
    EXPECT_GT(h, 0);
    // Nothing was committed on the way: the other connection sees neither.
    EXPECT_EQ(cabecalhos(), 0);
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 0);
    // The writer must leave the caller's transaction open; the rollback below depends on it.
    ASSERT_TRUE(dados->Transacao().ativa());
    dados->Transacao().rollback();
    EXPECT_EQ(cabecalhos(), 0);
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 0);
}

TEST_F(Auditoria, SemTransacaoOCabecalhoEntraSozinho)
{
    // With no transaction open the writer has to start and commit its own: the header is visible
    // at once and nothing stays active afterwards.
    ASSERT_FALSE(dados->Transacao().ativa());
    const qint64 h = evento();
    ASSERT_GT(h, 0);
    EXPECT_EQ(cabecalhos(), 1);
    EXPECT_EQ(valor(QStringLiteral("select CODIGO from AUDITORIA_KALVO")).comoInteiro(), h);
    EXPECT_FALSE(dados->Transacao().ativa());
    // Two headers in a row take neighbouring codes, so the first call drew just one number from
    // the sequence.
    EXPECT_EQ(evento(), h + 1);
}

TEST_F(Auditoria, CodigosZeroSaoNulosETextosCortados)
{
    // Codes and text lengths that go in, then whether the codes must be stored as null and the
    // lengths that must be found.
    struct Caso {
        const char* nome;
        qint64 venda;
        int operador, supervisor, lote;
        int tamEvento, tamMotivo, tamForma, tamObs;
        bool nulos;
        int eventoGravado, motivoGravado, formaGravada, obsGravada;
    };
    // The columns hold 20, 255, 120 and 255 characters. The first case fills them exactly; in the
    // second 25, 300, 130 and 256 are cut to those sizes instead of failing the insert. Zero and
    // negative codes both become null, and the third case shows that real codes are kept.
    const Caso casos[] = {
        {"zeros e textos nos limites", 0, 0, 0, 0, 20, 255, 120, 255, true, 20, 255, 120, 255},
        {"negativos e textos longos", -1, -2, -3, -4, 25, 300, 130, 256, true, 20, 255, 120, 255},
        {"codigos e textos curtos", 9, 3, 5, 2, 5, 1, 0, 0, false, 5, 1, 0, 0},
    };
    // A company of 0 is stored as null too, in all three cases, whatever the other codes are.
    dados->idEmpresa = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const qint64 h = ObterAuditoria().NovoEvento(QString(c.tamEvento, u'E'), c.venda, c.operador, c.supervisor,
                                                     c.lote, 0, {}, {}, {}, {}, {}, QString(c.tamMotivo, u'm'),
                                                     QString(c.tamForma, u'f'), QString(c.tamObs, u'o'));
        ASSERT_GT(h, 0);
        const QString onde = QStringLiteral(" from AUDITORIA_KALVO where CODIGO = %1").arg(h);
        // The four codes share one expectation, so a case must not mix real codes with zeros.
        for (const char* col : {"FK_VENDA", "ID_OPERADOR", "ID_SUPERVISOR", "FK_LOTE"})
            EXPECT_EQ(valor(QStringLiteral("select %1").arg(QLatin1String(col)) + onde).nulo(), c.nulos) << col;
        EXPECT_TRUE(valor(QStringLiteral("select FKEMPRESA") + onde).nulo());
        EXPECT_EQ(texto(QStringLiteral("select EVENTO") + onde).size(), c.eventoGravado);
        EXPECT_EQ(texto(QStringLiteral("select MOTIVO") + onde).size(), c.motivoGravado);
        EXPECT_EQ(texto(QStringLiteral("select FORMA_PAGTO") + onde).size(), c.formaGravada);
        EXPECT_EQ(texto(QStringLiteral("select OBS") + onde).size(), c.obsGravada);
        EXPECT_EQ(texto(QStringLiteral("select ORIGEM") + onde), QStringLiteral("APP"));
        // The machine name is cut to 60 characters, so a longer one does not stop the header.
        EXPECT_EQ(texto(QStringLiteral("select TERMINAL") + onde), TDados::Getcomputer().left(60));
        EXPECT_FALSE(valor(QStringLiteral("select DATAHORA") + onde).nulo());
    }
}

TEST_F(Auditoria, SangriaETrocaGravamOQueCadaUmaLeva)
{
    // A withdrawal has no sale and puts its amount in both the total and the drawer. The exchange
    // below has no supervisor, leaves the drawer at zero and sets the payment form itself.
    const qint64 s = ObterAuditoria().RegistrarSangria(3, 5, 2, Currency::FromString(QStringLiteral("12,34")),
                                                       QStringLiteral("RETIRADA PARA O COFRE"));
    const qint64 t = ObterAuditoria().RegistrarTroca(77, 3, 2, Currency::FromInt(15), QStringLiteral("cliente 40"));
    ASSERT_GT(s, 0);
    ASSERT_GT(t, 0);
    // In SQL a null operand makes the whole concatenation null, so the columns that may be null go
    // through coalesce and show as -1. The others stand bare, and a null in one of them would fail
    // the comparison.
    auto linha = [&](qint64 h) {
        return texto(
            QStringLiteral(
                "select EVENTO || '|' || coalesce(FK_VENDA, -1) || '|' || ID_OPERADOR || '|' || "
                "coalesce(ID_SUPERVISOR, -1) || '|' || FK_LOTE || '|' || VLR_TOTAL || '|' || VLR_GAVETA || '|' "
                "|| VLR_CAIXA || '|' || MOTIVO || '|' || FORMA_PAGTO || '|' || OBS from AUDITORIA_KALVO "
                "where CODIGO = %1")
                .arg(h));
    };
    EXPECT_EQ(linha(s), QStringLiteral("SANGRIA|-1|3|5|2|12.34|12.34|0.00|RETIRADA PARA O COFRE||"));
    EXPECT_EQ(linha(t), QStringLiteral("TROCA|77|3|-1|2|15.00|0.00|0.00||TROCA/VALE|cliente 40"));
}

TEST_F(Auditoria, ExclusaoDeItemComESemValoresDaSessao)
{
    produto(50, QStringLiteral("ARROZ 5KG"));
    // One item for each case below; case n deletes item n.
    for (int i = 1; i <= 4; ++i)
        item(i, 7, 50);
    // What is done to the session before the deletion and what the trigger must then write. In
    // hdrOperSup the letter H holds the place of the header's code, which is known only at run
    // time.
    struct Caso {
        const char* nome;
        QString preparo; // on the module's attachment, before the deletion
        const char* evento;
        const char* hdrOperSup;
        const char* motivo;
    };
    // Without session values the deletion is still recorded, as NAO_AUDITADO. In the third case
    // only the operator 'x3' is not a number, yet header 12 and supervisor 5 are dropped with it,
    // and the deletion goes through all the same. The last case shows that values switched off
    // leave no trace.
    const Caso casos[] = {
        {"sem valores", QString(), "NAO_AUDITADO", "-1|-1|-1", ""},
        {"com AtivarCapturaItens", QStringLiteral("ativar"), "EXCLUI_ITEM", "H|3|5", "Quantidade incorreta"},
        {"codigo que nao converte",
         QStringLiteral("select rdb$set_context('USER_SESSION', 'AUD_FKHDR', '12'), "
                        "rdb$set_context('USER_SESSION', 'AUD_OPER', 'x3'), "
                        "rdb$set_context('USER_SESSION', 'AUD_SUP', '5') from rdb$database"),
         "NAO_AUDITADO", "-1|-1|-1", ""},
        {"depois de DesativarCapturaItens", QStringLiteral("desativar"), "NAO_AUDITADO", "-1|-1|-1", ""},
    };
    int codigo = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ++codigo;
        qint64 h = 0;
        // The header goes first because its code is one of the values the trigger reads.
        if (c.preparo == QLatin1String("ativar")) {
            h = ObterAuditoria().NovoEvento(QStringLiteral("EXCLUI_ITEM"), 7, 3, 5, 2, 1, {}, {}, {}, {}, {}, QString(),
                                            QString(), QString());
            ObterAuditoria().AtivarCapturaItens(h, 3, 5, QStringLiteral("EXCLUI_ITEM"),
                                                QStringLiteral("Quantidade incorreta"));
        } else if (c.preparo == QLatin1String("desativar")) {
            ObterAuditoria().AtivarCapturaItens(99, 3, 5, QStringLiteral("EXCLUI_ITEM"), QStringLiteral("x"));
            ObterAuditoria().DesativarCapturaItens();
        } else if (!c.preparo.isEmpty()) {
            // The values belong to the attachment, so they are set on the one that will run the
            // deletion.
            naConexao(c.preparo);
        }
        naConexao(QStringLiteral("delete from VENDAS_DETALHE where CODIGO = %1").arg(codigo));
        // Without this the next case would start with this one's header and reason.
        if (c.preparo == QLatin1String("ativar"))
            ObterAuditoria().DesativarCapturaItens();
        // The highest code is the row just written, since each pass deletes one item.
        const QString linha = texto(QStringLiteral(
            "select EVENTO || '|' || ORIGEM || '|' || coalesce(FK_AUDITORIA, -1) || '|' || coalesce(ID_OPERADOR, -1) "
            "|| '|' "
            "|| coalesce(ID_SUPERVISOR, -1) || '|' || coalesce(MOTIVO, '') || '|' || FK_VENDA || '|' || ID_PRODUTO || "
            "'|' || "
            "COD_BARRA || '|' || DESCRICAO || '|' || QTD || '|' || PRECO || '|' || TOTAL from AUDITORIA_KALVO_ITEM "
            "where CODIGO = (select max(CODIGO) from AUDITORIA_KALVO_ITEM)"));
        QString esperado = QStringLiteral("%1|TRIGGER|%2|%3|7|50|78950|ARROZ 5KG|2.000|3.5000|7.00")
                               .arg(QLatin1String(c.evento), QLatin1String(c.hdrOperSup), QLatin1String(c.motivo));
        // Only the activated case contains H; for the others this changes nothing.
        esperado.replace(QStringLiteral("|H|"), QStringLiteral("|%1|").arg(h));
        EXPECT_EQ(linha, esperado);
        // Each deletion leaves exactly one row, audited or not.
        EXPECT_EQ(itensAuditados(), codigo);
    }
    EXPECT_EQ(cabecalhos(), 1);
}

TEST_F(Auditoria, NaSubidaDaCopiaAExclusaoNaoEscreveNada)
{
    produto(50, QStringLiteral("ARROZ"));
    item(1, 7, 50);
    // This session value silences the trigger: the item goes, and not even a NAO_AUDITADO row is
    // written.
    naConexao(QStringLiteral("select rdb$set_context('USER_SESSION', 'SYNC_SUBIDA', '1') from rdb$database"));
    naConexao(QStringLiteral("delete from VENDAS_DETALHE where CODIGO = 1"));
    EXPECT_EQ(linhas(QStringLiteral("VENDAS_DETALHE")), 0);
    EXPECT_EQ(itensAuditados(), 0);
}

TEST_F(Auditoria, ExclusaoRecusadaNaoDeixaCabecalhoNemItem)
{
    // The caller's unit decides: a deletion the database refuses takes the header with it.
    produto(50, QStringLiteral("ARROZ"));
    item(1, 7, 50);
    exec(QStringLiteral("create exception EX_TESTE 'item preso no teste'"));
    // Position 100 makes it fire after the before-delete triggers with lower positions, so
    // whatever they wrote is already in the transaction and has to be undone with it.
    exec(QStringLiteral(
        "create trigger TR_TESTE for VENDAS_DETALHE before delete position 100 as begin exception EX_TESTE; end"));
    // The block's error must reach the caller as ErroBanco after the unit is rolled back, header
    // included.
    EXPECT_THROW(dados->GravarAtomico(QStringLiteral("exclusao de item"),
                                      [&] {
                                          const qint64 h = evento(QStringLiteral("EXCLUI_ITEM"));
                                          ObterAuditoria().AtivarCapturaItens(h, 3, 5, QStringLiteral("EXCLUI_ITEM"),
                                                                              QStringLiteral("motivo"));
                                          naConexao(QStringLiteral("delete from VENDAS_DETALHE where CODIGO = 1"));
                                      }),
                 db::ErroBanco);
    // The exception left the block before capture was switched off, so that is done here.
    ObterAuditoria().DesativarCapturaItens();
    EXPECT_EQ(cabecalhos(), 0);
    EXPECT_EQ(itensAuditados(), 0);
    EXPECT_EQ(linhas(QStringLiteral("VENDAS_DETALHE")), 1);
}

TEST_F(Auditoria, ReconexaoAoGravarOCabecalhoRefazOBlocoInteiro)
{
    produto(50, QStringLiteral("ARROZ"));
    item(1, 7, 50);
    int tentativas = 0;
    // GravarAtomico runs the whole block again after a lost connection, so everything the deletion
    // needs must be inside it, the header as well as the session values.
    dados->GravarAtomico(QStringLiteral("exclusao de item, venda 7"), [&] {
        // Only the first run drops the connection; otherwise the second would fail the same way.
        if (++tentativas == 1)
            derrubarConexaoDoModulo(); // the header's statement finds the attachment gone
        const qint64 h = ObterAuditoria().NovoEvento(QStringLiteral("EXCLUI_ITEM"), 7, 3, 5, 2, 1, {}, {}, {}, {}, {},
                                                     QStringLiteral("Item ou produto trocado"), QString(), QString());
        // The session values died with the old attachment. Being set in the block, they reach the
        // new one with the code of the header written in this run.
        ObterAuditoria().AtivarCapturaItens(h, 3, 5, QStringLiteral("EXCLUI_ITEM"),
                                            QStringLiteral("Item ou produto trocado"));
        naConexao(QStringLiteral("delete from VENDAS_DETALHE where CODIGO = 1"));
    });
    ObterAuditoria().DesativarCapturaItens();
    EXPECT_EQ(tentativas, 2);
    EXPECT_EQ(cabecalhos(), 1);
    ASSERT_EQ(itensAuditados(), 1);
    // The join returns a row only if the item points at a header that exists, so a code left over
    // from the first run would show up here.
    EXPECT_EQ(
        texto(QStringLiteral("select i.EVENTO || '|' || i.ID_OPERADOR || '|' || i.ID_SUPERVISOR || '|' || i.MOTIVO "
                             "from AUDITORIA_KALVO_ITEM i join AUDITORIA_KALVO a on a.CODIGO = i.FK_AUDITORIA")),
        QStringLiteral("EXCLUI_ITEM|3|5|Item ou produto trocado"));
    EXPECT_EQ(linhas(QStringLiteral("VENDAS_DETALHE")), 0);
}

TEST_F(Auditoria, RetratoDosItensDaVendaCancelada)
{
    produto(50, QStringLiteral("ARROZ"));
    produto(51, QStringLiteral("FEIJAO"));
    item(1, 7, 50);
    item(2, 7, 51, "1", "8", "8");
    // An item of another sale, which must stay out of the snapshot.
    item(3, 8, 51);
    dados->GravarAtomico(QStringLiteral("cancelamento"), [&] {
        // The result is the number of items copied. The supervisor is passed as 0 and is found as
        // null below.
        EXPECT_EQ(ObterAuditoria().RegistrarItensDaVenda(40, 7, 3, 0, QStringLiteral("CANCELA_CUPOM"),
                                                         QStringLiteral("teste")),
                  2);
        EXPECT_EQ(itensAuditados(), 0); // in the caller's unit, not committed by the snapshot
    });
    // The inner select fixes the order of the list. ORIGEM is APP because the program wrote these
    // rows; those from the deletion trigger say TRIGGER.
    EXPECT_EQ(texto(QStringLiteral("select list(DESCRICAO || '/' || ORIGEM || '/' || FK_AUDITORIA || '/' || "
                                   "coalesce(ID_SUPERVISOR, -1) || '/' || TOTAL, ';') from (select * from "
                                   "AUDITORIA_KALVO_ITEM order by DESCRICAO)")),
              QStringLiteral("ARROZ/APP/40/-1/7.00;FEIJAO/APP/40/-1/8.00"));
}

TEST_F(Auditoria, EstornoFinanceiroPelosSaldosDaVenda)
{
    // Movements are given as text, split at the blanks and put into the insert as they stand.
    struct Caso {
        const char* nome;
        int venda;
        QStringList caixa;  // "entrada saida"
        QStringList gaveta; // "entrada saida lote"
        bool grava;
        const char* linha; // VLR_CAIXA|VLR_GAVETA|FK_LOTE
    };
    // What counts is the balance, entries minus exits. In sale 102 it is 30 - 30 and 5 - 5, so
    // nothing is recorded although there are movements. Sale 103 gives 20 + (10 - 5) = 25 and
    // takes the lower of shifts 7 and 4. Sale 105 has -0.01 and is recorded, so the test is for a
    // balance other than zero, not above it. With no drawer movement the shift is null.
    const Caso casos[] = {
        {"sem financeiro", 101, {}, {}, false, ""},
        {"saldos que se anulam",
         102,
         {QStringLiteral("30 0"), QStringLiteral("0 30")},
         {QStringLiteral("5 5 3")},
         false,
         ""},
        {"so na gaveta, menor lote",
         103,
         {},
         {QStringLiteral("20 0 7"), QStringLiteral("10 5 4")},
         true,
         "0.00|25.00|4"},
        {"so no caixa", 104, {QStringLiteral("10 0")}, {}, true, "10.00|0.00|-1"},
        {"caixa negativo", 105, {QStringLiteral("0 0.01")}, {}, true, "-0.01|0.00|-1"},
    };
    // Runs on through both tables and all cases, so no code is used twice.
    int cod = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        for (const QString& l : c.caixa) {
            const QStringList v = l.split(u' ');
            exec(QStringLiteral("insert into CAIXA (CODIGO, FKVENDA, ENTRADA, SAIDA) values (%1, %2, %3, %4)")
                     .arg(++cod)
                     .arg(c.venda)
                     .arg(v[0], v[1]));
        }
        for (const QString& l : c.gaveta) {
            const QStringList v = l.split(u' ');
            exec(QStringLiteral(
                     "insert into CONTAS_MOVIMENTO (CODIGO, FKVENDA, ENTRADA, SAIDA, LOTE) values (%1, %2, %3, %4, %5)")
                     .arg(++cod)
                     .arg(c.venda)
                     .arg(v[0], v[1], v[2]));
        }
        const qint64 h = ObterAuditoria().RegistrarEstornoFinanceiro(c.venda, 3, QString());
        // Headers of earlier cases are still there, so the check is limited to this sale.
        const QString onde = QStringLiteral(" from AUDITORIA_KALVO where FK_VENDA = %1").arg(c.venda);
        EXPECT_EQ(valor(QStringLiteral("select count(*)") + onde).comoInteiro(), c.grava ? 1 : 0);
        // A return of 0 tells the caller that there was nothing to record.
        EXPECT_EQ(h > 0, c.grava);
        if (c.grava) {
            EXPECT_EQ(texto(QStringLiteral(
                                "select EVENTO || '|' || VLR_CAIXA || '|' || VLR_GAVETA || '|' || "
                                "coalesce(FK_LOTE, -1) || '|' || ID_OPERADOR || '|' || coalesce(ID_SUPERVISOR, -1)")
                            + onde),
                      QStringLiteral("ESTORNO_FINANC|%1|3|-1").arg(QLatin1String(c.linha)));
        }
    }
}

namespace {

// Adds the path from the refund service to the audit trail, which goes through a global function
// pointer. Sale 100 starts with 50 in the drawer of shift 6 and one customer credit, so a refund
// has both something to record and more than one table to delete from.
class EstornoAuditado : public Auditoria {
protected:
    void SetUp() override
    {
        Auditoria::SetUp();
        // Bound as the program binds it.
        LigacoesServicos().RegistrarEstornoFinanceiro = &RegistrarEstornoFinanceiroNaAuditoria;
        // The refund call takes only the sale; the operator 3 found in the trail comes from here.
        dados->idUsuario = 3;
        exec(QStringLiteral(
            "insert into CONTAS_MOVIMENTO (CODIGO, FKVENDA, ENTRADA, SAIDA, LOTE) values (1, 100, 50, 0, 6)"));
        exec(QStringLiteral("insert into CLIENTE_CREDITO (CODIGO, FK_VENDA, TIPO, VALOR) values (1, 100, 'U', 5)"));
    }
    void TearDown() override
    {
        // The pointer is global and would stay bound for the tests that follow.
        LigacoesServicos().RegistrarEstornoFinanceiro = nullptr;
        Auditoria::TearDown();
    }
};

} // namespace

TEST_F(EstornoAuditado, OQueAGavetaTinhaFicaNaTrilha)
{
    // The header gets its 50.00 and shift 6 from the movements, so it has to be written before
    // they are deleted.
    dados->EstornaFinanceiro(100);
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 0);
    ASSERT_EQ(cabecalhos(), 1);
    EXPECT_EQ(texto(QStringLiteral("select EVENTO || '|' || VLR_GAVETA || '|' || VLR_CAIXA || '|' || FK_LOTE || '|' || "
                                   "ID_OPERADOR || '|' || FK_VENDA from AUDITORIA_KALVO")),
              QStringLiteral("ESTORNO_FINANC|50.00|0.00|6|3|100"));
}

TEST_F(EstornoAuditado, EstornoQueFalhaNoUltimoApagarNaoDeixaRegistro)
{
    exec(QStringLiteral("create exception EX_TESTE 'credito preso no teste'"));
    // Refuses the deletion of the credit, so the refund fails after other work is done; the header
    // and the drawer movement must both return to how they were.
    exec(QStringLiteral("create trigger TR_TESTE for CLIENTE_CREDITO before delete as begin exception EX_TESTE; end"));
    EXPECT_THROW(dados->EstornaFinanceiro(100), std::exception);
    EXPECT_EQ(cabecalhos(), 0);
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 1);
}

TEST_F(Auditoria, GeradoresAtrasDosCodigosVoltamAFrentePelaMigracaoRepetivel)
{
    produto(50, QStringLiteral("ARROZ"));
    item(1, 7, 50);
    // Explicit codes leave the sequences where they are, which is how codes and sequences come
    // apart.
    for (int c : {38, 39, 40})
        exec(QStringLiteral("insert into AUDITORIA_KALVO (CODIGO, EVENTO) values (%1, 'SANGRIA')").arg(c));
    for (int c : {58, 59, 60})
        exec(QStringLiteral("insert into AUDITORIA_KALVO_ITEM (CODIGO, EVENTO) values (%1, 'NAO_AUDITADO')").arg(c));
    // The next code drawn falls on one of the rows 38 to 40, and for the items on 58 to 60, so the
    // insert hits an existing key.
    exec(QStringLiteral("alter sequence GEN_AUDITORIA_KALVO restart with 37"));
    exec(QStringLiteral("alter sequence GEN_AUDITORIA_KALVO_ITEM restart with 57"));

    // Behind: the header is silently not written and the trigger fails the deletion itself.
    EXPECT_EQ(evento(), 0);
    EXPECT_THROW(naConexao(QStringLiteral("delete from VENDAS_DETALHE where CODIGO = 1")), db::ErroBanco);

    // The repeatable migration of the book, as the back-office program runs it.
    QString corpo;
    // The text is taken from the book built into the program, so the test runs the migration
    // itself and not a copy.
    for (const TMigracao& m : TfrmExecute::LerMigracoes(TfrmExecute::LinhasDoLivro(TfrmExecute::LivroEmbutido())))
        if (m.ID == QLatin1String("gen_auditoria_kalvo_adiante")) {
            EXPECT_EQ(m.Tipo, u'R');
            for (const QString& l : m.Corpo) {
                // SET TERM is a command of script tools that the server does not know, and the
                // COMMIT is left to the transaction below; both are dropped along with the comment
                // lines.
                const QString t = l.trimmed();
                if (!t.startsWith(QLatin1String("SET TERM"), Qt::CaseInsensitive) && !t.startsWith(QLatin1String("--"))
                    && t.compare(QLatin1String("COMMIT;"), Qt::CaseInsensitive) != 0)
                    corpo += l + u'\n';
            }
        }
    corpo = corpo.trimmed();
    // Also fails when no migration has that ID, since the text would then be empty. The closing ^
    // is the script's terminator, not SQL, and is cut off.
    ASSERT_TRUE(corpo.endsWith(u'^')) << corpo.toStdString();
    corpo.chop(1);
    for (int vez = 0; vez < 2; ++vez) { // running it again changes nothing
        db::Transacao tr(direto);
        tr.iniciar();
        db::Consulta q(tr, corpo, db::Consulta::Modo::Bruto); // :MAIOR belongs to the block
        q.executar();
        tr.commit();
    }

    // gen_id with a step of 0 reads the sequence without moving it. Both now stand at the highest
    // code in use, 40 and 60, so the next header gets 41 and the next item 61.
    EXPECT_EQ(valor(QStringLiteral("select gen_id(GEN_AUDITORIA_KALVO, 0) from rdb$database")).comoInteiro(), 40);
    EXPECT_EQ(valor(QStringLiteral("select gen_id(GEN_AUDITORIA_KALVO_ITEM, 0) from rdb$database")).comoInteiro(), 60);
    EXPECT_EQ(evento(), 41);
    naConexao(QStringLiteral("delete from VENDAS_DETALHE where CODIGO = 1"));
    EXPECT_EQ(valor(QStringLiteral("select max(CODIGO) from AUDITORIA_KALVO_ITEM")).comoInteiro(), 61);
}
