/*
 * Gives each test a temporary directory as the program folder and sets an empty path afterwards;
 * the directory goes with the fixture object.
 */
#pragma once

#include "base/Programa.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kalvo::teste {

// A program folder of its own for each test, given back when it ends.
class PastaDoProgramaDeTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        DefinirPastaDoPrograma(tmp_.path());
    }
    void TearDown() override { DefinirPastaDoPrograma({}); }

    QString Pasta() const { return tmp_.path() + u'/'; }

    // A file that can't be opened reads as empty, just like a file without content.
    static QByteArray Ler(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void Gravar(const QString& caminho, const QByteArray& bytes)
    {
        // For a/b/c.txt this creates a/b, since opening a file doesn't create its folders.
        QDir().mkpath(caminho.section(u'/', 0, -2));
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
        f.write(bytes);
    }

private:
    QTemporaryDir tmp_;
};

} // namespace kalvo::teste
