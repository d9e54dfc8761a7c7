/*
 * Makes device bytes readable and appends lines to a log file. GravarLinhaDeLog puts the time in
 * front and hands the line to AcrescentarLinhaDeLog, which opens, writes and closes the file each
 * time.
 */
#include "printing/device/KvLogDispositivo.h"

#include "base/Arquivos.h"

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace kalvo {

namespace {
struct NomeDeByte {
    unsigned char byte;
    const char* nome;
};

// Control bytes missing here are written in decimal: 7 becomes "[7]".
const NomeDeByte nomes[] = {
    {0, "[NUL]"}, {1, "[SOH]"}, {2, "[STX]"}, {3, "[ETX]"}, {5, "[ENQ]"}, {6, "[ACK]"},
    {8, "[BS]"}, {9, "[TAB]"}, {10, "[LF]"}, {12, "[FF]"}, {13, "[CR]"}, {17, "[WAK]"},
    {21, "[NAK]"}, {27, "[ESC]"}, {28, "[FS]"}, {29, "[GS]"},
};
} // namespace

QByteArray TraduzirBytes(const QByteArray& bytes)
{
    QByteArray r;
    r.reserve(bytes.size());
    for (const char c : bytes) {
        // char may be signed; without the cast byte 231 would be negative and come out as "[-25]".
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b <= 126) {
            r.append(c);
            continue;
        }
        const char* nome = nullptr;
        for (const auto& n : nomes)
            if (n.byte == b)
                nome = n.nome;
        if (nome)
            r.append(nome);
        else
            r.append('[').append(QByteArray::number(b)).append(']');
    }
    return r;
}

void GravarLinhaDeLog(const QString& arquivo, const QByteArray& mensagem) noexcept
{
    // Building the text can throw, and an exception leaving a noexcept function ends the program.
    try {
        if (arquivo.isEmpty())
            return;
        AcrescentarLinhaDeLog(arquivo, "-- " + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM hh:mm:ss:zzz")).toLatin1()
                                           + ' ' + mensagem);
    } catch (...) {
        // the log never fails its caller
    }
}

void AcrescentarLinhaDeLog(const QString& arquivo, const QByteArray& linha) noexcept
{
    try {
        if (arquivo.isEmpty())
            return;
        // O_APPEND puts the write at the end even when another process has the file open.
        // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and O_NOCTTY stops a
        // terminal given as the file from becoming the controlling one.
        const int fd = ::open(QFile::encodeName(arquivo).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0)
            return;
        // Text and line end are joined first, so they go to EscreverTudo as one block.
        EscreverTudo(fd, linha + "\r\n");
        ::close(fd);
    } catch (...) {
        // the log never fails its caller
    }
}

} // namespace kalvo
