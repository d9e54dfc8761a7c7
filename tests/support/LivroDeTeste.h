#pragma once

#include "data/connection/uExecute.h"

#include <QString>
#include <QStringList>

namespace kalvo::teste {

// Every statement between the migration book's terminator lines, in order, of the migrations
// whose id begins with `id`: a test runs them by hand on a store of an older shape.
inline QStringList BlocosDoLivro(const QString& id)
{
    const TMigracoes m = TfrmExecute::LerMigracoes(TfrmExecute::LinhasDoLivro(TfrmExecute::LivroEmbutido()));
    QStringList blocos;
    for (const TMigracao& x : m) {
        if (!x.ID.startsWith(id))
            continue;
        QStringList bloco;
        bool dentro = false;
        for (const QString& l : x.Corpo) {
            if (l.startsWith(QLatin1String("SET TERM ^"))) {
                dentro = true;
                bloco.clear();
            } else if (dentro && l.trimmed() == QLatin1String("END^")) {
                bloco << QStringLiteral("END");
                blocos << bloco.join(u'\n');
                dentro = false;
            } else if (dentro)
                bloco << l;
        }
    }
    return blocos;
}

// The first of them; empty when there is none.
inline QString BlocoDoLivro(const QString& id)
{
    const QStringList blocos = BlocosDoLivro(id);
    return blocos.isEmpty() ? QString() : blocos.first();
}

} // namespace kalvo::teste
