// The static PIX window itself, offscreen: its keys and the close box, the buttons a refused
// code leaves off, and rendered samples.

#include "PixEstaticoDeTeste.h"

#include "payments/pix/telas/uAguardarGeracaoPix.h"
#include "shell/theme/base/uBotaoBS.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// The window with its dialogs recorded instead of shown.
class AguardarGeracaoPixDeTeste : public TfrmAguardarGeracaoPix {
public:
    using TfrmAguardarGeracaoPix::TfrmAguardarGeracaoPix;
    // Each entry joins title and text as "title | text", so one list comparison checks the
    // wording, the order and how many dialogs appeared.
    QStringList avisos, erros;
    int previas = 0;
    void Aviso(const QString& t, const QString& x) override { avisos << t + U(" | ") + x; }
    void Erro(const QString& t, const QString& x) override { erros << t + U(" | ") + x; }
    void Previa(const TRelatorioPreparado&, const QString&) override { ++previas; }
};

class JanelaEstatica : public PixEstatico {
protected:
    void TearDown() override
    {
        // The window is destroyed here so that it is gone before the base fixture starts to tear
        // itself down.
        f.reset();
        PixEstatico::TearDown();
    }
    // Opens a fresh window with a charge of 25,90 for sale 1234. The charge is filled in before
    // show(), because the tests expect the code, or its refusal, as soon as this returns. A second
    // call replaces the earlier window. The assertion inside ends only this helper, so a test goes
    // on after a failed exposure.
    void Abrir()
    {
        f = std::make_unique<AguardarGeracaoPixDeTeste>();
        TCobrancaPixEstatica& x = f->Cobranca();
        x.rValorTotalPix = Currency::FromString(U("25,90"));
        x.iCodVenda = U("1234");
        x.nVenda = U("PV1234");
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    }
    TBotaoBS* Botao(const char* nome) const { return f->findChild<TBotaoBS*>(U(nome)); }
    // Checks the rendered size, 760 by 560, and saves the picture under `nome` in the test's own
    // folder.
    void Amostra(const QString& nome)
    {
        const QImage imagem = f->grab().toImage();
        EXPECT_EQ(imagem.size(), QSize(760, 560));
        ASSERT_TRUE(imagem.save(pasta->arquivo(nome)));
        // The extra copy is made only when the variable is set, and its result is not checked: a
        // missing sample folder does not fail the test.
        if (const QString amostras = qEnvironmentVariable("KALVO_AMOSTRAS"); !amostras.isEmpty())
            imagem.save(amostras + u'/' + nome);
    }
    std::unique_ptr<AguardarGeracaoPixDeTeste> f;
};

} // namespace

TEST_F(JanelaEstatica, SaidasDaJanela)
{
    // One row for each way out, with the approval it must leave behind. The lambdas take `auto&`,
    // so the window's type is dependent and findChild needs the `template` keyword.
    const struct {
        const char* como;
        std::function<void(AguardarGeracaoPixDeTeste&)> sair;
        bool aprovado;
    } casos[] = {
        {"Esc", [](auto& j) { QTest::keyClick(&j, Qt::Key_Escape); }, false},
        {"caixa de fechar", [](auto& j) { j.close(); }, false},
        {"Não recebido", [](auto& j) { j.template findChild<TBotaoBS*>(U("btnNaprovado"))->Click(); }, false},
        {"Enter no Copia e Cola",
         [](auto& j) {
             // The key goes to the text box itself, where Enter would ordinarily be taken by the
             // editor. The window has to catch it there and treat it as approval.
             QTest::keyClick(j.template findChild<QPlainTextEdit*>(U("edtFluxoCopiaECola")), Qt::Key_Return);
         },
         true},
        {"PIX RECEBIDO", [](auto& j) { j.template findChild<TBotaoBS*>(U("btnSaprovado"))->Click(); }, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.como);
        // Each case needs its own window, since the one before has already been closed and carries
        // a result.
        Abrir();
        // The approving cases mean something only with a valid code, because a refused one leaves
        // the approve button disabled. The recorded errors are printed to tell why the code is
        // missing.
        ASSERT_FALSE(f->Cobranca().BRCode().isEmpty()) << f->erros.join(u'\n').toStdString();
        c.sair(*f);
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(f->Cobranca().bAprovado, c.aprovado);
        EXPECT_EQ(f->result(), c.aprovado ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST_F(JanelaEstatica, TeclasDeCopiaEImpressao)
{
    Abrir();
    EXPECT_EQ(f->windowTitle(), U("Pagamento PIX - Estático"));
    EXPECT_EQ(f->findChild<QLabel*>(U("lblVenda"))->text(), U("PV1234"));
    EXPECT_EQ(f->findChild<QLabel*>(U("lblValor"))->text(), U("R$ 25,90"));
    const auto* qr = f->findChild<QLabel*>(U("imgQR"));
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->size(), QSize(300, 300));
    EXPECT_FALSE(qr->pixmap().isNull());
    QTest::keyClick(f.get(), Qt::Key_F4);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), f->Cobranca().BRCode());
    EXPECT_EQ(f->avisos, QStringList{U("Atenção | Chave copiada para a area de transferencia.")});
    // Preview is switched on before either key press, so the zero after a plain P comes from the
    // missing Ctrl and not from this setting.
    exec(U("update VENDAS_TERMINAIS set IMPRIME_PREVIEW = 'S'"));
    QTest::keyClick(f.get(), Qt::Key_P);
    EXPECT_EQ(f->previas, 0);
    QTest::keyClick(f.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(f->previas, 1) << f->avisos.join(u'\n').toStdString();
    EXPECT_TRUE(f->isVisible());
    Amostra(U("pix_estatico.png"));
}

// A refused code: shown, and Enter leaves the window where it is.
TEST_F(JanelaEstatica, CodigoRecusadoNaoAprova)
{
    // The key has to be removed before the window opens, because the refusal is expected from the
    // opening itself.
    exec(U("update EMPRESA set CHAVE_PIX = null"));
    Abrir();
    // Both reasons arrive in a single dialog, separated by a line break. Comparing the whole list
    // also proves that no second error was shown.
    EXPECT_EQ(f->erros, QStringList{U("Falha | Chave Pix não informada\nChave Pix inválida")});
    EXPECT_FALSE(Botao("btnSaprovado")->isEnabled());
    EXPECT_FALSE(Botao("btnImprimeQR")->isEnabled());
    EXPECT_TRUE(Botao("btnNaprovado")->isEnabled());
    QTest::keyClick(f.get(), Qt::Key_Return);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->Cobranca().bAprovado);
    Amostra(U("pix_estatico_recusado.png"));
    // Esc must still close the window after a refusal, with the same rejected result as on a valid
    // code.
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), QDialog::Rejected);
}
