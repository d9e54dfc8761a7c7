/*
 * Reads where the value sits in a company's scale labels and cuts the label's leading characters
 * by that position. The overload without arguments looks in a map by company first; on a miss it
 * makes sure the read transaction is started, queries through the overload that takes a
 * transaction, and keeps the result. A company without a row has its defaults kept in the same
 * way.
 */
#include "sale/uLayoutValorBalanca.h"

#include "data/module/uDados.h"
#include "platform/db/Consulta.h"
#include "platform/db/Valor.h"

#include <map>

namespace kalvo {

namespace {
int PositivoOu(const db::Valor& v, int padrao)
{
    if (v.nulo())
        return padrao;
    const qint64 n = v.comoInteiro();
    return n > 0 ? int(n) : padrao;
}
} // namespace

TLayoutValorBalanca LayoutValorBalanca(const db::Valor& posicao, const db::Valor& tamanho)
{
    TLayoutValorBalanca l;
    l.Posicao = PositivoOu(posicao, l.Posicao);
    l.Tamanho = PositivoOu(tamanho, l.Tamanho);
    return l;
}

TPrefixosEtiqueta PrefixosDaEtiqueta(const QString& etiqueta, const TLayoutValorBalanca& layout)
{
    // Posicao counts from 1, so Posicao - 1 characters come before the value. The default 8 gives
    // c = 7, and PBC then equals PB7; a Posicao of 2 gives 1, which is out of range and becomes 6.
    int c = layout.Posicao - 1;
    if (c < 2 || c > 12)
        c = 6;
    return {etiqueta.left(6), etiqueta.left(7), etiqueta.left(c)};
}

TLayoutValorBalanca LerLayoutValorBalanca(db::Transacao& transacao, int empresa)
{
    db::Consulta q(
        transacao,
        QStringLiteral("select BAL_POS_VALOR, BAL_TAM_VALOR from VENDAS_PARAMETROS where EMPRESA = :EMPRESA"));
    q.param(QStringLiteral("EMPRESA"), empresa);
    q.executar();
    if (q.vazia())
        return {};
    return LayoutValorBalanca(q.campo(0), q.campo(1));
}

TLayoutValorBalanca LerLayoutValorBalanca()
{
    // The settings are read when the program starts, as the rest of the till's configuration.
    static std::map<int, TLayoutValorBalanca> lidos;
    const int empresa = Dados->idEmpresa;
    if (const auto achou = lidos.find(empresa); achou != lidos.end())
        return achou->second;
    Dados->GarantirTransacaoLeitura();
    const TLayoutValorBalanca l = LerLayoutValorBalanca(Dados->TransacaoLeitura(), empresa);
    lidos.emplace(empresa, l);
    return l;
}

} // namespace kalvo
