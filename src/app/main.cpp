// The kalvo executable.

#include "app/uLigarModulos.h"
#include "app/uPartida.h"
#include "base/Excecoes.h"
#include "shell/uGanchoErro.h"

#include <QApplication>
#include <memory>

// A failure that escapes the start-up is logged and shown, never a silent exit; the window
// needs an application object, and the program's own may be gone with the unwinding.
static int FalhouNaPartida(const std::exception& erro, int argc, char** argv)
{
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance() && kalvo::TemTela())
        app = std::make_unique<QApplication>(argc, argv);
    return kalvo::FalhaNaPartida(erro);
}

int main(int argc, char** argv)
{
    kalvo::LigarModulos();
    try {
        return kalvo::ExecutarPrograma(argc, argv);
    } catch (const kalvo::EAbort&) {
        return 0; // a silent stop asked for on the way up
    } catch (const std::exception& erro) {
        return FalhouNaPartida(erro, argc, argv);
    } catch (...) {
        return FalhouNaPartida(kalvo::Exception(QStringLiteral("Falha desconhecida na partida do sistema.")), argc, argv);
    }
}
