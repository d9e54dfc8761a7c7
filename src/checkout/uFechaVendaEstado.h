#pragma once

// The state the units of TFechaVenda share; only they include it.

#include "checkout/uFechaVenda.h"

#include <QString>

namespace kalvo {

namespace db {
class Transacao;
} // namespace db

class ITelaDePagamento;

struct TFechaVenda::Impl {
    Impl(ITelaDePagamento& t, qint64 codigo) : tela(t), venda(codigo) {}
    ITelaDePagamento& tela;
    qint64 venda;
    TVendaDaTela v;
    bool editando = false;
    bool inserindo = false; // CadastraFPG is running
    bool concluindo = false; // btnConcluirClick is running
    bool temFinanceiro = false; // a conclusion generated finance that is still there
};

namespace fechamento {

inline const QString kArea = QStringLiteral("Fechamento");
inline const QString kFiscal = QStringLiteral("Fiscal");

// The company's switches the payment lines and the surcharge read.
struct TConfigDoFechamento {
    bool PagamentoDinheiro = false;
    bool LojaRoupa = false;
    bool HabilitaAcrescimo = false;
    qint64 ClientePadrao = 0;
};
TConfigDoFechamento ConfigDoFechamento();

// The totals of the sale's service order; zero without one (or without the orders' table).
struct TTotaisDaOS {
    Currency TotalGeral, TotalProdutos;
};
TTotaisDaOS TotaisDaOS(qint64 fkOs);

db::Transacao& Tr();
void Comitar();
// Money as the log writes it: a point and two decimals.
QString Log2(Currency v);

} // namespace fechamento
} // namespace kalvo
