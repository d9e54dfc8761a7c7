#pragma once

#include "people/uRegrasCadPessoa.h"

#include <QString>
#include <functional>

// The two satellites of a person in the registry, the contact history and the special sizes:
// their queries and rules, and the insert of a detail row, which needs the person saved first.
namespace kalvo {

class TDados;
namespace db {
class ConjuntoDados;
class ConsultaDados;
} // namespace db

// PESSOA_CONTATO of :CODIGO, newest first: a new contact takes the person, the time, the user
// and the company; its code is numbered when posted; a post commits.
void PrepararContatosDaPessoa(TDados& dados, db::ConsultaDados& q, const db::ConjuntoDados& pessoa);
// TAM_ESPECIAL of :CODIGO by size; a new row takes the person when posted; a post commits.
void PrepararTamanhosDaPessoa(TDados& dados, db::ConsultaDados& q, const db::ConjuntoDados& pessoa);
// Reads the detail again for the person's current code.
void AbrirDetalheDaPessoa(db::ConsultaDados& q, const db::ConjuntoDados& pessoa);

// The size and the model a special size needs before it is posted.
TFalhaDaGravacao ConferirTamanhoEspecial(const db::ConjuntoDados& tamanho);

// What a detail insert runs before it starts the row.
struct TInclusaoNoDetalhe {
    // The save's checks; a failure keeps the person unposted.
    std::function<TFalhaDaGravacao()> conferir;
    // Posts and commits the person and clears the price caches.
    std::function<void()> gravarPessoa;
    // The detail's own insert.
    std::function<void()> incluir;
    // The "Complete o cadastro" warning, with the failing check's text as its detail and the
    // check's control to focus.
    std::function<void(const TFalhaDaGravacao& aviso, const QString& motivo)> mostrar;
};
// `oque`: "um contato" or "um tamanho". A person in edit or insert runs the save's checks and
// is posted first; when a check fails or the post raises, the detail row is not started, the
// log gets the reason and the operator is told ("Não" to a question just stops). True when the
// detail row was started.
bool IncluirNoDetalhe(const db::ConjuntoDados& pessoa, const QString& oque, const TInclusaoNoDetalhe& passos);
QString TextoDoCadastroIncompleto(const QString& oque);

} // namespace kalvo
