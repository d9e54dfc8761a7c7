// The audit reports over a store database, and their window offscreen.
#include "AuditoriaDeTeste.h"
#include "JanelasDeTeste.h"
#include "register/audit/uRelatoriosAuditoria.h"
#include "register/audit/ui/uAuditoriaCancelamentos.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/uDialogo.h"
#include "shell/uRelatorioHtml.h"

#include <QFile>
#include <QTest>

using namespace kalvo;

namespace {

// Checks the audit reports by writing header and item rows straight into the test database and
// then building reports from them. The helpers number and insert the rows, montar builds a report
// and leaves the notice in aviso, and the tests read line counts, page text or that notice. The
// report code reaches the database through a global hook that SetUp binds and TearDown clears, so
// the base fixture has to be up for as long as the hook is. The last test drives the real window,
// with the viewer replaced by a hook and the notice dialogs closed by a watcher.
const QDate kDia(2026, 12, 10);

class Relatorios : public teste::AuditoriaNoBanco {
protected:
    void SetUp() override
    {
        // The base comes first: the inserts below need its database, and the hook reaches through
        // dados.
        AuditoriaNoBanco::SetUp();
        EscurecerDialogos = false;
        // The hook captures this fixture, so it must not outlive it; TearDown resets the whole set
        // of hooks.
        LigacoesRelatorioHtml().Transacao = [this]() -> db::Transacao* { return &dados->TransacaoLeitura(); };
        // Only users 3 and 5 get a row. A header with another operator, such as 99, therefore has
        // no login to show.
        exec(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN, ATIVO) values (3, 'CAIXA1', 'S')"));
        exec(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN, ATIVO, SUPERVISOR) values (5, 'GERENTE', 'S', 'S')"));
    }
    void TearDown() override
    {
        // Cleared before the base goes down, since the lambda would otherwise still point at this
        // fixture.
        LigacoesRelatorioHtml() = {};
        AuditoriaNoBanco::TearDown();
    }
    // Last codes given out to headers and items. They start at zero for each test, so the first
    // header of a test is 1 and the second is 2, which lets a test name a header by its number.
    int cab = 0;
    int it = 0;
    // A header row at that instant; operator and supervisor as SQL (null allowed).
    int cabecalho(const char* evento, const char* quando, const char* operador = "3", int lote = 1,
                  const char* motivo = "motivo", const char* total = "10", const char* gaveta = "0")
    {
        // Each arg call fills the lowest markers still left: the code takes %1, the next three
        // values %2 to %4, the shift %5 and the last three %6 to %8. The operator stands outside
        // quotes so that "null" becomes an SQL null; the reason stands inside them, so it must not
        // contain an apostrophe.
        exec(QStringLiteral(
                 "insert into AUDITORIA_KALVO (CODIGO, EVENTO, DATAHORA, FK_VENDA, ID_OPERADOR, ID_SUPERVISOR, "
                 "FK_LOTE, MOTIVO, VLR_TOTAL, VLR_GAVETA, VLR_CAIXA, QTD_ITENS) values (%1, '%2', '%3', 70, %4, 5, %5, "
                 "'%6', %7, %8, 0, 1)")
                 .arg(++cab)
                 .arg(QLatin1String(evento), QLatin1String(quando), QLatin1String(operador))
                 .arg(lote)
                 .arg(QLatin1String(motivo), QLatin1String(total), QLatin1String(gaveta)));
        return cab;
    }
    // The header code is SQL text, so "null" gives an item that belongs to no header.
    void itemAuditado(const char* quando, const char* cabecalho, const char* origem = "TRIGGER")
    {
        exec(QStringLiteral(
                 "insert into AUDITORIA_KALVO_ITEM (CODIGO, FK_AUDITORIA, FK_VENDA, DATAHORA, EVENTO, ORIGEM, "
                 "ID_OPERADOR, ID_PRODUTO, DESCRICAO, QTD, PRECO, TOTAL) values (%1, %2, 70, '%3', 'EXCLUI_ITEM', "
                 "'%4', 3, 50, 'ARROZ', 1, 7, 7)")
                 .arg(++it)
                 .arg(QLatin1String(cabecalho), QLatin1String(quando), QLatin1String(origem)));
    }
    std::unique_ptr<TRelatorioHtml> montar(TRelatorioAuditoria tipo, QDate ini = kDia, QDate fim = kDia, int lote = 0)
    {
        // Emptied first, so that a text found afterwards comes from this call. A shift of 0 asks
        // for the rows of every shift.
        aviso.clear();
        return MontarRelatorioAuditoria(tipo, ini, fim, lote, aviso);
    }
    QString aviso;
};

} // namespace

TEST_F(Relatorios, DatasIguaisCobremODiaInteiro)
{
    // Four rows sit right on both sides of the day's edges; the one at 00:00:00 and the one at
    // 23:59:59.999 count, while the last millisecond before and the midnight after do not.
    cabecalho("SANGRIA", "2026-12-09 23:59:59.999");
    cabecalho("SANGRIA", "2026-12-10 00:00:00");
    cabecalho("SANGRIA", "2026-12-10 23:59:59.999");
    cabecalho("SANGRIA", "2026-12-11 00:00:00");
    auto r = montar(trSangrias);
    ASSERT_TRUE(r) << aviso.toStdString();
    EXPECT_EQ(r->QtdLinhas(), 2);
    EXPECT_EQ(r->Titulo(), QStringLiteral("Sangrias de Caixa"));
    EXPECT_TRUE(r->MontarPagina().contains(QStringLiteral("Periodo: 10/12/2026 a 10/12/2026")));
}

TEST_F(Relatorios, DataFinalAntesDaInicialAvisaENaoMonta)
{
    // The expected text differs from the one for an empty period, so the order of the dates has to
    // be checked before the lack of rows is reported.
    cabecalho("SANGRIA", "2026-12-10 10:00:00");
    EXPECT_FALSE(montar(trSangrias, kDia, kDia.addDays(-1)));
    EXPECT_EQ(aviso, QStringLiteral("Periodo invalido: a data final e menor que a inicial."));
}

TEST_F(Relatorios, ComLoteItensSemCabecalhoFicamDeFora)
{
    // Header 1 belongs to shift 4 and header 2 to shift 9. An item is inserted without a shift and
    // gets one only through its header, so the filter for shift 4 keeps one item of three and also
    // drops the one without a header.
    const int h = cabecalho("EXCLUI_ITEM", "2026-12-10 10:00:00", "3", 4);
    cabecalho("EXCLUI_ITEM", "2026-12-10 10:00:00", "3", 9);
    itemAuditado("2026-12-10 10:00:01", QByteArray::number(h).constData());
    itemAuditado("2026-12-10 10:00:02", "2");
    itemAuditado("2026-12-10 10:00:03", "null"); // deleted outside the audited flow
    auto todos = montar(trItens);
    ASSERT_TRUE(todos);
    EXPECT_EQ(todos->QtdLinhas(), 3);
    auto doLote = montar(trItens, kDia, kDia, 4);
    ASSERT_TRUE(doLote);
    EXPECT_EQ(doLote->QtdLinhas(), 1);
    EXPECT_TRUE(doLote->MontarPagina().contains(QStringLiteral("Caixa/Lote 4")));
    // Headers follow the shift too.
    auto cancel = montar(trCancelamentos, kDia, kDia, 9);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->QtdLinhas(), 1);
}

TEST_F(Relatorios, OperadorNuloOuDesconhecidoApareceSemLogin)
{
    // One operator is null, one has no user row and one is known; all three must stay in the list,
    // so a missing user may not remove a row.
    cabecalho("CANCELA_CUPOM", "2026-12-10 09:00:00", "null", 1, "m", "10", "4");
    cabecalho("CANCELA_CUPOM", "2026-12-10 09:30:00", "99", 1, "m", "20", "0");
    cabecalho("CANCELA_CUPOM", "2026-12-10 10:00:00", "3", 1, "m", "5", "0");
    auto lista = montar(trCancelamentos);
    ASSERT_TRUE(lista);
    EXPECT_EQ(lista->QtdLinhas(), 3);
    EXPECT_TRUE(lista->MontarPagina().contains(QStringLiteral("CANCELAMENTO DE CUPOM")));

    // The ranking puts both into one group with an empty login, largest count first.
    const TDefRelatorioAuditoria def = DefinicaoDoRelatorio(trRanking, false);
    db::Consulta q(dados->TransacaoLeitura(), def.Sql);
    const QVariantList p = ParametrosDoRelatorio(kDia, kDia, 0);
    // The statement is run directly to read its columns; with no shift asked for, it takes just
    // two values, bound by position.
    q.param(0, p[0]).param(1, p[1]);
    q.executar();
    // The null operator and 99 share a group with 2 cancellations, 10 + 20 = 30 in value and 4 + 0
    // = 4 in the drawer; CAIXA1 follows with one.
    ASSERT_EQ(q.quantidadeDeLinhas(), 2);
    EXPECT_EQ(q.campo(QStringLiteral("OPERADOR")).comoTexto(), QString());
    EXPECT_EQ(q.campo(QStringLiteral("QTD")).comoInteiro(), 2);
    EXPECT_EQ(q.campo(QStringLiteral("VALOR")).comoMoeda(), Currency::FromInt(30));
    EXPECT_EQ(q.campo(QStringLiteral("GAVETA")).comoMoeda(), Currency::FromInt(4));
    q.proximo();
    EXPECT_EQ(q.campo(QStringLiteral("OPERADOR")).comoTexto(), QStringLiteral("CAIXA1"));
}

TEST_F(Relatorios, PeriodoSemLinhasDizOTextoDeCadaRelatorio)
{
    // Rows of other events or days do not count.
    cabecalho("TROCA", "2026-12-10 10:00:00");
    cabecalho("SANGRIA", "2026-12-11 10:00:00");
    struct Caso {
        TRelatorioAuditoria tipo;
        const char* vazio;
    };
    const Caso casos[] = {
        {trCancelamentos, "Nenhum cancelamento/exclusao no periodo informado."},
        {trRanking, "Nenhum cancelamento no periodo informado."},
        {trItens, "Nenhum item cancelado/excluido no periodo informado."},
        {trEstornos, "Nenhum estorno financeiro no periodo informado."},
        {trSangrias, "Nenhuma sangria no periodo informado."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.vazio);
        EXPECT_FALSE(montar(c.tipo));
        EXPECT_EQ(aviso, QString::fromLatin1(c.vazio));
    }
}

TEST_F(Relatorios, MotivoComMarcacaoApareceComoTexto)
{
    // The reason is free text that ends up in an HTML page, so the markup must arrive escaped: the
    // raw tag is absent and its escaped form is present.
    cabecalho("SANGRIA", "2026-12-10 10:00:00", "3", 1, "<script>alert(1)</script> & cia");
    auto r = montar(trSangrias);
    ASSERT_TRUE(r);
    const QString pagina = r->MontarPagina();
    EXPECT_FALSE(pagina.contains(QStringLiteral("<script>alert(1)")));
    EXPECT_TRUE(pagina.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt; &amp; cia")));
}

TEST_F(Relatorios, JanelaAvisaOuAbreORelatorio)
{
    // Dated today because the window opens with the period from the first of the month to today.
    cabecalho("ESTORNO_FINANC",
              QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 08:00:00")).toLatin1().constData(), "3", 6);
    QStringList abertos;
    // Takes the viewer's place: it notes the title and removes the file it is handed.
    LigacoesRelatorioHtml().Exibir = [&](const QString& arquivo, const QString& titulo, std::function<void()>) {
        abertos << titulo;
        QFile::remove(arquivo);
    };
    QStringList avisos;
    // Must exist before the clicks, because a notice runs its own loop inside Click and only the
    // timer can close it. The text is read before the dialog is rejected.
    teste::Modais m([&](QWidget* w) {
        if (auto* d = qobject_cast<TFormDialogo*>(w)) {
            avisos << teste::TextosDe(d);
            d->reject();
        }
    });
    TfrmAuditoriaCancelamentos j;
    j.SetLoteFiltro(6);
    EXPECT_EQ(j.windowTitle(), QStringLiteral("Auditoria de Cancelamentos - Caixa/Lote 6"));
    j.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
    EXPECT_EQ(j.dtIni->Data(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    EXPECT_EQ(j.dtFim->Data(), QDate::currentDate());
    j.btnEstornos->Click();
    EXPECT_EQ(abertos, QStringList{QStringLiteral("Estornos Financeiros (Trilha do Dinheiro)")});
    j.btnSangrias->Click();
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("Nenhuma sangria no periodo informado."))) << avisos[0].toStdString();
    // Shift 7 has no refund, so the same button now gives a second notice and opens nothing; the
    // new filter counts without reopening the window.
    j.SetLoteFiltro(7);
    j.btnEstornos->Click();
    EXPECT_EQ(abertos.size(), 1);
    EXPECT_EQ(avisos.size(), 2);
}
