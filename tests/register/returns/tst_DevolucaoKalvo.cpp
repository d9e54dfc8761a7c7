// The quick-return screen offscreen over a store database: what it enables, the keys, the
// labels as painted, and the voucher's page.

#include "DevolucaoRapidaDeTeste.h"
#include "register/returns/ui/uDevolucaoKalvo.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uRelatorioHtml.h"
#include "printing/service/udmImpressao.h"
#include "data/module/uDados.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Puts the real form over the same store. Tests reach the return behind it through
// tela->Devolucao() and not through r(), so the form and the checks see the same rows.
class TelaDeDevolucao : public LojaDaDevolucao {
protected:
    void SetUp() override
    {
        LojaDaDevolucao::SetUp();
        EscurecerDialogos = false;
        EscurecimentoAtivo = false;
        tela = std::make_unique<TfrmDevolucaoKalvo>(caixas.dialogos(), nullptr);
        tela->show();
        QTest::qWaitForWindowExposed(tela.get());
    }
    void TearDown() override
    {
        // The form goes first, since it was given boxes that point into caixas and works on the
        // database that the base class tears down.
        tela.reset();
        // These hooks are shared by the whole program, and some tests set lambdas that refer to
        // their own local variables. Left in place, they would point at dead variables in the next
        // test.
        LigacoesRelatorioHtml() = {};
        LojaDaDevolucao::TearDown();
    }
    // Enters text as a scanner or an operator would, key by key and ended by Enter. The field is
    // cleared first so that an earlier entry is not joined to the new one.
    void buscar(const QString& entrada)
    {
        tela->edtBusca->setFocus();
        tela->edtBusca->clear();
        QTest::keyClicks(tela->edtBusca, entrada);
        QTest::keyClick(tela->edtBusca, Qt::Key_Return);
    }
    void tecla(Qt::Key k)
    {
        // Keys go to the widget that has the focus, so the test also covers their way from a field
        // or grid up to the form. The form gets them directly when nothing is focused.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : tela.get(), k);
    }
    // Whether a colour close to `cor` is painted anywhere on the widget.
    static bool Pintado(QWidget* w, const QColor& cor)
    {
        const QImage img = w->grab().toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // Text edges are blended with the background, so an exact match would be fragile.
                // For the brown (128, 0, 0) this accepts red from 105 to 151 with green and blue
                // below 24; black text fails on red and a white background on green.
                if (std::abs(c.red() - cor.red()) < 24 && std::abs(c.green() - cor.green()) < 24
                    && std::abs(c.blue() - cor.blue()) < 24)
                    return true;
            }
        return false;
    }
    QStringList titulosDosItens()
    {
        QStringList t;
        TGradeBS* g = tela->GridItens;
        // Walks the positions as displayed and maps each to its logical column, so moved columns
        // are reported where the user sees them. An editable column gives "Retorno*:100", a
        // read-only one "Saldo:70".
        for (int v = 0; v < g->horizontalHeader()->count(); ++v) {
            const int i = g->horizontalHeader()->logicalIndex(v);
            if (g->isColumnHidden(i))
                continue;
            t << g->Coluna(i)->Titulo() + (g->Coluna(i)->ReadOnly ? T(":") : T("*:"))
                     + QString::number(g->columnWidth(i));
        }
        return t;
    }
    std::unique_ptr<TfrmDevolucaoKalvo> tela;
};

// With no sale loaded the controls that act on a return are off, and the keys must respect that
// too, since a shortcut does not pass through the button.
TEST_F(TelaDeDevolucao, AbreSemVendaEF8PedeAVenda)
{
    EXPECT_EQ(tela->windowTitle(), T("Devolução Rápida - KALVO"));
    EXPECT_EQ(tela->size(), QSize(1252, 690));
    EXPECT_FALSE(tela->btnFinalizar->isEnabled());
    EXPECT_FALSE(tela->btnIdentificar->isEnabled());
    EXPECT_FALSE(tela->chkNFe->isEnabled());
    EXPECT_FALSE(tela->pnCartao2->isVisible());
    EXPECT_EQ(tela->lblVenda->text(), T("Nenhuma venda carregada"));
    EXPECT_EQ(tela->lblTotal->text(), T("Total a devolver: R$ 0,00"));
    EXPECT_EQ(QApplication::focusWidget(), tela->edtBusca);

    tecla(Qt::Key_F8);
    EXPECT_EQ(caixas.ultimo(), T("Localize a venda primeiro."));
    tecla(Qt::Key_F10);
    // Still the single box from F8: F10 without a sale shows nothing.
    EXPECT_EQ(caixas.vistas.size(), 1u);
    // Types no characters, so this is Enter on an empty field.
    buscar(T(""));
    EXPECT_EQ(caixas.vistas.back().titulo, T("Falta preencher"));
}

TEST_F(TelaDeDevolucao, VendaPeloQrComNFeEColunas)
{
    // The whole address is typed, so the field has to take a text far longer than the 44 digits of
    // the key.
    buscar(T("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=%1|2|2|1|9F8E7D6C5B4A").arg(T(kChaveNFCe)));
    // Asserted, because the checks below make no sense without sale 50.
    ASSERT_EQ(tela->Devolucao().Venda(), 50);
    EXPECT_TRUE(tela->btnFinalizar->isEnabled());
    EXPECT_TRUE(tela->btnIdentificar->isEnabled());
    EXPECT_TRUE(tela->chkNFe->isEnabled());
    // An authorised document makes the box available but does not tick it.
    EXPECT_FALSE(tela->chkNFe->isChecked());
    EXPECT_EQ(
        tela->chkNFe->text(),
        T("Emitir NF-e de devolução agora (NFC-e 65 autorizada na venda; desmarcado, o escritório emite depois)"));
    // In the table's order; "*" marks the typed columns.
    EXPECT_EQ(titulosDosItens(), (QStringList{T("Cód.:60"), T("Produto:647"), T("Saldo:70"), T("Qtd. Devolver*:95"),
                                              T("Retorno*:100"), T("Preço R$:90"), T("Total R$:90")}));
    EXPECT_EQ(tela->GridItens->ColunaDoCampo(T("STATUS_RETORNO"))->PickList,
              (QStringList{T("REVENDA"), T("AVARIADO"), T("GARANTIA")}));
    auto& q = tela->Devolucao().qryItens();
    // Customer 10 is identified, so the warning colour must be absent; the next test looks for it
    // on the same label.
    EXPECT_FALSE(Pintado(tela->lblVenda, QColor(0x80, 0, 0)));

    // The total label follows a posted quantity.
    q.primeiro();
    // The first row is product 100 at 10.00, so 2 units give 20,00.
    q.editar();
    q.campo(T("QTD")).definir(T("2"));
    q.gravar();
    EXPECT_EQ(tela->lblTotal->text(), T("Total a devolver: R$ 20,00"));

    // A sale without a document leaves the box off.
    buscar(T("54"));
    EXPECT_FALSE(tela->chkNFe->isEnabled());
    EXPECT_EQ(tela->chkNFe->text(), T("Venda sem documento fiscal autorizado - NF-e de devolução indisponível"));
    // The other sale starts a new return with no quantity typed, so the 20,00 of the previous one
    // must not linger.
    EXPECT_EQ(tela->lblTotal->text(), T("Total a devolver: R$ 0,00"));

    // Runs just when the variable holds a path: it saves a picture of the form with sale 51 for
    // viewing and checks nothing.
    if (const QByteArray png = qgetenv("KALVO_AMOSTRA_DEVOLUCAO"); !png.isEmpty()) {
        buscar(T("51"));
        tela->grab().save(QString::fromLocal8Bit(png));
    }
}

// The same warning is checked as text and as painted pixels, because a colour can be set on a
// label and still not reach the screen.
TEST_F(TelaDeDevolucao, ConsumidorPadraoEmMarromPintado)
{
    buscar(T("51"));
    ASSERT_EQ(tela->Devolucao().Venda(), 51);
    EXPECT_TRUE(tela->lblVenda->text().endsWith(T("  |  Cliente: CONSUMIDOR  [NÃO IDENTIFICADO - F8]")));
    EXPECT_TRUE(Pintado(tela->lblVenda, QColor(0x80, 0, 0)));

    // From here the identification box answers with customer 10 in place of cancelling.
    caixas.identificar = true;
    tecla(Qt::Key_F8);
    EXPECT_EQ(tela->lblVenda->text().endsWith(T("  |  Cliente: CLIENTE")), true);
    EXPECT_FALSE(Pintado(tela->lblVenda, QColor(0x80, 0, 0)));
    // The customer reaches the return's header at once, without waiting for the finalisation. No
    // filter is needed, as there is one header.
    EXPECT_EQ(texto(T("select FK_CLIENTE from DEVOLUCAO_MASTER")), T("10"));
}

// Esc undoes one layer at a time: it hides the list of sales, then cancels a row being edited, and
// closes the form when neither is left.
TEST_F(TelaDeDevolucao, EscCancelaEdicaoEscondeListaEFechaDescartando)
{
    // A CPF may match several sales, so it opens the list and moves the focus there instead of
    // loading one.
    buscar(T("123.456.789-09"));
    ASSERT_TRUE(tela->pnCartao2->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), tela->GridVendas);
    tecla(Qt::Key_Escape);
    EXPECT_FALSE(tela->pnCartao2->isVisible());
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), tela->edtBusca);

    // A double click on the list loads its row.
    buscar(T("12345678909"));
    auto& v = tela->Devolucao().qryVendas();
    // The handler below is called directly and loads the current row, so the cursor is placed on
    // sale 50 first.
    ASSERT_TRUE(v.localizar(T("CODIGO"), 50));
    tela->GridVendasDblClick();
    EXPECT_FALSE(tela->pnCartao2->isVisible());
    ASSERT_EQ(tela->Devolucao().Venda(), 50);
    // Loading a sale already writes a return header, which is why closing has to discard it.
    EXPECT_EQ(linhas(T("DEVOLUCAO_MASTER")), 1);

    auto& q = tela->Devolucao().qryItens();
    q.editar();
    q.campo(T("QTD")).definir(T("1"));
    // Spent on the pending edit; the form must stay open until the next Esc.
    tecla(Qt::Key_Escape);
    EXPECT_FALSE(q.editando());
    EXPECT_TRUE(tela->isVisible());

    tecla(Qt::Key_Escape);
    EXPECT_FALSE(tela->isVisible());
    EXPECT_EQ(tela->result(), int(QDialog::Rejected));
    // The sum is 0 just when header and items are both gone.
    EXPECT_EQ(linhas(T("DEVOLUCAO_MASTER")) + linhas(T("DEVOLUCAO_DETALHE")), 0);
}

TEST_F(TelaDeDevolucao, F10FinalizaFechaEComprovanteEscapado)
{
    QString pagina;
    // The voucher's page needs these hooks. The waiting window is reduced to nothing, and Exibir
    // reads the finished file into pagina instead of showing it.
    LigacoesRelatorioHtml().Transacao = [] { return &Dados->Transacao(); };
    LigacoesRelatorioHtml().MostrarEspera = [](const QString&) {};
    LigacoesRelatorioHtml().FecharEspera = [] {};
    LigacoesRelatorioHtml().Exibir = [&](const QString& arquivo, const QString&, std::function<void()>) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        pagina = QString::fromUtf8(f.readAll());
    };
    // Used in order: finalise, print the voucher, open the return note.
    caixas.respostas = {true, true, true};
    TDialogosDevolucaoRapida d = caixas.dialogos();
    d.Imprimir = {}; // the screen's own voucher
    // Replaces the form from SetUp, because the boxes are handed over at construction. The new
    // form exists before the old one is destroyed.
    tela = std::make_unique<TfrmDevolucaoKalvo>(d, nullptr);
    tela->show();
    buscar(T("50"));
    auto& q = tela->Devolucao().qryItens();
    // Product 101 is the one named "<script>", so its name on the page shows whether the text is
    // escaped.
    ASSERT_TRUE(q.localizar(T("FK_PRODUTO"), 101));
    q.editar();
    q.campo(T("QTD")).definir(T("1"));
    q.campo(T("STATUS_RETORNO")).definir(T("AVARIADO"));
    tela->chkNFe->setChecked(true);
    // Button 0 is the exchange of goods, stored as TROCA MERCADORIA.
    tela->grupoDestino->button(0)->setChecked(true);
    tecla(Qt::Key_F10); // the pending edit is posted first
    EXPECT_FALSE(tela->isVisible());
    EXPECT_EQ(tela->result(), int(QDialog::Accepted));
    // One unit of product 101 at 5.00.
    EXPECT_EQ(texto(T("select SITUACAO || ' ' || TOTAL || ' ' || TIPO_DEVOLUCAO from DEVOLUCAO_MASTER")),
              T("F 5.00 TROCA MERCADORIA"));
    EXPECT_EQ(caixas.notasAbertas.size(), 1u);
    // Closing after the finalisation keeps the return.
    tela.reset();
    // Loading sale 50 brings two items; after finalising, just the one with a quantity is left.
    EXPECT_EQ(linhas(T("DEVOLUCAO_DETALHE")), 1);

    // An empty page would mean that Exibir was never reached or read nothing.
    ASSERT_FALSE(pagina.isEmpty());
    EXPECT_TRUE(pagina.contains(T("&lt;script&gt;")));
    for (const char* t : {"Comprovante de Devolução de Venda Nº", "Cliente: CLIENTE  |  Venda de origem Nº 50",
                          "Destino financeiro: TROCA MERCADORIA", "NF-e de devolução Nº 15 série 1",
                          "Assinatura do cliente", "AVARIADO"})
        EXPECT_TRUE(pagina.contains(TRelatorioHtml::Escapar(T(t)))) << t;
}

// The operator types the quantity in the grid's cell: the row's total and the total to return
// follow each key, before the cell is left; Esc gives it up and both go back.
TEST_F(TelaDeDevolucao, TotaisAcompanhamAQuantidadeDigitada)
{
    buscar(T("50"));
    TGradeBS* g = tela->GridItens;
    // Finds a column by its field, so the test does not depend on the column order. It gives -1
    // when the field is not shown.
    const auto coluna = [g](const char* campo) {
        for (int i = 0; i < g->QuantidadeDeColunas(); ++i)
            if (g->Coluna(i)->NomeDoCampo() == T(campo))
                return i;
        return -1;
    };
    const int colQtd = coluna("QTD");
    const int colTotal = coluna("TOTAL");
    g->setFocus();
    // Row 0 is product 100 at 10.00, the price behind the totals below.
    g->setCurrentIndex(g->model()->index(0, colQtd));
    // Reads the text the cell displays, so the check covers the painted total and not just the
    // field's value.
    const auto totalDaLinha = [&] { return g->model()->index(0, colTotal).data(Qt::DisplayRole).toString(); };

    QTest::keyClick(g, Qt::Key_1); // the key opens the cell's editor with itself
    // A number's editor is a spin box: its text is typed in its line.
    QWidget* celula = QApplication::focusWidget();
    ASSERT_TRUE(celula);
    // The focused widget may be the line itself or a spin box that contains one; both cases end
    // with the line in editor.
    auto* editor = qobject_cast<QLineEdit*>(celula);
    if (!editor)
        editor = celula->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), T("1"));
    EXPECT_EQ(totalDaLinha(), T("10,00"));
    EXPECT_EQ(tela->lblTotal->text(), T("Total a devolver: R$ 10,00"));
    // The text becomes 1,5 and the total 1.5 x 10.00 = 15,00. The refresh of the row must not
    // overwrite the half-typed number.
    QTest::keyClicks(celula, T(",5"));
    EXPECT_EQ(editor->text(), T("1,5")) << "the row's change does not rewrite what is typed";
    EXPECT_EQ(totalDaLinha(), T("15,00"));
    EXPECT_EQ(tela->lblTotal->text(), T("Total a devolver: R$ 15,00"));
    // Three keys remove the three characters of "1,5".
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(celula, Qt::Key_Backspace);
    QTest::keyClick(celula, Qt::Key_2);
    EXPECT_EQ(tela->lblTotal->text(), T("Total a devolver: R$ 20,00"));

    QTest::keyClick(celula, Qt::Key_Escape); // closes the cell
    tecla(Qt::Key_Escape);                   // gives the row up
    EXPECT_FALSE(tela->Devolucao().qryItens().editando());
    EXPECT_EQ(totalDaLinha(), T("0,00"));
    EXPECT_EQ(tela->lblTotal->text(), T("Total a devolver: R$ 0,00"));
    // The second Esc was used up by the row, so the form is still open.
    EXPECT_TRUE(tela->isVisible());
}

// "Imprimir 80mm" of the voucher's page prints on the terminal's receipt printer, here a file
// port: ESC/POS bytes, the rows and one total line.
TEST_F(TelaDeDevolucao, ComprovanteNaImpressoraDoTerminal)
{
    // The file port lies in the fixture's own folder, so the printed bytes can be read back.
    const QString porta = pasta->arquivo(T("recibo.prn"));
    // The same name goes into the terminal's row below, which is how the printer settings are
    // found.
    Dados->nometerminal = TDados::Getcomputer();
    exec(T("insert into VENDAS_TERMINAIS (NOME, EMPRESA, TIPOIMPRESSORA, MODELO, PORTA, COLUNAS) values ('%1', 1, "
           "'2', 'EPSON', 'FILE:%2', 48)")
             .arg(Dados->nometerminal, porta));
    CriarDMImpressao();
    std::function<void()> termica;
    LigacoesRelatorioHtml().Transacao = [] { return &Dados->Transacao(); };
    LigacoesRelatorioHtml().MostrarEspera = [](const QString&) {};
    LigacoesRelatorioHtml().FecharEspera = [] {};
    // Keeps the page's thermal callback and runs it at once, as a click on the page would, while
    // the voucher is still being shown.
    LigacoesRelatorioHtml().Exibir = [&](const QString&, const QString&, std::function<void()> aoTermica80) {
        termica = std::move(aoTermica80);
        ASSERT_TRUE(termica);
        termica(); // the page's "Imprimir 80mm (térmica)"
    };
    caixas.respostas = {true, true, true};
    TDialogosDevolucaoRapida d = caixas.dialogos();
    d.Imprimir = {};
    tela = std::make_unique<TfrmDevolucaoKalvo>(d, nullptr);
    tela->show();
    buscar(T("50"));
    auto& q = tela->Devolucao().qryItens();
    ASSERT_TRUE(q.localizar(T("FK_PRODUTO"), 100));
    q.editar();
    q.campo(T("QTD")).definir(T("2"));
    q.campo(T("STATUS_RETORNO")).definir(T("AVARIADO"));
    tela->grupoDestino->button(0)->setChecked(true);
    tecla(Qt::Key_F10);
    ASSERT_TRUE(termica);
    // Done once the printing has ended and before the port file is read.
    LiberarDMImpressao();

    QFile f(porta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    EXPECT_TRUE(b.startsWith("\x1b")) << "ESC/POS commands first: " << b.left(40).toHex(' ').toStdString();
    // The escape ends at the t, which is no hexadecimal digit; a letter from a to f there would be
    // read as part of the number.
    EXPECT_TRUE(b.contains("\x1bt")) << "the printer's code page is chosen";
    EXPECT_TRUE(b.contains("100 ARROZ")) << b.toStdString();
    EXPECT_TRUE(b.contains("AVARIADO"));
    // Quantity, unit price and line total: 2 x 10.00.
    EXPECT_TRUE(b.contains("2 x 10,00 = 20,00"));
    EXPECT_TRUE(b.contains("Total devolvido R$"));
    EXPECT_TRUE(b.contains("20,00"));
    // The total line brings its own label, so the word must not be put in front of it again.
    EXPECT_FALSE(b.contains("TOTAL Total"));
    EXPECT_TRUE(b.contains("Assinatura do cliente"));
    EXPECT_TRUE(b.contains("\x1dV")) << "the paper is cut";
}

} // namespace
