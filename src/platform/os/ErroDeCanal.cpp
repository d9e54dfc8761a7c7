/*
 * Interprets the errno kept in a channel error: the predicates group codes by what a caller would
 * do about them, and a table turns a code into text for the operator.
 */
#include "platform/os/ErroDeCanal.h"

#include <cerrno>

namespace kalvo::os {

bool ErroDeCanal::tempoEsgotado() const noexcept
{
    // Covers both the time-outs CanalBloqueante raises itself and a system call that failed with
    // this code.
    return codigo_ == ETIMEDOUT;
}

// No such file, no driver behind the node, or no hardware behind the driver.
bool ErroDeCanal::naoEncontrado() const noexcept
{
    return codigo_ == ENOENT || codigo_ == ENODEV || codigo_ == ENXIO || codigo_ == ENOTDIR;
}

namespace {
struct Motivo {
    int erro;
    const char* texto;
};

// Each errno appears once, so the order of the rows is free; several codes may share one text.
const Motivo motivos[] = {
    {ENOENT, "não encontrado"},
    {ENOTDIR, "não encontrado"},
    {ENODEV, "dispositivo não conectado"},
    {ENXIO, "dispositivo não conectado"},
    {EACCES, "sem permissão"},
    {EPERM, "sem permissão"},
    {EBUSY, "em uso por outro programa"},
    {EISDIR, "o caminho é uma pasta"},
    {EROFS, "somente leitura"},
    {ENOSPC, "o disco está cheio"},
    {EIO, "erro de entrada e saída"},
    {ENOTTY, "não é uma porta serial"},
    {ETIMEDOUT, "tempo esgotado"},
    {ECONNREFUSED, "conexão recusada"},
    {ECONNRESET, "conexão interrompida"},
    {EPIPE, "conexão interrompida"},
    {EHOSTUNREACH, "equipamento inalcançável"},
    {ENETUNREACH, "rede inalcançável"},
};
} // namespace

QString MotivoDoErroDeDispositivo(int erro)
{
    for (const auto& m : motivos)
        if (m.erro == erro)
            return QString::fromUtf8(m.texto);
    // Codes outside the table get the system's own text.
    return qt_error_string(erro);
}

} // namespace kalvo::os
