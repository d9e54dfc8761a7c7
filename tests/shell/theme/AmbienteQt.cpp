// The widgets need an application object for the whole run.

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class AmbienteQt : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv, so they must outlive this function.
        static int argc = 1;
        static char nome[] = "tema";
        static char* argv[] = {nome, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

// GoogleTest takes ownership of the environment, which is registered during static initialisation,
// before the tests run.
[[maybe_unused]] const auto* const ambiente = ::testing::AddGlobalTestEnvironment(new AmbienteQt);

} // namespace
