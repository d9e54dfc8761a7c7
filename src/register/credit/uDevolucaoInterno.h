#pragma once

// What the returns controller's units share: the module, its three queries and new keys.

#include "register/credit/uDevolucaoController.h"

#include "data/module/uDados.h"
#include "platform/db/Consulta.h"

#include <functional>
#include <memory>

namespace kalvo {

// The central data module; raises when it was not created.
TDados& ModuloDaDevolucao();

// A statement on the data module's write transaction: every step sets its text and parameters
// afresh on one of the three queries (FQry walks the outer list of a step, FQryAux reads single
// rows and inner lists, FQryExec writes); rows are fetched whole, so walking one while another
// runs is safe.
struct TDevolucaoController::Impl {
    std::unique_ptr<db::Consulta> FQry, FQryAux, FQryExec;

    db::Consulta& Preparar(std::unique_ptr<db::Consulta>& q, const QString& sql);
    db::Consulta& Qry(const QString& sql) { return Preparar(FQry, sql); }
    db::Consulta& Aux(const QString& sql) { return Preparar(FQryAux, sql); }
    db::Consulta& Exec(const QString& sql) { return Preparar(FQryExec, sql); }
    // Runs a write statement with a parameter binder; returns the rows it touched.
    qint64 Executar(const QString& sql, const std::function<void(db::Consulta&)>& ligar);
    // A new key by Numerador over the whole table, inserted by `inserir`; a key another
    // terminal took meanwhile (a unique violation) is drawn again.
    qint64 InserirComChaveNova(const QString& tabela, const std::function<void(qint64 codigo)>& inserir);
};

} // namespace kalvo
