#pragma once

#include "platform/db/Conexao.h"

#include <QTemporaryDir>

#include <functional>
#include <string>

namespace kalvo::bench {

// A database of the bench's own on the loopback server of scripts/firebird-server.sh (the
// KALVO_FB_* variables), built from db/base and the migration book, dropped at exit. Without a
// server, or when building or filling it fails, it is not ready and says why.
struct BancoDoBench {
    QTemporaryDir dir; // the program folder too: the log goes there
    db::ParametrosConexao p;
    bool pronta = false;
    std::string erro = "sem servidor Firebird de teste (scripts/firebird-server.sh)";

    BancoDoBench();
    ~BancoDoBench();
    BancoDoBench(const BancoDoBench&) = delete;
    BancoDoBench& operator=(const BancoDoBench&) = delete;

    // Fills the new database; a failure leaves it not ready with the failure's text.
    void preencher(const std::function<void()>& aPreencher);
    // The same, in one write transaction on a connection of its own, committed at the end.
    void gravar(const std::function<void(db::Transacao&)>& aGravar);

private:
    bool criado_ = false;
};

// One write transaction on a connection of its own around `aGravar`, committed at the end; a
// failure throws.
void GravarNoBanco(const db::ParametrosConexao& p, const std::function<void(db::Transacao&)>& aGravar);

// `n` products of company 1, codes 1..n: "PRODUTO 000001", barcode "789" and ten digits of the
// code, price 10, stock 1,000,000, active, "UN".
void PovoarProdutos(db::Transacao& tr, int n);

// The fiscal notes' store: company 1 in Sao Paulo (tax regime 3) with inscription `ie`, the
// anonymous customer 1 and the cash form 1; sale 1 still open ('X', from the payment screen) of
// `itens` taxed products of 10 each, codes 1..itens, paid in cash.
void PovoarVendaFiscal(db::Transacao& tr, int itens, const char* ie = "110042490114");

// The server's next transaction number: the difference over a step counts its transactions.
qint64 ProximaTransacao(db::Conexao& c);

} // namespace kalvo::bench
