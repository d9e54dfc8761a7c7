/*
 * Drives a list field and its popup with simulated keys and clicks, and checks size, place, search
 * by typing, choosing, focus and painted pixels. The fixture swaps the monitors and the clock
 * through shared hooks, so results do not hang on the real screen or on waiting, and TearDown
 * resets them. A test usually fills the field, shows the window, opens the popup and then acts on
 * the list inside it. One plain test calls the placement function directly.
 */
#include "ApoioTema.h"

#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uMonitor.h"
#include "shell/theme/fields/uPopupCampo.h"
#include "shell/theme/base/uRelogioTema.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace kalvo::teste {
namespace {

// One monitor of 1024 x 768 whose task bar takes the bottom 40 pixels.
const TMonitor kMonitor{QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 728)};

class ListaTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForcarFonteGlifos(false);
        DefinirMonitores({kMonitor});
        // The lambda holds this, so tests move time by changing agora_ and never sleep. TearDown
        // has to clear it, or the hook would outlive the fixture it reads.
        RelogiosTema().Ticks = [this] { return agora_; };
        janela_.setGeometry(100, 100, 500, 300);
        campo_ = new TCampoLista(&janela_);
        campo_->move(20, 20);
        outro_ = new QLineEdit(&janela_);
        outro_->move(20, 200);
    }
    void TearDown() override
    {
        RelogiosTema().Ticks = nullptr;
        DefinirMonitores({});
        ForcarFonteGlifos(std::nullopt);
    }
    void Ativar()
    {
        janela_.show();
        janela_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela_));
    }
    // Gives null when nothing opened, as happens without items, so check the result before typing.
    QListWidget* Abrir()
    {
        campo_->Abrir();
        return campo_->ListaDoPopup();
    }
    // Time moves on before each key, the first included, so intervalo is also the pause since the
    // previous call. The popup must be open, since its list receives the keys.
    void Digitar(const char* teclas, qint64 intervalo = 200)
    {
        for (const char* t = teclas; *t; ++t) {
            agora_ += intervalo;
            QTest::keyClick(campo_->ListaDoPopup(), *t);
        }
    }

    qint64 agora_ = 50000;
    QWidget janela_;
    TCampoLista* campo_ = nullptr;
    QLineEdit* outro_ = nullptr;
};

// Tests name rows by their position here, counted from 0, so the order matters. Four names begin
// with "Ma", and three with "Sa" once accents are dropped.
const QStringList kCidades = {"Belo Horizonte", "Maringá", "Marília", "Maracanaú", "Macapá", "Natal",
                              "São Paulo", "Santos", "Salvador", "Ávila", "Curitiba", "Recife"};

TEST_F(ListaTeste, TamanhoDoPopup)
{
    Ativar();
    EXPECT_EQ(Abrir(), nullptr); // no items: nothing opens
    EXPECT_FALSE(campo_->Aberto());

    campo_->SetItens(kCidades);
    ASSERT_NE(Abrir(), nullptr);
    // All twelve rows would take 360 pixels, so the height is capped and the scroll bar must show.
    // The width leaves 4 pixels at each side of the field.
    EXPECT_EQ(campo_->Popup()->size(), QSize(240 - 8, 194)); // 6 rows of 30 + 14
    EXPECT_TRUE(campo_->ListaDoPopup()->verticalScrollBar()->isVisible());
    EXPECT_EQ(campo_->Popup()->pos(), campo_->mapToGlobal(QPoint(4, 40)));
    campo_->Fechar();

    campo_->SetItens({"Sim"});
    Abrir();
    EXPECT_EQ(campo_->Popup()->height(), 44); // at least one row
    campo_->Fechar();
}

// Checks placement alone, with a window that is never shown. The popup overlaps the 42-pixel field
// by 2: below, it starts at y + 40; above, it ends at y + 2.
TEST(LugarDoPopup, AbaixoAcimaENaBorda)
{
    DefinirMonitores({kMonitor});
    QWidget janela;
    janela.setGeometry(0, 0, 1024, 728);
    QWidget campo(&janela);
    campo.resize(240, 42);
    struct Caso {
        const char* nome;
        QPoint lugar;
        QRect esperado;
    };
    // Second case: 728 - 660 leaves 68 below, too little for 194, so the popup ends at 622. Third
    // case: 904 + 232 passes 1024, so x moves back to 792.
    const Caso casos[] = {
        {"abaixo", QPoint(100, 100), QRect(104, 140, 232, 194)},
        {"perto do fim da tela abre acima", QPoint(100, 620), QRect(104, 622 - 194, 232, 194)},
        {"na direita, preso à borda", QPoint(900, 100), QRect(1024 - 232, 140, 232, 194)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        campo.move(c.lugar);
        EXPECT_EQ(LugarDoPopup(&campo, 232, 194, 44), c.esperado);
    }
    // Little room on both sides: above when larger, cut to the room but not below the minimum.
    janela.setGeometry(0, 0, 1024, 728);
    campo.move(100, 640); // below: 728 - 680 = 48; above: 642
    // A height of 900 fits on neither side, so the larger side is taken and its room, 642, becomes
    // the height.
    EXPECT_EQ(LugarDoPopup(&campo, 232, 900, 44), QRect(104, 0, 232, 642));
    campo.move(100, 10); // below: 728 - 50; above: 12
    EXPECT_EQ(LugarDoPopup(&campo, 232, 900, 44), QRect(104, 50, 232, 678));
    DefinirMonitores({});
}

TEST_F(ListaTeste, AbreAcimaPertoDoFimDaTela)
{
    janela_.setGeometry(100, 600, 500, 120);
    campo_->SetItens(kCidades);
    Ativar();
    Abrir();
    const QRect r = campo_->Popup()->geometry();
    // QRect::bottom() is top + height - 1, so adding one gives the edge to compare.
    EXPECT_EQ(r.bottom() + 1, campo_->mapToGlobal(QPoint(4, 2)).y());
    EXPECT_EQ(r.height(), 194);
}

TEST_F(ListaTeste, BuscaAoDigitar)
{
    campo_->SetItens(kCidades);
    Ativar();
    QListWidget* lista = Abrir();
    ASSERT_NE(lista, nullptr);
    Digitar("m");
    EXPECT_EQ(lista->currentRow(), 1); // Maringá
    Digitar("ar");
    EXPECT_EQ(lista->currentRow(), 1);
    Digitar("a");
    EXPECT_EQ(lista->currentRow(), 3); // "mara": Maracanaú
    Digitar("x");                      // nothing begins with "marax": the key is dropped
    EXPECT_EQ(lista->currentRow(), 3);
    Digitar("c");
    EXPECT_EQ(lista->currentRow(), 3);
    // Two steps back from "marac" leave "mar". Had the x been kept, they would leave "mara", and
    // "marail" matches nothing.
    QTest::keyClick(lista, Qt::Key_Backspace);
    QTest::keyClick(lista, Qt::Key_Backspace);
    Digitar("il");                     // "maril": Marília
    EXPECT_EQ(lista->currentRow(), 2);

    // A pause of a second starts a new search.
    Digitar("s", 1000);
    EXPECT_EQ(lista->currentRow(), 6); // São Paulo
    // One millisecond short of the limit, so the search goes on as "sa", which still matches São
    // Paulo. A new search for "a" would have landed on Ávila, row 9.
    Digitar("a", 999);
    EXPECT_EQ(lista->currentRow(), 6);
    Digitar("l");
    EXPECT_EQ(lista->currentRow(), 8); // Salvador
    Digitar("a", 1500);                // accents ignored: Ávila
    EXPECT_EQ(lista->currentRow(), 9);
    EXPECT_EQ(campo_->ItemIndex(), -1); // nothing chosen until confirmed
}

TEST_F(ListaTeste, EnterConfirmaEEscMantem)
{
    campo_->SetItens(kCidades);
    campo_->SetFocoSeguinte(outro_);
    QSignalSpy trocou(campo_, &TCampoLista::OnTrocar);
    QSignalSpy fechou(campo_, &TCampoLista::OnFechado);
    Ativar();

    QListWidget* lista = Abrir();
    Digitar("n");
    QTest::keyClick(lista, Qt::Key_Return);
    EXPECT_FALSE(campo_->Aberto());
    EXPECT_EQ(campo_->ItemIndex(), 5);
    EXPECT_EQ(campo_->Texto(), "Natal");
    EXPECT_EQ(trocou.count(), 1);
    EXPECT_EQ(fechou.count(), 1);
    EXPECT_TRUE(outro_->hasFocus());

    lista = Abrir();
    EXPECT_EQ(lista->currentRow(), 5);
    // Moves the list to row 6 while the field keeps 5, so Escape has a move to discard.
    QTest::keyClick(lista, Qt::Key_Down);
    QTest::keyClick(lista, Qt::Key_Escape);
    EXPECT_FALSE(campo_->Aberto());
    EXPECT_EQ(campo_->ItemIndex(), 5);
    EXPECT_EQ(trocou.count(), 1);
    EXPECT_EQ(fechou.count(), 2);
    EXPECT_TRUE(campo_->hasFocus());

    // A click elsewhere closes without choosing.
    lista = Abrir();
    QTest::keyClick(lista, Qt::Key_Down);
    // Sent to the window instead of outro_, so Qt routes it as it would a user's click while the
    // popup is open. The geometry of a direct child is already in window coordinates.
    QTest::mouseClick(janela_.windowHandle(), Qt::LeftButton, {}, outro_->geometry().center());
    EXPECT_FALSE(campo_->Aberto());
    EXPECT_EQ(campo_->ItemIndex(), 5);
    EXPECT_EQ(fechou.count(), 3);

    // A click on a row chooses it.
    lista = Abrir();
    const QRect linha = lista->visualItemRect(lista->item(1));
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, linha.center());
    EXPECT_EQ(campo_->ItemIndex(), 1);
    EXPECT_FALSE(campo_->Aberto());
}

TEST_F(ListaTeste, TeclasNoCampo)
{
    campo_->AdicionarItem("Dinheiro", 1);
    campo_->AdicionarItem("Cartão", 2);
    campo_->AdicionarItem("PIX", 17);
    QSignalSpy trocou(campo_, &TCampoLista::OnTrocar);
    Ativar();
    campo_->setFocus();
    QTest::keyClick(campo_, Qt::Key_Up); // nothing chosen: nothing before it
    EXPECT_EQ(campo_->ItemIndex(), -1);
    // The index goes from -1 to 0, 1 and 2, and the fourth key changes nothing, hence three
    // signals.
    QTest::keyClick(campo_, Qt::Key_Down);
    QTest::keyClick(campo_, Qt::Key_Down);
    QTest::keyClick(campo_, Qt::Key_Down);
    QTest::keyClick(campo_, Qt::Key_Down); // stays on the last
    EXPECT_EQ(campo_->Indice(), 2);
    EXPECT_EQ(campo_->DadoDoItem(campo_->Indice()).toInt(), 17);
    EXPECT_EQ(trocou.count(), 3);
    QTest::keyClick(campo_, Qt::Key_Up);
    EXPECT_EQ(campo_->Texto(), "Cartão");
    EXPECT_FALSE(campo_->DadoDoItem(9).isValid());

    QTest::keyClick(campo_, Qt::Key_F4);
    EXPECT_TRUE(campo_->Aberto());
    QTest::keyClick(campo_->ListaDoPopup(), Qt::Key_Escape);
    QTest::keyClick(campo_, Qt::Key_Space);
    EXPECT_TRUE(campo_->Aberto());
    campo_->Fechar();

    // A click opens and focuses; a click on the field while open only closes.
    outro_->setFocus();
    const QPoint meio = campo_->geometry().center();
    QTest::mouseClick(janela_.windowHandle(), Qt::LeftButton, {}, meio);
    EXPECT_TRUE(campo_->Aberto());
    QTest::mouseClick(janela_.windowHandle(), Qt::LeftButton, {}, meio);
    EXPECT_FALSE(campo_->Aberto());
    EXPECT_TRUE(campo_->hasFocus());

    // Setting the same index again tells nobody.
    const auto antes = trocou.count();
    campo_->SetItemIndex(campo_->ItemIndex());
    EXPECT_EQ(trocou.count(), antes);
}

TEST_F(ListaTeste, Aparencia)
{
    Ativar();
    outro_->setFocus();
    QImage img = campo_->grab().toImage();
    EXPECT_EQ(Pixel(img, 0, 0), "#FFFFFF");
    EXPECT_EQ(Pixel(img, 4, 21), "#6C757D");
    EXPECT_EQ(Pixel(img, 10, 21), "#FFFFFF");

    // An index past the items shows the placeholder, as no choice does.
    campo_->SetItens({"Um"});
    campo_->SetItemIndex(4);
    EXPECT_EQ(campo_->Texto(), "");
    const QImage semEscolha = campo_->grab().toImage();
    campo_->SetItemIndex(-1);
    EXPECT_EQ(campo_->grab().toImage(), semEscolha);

    campo_->setFocus();
    EXPECT_EQ(Pixel(campo_->grab().toImage(), 4, 21), "#0D6EFD");
    campo_->setEnabled(false);
    img = campo_->grab().toImage();
    EXPECT_EQ(Pixel(img, 10, 21), "#E9ECEF");
    // The disabled border is the grey mixed with white, not the focus blue, although the field had
    // the focus just before.
    EXPECT_EQ(Pixel(img, 4, 21), Hex(MisturarCores(CorHex(0x6C757D), CorBranca, 65)));
}

} // namespace
} // namespace kalvo::teste
