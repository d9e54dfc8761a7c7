/*
 * Starts a program either from a detached grandchild after a pause or over the current process
 * image. Both ways first build the argument list in one holder that keeps the bytes and the
 * pointers together, then hand it to execv. IniciarDepois reports only failures up to the second
 * fork, because the exec happens after it has returned.
 */
#include "admin/update/uReinicio.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kalvo {

namespace {

QString TextoDoErro(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

// Kept alive while the child uses its pointers.
struct TLinhaDeComando {
    QByteArray programa;
    std::vector<QByteArray> partes;
    std::vector<char*> argv;

    // data() detaches each copy from the caller's shared bytes, so argv points into this object's
    // own partes; changing partes afterwards would leave stale pointers.
    TLinhaDeComando(const QString& executavel, const std::vector<QByteArray>& argumentos)
        : programa(QFile::encodeName(executavel)), partes(argumentos)
    {
        for (QByteArray& p : partes)
            argv.push_back(p.data());
        argv.push_back(nullptr);
    }
};

} // namespace

bool IniciarDepois(const QString& aExecutavel, const QStringList& aArgumentos, const QString& aPasta, int aEsperaMs,
                   QString& aErro)
{
    std::vector<QByteArray> partes{QFile::encodeName(aExecutavel)};
    for (const QString& a : aArgumentos)
        partes.push_back(a.toLocal8Bit());
    TLinhaDeComando linha(aExecutavel, partes);
    const QByteArray pasta = QFile::encodeName(aPasta);
    // 2500 ms becomes 2 s and 500000000 ns; the nanosecond part must stay below one second.
    const timespec espera{aEsperaMs / 1000, long(aEsperaMs % 1000) * 1000000L};

    // Two forks: the program is nobody's child here, so it never lingers as a zombie of ours.
    // Between fork and exec only system calls run (other threads may hold locks).
    const pid_t filho = ::fork();
    if (filho < 0) {
        aErro = TextoDoErro(errno);
        return false;
    }
    if (filho == 0) {
        ::setsid();
        const pid_t neto = ::fork();
        if (neto != 0)
            ::_exit(neto < 0 ? 1 : 0);
        // No lock or connection of ours may live on in the pause.
        ::close_range(3, ~0U, 0);
        // nanosleep writes the unslept time back into resto, so a signal resumes the pause instead
        // of restarting it.
        timespec resto = espera;
        while (::nanosleep(&resto, &resto) != 0 && errno == EINTR) {
        }
        if (!pasta.isEmpty() && ::chdir(pasta.constData()) != 0)
            ::_exit(126);
        ::execv(linha.programa.constData(), linha.argv.data());
        ::_exit(127);
    }
    int estado = 0;
    // The middle child exits right after its own fork, so this reaps it without waiting out the
    // pause.
    while (::waitpid(filho, &estado, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
        aErro = QStringLiteral("o processo do reinício não começou");
        return false;
    }
    return true;
}

QString ExecutarDeNovo(const QString& aExecutavel)
{
    QFile f(QStringLiteral("/proc/self/cmdline"));
    if (!f.open(QIODevice::ReadOnly))
        return f.errorString();
    QByteArray texto = f.readAll();
    // Each argument ends in a NUL: "a\0b\0" would otherwise split into a, b and an empty third
    // argument.
    if (texto.endsWith('\0'))
        texto.chop(1);
    std::vector<QByteArray> partes;
    for (const QByteArray& p : texto.split('\0'))
        partes.push_back(p);
    TLinhaDeComando linha(aExecutavel, partes);
    ::execv(linha.programa.constData(), linha.argv.data());
    return TextoDoErro(errno);
}

QString ExecutavelOriginal()
{
    char texto[4096];
    const ssize_t n = ::readlink("/proc/self/exe", texto, sizeof texto);
    if (n <= 0)
        return {};
    // readlink adds no terminator, so n gives the length.
    QString caminho = QFile::decodeName(QByteArray(texto, int(n)));
    if (caminho.endsWith(QLatin1String(" (deleted)")))
        caminho.chop(10);
    return caminho;
}

} // namespace kalvo
