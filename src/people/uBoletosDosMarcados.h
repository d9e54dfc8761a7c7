#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace kalvo {

namespace db {
class Transacao;
}

// A customer's marked titles of the company that still have a balance to charge, and the
// customer's name and e-mail for sending the boletos.
struct TMarcadosParaBoleto {
    QList<qint64> titulos; // by due date
    QString razao, email;
};
TMarcadosParaBoleto MarcadosParaBoleto(db::Transacao& tr, int empresa, qint64 cliente);

} // namespace kalvo
