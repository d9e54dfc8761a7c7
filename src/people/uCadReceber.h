#pragma once

#include "base/Currency.h"
#include "people/uRegrasBaixa.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kalvo {

class TDados;

// The due dates of a title repeated monthly, itself first: day D of each following month, the
// month's last day when it has no day D, and never after the 28th in February (leap or not).
QList<QDate> VencimentosMensais(const QDate& vencimento, int vezes);

// A receivable title entered or changed by hand ("Lançamento de Contas a Receber").
struct TTituloDigitado {
    qint64 codigo = 0;
    QDate data;
    QString doc;
    QString historico;
    Currency valor;
    qint64 cliente = 0;
    QDate vencimento;
    QString tipo; // "T", "C", "R", "B" or empty
    int repetir = 1;
};
// The first failing save check ("Falta preencher").
std::optional<TRecusa> ConferirTitulo(const TTituloDigitado& t);

enum class TCampoTitulo { Cliente, Documento, Vencimento, Valor };

class TCadReceber {
public:
    explicit TCadReceber(TDados& dados);

    // A new title, with today's issue date and the company.
    void Novo();
    // A change: refuses a partly or fully settled title; a non-supervisor needs the supervisor's
    // authorisation (`autorizar` answers it). A title of a sale or an NF-e keeps value and customer.
    void Alterar(qint64 codigo, const std::function<bool(const QString& motivo)>& autorizar);
    bool Alterando() const { return FAlterando; }
    bool ValorEClienteFixos() const { return FFixos; }
    TTituloDigitado& Titulo() { return FTitulo; }

    // Stores the title (and its monthly repeats, each committed on its own); the code stored.
    qint64 Gravar();

private:
    qint64 GravarUm(const TTituloDigitado& t, bool novo);

    TDados& FDados;
    TTituloDigitado FTitulo;
    Currency FValorOriginal;
    qint64 FClienteOriginal = 0;
    bool FAlterando = false;
    bool FFixos = false;
};

} // namespace kalvo
