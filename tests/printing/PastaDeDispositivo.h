#pragma once

#include "TextoDaFalha.h"

#include "base/Cp1252.h"
#include "base/Programa.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kalvo::teste {

// A program folder of its own (for KvPortas.ini) with a device log file in it.
class PastaDeDispositivo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        DefinirPastaDoPrograma(tmp_.path());
    }
    void TearDown() override { DefinirPastaDoPrograma({}); }

    QString Pasta() const { return tmp_.path() + u'/'; }
    QString ArquivoDeLog() const { return Pasta() + QStringLiteral("device.log"); }

    static QByteArray Ler(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void Gravar(const QString& caminho, const QByteArray& bytes)
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
        f.write(bytes);
    }

    // KvPortas.ini mapping one stored port name to a device.
    void Mapear(const QString& porta, const QString& caminho)
    {
        Gravar(Pasta() + QStringLiteral("KvPortas.ini"), ("[Portas]\r\n" + porta + "=" + caminho + "\r\n").toUtf8());
    }

    // The messages of the log, without the "-- dd/MM hh:mm:ss:zzz " in front.
    QStringList MensagensDoLog() const
    {
        QStringList r;
        for (const QByteArray& linha : Ler(ArquivoDeLog()).split('\n'))
            if (linha.size() > 22)
                r << DeCp1252(linha.mid(22)).chopped(1);
        return r;
    }

private:
    QTemporaryDir tmp_;
};

} // namespace kalvo::teste
