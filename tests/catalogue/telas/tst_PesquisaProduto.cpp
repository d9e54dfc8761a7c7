// The product search: the filter a text gives as a table, then the dialog offscreen over a
// store database with 250 products of two companies and the supplier links a pick may replace.
#include "EstoqueDeTeste.h"
#include "catalogue/telas/uFrmPesquisaProduto.h"
#include "catalogue/uPesquisaProduto.h"
#include "log/uLogOperacao.h"
#include "shell/theme/base/uBotaoBS.h"

#include <QApplication>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace kalvo;

namespace {

// One row of the table: the four arguments of FiltroDaPesquisa, then what it has to return.
struct CasoFiltro {
    TCampoPesquisa campo;
    QString texto;
    int empresa;
    bool ativos;
    const char* filtro; // empty: not run
    const char* parametro; // the text parameter, or the hint when not run
};

TEST(FiltroDaPesquisa, CondicaoOrdemEParametros)
{
    // Longer than the 98 characters a description search keeps.
    const QString longo = QString(120, u'X');
    // Blank text lists by code, up to 200 rows, whichever field is chosen. A code is trimmed at
    // the ends but not inside, so " 123 " runs and "1 2" is refused. 2147483647 is the largest
    // 32-bit integer and still runs; larger numbers and negative ones are numbers without a
    // product, so they get the "not found" hint and no query. The barcode keeps 19 characters and
    // gains a closing %, 20 in all; the description keeps 98 between two, 100 in all.
    const CasoFiltro casos[] = {
        {cpDescricao, QStringLiteral("  "), 0, false, " order by CODIGO rows 200", ""},
        {cpCodigo, {}, 2, true, " where EMPRESA = :PEMP and ATIVO = 'S' order by CODIGO rows 200", ""},
        {cpCodigo, QStringLiteral(" 123 "), 0, false, " where CODIGO = :PCOD order by CODIGO", ""},
        {cpCodigo, QStringLiteral("123"), 3, false, " where EMPRESA = :PEMP and CODIGO = :PCOD order by CODIGO", ""},
        {cpCodigo, QStringLiteral("2147483647"), 0, false, " where CODIGO = :PCOD order by CODIGO", ""},
        {cpCodigo, QStringLiteral("12a"), 0, false, "",
         "O código aceita só números. Para procurar por texto, use Descrição."},
        {cpCodigo, QStringLiteral("1 2"), 0, false, "",
         "O código aceita só números. Para procurar por texto, use Descrição."},
        {cpCodigo, QStringLiteral("3000000000"), 0, false, "", "Nenhum produto encontrado."},
        {cpCodigo, QStringLiteral("99999999999999999999999"), 0, false, "", "Nenhum produto encontrado."},
        {cpCodigo, QStringLiteral("-5"), 0, false, "", "Nenhum produto encontrado."},
        {cpCodigoBarras, QStringLiteral("78912345678901234567890"), 0, true,
         " where ATIVO = 'S' and CODBARRA like :PBAR order by CODBARRA rows 500", "7891234567890123456%"},
        {cpDescricao, QStringLiteral("caneta"), 0, false, " where DESCRICAO like :PDES order by DESCRICAO rows 500",
         "%caneta%"},
        {cpDescricao, longo, 0, false, " where DESCRICAO like :PDES order by DESCRICAO rows 500", nullptr},
    };
    for (const CasoFiltro& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        const TFiltroPesquisa f = FiltroDaPesquisa(c.campo, c.texto, c.empresa, c.ativos);
        // An empty filter in the table stands for a search that must not run.
        EXPECT_EQ(f.Executar, *c.filtro != 0);
        EXPECT_EQ(f.Filtro, QString::fromUtf8(c.filtro));
        if (!f.Executar) {
            // Without a query there are no parameters to compare, so parametro holds the expected
            // hint here.
            EXPECT_EQ(f.Dica, QString::fromUtf8(c.parametro));
            continue;
        }
        // The parameters are told apart by name. PEMP and PCOD are compared with the case's own
        // input; any other is the text pattern, and a null parametro selects the long text, where
        // 98 of the 120 characters remain.
        for (const auto& [nome, valor] : f.Parametros) {
            if (nome == QLatin1String("PEMP"))
                EXPECT_EQ(valor.toInt(), c.empresa);
            else if (nome == QLatin1String("PCOD"))
                EXPECT_EQ(valor.toLongLong(), c.texto.trimmed().toLongLong());
            else if (c.parametro)
                EXPECT_EQ(valor.toString(), QString::fromUtf8(c.parametro));
            else
                EXPECT_EQ(valor.toString(), u'%' + QString(98, u'X') + u'%');
        }
    }
}

TEST(FiltroDaPesquisa, Dicas)
{
    // No rows gives the same hint with or without a typed text, so the count is looked at before
    // the flag.
    EXPECT_EQ(DicaDaPesquisa(false, 0), QStringLiteral("Nenhum produto encontrado."));
    EXPECT_EQ(DicaDaPesquisa(true, 0), QStringLiteral("Nenhum produto encontrado."));
    EXPECT_EQ(DicaDaPesquisa(false, 200), QStringLiteral("Primeiros 200 produtos. Digite para pesquisar."));
    EXPECT_EQ(DicaDaPesquisa(false, 7), QStringLiteral("Primeiros 7 produtos. Digite para pesquisar."));
    EXPECT_EQ(DicaDaPesquisa(true, 499), QStringLiteral("499 produto(s)."));
    // Reaching the limit of 500 is taken as a cut list, even if exactly 500 products match; 499 is
    // reported as a full count.
    EXPECT_EQ(DicaDaPesquisa(true, 500), QStringLiteral("Mostrando os 500 primeiros. Refine a pesquisa."));
    EXPECT_EQ(DicaDaPesquisa(true, 1), QStringLiteral("1 produto(s)."));
}

// Products 1 to 250: odd codes of company 1, even of company 2; every third inactive; group
// code mod 5; price code × 1,25. Product 251 holds a long text in the middle of its name.
class Pesquisa : public teste::EstoqueNoBanco {
protected:
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, UF) values (2, 'FILIAL', 'SP')"));
        // Product 7, used by many tests, is PRODUTO 007 of company 1, barcode 7890000000007, group
        // 2, price 8.75, active. The padding to three digits makes the order by name equal the
        // order by code.
        for (int i = 1; i <= 250; ++i)
            exec(QStringLiteral("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, GRUPO, PR_VENDA, ATIVO) "
                                "values (%1, %2, 'PRODUTO %3', '789%4', %5, %6, '%7')")
                     .arg(i)
                     .arg(i % 2 ? 1 : 2)
                     .arg(i, 3, 10, QChar(u'0'))
                     .arg(i, 10, 10, QChar(u'0'))
                     .arg(i % 5)
                     .arg(i * 1.25)
                     .arg(QChar(i % 3 == 0 ? u'N' : u'S')));
        // Exactly 98 Xs, the number a description search keeps. Barcode, group and price are left
        // unset, so this product stays out of the barcode searches.
        exec(QStringLiteral("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, ATIVO) values (251, 1, 'AB%1CD', 'S')")
                 .arg(QString(98, u'X')));
        for (const char* v : {"(1, 9, 'A1', 7)", "(2, 9, 'B2', 7)", "(3, 8, 'C3', 7)"})
            exec(QStringLiteral("insert into XMLPRODUTO (CODIGO, ID_FORNECEDOR, ID_PRODUTO_FORN, ID_PRODUTO_LOCAL) "
                                "values %1")
                     .arg(QLatin1String(v)));
    }
    // Company and active flag are set before show, because the opening search already uses them.
    // Company 0 means no company filter.
    std::unique_ptr<TfrmPesquisaProduto> abrirDialogo(int empresa = 0, bool ativos = false)
    {
        auto f = std::make_unique<TfrmPesquisaProduto>();
        f->FEmpresa = empresa;
        f->FSoAtivos = ativos;
        // Questions and warnings go to lists instead of boxes, which would block the test;
        // resposta is read at the moment of the question.
        f->confirmar = [this](const QString& titulo, const QString& texto) {
            perguntas << titulo + QStringLiteral(" / ") + texto;
            return resposta;
        };
        f->avisar = [this](const QString& titulo, const QString& texto) { avisos << titulo + QStringLiteral(" / ") + texto; };
        // Values that no test expects, so a zero afterwards proves that opening the dialog cleared
        // the earlier choice.
        dados->vCodProduto = 99;
        dados->vCodGrupo = 99;
        f->show();
        return f;
    }
    // Column 0 is the code; the order is that of the grid.
    static QStringList codigos(const TfrmPesquisaProduto& f)
    {
        QStringList r;
        for (int l = 0; l < f.DBGrideh1->rowCount(); ++l)
            r << f.DBGrideh1->item(l, 0)->text();
        return r;
    }
    // One text such as "2,3"; the inner select fixes the order, so the result can be compared as a
    // whole.
    QString vinculos() { return ler(QStringLiteral("select list(CODIGO, ',') from (select CODIGO from XMLPRODUTO order by CODIGO)")).comoTexto(); }
    // A log that cannot be opened reads as empty text, so the checks for a message fail rather
    // than crash.
    static QString log() {
        QFile f(ArquivoDoLog(QStringLiteral("Produtos")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    QStringList perguntas, avisos;
    bool resposta = true;
};

TEST_F(Pesquisa, AbreComOsPrimeiros200PorCodigo)
{
    auto f = abrirDialogo();
    EXPECT_EQ(dados->vCodProduto, 0);
    EXPECT_EQ(dados->vCodGrupo, 0);
    ASSERT_EQ(f->DBGrideh1->rowCount(), 200);
    EXPECT_EQ(f->DBGrideh1->item(0, 0)->text(), QStringLiteral("1"));
    // The 200 rows are the lowest codes in order, out of 251 products.
    EXPECT_EQ(f->DBGrideh1->item(199, 0)->text(), QStringLiteral("200"));
    EXPECT_EQ(f->lblDica->text(), QStringLiteral("Primeiros 200 produtos. Digite para pesquisar."));
    // The mark stands on the column being searched. Description is the starting field, although
    // the opening list is ordered by code.
    EXPECT_EQ(f->DBGrideh1->horizontalHeaderItem(2)->text(), QStringLiteral("» Descrição"));
    // Button numbers follow the grid columns: 0 code, 1 barcode, 2 description.
    EXPECT_TRUE(f->rgCampo->button(2)->isChecked());
    EXPECT_TRUE(log().contains(QStringLiteral("abriu a pesquisa de produtos")));
    EXPECT_TRUE(log().contains(QStringLiteral("empresa=0 so_ativos=False")));
}

TEST_F(Pesquisa, CodigoSoComAlgarismos)
{
    auto f = abrirDialogo();
    f->edtLoc->setText(QStringLiteral("ABC 123"));
    EXPECT_EQ(f->lblDica->text(), QStringLiteral("Nenhum produto encontrado."));
    // Changing to the code field strips what is not a digit from "ABC 123" and searches again with
    // 123.
    f->rgCampo->button(0)->click();
    EXPECT_EQ(f->edtLoc->text(), QStringLiteral("123"));
    EXPECT_EQ(codigos(*f), QStringList{QStringLiteral("123")});
    EXPECT_EQ(f->lblDica->text(), QStringLiteral("1 produto(s)."));
    EXPECT_EQ(f->DBGrideh1->horizontalHeaderItem(0)->text(), QStringLiteral("» Código"));
    EXPECT_EQ(f->DBGrideh1->horizontalHeaderItem(2)->text(), QStringLiteral("Descrição"));

    // x and the minus sign are dropped and 4 is added to 123. No product has code 1234.
    QTest::keyClicks(f->edtLoc, QStringLiteral("x-4"));
    EXPECT_EQ(f->edtLoc->text(), QStringLiteral("1234")); // letters and signs are not typed
    EXPECT_EQ(f->lblDica->text(), QStringLiteral("Nenhum produto encontrado."));

    // Setting the text goes around the key filter, so the filter builder has to refuse it. The
    // rows of the previous search must not stay on screen under the new hint.
    f->edtLoc->setText(QStringLiteral("12a")); // pasted
    EXPECT_EQ(f->lblDica->text(), QStringLiteral("O código aceita só números. Para procurar por texto, use Descrição."));
    EXPECT_EQ(f->DBGrideh1->rowCount(), 0);
    f->edtLoc->setText(QStringLiteral("3000000000"));
    EXPECT_EQ(f->lblDica->text(), QStringLiteral("Nenhum produto encontrado."));

    emit f->DBGrideh1->horizontalHeader()->sectionClicked(1); // the title picks the column too
    EXPECT_TRUE(f->rgCampo->button(1)->isChecked());
    // 789 and seven zeros begin each generated barcode, up to 7890000000250. All 250 rows come at
    // once because the limit of a typed search is 500, not the 200 of the opening list.
    f->edtLoc->setText(QStringLiteral("7890000000"));
    EXPECT_EQ(f->DBGrideh1->rowCount(), 250);
}

TEST_F(Pesquisa, DescricaoEmQualquerPontoComOs98Primeiros)
{
    auto f = abrirDialogo();
    // Found in the middle of the name. PRODUTO 012 stays out because a 0 stands between the blank
    // and the 12.
    f->edtLoc->setText(QStringLiteral("DUTO 12"));
    EXPECT_EQ(codigos(*f), (QStringList{QStringLiteral("120"), QStringLiteral("121"), QStringLiteral("122"),
                                        QStringLiteral("123"), QStringLiteral("124"), QStringLiteral("125"),
                                        QStringLiteral("126"), QStringLiteral("127"), QStringLiteral("128"),
                                        QStringLiteral("129")}));
    // With the Ys kept, the pattern would match nothing; cut at 98 characters it is exactly the
    // run inside product 251.
    f->edtLoc->setText(QString(98, u'X') + QString(22, u'Y')); // the Ys are past the cut
    EXPECT_EQ(codigos(*f), QStringList{QStringLiteral("251")});
    f->edtLoc->setText(QStringLiteral("O'BRIEN")); // a quote is only a parameter
    EXPECT_EQ(f->lblDica->text(), QStringLiteral("Nenhum produto encontrado."));
}

TEST_F(Pesquisa, EmpresaEAtivos)
{
    auto f = abrirDialogo(2, true);
    const QStringList c = codigos(*f);
    // 125 even codes less the 41 multiples of 6, from 6 to 246, leave 84.
    ASSERT_EQ(c.size(), 84); // even codes up to 250 that are not multiples of 3
    for (const QString& s : c)
        EXPECT_TRUE(s.toInt() % 2 == 0 && s.toInt() % 3 != 0) << s.toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("empresa=2 so_ativos=True")));
}

TEST_F(Pesquisa, EscDepoisDeAndarDeixaZero)
{
    auto f = abrirDialogo();
    // The arrows are pressed in the text field and move the grid's row, so the user can keep
    // typing. Three steps from row 0 reach row 3.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(f->edtLoc, Qt::Key_Down);
    EXPECT_EQ(f->DBGrideh1->currentRow(), 3);
    QTest::keyClick(f->edtLoc, Qt::Key_Up);
    EXPECT_EQ(f->DBGrideh1->currentRow(), 2);
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_EQ(f->result(), QDialog::Rejected);
    // Moving along the rows writes nothing to dados; only a confirmed choice does.
    EXPECT_EQ(dados->vCodProduto, 0);
}

TEST_F(Pesquisa, EscolhaDaOsTresValoresELoga)
{
    auto f = abrirDialogo();
    f->rgCampo->button(0)->click();
    f->edtLoc->setText(QStringLiteral("7"));
    QTest::keyClick(f->edtLoc, Qt::Key_Return);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(dados->vCodProduto, 7);
    // 7 mod 5 is 2, and 7 × 1.25 is the 8,75 of the next check.
    EXPECT_EQ(dados->vCodGrupo, 2);
    EXPECT_EQ(dados->vPrecoProduto, Currency::FromString(QStringLiteral("8,75")));
    // The log writes the price with a point and four decimals, whatever the screen uses.
    EXPECT_TRUE(log().contains(QStringLiteral("codigo=7 grupo=2 preco=8.7500")));
    // No supplier was given, so there is no link to ask about.
    EXPECT_TRUE(perguntas.isEmpty());
}

TEST_F(Pesquisa, SemLinhaAvisaENaoEscolhe)
{
    auto f = abrirDialogo();
    f->edtLoc->setText(QStringLiteral("NADA DISSO"));
    // F2 confirms like the button. With an empty list it warns and leaves the dialog open, and the
    // product code stays 0.
    QTest::keyClick(f.get(), Qt::Key_F2);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos[0], QStringLiteral("Pesquisa de produtos / Nenhum produto na lista para vincular.\r\nPesquise e "
                                        "escolha uma linha antes de confirmar."));
    EXPECT_EQ(dados->vCodProduto, 0);
    EXPECT_TRUE(f->isVisible());
}

TEST_F(Pesquisa, TeclaNaGradeVaiParaOTexto)
{
    auto f = abrirDialogo();
    f->edtLoc->setText(QStringLiteral("PRODUTO 00"));
    // The digit pressed on the grid is added to the end of the text and searched at once, so ten
    // matches shrink to one.
    QTest::keyClick(f->DBGrideh1, Qt::Key_7, Qt::NoModifier);
    EXPECT_EQ(f->edtLoc->text(), QStringLiteral("PRODUTO 007"));
    EXPECT_EQ(codigos(*f), QStringList{QStringLiteral("7")});
}

// Supplier 9 links local product 7 under "A1" and "B2"; supplier 8 under "C3".
struct CasoVinculo {
    // The supplier, or 0 for none. The question needs both this and the supplier's product code.
    int fornecedor;
    const char* produto;
    // The answer the test gives if it is asked.
    bool sim;
    bool pergunta;
    // Codes of the links left in XMLPRODUTO afterwards, in order.
    const char* restam;
    // Product picked, or 0 when the dialog has to stay open.
    qint64 escolhido;
};

TEST_F(Pesquisa, VinculoDoFornecedor)
{
    // In the first case links 1 and 2 both belong to supplier 9 under other codes, yet only link 1
    // is deleted. In the second, link 1 is the very code being linked, so link 2 goes instead. No
    // case ends with an added row: the dialog removes a link and returns the product, but creates
    // no new link.
    const CasoVinculo casos[] = {
        {9, "Z9", true, true, "2,3", 7},  // the first other link goes
        {9, "A1", true, true, "1,3", 7},  // the link of this very code stays
        {9, "Z9", false, true, "1,2,3", 0}, // "Não": nothing picked, the dialog stays
        {8, "C3", true, false, "1,2,3", 7}, // no other link of that supplier
        {0, "", true, false, "1,2,3", 7},   // no supplier: nobody asked
        {9, "", true, false, "1,2,3", 7},
        {0, "A1", true, false, "1,2,3", 7},
    };
    for (const CasoVinculo& c : casos) {
        SCOPED_TRACE(::testing::Message() << c.fornecedor << " " << c.produto << " " << c.sim);
        // Earlier cases delete links, so each one starts again from the same three.
        exec(QStringLiteral("delete from XMLPRODUTO"));
        for (const char* v : {"(1, 9, 'A1', 7)", "(2, 9, 'B2', 7)", "(3, 8, 'C3', 7)"})
            exec(QStringLiteral("insert into XMLPRODUTO (CODIGO, ID_FORNECEDOR, ID_PRODUTO_FORN, ID_PRODUTO_LOCAL) "
                                "values %1")
                     .arg(QLatin1String(v)));
        perguntas.clear();
        resposta = c.sim;
        auto f = abrirDialogo();
        // Set after the dialog is already open, which works because supplier and code are read
        // when the choice is confirmed.
        f->FFornecedor = c.fornecedor;
        f->FProduto = QString::fromUtf8(c.produto);
        f->rgCampo->button(0)->click();
        f->edtLoc->setText(QStringLiteral("7"));
        f->bbVincularClick();
        EXPECT_EQ(perguntas.size(), c.pergunta ? 1 : 0);
        if (c.pergunta)
            EXPECT_EQ(perguntas[0], QStringLiteral("Confirmação / Produto já está vinculado! Deseja Fazer Novo Vínculo?"));
        EXPECT_EQ(vinculos(), QString::fromUtf8(c.restam)); // read on another connection: committed
        EXPECT_EQ(dados->vCodProduto, c.escolhido);
        // The dialog closes exactly when a product was picked; refusing the question leaves it
        // open for another choice.
        EXPECT_EQ(f->isVisible(), c.escolhido == 0);
    }
}

TEST_F(Pesquisa, ConsultaQueFalhaMostraADicaELoga)
{
    auto f = abrirDialogo();
    // Replaced after the opening search, which therefore succeeds and fills the grid. The next
    // search meets a table that does not exist.
    f->FSqlBase = QStringLiteral("select codigo, codbarra, descricao, grupo, pr_venda from PRODUTO_SUMIDO /*where*/");
    f->edtLoc->setText(QStringLiteral("CANETA"));
    // The database error stays inside the dialog: the user sees this hint, the old rows are
    // cleared and the details go to the log.
    EXPECT_EQ(f->lblDica->text(), QStringLiteral("Não foi possível pesquisar. Veja o log de Produtos."));
    EXPECT_EQ(f->DBGrideh1->rowCount(), 0);
    EXPECT_TRUE(log().contains(QStringLiteral("pesquisa de produto")));
    // Field 2 is the description, the one chosen at opening.
    EXPECT_TRUE(log().contains(QStringLiteral("campo=2 texto=CANETA | ")));
}

TEST_F(Pesquisa, F5DoEditorDeNFe)
{
    // The editor's own way in: the company's active products, the button off, the keys still pick.
    bool botaoDesligado = false;
    // Queued before the call below, which blocks in the dialog's own event loop; the lambda then
    // runs inside that loop and plays the user.
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<TfrmPesquisaProduto*>(QApplication::activeModalWidget());
        if (!f) {
            ADD_FAILURE() << "no search dialog";
            // Closing whatever modal window is open lets the blocked call return, so the test
            // fails instead of hanging.
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
            return;
        }
        // Kept in a local of the test and checked after the dialog is gone.
        botaoDesligado = !f->bbVincular->isEnabled();
        EXPECT_EQ(f->FEmpresa, 2);
        EXPECT_TRUE(f->FSoAtivos);
        f->rgCampo->button(0)->click();
        f->edtLoc->setText(QStringLiteral("8"));
        // F2 still confirms although the button is disabled.
        QTest::keyClick(f, Qt::Key_F2);
    });
    Currency preco;
    // Product 8 is even, so of company 2, and not a multiple of 3, so active. Its price is 8 ×
    // 1.25 = 10, handed back through the pointer.
    EXPECT_EQ(PesquisarProdutoDaEmpresa(2, &preco), 8);
    EXPECT_TRUE(botaoDesligado);
    EXPECT_EQ(preco, Currency::FromInt(10));
}

} // namespace
