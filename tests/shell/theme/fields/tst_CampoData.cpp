#include "ApoioTema.h"

#include "shell/theme/fields/uCalendarioMes.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uMonitor.h"
#include "shell/theme/base/uRelogioTema.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

namespace kalvo::teste {
namespace {

const QDate kHoje(2024, 3, 15);

// A window with a date field and an edit to leave it for; today is 15/03/2024, and the
// machine speaks American English, which must not change how dates are read or shown.
class DataTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForcarFonteGlifos(false);
        RelogiosTema().Hoje = [] { return kHoje; };
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        DefinirMonitores({{QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 728)}});
        janela_.setGeometry(100, 100, 500, 300);
        campo_ = new TCampoData(&janela_);
        campo_->move(20, 20);
        outro_ = new QLineEdit(&janela_);
        outro_->move(20, 200);
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        DefinirMonitores({});
        RelogiosTema().Hoje = nullptr;
        ForcarFonteGlifos(std::nullopt);
    }
    void Ativar()
    {
        janela_.show();
        janela_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela_));
    }
    // Types over the whole edit and leaves it.
    void Digitar(const QString& texto)
    {
        QLineEdit* e = campo_->Edit();
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        e->setCursorPosition(0);
        QTest::keyClicks(e, texto);
        outro_->setFocus();
    }
    QString Mostrado() const { return campo_->Edit()->text(); }

    QWidget janela_;
    TCampoData* campo_ = nullptr;
    QLineEdit* outro_ = nullptr;
};

TEST_F(DataTeste, ConfirmaOTextoDigitado)
{
    QSignalSpy trocou(campo_, &TCampoData::OnTrocar);
    Ativar();
    EXPECT_TRUE(campo_->Vazio());
    EXPECT_EQ(campo_->Data(), kHoje);

    struct Caso {
        const char* digitado;
        const char* mostrado;
        bool vazio;
        bool trocou;
    };
    const Caso casos[] = {
        {"29022024", "29/02/2024", false, true},
        {"31022024", "29/02/2024", false, false}, // no such day: the previous date again
        {"12012024", "12/01/2024", false, true},  // day first, whatever the machine's language
        {"0301", "12/01/2024", false, false},     // half a date: discarded
        {"99999999", "12/01/2024", false, false},
        {"", "//", true, true},                    // every digit erased: empty
        {"05102023", "05/10/2023", false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        trocou.clear();
        Digitar(QString::fromLatin1(c.digitado));
        EXPECT_EQ(Mostrado(), c.mostrado);
        EXPECT_EQ(campo_->Vazio(), c.vazio);
        EXPECT_EQ(trocou.count(), c.trocou ? 1 : 0);
    }
    EXPECT_EQ(campo_->Data(), QDate(2023, 10, 5));

    // Enter commits without leaving.
    campo_->Edit()->setFocus();
    campo_->Edit()->setText(QStringLiteral("01/01/2025"));
    trocou.clear();
    QTest::keyClick(campo_->Edit(), Qt::Key_Return);
    EXPECT_EQ(campo_->Data(), QDate(2025, 1, 1));
    EXPECT_EQ(trocou.count(), 1);
}

TEST_F(DataTeste, TeclasDePasso)
{
    QSignalSpy trocou(campo_, &TCampoData::OnTrocar);
    Ativar();
    QLineEdit* e = campo_->Edit();
    e->setFocus();
    QTest::keyClick(e, Qt::Key_Up); // empty: today
    EXPECT_FALSE(campo_->Vazio());
    EXPECT_EQ(campo_->Data(), kHoje);

    struct Caso {
        QDate de;
        Qt::Key tecla;
        QDate para;
    };
    const Caso casos[] = {
        {QDate(2024, 1, 31), Qt::Key_PageUp, QDate(2024, 2, 29)},
        {QDate(2024, 3, 31), Qt::Key_PageDown, QDate(2024, 2, 29)},
        {QDate(2023, 12, 15), Qt::Key_PageUp, QDate(2024, 1, 15)},
        {QDate(2024, 3, 1), Qt::Key_Down, QDate(2024, 2, 29)},
        {QDate(2024, 12, 31), Qt::Key_Up, QDate(2025, 1, 1)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.de.toString(Qt::ISODate).toStdString());
        campo_->SetData(c.de);
        QTest::keyClick(e, c.tecla);
        EXPECT_EQ(campo_->Data(), c.para);
        EXPECT_EQ(Mostrado(), c.para.toString(QStringLiteral("dd/MM/yyyy")));
    }
    // Steps on the edit are told when the edit is left.
    EXPECT_EQ(trocou.count(), 0);
    outro_->setFocus();
    EXPECT_EQ(trocou.count(), 1);

    // On the field itself each step is told at once.
    campo_->Limpar();
    QKeyEvent baixo(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(campo_, &baixo);
    EXPECT_EQ(campo_->Data(), kHoje);
    QApplication::sendEvent(campo_, &baixo);
    EXPECT_EQ(campo_->Data(), kHoje.addDays(-1));
    EXPECT_EQ(trocou.count(), 3);
}

TEST(CalendarioMes, GradeDoMes)
{
    RelogiosTema().Hoje = [] { return kHoje; };
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // the title stays Portuguese
    TCalendarioMes cal;
    cal.Preparar(QDate(2026, 2, 10));
    EXPECT_EQ(cal.Titulo(), "Fevereiro 2026");
    EXPECT_EQ(cal.DataDaCelula(0), QDate(2026, 2, 1)); // a Sunday
    EXPECT_EQ(cal.DataDaCelula(27), QDate(2026, 2, 28));
    EXPECT_EQ(cal.DataDaCelula(28), QDate(2026, 3, 1));
    EXPECT_EQ(cal.DataDaCelula(41), QDate(2026, 3, 14));
    cal.Preparar(QDate(2024, 3, 15)); // a Friday month: 1 March 2024
    EXPECT_EQ(cal.DataDaCelula(0), QDate(2024, 2, 25));

    struct Caso {
        QPoint p;
        int item;
    };
    const Caso casos[] = {
        {{20, 20}, TCalendarioMes::kAnterior}, {{250, 20}, TCalendarioMes::kProximo},
        {{130, 20}, TCalendarioMes::kNenhum},  {{20, 60}, TCalendarioMes::kNenhum},
        {{10, 75}, 0},                          {{260, 75}, TCalendarioMes::kNenhum},
        {{8 + 36 * 6 + 1, 70 + 30 * 5 + 1}, 41}, {{30, 70 + 30 * 6}, TCalendarioMes::kNenhum},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.p.x() << ',' << c.p.y());
        EXPECT_EQ(cal.ItemEm(c.p), c.item);
    }

    // The arrows cross the year.
    cal.Preparar(QDate(2024, 1, 10));
    QTest::mouseClick(&cal, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(cal.Mes(), 12);
    EXPECT_EQ(cal.Ano(), 2023);
    EXPECT_EQ(cal.Data(), QDate(2024, 1, 10));
    QTest::mouseClick(&cal, Qt::LeftButton, {}, QPoint(250, 20));
    QTest::mouseClick(&cal, Qt::LeftButton, {}, QPoint(250, 20));
    EXPECT_EQ(cal.Mes(), 2);
    EXPECT_EQ(cal.Ano(), 2024);
    QLocale::setDefault(QLocale::system());
    RelogiosTema().Hoje = nullptr;
}

// The darkest pixel inside a day cell: its number's colour.
QColor MaisEscuro(const QImage& img, int celula)
{
    const int x0 = 10 + 36 * (celula % 7);
    const int y0 = 72 + 30 * (celula / 7);
    QColor escuro = Qt::white;
    for (int y = y0; y < y0 + 26; ++y)
        for (int x = x0; x < x0 + 32; ++x)
            if (QColor c(img.pixel(x, y)); c.lightness() < escuro.lightness())
                escuro = c;
    return escuro;
}

TEST(CalendarioMes, Aparencia)
{
    ForcarFonteGlifos(false);
    RelogiosTema().Hoje = [] { return QDate(2026, 2, 3); };
    TCalendarioMes cal;
    cal.Preparar(QDate(2026, 2, 10));
    const QImage img = cal.grab().toImage();
    // 10 February (cell 9) selected; 3 February (cell 2) is today, ringed.
    EXPECT_EQ(Pixel(img, 8 + 36 * 2 + 6, 70 + 30 * 1 + 15), "#2C5AA0");
    EXPECT_EQ(Pixel(img, 8 + 36 * 2 + 2, 70 + 15), "#2C5AA0");
    EXPECT_EQ(Pixel(img, 8 + 36 * 2 + 6, 70 + 15), "#FFFFFF");
    // Days of March at the end are grey, those of February dark.
    EXPECT_NEAR(MaisEscuro(img, 30).red(), 0xC8, 4); // #C8C8C8, give or take the smoothing
    EXPECT_LT(MaisEscuro(img, 20).red(), 0x60);
    RelogiosTema().Hoje = nullptr;
    ForcarFonteGlifos(std::nullopt);
}

TEST_F(DataTeste, CalendarioNoPopup)
{
    QSignalSpy trocou(campo_, &TCampoData::OnTrocar);
    Ativar();
    campo_->SetData(QDate(2026, 2, 10));
    outro_->setFocus();
    QTest::mouseClick(campo_, Qt::LeftButton, {}, QPoint(8, 21)); // left of the edit: focuses it
    EXPECT_TRUE(campo_->Edit()->hasFocus());
    EXPECT_FALSE(campo_->Aberto());
    trocou.clear(); // leaving the edit above committed its text
    QTest::mouseClick(campo_, Qt::LeftButton, {}, QPoint(campo_->width() - 20, 21));
    ASSERT_TRUE(campo_->Aberto());
    TCalendarioMes* cal = campo_->Calendario();
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->Data(), QDate(2026, 2, 10));
    EXPECT_EQ(cal->window()->geometry(), QRect(campo_->mapToGlobal(QPoint(4, 40)), QSize(268, 258)));

    // A grey day of March: the calendar moves to March, the popup closes, the field takes it.
    bool mudouDeMes = false;
    QObject::connect(cal, &TCalendarioMes::AoEscolher, cal, [&] { mudouDeMes = cal->Mes() == 3; });
    QTest::mouseClick(cal, Qt::LeftButton, {}, QPoint(8 + 36 * 1 + 10, 70 + 30 * 4 + 10)); // cell 29
    EXPECT_TRUE(mudouDeMes);
    EXPECT_FALSE(campo_->Aberto());
    EXPECT_EQ(campo_->Data(), QDate(2026, 3, 2));
    EXPECT_EQ(Mostrado(), "02/03/2026");
    EXPECT_EQ(trocou.count(), 1);

    // F4 on the edit opens it, empty fields show today.
    campo_->Limpar();
    campo_->Edit()->setFocus();
    QTest::keyClick(campo_->Edit(), Qt::Key_F4);
    ASSERT_TRUE(campo_->Aberto());
    EXPECT_EQ(campo_->Calendario()->Data(), kHoje);
    campo_->Fechar();
    EXPECT_TRUE(campo_->Vazio());
}

TEST_F(DataTeste, Aparencia)
{
    Ativar();
    outro_->setFocus();
    QImage img = campo_->grab().toImage();
    EXPECT_EQ(Pixel(img, 4, 21), "#6C757D");
    campo_->SetFocus();
    EXPECT_TRUE(campo_->Edit()->hasFocus());
    EXPECT_EQ(Pixel(campo_->grab().toImage(), 4, 21), "#0D6EFD");
    campo_->setEnabled(false);
    img = campo_->grab().toImage();
    EXPECT_EQ(Pixel(img, 8, 21), "#E9ECEF");
    EXPECT_EQ(Hex(campo_->Edit()->palette().color(QPalette::Disabled, QPalette::Text)), "#676A6E");
}

} // namespace
} // namespace kalvo::teste
