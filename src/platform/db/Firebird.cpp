/*
 * Loads the Firebird client library at run time and gives the rest of the layer its master and
 * utility interfaces, and turns its failures into ErroBanco. The first call to mestre loads the
 * library and keeps the interface for the whole process; util and Estado start from it. One mutex
 * guards the shared state, so a path must be set before that first call to have effect.
 */
#include "platform/db/Firebird.h"

#include "platform/db/BibliotecaCliente.h"

#include <ibase.h>

#include <QString>

#include <dlfcn.h>
#include <link.h>
#include <mutex>

namespace kalvo::db {

namespace {

struct Biblioteca {
    std::mutex trava;
    QString definida;
    QString carregada;
    void* handle = nullptr;
    Firebird::IMaster* mestre = nullptr;
};

Biblioteca& biblioteca()
{
    // Built on first use, so it is ready even when called while other static objects are being
    // initialised.
    static Biblioteca b;
    return b;
}

} // namespace

QString NomeDaBibliotecaCliente() { return QStringLiteral("libfbclient.so.2"); }

void DefinirBibliotecaCliente(const QString& caminho)
{
    Biblioteca& b = biblioteca();
    std::lock_guard<std::mutex> g(b.trava);
    b.definida = caminho;
}

QString BibliotecaClienteDefinida()
{
    Biblioteca& b = biblioteca();
    std::lock_guard<std::mutex> g(b.trava);
    return b.definida.isEmpty() ? NomeDaBibliotecaCliente() : b.definida;
}

QString CaminhoDaBibliotecaCarregada()
{
    Biblioteca& b = biblioteca();
    std::lock_guard<std::mutex> g(b.trava);
    return b.carregada;
}

namespace fb {

Firebird::IMaster* mestre()
{
    Biblioteca& b = biblioteca();
    std::lock_guard<std::mutex> g(b.trava);
    // Once loaded, the same interface is returned and a path defined later is ignored. A failed
    // load stores nothing, so the next call tries again.
    if (b.mestre)
        return b.mestre;
    // The default is worked out here and not through BibliotecaClienteDefinida, which would lock
    // the same non-recursive mutex and hang.
    const QString alvo = b.definida.isEmpty() ? NomeDaBibliotecaCliente() : b.definida;
    // Never unloaded: the client keeps threads and handlers of its own.
    void* h = dlopen(alvo.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!h) {
        const char* motivo = dlerror();
        throw ErroBanco(QStringLiteral("A biblioteca cliente do Firebird (%1) não carregou: %2")
                            .arg(alvo, QString::fromLocal8Bit(motivo ? motivo : "")),
                        {}, {}, FalhaDaCamada::ConexaoFechada);
    }
    using Entrada = Firebird::IMaster* (*)();
    auto entrada = reinterpret_cast<Entrada>(dlsym(h, "fb_get_master_interface"));
    if (!entrada) {
        dlclose(h);
        throw ErroBanco(QStringLiteral("A biblioteca %1 não é o cliente do Firebird (falta fb_get_master_interface).")
                            .arg(alvo),
                        {}, {}, FalhaDaCamada::ConexaoFechada);
    }
    // The link map tells which file the loader really picked, as the name asked for may have no
    // directory.
    link_map* mapa = nullptr;
    if (dlinfo(h, RTLD_DI_LINKMAP, &mapa) == 0 && mapa && mapa->l_name)
        b.carregada = QString::fromLocal8Bit(mapa->l_name);
    b.handle = h;
    b.mestre = entrada();
    return b.mestre;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* u = mestre()->getUtilInterface();
    return u;
}

Estado::Estado() : status(mestre()->getStatus()), w(status) {}
Estado::~Estado() { status->dispose(); }

ErroBanco converter(const Firebird::FbException& e)
{
    Firebird::IStatus* s = e.getStatus();
    std::vector<intptr_t> codigos;
    QString sqlState;
    // The vector is a run of tagged items closed by isc_arg_end. Most take one value after the
    // tag, but isc_arg_cstring takes two, a length and a pointer; skipping the wrong number would
    // read values as tags. For {gds, 335544345, string, pointer, end} the result is the single
    // code 335544345.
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
    // One byte less than the zeroed buffer is offered, so the text always ends in a zero.
    char texto[4096] = {};
    util()->formatStatus(texto, sizeof texto - 1, s);
    return ErroBanco(QString::fromUtf8(texto).trimmed(), std::move(codigos), sqlState);
}

void lancar(const Firebird::FbException& e) { throw converter(e); }

} // namespace fb
} // namespace kalvo::db
