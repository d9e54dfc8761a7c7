#include "platform/db/ErroBanco.h"

namespace kalvo::db {

namespace {

struct CodigoDoTipo {
    intptr_t codigo;
    TipoErroBanco tipo;
};

// Engine codes by kind. A lock conflict under a lock time-out reports 335544510 first.
constexpr CodigoDoTipo kCodigos[] = {
    {335544345, TipoErroBanco::RegistroTravado}, // lock_conflict
    {335544336, TipoErroBanco::RegistroTravado}, // deadlock
    {335544451, TipoErroBanco::RegistroTravado}, // update_conflict
    {335544510, TipoErroBanco::RegistroTravado}, // lock_timeout
    {335544665, TipoErroBanco::ViolacaoUnica},   // unique_key_violation
    {335544349, TipoErroBanco::ViolacaoUnica},   // no_dup
    {335544472, TipoErroBanco::LoginRecusado},   // login
    {335544721, TipoErroBanco::ServidorCaiu},    // network_error
    {335544726, TipoErroBanco::ServidorCaiu},    // net_read_err
    {335544727, TipoErroBanco::ServidorCaiu},    // net_write_err
    {335544741, TipoErroBanco::ServidorCaiu},    // lost_db_connection
    {335544856, TipoErroBanco::ServidorCaiu},    // att_shutdown
    {335544648, TipoErroBanco::ServidorCaiu},    // conn_lost
    {335544421, TipoErroBanco::ServidorCaiu},    // connect_reject: a server that took the socket and never answered
    {335544794, TipoErroBanco::Cancelado},       // cancelled
    {335544324, TipoErroBanco::HandleMorto},     // bad_db_handle
    {335544332, TipoErroBanco::HandleMorto},     // bad_trans_handle
    {335544327, TipoErroBanco::HandleMorto},     // bad_req_handle
    {335544485, TipoErroBanco::HandleMorto},     // bad_stmt_handle
    {335544328, TipoErroBanco::HandleMorto},     // bad_segstr_handle
};

} // namespace

bool TipoDoCodigo(intptr_t codigo, TipoErroBanco& tipo) noexcept
{
    for (const auto& c : kCodigos) {
        if (c.codigo == codigo) {
            tipo = c.tipo;
            return true;
        }
    }
    return false;
}

bool ErroBanco::eh(TipoErroBanco tipo) const noexcept
{
    if (tipo == TipoErroBanco::HandleMorto && falha_ != FalhaDaCamada::Nenhuma)
        return true;
    for (auto c : codigos_) {
        TipoErroBanco t;
        if (TipoDoCodigo(c, t) && t == tipo)
            return true;
    }
    return false;
}

bool EhErroDoTipo(const std::exception& e, TipoErroBanco tipo) noexcept
{
    const auto* erro = dynamic_cast<const ErroBanco*>(&e);
    return erro && erro->eh(tipo);
}

} // namespace kalvo::db
