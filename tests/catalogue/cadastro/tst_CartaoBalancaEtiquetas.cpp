// The registry form's scale card and label buttons offscreen: the sample label painted from the
// scale code (saved as PNG when KALVO_AMOSTRAS names a folder), the fields' exits, "Gerar
// automático" without a scale model, the small input box, and the label forms each button opens
// with the queue's rows.
#include "EstoqueDeTeste.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/etiquetas/telas/uEtiquetasFast.h"
#include "catalogue/etiquetas/telas/uEtiquetasForts.h"
#include "catalogue/telas/cadastro/uCadProduto.h"
#include "catalogue/telas/cadastro/uCartaoBalanca.h"
#include "catalogue/telas/cadastro/uEtiquetasDoCadProduto.h"
#include "catalogue/telas/cadastro/uInputValor.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/TabelaMemoria.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uTemaDB.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kalvo;

namespace {

// For expected texts with accents held in plain literals: they are UTF-8, and reading them as
// Latin-1 would turn each accented letter into two characters.
QString U(const char* t)
{
    return QString::fromUtf8(t);
}

// Drives the real product form with simulated keys and clicks. Callbacks replace the boxes and the
// label windows, and record what was shown, which form opened and how many rows it had.
class CartaoBalancaEtiquetas : public teste::EstoqueNoBanco {
protected:
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        dados->idEmpresa = 1;
        exec(QStringLiteral("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, PARCELAS) values (6, 'CARTAO', 2)"));
        produto(123, QStringLiteral("PRODUTO_PESADO, GRADE, QTD_ATUAL, PR_VENDA, CODBARRA"),
                QStringLiteral("'S', 'S', 3, 10, '7891234567895'"));
        // Grade rows L1 to L3 have quantities 1, 2 and 3, so a count of labels tells which rows
        // were included.
        for (int i = 1; i <= 3; ++i)
            exec(QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, QTD, CODBARRAS) values "
                                "(%1, 123, 'L%1', %1, '78988880000%1')")
                     .arg(i));
        f = std::make_unique<TFrmCadProduto>(*dados);
        TCaixasCadastroProduto& c = f->Cadastro().caixas;
        c.aviso = [this](const QString& t, const QString& x) { vistos << t + u'|' + x; };
        // Unlike a plain yes, an empty queue here answers no, so each test must queue the yes
        // answers it needs.
        c.confirmar = [this](const QString& t, const QString& x, const QString&, const QString&) {
            vistos << QStringLiteral("pergunta|") + t + u'|' + x;
            return respostas.isEmpty() ? false : respostas.takeFirst();
        };
        // Answers as if the user had cancelled the input box, which would otherwise wait for
        // someone to type.
        f->Etiquetas->pedirValor = [](const QString&, const QString&, QString&) { return false; };
        // Shows the label form without waiting on it. Its class and row count are taken while it
        // is open, since the form is only lent to this callback.
        f->Etiquetas->mostrar = [this](TFormEtiquetas& form) {
            form.show();
            QApplication::processEvents();
            abertos << form.metaObject()->className();
            linhasNoForm << form.cdsProduto().quantidade();
            form.hide(); // closing would ask whether to leave the labels

        };
        f->Cadastro().Abrir(123);
        f->Cadastro().Editar();
        f->show();
        // Focus and key events need a window that is exposed and active, so the setup waits for it
        // before any test types.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        f->activateWindow();
        QApplication::setActiveWindow(f.get());
        // The card's page has to be the visible one, because a hidden field cannot take the focus.
        f->btnMenuLateralClick(8); // "Balança"
        QApplication::processEvents();
    }
    void TearDown() override
    {
        f.reset();
        EstoqueNoBanco::TearDown();
    }
    db::Campo& campo(const char* nome) { return f->qryProdutos().campo(QLatin1String(nome)); }
    // Types into a field and leaves it by Tab.
    void digitarESair(QLineEdit* e, const QString& texto)
    {
        // Real key events are used in place of setText, so the field's input filter and its exit
        // handling run as they do for a user. An empty text leaves the field cleared.
        e->setFocus();
        QApplication::processEvents();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        if (!texto.isEmpty())
            QTest::keyClicks(e, texto);
        QTest::keyClick(e, Qt::Key_Tab);
        QApplication::processEvents();
    }

    std::unique_ptr<TFrmCadProduto> f;
    QStringList vistos, abertos;
    QList<int> linhasNoForm;
    QList<bool> respostas;
};

TEST_F(CartaoBalancaEtiquetas, EtiquetaModeloPintadaDoCodigoDaBalanca)
{
    TCartaoBalanca* card = f->cardBalanca;
    ASSERT_TRUE(card);
    EXPECT_EQ(card->size(), QSize(520, 212));
    EXPECT_EQ(card->pnlEtiquetaModelo->size(), QSize(208, 176));
    const QString pasta = qEnvironmentVariable("KALVO_AMOSTRAS");
    struct Caso {
        const char* codigo;
        const char* nome;
    };
    const Caso casos[] = {{"", "vazio"}, {"2012300", "2012300"}};
    // Both pictures are kept so that they can be compared after the loop.
    QImage imagens[2];
    int i = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        card->edtPrefixoBalanca->setText(QLatin1String(c.codigo));
        QApplication::processEvents();
        // One fixed pixel format without transparency lets single pixels and whole images be
        // compared exactly.
        const QImage img = card->pnlEtiquetaModelo->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The product's part framed in red, the bars dark on white.
        EXPECT_EQ(QColor(img.pixel(11, 134)), QColor(0xDC, 0x35, 0x45));
        // Counts bar-coloured pixels along one line across the bars, from x 14 to 193, which is
        // 180 pixels. More than 20 and fewer than 180 means there are both bars and gaps.
        int escuros = 0;
        for (int x = 14; x < 208 - 14; ++x)
            escuros += QColor(img.pixel(x, 100)) == QColor(0x21, 0x25, 0x29);
        EXPECT_GT(escuros, 20);
        EXPECT_LT(escuros, 208 - 28);
        imagens[i++] = img;
        // Pictures are written only when the environment variable names a folder; the checks do
        // not depend on them.
        if (!pasta.isEmpty()) {
            img.save(pasta + QStringLiteral("/etiqueta_balanca_%1.png").arg(QLatin1String(c.nome)));
            card->grab().save(pasta + QStringLiteral("/cartao_balanca_%1.png").arg(QLatin1String(c.nome)));
        }
    }
    // Other digits, other bars and texts.
    EXPECT_NE(imagens[0], imagens[1]);
}

TEST_F(CartaoBalancaEtiquetas, SaidasDosCamposEGerarAutomatico)
{
    auto* barras = f->findChild<TEditDB*>(QStringLiteral("edtCODBARRA"));
    auto* caixa = f->findChild<TEditDB*>(QStringLiteral("edtCOD_BARRA_ATACADO"));
    ASSERT_TRUE(barras && caixa);
    f->btnMenuLateralClick(0);
    QApplication::processEvents();
    // The product starts with a barcode, so it is emptied first; leaving the empty field is what
    // generates a code.
    digitarESair(barras, QString());
    // The code is 777, the product code 123 padded to nine digits, and the EAN-13 check digit: 16
    // from the odd places plus 3 times 11 from the even ones is 49, and 1 more makes 50.
    EXPECT_EQ(barras->text(), QStringLiteral("7770000001231"));
    EXPECT_EQ(campo("CODBARRA").comoTexto(), QStringLiteral("7770000001231"));
    digitarESair(caixa, QString());
    EXPECT_EQ(campo("COD_BARRA_ATACADO").comoTexto(), QStringLiteral("7770000001231"));

    f->btnMenuLateralClick(8);
    QApplication::processEvents();
    TCartaoBalanca* card = f->cardBalanca;
    // Letters never reach the validity; 400 days leave as 365.
    digitarESair(card->ValidadeBal, QStringLiteral("4a00"));
    EXPECT_EQ(campo("VALIDADE_BAL").comoInteiro(), 365);
    EXPECT_EQ(card->ValidadeBal->text(), QStringLiteral("365"));

    // The scale code is typed in upper case; with no scale model "Gerar automático" warns.
    digitarESair(card->edtPrefixoBalanca, QString());
    QTest::mouseClick(card->cxButton4, Qt::LeftButton);
    // Exactly one message also shows that none of the field exits above raised a box.
    ASSERT_EQ(vistos.size(), 1);
    EXPECT_TRUE(vistos[0].startsWith(U("Atenção|O Cód. Balança não foi gerado: nenhum modelo de balança configurado.")));
    parametro("MODELO_BALANCA", "1");
    QTest::mouseClick(card->cxButton4, Qt::LeftButton);
    EXPECT_EQ(card->edtPrefixoBalanca->text(), QStringLiteral("2012300"));
    EXPECT_EQ(campo("PREFIXO_BALANCA").comoTexto(), QStringLiteral("2012300"));
    digitarESair(card->edtPrefixoBalanca, QStringLiteral("2ab"));
    EXPECT_EQ(campo("PREFIXO_BALANCA").comoTexto(), QStringLiteral("2AB"));
}

TEST_F(CartaoBalancaEtiquetas, CaixaDeValor)
{
    struct Caso {
        const char* digitado;
        bool ok;
        const char* valor;
    };
    // The box opens with 3. Typing 5 after it gives 35; an emptied box is not accepted, and the
    // caller's value stays 3.
    const Caso casos[] = {{"5", true, "35"}, {"", false, "3"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        // Creating the box and reading its result are separate functions, so the test can type
        // into it in between without a blocking dialog.
        std::unique_ptr<QDialog> d = CriarFormPeso(QStringLiteral("Parcelas Etiqueta"), QStringLiteral("Parcelas Max:"),
                                                   QStringLiteral("3"));
        EXPECT_EQ(d->objectName(), QStringLiteral("FormPeso"));
        EXPECT_EQ(d->size(), QSize(200, 80));
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("vValorEdit"));
        auto* ok = d->findChild<QPushButton*>(QStringLiteral("vBtnOk"));
        ASSERT_TRUE(edit && ok);
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("vLabel"))->text(), QStringLiteral("Parcelas Max:"));
        EXPECT_EQ(ok->geometry(), QRect(75, 37, 94, 21));
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        edit->setFocus();
        // Puts the cursor at the end with nothing selected, so the digit is added to the 3 and
        // does not replace it.
        edit->end(false);
        if (*c.digitado)
            QTest::keyClicks(edit, QLatin1String(c.digitado));
        else
            edit->clear();
        // Return closes the box in both cases; whether the value counts is decided when it is
        // read.
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_FALSE(d->isVisible());
        QString valor = QStringLiteral("3");
        EXPECT_EQ(LerFormPeso(*d, valor), c.ok);
        EXPECT_EQ(valor, QLatin1String(c.valor));
    }
}

TEST_F(CartaoBalancaEtiquetas, OsBotoesAbremOFormDeEtiquetasComAsLinhas)
{
    // The product's button: "Sim" the built-in form, "Não" the templates form, each with the
    // queue's rows (3, the balance proposed).
    for (bool padrao : {true, false}) {
        // Exactly one answer for each click: yes leads to the built-in form, no to the templates
        // form.
        respostas = {padrao};
        QTest::mouseClick(f->cxEtiquetas, Qt::LeftButton);
    }
    // The class name from the meta-object includes the namespace, which is why it appears in the
    // expected texts.
    EXPECT_EQ(abertos, (QStringList{QStringLiteral("kalvo::TfrmEtiquetasForts"), QStringLiteral("kalvo::TfrmEtiquetasFast")}));
    EXPECT_EQ(linhasNoForm, (QList<int>{3, 3}));
    EXPECT_EQ(dados->aMenu, QStringLiteral("MnEtiquetaFast"));
    EXPECT_EQ(vistos.count(U("pergunta|Confirmação|Usar Etiqueta Padrão Sistema  ?")), 2);

    // The grade's button from the second row: shelf labels, then item labels (QTD 2 and 3).
    auto* grade = f->findChild<TBotaoBS*>(QStringLiteral("cxButton2"));
    ASSERT_TRUE(grade);
    abertos.clear();
    linhasNoForm.clear();
    for (bool gondola : {true, false}) {
        // Rows count from zero, so 1 is L2. It is set again on each pass so that both start from
        // the same row.
        f->Cadastro().qryGrade().irPara(1);
        // The first answer accepts the grade question, the second chooses shelf or item labels.
        // From L2 on, shelf labels give one row for each grade, 2 in all, and item labels give 2 +
        // 3 = 5.
        respostas = {true, gondola};
        f->Etiquetas->cxButton2Click();
    }
    EXPECT_EQ(linhasNoForm, (QList<int>{2, 5}));
    // "Não" to the grade question: the warning and no form.
    vistos.clear();
    respostas = {false};
    QTest::mouseClick(grade, Qt::LeftButton);
    EXPECT_EQ(vistos.last(), U("Atenção|A etiqueta Individual deve ser emitida Na Lista de produtos"));
    // Still the two forms opened by the loop above, so the refused question opened no third one.
    EXPECT_EQ(abertos.size(), 2);
}

} // namespace
