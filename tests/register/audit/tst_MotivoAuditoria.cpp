// The reason dialog: the rules as a table, then the window offscreen.
#include "JanelasDeTeste.h"
#include "register/audit/uMotivosAuditoria.h"
#include "register/audit/ui/uMotivoAuditoria.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/uDialogo.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;

// Tests the reason asked for before an audited action, first as plain rules and then through the
// dialog. ConferirMotivo returns the error text, empty when the choice is acceptable, and
// ComporMotivo joins reason and detail into the text to be stored. The window tests start a
// watcher before PedirMotivoAuditoria, because that call blocks until the dialog closes, and the
// watcher's action works the fields from inside its loop.
TEST(Motivo, RegrasDoMotivoEDoDetalhe)
{
    struct Caso {
        const char* motivo;
        const char* detalhe;
        const char* erro;
        const char* gravado;
    };
    // Kept in a variable because the table stores pointers into its bytes.
    const QByteArray outro = MotivoOutro().toUtf8();
    // The missing reason is reported before the detail is looked at. The reason that demands a
    // detail is recognised in any letter case, and a detail of blanks counts as empty.
    // ComporMotivo does not check anything: it returns a text even where ConferirMotivo reports an
    // error.
    const Caso casos[] = {
        {"", "qualquer", "Escolha o motivo.", ""},
        {outro.constData(), "  ", "Descreva o motivo no campo Detalhe.", "Outro (especificar no detalhe)"},
        {"OUTRO (ESPECIFICAR NO DETALHE)", "", "Descreva o motivo no campo Detalhe.", "OUTRO (ESPECIFICAR NO DETALHE)"},
        {outro.constData(), "  cliente brigou  ", "", "Outro (especificar no detalhe) - cliente brigou"},
        {"Preço incorreto", "   ", "", "Preço incorreto"},
        {"Quantidade incorreta", "eram 3", "", "Quantidade incorreta - eram 3"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.motivo);
        EXPECT_EQ(ConferirMotivo(QString::fromUtf8(c.motivo), QString::fromUtf8(c.detalhe)), QString::fromUtf8(c.erro));
        EXPECT_EQ(ComporMotivo(QString::fromUtf8(c.motivo), QString::fromUtf8(c.detalhe)),
                  QString::fromUtf8(c.gravado));
    }
    // Reason and detail together fit the column.
    EXPECT_EQ(ComporMotivo(QStringLiteral("Preço incorreto"), QString(300, u'd')).size(), 255);
    EXPECT_EQ(MotivosDeAuditoria().size(), 8);
}

namespace {

class JanelaMotivo : public ::testing::Test {
protected:
    void SetUp() override { EscurecerDialogos = false; }
    static void escolher(TFormMotivo* f, const QString& motivo)
    {
        // The combo lists the reasons in the order of MotivosDeAuditoria, so the position there is
        // the item index.
        f->cbMotivo->SetItemIndex(int(MotivosDeAuditoria().indexOf(motivo)));
    }
};

} // namespace

TEST_F(JanelaMotivo, OutroPedeODetalheEOMotivoLevaOsDois)
{
    QStringList erros;
    teste::Modais m([&](QWidget* w) {
        auto* f = qobject_cast<TFormMotivo*>(w);
        // The watcher reports whichever modal window is up, so others are passed over.
        if (!f)
            return;
        EXPECT_EQ(f->lblTitulo->text(), QStringLiteral("Exclusão de item"));
        EXPECT_EQ(f->focusWidget(), f->cbMotivo);
        QTest::keyClick(f->cbMotivo, Qt::Key_Return); // nothing chosen: Enter opens the list
        EXPECT_TRUE(f->cbMotivo->Aberto());
        // The list is closed again so that Confirmar acts on the dialog with nothing chosen.
        f->cbMotivo->Fechar();
        f->Confirmar();
        erros << f->Erro();
        escolher(f, MotivoOutro());
        // A refused confirmation leaves the dialog open and moves the focus to the detail, where
        // the typing goes on.
        f->Confirmar();
        erros << f->Erro();
        EXPECT_EQ(f->focusWidget(), f->edDetalhe);
        QTest::keyClicks(f->edDetalhe, QStringLiteral("  leu o item duas vezes "));
        // Enter in the detail confirms and ends the blocking call; the blanks typed around the
        // text are gone from the result.
        QTest::keyClick(f->edDetalhe, Qt::Key_Return);
    });
    // Starts with old text to show that the call replaces it.
    QString motivo = QStringLiteral("sobra");
    EXPECT_TRUE(PedirMotivoAuditoria(QStringLiteral("Exclusão de item"),
                                     QStringLiteral("Informe o motivo da exclusão deste item:"), motivo));
    EXPECT_EQ(erros, (QStringList{QStringLiteral("Escolha o motivo."),
                                  QStringLiteral("Descreva o motivo no campo Detalhe.")}));
    EXPECT_EQ(motivo, QStringLiteral("Outro (especificar no detalhe) - leu o item duas vezes"));
}

TEST_F(JanelaMotivo, DesistirDevolveFalsoEMotivoVazio)
{
    for (const char* como : {"Esc", "Cancelar", "X"}) {
        SCOPED_TRACE(como);
        // A new watcher for each way of leaving, destroyed at the end of the pass together with
        // its timer.
        teste::Modais m([&](QWidget* w) {
            auto* f = qobject_cast<TFormMotivo*>(w);
            if (!f)
                return;
            // A valid reason is chosen first, so the empty result comes from giving up and not
            // from a missing choice.
            escolher(f, QStringLiteral("Preço incorreto"));
            if (QLatin1String(como) == QLatin1String("Esc"))
                QTest::keyClick(f->edDetalhe, Qt::Key_Escape);
            else if (QLatin1String(como) == QLatin1String("Cancelar"))
                f->btCancelar->Click();
            else
                f->btFecharX->Click();
        });
        QString motivo = QStringLiteral("sobra");
        EXPECT_FALSE(PedirMotivoAuditoria(QStringLiteral("Cancelamento de cupom"),
                                          QStringLiteral("Informe o motivo do cancelamento desta venda:"), motivo));
        EXPECT_TRUE(motivo.isEmpty());
    }
}

TEST_F(JanelaMotivo, PerguntaLongaEmpurraOQueEstaAbaixo)
{
    TFormMotivo curta(QStringLiteral("Motivo"), QStringLiteral("Informe o motivo."));
    // Sixty letters, each replaced by a word and a blank, give 480 characters, enough to wrap over
    // several lines.
    TFormMotivo longa(QStringLiteral("Motivo"), QString(60, u'x').replace(u'x', QStringLiteral("palavra ")));
    // The windows are not shown, so the heights are already settled by the constructor. The
    // prompt's extra height must be added in full to the window and to the fields below it.
    const int extra = longa.lblPrompt->height() - curta.lblPrompt->height();
    EXPECT_GT(extra, 0);
    EXPECT_EQ(longa.height(), curta.height() + extra);
    EXPECT_EQ(longa.edDetalhe->y(), curta.edDetalhe->y() + extra);
    EXPECT_EQ(longa.lblTitulo->y(), curta.lblTitulo->y()); // the header band stays
}
