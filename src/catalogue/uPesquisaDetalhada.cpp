#include "catalogue/uPesquisaDetalhada.h"

#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/Consulta.h"

#include <limits>

namespace kalvo {

namespace {

// A blank criterion switches its condition off through its flag, so one statement serves every
// combination. The patterns are cast wide: a long text then finds nothing instead of failing.
// Ordered by the description alone, so the engine walks its index and stops at the page's last
// row instead of sorting every match; equal descriptions keep the index's order page to page.
const char* const kSql =
    "select p.CODIGO, p.CODBARRA, p.DESCRICAO, p.REFERENCIA, p.PR_VENDA, p.QTD_ATUAL, m.DESCRICAO as MARCA "
    "from PRODUTO p left join MARCA m on m.CODIGO = p.FK_MARCA "
    "where p.ATIVO = 'S' "
    "and (:CHECA = 0 or p.QTD_ATUAL > 0) "
    "and (:USA_COD = 0 or p.CODIGO = :COD) "
    "and (:USA_DES = 0 or p.DESCRICAO like cast(:DES as varchar(400))) "
    "and (:USA_REF = 0 or p.REFERENCIA like cast(:REF as varchar(400))) "
    "and (:USA_LOC = 0 or p.LOCALIZACAO like cast(:LOC as varchar(400))) "
    "and (:USA_MAR = 0 or m.DESCRICAO like cast(:MAR as varchar(400))) "
    "and (:USA_BAR = 0 or p.CODBARRA = cast(:BAR as varchar(400))) "
    "order by p.DESCRICAO "
    "rows :DE to :ATE";

constexpr int kTextoMaximo = 398; // the cast's width less the two wildcards

bool Usa(const QString& texto) { return !texto.trimmed().isEmpty(); }

} // namespace

TChavesPesquisa ChavesDaEmpresa()
{
    TChavesPesquisa c;
    if (!Dados)
        return c;
    auto& e = Dados->qryEmpresa();
    if (!e.ativo() || e.vazio())
        return c;
    c.porParte = e.campo(QStringLiteral("PESQUISA_POR_PARTE")).comoTexto() == QLatin1String("S");
    c.checaEstoque = e.campo(QStringLiteral("CHECA_ESTOQUE_FISCAL")).comoTexto() != QLatin1String("N");
    return c;
}

QString PadraoDoTexto(const QString& texto, bool porParte)
{
    return (porParte ? QStringLiteral("%") : QString()) + texto + u'%';
}

struct TPesquisaDetalhada::Impl {
    db::Transacao& transacao;
    std::unique_ptr<db::Consulta> consulta;
};

TPesquisaDetalhada::TPesquisaDetalhada(db::Transacao& transacao) : d(std::make_unique<Impl>(Impl{transacao, nullptr})) {}
TPesquisaDetalhada::~TPesquisaDetalhada() = default;

std::vector<TLinhaPesquisa> TPesquisaDetalhada::Pesquisar(const TCriteriosPesquisa& c, const TChavesPesquisa& chaves,
                                                          int primeira, int quantas)
{
    qint64 codigo = 0;
    if (Usa(c.codigo)) {
        bool ok = false;
        codigo = c.codigo.trimmed().toLongLong(&ok);
        // CODIGO is a 32-bit column: a number beyond it matches no product either.
        if (!ok || codigo < std::numeric_limits<qint32>::min() || codigo > std::numeric_limits<qint32>::max())
            return {};
    }
    for (const QString* t : {&c.descricao, &c.referencia, &c.localizacao, &c.marca, &c.barra})
        if (t->size() > kTextoMaximo)
            return {};

    if (!d->consulta)
        d->consulta = std::make_unique<db::Consulta>(d->transacao, QString::fromLatin1(kSql));
    db::Consulta& q = *d->consulta;
    const auto texto = [&](const char* usa, const char* valor, const QString& t, bool padrao) {
        q.param(QLatin1String(usa), Usa(t) ? 1 : 0);
        q.param(QLatin1String(valor), Usa(t) ? (padrao ? PadraoDoTexto(t, chaves.porParte) : t) : QString());
    };
    q.param(QStringLiteral("CHECA"), chaves.checaEstoque ? 1 : 0);
    q.param(QStringLiteral("USA_COD"), Usa(c.codigo) ? 1 : 0);
    q.param(QStringLiteral("COD"), codigo);
    texto("USA_DES", "DES", c.descricao, true);
    texto("USA_REF", "REF", c.referencia, true);
    texto("USA_LOC", "LOC", c.localizacao, true);
    texto("USA_MAR", "MAR", c.marca, true);
    texto("USA_BAR", "BAR", c.barra, false);
    const qint64 de = qMax(0, primeira) + 1;
    q.param(QStringLiteral("DE"), de);
    q.param(QStringLiteral("ATE"), quantas > 0 ? de + quantas - 1 : std::numeric_limits<qint32>::max());
    q.executar();

    std::vector<TLinhaPesquisa> linhas;
    linhas.reserve(std::size_t(q.quantidadeDeLinhas()));
    for (int i = 0; i < q.quantidadeDeLinhas(); ++i) {
        const auto& l = q.linha(i);
        linhas.push_back({l[0].comoInteiro(), l[1].comoTexto(), l[2].comoTexto(), l[3].comoTexto(), l[4].comoMoeda(),
                          l[5].comoReal(), l[6].comoTexto()});
    }
    return linhas;
}

} // namespace kalvo
