/*
 * Keeps the three sources a sale can be imported from as one table of queries, texts and keys, and
 * fills the list and its footer for the source it is given. The same filter goes to AtualizarLista
 * and AtualizarContagem, and both bind it through Filtrar. A list query and its count query must
 * therefore keep the same conditions, or the footer would disagree with the rows. StatusDaVenda
 * stands apart and works only on the values passed to it.
 */
#include "checkout/uListaImportacao.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <algorithm>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");

// The code is compared as text so that 12 also lists 120 and 1234; the period's end is the
// day after, so that both ends are included whatever the column holds. The sale's first NFC-e
// is sorted by "CODIGO + 0": ordered by the key itself the engine walks the whole key index
// for every listed sale instead of reading the sale's few rows by FK_VENDA.
const char* const kSqlPedidos =
    "select v.CODIGO, p.RAZAO as CLIENTE, substring(v.OBSERVACOES from 1 for 180) as OBSERVACOES, v.DATA_EMISSAO, "
    "v.TOTAL, v.SITUACAO, (select first 1 n.NUMERO from NFCE_MASTER n where n.FK_VENDA = v.CODIGO and "
    "n.SITUACAO not in ('G', 'O') order by n.CODIGO + 0) as NUMERO_NFCE "
    "from VENDAS_MASTER v left join PESSOA p on p.CODIGO = v.ID_CLIENTE "
    "where cast(v.CODIGO as varchar(18)) like :NUMERO and v.DATA_EMISSAO >= :DE and v.DATA_EMISSAO < :ATE "
    "and v.TOTAL > 0 order by v.CODIGO desc";
// Repeats the conditions of kSqlPedidos. The customer join can be left out because a left join
// drops no sale, and the coalesce gives 0 instead of null when nothing matches.
const char* const kContaPedidos =
    "select count(*), coalesce(sum(v.TOTAL), 0) from VENDAS_MASTER v "
    "where cast(v.CODIGO as varchar(18)) like :NUMERO and v.DATA_EMISSAO >= :DE and v.DATA_EMISSAO < :ATE "
    "and v.TOTAL > 0";
const char* const kSqlOrcamentos =
    "select o.CODIGO, p.RAZAO as CLIENTE, o.DATA, o.TOTAL from ORCAMENTO o left join PESSOA p on p.CODIGO = o.FK_CLIENTE "
    "where o.SITUACAO = 'F' and cast(o.CODIGO as varchar(18)) like :NUMERO and o.DATA >= :DE and o.DATA < :ATE "
    "order by o.CODIGO";
const char* const kContaOrcamentos =
    "select count(*), coalesce(sum(o.TOTAL), 0) from ORCAMENTO o "
    "where o.SITUACAO = 'F' and cast(o.CODIGO as varchar(18)) like :NUMERO and o.DATA >= :DE and o.DATA < :ATE";
// Sorted by date and then by code, while the other two lists sort by code alone. The left joins
// keep a pre-sale whose customer or seller isn't found.
const char* const kSqlPreVendas =
    "select pv.CODIGO, c.RAZAO as CLIENTE, vd.NOME as VENDEDOR, pv.DATA, pv.TOTAL from PRE_VENDA_MASTER pv "
    "left join PESSOA c on c.CODIGO = pv.FK_CLIENTE left join VENDEDORES vd on vd.CODIGO = pv.FK_VENDEDOR "
    "where pv.SITUACAO = 'F' and cast(pv.CODIGO as varchar(18)) like :NUMERO and pv.DATA >= :DE and pv.DATA < :ATE "
    "order by pv.DATA, pv.CODIGO";
const char* const kContaPreVendas =
    "select count(*), coalesce(sum(pv.TOTAL), 0) from PRE_VENDA_MASTER pv "
    "where pv.SITUACAO = 'F' and cast(pv.CODIGO as varchar(18)) like :NUMERO and pv.DATA >= :DE and pv.DATA < :ATE";

constexpr int kF2 = 0x01000031, kF3 = 0x01000032, kF6 = 0x01000035;

// A template because the list runs on db::ConsultaDados and the count on db::Consulta. Every query
// in the table must use these three parameter names.
template <class Q>
void Filtrar(Q& q, const TFiltroImportacao& f)
{
    // An empty number becomes "%" and matches every code, and "12 " becomes "12%". With ate at 31
    // January the bound is 1 February, compared with <, so a sale at 18:30 on the 31st is still
    // included.
    q.param(QStringLiteral("NUMERO"), f.numero.trimmed() + QStringLiteral("%"))
        .param(QStringLiteral("DE"), f.de)
        .param(QStringLiteral("ATE"), f.ate.addDays(1));
}

} // namespace

const std::vector<TDadosDaFonte>& FontesDeImportacao()
{
    // The rows must follow the order of TFonteImportacao, because DadosDaFonte uses the enum value
    // as the position. The second value is only the page index for the log: the pre-sale has 4
    // there but sits at position 2. Being static, the table outlives the references handed out.
    static const std::vector<TDadosDaFonte> fontes = {
        {TFonteImportacao::Pedido, 0, QStringLiteral("Pedido de venda"), QStringLiteral("Importar pedido de venda"),
         QStringLiteral("Vendas do período que podem voltar para o caixa. O selo diz em que pé cada uma está."),
         QStringLiteral("F2 · Importar pedido"), kF2, QStringLiteral("pedido"), QStringLiteral("pedidos"), kSqlPedidos,
         kContaPedidos, {{QStringLiteral("CLIENTE"), 60}, {QStringLiteral("OBSERVACOES"), 40}},
         {{QStringLiteral("CODIGO"), QStringLiteral("Número")}, {QStringLiteral("CLIENTE"), QStringLiteral("Cliente")},
          {QStringLiteral("OBSERVACOES"), QStringLiteral("Observações")}, {QStringLiteral("DATA_EMISSAO"), QStringLiteral("Data")},
          {QStringLiteral("TOTAL"), QStringLiteral("Total")}, {QStringLiteral("SITUACAO"), QStringLiteral("Status")}}},
        {TFonteImportacao::Orcamento, 1, QStringLiteral("Orçamento"), QStringLiteral("Importar orçamento"),
         QStringLiteral("Só aparecem orçamentos FECHADOS no período. O que for importado vira a venda deste caixa."),
         QStringLiteral("F3 · Importar orçamento"), kF3, QStringLiteral("orçamento"), QStringLiteral("orçamentos"),
         kSqlOrcamentos, kContaOrcamentos, {{QStringLiteral("CLIENTE"), 100}},
         {{QStringLiteral("CODIGO"), QStringLiteral("Número")}, {QStringLiteral("CLIENTE"), QStringLiteral("Cliente")},
          {QStringLiteral("DATA"), QStringLiteral("Data")}, {QStringLiteral("TOTAL"), QStringLiteral("Total")}}},
        {TFonteImportacao::PreVenda, 4, QStringLiteral("Pré-venda"), QStringLiteral("Importar pré-venda"),
         QStringLiteral("Só aparecem pré-vendas FECHADAS no período. A venda aberta no caixa precisa estar sem itens."),
         QStringLiteral("F6 · Importar pré-venda"), kF6, QStringLiteral("pré-venda"), QStringLiteral("pré-vendas"),
         kSqlPreVendas, kContaPreVendas, {{QStringLiteral("CLIENTE"), 55}, {QStringLiteral("VENDEDOR"), 45}},
         {{QStringLiteral("CODIGO"), QStringLiteral("Número")}, {QStringLiteral("CLIENTE"), QStringLiteral("Cliente")},
          {QStringLiteral("VENDEDOR"), QStringLiteral("Vendedor")}, {QStringLiteral("DATA"), QStringLiteral("Data")},
          {QStringLiteral("TOTAL"), QStringLiteral("Total")}}},
    };
    return fontes;
}

const TDadosDaFonte& DadosDaFonte(TFonteImportacao f)
{
    return FontesDeImportacao()[size_t(f)];
}

TStatusDaVenda StatusDaVenda(const QString& situacao, const QString& observacoes, qint64 numeroNFCe)
{
    struct Linha {
        const char* situacao;
        int condicao; // 0 none, 1 marked as held, 2 with an NFC-e number
        const char* texto;
        const char* cor;
    };
    // The first row that fits wins, so a row with a condition must stand before the plain row of
    // the same letter. F with NFC-e number 15 stops at NFCe EMITIDA; with 0 it fails that
    // condition and goes on to FINALIZADA.
    static const Linha tabela[] = {
        {"C", 0, "CANCELADA", "#DC3545"},   {"G", 1, "EM ESPERA", "#0D6EFD"}, {"G", 0, "GRAVADA", "#0D6EFD"},
        {"X", 1, "EM USO", "#B98900"},      {"X", 0, "RESERVADA", "#6C757D"}, {"F", 2, "NFCe EMITIDA", "#9553DB"},
        {"F", 0, "FINALIZADA", "#198754"},
    };
    const QString s = situacao.trimmed();
    // Upper-cased first, so the mark is found in any letter case and anywhere in the text. It
    // changes the result only for G and X.
    const bool espera = observacoes.toUpper().contains(QStringLiteral("ESPERA KALVO"));
    for (const Linha& l : tabela) {
        if (s != QLatin1String(l.situacao))
            continue;
        if ((l.condicao == 1 && !espera) || (l.condicao == 2 && numeroNFCe <= 0))
            continue;
        return {QString::fromUtf8(l.texto), QString::fromLatin1(l.cor)};
    }
    // A SITUACAO that is not in the table gives empty texts, so the sale shows no badge.
    return {};
}

QString TextoDaContagem(qint64 quantidade, const TDadosDaFonte& f)
{
    if (quantidade == 1)
        return QStringLiteral("1 ") + f.tipo + QStringLiteral(" na lista");
    return FormatarInteiro(quantidade) + QStringLiteral(" ") + f.tipoPlural + QStringLiteral(" na lista");
}

QString TextoDoTotalDaLista(Currency total)
{
    return QStringLiteral("R$ ") + FormatarNumero(total, 2);
}

void AtualizarLista(db::ConsultaDados& q, const TDadosDaFonte& f, const TFiltroImportacao& filtro)
{
    LogPasso(kArea, QStringLiteral("consultando a lista de importacao"), QStringLiteral("pagina %1").arg(f.indice));
    q.definirSql(QString::fromLatin1(f.sqlLista));
    Filtrar(q, filtro);
    q.abrir();
    // Works on the fields of the opened query, so it must come after abrir. NUMERO_NFCE has no
    // title on the sales page and is hidden, but its value can still be read for the status.
    for (int c = 0; c < q.quantidadeDeCampos(); ++c) {
        db::Campo& campo = q.campo(c);
        const auto t = std::find_if(f.titulos.cbegin(), f.titulos.cend(),
                                    [&](const auto& par) { return campo.nome().compare(par.first, Qt::CaseInsensitive) == 0; });
        campo.definirVisivel(t != f.titulos.cend());
        if (t != f.titulos.cend())
            campo.definirTitulo(t->second);
    }
}

TRotulosDaContagem AtualizarContagem(db::Transacao& tr, const TDadosDaFonte& f, const TFiltroImportacao& filtro)
{
    // A failed count is caught here, so it does not reach the caller as an exception. An aggregate
    // without group by returns one row even when nothing matches, which is why the fields are read
    // without checking for the end.
    try {
        db::Consulta c(tr, QString::fromLatin1(f.sqlContagem));
        Filtrar(c, filtro);
        c.executar();
        return {TextoDaContagem(c.campo(0).comoInteiro(), f), TextoDoTotalDaLista(c.campo(1).comoMoeda())};
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("contagem da lista de importacao"), MensagemDaExcecao(e));
        return {};
    }
}

} // namespace kalvo
