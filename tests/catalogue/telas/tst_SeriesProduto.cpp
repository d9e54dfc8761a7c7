// The serial numbers window offscreen over a store database: a reader's serials one after
// another, the danger question, the release from warranty and the count against the stock.
#include "EstoqueDeTeste.h"
#include "catalogue/telas/uFrmSeriesProduto.h"
#include "shell/theme/base/uCabecalhoBS.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace kalvo;

namespace {

// Product 1 "NOTEBOOK X" with 5 units and the serials 11 "AAA" (available), 12 "BBB" (under
// warranty) and 13 "CCC" (available); product 2 without serials; purchase 4 of 4 serials.
class Series : public teste::EstoqueNoBanco {
protected:
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        dados->idUsuario = 3;
        // The name is stored with blanks around it, and the window's subtitle is expected to show
        // it trimmed.
        exec(QStringLiteral("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, SERIAL, QTD_ATUAL) values "
                            "(1, 1, ' NOTEBOOK X ', 'S', 5)"));
        exec(QStringLiteral("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, SERIAL, QTD_ATUAL) values "
                            "(2, 1, 'MOUSE', 'S', 0)"));
        exec(QStringLiteral("insert into COMPRA (ID, FKEMPRESA, FKFORNECEDOR, DATA) values (4, 1, 9, '2026-01-05')"));
        exec(QStringLiteral("insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE, SITUACAO, DATA_ENTRADA, FK_COMPRA) "
                            "values (11, 1, 'AAA', 'D', '2026-01-05', 4)"));
        exec(QStringLiteral("insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE, SITUACAO) values (12, 1, 'BBB', 'G')"));
        // SITUACAO is null here, not 'D': the window must list and count such a serial as
        // available.
        exec(QStringLiteral("insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE, SITUACAO, FK_COMPRA) "
                            "values (13, 1, 'CCC', null, 4)"));
    }
    // Preparar and the question callback are in place before show, and the window is then
    // activated, because the focus checks need an active window. The callback holds this, so the
    // window must not outlive the fixture.
    std::unique_ptr<TfrmSeriesProduto> janela(qint64 produto = 1, qint64 compra = 0, int esperadas = 0)
    {
        auto f = std::make_unique<TfrmSeriesProduto>();
        f->Preparar(produto, compra, esperadas);
        f->confirmarExclusao = [this](const QString& serie) {
            perguntas << serie;
            return resposta;
        };
        f->show();
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        return f;
    }
    // Joins one row's cells with bars, so an empty cell leaves two bars together: CCC without an
    // entry date reads CCC|Disponível|||.
    static QString linha(const TfrmSeriesProduto& f, int l)
    {
        QStringList c;
        for (int i = 0; i < f.grdSeries->columnCount(); ++i)
            c << f.grdSeries->item(l, i)->text();
        return c.join(u'|');
    }
    // Serial of the current row, or an empty string when the grid has no current row and
    // currentRow gives -1.
    static QString atual(const TfrmSeriesProduto& f)
    {
        const int l = f.grdSeries->currentRow();
        return l < 0 ? QString() : f.grdSeries->item(l, 0)->text();
    }
    static QColor cor(const QLabel* l) { return l->palette().color(QPalette::WindowText); }
    // Moves the grid to the row with this serial, as F3 and F4 act on the current row. With no
    // match the current row stays as it was, so a mistyped serial would act on another one.
    void em(TfrmSeriesProduto& f, const QString& serie)
    {
        for (int l = 0; l < f.grdSeries->rowCount(); ++l)
            if (f.grdSeries->item(l, 0)->text() == serie)
                f.grdSeries->setCurrentCell(l, 0);
    }
    // Reads the situation straight from the table, past the window, with null read as 'D' so that
    // serials 11 and 13 compare alike.
    QString situacao(int codigo)
    {
        return ler(QStringLiteral("select coalesce(SITUACAO, 'D') from PRODUTO_SERIAL where CODIGO = %1").arg(codigo)).comoTexto();
    }
    QStringList perguntas;
    bool resposta = false;
};

TEST_F(Series, ListaNaOrdemDasSituacoes)
{
    auto f = janela();
    EXPECT_EQ(f->Cabecalho->Subtitulo(), QStringLiteral("1 · NOTEBOOK X"));
    ASSERT_EQ(f->grdSeries->rowCount(), 3);
    // The order is by situation, not by code: 11 and 13 are available and come first, then 12
    // under warranty.
    EXPECT_EQ(linha(*f, 0), QStringLiteral("AAA|Disponível||05/01/2026|"));
    EXPECT_EQ(linha(*f, 1), QStringLiteral("CCC|Disponível|||"));
    EXPECT_EQ(linha(*f, 2), QStringLiteral("BBB|Garantia ou avaria|||"));
    EXPECT_FALSE(f->lblVazia->isVisible());
    EXPECT_TRUE(f->edtNova->hasFocus());
    auto vazia = janela(2);
    EXPECT_EQ(vazia->grdSeries->rowCount(), 0);
    EXPECT_TRUE(vazia->lblVazia->isVisible());
}

TEST_F(Series, EnterCadastraEEsperaAProxima)
{
    auto f = janela();
    // Typed with outer blanks and in small letters; the serial is saved trimmed and in capitals,
    // as ABC 123.
    QTest::keyClicks(f->edtNova, QStringLiteral("  abc 123 "));
    QTest::keyClick(f->edtNova, Qt::Key_Return);
    EXPECT_EQ(f->lblRetorno->text(), QStringLiteral("Série ABC 123 cadastrada."));
    EXPECT_EQ(cor(f->lblRetorno), TfrmSeriesProduto::kVerde);
    EXPECT_EQ(f->edtNova->text(), QString());
    EXPECT_EQ(atual(*f), QStringLiteral("ABC 123"));
    EXPECT_TRUE(f->edtNova->hasFocus());
    EXPECT_EQ(ler(QStringLiteral("select count(*) from PRODUTO_SERIAL where ID_PRODUTO = 1 and NUMERO_SERIE = 'ABC 123'"))
                  .comoInteiro(), 1);

    // Two blanks inside this time. Saving folds them into one, so the serial meets the one just
    // saved. The edit keeps both blanks, in capitals, and selects the whole text so that the next
    // serial read replaces it.
    QTest::keyClicks(f->edtNova, QStringLiteral("abc  123"));
    EXPECT_EQ(f->lblRetorno->text(), QString()); // typing clears the last answer
    QTest::keyClick(f->edtNova, Qt::Key_Enter);
    EXPECT_EQ(f->lblRetorno->text(), QStringLiteral("A série ABC 123 já está cadastrada neste produto (disponível)."));
    EXPECT_EQ(cor(f->lblRetorno), TfrmSeriesProduto::kVermelho);
    EXPECT_EQ(f->edtNova->selectedText(), QStringLiteral("ABC  123"));
    EXPECT_TRUE(f->edtNova->hasFocus());
    EXPECT_TRUE(f->isVisible()); // Enter never closes
}

TEST_F(Series, F3PerguntaAntesDeExcluir)
{
    auto f = janela();
    em(*f, QStringLiteral("CCC"));
    QTest::keyClick(f.get(), Qt::Key_F3);
    EXPECT_EQ(perguntas, QStringList{QStringLiteral("CCC")});
    EXPECT_EQ(situacao(13), QStringLiteral("D")); // "Não" keeps it
    resposta = true;
    QTest::keyClick(f.get(), Qt::Key_F3);
    EXPECT_EQ(f->lblRetorno->text(), QStringLiteral("Série CCC excluída."));
    EXPECT_EQ(ler(QStringLiteral("select count(*) from PRODUTO_SERIAL where CODIGO = 13")).comoInteiro(), 0);
    EXPECT_EQ(f->grdSeries->rowCount(), 2);
    // CCC had a null situation yet counted as available, so the count falls from 2 to 1 while the
    // stock stays at 5.
    EXPECT_EQ(f->lblContagem->text(), QStringLiteral("1 disponível(is) · estoque 5"));

    em(*f, QStringLiteral("BBB"));
    QTest::keyClick(f.get(), Qt::Key_F3); // not available: refused in red
    EXPECT_EQ(f->lblRetorno->text(), QStringLiteral("A série BBB está em garantia ou avaria e não pode ser excluída."));
    EXPECT_EQ(cor(f->lblRetorno), TfrmSeriesProduto::kVermelho);
}

TEST_F(Series, F4LiberaAQueVoltouEmGarantia)
{
    auto f = janela();
    em(*f, QStringLiteral("BBB"));
    QTest::keyClick(f.get(), Qt::Key_F4);
    EXPECT_EQ(f->lblRetorno->text(), QStringLiteral("Série BBB liberada para venda."));
    EXPECT_EQ(cor(f->lblRetorno), TfrmSeriesProduto::kVerde);
    EXPECT_EQ(situacao(12), QStringLiteral("D"));
    EXPECT_EQ(atual(*f), QStringLiteral("BBB")); // the list back on the same serial
    // AAA and CCC were available and BBB joins them, which makes 3.
    EXPECT_EQ(f->lblContagem->text(), QStringLiteral("3 disponível(is) · estoque 5"));
    // AAA is already available, so there is nothing to release and the answer is red.
    em(*f, QStringLiteral("AAA"));
    QTest::keyClick(f.get(), Qt::Key_F4);
    EXPECT_EQ(cor(f->lblRetorno), TfrmSeriesProduto::kVermelho);
    EXPECT_TRUE(perguntas.isEmpty()); // F4 asks nothing
}

TEST_F(Series, F3EF4SemLinhaNaoFazemNada)
{
    auto f = janela(2);
    // With yes as the prepared answer, only the missing row can hold F3 back; perguntas must stay
    // empty, so the question is not even asked.
    resposta = true;
    QTest::keyClick(f.get(), Qt::Key_F3);
    QTest::keyClick(f.get(), Qt::Key_F4);
    EXPECT_TRUE(perguntas.isEmpty());
    EXPECT_EQ(f->lblRetorno->text(), QString());
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(Series, ContagemContraOEstoque)
{
    struct {
        // Put into the update as SQL text, not as a string value, so "null" sets the column to
        // null, which the window shows as 0.
        const char* estoque;
        qint64 compra;
        int esperadas;
        const char* texto;
        // Red means the whole units in stock outnumber the available serials. 2.9 counts as 2,
        // which 2 serials cover, so grey; 3 is more than 2, so red. Null counts as 0, and more
        // serials than stock is still grey.
        QColor cor;
    } casos[] = {
        {"5", 0, 0, "2 disponível(is) · estoque 5", TfrmSeriesProduto::kVermelho},
        {"2.9", 0, 0, "2 disponível(is) · estoque 2,9", TfrmSeriesProduto::kCinza}, // whole units only
        {"3", 0, 0, "2 disponível(is) · estoque 3", TfrmSeriesProduto::kVermelho},
        {"2", 0, 0, "2 disponível(is) · estoque 2", TfrmSeriesProduto::kCinza},
        {"1234.5", 4, 4, "2 disponível(is) · estoque 1.234,5 · desta compra: 2 de 4", TfrmSeriesProduto::kVermelho},
        {"null", 0, 0, "2 disponível(is) · estoque 0", TfrmSeriesProduto::kCinza},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        exec(QStringLiteral("update PRODUTO set QTD_ATUAL = %1 where CODIGO = 1").arg(QLatin1String(c.estoque)));
        auto f = janela(1, c.compra, c.esperadas);
        EXPECT_EQ(f->lblContagem->text(), QString::fromUtf8(c.texto));
        EXPECT_EQ(cor(f->lblContagem), c.cor);
    }
    // Three available with five in stock: red; three units: grey.
    exec(QStringLiteral("update PRODUTO_SERIAL set SITUACAO = 'D' where CODIGO = 12"));
    exec(QStringLiteral("update PRODUTO set QTD_ATUAL = 5 where CODIGO = 1"));
    auto f = janela();
    EXPECT_EQ(f->lblContagem->text(), QStringLiteral("3 disponível(is) · estoque 5"));
    EXPECT_EQ(cor(f->lblContagem), TfrmSeriesProduto::kVermelho);
    exec(QStringLiteral("update PRODUTO set QTD_ATUAL = 3 where CODIGO = 1"));
    // The window is still the one opened at stock 5; this call reads the stock again, and 3
    // serials now cover 3 units.
    f->AtualizarContagem();
    EXPECT_EQ(f->lblContagem->text(), QStringLiteral("3 disponível(is) · estoque 3"));
    EXPECT_EQ(cor(f->lblContagem), TfrmSeriesProduto::kCinza);
}

TEST_F(Series, CompraContaSoAsDela)
{
    // Purchase 4 already owns AAA and CCC, so the window opens at 2 of 4. The serial typed here is
    // saved with FK_COMPRA 4, and the count moves to 3 of 4; BBB has no purchase and stays out of
    // it.
    auto f = janela(1, 4, 4);
    QTest::keyClicks(f->edtNova, QStringLiteral("ddd"));
    QTest::keyClick(f->edtNova, Qt::Key_Return);
    EXPECT_EQ(f->lblContagem->text(), QStringLiteral("3 disponível(is) · estoque 5 · desta compra: 3 de 4"));
    EXPECT_EQ(ler(QStringLiteral("select FK_COMPRA from PRODUTO_SERIAL where NUMERO_SERIE = 'DDD'")).comoInteiro(), 4);
}

} // namespace
