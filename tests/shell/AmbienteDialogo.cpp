// The program's own application object for the whole run, with the failure hook installed
// and the kit's hooks bound to the log, as the start-up leaves them.

#include "AmbienteQt.h"

#include "shell/uGanchoErro.h"
#include "shell/uLigacoesTema.h"

namespace {

class AmbienteDialogo : public kalvo::teste::AmbienteQt {
public:
    AmbienteDialogo() : AmbienteQt("dialogo") {}

protected:
    QApplication* Criar(int& argc, char** argv) override
    {
        kalvo::LigarTema();
        auto* app = new kalvo::TAplicacao(argc, argv);
        kalvo::InstalarGanchoErro();
        return app;
    }
};

[[maybe_unused]] const auto* const ambiente = ::testing::AddGlobalTestEnvironment(new AmbienteDialogo);

} // namespace
