#pragma once

#include "platform/db/LigacaoCampo.h"

namespace kalvo {

// RAII for the flag that keeps a control from reading back what it is writing.
class TGravando {
public:
    explicit TGravando(bool& flag) : flag_(flag) { flag_ = true; }
    ~TGravando() { flag_ = false; }
    TGravando(const TGravando&) = delete;
    TGravando& operator=(const TGravando&) = delete;

private:
    bool& flag_;
};

// Edit mode announces itself to the link, which would read the old value back over the one
// about to be written.
inline bool EditarSemLer(db::LigacaoCampo& link, bool& gravando)
{
    TGravando g(gravando);
    return link.editar();
}

// The text an edit shows for a field: empty for none or null.
inline QString TextoDoCampo(const db::Campo* c) { return c ? c->textoExibido() : QString(); }

// Writes an edit's text: empty is null; numbers and dates are read as pt-BR text.
inline void GravarTexto(db::Campo& c, const QString& texto)
{
    if (texto.isEmpty())
        c.limpar();
    else
        c.definir(QVariant(texto));
}

// A pending value survives the notices of an edit in progress (another control starting the
// edit, a field changing); anything else shows the row again.
inline bool ManterPendente(const db::LigacaoCampo& link, bool modificado)
{
    return modificado && link.conjunto() && link.conjunto()->editando();
}

} // namespace kalvo
