#pragma once

#include "base/Currency.h"

#include <QString>
#include <optional>
#include <vector>

namespace kalvo {

// A free, active sub-cash account the operator may take.
struct TContaLivre {
    int Codigo = 0;
    QString Descricao;
};

// The free active sub-cash accounts, by description.
std::vector<TContaLivre> ContasLivres();
// A register account open now, and who opened it.
struct TContaEmUso {
    QString Descricao;
    QString Usuario;
};
std::vector<TContaEmUso> ContasEmUso();
// Why the opening list is empty: the accounts in use by whom, or that none is active.
QString MotivoSemContaLivre(const std::vector<TContaEmUso>& emUso);

// The account preselected in the list: code 2 wherever it is, else the first; -1 when empty.
int IndiceDaContaPreferida(const std::vector<TContaLivre>& contas);
// The opening float as typed: blank is 0; a text that does not read as a pt-BR value, or a
// negative one, is refused.
std::optional<Currency> LerFundoDeTroco(const QString& texto);

// What the opening form shows after an attempt: nothing when the account was opened.
struct TRecusaDeAbertura {
    QString Titulo;
    QString Texto;
    bool RecarregarLista = false;
};

// Opens the account for the logged-in operator with the float: the account, its movement and
// the float's ledger row in one atomic write. Sets Dados->Lote and Dados->idCaixa on success.
// A refusal comes back; any other failure is logged and raised as "Erro ao abrir caixa!".
std::optional<TRecusaDeAbertura> AbrirCaixaDoOperador(int conta, const QString& fundo,
                                                      const std::vector<TContaLivre>& lista);

} // namespace kalvo
