#pragma once

#include "platform/db/Conexao.h"

#include <QString>

namespace kalvo::teste {

// A Firebird server of the test's own (its own root and free port, started with
// scripts/firebird-server.sh), for tests that freeze or stop a server: the shared one is never
// touched. The script's path comes in KALVO_FB_SCRIPT.
class ServidorPrivado {
public:
    ServidorPrivado(); // throws kalvo::Exception with the script's output when it does not start
    ~ServidorPrivado();
    ServidorPrivado(const ServidorPrivado&) = delete;
    ServidorPrivado& operator=(const ServidorPrivado&) = delete;

    static bool disponivel();

    db::ParametrosConexao parametros(const QString& banco) const;
    int porta() const { return porta_; }
    qint64 pid() const { return pid_; }
    const QString& raiz() const { return raiz_; }

    void congelar();    // SIGSTOP: the port still accepts, nothing answers
    void descongelar(); // SIGCONT
    void parar();       // the server ends and its root goes

private:
    QString raiz_;
    int porta_ = 0;
    qint64 pid_ = 0;
    QString senha_;
    bool congelado_ = false;
};

} // namespace kalvo::teste

#define KALVO_EXIGE_SERVIDOR_PRIVADO()                                                             \
    do {                                                                                           \
        if (!::kalvo::teste::ServidorPrivado::disponivel())                                        \
            GTEST_SKIP() << "sem firebird-server.sh ou /usr/sbin/firebird para um servidor proprio"; \
    } while (0)
