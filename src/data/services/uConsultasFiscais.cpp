// Whether a sale is locked by its NFC-e, and the small fiscal lookups of the screens.

#include "data/services/uConsultasFiscais.h"

#include "base/Excecoes.h"
#include "data/services/uConjuntosDados.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QDate>
#include <QHash>

namespace kalvo {

namespace {

// The NFC-e rows that lock a sale, most recent first: a number, and a situation in which the
// document no longer follows the sale.
const QString kDaTrava = QStringLiteral(
    "from NFCE_MASTER where FK_VENDA = :VENDA and coalesce(NUMERO, 0) > 0 and SITUACAO not in ('G', 'O', 'R') "
    "order by CODIGO desc");
// Built from kDaTrava when the program loads, so kDaTrava must stay above it. A row whose SITUACAO
// is null fails the "not in" test and does not lock the sale.
const QString kSqlTrava = QStringLiteral("select CODIGO, NUMERO, SERIE, SITUACAO ") + kDaTrava;

// Destination columns of TABELA_ICMS by state: the only names the lookup reads.
const QHash<QString, QString>& ColunasIcms()
{
    static const QHash<QString, QString> c = [] {
        QHash<QString, QString> h;
        for (const char* uf : {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                               "PB", "PE", "PR", "RJ", "RO", "RN", "RR", "RS", "SC", "SE", "SP"})
            h.insert(QString::fromLatin1(uf), QString::fromLatin1(uf));
        // PI and TO have underscored column names, and both spellings are keys, so a caller that
        // already holds the column name gets it back: "PI" and "P_I" both give "P_I".
        h.insert(QStringLiteral("PI"), QStringLiteral("P_I"));
        h.insert(QStringLiteral("P_I"), QStringLiteral("P_I"));
        h.insert(QStringLiteral("TO"), QStringLiteral("T_O"));
        h.insert(QStringLiteral("T_O"), QStringLiteral("T_O"));
        return h;
    }();
    return c;
}

} // namespace

// Runs on the module's shared qryConsulta, so whatever a caller had open there is lost, and the
// dataset stays open on the lock rows afterwards. NFCeQueTravaVenda asks the same question with a
// query of its own.
bool TDados::checanfce(qint64 Codigo)
{
    try {
        auto& q = qryConsulta();
        q.fechar();
        q.definirSql(kSqlTrava);
        q.param(QStringLiteral("VENDA"), Codigo);
        q.abrir();
        return !q.vazio();
    } catch (const std::exception& e) {
        throw Exception(MensagemDe(e));
    }
}

bool TDados::NFCeQueTravaVenda(qint64 aVenda, int& aNumero, QString& aSerie, QString& aSituacao)
{
    // Cleared before the query, so a false return leaves 0 and blanks instead of the caller's
    // earlier values.
    aNumero = 0;
    aSerie.clear();
    aSituacao.clear();
    db::Consulta q(Transacao(), kSqlTrava);
    q.param(QStringLiteral("VENDA"), aVenda);
    q.executar();
    if (q.vazia())
        return false;
    // The first row is the newest lock, because kDaTrava orders by CODIGO descending.
    aNumero = int(q.campo(QStringLiteral("NUMERO")).comoInteiro());
    aSerie = q.campo(QStringLiteral("SERIE")).comoTexto().trimmed();
    aSituacao = q.campo(QStringLiteral("SITUACAO")).comoTexto().trimmed();
    return true;
}

QString DescricaoSituacaoNFCe(const QString& situacao)
{
    static const QHash<QString, QString> palavras{
        {QStringLiteral("T"), QStringLiteral("autorizada")},   {QStringLiteral("C"), QStringLiteral("cancelada")},
        {QStringLiteral("I"), QStringLiteral("inutilizada")},  {QStringLiteral("X"), QStringLiteral("denegada")},
        {QStringLiteral("D"), QStringLiteral("em duplicidade na Sefaz")},
    };
    // The letter is matched as it comes, without trimming or case folding: "T" gives "autorizada",
    // while "t" falls through to "na situação t".
    const auto it = palavras.constFind(situacao);
    return it != palavras.constEnd() ? *it : QStringLiteral("na situação ") + situacao;
}

QString SubconsultaDaNFCeQueTrava()
{
    // "first 1" keeps the subquery scalar when a sale has several locking rows, and the
    // parentheses let it stand directly in a select list.
    return QStringLiteral("(select first 1 NUMERO ") + kDaTrava + QLatin1Char(')');
}

QString ColunaIcmsDaUF(const QString& uf)
{
    return ColunasIcms().value(uf.trimmed().toUpper());
}

// The kalvo:: prefix is needed: without it the name would resolve to this member and the call
// would recurse.
QString TDados::DescricaoSituacaoNFCe(const QString& aSituacao) { return kalvo::DescricaoSituacaoNFCe(aSituacao); }

double TDados::BuscaIcms(const QString& tipo, const QString& UFOrigem, const QString& UFDestino)
{
    (void)tipo;
    // Resolved before the dataset is touched, so an unknown state throws and leaves qryBuscaIcms
    // as it was. For origin "SP" and destination "to", the value comes from column T_O of the SP
    // row; with no row for the origin the rate is 0.
    const QString coluna = ColunaIcmsDaUF(UFDestino);
    if (coluna.isEmpty())
        throw Exception(QStringLiteral("qryBuscaIcms: Field '%1' not found").arg(UFDestino));
    auto& q = Conjuntos().qryBuscaIcms;
    q.fechar();
    q.param(QStringLiteral("ORIGEM"), UFOrigem);
    q.abrir();
    if (q.vazio())
        return 0;
    return q.campo(coluna).comoReal();
}

int TDados::BuscaCodigoIbge(const QString& cidade, const QString& uf)
{
    db::Consulta exata(Transacao(), QStringLiteral("select CODIGO from CIDADE where DESCRICAO = :CIDADE and UF = :UF"));
    exata.param(QStringLiteral("CIDADE"), cidade);
    exata.param(QStringLiteral("UF"), uf);
    exata.executar();
    if (!exata.vazia())
        return int(exata.campo(0).comoInteiro());
    // Second try, reading the state's cities and comparing them trimmed and without regard to
    // case, so " belém " finds "BELÉM". Accents still count: "Belem" does not match. Nothing found
    // gives 0.
    db::Consulta todas(Transacao(), QStringLiteral("select CODIGO, DESCRICAO from CIDADE where UF = :UF"));
    todas.param(QStringLiteral("UF"), uf);
    todas.executar();
    const QString procurada = cidade.trimmed();
    for (; !todas.eof(); todas.proximo())
        if (todas.campo(1).comoTexto().trimmed().compare(procurada, Qt::CaseInsensitive) == 0)
            return int(todas.campo(0).comoInteiro());
    return 0;
}

bool TDados::VinculacaoPagObrigatoriaCE()
{
    db::Consulta q(Transacao(), QStringLiteral(
        "select first 1 UF, CRT, OBRIG_VINC_PAG, DT_VIGENCIA_VINC_PAG from EMPRESA order by CODIGO"));
    q.executar();
    if (q.vazia())
        return false;
    if (q.campo(0).comoTexto().trimmed() != QLatin1String("CE") || q.campo(1).comoInteiro() == 4
        || q.campo(2).comoTexto().trimmed() != QLatin1String("S"))
        return false;
    // A null date becomes an invalid QDate, which the next test takes as an obligation already in
    // force.
    const QDate inicio = q.campo(3).nulo() ? QDate() : q.campo(3).comoData();
    // A date at or before the zero of the old date type counts as not set.
    if (!inicio.isValid() || inicio <= QDate(1899, 12, 30))
        return true;
    // The start day itself counts as in force.
    return QDate::currentDate() >= inicio;
}

int TDados::buscafpg(const QString& tipo)
{
    db::Consulta q(Transacao(), QStringLiteral("select first 1 CODIGO from FORMA_PAGAMENTO where TIPO = :TIPO"));
    q.param(QStringLiteral("TIPO"), tipo);
    q.executar();
    return q.vazia() ? 0 : int(q.campo(0).comoInteiro());
}

} // namespace kalvo
