#include "platform/db/Firebird.h"

#include <ibase.h>

#include <QString>

namespace kalvo::db::fb {

Firebird::IMaster* mestre()
{
    static Firebird::IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* u = mestre()->getUtilInterface();
    return u;
}

Estado::Estado() : status(mestre()->getStatus()), w(status) {}
Estado::~Estado() { status->dispose(); }

void lancar(const Firebird::FbException& e)
{
    Firebird::IStatus* s = e.getStatus();
    std::vector<intptr_t> codigos;
    QString sqlState;
    const intptr_t* v = s->getErrors();
    while (v && *v != isc_arg_end) {
        const intptr_t tipo = *v++;
        switch (tipo) {
        case isc_arg_gds:
            codigos.push_back(*v++);
            break;
        case isc_arg_sql_state:
            sqlState = QString::fromLatin1(reinterpret_cast<const char*>(*v++));
            break;
        case isc_arg_cstring:
            v += 2;
            break;
        default:
            ++v;
            break;
        }
    }
    char texto[4096] = {};
    util()->formatStatus(texto, sizeof texto - 1, s);
    throw ErroBanco(QString::fromUtf8(texto).trimmed(), std::move(codigos), sqlState);
}

} // namespace kalvo::db::fb
