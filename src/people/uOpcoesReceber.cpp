/*
 * Reads the code-and-text choice lists of the receivables and history forms. Each function hands a
 * fixed select to Ler, which runs it in the caller's transaction and returns a new vector. Ler
 * reads by position, so a select must give the code first and the text second. Nothing is cached,
 * so each call queries again.
 */
#include "people/uOpcoesReceber.h"

#include "platform/db/Consulta.h"

namespace kalvo {

namespace {

std::vector<TOpcaoLista> Ler(db::Transacao& tr, const QString& sql, const QString& todos = {})
{
    std::vector<TOpcaoLista> r;
    // Added before the query runs, so this row leads whatever the sort order and the list is never
    // empty.
    if (!todos.isEmpty())
        r.push_back({0, todos});
    db::Consulta q(tr, sql);
    q.executar();
    for (; !q.eof(); q.proximo())
        r.push_back({q.campo(0).comoInteiro(), q.campo(1).comoTexto().trimmed()});
    return r;
}

} // namespace

std::vector<TOpcaoLista> PlanosDeCredito(db::Transacao& tr)
{
    return Ler(tr, QStringLiteral("select CODIGO, DESCRICAO from PLANO where DC = 'C' order by DESCRICAO"));
}

std::vector<TOpcaoLista> ContasDeDestino(db::Transacao& tr)
{
    // Without the coalesce, a null TIPO would make the comparison unknown and drop the account.
    return Ler(tr, QStringLiteral("select CODIGO, DESCRICAO from CONTAS where coalesce(TIPO, '') <> 'S' order by DESCRICAO"));
}

std::vector<TOpcaoLista> FormasDeRecebimento(db::Transacao& tr)
{
    // Null counts as allowed in all three columns: a form with TIPO, ATIVO and USACR unset is
    // listed.
    return Ler(tr, QStringLiteral("select CODIGO, DESCRICAO from FORMA_PAGAMENTO where coalesce(TIPO, '') not in ('F', 'N') "
                                  "and coalesce(ATIVO, 'S') in ('S', '') and coalesce(USACR, '') <> 'N' order by DESCRICAO"));
}

std::vector<TOpcaoLista> ClientesDoTitulo(db::Transacao& tr)
{
    // Joining text with null yields null, so both parts are coalesced; a customer without CNPJ
    // shows as "MARIA |".
    return Ler(tr, QStringLiteral("select CODIGO, trim(coalesce(RAZAO, '')) || ' | ' || trim(coalesce(CNPJ, '')) from PESSOA "
                                  "where CLI = 'S' order by RAZAO"));
}

std::vector<TOpcaoLista> ClientesDoHistorico(db::Transacao& tr)
{
    // The pattern matches any text but not null, so customers with a null RAZAO stay out.
    return Ler(tr, QStringLiteral("select CODIGO, RAZAO from PESSOA where RAZAO like '%' and CLI = 'S' order by RAZAO"),
               QStringLiteral("<todos os clientes>"));
}

// Sorts by the text shown, so a person listed under FANTASIA falls into place by that name.
std::vector<TOpcaoLista> ClientesDoConsReceber(db::Transacao& tr)
{
    // The trade name stands in for an empty company name; the document follows when there is one.
    return Ler(tr,
               QStringLiteral("select CODIGO, trim(coalesce(nullif(trim(RAZAO), ''), FANTASIA, '')) || "
                              "case when coalesce(trim(CNPJ), '') <> '' then ' | ' || trim(CNPJ) else '' end as NOME "
                              "from PESSOA where CODIGO >= 0 and (CLI = 'S' or PARC = 'S' or ADM = 'S') order by 2"),
               QStringLiteral(" <todos os clientes>"));
}

std::vector<TOpcaoLista> VendedoresDoHistorico(db::Transacao& tr)
{
    return Ler(tr, QStringLiteral("select CODIGO, NOME from VENDEDORES order by NOME"), QStringLiteral("<Todos os vendedores>"));
}

std::vector<TOpcaoLista> FornecedoresDoHistorico(db::Transacao& tr)
{
    return Ler(tr, QStringLiteral("select CODIGO, RAZAO from PESSOA where RAZAO like '%' and FORN = 'S' order by RAZAO"),
               QStringLiteral("<todos os fornecedores>"));
}

} // namespace kalvo
