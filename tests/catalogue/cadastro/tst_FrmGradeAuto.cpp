// The automatic grade window offscreen, opened from the product form's grade section: its
// starting values, the preview following the fields and choices, the keys, and a picture when
// KALVO_AMOSTRAS names a folder.
#include "EstoqueDeTeste.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/cadastro/uGradeAutomatica.h"
#include "catalogue/telas/cadastro/uCadProduto.h"
#include "catalogue/telas/cadastro/ugradeauto.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace kalvo;

namespace {

// Decodes a literal as UTF-8. Read as Latin-1, each accented letter of the expected Portuguese
// texts would turn into two characters and no comparison would match.
QString U(const char* t)
{
    return QString::fromUtf8(t);
}

// Each test starts with product 10 already on a form in edit, in the grade option, with colour
// 'Marinho' and balance 0. The tests then work inside naJanela, because the window is modal and
// the click that opens it does not return until it closes.
class FormGradeAuto : public teste::EstoqueNoBanco {
protected:
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        dados->idEmpresa = 1;
        produto(10, QStringLiteral("GRADE, COR, PR_VENDA, QTD_ATUAL"), QStringLiteral("'S', 'Marinho', 59.9, 0"));
        cad = std::make_unique<TFrmCadProduto>(*dados);
        cad->Cadastro().Abrir(10);
        cad->Cadastro().Editar();
        cad->Cadastro().ReabrirDetalhes();
        cad->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The form was built on dados, so it is destroyed before the base fixture tears down.
        cad.reset();
        EstoqueNoBanco::TearDown();
    }
    // Clicks the form's button and runs `passo` on the window it opens.
    bool naJanela(const std::function<void(Tfrmgradeauto&)>& passo)
    {
        bool aberta = false;
        // The timer is queued before the click and fires inside the event loop the modal window
        // runs. A step placed after Click() would find the window already closed. The lambda holds
        // local variables by reference, so it has to run before naJanela returns.
        QTimer::singleShot(0, [&] {
            auto* j = qobject_cast<Tfrmgradeauto*>(QApplication::activeModalWidget());
            // ASSERT leaves only the lambda, not the test. aberta then stays false, so the
            // caller's EXPECT_TRUE on naJanela fails as well.
            ASSERT_NE(j, nullptr);
            aberta = true;
            TCaixasGradeAutomatica& c = j->Gerador().caixas;
            // The three notices share one recorder that stores "title|text" without saying which
            // box was used. The question below is answered with no and leaves no entry, so vistos
            // holds notices alone.
            c.aviso = c.pronto = c.erro = [this](const QString& t, const QString& x) { vistos << t + u'|' + x; };
            c.confirmar = [](const QString&, const QString&, const QString&, const QString&) { return false; };
            j->activateWindow();
            QApplication::setActiveWindow(j);
            passo(*j);
            // A step that leaves the window open would keep its modal loop running and Click()
            // would never return, so it is rejected here. The Esc and F2 tests have already closed
            // it by this point.
            if (j->isVisible())
                j->reject();
        });
        cad->findChild<TBotaoBS*>(QStringLiteral("btnGerarGrade"))->Click();
        return aberta;
    }

    std::unique_ptr<TFrmCadProduto> cad;
    QStringList vistos;
};

// Runs as one continuous session in the window: each block starts from the fields and choices the
// previous one left, so reordering them changes the expected previews.
TEST_F(FormGradeAuto, ValoresIniciaisEPreviaQueSegueOsCampos)
{
    EXPECT_TRUE(naJanela([&](Tfrmgradeauto& j) {
        EXPECT_EQ(j.windowTitle(), U("Gerar Grade Automática"));
        EXPECT_EQ(j.size(), QSize(880, 563));
        EXPECT_EQ(j.edCor->text(), QStringLiteral("MARINHO"));
        EXPECT_EQ(j.lblProduto->text(), QStringLiteral("PRODUTO 10"));
        EXPECT_EQ(j.lblCodigo->text(), QStringLiteral("10"));
        EXPECT_EQ(j.btnTipo0->Tom(), tmCheio);
        EXPECT_EQ(j.btnTipo1->Tom(), tmContorno);
        EXPECT_TRUE(j.edTamInicial->isVisible());
        EXPECT_FALSE(j.edTamLista->isVisible());
        // The range counts both ends: 39 - 28 + 1 = 12 sizes. The 12 in the detail line below is a
        // different number, the balance given to each size.
        EXPECT_EQ(j.lblPreviaPrincipal->text(), U("12 tamanhos na grade deste produto"));
        EXPECT_EQ(j.lblPreviaDetalhe->text(),
                  U("28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39   ·   saldo 12 em cada"));
        EXPECT_TRUE(j.btnGerar->isEnabled());

        // Enter in an edit moves on.
        j.edTamInicial->setFocus();
        QTest::keyClick(j.edTamInicial, Qt::Key_Return);
        EXPECT_EQ(j.focusWidget(), j.edTamFinal);
        EXPECT_TRUE(j.isVisible());

        // Only digits get into the range.
        j.edTamFinal->clear();
        // The x is dropped, which leaves 27. That is below the initial 28, so the preview turns
        // into the refusal text, the button is disabled and its tooltip repeats the reason.
        QTest::keyClicks(j.edTamFinal, QStringLiteral("2x7"));
        EXPECT_EQ(j.edTamFinal->text(), QStringLiteral("27"));
        EXPECT_FALSE(j.btnGerar->isEnabled());
        EXPECT_EQ(j.lblPreviaPrincipal->text(), U("O tamanho final é menor que o inicial."));
        EXPECT_EQ(j.btnGerar->toolTip(), j.lblPreviaPrincipal->text());
        // F2 on a disabled button writes nothing.
        QTest::keyClick(&j, Qt::Key_F2);
        EXPECT_TRUE(vistos.isEmpty());

        // Choosing the list hides the range fields, and the inverted range typed above no longer
        // counts: the preview further down is valid again.
        j.btnTipo1->Click();
        EXPECT_EQ(j.btnTipo1->Tom(), tmCheio);
        EXPECT_FALSE(j.edTamInicial->isVisible());
        EXPECT_TRUE(j.edTamLista->isVisible());
        j.btnModo1->Click();
        EXPECT_EQ(j.lblDicaModo->text(),
                  U("Cada tamanho vira um produto separado, com código de barras próprio e saldo próprio."));
        // Nothing was typed into the list, so the 6 sizes are the ones it starts with. The
        // individual mode counts products where the grouped mode counted sizes.
        EXPECT_EQ(j.lblPreviaPrincipal->text(), U("6 produtos, um para cada tamanho"));
        j.edCor->clear();
        QTest::keyClicks(j.edCor, QStringLiteral("azul"));
        EXPECT_EQ(j.edCor->text(), QStringLiteral("AZUL"));

        const QString pasta = qEnvironmentVariable("KALVO_AMOSTRAS");
        if (!pasta.isEmpty())
            j.grab().save(pasta + QStringLiteral("/gradeauto.png"));
    }));
    // The window closed without generating, so the product from SetUp is still the only one and
    // there are no grade rows.
    EXPECT_EQ(linhas(QStringLiteral("PRODUTO")), 1);
    EXPECT_EQ(linhas(QStringLiteral("PRODUTO_GRADE")), 0);
}

TEST_F(FormGradeAuto, EscFechaSemGerar)
{
    EXPECT_TRUE(naJanela([&](Tfrmgradeauto& j) {
        QTest::keyClick(&j, Qt::Key_Escape);
        EXPECT_FALSE(j.isVisible());
    }));
    EXPECT_TRUE(vistos.isEmpty());
    // Row counts cannot be negative, so a sum of 0 proves both tables empty.
    EXPECT_EQ(linhas(QStringLiteral("PRODUTO_GRADE")) + linhas(QStringLiteral("ACERTA_ESTOQUE")), 0);
}

TEST_F(FormGradeAuto, F2GeraFechaEOCadastroMostraAGrade)
{
    EXPECT_TRUE(naJanela([&](Tfrmgradeauto& j) {
        // The list type comes first; otherwise F2 would generate the starting range of 12 sizes
        // instead of P, M and G.
        j.btnTipo1->Click();
        j.edTamLista->setText(QStringLiteral("P,M,G"));
        QTest::keyClick(&j, Qt::Key_F2);
        EXPECT_FALSE(j.isVisible());
    }));
    // A single entry is expected because naJanela answers the question without recording it. The
    // window is gone by now, but its notice was kept in the fixture's list.
    ASSERT_EQ(vistos.size(), 1);
    EXPECT_EQ(vistos[0], U("Atenção|3 tamanho(s) gerado(s) na grade do produto."));
    EXPECT_EQ(cad->Cadastro().qryGrade().quantidade(), 3);
    // Checks the stored rows apart from the form's query above: the colour is in capitals and each
    // size has the window's starting balance of 12.
    EXPECT_EQ(linhas(QStringLiteral("PRODUTO_GRADE where FK_PRODUTO = 10 and COR = 'MARINHO' and QTD = 12")), 3);
}

} // namespace
