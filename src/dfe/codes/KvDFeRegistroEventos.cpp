/*
 * Keeps one conversion function per document family, under the family's upper-cased name, and
 * routes an event code to it. Registration and lookup share one list behind a mutex.
 */
#include "dfe/codes/KvDFeRegistroEventos.h"

#include <mutex>
#include <vector>

namespace kalvo {

namespace {

struct Registro {
    std::mutex trava;
    std::vector<TStrToTpEventoDFe> familias;
};

// Built on first use, so registrations from other units' start-up run in any order.
Registro& registro()
{
    static Registro r;
    return r;
}

TStrToTpEventoMethod ConversaoDe(const QString& nomeDFe)
{
    const QString nome = nomeDFe.toUpper();
    Registro& r = registro();
    std::lock_guard trava(r.trava);
    for (const TStrToTpEventoDFe& familia : r.familias)
        if (familia.NomeDFe == nome)
            return familia.StrToTpEventoMethod;
    return nullptr;
}

} // namespace

void RegistrarCodigoParaTipoEventoDFe(TStrToTpEventoMethod conversao, const QString& nomeDFe)
{
    // Refusing null here means a null from ConversaoDe can only be an unregistered family.
    if (!conversao)
        return;
    const QString nome = nomeDFe.toUpper();
    Registro& r = registro();
    std::lock_guard trava(r.trava);
    for (const TStrToTpEventoDFe& familia : r.familias)
        if (familia.NomeDFe == nome)
            return;
    r.familias.push_back({nome, conversao});
}

TKvTipoEvento CodigoParaTipoEventoDFe(bool& ok, const QString& codigo, const QString& nomeDFe)
{
    // The pointer is copied out under the lock and called after its release, so a conversion may
    // itself use the registry without deadlock.
    const TStrToTpEventoMethod conversao = ConversaoDe(nomeDFe);
    return conversao ? conversao(ok, codigo) : TKvTipoEvento::teNaoMapeado;
}

TKvTipoEvento CodigoParaTipoEventoDFe(const QString& codigo, const QString& nomeDFe)
{
    // Callers of this overload cannot tell an unknown family from a conversion that itself
    // returned teNaoMapeado.
    bool ok = false;
    return CodigoParaTipoEventoDFe(ok, codigo, nomeDFe);
}

} // namespace kalvo
