// The NF-e editor's form offscreen over a store database: the pill, the keys, the lock of a
// note not open, the registry and help buttons, the item grid and the print choice.

#include "EditorDeTeste.h"
#include "nfe_form/tela/uEscolhaImpressaoNFe.h"
#include "nfe_form/tela/uFrmCadNFe.h"
#include "nfe_form/tela/uPainelLancamentoNFe.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/grid/uGradeBS.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace kalvo::teste {
namespace {

// Adds the form itself to the editor's fixture. Notes are written straight to the tables, the form
// is opened on them by code, and its dialog handlers are replaced by recorders that fill vistos.
class FrmCadNFe : public EditorNFe {
protected:
    // The form goes first because it works on *dados, which the base takes down. The bindings are
    // globals and may refer to local variables of the finished test, so they are emptied too.
    void TearDown() override
    {
        form.reset();
        LigacoesCadastroNFe() = {};
        LigacoesEditorNFe() = {};
        EditorNFe::TearDown();
    }

    TfrmCadNFe& abrirForm(qint64 codigo)
    {
        releConfiguracao();
        // The assignment builds the new form before it destroys the old one, so two would exist
        // for a moment. Tests that open a second form call form.reset() first.
        form = std::make_unique<TfrmCadNFe>(*dados);
        auto& c = form->caixas;
        // Notice, error and information share one recorder and the kind is not kept, so tests tell
        // the boxes apart by title or text.
        c.aviso = c.erro = c.info = [this](const QString& t, const QString& x) { vistos.push_back({t, x}); };
        c.confirmar = c.confirmarPerigo = [this](const QString& t, const QString& x, const QString&, const QString&) {
            vistos.push_back({t, x});
            return resposta;
        };
        // Read at each call, so a test can change naCopia while the form is open and the next key
        // press sees the new value.
        c.naCopia = [this] { return naCopia; };
        c.mensagem = [this](int, const QString& t, const QString& x, const QString&, const QStringList&) {
            vistos.push_back({t, x});
        };
        form->Abrir(codigo);
        form->show();
        QApplication::processEvents();
        vistos.clear(); // what the component's own configuration said
        return *form;
    }
    // Creates note 1 and then sets its status. The code is placed inside the SQL text, so it must
    // be a plain literal. Loops delete the previous note first, because the number is always 1.
    void notaNaSituacao(const char* situacao, const QString& colunas = {}, const QString& valores = {})
    {
        nota(1, 1, colunas, valores);
        exec(QStringLiteral("update NFE_MASTER set SITUACAO = '%1' where CODIGO = 1").arg(QLatin1String(situacao)));
    }
    // Needs an open form: between form.reset() and the next abrirForm there is nothing to refer
    // to.
    TEditorNFe& Editor() { return form->Editor(); }
    // Posts an item straight to the dataset, bypassing the quick entry. The product has to exist,
    // so tests call produtoNFe first.
    void lancar(int produto, double qtd)
    {
        db::ConsultaDados& q = Editor().qryItem();
        q.acrescentar();
        q.campo(QStringLiteral("ID_PRODUTO")).definir(produto);
        q.campo(QStringLiteral("QTD")).definir(qtd);
        q.gravar();
    }
    // Sends the key where a real keyboard would, to the widget with the focus, and to the form
    // only when nothing has it. A shortcut must therefore work from whichever field is active.
    void tecla(int k)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key(k));
    }

    std::unique_ptr<TfrmCadNFe> form;
    bool naCopia = false;
};

// The pill's colour and its text, centred, in the colour the kit picks for that background.
TEST_F(FrmCadNFe, PastilhaPorSituacao)
{
    struct Caso {
        const char* situacao;
        const char* texto;
        const char* cor;
    };
    // Status 9 stands for a code the form does not know: it shows "--" in the colour of an open
    // note.
    const Caso casos[] = {{"1", "ABERTA", "#0D6EFD"},       {"2", "TRANSMITIDA", "#198754"},
                          {"3", "CANCELADA", "#DC3545"},    {"4", "DUPLICIDADE", "#B98900"},
                          {"5", "INUTILIZADA", "#6C757D"},  {"6", "DENEGADA", "#DC3545"},
                          {"7", "CONTINGÊNCIA", "#B98900"}, {"9", "--", "#0D6EFD"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.situacao);
        exec(QStringLiteral("delete from NFE_MASTER"));
        notaNaSituacao(c.situacao);
        abrirForm(1);
        TPastilhaNFe& p = *form->pastilhaSituacao;
        EXPECT_EQ(p.Texto(), QString::fromUtf8(c.texto));
        const QImage img = p.grab().toImage();
        const QColor fundo(QLatin1String(c.cor));
        // Sampled in the middle of the width but only two pixels from the top, above the text, so
        // it reads the bare background.
        EXPECT_EQ(img.pixelColor(img.width() / 2, 2).name(), fundo.name());
        const QColor tinta = CorDoTextoSobre(fundo);
        // The limits start crossed, so the first matching pixel sets both. If none matches,
        // direita stays at -1 and the ASSERT below reports the missing text.
        int esquerda = img.width(), direita = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor px = img.pixelColor(x, y);
                // Sums the differences of the three channels to accept slightly blended pixels at
                // the edges of the letters: 9 + 9 + 9 = 27 counts as ink, 10 + 10 + 10 = 30 does
                // not.
                if (std::abs(px.red() - tinta.red()) + std::abs(px.green() - tinta.green())
                        + std::abs(px.blue() - tinta.blue())
                    < 30) {
                    esquerda = std::min(esquerda, x);
                    direita = std::max(direita, x);
                }
            }
        ASSERT_GE(direita, 0) << "no text in the pill's text colour";
        // The middle of the ink must lie within 4 pixels of the middle of the pill. In a pill 100
        // wide, ink from 24 to 78 has its middle at 51 and passes.
        EXPECT_NEAR((esquerda + direita) / 2.0, img.width() / 2.0, 4);
        // Only status 7 changes the window's title as well.
        EXPECT_EQ(form->windowTitle(),
                  QString::fromUtf8(c.situacao[0] == '7' ? "Emissão de NFe - EM CONTINGÊNCIA" : "Emissão de NFe"));
        form.reset();
    }
}

TEST_F(FrmCadNFe, F5SoNaNotaAberta)
{
    int pesquisas = 0;
    // Counts the searches and answers that no product was chosen, so F5 leaves no item behind.
    LigacoesEditorNFe().PesquisarProduto = [&](int) -> std::optional<TProdutoEscolhidoNFe> {
        ++pesquisas;
        return std::nullopt;
    };
    notaNaSituacao("1");
    abrirForm(1);
    tecla(Qt::Key_F5);
    EXPECT_EQ(pesquisas, 1);
    form.reset();
    exec(QStringLiteral("update NFE_MASTER set SITUACAO = '2' where CODIGO = 1"));
    abrirForm(1);
    tecla(Qt::Key_F5);
    // Still 1: on the transmitted note F5 did not open the search.
    EXPECT_EQ(pesquisas, 1);
}

TEST_F(FrmCadNFe, F12SoComOPainelDeLancamentoEEscEscondeAListaPrimeiro)
{
    notaNaSituacao("1");
    abrirForm(1);
    // Starts away from the items page, so that the jump to page 0 can be seen.
    form->PageControl2->setCurrentIndex(2);
    tecla(Qt::Key_F12);
    EXPECT_EQ(form->PageControl2->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), form->painelLancamento->EdtProdutoP);

    bool lista = true;
    int escondida = 0;
    // Both hooks are replaced, so the test decides whether a list is showing. Esc must ask the
    // first and call the second instead of closing the form.
    form->ListaDeBuscaVisivel = [&] { return lista; };
    form->EsconderListaDeBusca = [&] {
        ++escondida;
        lista = false;
    };
    tecla(Qt::Key_Escape);
    EXPECT_EQ(escondida, 1);
    EXPECT_TRUE(form->isVisible());
    form.reset();

    exec(QStringLiteral("update NFE_MASTER set SITUACAO = '2' where CODIGO = 1"));
    abrirForm(1);
    form->PageControl2->setCurrentIndex(2);
    tecla(Qt::Key_F12);
    // The transmitted note has no quick entry to go to, so F12 leaves the page alone.
    EXPECT_EQ(form->PageControl2->currentIndex(), 2);
}

// The quick entry follows the items page: leaving it hides the product list, and back on it the
// typing searches again.
TEST_F(FrmCadNFe, LancamentoSoNaPaginaDosItens)
{
    produtoNFe(10);
    exec(QStringLiteral("update PRODUTO set DESCRICAO = 'PARAFUSO 3MM' where CODIGO = 10"));
    notaNaSituacao("1");
    abrirForm(1);
    TPainelLancamentoNFe* p = form->painelLancamento;
    // F12 puts the focus on the product box before the typing starts.
    tecla(Qt::Key_F12);
    QTest::keyClicks(p->EdtProdutoP, QStringLiteral("PARAF"));
    // The list must be open at this point, or the check that it gets hidden would prove nothing.
    ASSERT_TRUE(p->DBGridBuscaP->isVisible());
    form->PageControl2->setCurrentWidget(form->tsPagamento);
    EXPECT_FALSE(p->DBGridBuscaP->isVisible());
    form->PageControl2->setCurrentWidget(form->tsItens);
    p->EdtProdutoP->setFocus();
    // A single extra letter is enough to bring the list back; coming back to the page does not
    // have to open it.
    QTest::keyClicks(p->EdtProdutoP, QStringLiteral("U"));
    EXPECT_TRUE(p->DBGridBuscaP->isVisible());
    EXPECT_EQ(p->DBGridBuscaP->model()->rowCount(), 1);
}

// The card data typed on "Pagamento" is saved on the note, and a note no longer open shows it
// without letting it change.
TEST_F(FrmCadNFe, DadosDoCartaoNaPaginaDePagamento)
{
    produtoNFe(10);
    notaNaSituacao("1", QStringLiteral("TPPAG"), QStringLiteral("2"));
    abrirForm(1);
    lancar(10, 1);
    form->PageControl2->setCurrentWidget(form->tsPagamento);
    // A fatal assertion in a lambda leaves only the lambda, so a missing item is reported and the
    // test goes on with the old selection.
    const auto escolher = [](TCampoListaDB* l, const QString& item) {
        const int i = int(l->Itens().indexOf(item));
        ASSERT_GE(i, 0) << item.toStdString();
        l->SetItemIndex(i);
    };
    escolher(form->cbIntegra, QStringLiteral("Pagamento não integrado com o sistema de automação da empresa"));
    escolher(form->cbBandeira, QStringLiteral("Elo"));
    const std::pair<const char*, const char*> caixas[] = {
        {"dbCNPJCartao", "01425787000104"}, {"dbAutorizacao", "AUT778899"},
        {"dbTerminalPag", "POS-7"},         {"dbCNPJPag", "11222333000181"}};
    for (const auto& [nome, texto] : caixas) {
        // The boxes are looked up by object name at any depth. The pointer is checked because it
        // is used right after.
        auto* e = form->findChild<QLineEdit*>(QLatin1String(nome));
        ASSERT_NE(e, nullptr) << nome;
        e->setFocus();
        QTest::keyClicks(e, QLatin1String(texto));
        emit e->editingFinished();
    }
    tecla(Qt::Key_F2);
    // Trimmed, so that blank padding from a fixed-width column cannot upset the comparison.
    const auto lido = [this](const char* coluna) {
        return ler(QStringLiteral("select %1 from NFE_MASTER where CODIGO = 1").arg(QLatin1String(coluna)))
            .comoTexto()
            .trimmed();
    };
    // The lists show sentences but store codes: the choice "não integrado" is kept as 2 and "Elo"
    // as 5.
    EXPECT_EQ(lido("TPINTEGRA"), QStringLiteral("2"));
    EXPECT_EQ(lido("TPBANDEIRA"), QStringLiteral("5"));
    EXPECT_EQ(lido("CNPJ_CARTAO"), QStringLiteral("01425787000104"));
    EXPECT_EQ(lido("NUMERO_AUTORIZACAO"), QStringLiteral("AUT778899"));
    EXPECT_EQ(lido("ID_TERM_PAG"), QStringLiteral("POS-7"));
    EXPECT_EQ(lido("CNPJ_PAG"), QStringLiteral("11222333000181"));

    form.reset();
    exec(QStringLiteral("update NFE_MASTER set SITUACAO = '2' where CODIGO = 1"));
    abrirForm(1);
    // The opposite way: the stored 5 is shown as "Elo" again on the reopened note, even though the
    // field is locked.
    EXPECT_EQ(form->cbBandeira->Texto(), QStringLiteral("Elo"));
    EXPECT_FALSE(form->cbIntegra->isEnabled());
    EXPECT_FALSE(form->findChild<QLineEdit*>(QStringLiteral("dbAutorizacao"))->isEnabled());
}

// A note not open locks the document pages but leaves the grids and "Boletos"; unlocking gives
// back exactly what was locked.
TEST_F(FrmCadNFe, TravaDoDocumento)
{
    notaNaSituacao("2");
    abrirForm(1);
    EXPECT_TRUE(form->DocumentoTravado());
    EXPECT_FALSE(form->dbDesconto->isEnabled());
    EXPECT_FALSE(form->findChild<QLineEdit*>(QStringLiteral("dbAliqICMS"))->isEnabled());
    EXPECT_FALSE(form->btCadTransp->isEnabled());
    EXPECT_TRUE(form->DBGridEh1->isEnabled());
    EXPECT_TRUE(form->grdFatura->isEnabled());
    EXPECT_TRUE(form->btBoletos->isEnabled());
    EXPECT_FALSE(form->btnGravar->isEnabled());
    EXPECT_TRUE(form->btnImprimir->isEnabled());

    form->TravarDocumento(false);
    // With dbDesconto already off when the lock comes, the lock has to remember that it did not
    // turn this field off. An unlock that enabled everything would fail the check below.
    form->dbDesconto->setEnabled(false); // off for its own reason
    form->TravarDocumento(true);
    form->TravarDocumento(false);
    EXPECT_FALSE(form->dbDesconto->isEnabled());
    // Its page stays off on a note that is not open; the lock gave the button back.
    EXPECT_TRUE(form->btCadTransp->isEnabledTo(form->btCadTransp->parentWidget()));
    // isEnabled() also takes the parents into account, so this proves that the field's page was
    // given back too.
    EXPECT_TRUE(form->findChild<QLineEdit*>(QStringLiteral("dbAliqICMS"))->isEnabled());
    EXPECT_FALSE(form->DocumentoTravado());
}

TEST_F(FrmCadNFe, NotaEmDuplicidadeSoMudaNumeroESerie)
{
    notaNaSituacao("4");
    abrirForm(1);
    // Number and series stay open as exceptions while the document as a whole counts as locked.
    EXPECT_TRUE(form->edtNumero->isEnabled());
    EXPECT_TRUE(form->edtSerie->isEnabled());
    EXPECT_FALSE(form->cbCliente->isEnabled());
    EXPECT_TRUE(form->DocumentoTravado());
}

TEST_F(FrmCadNFe, BotoesDeCadastroPelosDireitosENaCopia)
{
    int cadastros = 0;
    // One function serves both bindings, so cadastros counts the two registries together.
    LigacoesCadastroNFe().CadastrarProduto = LigacoesCadastroNFe().CadastrarPessoa = [&](QWidget*) { ++cadastros; };
    notaNaSituacao("1");
    // Each button by its own right; a supervisor without them sees neither.
    struct Caso {
        bool produto, pessoa;
    };
    dados->eSupervisor = true;
    for (const Caso c : {Caso{false, false}, Caso{true, false}, Caso{false, true}}) {
        SCOPED_TRACE(std::to_string(c.produto) + std::to_string(c.pessoa));
        dados->vLiberaProduto = c.produto;
        dados->vLiberaPessoa = c.pessoa;
        abrirForm(1);
        // isHidden() looks at the button's own state. isVisible() would also be false if just a
        // parent were not showing.
        EXPECT_EQ(form->btnProdutos->isHidden(), !c.produto);
        EXPECT_EQ(form->btnPessoas->isHidden(), !c.pessoa);
        form.reset();
    }
    dados->eSupervisor = false;
    dados->vLiberaProduto = dados->vLiberaPessoa = false;
    abrirForm(1);
    // Without the rights the keys do nothing at all: no registry opens and no message appears.
    tecla(Qt::Key_F7);
    tecla(Qt::Key_F9);
    EXPECT_TRUE(vistos.empty());
    EXPECT_EQ(cadastros, 0);
    form.reset();

    dados->vLiberaProduto = dados->vLiberaPessoa = true;
    naCopia = true;
    abrirForm(1);
    // Working on the copy does not hide the button; it is the command that answers "Sem o
    // servidor", once for F7 and once for F9.
    EXPECT_FALSE(form->btnProdutos->isHidden());
    tecla(Qt::Key_F7);
    tecla(Qt::Key_F9);
    ASSERT_EQ(comTitulo(QStringLiteral("Sem o servidor")).size(), 2u);
    EXPECT_EQ(cadastros, 0);
    // The form is not reopened: the check is made at each key press, so F9 works as soon as the
    // copy is no longer in use.
    naCopia = false;
    tecla(Qt::Key_F9);
    EXPECT_EQ(cadastros, 1);
    EXPECT_TRUE(form->btnPessoas->isEnabled());

    vistos.clear();
    for (int k : {int(Qt::Key_F6), int(Qt::Key_F10)})
        tecla(k);
    QTest::mouseClick(form->btCadTransp, Qt::LeftButton);
    // F6, F10 and the carrier button each give the same message, hence three entries.
    ASSERT_EQ(vistos.size(), 3u);
    for (const auto& v : vistos)
        EXPECT_EQ(v.texto, QStringLiteral("Somente via Tarvela!"));
}

TEST_F(FrmCadNFe, AjudaMostraARespostaGuardada)
{
    // The stored answer is found by REFERENCIA, so the text must be the one the help button asks
    // for, which the form leaves in pergunta.
    exec(QStringLiteral("insert into GESTOR_GPT (CODIGO, REFERENCIA, RESPOSTA) values (1, 'CONSUMIDOR FINAL', "
                        "'Sem IE, com DIFAL.')"));
    notaNaSituacao("1");
    abrirForm(1);
    QTest::mouseClick(form->btAjudaConsumidor, Qt::LeftButton);
    ASSERT_EQ(comTitulo(QStringLiteral("Resposta do assistente")).size(), 1u);
    EXPECT_EQ(comTitulo(QStringLiteral("Resposta do assistente"))[0].texto, QStringLiteral("Sem IE, com DIFAL."));
    EXPECT_EQ(form->pergunta, QStringLiteral("CONSUMIDOR FINAL"));
}

TEST_F(FrmCadNFe, MudancaDepoisDoF2DesligaOF3)
{
    produtoNFe(10);
    notaNaSituacao("1");
    abrirForm(1);
    lancar(10, 2);
    // The item is already posted to its dataset, but the note has not been saved with F2, so it
    // cannot be transmitted yet.
    EXPECT_FALSE(form->btnTransmitir->isEnabled());
    tecla(Qt::Key_F2);
    EXPECT_TRUE(form->btnTransmitir->isEnabled());
    EXPECT_TRUE(form->lbChaveAcesso->text().startsWith(QStringLiteral("Gravada às ")));
    // Changed through the dataset and not the grid, so the form has to notice the change in the
    // data wherever it comes from.
    Editor().qryItem().editar();
    Editor().qryItem().campo(QStringLiteral("QTD")).definir(3);
    Editor().qryItem().gravar();
    EXPECT_FALSE(form->btnTransmitir->isEnabled());
}

TEST_F(FrmCadNFe, GradeNuncaAcrescentaLinhaPeloTeclado)
{
    produtoNFe(10);
    notaNaSituacao("1");
    abrirForm(1);
    lancar(10, 1);
    lancar(10, 2);
    form->DBGridEh1->setFocus();
    // On the last row Down has nowhere to go, which is where a grid might append a row; Insert is
    // the other way.
    Editor().qryItem().ultimo();
    for (int k : {int(Qt::Key_Down), int(Qt::Key_Insert)})
        QTest::keyClick(form->DBGridEh1, Qt::Key(k));
    EXPECT_EQ(Editor().qryItem().quantidade(), 2);
    // No pending row either: a row just begun would leave the dataset in insertion.
    EXPECT_FALSE(Editor().qryItem().editando());
}

TEST_F(FrmCadNFe, ExcluirPelaGradePergunta)
{
    produtoNFe(10);
    notaNaSituacao("1");
    abrirForm(1);
    lancar(10, 1);
    resposta = false;
    form->ExcluirItemDaGrade();
    // ASSERT, because the next line reads element 0.
    ASSERT_FALSE(comTitulo(QStringLiteral("Confirmação")).empty());
    EXPECT_EQ(comTitulo(QStringLiteral("Confirmação"))[0].texto,
              QStringLiteral("Tem certeza que deseja Excluir Item ?"));
    EXPECT_EQ(Editor().qryItem().quantidade(), 1);
    resposta = true;
    form->ExcluirItemDaGrade();
    EXPECT_EQ(Editor().qryItem().quantidade(), 0);
}

TEST_F(FrmCadNFe, ColunasPorCRTEFinalidade)
{
    struct Caso {
        int crt;
        const char* finalidade;
        bool cst, csosn, itemOrigem;
    };
    // CRT 3 and 2 show the CST column, 1 and 4 the CSOSN one. The source item column depends on
    // the purpose alone: "3" shows it under both CRT 4 and CRT 2.
    for (const Caso& c : {Caso{3, "0", true, false, false}, Caso{1, "0", false, true, false},
                          Caso{4, "3", false, true, true}, Caso{2, "3", true, false, true}}) {
        SCOPED_TRACE(c.crt);
        exec(QStringLiteral("delete from NFE_MASTER"));
        // Written before the form opens, because the columns are chosen for the company's CRT at
        // that time.
        exec(QStringLiteral("update EMPRESA set CRT = %1 where CODIGO = 1").arg(c.crt));
        notaNaSituacao("1");
        // No where clause is needed: the table was emptied above and holds just this note.
        exec(QStringLiteral("update NFE_MASTER set FINALIDADE = '%1'").arg(QLatin1String(c.finalidade)));
        abrirForm(1);
        // A column counts as shown only if its field is visible and the grid has a column for it,
        // so a false result may come from either one.
        const auto visivel = [this](const char* nome) {
            return Editor().qryItem().campo(QLatin1String(nome)).visivel()
                   && form->DBGridEh1->ColunaDoCampo(QLatin1String(nome));
        };
        EXPECT_EQ(visivel("CST"), c.cst);
        EXPECT_EQ(visivel("CSOSN"), c.csosn);
        EXPECT_EQ(Editor().qryItem().campo(QStringLiteral("ITEM_REF")).visivel(), c.itemOrigem);
        EXPECT_EQ(Editor().qryItem().campo(QStringLiteral("ITEM_REF")).titulo(), QStringLiteral("Item origem"));
        form.reset();
    }
}

// Both buttons of the tax page end on "Itens"; "Voltar aos itens" on a new row after the last.
TEST_F(FrmCadNFe, BotoesDosImpostosVoltamAosItens)
{
    produtoNFe(10);
    notaNaSituacao("1");
    for (const char* botao : {"btSalvarItem", "btVoltarItens"}) {
        SCOPED_TRACE(botao);
        abrirForm(1);
        lancar(10, 1);
        lancar(10, 2);
        // The current row must be row 0, so that staying there can be told from moving to a new
        // row.
        Editor().qryItem().primeiro();
        // Choosing the tab also switches the page, and entering the tax page puts the current item
        // in edit, as the two assertions below require.
        form->abasItens->SetIndice(form->PageControl2->indexOf(form->tsImpostos));
        ASSERT_EQ(form->PageControl2->currentWidget(), form->tsImpostos);
        ASSERT_TRUE(Editor().qryItem().editando());
        QTest::mouseClick(form->tsImpostos->findChild<TBotaoBS*>(QLatin1String(botao)), Qt::LeftButton);
        EXPECT_EQ(form->PageControl2->currentIndex(), 0);
        EXPECT_EQ(form->abasItens->Indice(), 0);
        const bool voltar = QLatin1String(botao) == QLatin1String("btVoltarItens");
        EXPECT_EQ(Editor().qryItem().editando(), voltar);
        // With items in rows 0 and 1, the new row begun by btVoltarItens is row 2. btSalvarItem
        // posts the item and stays on row 0.
        EXPECT_EQ(Editor().qryItem().linhaAtual(), voltar ? 2 : 0);
        form.reset();
        // The note is created once before the loop, so its items must go for the second round to
        // start again with two rows. The form is closed first, which also drops the row still in
        // insertion.
        exec(QStringLiteral("delete from NFE_DETALHE"));
    }
}

// Whatever switches a page, the strip shows that page: a note that is not open disables the
// document pages, and a click on the strip may land on such a page.
TEST_F(FrmCadNFe, AbasSempreComAPaginaMostrada)
{
    for (const char* situacao : {"1", "2"}) {
        SCOPED_TRACE(situacao);
        exec(QStringLiteral("delete from NFE_MASTER"));
        notaNaSituacao(situacao);
        abrirForm(1);
        // Compares both tab strips with their pages. It runs after each way of switching, so a
        // strip left behind fails at the step that caused it.
        const auto juntas = [this] {
            EXPECT_EQ(form->abasDocumento->Indice(), form->PageControl1->currentIndex());
            EXPECT_EQ(form->abasItens->Indice(), form->PageControl2->currentIndex());
        };
        EXPECT_EQ(form->PageControl1->currentIndex(), 0);
        juntas();
        // From the strip to the page here, and from the page to the strip two lines below: the
        // link must work in both directions.
        form->abasDocumento->SetIndice(2);
        juntas();
        form->PageControl2->setCurrentIndex(2);
        juntas();
        form->AplicarSituacao();
        juntas();
        // On the open note F12 changes the page and on the transmitted one it does not; the strips
        // must agree with the pages in both cases.
        tecla(Qt::Key_F12);
        juntas();
        form.reset();
    }
}

// The item grid's columns stay in the screen's order after the dialogs the editor opens.
TEST_F(FrmCadNFe, ColunasNaOrdemDepoisDosDialogos)
{
    produtoNFe(10);
    notaNaSituacao("1");
    dados->eSupervisor = dados->vLiberaProduto = dados->vLiberaPessoa = true;
    // These registries return at once, as if the user had opened and closed each dialog.
    LigacoesCadastroNFe().CadastrarProduto = LigacoesCadastroNFe().CadastrarPessoa = [](QWidget*) {};
    LigacoesCadastroNFe().EditarProduto = [](QWidget*, qint64) {};
    abrirForm(1);
    lancar(10, 1);
    // Walks the header by position on the screen and translates each position to the column's own
    // index, so a moved column shows up even though that index has not changed. Hidden columns are
    // left out.
    const auto ordem = [this] {
        QStringList nomes;
        QHeaderView* h = form->DBGridEh1->horizontalHeader();
        for (int v = 0; v < h->count(); ++v)
            if (const int l = h->logicalIndex(v); !h->isSectionHidden(l))
                if (TColunaBS* c = form->DBGridEh1->Coluna(l))
                    nomes << c->NomeDoCampo();
        return nomes;
    };
    const QStringList esperada = ordem();
    // Fixes two known places, so the test does not just compare one wrong order with another.
    // value() gives an empty text when the list is too short, where an index would go out of
    // range.
    ASSERT_EQ(esperada.value(0), QStringLiteral("EXCLUIR"));
    ASSERT_EQ(esperada.value(3), QStringLiteral("VIRTUAL_PRODUTO"));
    // The steps build on one another: each runs on the form as the previous one left it, so the
    // columns must survive the whole series.
    const std::pair<const char*, std::function<void()>> dialogos[] = {
        {"F7", [this] { tecla(Qt::Key_F7); }},
        {"F9", [this] { tecla(Qt::Key_F9); }},
        {"produto do item", [this] { form->ItemClicadoDuasVezes(); }},
        {"itens relidos", [this] { Editor().qryItem().atualizar(); }},
        {"F2", [this] { tecla(Qt::Key_F2); }},
        {"nota reaberta", [this] {
             Editor().qryVenda().fechar();
             Editor().qryVenda().abrir();
         }},
        {"itens reabertos", [this] {
             Editor().qryItem().fechar();
             Editor().qryItem().abrir();
         }},
    };
    for (const auto& [nome, abrir] : dialogos) {
        SCOPED_TRACE(nome);
        abrir();
        QApplication::processEvents();
        // Joined into one text, so that a failure prints both orders in full.
        EXPECT_EQ(ordem().join(u','), esperada.join(u','));
    }
}

TEST_F(FrmCadNFe, DuploCliqueSemSerSupervisor)
{
    produtoNFe(10);
    notaNaSituacao("1");
    abrirForm(1);
    lancar(10, 1);
    // Taken away after the form is open, so the right is checked at the double click and not only
    // when the form is built.
    dados->eSupervisor = false;
    form->ItemClicadoDuasVezes();
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].texto,
              QStringLiteral("Usuário não tem permissão para alterar os dados cadastrais do produto!"));
}

TEST_F(FrmCadNFe, EscolhaDeImpressao)
{
    notaNaSituacao("2");
    abrirForm(1);
    int normais = 0;
    // Stands in for the normal print, so the test only counts the request.
    form->AoImprimirNormal = [&] { ++normais; };
    tecla(Qt::Key_F4);
    ASSERT_TRUE(form->EscolhaImpressaoVisivel());
    // The card's centre is compared with the form's, with 2 pixels left for rounding.
    const QRect r = form->FCartaoImp->geometry();
    EXPECT_NEAR(r.center().x(), form->rect().center().x(), 2);
    // Other keys are swallowed: F9 would warn, F2 would refuse.
    tecla(Qt::Key_F6);
    EXPECT_TRUE(vistos.empty());
    // Esc closes only the card; the same key must not reach the form behind it and close that too.
    tecla(Qt::Key_Escape);
    EXPECT_FALSE(form->EscolhaImpressaoVisivel());
    EXPECT_TRUE(form->isVisible());

    tecla(Qt::Key_F4);
    TOpcaoImpressaoNFe* normal = form->FCartaoImp->FOpImpNormal;
    // Hover is simulated with an event, since no mouse moves here. sendEvent delivers it before
    // returning and does not take ownership, so the event can live on the stack.
    QEvent entrou(QEvent::Enter);
    QApplication::sendEvent(normal, &entrou);
    EXPECT_EQ(normal->CorFundo().name(), QStringLiteral("#f8f8f9"));
    EXPECT_EQ(normal->CorBorda().name(), QStringLiteral("#0d6efd"));
    QEvent saiu(QEvent::Leave);
    QApplication::sendEvent(normal, &saiu);
    EXPECT_EQ(normal->CorBorda().name(), QStringLiteral("#dee5e6"));
    // The click asks for the print once and closes the card as well.
    QTest::mouseClick(normal, Qt::LeftButton);
    EXPECT_EQ(normais, 1);
    EXPECT_FALSE(form->EscolhaImpressaoVisivel());
}

TEST_F(FrmCadNFe, EnterComoTabForaDasGrades)
{
    notaNaSituacao("1");
    abrirForm(1);
    form->edtCNPJ->setFocus();
    // Outside a grid Enter has to act as Tab, so the focus must leave the field.
    QTest::keyClick(form->edtCNPJ, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), form->edtCNPJ);
    // The item grid keeps Enter for its own columns.
    produtoNFe(10);
    lancar(10, 1);
    form->DBGridEh1->setFocus();
    // Starts in a cell in the middle of the row, so Enter has another column to move to.
    form->DBGridEh1->setCurrentIndex(form->DBGridEh1->model()->index(0, 2));
    QTest::keyClick(form->DBGridEh1, Qt::Key_Return);
    QWidget* foco = QApplication::focusWidget();
    // Enter may open a cell's editor, which is a child of the grid, so the focus counts as kept in
    // either place.
    EXPECT_TRUE(foco == form->DBGridEh1 || form->DBGridEh1->isAncestorOf(foco));
}

// With KALVO_CAPTURA_DIR set, the editor with an open note and the print choice as pictures.
TEST_F(FrmCadNFe, Capturas)
{
    const QString pasta = qEnvironmentVariable("KALVO_CAPTURA_DIR");
    if (pasta.isEmpty())
        GTEST_SKIP() << "KALVO_CAPTURA_DIR not set";
    produtoNFe(10);
    notaNaSituacao("1");
    abrirForm(1);
    // Two items, so that the grid has rows to show in the picture.
    lancar(10, 2);
    lancar(10, 1);
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(pasta + QStringLiteral("/editor-nfe.png")));
    form->PageControl2->setCurrentWidget(form->tsPagamento);
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(pasta + QStringLiteral("/editor-nfe-pagamento.png")));
    form.reset();
    exec(QStringLiteral("update NFE_MASTER set SITUACAO = '2' where CODIGO = 1"));
    abrirForm(1);
    // The choice is opened by a direct call, on a transmitted note as in the print test.
    form->MostrarEscolhaImpressao();
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(pasta + QStringLiteral("/escolha-impressao.png")));
}

} // namespace
} // namespace kalvo::teste
