// The sale screen's idle lock over a fake idle source, and the clock's texts.
#include "platform/os/FonteDeOcio.h"
#include "sale/tela/uOciosoDaVenda.h"
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Drives the idle lock by hand: a case sets the idle seconds on a fake source, calls Tick, and
// then reads the label, the recorded locks and the timer's state. The lock reads its rule and the
// held-input flag through callbacks into the fixture, so a case changes them by assigning a
// member. The threshold rule and the clock's texts are tested apart, as plain functions without
// the fixture.
QString T(const char* s) { return QString::fromUtf8(s); }

// Seconds the test sets; a restart brings them back to zero, as an input would.
struct FonteFalsa : os::IFonteDeOcio {
    qint64 segundos = 0;
    int reinicios = 0;
    qint64 SegundosSemUso() const override { return segundos; }
    void Reiniciar() override
    {
        segundos = 0;
        ++reinicios;
    }
};

struct Ocio : ::testing::Test {
    FonteFalsa fonte;
    QLabel rotulo;
    // Declared after the label and the source it is built on, so it is destroyed before them.
    TBloqueioPorOcio bloqueio{&rotulo, fonte};
    // Two minutes, so the cases work around 120 seconds.
    TRegraDoOcio regra{true, 2};
    bool retida = false;
    std::vector<qint64> bloqueios;
    // Starts true so that a false afterwards proves the lock callback ran and found the timer
    // stopped.
    bool timerNoBloqueio = true;

    void SetUp() override
    {
        // The lambdas read the members at call time, so a case may change the rule after SetUp.
        bloqueio.regra = [this] { return regra; };
        bloqueio.entradaRetida = [this] { return retida; };
        bloqueio.bloquear = [this](qint64 s, qint64) {
            bloqueios.push_back(s);
            timerNoBloqueio = bloqueio.Timer()->isActive();
        };
        // Started last, when the callbacks a tick needs are already in place.
        bloqueio.Ligar(true);
    }
};

} // namespace

TEST(RegraDoOcio, Limite)
{
    struct Caso {
        qint64 segundos, minutos;
        bool ligado, bloqueia;
    };
    // The lock falls at minutes * 60 seconds, the limit included: 2 minutes gives 120. A limit of
    // zero or less never locks. In the last row the division rounds down, so the idle time still
    // reaches the limit.
    const Caso casos[] = {
        {119, 2, true, false}, {120, 2, true, true}, {121, 2, true, true},
        {120, 2, false, false}, // BLOQUEIO_INATIVIDADE other than "S"
        {0, 0, true, false},    {100000, 0, true, false}, {100000, -5, true, false},
        // Far past what 32 bits hold: the comparison stays right.
        {qint64(1) << 40, (qint64(1) << 40) / 60, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.segundos << " s, " << c.minutos << " min");
        EXPECT_EQ(DeveBloquearPorOcio(c.segundos, c.minutos, c.ligado), c.bloqueia);
    }
}

TEST_F(Ocio, PrimeiroTickNoLimiteBloqueiaEODesbloqueioReiniciaAContagem)
{
    fonte.segundos = 119;
    bloqueio.Tick();
    EXPECT_TRUE(bloqueios.empty());
    EXPECT_EQ(rotulo.text(), T("Tempo inativo :  119 segundos"));
    fonte.segundos = 120;
    bloqueio.Tick();
    ASSERT_EQ(bloqueios, std::vector<qint64>{120});
    // Off while the re-login shows, on again afterwards, counting from the unlock.
    EXPECT_FALSE(timerNoBloqueio);
    // Tick returns after the callback has, so these checks see the state the unlock leaves behind.
    EXPECT_TRUE(bloqueio.Timer()->isActive());
    EXPECT_EQ(fonte.segundos, 0);
    bloqueio.Tick();
    EXPECT_EQ(bloqueios.size(), 1u);
    EXPECT_EQ(rotulo.text(), T("Tempo inativo :  0 segundos"));
}

TEST_F(Ocio, ReLoginQueFalhaReligaOTimer)
{
    bloqueio.bloquear = [](qint64, qint64) { throw std::runtime_error("dialogo"); };
    fonte.segundos = 500;
    // The failure passes through Tick to its caller, yet the timer runs again and the count
    // restarts. Otherwise one failed re-login would leave the screen without an idle lock.
    EXPECT_THROW(bloqueio.Tick(), std::runtime_error);
    EXPECT_TRUE(bloqueio.Timer()->isActive());
    EXPECT_EQ(fonte.segundos, 0);
}

TEST_F(Ocio, LimiteZeroOuSemBloqueioSoMostraOTempo)
{
    for (TRegraDoOcio r : {TRegraDoOcio{true, 0}, TRegraDoOcio{true, -1}, TRegraDoOcio{false, 2}}) {
        regra = r;
        fonte.segundos = 7200;
        bloqueio.Tick();
        EXPECT_EQ(rotulo.text(), T("Tempo inativo :  7200 segundos"));
    }
    EXPECT_TRUE(bloqueios.empty());
}

TEST_F(Ocio, NadaContaEnquantoUmaEsperaRetemAEntrada)
{
    // While input is held, a tick restarts the source: 500 seconds become 0 on the label and no
    // lock follows, although the limit is 120.
    retida = true;
    fonte.segundos = 500;
    bloqueio.Tick();
    EXPECT_TRUE(bloqueios.empty());
    EXPECT_EQ(rotulo.text(), T("Tempo inativo :  0 segundos"));
    // The wait ended: the count goes on from its end, not from before it.
    retida = false;
    fonte.segundos = 119;
    bloqueio.Tick();
    EXPECT_TRUE(bloqueios.empty());
}

TEST(RelogioDaVenda, TextosEmPortugues)
{
    // The seconds are cut, not rounded: 09:05:59 is still 09:05.
    EXPECT_EQ(TextoDoRelogio(QTime(9, 5, 59)), T("09:05"));
    EXPECT_EQ(TextoDoRelogio(QTime(23, 59)), T("23:59"));
    struct Caso {
        QDate dia;
        const char* texto;
    };
    // The day of the month has two digits, and an invalid date gives an empty text.
    const Caso casos[] = {
        {QDate(2026, 12, 16), "quarta-feira, 16 de dezembro"},
        {QDate(2026, 3, 1), "domingo, 01 de março"},
        {QDate(2026, 1, 3), "sábado, 03 de janeiro"},
        {QDate(), ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TextoDaData(c.dia), T(c.texto));
}
