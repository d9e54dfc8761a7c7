// F6 over a store database: what a cancellation writes, what it refuses, and that its side
// effects follow its outcome.

#include "FechamentoDeTeste.h"
#include "data/module/uExcecoesDados.h"
#include "data/services/uGanchosServicos.h"

#include <QDir>
#include <QFile>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

class Cancelamento : public Fechamento {
protected:
    // What the sale generated in finance.
    void Financeiro(qint64 v)
    {
        // The link to the sale is FKVENDA in CAIXA but FK_VENDA in CRECEBER; the counts below have
        // to use the matching name.
        teste::Executar(direto, T("insert into CAIXA (CODIGO, FKVENDA, ENTRADA) values (1, %1, 20)").arg(v));
        teste::Executar(direto, T("insert into CRECEBER (CODIGO, FK_VENDA, VALOR) values (1, %1, 20)").arg(v));
    }
    // Sums up in one text what a cancellation would move: cash, receivables, audit and the stock
    // of product 1. A test takes it before the click and compares it afterwards, so equal texts
    // mean that none of the four changed.
    QString Rastro(qint64 v)
    {
        return QStringLiteral("%1 caixa, %2 receber, %3 auditoria, estoque %4")
            .arg(Contar("CAIXA", T("FKVENDA = %1").arg(v)))
            .arg(Contar("CRECEBER", T("FK_VENDA = %1").arg(v)))
            .arg(Contar("AUDITORIA_KALVO", T("FK_VENDA = %1").arg(v)))
            .arg(Estoque(1));
    }
};

} // namespace

TEST_F(Cancelamento, GravaCComOsTotaisEOMotivo)
{
    Lancar(1, 2);
    Lancar(1, 1, "OS = 'S'"); // a service-order line moves no stock
    const qint64 v = V();
    Financeiro(v);
    // Longer than the 200 characters the sale keeps, so the cut can be seen below.
    tela.motivo = QString(230, u'm');
    cancelamento->btnCancVendaClick();
    ASSERT_EQ(tela.perguntas.size(), 1u);
    EXPECT_EQ(tela.perguntas[0].texto, T("Deseja Cancelar Venda?\r\n"));
    EXPECT_EQ(Venda(v, "SITUACAO").comoTexto(), T("C"));
    // The service-order line counts in the totals although it does not count in the returned
    // stock: three units at 10 make 30.00.
    EXPECT_EQ(Venda(v, "TOTAL").comoMoeda().ToStringPonto(2), T("30.00"));
    EXPECT_EQ(Venda(v, "SUBTOTAL").comoMoeda().ToStringPonto(2), T("30.00"));
    EXPECT_EQ(Venda(v, "FK_USUARIO_CANCELAMENTO").comoInteiro(), 10);
    EXPECT_FALSE(Venda(v, "DATA_CANCELAMENTO").nulo());
    // The sale's column gets the first 200 characters, while the audit row checked next holds all
    // 230.
    EXPECT_EQ(Venda(v, "MOTIVO_CANCELAMENTO").comoTexto(), QString(200, u'm'));
    // QTD_ITENS counts lines, not units: two lines, though three units were sold.
    EXPECT_EQ(Contar("AUDITORIA_KALVO", T("EVENTO = 'CANCELA_CUPOM' and MOTIVO = '%1' and QTD_ITENS = 2").arg(QString(230, u'm'))), 1);
    EXPECT_EQ(Contar("AUDITORIA_KALVO_ITEM", T("EVENTO = 'CANCELA_CUPOM' and FK_VENDA = %1").arg(v)), 2);
    // The launched lines took 2 + 1 units and left 97. The cancellation gives back the 2 of the
    // ordinary line and not the 1 of the service order, so 99 remain.
    EXPECT_EQ(Estoque(1), 97 + 2);
    // The sale's cash and receivable rows are removed, not balanced by opposite entries.
    EXPECT_EQ(Contar("CAIXA", T("FKVENDA = %1").arg(v)), 0);
    EXPECT_EQ(Contar("CRECEBER", T("FK_VENDA = %1").arg(v)), 0);
    EXPECT_EQ(tela.ofertasPix, 1);
    // A new open sale takes the screen.
    EXPECT_GT(V(), v);
}

TEST_F(Cancelamento, EstoqueSoForaDaPagamentoEDasLinhasDeServico)
{
    struct Caso { const char* nome; const char* tela; const char* os; const char* nfce; double estoque; };
    // The second case has an NFC-e in status "T" and is still cancelled, because its line is
    // service only; the same status on an ordinary line is refused in Recusas.
    const Caso casos[] = {
        {"na tela de pagamento", "FPG", "N", "", 97},
        {"so servico com NFC-e", "KALVO", "S", "T", 97},
        {"no caixa", "KALVO", "N", "", 100},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Every case sells 3 from 100, so 97 afterwards means that the stock was not returned and
        // 100 that it was.
        teste::Executar(direto, T("update PRODUTO set QTD_ATUAL = 100 where CODIGO = 1"));
        // Set before the line is launched, and back to register mode at the end of the loop, so
        // that the next case does not inherit the payment screen.
        Dados->tela = T(c.tela);
        Lancar(1, 3, qPrintable(T("OS = '%1'").arg(T(c.os))));
        const qint64 v = V();
        if (*c.nfce)
            NFCe(v, c.nfce);
        cancelamento->btnCancVendaClick();
        EXPECT_EQ(Venda(v, "SITUACAO").comoTexto(), T("C"));
        EXPECT_DOUBLE_EQ(Estoque(1), c.estoque);
        Dados->tela = kModoKalvo;
    }
}

TEST_F(Cancelamento, Recusas)
{
    Lancar(1, 2);
    const qint64 v = V();
    Financeiro(v);
    // Taken after the finance rows exist, so it would show their removal as well as a stock return
    // or an audit row.
    const QString antes = Rastro(v);
    struct Caso { const char* nome; std::function<void()> preparar; const char* texto; };
    // The order matters: the second case first removes the return written by the first, which
    // would otherwise still be there to block the sale.
    const Caso casos[] = {
        {"devolucao vinculada",
         [&] { teste::Executar(direto, T("insert into DEVOLUCAO_MASTER (CODIGO, FK_VENDA, SITUACAO) values (1, %1, 'F')").arg(v)); },
         "Esta venda possui DEVOLUCAO vinculada (aberta ou finalizada).\r\nEstorne/cancele a devolucao antes de cancelar "
         "a venda (tela Devolucao de Venda)."},
        {"NFC-e autorizada",
         [&] {
             teste::Executar(direto, T("delete from DEVOLUCAO_MASTER"));
             NFCe(v, "T", 88);
         },
         "Operação não permitida, já existe NFC-e gerada para esta venda!\r\nNFC-e número 88"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        c.preparar();
        // The rows above were written on another connection. Ending the module's transaction lets
        // its next reads see them.
        Dados->ComitarConexao();
        tela.mensagens.clear();
        cancelamento->btnCancVendaClick();
        ASSERT_EQ(tela.mensagens.size(), 1u);
        EXPECT_EQ(tela.mensagens[0].texto, T(c.texto));
        // X is the open state: a refused sale stays open and can still be sold or cancelled.
        EXPECT_EQ(Venda(v, "SITUACAO").comoTexto(), T("X"));
        EXPECT_EQ(Rastro(v), antes);
        // The refusal comes before the confirmation, so the operator is not asked about something
        // that cannot be done.
        EXPECT_TRUE(tela.perguntas.empty());
    }
    // "Não", and a cancelled reason: nothing either.
    teste::Executar(direto, T("delete from NFCE_MASTER"));
    Dados->ComitarConexao();
    // Only the first click gets the "no". The second goes on to the reason, which is empty by
    // then.
    tela.respostas = {false};
    cancelamento->btnCancVendaClick();
    tela.motivo.clear();
    cancelamento->btnCancVendaClick();
    // Two clicks asked for confirmation twice but for the reason once: after a "no" the reason is
    // not requested, and an empty reason stops the second click before anything is written.
    EXPECT_EQ(tela.perguntas.size(), 2u);
    EXPECT_EQ(tela.motivosPedidos.size(), 1);
    EXPECT_EQ(Venda(v, "SITUACAO").comoTexto(), T("X"));
    EXPECT_EQ(Rastro(v), antes);
    EXPECT_EQ(tela.ofertasPix, 0);
}

TEST_F(Cancelamento, SerieVendidaVoltaADisponivel)
{
    teste::Executar(direto, T("insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE, SITUACAO) values (5, 2, 'SN1', 'D')"));
    // The line sells the serial as it is written.
    teste::Executar(direto, T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, ITEM, QTD, PRECO, VALOR_ITEM, TOTAL, "
                              "SITUACAO, ID_SERIAL, OS) values (gen_id(GEN_VENDAS_DETALHE_ID, 1), %1, 2, 1, 1, 900, 900, 900, "
                              "'X', 5, 'N')").arg(V()));
    // Checks the starting point: writing the line alone turned the serial from D to V. Without
    // this, the D expected at the end would prove nothing.
    ASSERT_EQ(teste::Ler(direto, T("select SITUACAO from PRODUTO_SERIAL where CODIGO = 5")).comoTexto(), T("V"));
    Dados->ComitarConexao();
    // The line was inserted by SQL behind the open dataset, so the items must be read again for
    // the screen's sale to hold it.
    venda->qryItem().atualizar();
    cancelamento->btnCancVendaClick();
    EXPECT_EQ(teste::Ler(direto, T("select SITUACAO from PRODUTO_SERIAL where CODIGO = 5")).comoTexto(), T("D"));
    // The link to the sold line goes too; a serial that is available again must not point to a
    // cancelled item.
    EXPECT_TRUE(teste::Ler(direto, T("select FK_VENDA_ITEM from PRODUTO_SERIAL where CODIGO = 5")).nulo());
}

TEST_F(Cancelamento, DocumentoImportadoVoltaParaAImportacao)
{
    // Two imported pre-sales, so that it shows which source was followed: 31 is named by the link
    // column and 32 only by the observations.
    teste::Executar(direto, T("insert into PRE_VENDA_MASTER (CODIGO, SITUACAO) values (31, 'I')"));
    teste::Executar(direto, T("insert into PRE_VENDA_MASTER (CODIGO, SITUACAO) values (32, 'I')"));
    teste::Executar(direto, T("insert into ORCAMENTO (CODIGO, SITUACAO) values (41, 'I')"));
    const qint64 v = V();
    // The link column first; the observations only without it.
    teste::Executar(direto, T("update VENDAS_MASTER set FK_PRE_VENDA = 31, FKORCAMENTO = 41, "
                              "OBSERVACOES = 'importada da pre-venda: 32' where CODIGO = %1").arg(v));
    Dados->ComitarConexao();
    cancelamento->LiberarDocumentoImportado(v);
    EXPECT_EQ(teste::Ler(direto, T("select SITUACAO from PRE_VENDA_MASTER where CODIGO = 31")).comoTexto(), T("F"));
    // 32 stays imported because the link column was filled; the observations were not used as
    // well.
    EXPECT_EQ(teste::Ler(direto, T("select SITUACAO from PRE_VENDA_MASTER where CODIGO = 32")).comoTexto(), T("I"));
    EXPECT_EQ(teste::Ler(direto, T("select SITUACAO from ORCAMENTO where CODIGO = 41")).comoTexto(), T("F"));
    // With the link empty, the same call takes 32 from the text "importada da pre-venda: 32".
    teste::Executar(direto, T("update VENDAS_MASTER set FK_PRE_VENDA = null where CODIGO = %1").arg(v));
    Dados->ComitarConexao();
    cancelamento->LiberarDocumentoImportado(v);
    EXPECT_EQ(teste::Ler(direto, T("select SITUACAO from PRE_VENDA_MASTER where CODIGO = 32")).comoTexto(), T("F"));
    // One release for each call, first 31 and then 32.
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("pre-venda liberada")), 2);
    // The sale still links budget 41 on the second call, but by then it is already F and is not
    // reported as released again.
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("orcamento liberado")), 1);
}

TEST_F(Cancelamento, BaseSemOVinculoDaPrevendaUsaAsObservacoes)
{
    teste::Executar(direto, T("insert into PRE_VENDA_MASTER (CODIGO, SITUACAO) values (32, 'I')"));
    const qint64 v = V();
    // A shortened text on purpose: "-venda: 32" is enough for the number to be found, without the
    // full wording used in the test above.
    teste::Executar(direto, T("update VENDAS_MASTER set OBSERVACOES = 'x -venda: 32' where CODIGO = %1").arg(v));
    Dados->ComitarConexao();
    // The datasets are closed, items before sale, and the transaction ended, so that no open query
    // of the module holds VENDAS_MASTER when its column is dropped.
    venda->qryItem().fechar();
    venda->qryVenda().fechar();
    Dados->ComitarConexao();
    // An older database.
    teste::Executar(direto, T("alter table VENDAS_MASTER drop FK_PRE_VENDA"));
    cancelamento->LiberarDocumentoImportado(v);
    EXPECT_EQ(teste::Ler(direto, T("select SITUACAO from PRE_VENDA_MASTER where CODIGO = 32")).comoTexto(), T("F"));
    // The absent column is logged once and does not stop the release.
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("vinculo da pre-venda indisponivel")), 1);
}

TEST_F(Cancelamento, FalhaNaGravacaoNaoDeixaEfeito)
{
    Lancar(1, 3);
    const qint64 v = V();
    Financeiro(v);
    const QString antes = Rastro(v);
    struct Caso { const char* nome; std::function<void()> falha; const char* log; };
    // The two failures leave the same data behind and differ in the log: a plain exception means
    // that the writing was undone, EGravacaoIncerta that the commit's result is unknown.
    const Caso casos[] = {
        {"desfeito", [] { throw Exception(T("falha injetada")); }, "cancelamento desfeito (estoque e itens intactos)"},
        {"incerto", [] { throw EGravacaoIncerta(); }, "cancelamento incerto (a conexao caiu no commit)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The hook runs after the cancellation's writes and before their commit, so throwing from
        // it tests the undoing of work already done.
        cancelamento->depoisDoCancelamento = c.falha;
        const int atualizacoes = tela.atualizacoes;
        EXPECT_THROW(cancelamento->btnCancVendaClick(), Exception);
        EXPECT_EQ(Venda(v, "SITUACAO").comoTexto(), T("X"));
        EXPECT_EQ(Rastro(v), antes);
        // Counted without a condition: no audit item of any sale may survive. The audit's own rows
        // are covered by Rastro.
        EXPECT_EQ(Contar("AUDITORIA_KALVO_ITEM"), 0);
        EXPECT_EQ(tela.ofertasPix, 0);
        EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T(c.log)), 1);
        // The success line must not be logged ahead of the outcome.
        EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("venda cancelada")), 0);
        // The sale on the screen is not refreshed: the outcome is not known.
        EXPECT_EQ(tela.atualizacoes, atualizacoes);
        EXPECT_EQ(V(), v);
    }
    // With the hook gone the same sale cancels normally, so the two failures left nothing behind
    // that blocks a new attempt.
    cancelamento->depoisDoCancelamento = nullptr;
    cancelamento->btnCancVendaClick();
    EXPECT_EQ(Venda(v, "SITUACAO").comoTexto(), T("C"));
}

// The write-off of the boletos at the bank and the remittance file lie outside the database:
// they follow only a kept cancellation, once, and the write-off still finds the receivables of
// the boletos it asks the bank about; what the bank did not confirm stays in the receivables.
TEST_F(Cancelamento, BancoERemessaSoDepoisDoCommit)
{
    const QString remessas = pasta->arquivo(T("Remessa"));
    ASSERT_TRUE(QDir().mkpath(remessas));
    const QString arquivo = remessas + T("/CB0001.REM");
    teste::Executar(direto, T("insert into CBR_CONFIG (ID_EMPRESA, DIRENVIA) values (1, '%1')").arg(remessas));
    // Filled in from inside the bank's hook, so it records the order of events: {C, 1} means that
    // the sale was already cancelled while the registered receivable still existed.
    struct Chamada {
        QString situacao;  // of the sale, as committed, when the bank is asked
        qint64 registrados; // the receivables of boletos registered at the bank, there
        // Lets whole lists of calls be compared, which checks how many there were as well as their
        // content.
        bool operator==(const Chamada&) const = default;
    };
    std::vector<Chamada> chamadas;
    bool confirma = true;
    // Stands in for the bank. It notes what the database shows at that moment and answers as the
    // case says; a refusal also fills in the reason, which ends up inside the warning.
    LigacoesServicos().BaixarBoletosDaVenda = [&](qint64 venda, QString& motivo) {
        chamadas.push_back({Venda(venda, "SITUACAO").comoTexto().trimmed(),
                            Contar("CRECEBER", T("FK_VENDA = %1 and REGISTRO_STATUS = 'R'").arg(venda))});
        if (!confirma)
            motivo = T("O banco não respondeu ao pedido de baixa da cobrança.");
        return confirma;
    };
    struct Caso {
        const char* nome;
        bool falha, confirma;
        std::vector<Chamada> chamadas;
        qint64 receber; // receivables left
        bool arquivo;   // the remittance file left
        const char* remessa;
        const char* aviso;
    };
    // Each case starts with two receivables. A failure keeps both and the file, and the bank is
    // not asked. A refusal removes only the remittance's receivable, so 1 is left. A confirmation
    // removes both. The cancellation itself stands whether or not the bank confirms.
    const Caso casos[] = {
        {"desfeito", true, true, {}, 2, true, "N", nullptr},
        {"banco recusa", false, false, {{T("C"), 1}}, 1, false, "S",
         "A venda foi cancelada, mas a cobrança dela não foi baixada no banco:\r\nO banco não respondeu ao pedido de "
         "baixa da cobrança.\r\n\r\nOs títulos desta venda continuam no contas a receber: baixe os boletos no banco "
         "por lá."},
        {"baixado", false, true, {{T("C"), 1}}, 0, false, "S", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The failed first case leaves its sale open with the line in it, so the second case uses
        // that sale again. After a real cancellation the new sale is empty and needs a line.
        if (Contar("VENDAS_DETALHE", T("FKVENDA = %1").arg(V())) == 0)
            Lancar(1, 1);
        const qint64 v = V();
        // The refused case leaves a receivable behind; clearing both tables lets codes 1 and 2 and
        // remittance R1 be used again.
        teste::Executar(direto, T("delete from CRECEBER"));
        teste::Executar(direto, T("delete from CBR_REMESSA"));
        // The remittance's boleto, and one registered online.
        teste::Executar(direto, T("insert into CBR_REMESSA (ID_CBR_REMESSA_UUID, ARQUIVO) values ('R1', '%1')").arg(arquivo));
        teste::Executar(direto, T("insert into CRECEBER (CODIGO, FK_VENDA, VALOR, REMESSA_ARQUIVO, ID_CBR_REMESSA_UUID) "
                                  "values (1, %1, 10, '%2', 'R1')").arg(v).arg(arquivo));
        teste::Executar(direto, T("insert into CRECEBER (CODIGO, FK_VENDA, VALOR, REGISTRO_STATUS) values (2, %1, 10, 'R')")
                                    .arg(v));
        {
            // Written again for each case, since a kept cancellation deletes it. The block ends
            // here so that the file is closed before the cancellation runs.
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("remessa");
        }
        Dados->ComitarConexao();
        chamadas.clear();
        tela.mensagens.clear();
        confirma = c.confirma;
        // Both sides are spelled out as std::function because a lambda and an empty function have
        // no common type to choose from.
        cancelamento->depoisDoCancelamento = c.falha ? std::function<void()>([] { throw Exception(T("falha injetada")); })
                                                     : std::function<void()>();
        if (c.falha)
            EXPECT_THROW(cancelamento->btnCancVendaClick(), Exception);
        else
            cancelamento->btnCancVendaClick();
        EXPECT_EQ(Venda(v, "SITUACAO").comoTexto().trimmed(), c.falha ? T("X") : T("C"));
        EXPECT_EQ(chamadas, c.chamadas);
        EXPECT_EQ(Contar("CRECEBER", T("FK_VENDA = %1").arg(v)), c.receber);
        EXPECT_EQ(QFile::exists(arquivo), c.arquivo);
        // No condition is needed: the table was emptied above and holds only R1.
        EXPECT_EQ(teste::Ler(direto, T("select CANCELADA from CBR_REMESSA")).comoTexto(), T(c.remessa));
        QStringList avisos;
        for (const auto& m : tela.mensagens)
            avisos << m.texto;
        // Comparing the whole list also proves that no other message was shown; nullptr stands for
        // none.
        EXPECT_EQ(avisos, c.aviso ? QStringList{T(c.aviso)} : QStringList{});
    }
    cancelamento->depoisDoCancelamento = nullptr;
    // The hook refers to this test's local variables, so it must not stay set once they are gone.
    LigacoesServicos().BaixarBoletosDaVenda = nullptr;
}
