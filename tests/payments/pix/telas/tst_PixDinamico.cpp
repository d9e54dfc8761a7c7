// The dynamic PIX window itself, offscreen: the value field's filter, its keys, the timer the
// poll runs on, and a rendered sample with a charge waiting.

#include "CobrancaDeTeste.h"

#include "payments/pix/telas/uPixDinamico.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// The window with its dialogs recorded instead of shown.
class PixDinamicoDeTeste : public TfrmPixDinamico {
public:
    using TfrmPixDinamico::TfrmPixDinamico;
    QStringList avisos, erros, perguntas;
    // What Confirmar answers. It starts as "no", so a test has to set it to true before a question
    // can be accepted.
    bool resposta = false;
    void Aviso(const QString& t, const QString& x) override { avisos << t + U(" | ") + x; }
    void Erro(const QString& t, const QString& x) override { erros << t + U(" | ") + x; }
    bool Confirmar(const QString& t, const QString& x) override
    {
        perguntas << t + U(" | ") + x;
        return resposta;
    }
};

class JanelaPix : public CobrancaNoPsp {
protected:
    void SetUp() override
    {
        // The base fixture must be set up first, because the window is built on the `pix` object
        // dereferenced in the next statement.
        CobrancaNoPsp::SetUp();
        f = std::make_unique<PixDinamicoDeTeste>(*pix);
        // The charge is filled in before show(), so the value field already reads 100,00 when a
        // test begins.
        TCobrancaPixDinamica& x = f->Cobranca();
        x.rValorTotalPix = R("100");
        x.iCodVenda = 10;
        x.iBanco = 7;
        x.sDescricao = U("Referente a Venda Num: 10");
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    }
    void TearDown() override
    {
        // The window was built on `*pix`, so it is destroyed before the base fixture is torn down.
        f.reset();
        CobrancaNoPsp::TearDown();
    }
    std::unique_ptr<PixDinamicoDeTeste> f;
};

} // namespace

TEST_F(JanelaPix, CampoDoValorEGerarPeloEnter)
{
    EXPECT_EQ(f->windowTitle(), U("Pagamento PIX"));
    EXPECT_EQ(f->size(), QSize(800, 560));
    EXPECT_EQ(f->edtValor()->text(), U("100,00"));
    EXPECT_TRUE(f->edtValor()->hasFocus());
    f->edtValor()->clear();
    // Typed one key at a time to pass through the field's filter. The letters, the space and the
    // dollar sign are dropped, so "1a2 ,5b$" leaves "12,5".
    QTest::keyClicks(f->edtValor(), U("1a2 ,5b$"));
    EXPECT_EQ(f->edtValor()->text(), U("12,5"));
    // Typing a value must not start the poll; the timer runs only once a charge exists.
    EXPECT_FALSE(f->tmrPoll()->isActive());
    QTest::keyClick(f->edtValor(), Qt::Key_Return);
    ASSERT_TRUE(f->Cobranca().TemCobranca()) << f->erros.join(u'\n').toStdString();
    EXPECT_EQ(f->Cobranca().ValorAtual(), R("12,5"));
    // Generating the charge also rewrites the field with two decimals, from "12,5" to "12,50".
    EXPECT_EQ(f->edtValor()->text(), U("12,50"));
    EXPECT_TRUE(f->tmrPoll()->isActive());
    EXPECT_EQ(f->tmrPoll()->interval(), 1000);
    // F2 again: one charge at a time.
    QTest::keyClick(f.get(), Qt::Key_F2);
    EXPECT_EQ(f->avisos, QStringList{U("Atenção | Ja existe um QR Code aguardando pagamento.")});
}

TEST_F(JanelaPix, EscPerguntaEFicaComONao)
{
    // F2 is sent to the value field, which has the focus, and must reach the window from there.
    QTest::keyClick(f->edtValor(), Qt::Key_F2);
    ASSERT_TRUE(f->Cobranca().TemCobranca());
    // `resposta` is still false here, so the question is asked once and refused: the window stays
    // open and the poll goes on.
    QTest::keyClick(f->edtValor(), Qt::Key_Escape);
    EXPECT_EQ(f->perguntas.size(), 1);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->tmrPoll()->isActive());
    // The same key with a "yes" closes the window, stops the timer and marks the stored charge as
    // removed by the receiver.
    f->resposta = true;
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->tmrPoll()->isActive());
    EXPECT_EQ(f->result(), QDialog::Rejected);
    EXPECT_EQ(ler(U("select STATUS from PIX where CODIGO = 1")).comoTexto(), U("REMOVIDA_PELO_USUARIO_RECEBEDOR"));
}

// A charge waiting, drawn as the operator sees it: into the test's folder, and into
// KALVO_AMOSTRAS when that names a folder.
TEST_F(JanelaPix, AmostraComCobrancaAguardando)
{
    f->edtValor()->setText(U("60,00"));
    QTest::keyClick(f.get(), Qt::Key_F2);
    ASSERT_TRUE(f->Cobranca().TemCobranca());
    // The poll's step is called directly, twice, instead of waiting for the timer's 1000 ms ticks.
    // The status text below is read after both.
    f->Cobranca().tmrPollTimer();
    f->Cobranca().tmrPollTimer();
    const auto* qr = f->findChild<QLabel*>(U("imgQR"));
    ASSERT_NE(qr, nullptr);
    EXPECT_FALSE(qr->pixmap().isNull());
    EXPECT_EQ(f->findChild<QLabel*>(U("lblStatus"))->text(), U("Aguardando pagamento... (ATIVA)"));
    const QImage imagem = f->grab().toImage();
    EXPECT_EQ(imagem.size(), QSize(800, 560));
    ASSERT_TRUE(imagem.save(pasta->arquivo(U("pix_dinamico.png"))));
    const QString amostras = qEnvironmentVariable("KALVO_AMOSTRAS");
    // The copy for the operator's samples is optional, and a failed save here is not reported.
    if (!amostras.isEmpty())
        imagem.save(amostras + U("/pix_dinamico.png"));
}
