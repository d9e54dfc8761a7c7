// The transfer dialog offscreen: F5 and the button run the caller's transfer, a refusal keeps
// the dialog open with its text, Enter only moves on, the fields take digits only.
#include "sale/tela/uTransfComanda.h"
#include "sale/uTransferenciaDeMesa.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// Plays the caller for the dialog: the transfer callback notes the two field texts as
// origin>destination and returns resposta, where an empty text means done and any other text is
// the refusal. The lists stand before janela, so they exist before its callbacks can run and are
// destroyed after it.
struct Janela : ::testing::Test {
    QStringList pedidos, erros, sucessos;
    QString resposta;
    TfrmTransfComanda janela{nullptr,
                             [this](const QString& o, const QString& d) {
                                 pedidos << o + u'>' + d;
                                 return resposta;
                             },
                             {[this](const QString& t) { erros << t; }, [this](const QString& t) { sucessos << t; }}};
    void SetUp() override
    {
        janela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    }
};

TEST_F(Janela, F5RecusadoFicaAbertoEAceitoFecha)
{
    // The letter is dropped by the field, which is why the request further down reads 3>1 and the
    // field still shows 3.
    QTest::keyClicks(janela.edtOrigem, T("3a"));
    janela.edtOrigem->setFocus();
    QTest::keyClick(janela.edtOrigem, Qt::Key_Return);
    EXPECT_TRUE(janela.edtDestino->hasFocus());
    EXPECT_TRUE(pedidos.isEmpty()); // Enter does not transfer
    QTest::keyClicks(janela.edtDestino, T("1"));

    // A non-empty answer is the refusal: it must reach the error callback unchanged, and the
    // dialog must keep what was typed.
    resposta = T("Origem é igual ao Desinto!");
    QTest::keyClick(janela.edtDestino, Qt::Key_F5);
    EXPECT_EQ(pedidos, QStringList{T("3>1")});
    EXPECT_EQ(erros, QStringList{resposta});
    EXPECT_TRUE(janela.isVisible());
    EXPECT_EQ(janela.edtOrigem->text(), T("3"));

    // An empty answer means success. This is the second request, after the refused one, hence two
    // entries in pedidos but a single success text.
    resposta.clear();
    QTest::mouseClick(janela.btnGravar, Qt::LeftButton);
    EXPECT_EQ(pedidos.size(), 2);
    EXPECT_EQ(sucessos, QStringList{T("Transferência de MESA/COMANDA realizada com sucesso!")});
    EXPECT_EQ(janela.result(), int(QDialog::Accepted));
    EXPECT_FALSE(janela.isVisible());
}

TEST_F(Janela, EscCancelaSemTransferir)
{
    QTest::keyClick(janela.edtOrigem, Qt::Key_Escape);
    EXPECT_FALSE(janela.isVisible());
    EXPECT_EQ(janela.result(), int(QDialog::Rejected));
    EXPECT_TRUE(pedidos.isEmpty());
}

TEST(TransferenciaNaCopia, TextoDoAviso)
{
    EXPECT_EQ(TextoTransferenciaNaCopia(),
              T("Sem o servidor não dá para transferir nem juntar mesas: outro computador pode estar lançando nelas "
                "agora. Faça isso quando o servidor voltar."));
}

} // namespace
