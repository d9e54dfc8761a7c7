// The two reprint windows offscreen over a store database: the period lists with their keys,
// the order receipt printed from the list, and the NFC-e failure handed to the failure hook.

#include "PedidoDeTeste.h"
#include "checkout/reimpressao/uReimprimir.h"
#include "checkout/reimpressao/uReimprimirPedido.h"
#include "fiscal/uDmNFe.h"
#include "platform/db/ModeloDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/grid/uGradeBS.h"

#include <QApplication>
#include <QTest>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Fixture for both windows. It loads the terminal and company rows and seeds three sales: 27 and
// 31 can be listed, 30 is cancelled. Their dates, 5 and 13 March 2024, are the two ends of the
// period that Periodo searches, so both ends must be included for the lists to come out right.
class JanelasDeReimpressao : public PedidoNoBanco {
protected:
    void SetUp() override
    {
        PedidoNoBanco::SetUp();
        // Closed before the terminal name is bound, then opened again, so the row loaded is this
        // terminal's.
        auto& t = dados->qryTerminal();
        t.fechar();
        t.param(QStringLiteral("nome"), dados->nometerminal);
        t.abrir();
        dados->qryEmpresa().fechar();
        dados->qryEmpresa().abrir();
        exec(T("update VENDAS_MASTER set DATA_EMISSAO = '2024-03-05' where CODIGO = 27"));
        exec(T("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATA_EMISSAO, TOTAL, SITUACAO) values (30, 1, "
               "'2024-03-13', 5, 'C')"));
        exec(T("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATA_EMISSAO, TOTAL, SITUACAO) values (31, 1, "
               "'2024-03-13', 1234.5, 'A')"));
    }
    // Fills in the period and searches with F2, as a user would. The window starts on today's
    // date, so without this the seeded rows would not be listed.
    static void Periodo(TJanelaDeReimpressao& j)
    {
        j.maskInicio->SetData(QDate(2024, 3, 5));
        j.maskFim->SetData(QDate(2024, 3, 13));
        QTest::keyClick(&j, Qt::Key_F2);
    }
    // As the mouse sends it: a click, then the double click on the same row.
    static void DuploClique(TGradeBS& grade, int linha)
    {
        const QPoint p = grade.visualRect(grade.model()->index(linha, 1)).center();
        QTest::mouseClick(grade.viewport(), Qt::LeftButton, {}, p);
        // Item views receive the mouse through their viewport, and p is in its coordinates, so the
        // events are sent there and not to the grid.
        QTest::mouseDClick(grade.viewport(), Qt::LeftButton, {}, p);
    }
};

TEST_F(JanelasDeReimpressao, PedidoListadoImpressoPelaTeclaEFechadoComEsc)
{
    TfrmReimprimirPedido j;
    QStringList avisos;
    // Takes the warnings as "title|text" in place of a message box, which would hold the test
    // waiting for an answer.
    j.aoAvisar = [&](const TAvisoDaReimpressao& a) { avisos << a.Titulo + u'|' + a.Texto; };
    EXPECT_EQ(j.windowTitle(), T("Reimprimir Pedido (DAV)"));
    EXPECT_EQ(j.btnFiltrar->Caption(), T("F2 · Pesquisar Vendas"));
    EXPECT_EQ(j.btnPedido->Caption(), T("F3 · Imprimir Pedido"));
    j.show();
    EXPECT_EQ(j.maskInicio->Data(), QDate::currentDate());
    Periodo(j);
    auto& q = j.qryVenda();
    ASSERT_EQ(q.quantidade(), 2); // the cancelled sale is not listed
    q.primeiro();
    // The latest sale comes first: 31 of 13 March in row 0, then 27 of 5 March in row 1.
    EXPECT_EQ(q.campo(T("NUMERO")).comoTexto(), T("31"));
    EXPECT_EQ(q.campo(T("TOTAL")).textoExibido(), T("1.234,50"));
    EXPECT_EQ(q.campo(T("SITUACAO")).titulo(), T("Sit."));
    EXPECT_EQ(q.campo(T("NUMERO")).titulo(), T("Venda"));

    // Row 1 is sale 27, the one with the full receipt data; F3 prints the current row.
    q.irPara(1);
    QTest::keyClick(&j, Qt::Key_F3);
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'\n').toStdString();
    EXPECT_TRUE(Ler(saida).contains("DAV No. 0027"));

    // A stale list cannot reprint a sale cancelled since.
    j.ImprimirDAV(30);
    // The state is checked again when printing, not just when listing, and the refusal comes as a
    // warning.
    EXPECT_EQ(avisos, QStringList{T("Atenção|A venda 30 está CANCELADA. Reimpressão não permitida.")});
    QTest::keyClick(&j, Qt::Key_Escape);
    EXPECT_FALSE(j.isVisible());
}

TEST_F(JanelasDeReimpressao, NFCeListadaEAFalhaVaiAoGancho)
{
    // Authorised but with an empty XML, so it is listed and its reprint must fail. The second
    // note, in state 'R', must stay out of the list.
    exec(T("insert into NFCE_MASTER (CODIGO, NUMERO, SERIE, SITUACAO, DATA_EMISSAO, ID_CLIENTE, TOTAL, XML) values "
           "(1, 101, '1', 'T', '2024-03-05', 15, 10, '')"));
    exec(T("insert into NFCE_MASTER (CODIGO, NUMERO, SERIE, SITUACAO, DATA_EMISSAO, TOTAL) values "
           "(2, 102, '1', 'R', '2024-03-06', 20)"));
    // The fiscal module has to exist while the window is in use. The inner block destroys the
    // window before LiberarDmNFe releases the module.
    CriarDmNFe();
    {
        TfrmReimprimir j;
        QStringList falhas;
        // The failure is handed to this hook, so the test can read its text and check that the
        // window survives it.
        j.aoFalhar = [&](const std::exception& e) { falhas << MensagemDaExcecao(e); };
        EXPECT_EQ(j.windowTitle(), T("Reimprimir NFC-e"));
        EXPECT_EQ(j.btnPedido->Caption(), T("F3 · Imprimir NFC-e"));
        j.show();
        Periodo(j);
        auto& q = j.qryVenda();
        ASSERT_EQ(q.quantidade(), 1);
        // CODIGO stays in the result as the key of the row but is hidden from the user.
        EXPECT_FALSE(q.campo(T("CODIGO")).visivel());
        EXPECT_EQ(q.campo(T("NUMERO")).titulo(), T("Número"));
        EXPECT_EQ(q.campo(T("RAZAO")).titulo(), T("Cliente"));
        q.primeiro();
        QTest::keyClick(&j, Qt::Key_F3);
        // Stops here if the hook was not called, since falhas[0] would not exist.
        ASSERT_EQ(falhas.size(), 1);
        EXPECT_TRUE(falhas[0].startsWith(T("Não há XML gravado"))) << falhas[0].toStdString();
        EXPECT_TRUE(j.isVisible()); // the window stays open

        // No row: nothing happens.
        j.maskInicio->SetData(QDate(2020, 1, 1));
        j.maskFim->SetData(QDate(2020, 1, 2));
        QTest::keyClick(&j, Qt::Key_F2);
        QTest::keyClick(&j, Qt::Key_F3);
        // Still the one failure from before: with an empty list F3 does not try to print.
        EXPECT_EQ(falhas.size(), 1);
    }
    LiberarDmNFe();
}

// Each window top to bottom: the header, the period card with its search button, the list, and
// the footer with the print button; Enter walks the fields as Tab does.
TEST_F(JanelasDeReimpressao, LeiauteETeclas)
{
    TfrmReimprimir nfce;
    TfrmReimprimirPedido pedido;
    for (TJanelaDeReimpressao* j : std::initializer_list<TJanelaDeReimpressao*>{&nfce, &pedido}) {
        SCOPED_TRACE(j->windowTitle().toStdString());
        j->show();
        // Lets the pending layout work finish, so the positions measured below are final.
        QApplication::processEvents();
        // Converts a widget's place to the window's coordinates, because widgets nested in
        // different panels cannot be compared by their own positions. It also checks that the
        // widget is visible.
        const auto area = [j](const QWidget* w) {
            EXPECT_TRUE(w->isVisible());
            return QRect(w->mapTo(j, QPoint(0, 0)), w->size());
        };
        const QRect cab = area(j->Cabecalho), filtrar = area(j->btnFiltrar), grade = area(j->DBGrid2),
                    imprimir = area(j->btnPedido);
        EXPECT_EQ(j->Cabecalho->Titulo(), j->windowTitle());
        EXPECT_EQ(cab.top(), 0);
        EXPECT_EQ(cab.width(), j->width());
        EXPECT_LE(cab.bottom(), area(j->maskInicio).top());
        EXPECT_LT(filtrar.bottom(), grade.top());
        EXPECT_LT(grade.bottom(), imprimir.top());
        // Both buttons must lie wholly inside the window and be at least 36 pixels high.
        for (const QRect& r : {filtrar, imprimir}) {
            EXPECT_TRUE(j->rect().contains(r)) << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
            EXPECT_GE(r.height(), 36);
        }
        // The button must be at least as wide as its caption in its own font, or the text would be
        // cut.
        EXPECT_GE(filtrar.width(), QFontMetrics(j->btnFiltrar->font()).horizontalAdvance(j->btnFiltrar->Caption()));
        EXPECT_GE(imprimir.width(), QFontMetrics(j->btnPedido->font()).horizontalAdvance(j->btnPedido->Caption()));
        // Saves a picture of each window, named after its object, when KALVO_CAPTURA_DIR is set; a
        // normal run writes nothing.
        if (const QString pasta = qEnvironmentVariable("KALVO_CAPTURA_DIR"); !pasta.isEmpty())
            j->grab().save(pasta + u'/' + j->objectName() + QStringLiteral(".png"));

        j->maskInicio->setFocus();
        // Sent to the widget that has the focus, which may be an editor inside the date field and
        // not the field itself. The check below accepts an inner widget for the same reason.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QWidget* foco = QApplication::focusWidget();
        EXPECT_TRUE(foco == j->maskFim || j->maskFim->isAncestorOf(foco));
        // Enter moves on to the next field and must not close the window.
        EXPECT_TRUE(j->isVisible());
        j->close();
    }
}

// A double click on a listed order prints it; on a listed NFC-e it only selects the note.
TEST_F(JanelasDeReimpressao, DuploCliqueNaLista)
{
    // The empty XML makes an attempt to print show up as a failure, so an empty list of failures
    // proves that the double click printed nothing.
    exec(T("insert into NFCE_MASTER (CODIGO, NUMERO, SERIE, SITUACAO, DATA_EMISSAO, TOTAL, XML) values "
           "(1, 101, '1', 'T', '2024-03-05', 10, '')"));
    CriarDmNFe();
    {
        TfrmReimprimir nfce;
        QStringList falhas;
        nfce.aoFalhar = [&](const std::exception& e) { falhas << MensagemDaExcecao(e); };
        nfce.show();
        Periodo(nfce);
        DuploClique(*nfce.DBGrid2, 0);
        EXPECT_TRUE(falhas.isEmpty());
        EXPECT_TRUE(nfce.isVisible());
    }
    LiberarDmNFe();
    TfrmReimprimirPedido pedido;
    QStringList avisos;
    pedido.aoAvisar = [&](const TAvisoDaReimpressao& a) { avisos << a.Titulo + u'|' + a.Texto; };
    pedido.show();
    Periodo(pedido);
    // Row 1 is sale 27, as the latest sale is listed first.
    DuploClique(*pedido.DBGrid2, 1);
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'\n').toStdString();
    EXPECT_TRUE(Ler(saida).contains("DAV No. 0027"));
}

// The lists use the window's width: a long customer name reads whole, the columns fill the row.
TEST_F(JanelasDeReimpressao, ListaUsaALarguraDaJanela)
{
    const QString nome = T("SUPERMERCADO BOA VISTA DE ALIMENTOS LTDA");
    exec(T("update PESSOA set RAZAO = '%1' where CODIGO = 15").arg(nome));
    // Gives the second listed sale the same long name, so both rows of the order list carry it.
    exec(T("update VENDAS_MASTER set ID_CLIENTE = 15 where CODIGO = 31"));
    exec(T("insert into NFCE_MASTER (CODIGO, NUMERO, SERIE, SITUACAO, DATA_EMISSAO, ID_CLIENTE, TOTAL, XML) values "
           "(1, 101, '1', 'T', '2024-03-05', 15, 10, '')"));
    CriarDmNFe();
    {
        TfrmReimprimir nfce;
        TfrmReimprimirPedido pedido;
        for (TJanelaDeReimpressao* j : std::initializer_list<TJanelaDeReimpressao*>{&nfce, &pedido}) {
            SCOPED_TRACE(j->objectName().toStdString());
            j->show();
            Periodo(*j);
            Periodo(*j); // the second search reopens the list
            QApplication::processEvents();
            TGradeBS* g = j->DBGrid2;
            // The column is looked up by field name, since its position may differ between the two
            // lists.
            const int cliente = g->ModeloDosDados()->colunaDoCampo(T("RAZAO"));
            EXPECT_GE(g->columnWidth(cliente), QFontMetrics(g->font()).horizontalAdvance(nome));
            // Hidden columns take no room and are skipped. The visible ones must add up to exactly
            // the viewport: less would leave a gap at the right, more would need a horizontal
            // scroll.
            int soma = 0;
            for (int c = 0; c < g->model()->columnCount(); ++c)
                if (!g->isColumnHidden(c))
                    soma += g->columnWidth(c);
            EXPECT_EQ(soma, g->viewport()->width());
        }
    }
    LiberarDmNFe();
}

} // namespace
