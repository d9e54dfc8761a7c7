#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

namespace kalvo::teste {

// The widgets need an application object for the whole run. A program that needs another one
// (the program's own, or one set up before it is built) overrides Criar.
class AmbienteQt : public ::testing::Environment {
public:
    explicit AmbienteQt(std::string nome) : nome_(std::move(nome)) {}

    void SetUp() override
    {
        argv_[0] = nome_.data();
        app_ = Criar(argc_, argv_);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

protected:
    virtual QApplication* Criar(int& argc, char** argv) { return new QApplication(argc, argv); }

private:
    std::string nome_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    QApplication* app_ = nullptr;
};

} // namespace kalvo::teste
