#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace kalvo {

// Where a withdrawal's money goes, in the order of the form's list.
enum class TDestinoSangria { CaixaGeral, Retirada };

// One supply or withdrawal as the form gathers it.
struct TLancamentoDeCaixa {
    bool Sangria = false;
    QString Historico;
    Currency Valor;
    int Plano = 0; // 0: none chosen
    TDestinoSangria Destino = TDestinoSangria::CaixaGeral;
    int AutorizadoPor = 0; // a supervisor already authorised it: not asked again
};

struct TRecusaDeLancamento {
    QString Titulo;
    QString Texto;
};

// A plan account of the form's list.
struct TPlanoDeContas {
    int Codigo = 0;
    QString Descricao;
};
// The plan accounts of the operation by description: debits ("D") for a withdrawal, credits
// ("C") for a supply, and those marked neither way for both.
std::vector<TPlanoDeContas> PlanosDeContas(bool sangria);

// The form's own checks, before the shift's cash is read: history, plan account, value.
std::optional<TRecusaDeLancamento> ConferirLancamento(const TLancamentoDeCaixa& l);
// A withdrawal above the shift's cash.
std::optional<TRecusaDeLancamento> ConferirSaldo(Currency valor, Currency saldo);

// The document text and sides of the ledger row: a supply leaves the general cash; a withdrawal
// sent to it enters there; money taken out is the general cash's own exit.
struct TLadoDoLivro {
    QString Doc;
    Currency Entrada;
    Currency Saida;
};
TLadoDoLivro LadoDoLivro(const TLancamentoDeCaixa& l, qint64 movimento);

struct TLancamentoGravado {
    qint64 Movimento = 0;
    QDate Data;
};

// Checks and records it for the logged-in operator's open shift: the movement and its ledger
// row in one atomic write; a withdrawal first asks the supervisor (autorizar gets the motive and
// answers Dados->vAutorizar) unless the operator is one, and afterwards goes to the audit trail.
// A refusal or a denied authorisation comes back; failures of the write are raised.
struct TResultadoLancamento {
    std::optional<TRecusaDeLancamento> Recusa;
    std::optional<TLancamentoGravado> Gravado; // empty with no refusal: not authorised
};
TResultadoLancamento GravarLancamento(const TLancamentoDeCaixa& l,
                                      const std::function<bool(const QString& motivo)>& autorizar);

// What the slip prints.
struct TDadosComprovante {
    bool Sangria = false;
    QString Fantasia, Endereco, Numero, Bairro, Cidade, Uf, Fone;
    int Colunas = 0; // 0: the printer's usual 42
    QDate Data;
    QDateTime Agora;
    QString Usuario;
    QString Conta;
    QString Historico;
    Currency Valor;
};
// The slip in the printer's tag language; typed texts are escaped.
QStringList TextoDoComprovante(const TDadosComprovante& c);
// The word centred between asterisks in the column count.
QString TituloCentrado(const QString& palavra, int colunas);

// Fills the slip from the company, the terminal and the session, saves it as "Suprimento.txt"
// in the program folder and prints it on the receipt printer. Failures are only logged.
void ImprimirComprovante(const TLancamentoDeCaixa& l, const TLancamentoGravado& g);

} // namespace kalvo
