#pragma once

#include "PastaDoProgramaDeTeste.h"

#include "base/Cp1252.h"
#include "log/uLogOperacao.h"

#include <QDateTime>
#include <QStringList>

#include <atomic>

namespace kalvo::teste {

// A program folder of its own and a log clock standing at 05/03/2024 14:07:09.042.
class PastaDeTeste : public PastaDoProgramaDeTeste {
protected:
    void SetUp() override
    {
        PastaDoProgramaDeTeste::SetUp();
        Acertar(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42)));
        DefinirRelogioLog([this] { return QDateTime::fromMSecsSinceEpoch(ms_.load()); });
    }

    void TearDown() override
    {
        DefinirRelogioLog({});
        DefinirContextoLog(0, 0, {});
        DefinirReferenciaLog({});
        PastaDoProgramaDeTeste::TearDown();
    }

    void Acertar(const QDateTime& dt) { ms_.store(dt.toMSecsSinceEpoch()); }

    QString Raiz() const { return Pasta() + QStringLiteral("logs/"); }
    QString Dia() const { return Raiz() + QStringLiteral("2024-03-05/"); }

    // The lines of a log file, each without its CR LF.
    static QStringList Linhas(const QString& caminho)
    {
        QStringList l = QString::fromUtf8(Ler(caminho)).split(QStringLiteral("\r\n"));
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }

private:
    std::atomic<qint64> ms_{0};
};

} // namespace kalvo::teste
