#pragma once

// The rules of the shared datasets by area, installed once their table has named them.
// Private to uDadosRegras*.cpp.

#include "platform/db/ConjuntoDados.h"

#include <QString>
#include <QVariant>

namespace kalvo {

class TDados;
struct TConjuntosDados;

namespace regras {

// Defaults, the scrambled mail password and the commits of the module's own datasets.
void Modulo(TDados& d);
void Financeiro(TDados& d, TConjuntosDados& c);
void Produtos(TDados& d, TConjuntosDados& c);
void VendasEFiscal(TDados& d, TConjuntosDados& c);
void PessoasECadastros(TDados& d, TConjuntosDados& c);

inline QString T(const char* s) { return QString::fromUtf8(s); }

inline void Definir(db::ConjuntoDados& c, const char* coluna, const QVariant& v)
{
    c.campo(QString::fromLatin1(coluna)).definir(v);
}

// Commits the module's transaction after a change.
db::ConjuntoDados::Evento Comitar(TDados& d);
// Gives a row being inserted the next CODIGO of `tabela`.
db::ConjuntoDados::Evento NumerarAoIncluir(TDados& d, const char* tabela);
// Numbers only a group that qryGrupo is inserting (qrySabores shares it).
db::ConjuntoDados::Evento NumerarGrupo(TDados& d, TConjuntosDados& c);
// The current company's CODIGO, or null without one.
QVariant EmpresaAtual(TDados& d);

} // namespace regras

} // namespace kalvo
