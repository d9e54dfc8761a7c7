#pragma once

#include "platform/db/Conexao.h"
#include "platform/db/Valor.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace kalvo::teste {

// A fresh database for one test: a copy of the template that ctest builds once per run.
class BancoDeTeste {
public:
    BancoDeTeste();
    const QString& caminho() const { return caminho_; }
    const QString& pasta() const { return pasta_; }
    // Embedded engine.
    db::ParametrosConexao parametros() const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString pasta_;
    QString caminho_;
};

// The shared loopback server that `make test` starts (values from scripts/firebird-server.sh env).
struct ServidorDeTeste {
    static bool disponivel();
    static db::ParametrosConexao parametros(const QString& banco);
};

// Path of the template database (ctest fixture "banco").
QString ModeloDoBanco();

// One statement in a transaction of its own, committed.
void Executar(db::Conexao& c, const QString& sql);
// The first column of the first row of a select, read in a transaction of its own
// (null when there is no row).
db::Valor Ler(db::Conexao& c, const QString& sql);

} // namespace kalvo::teste

#define KALVO_EXIGE_SERVIDOR()                                                                     \
    do {                                                                                           \
        if (!::kalvo::teste::ServidorDeTeste::disponivel())                                        \
            GTEST_SKIP() << "sem servidor Firebird de teste: rode via `make test`, que inicia um"; \
    } while (0)
