// The packaging form and its layout chooser offscreen over a store database.
#include "EstoqueDeTeste.h"
#include "catalogue/embalagem/tela/uEmbalagem.h"
#include "catalogue/embalagem/tela/uLayoutsEtiqueta.h"
#include "data/module/uDados.h"
#include "platform/db/Consulta.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace kalvo;

namespace {

// Runs the form against two packagings of product 10: number 1 of company 1, with auxiliary code
// ABC123, and number 2 of company 2. The tests drive the form by keys and by its public widgets,
// then compare what it shows, the messages it gave and the rows in the table.
class FormEmbalagem : public teste::EstoqueNoBanco {
protected:
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        // Company 1 is the current one, set before any form is built.
        dados->idEmpresa = 1;
        exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, FANTASIA) values (2, 'FILIAL LTDA', 'FILIAL')"));
        produto(10);
        exec(QStringLiteral(
            "insert into EMBALAGEM (CODIGO, FK_CODPRO, EMBALAGEM, AUXILIAR, QUANTIDADE, PRECO, FK_EMPRESA, ATIVO) "
            "values (1, 10, 'CX', 'ABC123', 12, 30, 1, 'S')"));
        exec(QStringLiteral(
            "insert into EMBALAGEM (CODIGO, FK_CODPRO, EMBALAGEM, AUXILIAR, QUANTIDADE, FK_EMPRESA, ATIVO) "
            "values (2, 10, 'FD', '0000000001', 30, 2, 'S')"));
    }
    // Opens the form on product 10 and company 1. Both are set between construction and show(), so
    // the list is already filled when the tests get the window. Messages are caught as
    // "kind|title|text" in mensagens instead of opening a dialog that would wait for an answer.
    // The hook captures the fixture, so the form must not outlive it.
    std::unique_ptr<TfrmEmbalagem> janela()
    {
        auto f = std::make_unique<TfrmEmbalagem>();
        f->FProdutoInicial = 10;
        f->FEmpresaInicial = 1;
        f->mostrarMensagem = [this](const QString& tipo, const QString& titulo, const QString& texto) {
            mensagens << tipo + u'|' + titulo + u'|' + texto;
        };
        f->show();
        // Focus and grabbed pixels are only meaningful once the window is exposed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        return f;
    }
    // Counts the whole table, whatever the company or situation, unlike the grid, which follows
    // the company chosen.
    int quantas()
    {
        return int(db::LerValor(dados->Transacao(), QStringLiteral("select count(*) from EMBALAGEM")).comoInteiro());
    }
    QStringList mensagens;
};

TEST_F(FormEmbalagem, ListaPorEmpresaESituacao)
{
    auto f = janela();
    EXPECT_EQ(f->ProdutoEscolhido(), 10);
    EXPECT_EQ(f->DBGridLista->rowCount(), 1);
    // Company 0 lifts the filter, so the packagings of both companies are listed. Choosing is
    // followed by an explicit reload here.
    f->EscolherEmpresa(0);
    f->CarregarEmbalagens();
    EXPECT_EQ(f->DBGridLista->rowCount(), 2);
    f->EscolherEmpresa(2);
    f->CarregarEmbalagens();
    ASSERT_EQ(f->DBGridLista->rowCount(), 1);
    EXPECT_EQ(f->DBGridLista->item(0, 6)->text(), QStringLiteral("FILIAL"));

    // Deactivated, the row stays with the grey badge.
    f->EscolherEmpresa(0);
    f->CarregarEmbalagens();
    f->DBGridLista->selectRow(0);
    // F7 acts on the selected row; row 0 is packaging 1, as the query on ATIVO below confirms.
    QTest::keyClick(f.get(), Qt::Key_F7);
    ASSERT_EQ(f->DBGridLista->rowCount(), 2);
    // Lets the pending repaint happen before the pixels are taken.
    QCoreApplication::processEvents();
    const QImage img = f->DBGridLista->viewport()->grab().toImage();
    const QRect r = f->DBGridLista->visualItemRect(f->DBGridLista->item(0, 1));
    // Samples 8 pixels inside the left edge of the cell at half its height, to hit the fill of the
    // badge. The match is exact, so a change of the badge's colour or left margin shows up here.
    EXPECT_EQ(QColor(img.pixel(r.left() + 8, r.center().y())), QColor(108, 117, 125));
    EXPECT_EQ(
        db::LerValor(dados->Transacao(), QStringLiteral("select ATIVO from EMBALAGEM where CODIGO = 1")).comoTexto(),
        QStringLiteral("N"));
    if (const QString amostras = qEnvironmentVariable("KALVO_AMOSTRAS"); !amostras.isEmpty())
        f->grab().save(amostras + QStringLiteral("/embalagem.png"));
}

// Walks through three saves in one window: a refused one, a good one and one with an unreadable
// number. Each step starts from the fields the previous one left, so their order matters.
TEST_F(FormEmbalagem, SalvarVoltaANova)
{
    auto f = janela();
    QTest::keyClicks(f->edtEmbalagem, QStringLiteral("fdxx"));
    EXPECT_EQ(f->edtEmbalagem->text(), QStringLiteral("fdx")); // a fourth letter cannot be typed
    f->edtEmbalagem->setText(QStringLiteral("fd"));
    f->edtQuantidade->setText(QStringLiteral("12,5"));
    f->edtAuxiliar->setText(QStringLiteral("abc123"));
    f->EscolherProduto(10);
    // F2 saves. The typed abc123 is compared in upper case and meets the ABC123 of packaging 1, so
    // the save is refused, the table stays at two rows and the focus goes to the field at fault.
    QTest::keyClick(f.get(), Qt::Key_F2);
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens[0], QStringLiteral("aviso|Atenção|O código auxiliar ABC123 já é da embalagem 1."));
    EXPECT_EQ(quantas(), 2);
    EXPECT_TRUE(f->edtAuxiliar->hasFocus());

    // With the auxiliary field empty the save draws a code; the fixed draw lets the query below
    // find the new row.
    f->sortear = [] { return QStringLiteral("5555555555"); };
    f->edtAuxiliar->clear();
    f->chkEanTributavel->setChecked(true);
    QTest::keyClick(f.get(), Qt::Key_F2);
    EXPECT_EQ(mensagens.last(), QStringLiteral("sucesso|Pronto|Embalagem salva com sucesso."));
    EXPECT_EQ(quantas(), 3);
    // Back to a new packaging, keeping the product, the company and the box.
    EXPECT_EQ(f->lblTitulo->text(), QStringLiteral("Nova embalagem"));
    EXPECT_TRUE(f->edtAuxiliar->text().isEmpty());
    EXPECT_EQ(f->ProdutoEscolhido(), 10);
    EXPECT_EQ(f->EmpresaEscolhida(), 1);
    EXPECT_TRUE(f->chkEanTributavel->isChecked());
    // The table has three rows, but the list still follows company 1: packaging 1 and the new one.
    EXPECT_EQ(f->DBGridLista->rowCount(), 2);
    db::Consulta q(dados->Transacao(), QStringLiteral("select EMBALAGEM, AUXILIAR, QUANTIDADE, ATIVO from EMBALAGEM "
                                                      "where AUXILIAR = '5555555555'"));
    q.executar();
    // The fields are read next, so the test must stop here on an empty result.
    ASSERT_FALSE(q.vazia());
    EXPECT_EQ(q.campo(0).comoTexto(), QStringLiteral("FD"));
    EXPECT_DOUBLE_EQ(q.campo(2).comoReal(), 12.5);

    // An unreadable quantity goes to the exception dialog; nothing written, fields kept.
    f->edtEmbalagem->setText(QStringLiteral("PC"));
    // A point and a comma together are not taken as 1234.56; the text is unreadable as a number.
    f->edtQuantidade->setText(QStringLiteral("1.234,56"));
    QTest::keyClick(f.get(), Qt::Key_F2);
    // The exception message has an empty title, hence the two bars in a row.
    EXPECT_EQ(mensagens.last(), QStringLiteral("excecao||Quantidade inválida."));
    EXPECT_EQ(quantas(), 3);
    EXPECT_EQ(f->edtQuantidade->text(), QStringLiteral("1.234,56"));
}

TEST_F(FormEmbalagem, EditarMantemAtivo)
{
    // Deactivated before the window opens, so the form loads the row as inactive and the save has
    // an N to preserve.
    exec(QStringLiteral("update EMBALAGEM set ATIVO = 'N' where CODIGO = 1"));
    auto f = janela();
    f->DBGridLista->selectRow(0);
    QTest::keyClick(f.get(), Qt::Key_F4);
    EXPECT_EQ(f->lblTitulo->text(), QStringLiteral("Editando a embalagem 1"));
    // The price is shown with a decimal point, although the user may type a comma. The field is
    // saved back untouched here, so the form must be able to read its own text.
    EXPECT_EQ(f->edtPreco->text(), QStringLiteral("30.00"));
    f->edtQuantidade->setText(QStringLiteral("24"));
    QTest::keyClick(f.get(), Qt::Key_F2);
    EXPECT_EQ(mensagens.last(), QStringLiteral("sucesso|Pronto|Embalagem atualizada com sucesso."));
    // Editing changes the typed fields only; the save must not reactivate the packaging.
    EXPECT_EQ(
        db::LerValor(dados->Transacao(), QStringLiteral("select ATIVO from EMBALAGEM where CODIGO = 1")).comoTexto(),
        QStringLiteral("N"));
    EXPECT_DOUBLE_EQ(
        db::LerValor(dados->Transacao(), QStringLiteral("select QUANTIDADE from EMBALAGEM where CODIGO = 1"))
            .comoReal(),
        24);
}

// A refusal of the database rolls back and leaves the form in its mode with the fields typed.
TEST_F(FormEmbalagem, FalhaDoBancoMantemOModo)
{
    // The existing quantities, 12 and 30, satisfy the constraint, while 500 is a valid quantity
    // for the form. The refusal therefore comes from the database and not from the checks made
    // before writing.
    exec(QStringLiteral("alter table EMBALAGEM add constraint CK_EMBALAGEM_TESTE check (QUANTIDADE < 100)"));
    auto f = janela();
    f->DBGridLista->selectRow(0);
    f->Editar();
    f->edtQuantidade->setText(QStringLiteral("500"));
    QTest::keyClick(f.get(), Qt::Key_F2);
    ASSERT_FALSE(mensagens.isEmpty());
    // Only the beginning is compared, since the rest is the database's own text.
    EXPECT_TRUE(mensagens.last().startsWith(QStringLiteral("erro|Falha|Não foi possível gravar a embalagem: ")))
        << mensagens.last().toStdString();
    EXPECT_EQ(f->lblTitulo->text(), QStringLiteral("Editando a embalagem 1"));
    EXPECT_EQ(f->edtQuantidade->text(), QStringLiteral("500"));
    // Still the 12 of the set-up, so nothing of the failed update remains.
    EXPECT_DOUBLE_EQ(
        db::LerValor(dados->Transacao(), QStringLiteral("select QUANTIDADE from EMBALAGEM where CODIGO = 1"))
            .comoReal(),
        12);
}

// Every F8 opens the layout chooser for the selected packaging. The hooks on the form replace the
// editor, the label preview and the running of the dialog, so each step can press the dialog's
// buttons from code and the test then looks at which paths came out.
TEST_F(FormEmbalagem, EscolhaDeLayout)
{
    auto f = janela();
    const QString pasta = PastaEtiquetasEmbalagem();
    QStringList abertos, mostrados;
    f->abrirNoEditor = [&](const QString& a) { abertos << a; };
    f->mostrarEtiqueta = [&](const QString& a, const TEtiquetaEmbalagem& e) { mostrados << a + u'|' + e.auxiliar; };
    std::function<void(TfrmLayoutsEtiqueta&)> acao;
    // Installed once and calls whatever acao holds at that moment, so acao must be assigned before
    // each F8.
    f->escolherLayout = [&](TfrmLayoutsEtiqueta& d) { acao(d); };
    f->DBGridLista->selectRow(0);

    // The default is written when missing and listed first.
    acao = [&](TfrmLayoutsEtiqueta& d) {
        // A failed ASSERT leaves only this lambda. The edit button is then not pressed, and the
        // check on abertos after F8 fails too.
        ASSERT_EQ(d.lstLayouts->count(), 1);
        EXPECT_EQ(d.lstLayouts->item(0)->text(), QStringLiteral("Etiqueta_Padrao.json"));
        EXPECT_FALSE(d.imgPrevia->pixmap().isNull());
        if (const QString amostras = qEnvironmentVariable("KALVO_AMOSTRAS"); !amostras.isEmpty())
            d.grab().save(amostras + QStringLiteral("/layouts_etiqueta.png"));
        d.btnEditar->click();
    };
    QTest::keyClick(f.get(), Qt::Key_F8);
    EXPECT_EQ(abertos, QStringList{pasta + QStringLiteral("Etiqueta_Padrao.json")});

    // A new layout with an existing name opens that file unchanged; a path is refused.
    QFile meu(pasta + QStringLiteral("Meu.json"));
    ASSERT_TRUE(meu.open(QIODevice::WriteOnly));
    // Content no default layout would have, so an overwritten file would be noticed.
    meu.write("{}");
    meu.close();
    for (const char* nome : {"../x", "a/b"}) {
        acao = [&](TfrmLayoutsEtiqueta& d) {
            // The comma operator stores the name and then returns true, which stands for an
            // accepted prompt.
            d.pedirNome = [&](QString& n) { return n = QLatin1String(nome), true; };
            d.btnNovo->click();
        };
        QTest::keyClick(f.get(), Qt::Key_F8);
        EXPECT_EQ(mensagens.last(), QStringLiteral("excecao||Nome de layout inválido.")) << nome;
    }
    acao = [&](TfrmLayoutsEtiqueta& d) {
        d.pedirNome = [](QString& n) { return n = QStringLiteral("Meu"), true; };
        d.btnNovo->click();
    };
    QTest::keyClick(f.get(), Qt::Key_F8);
    // The extension is added to the typed name, and the label carries the auxiliary code of the
    // selected row. A single entry also proves that the two refused names showed nothing.
    EXPECT_EQ(mostrados, QStringList{pasta + QStringLiteral("Meu.json|ABC123")});
    ASSERT_TRUE(meu.open(QIODevice::ReadOnly));
    EXPECT_EQ(meu.readAll(), QByteArray("{}"));
    meu.close();

    // "Excluir" asks, deletes and lists again; the answer is nothing.
    QStringList perguntas, avisos;
    acao = [&](TfrmLayoutsEtiqueta& d) {
        // Records the question and answers yes through the comma operator.
        d.confirmar = [&](const QString& t, const QString& x) { return perguntas << t + u'|' + x, true; };
        d.avisar = [&](const QString& t, const QString& x) { avisos << t + u'|' + x; };
        // Row 0 is the default layout, so row 1 is Meu.json.
        d.lstLayouts->setCurrentRow(1);
        d.btnExcluir->click();
        EXPECT_EQ(d.lstLayouts->count(), 1);
        d.btnCancelar->click();
    };
    QTest::keyClick(f.get(), Qt::Key_F8);
    EXPECT_EQ(perguntas, QStringList{QStringLiteral("Confirmação|Confirma excluir o layout \"Meu.json\"?")});
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Pronto|Layout excluído com sucesso.")});
    EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("Meu.json")));
    // Still the one entry from before: cancelling after the deletion shows no label.
    EXPECT_EQ(mostrados.size(), 1);
}

TEST_F(FormEmbalagem, SemLinhaAvisa)
{
    auto f = janela();
    // Product 0 leaves the list without rows, so neither key has a packaging to act on and each
    // gives its own warning.
    f->EscolherProduto(0);
    f->CarregarEmbalagens();
    for (auto [tecla, texto] : {std::pair{Qt::Key_F6, "Selecione uma embalagem na lista."},
                                std::pair{Qt::Key_F8, "Selecione uma embalagem na lista para imprimir a etiqueta."}}) {
        QTest::keyClick(f.get(), tecla);
        EXPECT_EQ(mensagens.last(), QStringLiteral("aviso|Falta escolher|") + QString::fromUtf8(texto));
    }
}

} // namespace
