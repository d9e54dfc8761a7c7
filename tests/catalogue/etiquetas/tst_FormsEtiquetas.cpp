// The two label forms offscreen over a store database: the search, the list, the keys, the
// close question, Position.ini, the collection, the lot validity, printing and Zebra Serial.
#include "CatalogoPdfDeTeste.h"
#include "EstoqueDeTeste.h"

#include "catalogue/etiquetas/telas/uEtiquetasFast.h"
#include "catalogue/etiquetas/telas/uEtiquetasForts.h"
#include "catalogue/etiquetas/uRegrasEtiquetas.h"
#include "platform/db/TabelaMemoria.h"
#include "platform/report/RelatorioPreparado.h"
#include "platform/report/SaidaRelatorio.h"
#include "shell/theme/base/uBotaoBS.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

namespace kalvo::teste {
namespace {

// Drives the two label forms offscreen over a test database and compares list contents, messages
// and written files with exact expected values. Form() builds a form whose dialogs are replaced by
// lambdas: questions and messages are recorded as "title / text", and the answers come from
// respostas and sim, so nothing waits for a user. Adicionar goes through the form's own search and
// double click, and Lista reads the resulting rows. Printing ends in PDF or port files inside the
// test's folder, where their presence shows what was printed. Answers must be queued before the
// action that asks for them.
class FormsEtiquetas : public EstoqueNoBanco {
protected:
    void SetUp() override
    {
        // The base runs first because the rest needs the folder and the database it prepares. A
        // failed ASSERT in SetUp makes GoogleTest skip the test body.
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        // This is a link and not a copy, so a test can remove "Relatorio" to simulate missing
        // layouts without touching the real folder behind it.
        ASSERT_TRUE(QFile::link(qEnvironmentVariable("KALVO_RELATORIOS"), pasta->arquivo(QStringLiteral("Relatorio"))));
        exec(QStringLiteral("update EMPRESA set FANTASIA = 'MERCADO BOA VISTA' where CODIGO = 1"));
        // GRUPO 1 and MARCA 1 are what product 10 points to, so its rows can show MERCEARIA and
        // BOA SAFRA.
        exec(QStringLiteral("insert into GRUPO (CODIGO, DESCRICAO) values (1, 'MERCEARIA')"));
        exec(QStringLiteral("insert into MARCA (CODIGO, DESCRICAO) values (1, 'BOA SAFRA')"));
        // Product 10 fills each column the labels show. Its values come back formatted in the
        // Zebra test: 12.5 as "R$ 12,50", 2025-11-03 as "03/11/2025" and MEDIDAS 'G' as "No.G".
        produto(10,
                QStringLiteral(
                    "CODBARRA, PR_VENDA, REFERENCIA, UNIDADE, GRUPO, FK_MARCA, MEDIDAS, COR, DT_ULT_COMP, ANTATU"),
                QStringLiteral("'7891234567895', 12.5, 'R-10', 'UN', 1, 1, 'G', 'AZUL', '2025-11-03', '11/12'"));
        // Product 11 has an eight-digit barcode without "7891" in it, so a barcode search for
        // "7891" finds product 10 alone, while "PRODUTO 1" finds both.
        produto(11, QStringLiteral("CODBARRA, PR_VENDA"), QStringLiteral("'12345678', 3"));
        releConfiguracao();
        catalogo->pasta = pasta->caminho();
        // "Laser" comes second on purpose: a job that reaches it cannot be explained by a default
        // to the first printer.
        catalogo->instaladas = {QStringLiteral("Padrao"), QStringLiteral("Laser")};
    }

    // Builds either form with the shared printer catalogue and the scripted dialogs. The lambdas
    // capture the fixture, so the form must not outlive it; the tests keep their forms as locals.
    template <typename F>
    std::unique_ptr<F> Form()
    {
        auto f = std::make_unique<F>();
        f->DefinirCatalogo(catalogo);
        f->perguntarTexto = [this](const QString& titulo, const QString& pergunta, QString& valor) {
            perguntas << titulo + QStringLiteral(" / ") + pergunta;
            // An empty queue acts as a cancelled box. The question is already recorded by then, so
            // a test can still see that it was asked.
            if (respostas.isEmpty())
                return false;
            // Answers are taken in the order they were queued, so a test must queue them in the
            // order the form asks.
            valor = respostas.takeFirst();
            return true;
        };
        f->confirmar = [this](const QString& titulo, const QString& texto) {
            perguntas << titulo + QStringLiteral(" / ") + texto;
            return sim;
        };
        // The notice level is dropped; tests compare only the title and the text.
        f->mostrar = [this](TFormEtiquetas::TAviso, const QString& titulo, const QString& texto) {
            avisos << titulo + QStringLiteral(" / ") + texto;
        };
        return f;
    }

    // Searches by code and adds the product with the quantity answered.
    void Adicionar(TFormEtiquetas& f, int codigo, const QString& quantidade)
    {
        // Button 1 selects the search by code. Setting the text already runs the search, which is
        // why the row count can be checked on the next line.
        f.rgTipoBusca->button(1)->click();
        f.edtBusca->setText(QString::number(codigo));
        // A failure here returns from this helper only; the calling test goes on, and its own
        // checks then fail too.
        ASSERT_EQ(f.gridBusca->rowCount(), 1);
        // The quantity is queued before the double click because the form asks for it during that
        // call.
        respostas << quantidade;
        f.gridBuscaDblClick();
    }

    // Reads one field of a list row by position. A field left unfilled reads as empty text, which
    // is what the tests compare with u"".
    QString Lista(TFormEtiquetas& f, int linha, const char* campo)
    {
        const auto& l = f.cdsProduto();
        return l.valorEm(linha, l.campo(QLatin1String(campo)).indice()).comoTexto();
    }

    std::shared_ptr<CatalogoPdfDeTeste> catalogo = std::make_shared<CatalogoPdfDeTeste>();
    // The three lists belong to the fixture and not to a form, so forms built in the same test
    // share them. Questions and messages pile up until the test clears them.
    QStringList perguntas, respostas, avisos;
    // Read at the moment of each question, so a test can change the answer between two actions on
    // the same form.
    bool sim = true;
};

// Three identical rows for a quantity of 3; a double click takes one away, "Limpar" the rest;
// a quantity that is not a number adds nothing.
TEST_F(FormsEtiquetas, ListaDeAmbos)
{
    // Both forms are used through their common base, so one body checks that they behave alike;
    // the trace names the form that failed.
    std::unique_ptr<TFormEtiquetas> forms[] = {Form<TfrmEtiquetasFast>(), Form<TfrmEtiquetasForts>()};
    for (auto& f : forms) {
        SCOPED_TRACE(f->objectName().toStdString());
        Adicionar(*f, 10, QStringLiteral("3"));
        ASSERT_EQ(f->cdsProduto().quantidade(), 3);
        EXPECT_EQ(f->edtQtdeEtq->text(), u"3");
        EXPECT_TRUE(perguntas.contains(QStringLiteral("Quantidade / Confirme a quantidade de etiquetas")));
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(Lista(*f, r, "DESCRICAO"), u"PRODUTO 10");
            EXPECT_EQ(Lista(*f, r, "DESC_GRUPO"), u"MERCEARIA");
            EXPECT_EQ(Lista(*f, r, "DESC_MARCA"), u"BOA SAFRA");
        }
        EXPECT_EQ(f->gridProdutos->rowCount(), 3);
        // Pictures are saved only when KALVO_AMOSTRAS is set. The description search fills the
        // result grid so that the picture shows rows.
        if (const QString amostras = qEnvironmentVariable("KALVO_AMOSTRAS"); !amostras.isEmpty()) {
            f->show();
            f->rgTipoBusca->button(2)->click();
            f->edtBusca->setText(QStringLiteral("PRODUTO"));
            f->grab().save(amostras + u'/' + f->objectName() + QStringLiteral(".png"));
        }
        // The double click acts on the selected row, so a row is selected first; three rows become
        // two.
        f->gridProdutos->selectRow(1);
        f->gridProdutosDblClick();
        EXPECT_EQ(f->cdsProduto().quantidade(), 2);

        Adicionar(*f, 11, QStringLiteral("x"));
        EXPECT_EQ(f->cdsProduto().quantidade(), 2);
        // value(0) gives an empty string when no message came, so a missing warning fails the
        // comparison instead of stopping the program.
        EXPECT_EQ(avisos.value(0),
                  QStringLiteral("Falta preencher / Quantidade invalida, digite uma quantidade valida."));
        f->btnLimpar->Click();
        EXPECT_EQ(f->cdsProduto().quantidade(), 0);
        EXPECT_EQ(f->gridProdutos->rowCount(), 0);
        // The second form writes to the same lists. Without this, its avisos.value(0) would read
        // the first form's warning.
        avisos.clear();
        perguntas.clear();
    }
}

// Letters never reach a code search; an empty search closes the result; F2 cycles the type and
// clears the field; Ctrl+Delete deletes nothing; "Não" to the close question keeps the form.
TEST_F(FormsEtiquetas, BuscaTeclasESaida)
{
    auto f = Form<TfrmEtiquetasForts>();
    f->show();
    f->rgTipoBusca->button(1)->click();
    // Of "1a0-" only 1 and 0 get through, leaving "10", and the single row shows that the search
    // ran on the filtered text.
    QTest::keyClicks(f->edtBusca, QStringLiteral("1a0-"));
    EXPECT_EQ(f->edtBusca->text(), u"10");
    EXPECT_EQ(f->gridBusca->rowCount(), 1);
    f->edtBusca->clear();
    EXPECT_EQ(f->gridBusca->rowCount(), 0);
    f->rgTipoBusca->button(0)->click();
    QTest::keyClicks(f->edtBusca, QStringLiteral("7891"));
    EXPECT_EQ(f->gridBusca->rowCount(), 1);
    // Starts from type 0, so F2 gives 1, 2 and then wraps to 0. The field holds "7891" at the
    // first press, so the clearing is tested on real content.
    for (int esperado : {1, 2, 0}) {
        QTest::keyClick(f.get(), Qt::Key_F2);
        EXPECT_EQ(f->TipoBusca(), esperado);
        EXPECT_TRUE(f->edtBusca->text().isEmpty());
    }
    f->rgTipoBusca->button(2)->click();
    // "PRODUTO 1" is a part of both "PRODUTO 10" and "PRODUTO 11", hence two rows.
    QTest::keyClicks(f->edtBusca, QStringLiteral("PRODUTO 1"));
    EXPECT_EQ(f->gridBusca->rowCount(), 2);

    Adicionar(*f, 10, QStringLiteral("2"));
    f->gridProdutos->setFocus();
    QTest::keyClick(f->gridProdutos, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(f->cdsProduto().quantidade(), 2);

    // Column 0 holds the delete icon. With "no" as the answer the question is asked, but both rows
    // stay.
    sim = false;
    f->gridProdutosCellClick(0, 0);
    EXPECT_EQ(f->cdsProduto().quantidade(), 2);
    EXPECT_EQ(perguntas.last(), QStringLiteral("Confirmação / Tem certeza que Excluir Item ?"));
    // The answer becomes "yes" before the click on column 2, so that click would lose a row if the
    // column were not checked.
    sim = true;
    f->gridProdutosCellClick(1, 2); // not the icon's column
    EXPECT_EQ(f->cdsProduto().quantidade(), 2);
    f->gridProdutosCellClick(1, 0);
    EXPECT_EQ(f->cdsProduto().quantidade(), 1);

    // Escape goes through the close question: "no" leaves the form visible, and the same key with
    // "yes" closes it.
    sim = false;
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(perguntas.last(), QStringLiteral("A T E N Ç Ã O ! / Deseja Sair?"));
    sim = true;
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
}

// The selection's rows move into the list on show and leave it empty and closed; the second form
// opens a closed selection empty.
TEST_F(FormsEtiquetas, SelecaoDoCadastro)
{
    // This table belongs to the shared data and not to a form, so what one form does to it is seen
    // by the next.
    db::TabelaMemoria& selecao = dados->cdsProduto();
    selecao.abrir();
    for (int i = 0; i < 2; ++i) {
        selecao.acrescentar();
        selecao.campo(QStringLiteral("CODIGO")).definir(10);
        selecao.campo(QStringLiteral("DESCRICAO")).definir(QStringLiteral("DA SELECAO"));
        // "tamanho" is filled to show that it stays behind: the list's own "Tamanho" must still be
        // empty after the move.
        selecao.campo(QStringLiteral("tamanho")).definir(QStringLiteral("GG"));
        selecao.gravar();
    }
    auto f = Form<TfrmEtiquetasForts>();
    f->show();
    EXPECT_EQ(f->cdsProduto().quantidade(), 2);
    EXPECT_EQ(Lista(*f, 0, "DESCRICAO"), u"DA SELECAO");
    EXPECT_EQ(Lista(*f, 0, "Tamanho"), u"");
    EXPECT_FALSE(selecao.ativo());
    // The first form left the selection closed, so this one finds nothing to bring and opens it,
    // ready to receive rows.
    auto g = Form<TfrmEtiquetasForts>();
    g->show();
    EXPECT_EQ(g->cdsProduto().quantidade(), 0);
    EXPECT_TRUE(selecao.ativo());
    EXPECT_TRUE(selecao.vazio());

    // No abrir() is needed here because the second form left the selection open. The other form
    // class must then take the row and close the selection in the same way.
    selecao.acrescentar();
    selecao.campo(QStringLiteral("CODIGO")).definir(11);
    selecao.gravar();
    auto h = Form<TfrmEtiquetasFast>();
    h->show();
    EXPECT_EQ(h->cdsProduto().quantidade(), 1);
    EXPECT_FALSE(selecao.ativo());
}

// "etiqueta 60" with the switch on asks the collection once per addition and stamps every row
// of it; another template, or the switch off, asks nothing.
TEST_F(FormsEtiquetas, Colecao)
{
    empresa("PEDIR_COLE_ETIQUETA", "S");
    auto f = Form<TfrmEtiquetasFast>();
    f->cbModeloEtq->setCurrentText(QStringLiteral("etiqueta 60"));
    // The quantity is asked first and the collection second. Adicionar is not used because it
    // queues its quantity last, so a collection queued before it would be taken as the quantity.
    respostas << QStringLiteral("2") << QStringLiteral("VERÃO");
    f->rgTipoBusca->button(1)->click();
    f->edtBusca->setText(QStringLiteral("10"));
    f->gridBuscaDblClick();
    // One question for two labels: the answer is kept for the whole addition and not asked row by
    // row.
    EXPECT_EQ(perguntas.count(QStringLiteral("Coleção / Digite a coleção para sair na Etiqueta.")), 1);
    ASSERT_EQ(f->cdsProduto().quantidade(), 2);
    EXPECT_EQ(Lista(*f, 0, "COLECAO"), u"VERÃO");
    EXPECT_EQ(Lista(*f, 1, "COLECAO"), u"VERÃO");

    perguntas.clear();
    f->cbModeloEtq->setCurrentText(QStringLiteral("etiqueta 80"));
    Adicionar(*f, 10, QStringLiteral("1"));
    // The whole list is compared, so any further question would fail the test.
    EXPECT_EQ(perguntas, QStringList{QStringLiteral("Quantidade / Confirme a quantidade de etiquetas")});
    // Rows 0 and 1 come from the first addition, so row 2 is the new one, and it must not inherit
    // the earlier collection.
    EXPECT_EQ(Lista(*f, 2, "COLECAO"), u"");
    // The switch changes while the form is open, and the next addition must already follow it.
    empresa("PEDIR_COLE_ETIQUETA", "N");
    f->cbModeloEtq->setCurrentText(QStringLiteral("etiqueta 60"));
    Adicionar(*f, 10, QStringLiteral("1"));
    // One quantity question from each of the last two additions; a collection question would make
    // three.
    EXPECT_EQ(perguntas.size(), 2);
}

// Absent, the first form starts on the first template and printer, barcode search, no preview
// and one label; every close question writes the five keys, whatever the answer.
TEST_F(FormsEtiquetas, PositionIni)
{
    auto f = Form<TfrmEtiquetasFast>();
    f->show();
    EXPECT_EQ(f->cbModeloEtq->currentIndex(), 0);
    EXPECT_EQ(f->cbImpressoras->currentIndex(), 0);
    EXPECT_EQ(f->TipoBusca(), 0);
    EXPECT_FALSE(f->chkVisualizar->isChecked());
    EXPECT_EQ(f->edtQtdeEtq->text(), u"1");
    // Each of the five values differs from its starting value, so a key that was not saved or not
    // read shows up below.
    f->cbModeloEtq->setCurrentIndex(13);
    f->cbImpressoras->setCurrentIndex(1);
    f->rgTipoBusca->button(2)->click();
    f->chkVisualizar->setChecked(true);
    f->edtQtdeEtq->setText(QStringLiteral("5"));
    sim = false;
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible());
    sim = true;
    QTest::keyClick(f.get(), Qt::Key_Escape);

    // A new form can only know these values from the file, which makes this a full write and read.
    auto g = Form<TfrmEtiquetasFast>();
    g->show();
    EXPECT_EQ(g->cbModeloEtq->currentIndex(), 13);
    EXPECT_EQ(g->cbImpressoras->currentIndex(), 1);
    EXPECT_EQ(g->TipoBusca(), 2);
    EXPECT_TRUE(g->chkVisualizar->isChecked());
    EXPECT_EQ(g->edtQtdeEtq->text(), u"5");
}

// The layouts print on the printer chosen in the list; a missing template says so after
// "Falha: "; "25x40 Gondola" in two columns prints nothing.
TEST_F(FormsEtiquetas, ImpressaoNaImpressoraEscolhida)
{
    const QString pdf = pasta->arquivo(QStringLiteral("Laser.pdf"));
    auto f = Form<TfrmEtiquetasForts>();
    Adicionar(*f, 10, QStringLiteral("3"));
    f->cbImpressoras->setCurrentText(QStringLiteral("Laser"));
    f->ComboBox1->setCurrentText(QStringLiteral("25x40 Gondola"));
    // Choosing the gondola size sets the columns to 1. The next line forces 2, a pair for which
    // there is no built-in layout.
    EXPECT_EQ(f->cbColunas->currentText(), u"1");
    f->cbColunas->setCurrentText(QStringLiteral("2"));
    f->btnImprimirClick();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    f->ComboBox1->setCurrentText(QStringLiteral("25x45"));
    f->btnImprimirClick();
    EXPECT_TRUE(QFileInfo::exists(pdf));
    // Covers both clicks so far: the size without a layout is skipped silently, and the good print
    // shows no message.
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'\n').toStdString();
    f->cbImpressoras->setCurrentText(QStringLiteral("Padrao"));
    f->btnImprimirClick();
    EXPECT_EQ(avisos.value(0), QStringLiteral("Falha / Falha: \nImpressora não disponível: Padrao"));

    avisos.clear();
    auto g = Form<TfrmEtiquetasFast>();
    Adicionar(*g, 10, QStringLiteral("1"));
    // Removes the first form's PDF so that the next check can only be met by this form's print.
    QFile::remove(pdf);
    g->cbImpressoras->setCurrentText(QStringLiteral("Laser"));
    g->cbModeloEtq->setCurrentText(QStringLiteral("Etiqueta Argox 30x50"));
    g->btnImprimirClick();
    EXPECT_TRUE(QFileInfo::exists(pdf));
    // Only the link goes away. The same template that has just printed now fails, and the message
    // must carry the full path that was tried.
    QFile::remove(pasta->arquivo(QStringLiteral("Relatorio")));
    g->btnImprimirClick();
    EXPECT_EQ(avisos.value(0), QStringLiteral("Falha / Falha: \nRelatório não encontrado: ")
                                   + LayoutDoModelo(QStringLiteral("Etiqueta Argox 30x50")));
    // Neither the successful print nor the failed one empties the list.
    EXPECT_EQ(g->cdsProduto().quantidade(), 1);
}

// With "Visualizar a impressão" the preview shows the template's "P" variant when there is one,
// the template itself otherwise, on the printer chosen.
TEST_F(FormsEtiquetas, Previa)
{
    QStringList previas;
    // The hook is global and this lambda refers to a local list, so it must be reset before the
    // test ends; otherwise a later preview would write to a list that is gone.
    LigacoesSaidaRelatorio().Previa = [&](const TRelatorioPreparado& r, const QString&, const QString& impressora,
                                          int) { previas << r.nome + QStringLiteral(" em ") + impressora; };
    auto f = Form<TfrmEtiquetasFast>();
    Adicionar(*f, 10, QStringLiteral("2"));
    f->cbImpressoras->setCurrentText(QStringLiteral("Laser"));
    f->chkVisualizar->setChecked(true);
    // "Etiqueta 21" has a preview variant whose report name ends in "(prévia)"; "etiqueta 80" has
    // none and falls back to its own template.
    f->cbModeloEtq->setCurrentText(QStringLiteral("Etiqueta 21"));
    f->btnImprimirClick();
    f->cbModeloEtq->setCurrentText(QStringLiteral("etiqueta 80"));
    f->btnImprimirClick();
    LigacoesSaidaRelatorio().Previa = nullptr;
    EXPECT_EQ(previas,
              (QStringList{QStringLiteral("Etiqueta 21 (prévia) em Laser"), QStringLiteral("etiqueta 80 em Laser")}));
    // A preview replaces the print, so no file reaches the printer.
    EXPECT_FALSE(QFileInfo::exists(pasta->arquivo(QStringLiteral("Laser.pdf"))));
}

// "25x45 Lote" asks the validity: a cancelled box prints nothing; a past date typed as eight
// digits is accepted and written, as dd/mm/yyyy, into every row before the print.
TEST_F(FormsEtiquetas, ValidadeDoLote)
{
    const QString pdf = pasta->arquivo(QStringLiteral("Laser.pdf"));
    auto f = Form<TfrmEtiquetasForts>();
    Adicionar(*f, 10, QStringLiteral("3"));
    f->cbImpressoras->setCurrentText(QStringLiteral("Laser"));
    f->ComboBox1->setCurrentText(QStringLiteral("25x45 Lote"));
    f->cbColunas->setCurrentText(QStringLiteral("2"));
    QStringList validades;
    // Stands in for the validity box: with nothing queued it is cancelled, otherwise it hands over
    // the next text and accepts.
    f->pedirValidade = [&](QString& v) {
        if (validades.isEmpty())
            return false;
        v = validades.takeFirst();
        return true;
    };
    f->btnImprimirClick();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(Lista(*f, 0, "Validade"), u"");
    // Eight digits without separators: "01012020" is read as 01/01/2020.
    validades << QStringLiteral("01012020");
    f->btnImprimirClick();
    EXPECT_TRUE(QFileInfo::exists(pdf));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(Lista(*f, r, "Validade"), u"01/01/2020");
}

// Zebra Serial on "Lpt1:" mapped to a file: the labels with the company's name and
// "Etiquetas Geradas!"; a port that cannot be opened shows its error and the list stays.
TEST_F(FormsEtiquetas, ZebraSerial)
{
    const QString prn = pasta->arquivo(QStringLiteral("zebra.prn"));
    QFile ini(pasta->arquivo(QStringLiteral("KvPortas.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // KvPortas.ini redirects the ports to files. LPT1 gets a writable path, while COM1 points into
    // a folder that does not exist, so opening it fails.
    ini.write("[Portas]\nLPT1=" + prn.toUtf8() + "\nCOM1=" + pasta->arquivo(QStringLiteral("falta/x.prn")).toUtf8()
              + "\n");
    // Closed before the form is used, so that the mapping is on disk when the port is looked up.
    ini.close();
    auto f = Form<TfrmEtiquetasForts>();
    Adicionar(*f, 10, QStringLiteral("3"));
    f->cbPorta->setCurrentText(QStringLiteral("Lpt1:"));
    f->Button1->Click();
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Informação / Etiquetas Geradas!")});
    QFile saida(prn);
    ASSERT_TRUE(saida.open(QIODevice::ReadOnly));
    const QByteArray fluxo = saida.readAll();
    // Two labels fit side by side and each pair ends with one P1, so three labels need two.
    EXPECT_EQ(fluxo.count("P1\r\n"), 2);
    EXPECT_TRUE(fluxo.contains("A125,00,0,1,1,2,N,\"MERCADO BOA VISTA       No.G\"\r\n"));
    // A442 is the right-hand label and A125 the left-hand one, so these checks cover both columns.
    EXPECT_TRUE(fluxo.contains("A442,152,0,2,1,2,N,\"R$ 12,50\"\r\n"));
    EXPECT_TRUE(fluxo.contains("A125,152,0,1,1,1,N,\"DT: 03/11/2025 - 11/12\"\r\n"));

    avisos.clear();
    f->cbPorta->setCurrentText(QStringLiteral("com1:"));
    f->Button1->Click();
    ASSERT_EQ(avisos.size(), 1);
    // Only the start is compared because the text in parentheses depends on the system.
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("Falha / Não foi possível abrir a porta com1: (")))
        << avisos[0].toStdString();
    EXPECT_EQ(f->cdsProduto().quantidade(), 3);
}

} // namespace
} // namespace kalvo::teste
