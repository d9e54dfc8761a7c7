// The registry form's prices, price-table panel, grade grid and stock sheets offscreen over a
// store database, and pictures of the panel and the grade when KALVO_AMOSTRAS names a folder.
#include "EstoqueDeTeste.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/cadastro/uPerguntaNCM.h"
#include "catalogue/cadastro/uPrecoPorTabela.h"
#include "catalogue/telas/cadastro/uCadProduto.h"
#include "catalogue/telas/cadastro/uCadProdutoTabPreco.h"
#include "catalogue/telas/cadastro/uGradeDoCadastro.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ModeloDados.h"
#include "platform/db/TabelaMemoria.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uTemaDB.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace kalvo;

namespace {

// The form is not built in SetUp, because each test first writes the products, tables or lots that
// the form will read. Most tests then call abrir; those that need a new record or the real wait
// pop-up build the form themselves.
class FormVariacoes : public teste::EstoqueNoBanco {
protected:
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        dados->idEmpresa = 1;
        dados->vUsuario = QStringLiteral("TESTE");
        exec(QStringLiteral("insert into GRUPO (CODIGO, DESCRICAO) values (1, 'GERAL')"));
    }
    void TearDown() override
    {
        // The form was built on dados, so it goes before the base fixture's teardown.
        f.reset();
        EstoqueNoBanco::TearDown();
    }
    // Builds the form and leaves it on screen, active and with the product in edit. The boxes and
    // the NCM links are replaced before Abrir, so nothing can stop on a real dialog while the
    // product loads. The returned reference belongs to f and is valid until the next abrir or
    // TearDown.
    TFrmCadProduto& abrir(qint64 codigo)
    {
        f = std::make_unique<TFrmCadProduto>(*dados);
        TCaixasCadastroProduto& c = f->Cadastro().caixas;
        // Notices and questions go into the same list with a prefix telling them apart, while
        // pronto is discarded. Counts of vistos therefore cover just these two kinds.
        c.aviso = [this](const QString& t, const QString& x) { vistos << QStringLiteral("aviso|") + t + u'|' + x; };
        c.pronto = [](const QString&, const QString&) {};
        c.confirmar = [this](const QString& t, const QString& x, const QString&, const QString&) {
            vistos << QStringLiteral("pergunta|") + t + u'|' + x;
            return resposta;
        };
        // No suggestion service here, and no wait pop-up taking the focus.
        f->PerguntaNCM().ligacoes.resolver = [](const QString&) { return TNCMResultado(); };
        f->PerguntaNCM().ligacoes.espera = [](bool) {};
        f->Cadastro().Abrir(codigo);
        f->Cadastro().Editar();
        f->show();
        // EXPECT is used because ASSERT needs a function returning void. The window must be
        // exposed and active before any test checks the focus or sends keys to the focused widget.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        QApplication::setActiveWindow(f.get());
        QApplication::processEvents();
        return *f;
    }
    // Finds the edit by its object name, "edt" plus the column name, as in edtPR_VENDA. findChild
    // gives null for a name that does not exist, and the helpers below use the result without
    // checking it.
    TEditDB* campo(const char* nome) { return f->findChild<TEditDB*>(QStringLiteral("edt") + QLatin1String(nome)); }
    // Types into a field and leaves it, as the operator does.
    void digitar(const char* nome, const QString& texto)
    {
        // The old text is selected so that typing replaces it, and the Tab makes the field lose
        // the focus, which is when the form recalculates. Setting the text directly would skip
        // both the key filtering and the exit.
        TEditDB* e = campo(nome);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, texto);
        QTest::keyClick(e, Qt::Key_Tab);
        QApplication::processEvents();
    }
    QString mostrado(const char* nome) { return campo(nome)->text(); }
    QWidget* corpoAtual() { return f->findChild<QStackedWidget*>(QStringLiteral("pcCorpo"))->currentWidget(); }
    // Draws the form even when no folder is named, so a form that cannot be rendered fails
    // everywhere. Only the saving depends on the variable.
    void amostra(const char* nome)
    {
        const QString pasta = qEnvironmentVariable("KALVO_AMOSTRAS");
        QApplication::processEvents();
        const QImage img = f->grab().toImage();
        EXPECT_FALSE(img.isNull());
        if (!pasta.isEmpty())
            img.save(pasta + QStringLiteral("/cadproduto_%1.png").arg(QLatin1String(nome)));
    }

    std::unique_ptr<TFrmCadProduto> f;
    QStringList vistos;
    // Read when a question is asked, not when the form is opened, so a test can change the answer
    // between two clicks.
    bool resposta = true;
};

// The steps build on one another in the same record, so a step's expected values depend on those
// before it and the order cannot change.
TEST_F(FormVariacoes, CadeiaDePrecosAoSairDosCampos)
{
    produto(10);
    abrir(10);
    struct Passo {
        const char* campo;
        const char* texto;
        const char* custo;
        const char* margem;
        const char* venda;
    };
    // Cost 10 plus 10% gives 11. A margin of 50% on 11 gives 16.50. A typed price of 15 turns the
    // margin into (15 - 11) / 11 = 36.36%. A price of 9 is below the cost and would give about
    // -18%, but the margin stops at 0 and the typed price is kept.
    const Passo passos[] = {
        {"PR_CUSTO", "10,00", "10,00", "0,00", "10,00"}, {"PERC_CUSTO", "10", "11,00", "0,00", "11,00"},
        {"MARGEM", "50", "11,00", "50,00", "16,50"},     {"PR_VENDA", "15,00", "11,00", "36,36", "15,00"},
        {"PR_VENDA", "9,00", "11,00", "0,00", "9,00"}, // never a negative margin
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(std::string(p.campo) + " " + p.texto);
        digitar(p.campo, QString::fromUtf8(p.texto));
        EXPECT_EQ(mostrado("PR_CUSTO2"), QString::fromUtf8(p.custo));
        EXPECT_EQ(mostrado("MARGEM"), QString::fromUtf8(p.margem));
        EXPECT_EQ(mostrado("PR_VENDA"), QString::fromUtf8(p.venda));
    }
    // The expected value is the typed cost of 10, not the 11 that includes the percentage.
    EXPECT_EQ(f->qryProdutos().campo(QStringLiteral("PR_CUSTO_ANTERIOR")).comoMoeda(), Currency::FromDouble(10));
}

// The promotion starts with a fixed past date, so finding today's date in it proves that the
// button replaced the start as well as filling in the end.
TEST_F(FormVariacoes, BotoesDaPromocao)
{
    produto(10, QStringLiteral("PRECO_PROMO_VAREJO, INICIO_PROMOCAO"), QStringLiteral("8, '2026-01-01'"));
    auto& form = abrir(10);
    form.btnValidadeIndefinida->Click();
    const QDate hoje = QDate::currentDate();
    EXPECT_EQ(form.qryProdutos().campo(QStringLiteral("INICIO_PROMOCAO")).comoData(), hoje);
    // 600 months are 50 years. Using addMonths on both sides matters on 29 February, which moves
    // to the 28th when the target year has no such day.
    EXPECT_EQ(form.qryProdutos().campo(QStringLiteral("FIM_PROMOCAO")).comoData(), hoje.addMonths(600));

    resposta = false;
    // With the answer no, the question is still recorded but the end date set above has to
    // survive.
    form.btnLimparPromocao->Click();
    ASSERT_EQ(vistos.size(), 1);
    EXPECT_TRUE(vistos[0].startsWith(QString::fromUtf8("pergunta|Limpar promoção|"))) << vistos[0].toStdString();
    EXPECT_FALSE(form.qryProdutos().campo(QStringLiteral("FIM_PROMOCAO")).nulo());
    resposta = true;
    // The list is not counted again, as this click adds a second question. The check reads the
    // table and not the form's query, and the record must still be in edit afterwards.
    form.btnLimparPromocao->Click();
    EXPECT_TRUE(ler(QStringLiteral("select FIM_PROMOCAO from PRODUTO where CODIGO = 10")).nulo());
    EXPECT_TRUE(form.Cadastro().Editando());
}

// Covers the two kinds of price table: mode 'P' applies a rate and takes no price per product,
// mode 'F' takes a typed price. The rows follow the codes, so row 0 is the +10% rate, row 1 the
// per-product table and row 2 the -5% rate.
TEST_F(FormVariacoes, PainelDePrecosPorTabela)
{
    produto(10, QStringLiteral("PR_VENDA, USA_TAB_PRECO"), QStringLiteral("20, 'S'"));
    exec(QStringLiteral("insert into TABELA_PRECO (CODIGO, DESCRICAO, FKEMPRESA, ATIVO, MODO, ACRESCIMO) values "
                        "(1, 'ATACADO', 1, 'S', 'P', 10)"));
    exec(QStringLiteral("insert into TABELA_PRECO (CODIGO, DESCRICAO, FKEMPRESA, ATIVO, MODO, ACRESCIMO) values "
                        "(2, 'CLIENTES VIP', 1, 'S', 'F', 0)"));
    exec(QStringLiteral("insert into TABELA_PRECO (CODIGO, DESCRICAO, FKEMPRESA, ATIVO, MODO, ACRESCIMO) values "
                        "(3, 'FUNCIONARIOS', 1, 'S', 'P', -5)"));
    auto& form = abrir(10);
    form.btnMenuLateralClick(10);
    QApplication::processEvents();
    TPainelPrecoPorTabela* painel = form.FPainelPreco;
    ASSERT_NE(painel, nullptr);
    QStringList informado;
    // Takes the place of the real box, which would wait for a click that never comes. Only the
    // title is kept.
    painel->Precos().informar = [&](const QString& t, const QString&) { informado << t; };
    EXPECT_TRUE(painel->FGrid->isVisible());
    EXPECT_FALSE(painel->FLblVazio->isVisible());
    QAbstractItemModel* m = painel->FGrid->model();
    ASSERT_EQ(m->columnCount(), 4);
    EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), QString::fromUtf8("Preço nesta tabela"));
    EXPECT_EQ(m->data(m->index(2, 1)).toString(), QString::fromUtf8("taxa de -5%  --  sem preço por produto"));
    amostra("tabpreco");

    // A rate table's cell opens no editor; the box explains why.
    painel->FGrid->setFocus();
    painel->FGrid->setCurrentIndex(m->index(0, 3));
    QTest::keyClick(painel->FGrid, Qt::Key_F2);
    EXPECT_EQ(informado, QStringList{QString::fromUtf8("Esta tabela não usa preço por produto")});
    // An open editor would have taken the focus, so the focus still on the grid shows that none
    // was created.
    EXPECT_EQ(QApplication::focusWidget(), painel->FGrid);

    // Typed in the per-product table and confirmed with Enter: written at once.
    painel->FGrid->setCurrentIndex(m->index(1, 3));
    QTest::keyClick(painel->FGrid, Qt::Key_F2);
    // The grid creates its editor on demand and gives it the focus, so the focused widget is the
    // way to reach it. A null here means F2 opened nothing.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("12,50"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    // The comma is the decimal separator, so "12,50" has to be stored as 12.5. The product itself
    // was not saved at this point; the price does not wait for it.
    EXPECT_EQ(ler(QStringLiteral("select VALOR from TABELA_PRECO_PROD_DETALHE where FK_PRODUTO = 10")).comoMoeda(),
              Currency::FromDouble(12.5));
    EXPECT_EQ(m->data(m->index(1, 3)).toString(), QStringLiteral("12,50"));
    EXPECT_EQ(log(QStringLiteral("preco por tabela"), QStringLiteral("Produto")), 1);

    // Without active tables only the label shows.
    exec(QStringLiteral("update TABELA_PRECO set ATIVO = 'N'"));
    // The update went straight to the database and the panel knows nothing of it, so it is told to
    // load product 10 again.
    painel->Carregar(10);
    EXPECT_FALSE(painel->FGrid->isVisible());
    EXPECT_TRUE(painel->FLblVazio->isVisible());
}

// The two rows hold 2 and 3 pieces, which is where the total of 5 comes from. The delete answers
// and the list of questions carry over from one block to the next.
TEST_F(FormVariacoes, GradeTeclasECelulaDeExcluir)
{
    produto(20, QStringLiteral("GRADE"), QStringLiteral("'S'"));
    exec(
        QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, COR, TAMANHO, QTD, CODBARRAS) values "
                       "(1, 20, 'CAMISETA', 'AZUL', 'P', 2, '2000000000015')"));
    exec(
        QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, COR, TAMANHO, QTD, CODBARRAS) values "
                       "(2, 20, 'CAMISETA', 'AZUL', 'M', 3, '2000000000022')"));
    auto& form = abrir(20);
    form.IrParaNav(2);
    QApplication::processEvents();
    // The product has the grade option and no lot control, so entering the stock section lands on
    // the grade sheet without a tab being chosen.
    ASSERT_EQ(form.Navegacao().AbaAtiva(TSecaoProduto::Estoque), TAbaProduto::Grade);
    QTableView* g = form.gradeGrade;
    ASSERT_TRUE(g->isVisible());
    QAbstractItemModel* m = g->model();
    ASSERT_EQ(m->columnCount(), 8);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Excluir"));
    EXPECT_EQ(form.lblTotalGrade->text(), QStringLiteral("5"));
    amostra("grade");

    // Enter moves on as Tab, past "Excluir" onto the next row's barcode.
    g->setFocus();
    // Column 7 is the last of the 8. The cell after it would be column 0 of row 1, "Excluir", and
    // the cursor has to step over it to column 1.
    g->setCurrentIndex(m->index(0, 7));
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(g->currentIndex(), m->index(1, 1));
    // Ctrl+Delete deletes nothing.
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(m->rowCount(), 2);

    // The delete cell asks; "Não" keeps the row, "Sim" deletes it.
    const QPoint celula = g->visualRect(m->index(0, 0)).center();
    resposta = false;
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, celula);
    ASSERT_EQ(vistos.size(), 1);
    EXPECT_EQ(vistos[0], QStringLiteral("pergunta|Confirmação|Tem certeza que Excluir Item ?"));
    EXPECT_EQ(m->rowCount(), 2);
    resposta = true;
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, celula);
    EXPECT_EQ(m->rowCount(), 1);
    // Another cell asks nothing.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(m->index(0, 2)).center());
    // The two entries are the refused and the accepted question, so the click on column 2 added
    // none.
    EXPECT_EQ(vistos.size(), 2);
}

// The counterpart of the grade test: with lot control alone, the same stock section opens on the
// lot sheet.
TEST_F(FormVariacoes, SoLoteAbreLoteValidade)
{
    produto(30, QStringLiteral("CONTROLA_LOTE"), QStringLiteral("'S'"));
    lote(1, 30, 4, QDate(2027, 3, 1));
    auto& form = abrir(30);
    form.IrParaNav(2);
    QApplication::processEvents();
    EXPECT_EQ(form.Navegacao().AbaAtiva(TSecaoProduto::Estoque), TAbaProduto::LoteValidade);
    ASSERT_TRUE(form.DBGridLote->isVisible());
    QAbstractItemModel* m = form.DBGridLote->model();
    ASSERT_EQ(m->columnCount(), 4);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Fabricacao"));
    EXPECT_EQ(form.DBGridLote->columnWidth(0), 140);
    // The dates are typed through the mask.
    form.DBGridLote->setFocus();
    form.DBGridLote->setCurrentIndex(m->index(0, 2));
    QTest::keyClick(form.DBGridLote, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // Each 9 accepts a digit, and the character after the semicolon fills the positions still
    // empty. The lot's date of 1 March 2027 therefore appears as day, month and year.
    EXPECT_EQ(editor->inputMask(), QStringLiteral("99/99/9999;_"));
    EXPECT_EQ(editor->text(), QStringLiteral("01/03/2027"));
}

// The stock section is visited first so that it already remembers the grade sheet. Marking lots
// from another section must replace that remembered sheet, not just choose one on a first visit.
TEST_F(FormVariacoes, OpcaoMarcadaTrazSuaFolha)
{
    produto(40, QStringLiteral("GRADE"), QStringLiteral("'S'"));
    auto& form = abrir(40);
    form.IrParaNav(2);
    ASSERT_EQ(form.Navegacao().AbaAtiva(TSecaoProduto::Estoque), TAbaProduto::Grade);
    form.btnMenuLateralClick(0);
    // click() toggles the box and emits clicked as the operator's mouse would; setChecked would
    // emit toggled but not clicked.
    form.chkLote->click();
    EXPECT_EQ(form.Navegacao().AbaAtiva(TSecaoProduto::Estoque), TAbaProduto::LoteValidade);
}

// A heading, a blank line and three bullet lines. The status tests expect a count of 3, so only
// the bullets count as findings.
const QString kTresAchados = QString::fromUtf8("Não foi possível salvar o produto. Corrija os itens abaixo:\r\n\r\n"
                                               "• NCM inválido.\r\n• Informe o CFOP.\r\n• Informe a origem.\r\n");

// Follows the status line through findings, a clean result, a validator that throws and recovery,
// with the same form throughout.
TEST_F(FormVariacoes, LinhaDoStatusFiscal)
{
    produto(10);
    auto& form = abrir(10);
    // The variable declared with this struct hides the fixture's member of the same name: in this
    // test, resposta is what the validator returns, not the answer to a question. The validator
    // holds it by reference, so each assignment changes the next validation.
    struct Resposta {
        bool ok;
        QString mensagem;
        bool falhar;
    } resposta{false, kTresAchados, false};
    form.validarTributacao = [&](QString& m) {
        // The exception has to be stopped inside the form, as Qt does not support exceptions
        // passing through its event handlers.
        if (resposta.falhar)
            throw std::runtime_error("validador");
        m = resposta.mensagem;
        return resposta.ok;
    };
    form.AtualizarStatusFiscal();
    EXPECT_EQ(form.FNav[1]->Caption(), QString::fromUtf8("Tributação · 3"));
    EXPECT_TRUE(form.lblStatusFiscal->text().startsWith(QString::fromUtf8("   3 pendência(s) fiscal(is).")));
    EXPECT_TRUE(form.lblStatusFiscal->styleSheet().contains(QStringLiteral("#DC3545")));
    EXPECT_EQ(form.lblStatusFiscal->toolTip(), kTresAchados);
    EXPECT_EQ(form.PendenciasFiscais(), 3);
    // A click goes to "Tributação".
    QTest::mouseClick(form.lblStatusFiscal, Qt::LeftButton);
    EXPECT_EQ(corpoAtual(), form.PaginaDaSecao(TSecaoProduto::Tributacao));

    // A change refreshes it once the timer runs out.
    resposta = {true, {}, false};
    // Changing a field only starts the 400 ms timer, so the validation does not run at the moment
    // of the change. The new answer is set first because the timer's run is the one that must read
    // it.
    form.qryProdutos().campo(QStringLiteral("CFOP")).definir(QStringLiteral("5102"));
    EXPECT_TRUE(form.tmrStatusFiscal->isActive());
    EXPECT_EQ(form.tmrStatusFiscal->interval(), 400);
    // Waits for the timer itself and not for a fixed time. The limit of 2000 ms is five times its
    // interval, which leaves room for a slow machine.
    QTest::qWaitFor([&] { return !form.tmrStatusFiscal->isActive(); }, 2000);
    QApplication::processEvents();
    EXPECT_EQ(form.lblStatusFiscal->text(), QString::fromUtf8("   Tributação OK — sem pendências fiscais."));
    EXPECT_EQ(form.FNav[1]->Caption(), QString::fromUtf8("Tributação"));

    // A raising validator: the text stays, the count is 0 and a click goes nowhere.
    resposta.falhar = true;
    form.btnMenuLateralClick(0);
    EXPECT_EQ(form.lblStatusFiscal->text(), QString::fromUtf8("   Tributação OK — sem pendências fiscais."));
    EXPECT_EQ(form.PendenciasFiscais(), 0);
    // The same click led to the tax page when there were 3 findings. With a count of 0 the body
    // has to stay on the page chosen by menu button 0.
    QTest::mouseClick(form.lblStatusFiscal, Qt::LeftButton);
    EXPECT_EQ(corpoAtual(), form.PaginaDaSecao(TSecaoProduto::Complementar));
    // And it still runs afterwards.
    resposta = {false, kTresAchados, false};
    form.AtualizarStatusFiscal();
    EXPECT_EQ(form.PendenciasFiscais(), 3);
}

// The same three findings read differently according to the record: an existing product has
// pending items in red, a new one has fields still to fill in, with its own colour.
TEST_F(FormVariacoes, StatusDoProdutoNovoESemProduto)
{
    // abrir is not used because it puts an existing product in edit. Here no product is opened and
    // an insertion is started.
    f = std::make_unique<TFrmCadProduto>(*dados);
    f->Cadastro().Abrir(-1);
    f->Cadastro().Inserir();
    // kTresAchados has static storage, so the lambda reads it without a capture.
    f->validarTributacao = [](QString& m) {
        m = kTresAchados;
        return false;
    };
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    // The test has not asked for a refresh yet, so the text must already be there once the window
    // is exposed.
    EXPECT_TRUE(f->lblStatusFiscal->text().startsWith(
        QString::fromUtf8("   Cadastro novo — 3 campo(s) fiscal(is) a preencher.")));
    EXPECT_TRUE(f->lblStatusFiscal->styleSheet().contains(QStringLiteral("#B98900")));
    // Cancelling the insertion leaves no product in edit. The validator would still return three
    // findings, so the count of 0 shows that its answer is not used without a record.
    f->Cadastro().qryProdutos().cancelar();
    f->AtualizarStatusFiscal();
    EXPECT_EQ(f->lblStatusFiscal->text(), QString::fromUtf8("   Nenhum produto em edição."));
    EXPECT_EQ(f->PendenciasFiscais(), 0);
}

// Leaving the description consults the service at once but only queues the question about the
// suggestions. This keeps a dialog from opening in the middle of the focus change; the event loop
// shows it afterwards.
TEST_F(FormVariacoes, NCMPelaDescricaoPerguntaDepoisDaSaida)
{
    produto(10);
    auto& form = abrir(10);
    TLigacoesPerguntaNCM& l = form.PerguntaNCM().ligacoes;
    int pedidos = 0;
    // Answers with a confidence of 0.55, which the form treats as medium: it notes the suggestion
    // and lets the operator choose instead of filling in the NCM by itself.
    l.resolver = [&](const QString&) {
        ++pedidos;
        TNCMResultado r;
        r.Sucesso = true;
        r.NCM = QStringLiteral("96081000");
        r.Confianca = 0.55;
        r.Sugestoes = {{QStringLiteral("96081000"), 0.55}, {QStringLiteral("96082000"), 0.2}};
        return r;
    };
    QList<bool> esperas;
    l.espera = [&](bool m) { esperas << m; };
    QList<TEscolhaNCM> escolhas;
    bool descricaoTerminada = false;
    // Stands for the operator taking the first suggestion, as the returned 0 is its index. The
    // flag is set only after DescricaoSaiu returns, so a question asked inside that call fails
    // here.
    l.escolher = [&](const TEscolhaNCM& e) {
        escolhas << e;
        EXPECT_TRUE(descricaoTerminada);
        return 0;
    };
    auto* notas = form.findChild<QPlainTextEdit*>(QStringLiteral("memoHistorico"));
    ASSERT_NE(notas, nullptr);
    form.edtDescricao->setText(QStringLiteral("CANETA AZUL"));
    form.DescricaoSaiu();
    descricaoTerminada = true;
    EXPECT_TRUE(escolhas.isEmpty());
    EXPECT_TRUE(notas->toPlainText().contains(QString::fromUtf8("Sugestão com confiança média (55%)")));
    // The pop-up was shown and then hidden within the call, in that order. A missing false would
    // mean that it stayed on screen.
    EXPECT_EQ(esperas, (QList<bool>{true, false}));
    QApplication::processEvents();
    ASSERT_EQ(escolhas.size(), 1);
    EXPECT_EQ(esperas.size(), 2); // the queued question shows no wait pop-up
    // Index 0 of the suggestions is 96081000, and the choice reaches the record's field, not just
    // the notes.
    EXPECT_EQ(form.qryProdutos().campo(QStringLiteral("NCM")).comoTexto(), QStringLiteral("96081000"));
    EXPECT_TRUE(notas->toPlainText().contains(QString::fromUtf8("NCM escolhido pelo operador: 96081000   (55%)")));
    // The NCM is filled now: leaving again asks nothing.
    form.DescricaoSaiu();
    QApplication::processEvents();
    // The count runs over the whole test: both exits from the description and the queued question
    // between them.
    EXPECT_EQ(pedidos, 2);
    EXPECT_EQ(escolhas.size(), 1);
}

// The official description is stored with a space at each end and is shown without them. The
// product starts as a service so that the change of type below has something to switch off.
TEST_F(FormVariacoes, DescricaoOficialEAbaDeServico)
{
    exec(QStringLiteral("insert into IBPT (CODIGO, DESCRICAO) values ('96081000', ' CANETAS ESFEROGRAFICAS ')"));
    produto(10, QStringLiteral("NCM, TIPO"), QString::fromUtf8("'96081000', '09-SERVIÇOS'"));
    auto& form = abrir(10);
    EXPECT_EQ(form.edtDescricaoNCM->text(), QStringLiteral("CANETAS ESFEROGRAFICAS"));
    // The field is changed through the query and not by typing, so the description has to follow
    // the record. A code missing from IBPT clears the text instead of leaving the previous one
    // beside the wrong code.
    form.qryProdutos().campo(QStringLiteral("NCM")).definir(QStringLiteral("11112222"));
    EXPECT_EQ(form.edtDescricaoNCM->text(), QString());
    form.qryProdutos().campo(QStringLiteral("NCM")).definir(QStringLiteral("96081000"));
    EXPECT_EQ(form.edtDescricaoNCM->text(), QStringLiteral("CANETAS ESFEROGRAFICAS"));

    EXPECT_EQ(form.lblServico1->text(), QString::fromUtf8("Este item É um SERVIÇO."));
    EXPECT_TRUE(campo("COD_SERVICO_LC116")->isEnabled());
    EXPECT_TRUE(campo("NFSE_UNIDADE_CODIGO")->isEnabled());
    form.qryProdutos().campo(QStringLiteral("TIPO")).definir(QStringLiteral("00-MERCADORIA PARA REVENDA"));
    EXPECT_EQ(form.lblServico1->text(), QString::fromUtf8("Este item NÃO é serviço."));
    // These four depend on the type being a service. The warranty checked after the loop does not,
    // and stays enabled for goods.
    for (const char* c : {"COD_SERVICO_LC116", "CNAE_SERVICO", "ALIQ_ISS", "NFSE_UNIDADE_CODIGO"})
        EXPECT_FALSE(campo(c)->isEnabled()) << c;
    EXPECT_TRUE(campo("GARANTIA_DIAS")->isEnabled());

    form.btnMenuLateralClick(1);
    amostra("tributacao_status");
}

// The product has both options marked, so without the lot table only the grade sheet is left for
// the stock section.
TEST_F(FormVariacoes, LotesIndisponiveisEscondemSuaFolha)
{
    produto(30, QStringLiteral("CONTROLA_LOTE, GRADE"), QStringLiteral("'S', 'S'"));
    // The table is dropped before the form is built, so the form meets the lack of it from its
    // first load.
    exec(QStringLiteral("drop table ESTOQUE_LOTE"));
    auto& form = abrir(30);
    EXPECT_FALSE(form.Navegacao().AbaVisivel(TAbaProduto::LoteValidade));
    form.IrParaNav(2);
    EXPECT_EQ(form.Navegacao().AbaAtiva(TSecaoProduto::Estoque), TAbaProduto::Grade);
    // The option clicked again does not bring it back.
    form.btnMenuLateralClick(0);
    // Two clicks, one unmarking and one marking. The option ends as it began, and marking it,
    // which normally brings up the lot sheet, must not do so here.
    form.chkLote->click();
    form.chkLote->click();
    EXPECT_FALSE(form.Navegacao().AbaVisivel(TAbaProduto::LoteValidade));
}

// Does not use abrir, because that replaces the wait pop-up and the pop-up's effect on the focus
// is what is checked.
TEST_F(FormVariacoes, EsperaDoNCMDevolveOFoco)
{
    produto(10);
    // The form's own wait pop-up, over a service that answers nothing.
    f = std::make_unique<TFrmCadProduto>(*dados);
    f->PerguntaNCM().ligacoes.resolver = [](const QString&) { return TNCMResultado(); };
    f->Cadastro().Abrir(10);
    f->Cadastro().Editar();
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    QApplication::setActiveWindow(f.get());
    f->edtDescricao->setFocus();
    // The Tab moves the focus and leaves the description, which starts the consultation. The
    // pop-up comes and goes while the focus is changing, so it could send the focus back or drop
    // it.
    QTest::keyClick(f->edtDescricao, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(f->findChild<QPlainTextEdit*>(QStringLiteral("memoHistorico"))
                    ->toPlainText()
                    .contains(QString::fromUtf8("Não foi possível obter o NCM")));
    // The field the operator went to keeps the focus, so typing goes on there.
    QWidget* foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr);
    EXPECT_NE(foco, f->edtDescricao);
    // Ancestry is checked as well because a focus that is neither null nor the description could
    // still be in another window, such as the pop-up.
    EXPECT_TRUE(f->isAncestorOf(foco));
}

// Product 3 is a composition that uses product 1. Of the columns tried, only the quantity is
// typed; the total, the cost and the product's name come from elsewhere and open no editor.
TEST_F(FormVariacoes, ComposicaoSoEditaOQueODigitadorDa)
{
    produto(1, QStringLiteral("PR_VENDA, PR_CUSTO, ATIVO"), QStringLiteral("5, 2, 'S'"));
    produto(3, QStringLiteral("COMPOSICAO"), QStringLiteral("'S'"));
    componente(1, 3, 1, 2);
    auto& form = abrir(3);
    form.btnMenuLateralClick(4);
    QApplication::processEvents();
    QTableView* g = form.gradeComposicao;
    ASSERT_TRUE(g->isVisible());
    // The cast gives access to colunaDoCampo, so the cases name fields and do not depend on the
    // order of the columns. static_cast checks nothing at run time: another model behind this grid
    // would break the test.
    auto* m = static_cast<db::ModeloDados*>(g->model());
    struct Caso {
        const char* campo;
        bool editor;
    };
    const Caso casos[] = {{"TOTAL", false}, {"VIRTUAL_CUSTO", false}, {"VITUAL_PRODUTO", false}, {"QUANTIDADE", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        const int coluna = m->colunaDoCampo(QLatin1String(c.campo));
        ASSERT_GE(coluna, 0);
        g->setFocus();
        g->setCurrentIndex(m->index(0, coluna));
        QTest::keyClick(g, Qt::Key_F2);
        QWidget* foco = QApplication::focusWidget();
        // An open editor is a child of the grid that holds the focus. The focus on the grid itself
        // means that F2 opened nothing, so one expression covers both kinds of case.
        EXPECT_EQ(foco != g && g->isAncestorOf(foco), c.editor);
        if (foco != g)
            g->setFocus(); // the editor closes
        // Opening an editor may have put the query in edit. Cancelling it lets the next case start
        // from an unchanged row.
        if (form.Cadastro().qryComposicao().editando())
            form.Cadastro().qryComposicao().cancelar();
    }
}

} // namespace
