#pragma once

// Runs a test program under an English machine locale, where "." is the decimal point: pt-BR
// text must come out the same anyway.

#include <QLocale>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

namespace kalvo::teste {

class LocalEstrangeiro : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("LC_ALL", "en_US.UTF-8", 1);
        std::setlocale(LC_ALL, "en_US.UTF-8"); // may be missing; the C locale is foreign too
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
    }
};

inline ::testing::Environment* const localEstrangeiro = ::testing::AddGlobalTestEnvironment(new LocalEstrangeiro);

} // namespace kalvo::teste
