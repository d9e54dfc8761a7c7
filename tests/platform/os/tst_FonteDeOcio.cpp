// The idle source: the operator's input, seen by the application's filter, restarts the count.
#include "platform/os/FonteDeOcio.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

using namespace kalvo::os;

TEST(FonteDeOcio, EntradasReiniciamAContagemEOutrosEventosNao)
{
    int argc = 1;
    char nome[] = "platform_os_fonte_de_ocio";
    char* argv[] = {nome, nullptr};
    // The events below are sent through this application object, so it exists before the source
    // that watches them.
    QCoreApplication app(argc, argv);
    // The source reads time through the lambda, which captures this variable by reference. Adding
    // milliseconds here moves its clock without waiting.
    qint64 agora = 5000;
    TFiltroDeOcio fonte([&agora] { return agora; });
    QObject alvo;
    EXPECT_EQ(fonte.SegundosSemUso(), 0);
    agora += 2999;
    EXPECT_EQ(fonte.SegundosSemUso(), 2); // whole seconds

    struct Caso {
        QEvent::Type tipo;
        bool conta;
    };
    const Caso casos[] = {
        {QEvent::KeyPress, true},          {QEvent::MouseButtonPress, true}, {QEvent::MouseMove, true},
        {QEvent::Wheel, true},             {QEvent::TouchBegin, true},       {QEvent::Timer, false},
        {QEvent::Paint, false},            {QEvent::WindowActivate, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(int(c.tipo));
        agora += 61000;
        // 63 in the first case, from 2999 + 61000 ms, and 61 in the later ones. It is above zero,
        // so a restart can be told from an ignored event.
        const qint64 antes = fonte.SegundosSemUso();
        QEvent e(c.tipo);
        QCoreApplication::sendEvent(&alvo, &e);
        EXPECT_EQ(fonte.SegundosSemUso(), c.conta ? 0 : antes);
        // An ignored event leaves the count running, so it is cleared by hand for the next case.
        if (!c.conta)
            fonte.Reiniciar();
    }

    agora += 90000;
    fonte.Reiniciar();
    EXPECT_EQ(fonte.SegundosSemUso(), 0);
    // A clock that went back never gives a negative count.
    agora -= 10000;
    EXPECT_EQ(fonte.SegundosSemUso(), 0);
}
