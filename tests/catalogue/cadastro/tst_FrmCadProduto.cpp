// The product registry's form offscreen over a store database: the sections and their strips,
// the keys, the quick registrations' lists, the sale screen's opening, and a picture of each
// section when KALVO_AMOSTRAS names a folder.
#include "EstoqueDeTeste.h"
#include "base/Excecoes.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/telas/cadastro/uCadProduto.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/fields/uTemaDB.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace kalvo;

namespace {

// Each test runs the real form over a small store. The message boxes are replaced by recorders
// that write to vistos, and the quick registration windows by a hook that notes which table was
// asked for, so nothing waits for a user. A test changes product 10 by SQL first, then calls
// abrir(), and from there works through the form's widgets, keys and public methods.
class FormCadProduto : public teste::EstoqueNoBanco {
protected:
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        dados->idEmpresa = 1;
        exec(QStringLiteral("update EMPRESA set CRT = 3, CST_ICMS = '00', CST_SAIDA = '01', CFOP = '5102' where CODIGO = 1"));
        // The company's tax fields were changed after the store was opened, so the configuration
        // is read again to take them in.
        releConfiguracao();
        // The only NCM in the local table, and so the one the NCM field and the save can accept.
        exec(QStringLiteral("insert into IBPT (CODIGO, DESCRICAO) values ('96081000', 'CANETAS')"));
        exec(QStringLiteral("insert into GRUPO (CODIGO, DESCRICAO) values (1, 'GERAL')"));
        exec(QStringLiteral("insert into MARCA (CODIGO, DESCRICAO) values (1, 'MARCA')"));
        exec(QStringLiteral("insert into UNIDADE (CODIGO, DESCRICAO) values ('UN', 'UNIDADE')"));
        // With every option on, the sections that depend on them are reachable; a test that needs
        // one hidden switches it off before opening the form.
        produto(10, QStringLiteral("GRADE, COMPOSICAO, CONTROLA_LOTE, PRODUTO_PESADO, COMBUSTIVEL, QTD_ATUAL, DT_CADASTRO"),
                QStringLiteral("'S', 'S', 'S', 'S', 'S', 4, '2026-01-02'"));
    }
    void TearDown() override
    {
        // The form works on *dados, so it is destroyed before the base takes the store down.
        f.reset();
        EstoqueNoBanco::TearDown();
    }
    // Opens a product for editing, or starts a new one when the code is not positive, and returns
    // once the window is shown and active. The reference lasts until f is reset or replaced. A
    // test that opens a second form resets f first, since make_unique builds the new form before
    // the assignment destroys the old.
    TFrmCadProduto& abrir(qint64 codigo, int tag = 0)
    {
        f = std::make_unique<TFrmCadProduto>(*dados);
        // The boxes are replaced before the product is opened, so a message raised during the
        // opening is recorded too.
        TCaixasCadastroProduto& c = f->Cadastro().caixas;
        c.aviso = [this](const QString& t, const QString& x) { vistos << QStringLiteral("aviso|") + t + u'|' + x; };
        c.erro = [this](const QString& t, const QString& x) { vistos << QStringLiteral("erro|") + t + u'|' + x; };
        c.pronto = [this](const QString& t, const QString& x) { vistos << QStringLiteral("pronto|") + t + u'|' + x; };
        c.confirmar = [this](const QString& t, const QString& x, const QString&, const QString&) {
            vistos << QStringLiteral("pergunta|") + t + u'|' + x;
            return resposta;
        };
        // Stands in for the quick registration window: it records the table and then lets the test
        // act as the user would in that window.
        f->abrirTabela = [this](TTabelaProduto t, QWidget*) {
            tabelas << int(t);
            if (naTabela)
                naTabela(t);
        };
        f->Cadastro().Abrir(codigo);
        if (codigo > 0)
            f->Cadastro().Editar();
        else
            f->Cadastro().Inserir();
        // Set before show(), since the form chooses its first focus by it: 1 puts it on the cost
        // field.
        f->Tag = tag;
        f->show();
        // A function that returns a value cannot use ASSERT_TRUE, so a window that is not exposed
        // is reported and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        f->activateWindow();
        // QApplication::focusWidget() gives a widget only while its window is active, and many
        // tests here compare it.
        QApplication::setActiveWindow(f.get());
        QApplication::processEvents();
        return *f;
    }
    // The page of the section on display, taken from the form's outer stack by its object name.
    QWidget* corpoAtual() { return f->findChild<QStackedWidget*>(QStringLiteral("pcCorpo"))->currentWidget(); }
    // Gives the widget the focus before the key, as a user would. This also leaves the previous
    // field, so whatever that field does on being left happens before the key arrives.
    void tecla(QWidget* w, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        w->setFocus();
        QApplication::processEvents();
        QTest::keyClick(w, Qt::Key(k), m);
    }

    std::unique_ptr<TFrmCadProduto> f;
    QStringList vistos;
    // The answer to every question, read when it is asked; false is "Não".
    bool resposta = false;
    QList<int> tabelas;
    // What the user does in the quick registration window; when empty, the request is only
    // recorded.
    std::function<void(TTabelaProduto)> naTabela;
};

TEST_F(FormCadProduto, CabecalhoENovoProduto)
{
    auto& form = abrir(10);
    EXPECT_EQ(form.TextoDoCabecalho("Cadastrado em"), QStringLiteral("02/01/2026"));
    EXPECT_EQ(form.TextoDoCabecalho("Última compra"), QStringLiteral("—"));
    // The 4 is the current balance from SetUp; with no purchase recorded, the figure before it is
    // 0.
    EXPECT_EQ(form.TextoDoCabecalho("Estoque na últ. compra"), QStringLiteral("0/4"));
    EXPECT_EQ(form.DBEdit24->text(), QStringLiteral("10"));
    EXPECT_EQ(QApplication::focusWidget(), form.edtDescricao);
    // Destroys the first form, so the reference above must not be used after this.
    f.reset();

    // Tag 1: the cost field has the focus.
    auto& novo = abrir(-1, 1);
    EXPECT_EQ(QApplication::focusWidget(), novo.edtPrCusto);
    // A new product has no time in stock yet, and the header says 0 days instead of leaving a gap.
    EXPECT_EQ(novo.TextoDoCabecalho("Tempo de estocagem"), QStringLiteral("0 dia(s)"));
}

// The brand and group lists are wide enough for the names the store gives them.
TEST_F(FormCadProduto, MarcaEGrupoCabemNaLista)
{
    exec(QStringLiteral("insert into MARCA (CODIGO, DESCRICAO) values (2, 'BOA VISTA ALIMENTOS')"));
    exec(QStringLiteral("insert into GRUPO (CODIGO, DESCRICAO) values (2, 'MERCEARIA SECA')"));
    // Changed before the form opens, so that both lists show the longer names.
    exec(QStringLiteral("update PRODUTO set FK_MARCA = 2, GRUPO = 2 where CODIGO = 10"));
    auto& form = abrir(10);
    for (TCampoLista* l : std::initializer_list<TCampoLista*>{form.cbMarca, form.cbGrupo}) {
        SCOPED_TRACE(l->objectName().toStdString());
        // An empty text would fit any box, so a list that failed to show its name must not pass.
        ASSERT_FALSE(l->Texto().isEmpty());
        // The box's text area: its body less the padding and the chevron.
        EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->Texto()), l->width() - 54) << l->width();
    }
}

TEST_F(FormCadProduto, CadaBotaoELinkChegaASuaAba)
{
    // Product 10 already has the other options on; this one adds the price table, so that no
    // destination is hidden.
    exec(QStringLiteral("update PRODUTO set USA_TAB_PRECO = 'S' where CODIGO = 10"));
    auto& form = abrir(10);
    // Walks the form's own table of destinations, so one added there is tested without a change
    // here.
    for (const TDestinoNavProduto& d : DestinosDaNavegacao()) {
        SCOPED_TRACE(d.tag);
        form.btnMenuLateralClick(d.tag);
        EXPECT_EQ(corpoAtual(), form.PaginaDaSecao(d.secao));
        // The first stack inside the section holds its sheets. Both levels are checked, because
        // the right section can still open on the wrong sheet.
        auto* pc = form.PaginaDaSecao(d.secao)->findChild<QStackedWidget*>();
        EXPECT_EQ(pc->currentWidget(), form.PaginaDaAba(d.aba));
    }
}

// Only the grade is left among the stock options, and only the scale among the sector ones. The
// test then removes the grade too and checks that the user is not left on a section that no longer
// applies.
TEST_F(FormCadProduto, OpcoesEscondemAbasEVoltamAConfiguracao)
{
    exec(QStringLiteral("update PRODUTO set COMPOSICAO = 'N', CONTROLA_LOTE = 'N', COMBUSTIVEL = 'N' where CODIGO = 10"));
    auto& form = abrir(10);
    // One visible sheet: no strip.
    EXPECT_FALSE(form.FaixaDaSecao(TSecaoProduto::Setorial)->isVisibleTo(&form));
    EXPECT_TRUE(form.FaixaDaSecao(TSecaoProduto::Complementar)->isVisibleTo(&form));
    EXPECT_EQ(form.FaixaDaSecao(TSecaoProduto::Complementar)->Itens().size(), 3);

    form.IrParaNav(2);
    ASSERT_EQ(corpoAtual(), form.PaginaDaSecao(TSecaoProduto::Estoque));
    // With composition off, the stock section opens on the grade, its first sheet still in use.
    EXPECT_EQ(form.Navegacao().AbaAtiva(TSecaoProduto::Estoque), TAbaProduto::Grade);
    // Clicking off the last stock option: the button goes and the screen returns to "Configuração".
    form.DBCheckBox_GradeLote->click();
    // The button is disabled, not removed, and its hint names the options that bring it back.
    EXPECT_FALSE(form.FNav[2]->isEnabled());
    EXPECT_EQ(form.FNav[2]->toolTip(),
              QStringLiteral("Marque Composição, Usa grade ou Controla lote/validade em Configuração > Parâmetros"));
    EXPECT_EQ(corpoAtual(), form.PaginaDaSecao(TSecaoProduto::Complementar));
    EXPECT_EQ(form.Navegacao().NavAtivo(), 0);

    // Ctrl+3 on the disabled button does nothing; Ctrl+2 goes.
    tecla(form.edtDescricao, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(corpoAtual(), form.PaginaDaSecao(TSecaoProduto::Complementar));
    // The digit is one more than the button's index: Ctrl+2 is button 1, and the Ctrl+3 above was
    // button 2, now disabled.
    tecla(form.edtDescricao, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(corpoAtual(), form.PaginaDaSecao(TSecaoProduto::Tributacao));
    EXPECT_EQ(form.Navegacao().NavAtivo(), 1);
}

// Sends real key events, since what a key does depends on the field that has the focus: Enter, F2
// and Esc each have a field that treats them differently from the rest of the form.
TEST_F(FormCadProduto, Teclas)
{
    auto& form = abrir(10);
    // Enter moves on, but not in a memo.
    tecla(form.edtDescricao, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), form.edtDescricao);
    // Opens the sheet that holds the memo; a widget on a hidden page would not take the focus.
    form.btnMenuLateralClick(7);
    QApplication::processEvents();
    tecla(form.memoAplicacao, Qt::Key_Return);
    // Enter belongs to the text here, so the focus stays.
    EXPECT_EQ(QApplication::focusWidget(), form.memoAplicacao);
    form.btnMenuLateralClick(0);

    // F2 in the brand list: its button, or nothing when disabled; elsewhere F2 opens nothing.
    tecla(form.cbMarca, Qt::Key_F2);
    // The list's F2 goes through the same hook as its button.
    EXPECT_EQ(tabelas, QList<int>{int(TTabelaProduto::Marca)});
    form.btnNovaMarca->setEnabled(false);
    tecla(form.cbMarca, Qt::Key_F2);
    tecla(form.edtDescricao, Qt::Key_F2);
    // Still the single request from the first F2, so neither the disabled button nor the
    // description field opened a window.
    EXPECT_EQ(tabelas.size(), 1);
    form.btnNovaMarca->setEnabled(true);

    // Esc asks; "Não" stays. In the composition grid it does not ask.
    vistos.clear();
    resposta = false;
    tecla(form.edtDescricao, Qt::Key_Escape);
    EXPECT_EQ(vistos, QStringList{QStringLiteral("pergunta|Confirmação|Sair do cadastro de produtos ?")});
    EXPECT_TRUE(form.isVisible());
    vistos.clear();
    form.btnMenuLateralClick(4);
    QApplication::processEvents();
    tecla(form.gradeComposicao, Qt::Key_Escape);
    // Neither a question nor a closed form: Esc stays within the grid.
    EXPECT_TRUE(vistos.isEmpty());
    EXPECT_TRUE(form.isVisible());
}

// A click into a money field and the value typed replace the old one; a malformed value is
// refused at the field (the reason shown there), the record keeps its value and the next field
// takes what is typed. A wrong NCM is refused when its field is left.
TEST_F(FormCadProduto, CampoRecusaOQueNaoCabe)
{
    auto& form = abrir(10);
    auto* venda = form.findChild<TEditDB*>(QStringLiteral("edtPR_VENDA"));
    ASSERT_TRUE(venda);
    // A true mouse click, not setFocus(), because the selection made by the click is part of what
    // is tested. The point lies near the right edge, at mid-height.
    const auto clicar = [&](TEditDB* e) {
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() - 4, e->height() / 2));
        QApplication::processEvents();
    };
    const Currency antes = form.qryProdutos().campo(QStringLiteral("PR_VENDA")).comoMoeda();
    clicar(venda);
    ASSERT_EQ(QApplication::focusWidget(), venda);
    // The whole text is selected, which is why the keys typed next replace the old price instead
    // of being inserted into it.
    EXPECT_EQ(venda->selectedText(), venda->text());
    QTest::keyClicks(venda, QStringLiteral("6,49"));
    EXPECT_EQ(venda->text(), QStringLiteral("6,49"));
    QTest::keyClick(venda, Qt::Key_Tab);
    EXPECT_EQ(form.qryProdutos().campo(QStringLiteral("PR_VENDA")).comoMoeda(), Currency::FromString(QStringLiteral("6,49")));
    // Makes sure the stored price was not 6,49 from the start, or the check before it would prove
    // nothing.
    EXPECT_NE(antes, Currency::FromString(QStringLiteral("6,49")));
    EXPECT_TRUE(venda->UltimaRecusa().isEmpty());

    for (const char* errado : {"0,006,49", "6,4x"}) {
        SCOPED_TRACE(errado);
        clicar(venda);
        QTest::keyClicks(venda, QString::fromLatin1(errado));
        QTest::keyClick(venda, Qt::Key_Tab);
        // The reason quotes what was typed, so it can still be read after the field has gone back
        // to the old value.
        EXPECT_EQ(venda->UltimaRecusa(),
                  QStringLiteral("\"%1\" não é um número. Digite só algarismos e a vírgula, como 6,49.")
                      .arg(QString::fromLatin1(errado)));
        EXPECT_EQ(form.qryProdutos().campo(QStringLiteral("PR_VENDA")).comoMoeda(),
                  Currency::FromString(QStringLiteral("6,49")));
        EXPECT_EQ(venda->text(), QStringLiteral("6,49"));
        // Once refused, the field is no longer marked as modified and has nothing left to store on
        // the next exit.
        EXPECT_FALSE(venda->Modificado());
    }
    // The refusal does not hold the focus: Tab moved on, and the next field takes and stores a
    // value as usual.
    auto* proximo = qobject_cast<TEditDB*>(QApplication::focusWidget());
    ASSERT_TRUE(proximo);
    ASSERT_NE(proximo, venda);
    QTest::keyClicks(proximo, QStringLiteral("3"));
    QTest::keyClick(proximo, Qt::Key_Tab);
    EXPECT_EQ(proximo->Campo()->comoMoeda(), Currency::FromString(QStringLiteral("3")));

    tecla(&form, Qt::Key_2, Qt::ControlModifier); // Tributação
    auto* ncm = form.findChild<TEditDB*>(QStringLiteral("edtNCM"));
    ASSERT_TRUE(ncm);
    const QString ncmAntes = form.qryProdutos().campo(QStringLiteral("NCM")).comoTexto();
    struct Caso { const char* digitado; const char* recusa; const char* fica; };
    // Each refusal gets one step further than the last. 1234 fails on its length, 1234567A has 8
    // characters but a letter, and 12345678 is well formed but not found. The valid code comes
    // last because the value the refused ones must keep was read once, before the loop.
    const Caso casos[] = {
        {"1234", "NCM deve conter exatamente 8 dígitos.", nullptr},
        {"1234567A", "NCM deve conter apenas números.", nullptr},
        {"12345678", "NCM \"12345678\" não existe ou está inativo (consultado em IBPT local e SISCOMEX).", nullptr},
        {"96081000", "", "96081000"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        ncm->setFocus();
        ncm->selectAll();
        QTest::keyClicks(ncm, QString::fromLatin1(c.digitado));
        QTest::keyClick(ncm, Qt::Key_Tab);
        // For the accepted code the expected reason is empty, so a good value also clears the
        // refusal left by the one before.
        EXPECT_EQ(ncm->UltimaRecusa(), QString::fromUtf8(c.recusa));
        EXPECT_EQ(form.qryProdutos().campo(QStringLiteral("NCM")).comoTexto().trimmed(),
                  c.fica ? QString::fromLatin1(c.fica) : ncmAntes.trimmed());
    }
}

// The words are recognised inside a longer description, even with the hyphen and asterisks around
// them. The three options are disabled only while the description says so: renaming the product
// enables them again.
TEST_F(FormCadProduto, ValePresenteAvisaEDesligaTresOpcoes)
{
    auto& form = abrir(-1);
    form.edtDescricao->setFocus();
    QTest::keyClicks(form.edtDescricao, QStringLiteral("CARTAO *GIFT-CARD* 50"));
    // Called directly, so the check runs once here without depending on which field would take the
    // focus.
    form.DescricaoSaiu();
    ASSERT_EQ(vistos.size(), 1);
    EXPECT_TRUE(vistos[0].startsWith(QStringLiteral("aviso|Atenção|GIFT CARD, ou, Vale presente")));
    EXPECT_FALSE(form.chkCombustivel->isEnabled());
    EXPECT_FALSE(form.chkTabPreco->isEnabled());
    EXPECT_FALSE(form.chkFabricado->isEnabled());
    form.edtDescricao->setText(QStringLiteral("CANETA"));
    form.DescricaoSaiu();
    EXPECT_TRUE(form.chkCombustivel->isEnabled() && form.chkTabPreco->isEnabled() && form.chkFabricado->isEnabled());
}

// A group registered from the product form must come back selected, and its scale mark must pass
// to the product. If the window fails instead, the form has to recover before letting the
// exception out.
TEST_F(FormCadProduto, GrupoNovoPelaJanelaESuaFalha)
{
    auto& form = abrir(-1);
    naTabela = [this](TTabelaProduto) {
        db::ConsultaDados& g = dados->Conjuntos().qryGrupo;
        // No code is given, and the new group receives 2, the one after GERAL.
        g.acrescentar();
        g.campo(QStringLiteral("DESCRICAO")).definir(QStringLiteral("FRIOS"));
        g.campo(QStringLiteral("BAL_CHECK")).definir(QStringLiteral("S"));
        g.gravar();
    };
    form.btnNovoGrupo->Click();
    const db::ConsultaDados& p = form.qryProdutos();
    EXPECT_EQ(p.campo(QStringLiteral("GRUPO")).comoInteiro(), 2);
    // Comes from the new group's BAL_CHECK 'S'; the test never sets it on the product.
    EXPECT_EQ(p.campo(QStringLiteral("PRODUTO_PESADO")).comoTexto(), QStringLiteral("S"));
    EXPECT_EQ(form.cbGrupo->Chaves().size(), 2);
    EXPECT_TRUE(form.btnNovoGrupo->isEnabled());

    // A window that raises: the list is read again, the button comes back, the failure goes on.
    naTabela = [this](TTabelaProduto) {
        // The row goes straight into the table, so the list can show three groups only if it was
        // read again after the failure.
        exec(QStringLiteral("insert into GRUPO (CODIGO, DESCRICAO) values (3, 'BEBIDAS')"));
        throw Exception(QStringLiteral("falhou no teste"));
    };
    // Called directly and not by a click, since an exception must not travel through a Qt signal
    // on its way to EXPECT_THROW.
    EXPECT_THROW(form.CadastrarTabela(TTabelaProduto::Grupo), Exception);
    EXPECT_TRUE(form.btnNovoGrupo->isEnabled());
    EXPECT_EQ(form.cbGrupo->Chaves().size(), 3);
}

TEST_F(FormCadProduto, FornecedorSemCadastroDePessoas)
{
    // With the links emptied, the form has no people registry to open.
    LigacoesCadastroProduto() = {};
    auto& form = abrir(-1);
    const qint64 pessoas = linhas(QStringLiteral("PESSOA"));
    form.CadastrarFornecedor();
    EXPECT_EQ(vistos, QStringList{QStringLiteral("aviso|Fornecedor|Cadastro de pessoas indisponível neste computador.")});
    // The refusal must not leave a half-started person in the shared query, which a later save
    // could store.
    EXPECT_FALSE(dados->Conjuntos().qryPessoas.editando());
    // Commits first, so a person inserted along the way would show in the count.
    dados->ComitarConexao();
    EXPECT_EQ(linhas(QStringLiteral("PESSOA")), pessoas);
    EXPECT_TRUE(form.btnNovoFornecedor->isEnabled());
}

TEST_F(FormCadProduto, GravarFechaOFormulario)
{
    exec(QStringLiteral("update PRODUTO set COMBUSTIVEL = 'N' where CODIGO = 10"));
    auto& form = abrir(10);
    // With these fields filled, the NCM from the local table and the fuel option off, the product
    // passes the checks made before saving.
    form.qryProdutos().campo(QStringLiteral("NCM")).definir(QStringLiteral("96081000"));
    form.qryProdutos().campo(QStringLiteral("CFOP")).definir(QStringLiteral("5102"));
    form.qryProdutos().campo(QStringLiteral("CSTICMS")).definir(QStringLiteral("00"));
    form.qryProdutos().campo(QStringLiteral("CSTS")).definir(QStringLiteral("01"));
    form.qryProdutos().campo(QStringLiteral("ORIGEM")).definir(QStringLiteral("0"));
    form.qryProdutos().campo(QStringLiteral("GRUPO")).definir(1);
    form.qryProdutos().campo(QStringLiteral("FK_MARCA")).definir(1);
    form.qryProdutos().campo(QStringLiteral("UNIDADE")).definir(QStringLiteral("UN"));
    form.qryProdutos().campo(QStringLiteral("PR_VENDA")).definir(5.0);
    tecla(form.edtDescricao, Qt::Key_F5);
    // The success message must be the last one; on a failure the whole list is printed, which
    // shows the refusal that stopped the save.
    EXPECT_EQ(vistos.last(), QStringLiteral("pronto|Pronto|Gravado com Sucesso!")) << vistos.join(u'\n').toStdString();
    // The form is hidden but still owned by f, so the reference can be used.
    EXPECT_FALSE(form.isVisible());
}

// NovoProdutoPelaVenda() returns only once its form is closed, so the checks are queued beforehand
// and run from that form's event loop. The form is reached through the global FrmCadProduto, and
// this test must close it for the call to return.
TEST_F(FormCadProduto, PelaVendaComOsPadroesDaVenda)
{
    bool visto = false;
    QTimer::singleShot(0, [&] {
        TFrmCadProduto* form = FrmCadProduto;
        ASSERT_NE(form, nullptr);
        visto = true;
        const db::ConsultaDados& p = form->qryProdutos();
        EXPECT_TRUE(form->Cadastro().Inserindo());
        EXPECT_EQ(p.campo(QStringLiteral("ESTOQUE_INICIAL")).comoReal(), 1.0);
        EXPECT_EQ(p.campo(QStringLiteral("E_MEDIO")).comoReal(), 1.0);
        EXPECT_EQ(p.campo(QStringLiteral("RESTAUTANTE")).comoTexto(), QStringLiteral("N"));
        EXPECT_EQ(p.campo(QStringLiteral("APLICACAO")).comoTexto(), QString());
        EXPECT_FALSE(form->DBEdit24->isReadOnly());
        EXPECT_FALSE(form->DBCheckBox_GradeLote->isEnabled());
        EXPECT_FALSE(form->DBCheckBox_Composicao->isEnabled());
        EXPECT_FALSE(form->Dtcadastro->isVisible());
        EXPECT_EQ(form->Tag, 0);
        // The recorders of abrir() are not installed on this form, so a question here would wait
        // for an answer that never comes.
        form->cxSairClick(); // untouched: no question
    });
    TFrmCadProduto::NovoProdutoPelaVenda(nullptr);
    // Without this flag the test would pass even if the queued checks had never run.
    EXPECT_TRUE(visto);
    // The global must be empty again after the call, or later code would reach a form that no
    // longer exists.
    EXPECT_EQ(FrmCadProduto, nullptr);
}

TEST_F(FormCadProduto, AmostrasDasSecoes)
{
    // When it is not set, no picture is saved, but each section is still drawn and measured.
    const QString pasta = qEnvironmentVariable("KALVO_AMOSTRAS");
    auto& form = abrir(10);
    struct Amostra {
        int tag;
        const char* nome;
    };
    // The same tags the side menu uses, one for each section or sheet pictured; the names go into
    // the file names.
    const Amostra amostras[] = {{0, "configuracao"}, {7, "adicionais"}, {12, "referencias"}, {1, "tributacao"},
                                {3, "reforma"}, {2, "estoque"}, {6, "precos"}, {8, "balanca"}, {9, "combustivel"}};
    for (const auto& a : amostras) {
        form.btnMenuLateralClick(a.tag);
        QApplication::processEvents();
        const QImage img = form.grab().toImage();
        // The size is in device pixels, so it holds at a scale of 1. A section whose contents
        // force the window to grow fails here.
        EXPECT_EQ(img.size(), QSize(1280, 690));
        if (!pasta.isEmpty())
            img.save(pasta + QStringLiteral("/cadproduto_%1.png").arg(QLatin1String(a.nome)));
    }
}

} // namespace
