// Local mode's wait on the shared pop-up, offscreen.

#include "sale/ui/uEsperaDaCopia.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace kalvo;

TEST(EsperaDaCopia, TextoMostraEVazioFecha)
{
    TfrmStatus* status = TfrmStatus::Compartilhado();
    ASSERT_FALSE(status->isVisible());
    MostrarEsperaDaCopia(QStringLiteral("Subindo a cópia deste computador..."));
    QApplication::processEvents();
    EXPECT_TRUE(status->isVisible());
    EXPECT_FALSE(status->Modal()); // the opening goes on under it
    EXPECT_EQ(status->BaseMessage(), QStringLiteral("Subindo a cópia deste computador"));
    MostrarEsperaDaCopia(QStringLiteral("Conferindo o servidor"));
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->BaseMessage(), QStringLiteral("Conferindo o servidor"));
    MostrarEsperaDaCopia({});
    QApplication::processEvents();
    EXPECT_FALSE(status->isVisible());
    // Closing twice is harmless (local mode closes at every way out).
    MostrarEsperaDaCopia({});
    EXPECT_FALSE(status->isVisible());
}
