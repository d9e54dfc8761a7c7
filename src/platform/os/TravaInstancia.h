#pragma once

#include <QString>

namespace kalvo {

// One running copy per executable file name: an exclusive flock on a lock file in the user's
// runtime folder (not the program folder, so the same file name started from another folder is
// refused too). The kernel drops the lock when the holder dies, so a killed run leaves nothing
// that blocks the next one; the descriptor is close-on-exec, so programs started from here never
// inherit it.
class TTravaInstancia {
public:
    TTravaInstancia() = default;
    ~TTravaInstancia();
    TTravaInstancia(const TTravaInstancia&) = delete;
    TTravaInstancia& operator=(const TTravaInstancia&) = delete;

    // Takes the lock of that name; False when another process holds it or the lock file cannot
    // be made (Erro() tells which).
    bool Tomar(const QString& nome);
    // Lets the lock go (before a relaunch, and at the end); the file stays for the next run.
    void Liberar() noexcept;
    bool Tomada() const noexcept { return fd_ >= 0; }
    const QString& Caminho() const noexcept { return caminho_; }
    // errno of the last failure of Tomar (0 after a success).
    int Erro() const noexcept { return erro_; }
    // The last failure was another process holding the lock.
    bool OutroProcessoTem() const noexcept;
    // The failure in words, for the log.
    QString TextoDoErro() const;

    // XDG_RUNTIME_DIR when it is set, else /tmp/kalvo-<uid> (made private to the user).
    // Empty when neither can be used.
    static QString PastaDasTravas();

private:
    int fd_ = -1;
    int erro_ = 0;
    QString caminho_;
};

// "Mutex_" followed by the file name (without folder) of the executable as started.
QString NomeDaTravaDoPrograma(const QString& argv0);

} // namespace kalvo
