#pragma once

#include <QString>
#include <functional>

// The rules of the quick customer registry: the row's query with the shared people rules, the
// required fields in the order they are checked, the duplicate name and the address that the
// postal-code lookup gives.
namespace kalvo {

class TDados;
struct TKvEndereco;
namespace db {
class ConjuntoDados;
class ConsultaDados;
} // namespace db

struct TCampoExigido {
    const char* campo;
    const char* texto; // "Digite o NOME!"
    const char* foco;  // the control's object name
};
// The first required field whose trimmed value is empty; nullptr when none is.
const TCampoExigido* PrimeiroCampoFaltando(const std::function<QString(const QString& campo)>& valor);

// PESSOA of :codigo, on the module's read/write transaction, with the shared people rules (the
// new row's defaults, the code taken again before a new row is posted, the commit after a post)
// and this registry's own defaults: TIPO "FÍSICA" and the CPF placeholder.
void PrepararPessoaRapida(TDados& dados, db::ConsultaDados& q);
// The row of `codigo` in edit, or a new row with the mobile number's digits.
void AbrirPessoaRapida(db::ConsultaDados& q, qint64 codigo, const QString& celular);

// Another person (a different code) whose RAZAO equals `razao` exactly.
bool NomeDeOutraPessoa(TDados& dados, const QString& razao, qint64 codigo);

// The first address found into the row being edited, upper-cased; the city code is then the
// one of the program's own city table.
void AplicarEnderecoDoCEP(TDados& dados, db::ConjuntoDados& q, const TKvEndereco& e);

} // namespace kalvo
