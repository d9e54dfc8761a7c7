#pragma once

#include "base/Cp1252.h"
#include "base/Programa.h"
#include "log/uLogOperacao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace kalvo::teste {

// A program folder of its own and a log clock standing at 05/03/2024 14:07:09.042.
class PastaDeTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        DefinirPastaDoPrograma(tmp_.path());
        Acertar(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42)));
        DefinirRelogioLog([this] { return QDateTime::fromMSecsSinceEpoch(ms_.load()); });
    }

    void TearDown() override
    {
        DefinirRelogioLog({});
        DefinirContextoLog(0, 0, {});
        DefinirReferenciaLog({});
        DefinirPastaDoPrograma({});
    }

    void Acertar(const QDateTime& dt) { ms_.store(dt.toMSecsSinceEpoch()); }

    QString Pasta() const { return tmp_.path() + u'/'; }
    QString Raiz() const { return Pasta() + QStringLiteral("logs/"); }
    QString Dia() const { return Raiz() + QStringLiteral("2024-03-05/"); }

    static QByteArray Ler(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void Gravar(const QString& caminho, const QByteArray& bytes)
    {
        QDir().mkpath(caminho.section(u'/', 0, -2));
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
        f.write(bytes);
    }

    // The lines of a log file, each without its CR LF.
    static QStringList Linhas(const QString& caminho)
    {
        QStringList l = DeCp1252(Ler(caminho)).split(QStringLiteral("\r\n"));
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }

private:
    QTemporaryDir tmp_;
    std::atomic<qint64> ms_{0};
};

} // namespace kalvo::teste
