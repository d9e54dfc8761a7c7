#pragma once

#include "people/uRegrasBaixa.h"

#include <vector>

namespace kalvo {

// The arithmetic of one payment spread over several titles of a customer: the batch's opening,
// its save checks and the spread in cents.

struct TTituloDoLote {
    qint64 codigo = 0;
    qint64 cliente = 0;
    int empresa = 0;
    QDate vencimento;
    Currency vlRestante;
    QString doc;
};

struct TAberturaLote {
    Currency saldo, jurosValor, totalComJuros, totalFinal;
    double jurosPerc = 0;
};
TAberturaLote AbrirLote(const std::vector<TTituloDoLote>& titulos, const QDate& hoje, int carencia, double jurosDia);

struct TLoteDigitado {
    int fkPlano = 0;
    int fkConta = 0;
    int fkFpg = 0;
    QDate data;
    Currency saldo;
    double jurosPerc = 0;
    Currency jurosValor;
    double descontoPerc = 0;
    Currency descontoValor;
    Currency totalRecebido;
    Currency TotalComJuros() const { return saldo + jurosValor; }
    Currency TotalFinal() const { return TotalComJuros() - descontoValor; }
    Currency PrincipalCoberto() const { return totalRecebido - jurosValor + descontoValor; }
};
std::optional<TRecusa> ConferirLote(const TLoteDigitado& l);

struct TParteDoLote {
    qint64 titulo = 0;
    Currency parcela, juros, desconto, recebido;
    double percJuros = 0;
};
// Titles in the order given (due date, then code); each gets the smaller of its balance and the
// principal still to apply. Interest, discount and received value go in cents by share; the
// last title with a part takes what rounding left, so the parts add up to the batch exactly.
std::vector<TParteDoLote> DistribuirLote(const std::vector<TTituloDoLote>& titulos, const TLoteDigitado& l);

} // namespace kalvo
