#pragma once

#include "base/Currency.h"

#include <QtGlobal>

namespace kalvo {

namespace db {
class Conexao;
}

// Returns of sales and purchases. What is here so far is the customer credit ledger
// (CLIENTE_CREDITO): "G" rows a return generated, "U" rows a sale used. Main thread, on the
// central data module's connection.
class TDevolucaoController {
public:
    // Every company's rows of the customer: "G" adds, any other kind subtracts.
    static Currency SaldoCreditoCliente(qint64 aCliente);

    // Writes the "U" row of a sale and returns its code. The customer's PESSOA row is locked
    // before the balance is read, so two terminals cannot both spend the last credit. The
    // commit is ComitarConexao's: inside the caller's unit the row waits for that unit.
    static qint64 UtilizarCreditoCliente(qint64 aCliente, qint64 aVenda, Currency aValor, int aEmpresa);

    // What finished sale returns abated from a receivable title (part of its DESCONTO). On the
    // given connection in a transaction of its own, else on the central one (inside its write
    // transaction when one is open). Never raises: 0 below title 1, and 0 with a log line when
    // the read fails, so a settlement is never stopped by it.
    static Currency AbatimentoDeDevolucaoVenda(qint64 aTitulo, db::Conexao* aConexao = nullptr) noexcept;
};

} // namespace kalvo
