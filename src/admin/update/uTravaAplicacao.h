#pragma once

#include <QString>

namespace kalvo {

// "atualizacao/aplicando.lock" of a program folder: one instance on this computer at a time
// takes an incoming package, installs one or applies an identity. An flock on a file that is
// never deleted: deleting a held lock file would let a second process lock a new one.
class TTravaAplicacao {
public:
    TTravaAplicacao() = default;
    ~TTravaAplicacao();
    TTravaAplicacao(const TTravaAplicacao&) = delete;
    TTravaAplicacao& operator=(const TTravaAplicacao&) = delete;

    // Creates the folder "atualizacao" of aPastaDoPrograma (with its trailing "/") and takes the
    // lock without waiting. False when another process holds it; throws when the file cannot be
    // made.
    bool Tomar(const QString& aPastaDoPrograma);
    void Liberar() noexcept;
    bool Tomada() const noexcept { return fd_ >= 0; }

    static QString Arquivo(const QString& aPastaDoPrograma);

private:
    int fd_ = -1;
};

} // namespace kalvo
