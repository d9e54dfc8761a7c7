#pragma once

#include "base/Excecoes.h"

namespace kalvo::os {

// A failure of a serial port or socket: the errno behind it is kept so that callers tell
// "not found" or "time-out" apart from the rest.
class ErroDeCanal : public kalvo::Exception {
public:
    ErroDeCanal(int codigo, QString mensagem) : Exception(std::move(mensagem)), codigo_(codigo) {}
    int codigo() const noexcept { return codigo_; }
    bool tempoEsgotado() const noexcept;
    bool naoEncontrado() const noexcept;

private:
    int codigo_;
};

// The operator's text for an errno of a device, a port or a connection ("porta em uso").
QString MotivoDoErroDeDispositivo(int erro);

} // namespace kalvo::os
