#pragma once

#include "PastaDoProgramaDeTeste.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

namespace kalvo::teste {

// A program folder with the stand-in TEF library as "PathPGWebLib", its script and its journal.
class TefDeTeste : public PastaDoProgramaDeTeste {
protected:
    void SetUp() override
    {
        PastaDoProgramaDeTeste::SetUp();
        qputenv("PathPGWebLib", qgetenv("KALVO_PGWEB_FALSO"));
        qputenv("KALVO_PGWEB_ROTEIRO", (Pasta() + "roteiro.txt").toLocal8Bit());
        qputenv("KALVO_PGWEB_DIARIO", (Pasta() + "diario.txt").toLocal8Bit());
        Roteiro("");
    }
    void TearDown() override
    {
        qunsetenv("PathPGWebLib");
        qunsetenv("KALVO_PGWEB_ROTEIRO");
        qunsetenv("KALVO_PGWEB_DIARIO");
        PastaDoProgramaDeTeste::TearDown();
    }

    void Roteiro(const QByteArray& texto) { Gravar(Pasta() + "roteiro.txt", texto); }
    QStringList Diario() const
    {
        return QString::fromUtf8(Ler(Pasta() + "diario.txt")).split(u'\n', Qt::SkipEmptyParts);
    }
    // The journal's confirmations, without the other calls.
    QStringList Confirmacoes() const { return Diario().filter(QStringLiteral("PW_iConfirmation")); }
    QString PastaPGWeb() const { return Pasta() + "tef/PGWeb/"; }
    QStringList Respostas() const { return QDir(PastaPGWeb()).entryList({"*.tef"}, QDir::Files); }
    // Every byte the program wrote under its folder except the script, as one text.
    QString TudoQueFoiGravado() const
    {
        QString tudo;
        QDirIterator it(Pasta(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (!f.endsWith(QLatin1String("roteiro.txt")))
                tudo += QString::fromUtf8(Ler(f));
        }
        return tudo;
    }
};

} // namespace kalvo::teste
