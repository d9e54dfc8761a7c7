// The automatic refresh of the tables over a fake idle source: the interval from the terminal's
// seconds, and a tick refreshing only when the operator is idle and no dialog is open.
#include "platform/os/FonteDeOcio.h"
#include "sale/tela/uTimerDasMesas.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace kalvo;

namespace {

struct FonteFalsa : os::IFonteDeOcio {
    qint64 segundos = 0;
    qint64 SegundosSemUso() const override { return segundos; }
    void Reiniciar() override { segundos = 0; }
};

TEST(TimerDasMesas, IntervaloEMomentoDoTique)
{
    const std::pair<int, int> intervalos[] = {{-3, 0}, {0, 0}, {1, 5}, {2, 5}, {5, 5}, {30, 30}};
    for (const auto& [s, esperado] : intervalos)
        EXPECT_EQ(IntervaloDasMesas(s), esperado) << s;

    struct Caso {
        TMomentoDasMesas m;
        bool atualiza;
    } casos[] = {
        {{true, false, false, 3}, true},    {{true, false, false, 60}, true},
        {{true, false, false, 2}, false}, // the operator is typing
        {{false, false, false, 10}, false}, {{true, true, false, 10}, false},
        {{true, false, true, 10}, false}, // a dialog is open
    };
    for (const auto& c : casos)
        EXPECT_EQ(AtualizarMesasAgora(c.m), c.atualiza)
            << c.m.abaNaFrente << c.m.atualizando << c.m.janelaModal << c.m.segundosSemUso;
}

TEST(TimerDasMesas, ConfiguraETiqueSoNoOcio)
{
    FonteFalsa ocio;
    bool frente = true, modal = false;
    int atualizacoes = 0;
    std::function<void()> aoAtualizar;
    TTimerDasMesas timer(
        ocio, [&] { return frente; },
        [&] {
            ++atualizacoes;
            if (aoAtualizar)
                aoAtualizar();
        });
    timer.janelaModal = [&] { return modal; };

    timer.Configurar(2);
    EXPECT_TRUE(timer.Timer().isActive());
    EXPECT_EQ(timer.Timer().interval(), 5000);
    timer.Configurar(0);
    EXPECT_FALSE(timer.Timer().isActive());
    timer.Configurar(12);
    EXPECT_EQ(timer.Timer().interval(), 12000);

    ocio.segundos = 2;
    timer.Timer_MesasTimer();
    EXPECT_EQ(atualizacoes, 0);
    ocio.segundos = 3;
    modal = true;
    timer.Timer_MesasTimer();
    EXPECT_EQ(atualizacoes, 0);
    modal = false;
    frente = false;
    timer.Timer_MesasTimer();
    EXPECT_EQ(atualizacoes, 0);
    frente = true;
    timer.Timer_MesasTimer();
    EXPECT_EQ(atualizacoes, 1);

    // A tick inside a running refresh does nothing; a failing refresh does not stop the next one.
    aoAtualizar = [&] { timer.Timer_MesasTimer(); };
    timer.Timer_MesasTimer();
    EXPECT_EQ(atualizacoes, 2);
    aoAtualizar = [] { throw std::runtime_error("rede"); };
    timer.Timer_MesasTimer();
    aoAtualizar = nullptr;
    timer.Timer_MesasTimer();
    EXPECT_EQ(atualizacoes, 4);
}

} // namespace
