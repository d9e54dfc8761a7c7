// The program's own application object for the whole run, with the failure hook installed
// and the kit's hooks bound to the log, as the start-up leaves them.

#include "shell/uGanchoErro.h"
#include "shell/uLigacoesTema.h"

#include <gtest/gtest.h>

namespace {

class AmbienteDialogo : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char nome[] = "dialogo";
        static char* argv[] = {nome, nullptr};
        kalvo::LigarTema();
        app_ = new kalvo::TAplicacao(argc, argv);
        kalvo::InstalarGanchoErro();
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

private:
    kalvo::TAplicacao* app_ = nullptr;
};

[[maybe_unused]] const auto* const ambiente = ::testing::AddGlobalTestEnvironment(new AmbienteDialogo);

} // namespace
