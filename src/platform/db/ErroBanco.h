#pragma once

#include "base/Excecoes.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kalvo::db {

// What a failure means to the callers that react to it (retry, reconnect, tell the operator).
enum class TipoErroBanco {
    RegistroTravado, // lock conflict, deadlock, update conflict, lock time-out
    ViolacaoUnica,   // primary or unique key
    LoginRecusado,   // user name or password refused
    ServidorCaiu,    // the network or the server went away, or the attachment was shut down
    Cancelado,       // the running call was cancelled (raise)
    HandleMorto,     // a handle of a connection that is no longer there, or a closed connection
};

// Failures of the layer itself that carry no engine code.
enum class FalhaDaCamada {
    Nenhuma,
    ConexaoFechada, // a command on a connection that is not open (and does not connect by itself)
    ConexaoPerdida, // the connection went away and the reconnection gave up
};

// A failure reported by the engine: every gds code of its status vector is kept so
// that callers classify on any of them, not only the first.
class ErroBanco : public kalvo::Exception {
public:
    ErroBanco(QString mensagem, std::vector<intptr_t> codigos, QString sqlState = {},
              FalhaDaCamada falha = FalhaDaCamada::Nenhuma)
        : Exception(mensagem), codigos_(std::move(codigos)), sqlState_(std::move(sqlState)),
          textoDoMotor_(std::move(mensagem)), falha_(falha)
    {
    }

    const std::vector<intptr_t>& codigos() const noexcept { return codigos_; }
    bool tem(intptr_t codigo) const noexcept
    {
        for (auto c : codigos_)
            if (c == codigo)
                return true;
        return false;
    }
    intptr_t primeiro() const noexcept { return codigos_.empty() ? 0 : codigos_.front(); }
    const QString& sqlState() const noexcept { return sqlState_; }

    // True when any code of the vector (or the layer failure) is of that kind.
    bool eh(TipoErroBanco tipo) const noexcept;
    // Server gone or dead handle: the connection under the call is no longer usable.
    bool ehQuedaDeConexao() const noexcept
    {
        return eh(TipoErroBanco::ServidorCaiu) || eh(TipoErroBanco::HandleMorto);
    }

    FalhaDaCamada falhaDaCamada() const noexcept { return falha_; }
    void marcarFalha(FalhaDaCamada falha) noexcept { falha_ = falha; }

    // The engine's own text, kept when the operator text is replaced.
    const QString& textoDoMotor() const noexcept { return textoDoMotor_; }
    void substituirMensagem(QString texto) { definirMensagem(std::move(texto)); }

private:
    std::vector<intptr_t> codigos_;
    QString sqlState_;
    QString textoDoMotor_;
    FalhaDaCamada falha_ = FalhaDaCamada::Nenhuma;
};

// The kind of one gds code; false when the code means none of them.
bool TipoDoCodigo(intptr_t codigo, TipoErroBanco& tipo) noexcept;

// True when the exception is an ErroBanco of that kind.
bool EhErroDoTipo(const std::exception& e, TipoErroBanco tipo) noexcept;

// Misuse of the layer itself (unknown parameter, statement without a transaction...).
class ErroUsoBanco : public kalvo::Exception {
public:
    using Exception::Exception;
};

} // namespace kalvo::db
