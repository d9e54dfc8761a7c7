/*
 * Finds the till's products by code, barcode, packaging, scale label or description, and gives
 * access to the rows found. One SELECT text carries a marker that each lookup replaces with its
 * own filter; the statements are kept by their text and the rows of the latest load are held in
 * memory. The SELECT text and the sale must be set before a lookup, since the columns and the
 * company come from them. Campo, RegrasDoProduto and PrecoVirtual read the held rows, so their
 * answers change with the next load. Pictures have a cache of their own, outside those rows.
 */
#include "sale/uPesquisaProduto.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "data/services/uServicosDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/Valor.h"
#include "sale/uEntradaDaVenda.h"
#include "sale/uLayoutValorBalanca.h"
#include "sale/uPrecoVenda.h"

#include <QHash>
#include <map>
#include <vector>

namespace kalvo {

namespace {

// A lookup's filter takes the place of this marker. Left as it is, it is just an SQL comment and
// the text runs without that filter.
const QString kMarcador = QStringLiteral("/*where*/");
// Searched for literally in the SELECT text, both to tell that one was set and to find where a
// column can be added, so its capitals and spacing matter.
const QString kDeProduto = QStringLiteral(" FROM PRODUTO PRO");
const QString kCodigo = QStringLiteral("CODIGO");
const QString kEmpresa = QStringLiteral("EMP");

const QString kFiltroCodigo = QStringLiteral(" AND (PRO.CODIGO = :CODIGO) ");
const QString kFiltroBarra = QStringLiteral(" AND (PRO.CODBARRA = :BARRA) ");

// The product of the active packaging with the auxiliary code :AUXILIAR, as
// BuscarEmbalagemPorAuxiliar finds it (its first row, with a quantity).
const QString kProdutoDaEmbalagem = QStringLiteral(
    "(select first 1 case when e.quantidade > 0 then e.fk_codpro end from embalagem e "
    "where upper(trim(e.auxiliar)) = :AUXILIAR and coalesce(e.ativo, 'S') = 'S')");

constexpr int kMaxAuxiliar = 16;
// The first length refused as a barcode: 20 characters still go to the database, 21 do not.
constexpr int kMinBarraDemais = 21;
constexpr int kMaxPrevia = 19;
constexpr int kMaxFotos = 30;

QString SimNao(bool v)
{
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

// The trail of each lookup in the till's log.
void Passo(const QString& texto)
{
    LogPasso(QStringLiteral("Kalvo"), texto);
}

// Works on a copy, since replace changes the string it is called on and vSql must keep its marker
// for the next lookup.
QString ComFiltro(const QString& vSql, const QString& filtro)
{
    QString s = vSql;
    return s.replace(kMarcador, filtro);
}

} // namespace

// Only "N" adds the condition on QTD_ATUAL; another value, or a blank, also brings products
// without stock. FOTO is selected as a NULL blob, so the column exists while pictures are read one
// at a time by FotoDoProduto.
QString GeraSqlProduto(const QString& checaEstoqueFiscal)
{
    const QString where = checaEstoqueFiscal.trimmed() == u"N"
        ? QStringLiteral(" WHERE (PRO.EMPRESA=:EMP) and (PRO.QTD_ATUAL>0) AND (PRO.ATIVO='S') /*where*/")
        : QStringLiteral(" WHERE (PRO.EMPRESA=:EMP) AND (PRO.ATIVO='S') /*where*/");
    return QStringLiteral(
               " SELECT PRO.CODIGO, PRO.DESCRICAO, PRO.CFOP, PRO.CODBARRA, PRO.NCM, PRO.REFERENCIA, "
               " PRO.PR_VENDA, PRO.PRECO_ATACADO, PRO.QTD_ATACADO, PRO.QTD_ATUAL, PRO.QTD_FISCAL, PRO.PR_CUSTO, "
               " PRO.UNIDADE, PRO.EFISCAL, PRO.E_MEDIO, PRO.LOCALIZACAO, PRO.PRODUTO_PESADO, "
               " PRO.PRECO_PROMO_VAREJO, PRO.PRECO_PROMO_ATACADO, PRO.PRECO_VARIAVEL, PRO.DESCONTO, "
               " PRO.INICIO_PROMOCAO, PRO.FIM_PROMOCAO, PRO.SERVICO, PRO.REMEDIO, PRO.GRADE, PRO.SERIAL, "
               " PRO.PREFIXO_BALANCA")
        + QStringLiteral(", CAST(NULL AS BLOB) AS FOTO ") + kDeProduto + where;
}

QString SqlDaBuscaPorDescricao(const QString& vSql)
{
    // STARTING WITH the text before the first wildcard changes no answer of the LIKE and lets the
    // engine walk the description index instead of every product of the company.
    QString s = ComFiltro(vSql, QStringLiteral(" AND (PRO.DESCRICAO LIKE :DESCRICAO) "
                                               "AND (PRO.DESCRICAO STARTING WITH :INICIO) ORDER BY DESCRICAO"));
    const QString select = QStringLiteral("SELECT PRO.CODIGO");
    // The row cap hangs on finding this opening text. A SELECT given to DefinirSqlProduto that
    // starts otherwise runs without the limit of 50.
    const qsizetype p = s.indexOf(select, 0, Qt::CaseInsensitive);
    if (p >= 0)
        s.replace(p, select.size(), QStringLiteral("SELECT FIRST 50 PRO.CODIGO"));
    return s;
}

QString TextoDaBuscaPorDescricao(const QString& descricao, const QString& pesquisaPorParte)
{
    // Descriptions are stored in capitals and LIKE tells the cases apart: the typed text is
    // compared in capitals, as the detailed search (F4) does.
    const QString d = descricao.toUpper();
    if (pesquisaPorParte.trimmed() == u"S")
        return u'%' + d + u'%';
    return d + u'%';
}

// "ARROZ%" gives "ARROZ" and "A_C%" gives "A". "%ARROZ%" gives an empty start, which STARTING WITH
// accepts for any description, so a search by part is narrowed by the LIKE alone.
QString InicioFixoDaBusca(const QString& padrao)
{
    qsizetype fim = 0;
    while (fim < padrao.size() && padrao.at(fim) != u'%' && padrao.at(fim) != u'_')
        ++fim;
    return padrao.left(fim);
}

// Writes the pair the way an operator would type it: product 45 with quantity 12 becomes "12*45".
// Zero or a negative quantity gives the bare code, and decimals past the third are lost.
QString MontarEntradaComQuantidade(int produto, double quantidade)
{
    if (quantidade <= 0)
        return QString::number(produto);
    return FormatFloatBR(QStringLiteral("0.###"), quantidade) + u'*' + QString::number(produto);
}

// `entrada` supplies the first character and must have no '*'; `busca` supplies the length. With
// prefix "2", the 13 characters of "2001234005678" pass and a 12-character code does not. A blank
// prefix turns the test off.
bool EhEtiquetaDaBalanca(const QString& busca, const QString& entrada, const QString& prefixoBalanca)
{
    const QString prefixo = prefixoBalanca.trimmed();
    return !entrada.contains(u'*') && !prefixo.isEmpty() && !entrada.isEmpty() && entrada.at(0) == prefixo.at(0) &&
           busca.trimmed().size() > 12;
}

// The columns to try, in order. "123" is tried as a code only, and 4 to 8 digits as a code and
// then as a barcode. From 9 digits up to the limit, or with a character that is not a digit, only
// the barcode is tried.
QStringList CamposDaPrevia(const QString& codigo)
{
    const QString c = codigo.trimmed();
    if (c.isEmpty() || c.size() > kMaxPrevia)
        return {};
    if (EhSoNumero(c) && c.size() < 9) {
        if (c.size() > 3)
            return {QStringLiteral("CODIGO"), QStringLiteral("CODBARRA")};
        return {QStringLiteral("CODIGO")};
    }
    return {QStringLiteral("CODBARRA")};
}

// Holds the prepared statements, the rows of the latest load and the caches that outlive a single
// lookup.
struct TPesquisaProduto::Impl {
    explicit Impl(db::Transacao& t) : leitura(t) {}

    // Kept by reference: the transaction must outlive this object and its statements.
    db::Transacao& leitura;
    QString vSql;
    TVendaDaPesquisa venda;
    // Statements by text: each is prepared once and run again with new values.
    std::map<QString, std::unique_ptr<db::Consulta>> consultas;
    QString sqlPelaBarra; // carregarPelaBarraOuEmbalagem's text, made once from vSql
    std::vector<std::vector<db::Valor>> linhas;
    // Column name to position, shared by the product statements because they select the same
    // columns in the same order.
    QHash<QString, int> colunas;
    // Scale layout by company, read at its first label and then kept, so a later change of the
    // settings does not show in this object.
    std::map<int, TLayoutValorBalanca> layouts;
    std::map<int, QByteArray> fotos;
    qint64 vendaDasFotos = 0;

    // The returned reference stays good while other statements are added, because each one lives
    // behind its own pointer; DefinirSqlProduto destroys them all.
    db::Consulta& consulta(const QString& sql)
    {
        auto& q = consultas[sql];
        if (!q)
            q = std::make_unique<db::Consulta>(leitura, sql);
        return *q;
    }

    enum class PelaBarra { NaoCabe, Nada, Barra, Embalagem };
    // A scanned code in one statement instead of two: the packaging's product first, as the
    // packaging and then the barcode lookups would find it, else the product with that barcode;
    // EMB_PRODUTO (the last column) tells which. NaoCabe where either lookup would not run.
    PelaBarra carregarPelaBarraOuEmbalagem(const QString& t)
    {
        const qsizetype de = vSql.indexOf(kDeProduto);
        // A code must fit both lookups' limits, which in effect means 16 characters. One of 17 to
        // 20 gives NaoCabe, and the caller then tries it as a barcode on its own.
        if (de < 0 || !vSql.contains(kMarcador) || t.isEmpty() || t.size() > kMaxAuxiliar || t.size() >= kMinBarraDemais)
            return PelaBarra::NaoCabe;
        if (sqlPelaBarra.isEmpty()) {
            QString sql = vSql;
            // Inserted just before FROM so that it becomes the last column: the reading below
            // finds it by position, and the other columns keep theirs.
            sql.insert(de, QStringLiteral(", ") + kProdutoDaEmbalagem + QStringLiteral(" EMB_PRODUTO"));
            // The packaging's product must sort first, since only the first row is examined.
            // Without a packaging the subselect is null, the CASE gives 1 for each row and the
            // barcode matches remain.
            sqlPelaBarra = ComFiltro(sql, QStringLiteral(" AND (PRO.CODBARRA = :BARRA OR PRO.CODIGO = %1) ORDER BY CASE "
                                                         "WHEN PRO.CODIGO = %1 THEN 0 ELSE 1 END, PRO.CODBARRA")
                                              .arg(kProdutoDaEmbalagem));
        }
        db::Consulta& q = consulta(sqlPelaBarra);
        q.param(kEmpresa, venda.Empresa).param(QStringLiteral("BARRA"), t).param(QStringLiteral("AUXILIAR"), t.toUpper());
        q.executar();
        if (q.vazia())
            return PelaBarra::Nada;
        const db::Valor& embalagem = q.campo(int(q.infoDosCampos().size()) - 1);
        // A packaging may point to a product that the SELECT leaves out, for example an inactive
        // one. The first row is then a barcode match whose code differs from EMB_PRODUTO, and the
        // answer is Barra.
        const bool pelaEmbalagem = !embalagem.nulo() && embalagem.comoInteiro() == q.campo(0).comoInteiro();
        tomar(q);
        return pelaEmbalagem ? PelaBarra::Embalagem : PelaBarra::Barra;
    }

    // The product rows become the result of that filter; a miss leaves them as they were, so the
    // load is its own probe: one statement whether it finds the product or not.
    bool carregar(const QString& filtro, const QString& parametro, const db::Valor& valor)
    {
        db::Consulta& q = consulta(ComFiltro(vSql, filtro));
        q.param(kEmpresa, venda.Empresa);
        if (!parametro.isEmpty())
            q.param(parametro, valor);
        q.executar();
        if (q.vazia())
            return false;
        tomar(q);
        return true;
    }
    void tomar(db::Consulta& q)
    {
        // Filled by the first load only. If that load lacked EMB_PRODUTO, a later one that has it
        // still fits, as the extra column comes after the mapped ones.
        if (colunas.isEmpty()) {
            const QStringList nomes = q.nomesDosCampos();
            for (int i = 0; i < nomes.size(); ++i)
                colunas.insert(nomes.at(i), i);
        }
        linhas = q.tomarLinhas();
    }
};

TPesquisaProduto::TPesquisaProduto(db::Transacao& leitura) : d(std::make_unique<Impl>(leitura)) {}
TPesquisaProduto::~TPesquisaProduto() = default;

void TPesquisaProduto::GeraSqlProduto(const QString& checaEstoqueFiscal)
{
    DefinirSqlProduto(kalvo::GeraSqlProduto(checaEstoqueFiscal));
}

// Drops whatever was derived from the old text: statements, barcode text, rows and column
// positions. Layouts and pictures do not depend on it and stay.
void TPesquisaProduto::DefinirSqlProduto(const QString& vSql)
{
    d->vSql = vSql;
    d->sqlPelaBarra.clear();
    d->consultas.clear();
    d->linhas.clear();
    d->colunas.clear();
}

const QString& TPesquisaProduto::vSql() const { return d->vSql; }
void TPesquisaProduto::DefinirVenda(const TVendaDaPesquisa& venda) { d->venda = venda; }
const TVendaDaPesquisa& TPesquisaProduto::Venda() const { return d->venda; }

bool TPesquisaProduto::Carregar(const QString& filtro, const QString& parametro, const db::Valor& valor)
{
    // Stops with a clear message when no product SELECT has been set, instead of sending an
    // unusable statement to the database.
    if (!d->vSql.contains(kDeProduto))
        throw Exception(QStringLiteral("A consulta de produtos do caixa nao foi montada (GeraSqlProduto)."));
    return d->carregar(filtro, parametro, valor);
}

bool TPesquisaProduto::CarregarProdutoPorCodigo(qint64 codigo)
{
    const db::Valor v = db::Valor::inteiro(codigo);
    const bool achou = Carregar(kFiltroCodigo + QStringLiteral("ORDER BY PRO.CODIGO"), kCodigo, v);
    Passo(QStringLiteral("CarregarProdutoPorCodigo codigo=%1 resultado=%2").arg(codigo).arg(SimNao(achou)));
    return achou;
}

bool TPesquisaProduto::CarregarProdutoPorCodigoBarras(const QString& texto)
{
    const QString barra = texto.trimmed();
    if (barra.size() >= kMinBarraDemais)
        return false;
    const db::Valor v = db::Valor::texto(barra);
    const bool achou = Carregar(kFiltroBarra + QStringLiteral("ORDER BY PRO.CODBARRA"), QStringLiteral("BARRA"), v);
    Passo(QStringLiteral("CarregarProdutoPorCodigoBarras barra=%1 resultado=%2").arg(barra, SimNao(achou)));
    return achou;
}

// The WHERE and the need for a quantity above zero repeat kProdutoDaEmbalagem. Keep the two alike:
// LocalizarProdutoPorEntrada expects both to point to the same product.
std::optional<TEmbalagemAchada> TPesquisaProduto::BuscarEmbalagemPorAuxiliar(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty() || t.size() > kMaxAuxiliar)
        return std::nullopt;
    db::Consulta& q = d->consulta(QStringLiteral(
        "select first 1 e.fk_codpro, e.quantidade, e.auxiliar, e.ean_tributavel, e.preco from embalagem e "
        "where upper(trim(e.auxiliar)) = :auxiliar and coalesce(e.ativo, 'S') = 'S'"));
    // The column is compared trimmed and in capitals, so the value has to arrive in the same form.
    q.param(QStringLiteral("auxiliar"), t.toUpper());
    q.executar();
    TEmbalagemAchada e;
    if (!q.vazia()) {
        e.Produto = int(q.campo(0).comoInteiro());
        e.Quantidade = q.campo(1).comoReal();
        e.Auxiliar = q.campo(2).comoTexto().trimmed();
        e.EANTributavel = q.campo(3).comoTexto().trimmed().compare(u"S", Qt::CaseInsensitive) == 0;
        e.Preco = q.campo(4).comoMoeda();
    }
    // A packaging with no product or no quantity counts as not found, though its values still go
    // to the log.
    const bool achou = e.Produto > 0 && e.Quantidade > 0;
    Passo(QStringLiteral("BuscarEmbalagemPorAuxiliar entrada=%1 resultado=%2 produto=%3 quantidade=%4 auxiliar=%5 "
                         "eantrib=%6 preco=%7")
              .arg(t, SimNao(achou))
              .arg(e.Produto)
              .arg(e.Quantidade, 0, 'f', 3)
              .arg(e.Auxiliar, SimNao(e.EANTributavel), e.Preco.ToStringPonto(3)));
    if (!achou)
        return std::nullopt;
    return e;
}

// `busca` is the text to look up and `entrada` the whole line, which matters for its first
// character and its quantity. The order is scale label, packaging, barcode and last, for digits
// only, product code. A barcode made of digits thus wins over a product with that number as its
// code.
TProdutoPelaEntrada TPesquisaProduto::LocalizarProdutoPorEntrada(const QString& busca, const QString& entrada,
                                                                  const QString& prefixoBalanca)
{
    TProdutoPelaEntrada r;
    r.Entrada = entrada;
    const QString t = busca.trimmed();
    Passo(QStringLiteral("LocalizarProdutoPorEntrada entrada=%1 descricao=%2").arg(t, entrada));
    if (t.isEmpty())
        return r;
    // A label settles the search even when no product has its prefix: the other lookups are not
    // tried.
    if (EhEtiquetaDaBalanca(t, entrada, prefixoBalanca)) {
        r.Achou = LocalizarPorPrefixoBalanca(t);
        return r;
    }
    using PelaBarra = Impl::PelaBarra;
    PelaBarra pelaBarra = d->carregarPelaBarraOuEmbalagem(t);
    std::optional<TEmbalagemAchada> e;
    if (pelaBarra == PelaBarra::Embalagem) {
        // The product is loaded; the packaging's own figures come with it only here.
        e = BuscarEmbalagemPorAuxiliar(t);
        if (!e || e->Produto != Campo(kCodigo).comoInteiro())
            pelaBarra = PelaBarra::NaoCabe; // it changed in between: the two lookups again
    }
    // Runs the packaging lookup only on NaoCabe; otherwise `e` keeps what the branch above found.
    // A packaging whose product does not load is dropped, so the text still gets its chance as a
    // barcode.
    if (pelaBarra == PelaBarra::NaoCabe && (e = BuscarEmbalagemPorAuxiliar(t)) && !CarregarProdutoPorCodigo(e->Produto))
        e.reset();
    if (e) {
        // The typed quantity multiplies the packaging's: "3*" before the code of a pack of 12
        // gives 36, and Entrada becomes "36*" and the product code. Without a '*' the same pack
        // gives 12.
        const double multiplicador = entrada.contains(u'*') ? QuantidadeDaEntrada(entrada) : 1;
        r.Entrada = MontarEntradaComQuantidade(e->Produto, multiplicador * e->Quantidade);
        r.Achou = r.PorEmbalagem = true;
        Passo(QStringLiteral("LocalizarProdutoPorEntrada via=embalagem produto=%1 qtd=%2 descricao=%3 auxiliar=%4 "
                             "eantrib=%5 preco=%6")
                  .arg(e->Produto)
                  .arg(multiplicador * e->Quantidade, 0, 'f', 3)
                  .arg(r.Entrada, e->Auxiliar, SimNao(e->EANTributavel), e->Preco.ToStringPonto(3)));
        r.Embalagem = std::move(e);
        return r;
    }
    // On Barra the rows are already loaded, and on Nada the single statement has already ruled the
    // barcode out, so the separate lookup is left for NaoCabe.
    if (pelaBarra == PelaBarra::Barra || (pelaBarra == PelaBarra::NaoCabe && CarregarProdutoPorCodigoBarras(t))) {
        Passo(QStringLiteral("LocalizarProdutoPorEntrada via=produto_codbarras"));
        r.Achou = true;
        return r;
    }
    if (EhSoNumero(t)) {
        bool cabe = false;
        // Digits too large for an int, such as 99999999999, are looked up as code 0.
        const int codigo = t.toInt(&cabe);
        r.Achou = CarregarProdutoPorCodigo(cabe ? codigo : 0);
        Passo(QStringLiteral("LocalizarProdutoPorEntrada via=produto_codigo resultado=%1").arg(SimNao(r.Achou)));
    }
    return r;
}

// Of the products whose prefix equals one of the three candidates, the longest prefix wins and
// then the lowest code. A miss here empties the held rows, while a miss in Carregar leaves them.
bool TPesquisaProduto::LocalizarPorPrefixoBalanca(const QString& etiqueta)
{
    auto achou = d->layouts.find(d->venda.Empresa);
    if (achou == d->layouts.end())
        achou = d->layouts.emplace(d->venda.Empresa, LerLayoutValorBalanca(d->leitura, d->venda.Empresa)).first;
    const TPrefixosEtiqueta p = PrefixosDaEtiqueta(etiqueta, achou->second);
    db::Consulta& q = d->consulta(ComFiltro(
        d->vSql, QStringLiteral(" AND (PRO.PREFIXO_BALANCA IN (:PB6, :PB7, :PBC)) "
                                "ORDER BY CHAR_LENGTH(PRO.PREFIXO_BALANCA) DESC, PRO.CODIGO ROWS 1")));
    q.param(kEmpresa, d->venda.Empresa);
    q.param(QStringLiteral("PB6"), p.PB6).param(QStringLiteral("PB7"), p.PB7).param(QStringLiteral("PBC"), p.PBC);
    q.executar();
    d->tomar(q);
    return !d->linhas.empty();
}

bool TPesquisaProduto::PreverProduto(const QString& entrada)
{
    // Cleared first because a failed Carregar keeps the old rows, and a preview that finds nothing
    // must not show the previous product.
    d->linhas.clear();
    QString c = entrada.trimmed();
    // Only the part after the first '*' is looked up: "3*789" previews "789".
    if (const qsizetype estrela = c.indexOf(u'*'); estrela >= 0)
        c = c.mid(estrela + 1).trimmed();
    if (c.isEmpty() || c.size() > kMaxPrevia)
        return false;
    // A packaging found decides the preview: if its product does not load, the answer is false and
    // the columns below are not tried.
    if (const auto e = BuscarEmbalagemPorAuxiliar(c))
        return CarregarProdutoPorCodigo(e->Produto);
    for (const QString& campo : CamposDaPrevia(c)) {
        // The conversion cannot overflow, as CamposDaPrevia offers CODIGO only for fewer than 9
        // digits.
        const db::Valor v = campo == kCodigo ? db::Valor::inteiro(c.toLongLong()) : db::Valor::texto(c);
        if (Carregar(QStringLiteral(" AND (PRO.%1 = :%1) ORDER BY %1").arg(campo), campo, v))
            return true;
    }
    return false;
}

// Returns how many rows are now held. With no match the previous rows are replaced by none.
int TPesquisaProduto::BuscarPorDescricao(const QString& descricao, const QString& pesquisaPorParte)
{
    db::Consulta& q = d->consulta(SqlDaBuscaPorDescricao(d->vSql));
    q.param(kEmpresa, d->venda.Empresa);
    const QString padrao = TextoDaBuscaPorDescricao(descricao, pesquisaPorParte);
    q.param(QStringLiteral("DESCRICAO"), padrao);
    q.param(QStringLiteral("INICIO"), InicioFixoDaBusca(padrao));
    q.executar();
    d->tomar(q);
    return int(d->linhas.size());
}

int TPesquisaProduto::Linhas() const { return int(d->linhas.size()); }

// Raises for an unknown column or a row out of range; before the first load no column is known.
// The reference points into the held rows, so copy the value if it must survive another load.
const db::Valor& TPesquisaProduto::Campo(const QString& nome, int linha) const
{
    const auto coluna = d->colunas.constFind(nome.toUpper());
    if (coluna == d->colunas.constEnd())
        throw Exception(QStringLiteral("Campo %1 não existe na consulta de produtos.").arg(nome));
    if (linha < 0 || linha >= Linhas())
        throw Exception(QStringLiteral("A consulta de produtos não tem a linha %1.").arg(linha + 1));
    return d->linhas[size_t(linha)][size_t(*coluna)];
}

TRegrasDoProduto TPesquisaProduto::RegrasDoProduto(int linha) const
{
    TRegrasDoProduto r;
    r.Lista = Campo(QStringLiteral("PR_VENDA"), linha).comoMoeda();
    r.Atacado = Campo(QStringLiteral("PRECO_ATACADO"), linha).comoMoeda();
    r.QtdAtacado = Campo(QStringLiteral("QTD_ATACADO"), linha).comoReal();
    r.PromoVarejo = Campo(QStringLiteral("PRECO_PROMO_VAREJO"), linha).comoMoeda();
    r.PromoAtacado = Campo(QStringLiteral("PRECO_PROMO_ATACADO"), linha).comoMoeda();
    r.InicioPromocao = Campo(QStringLiteral("INICIO_PROMOCAO"), linha).comoData();
    r.FimPromocao = Campo(QStringLiteral("FIM_PROMOCAO"), linha).comoData();
    return r;
}

// The line must be among the held rows, or Campo raises. The price is worked out anew at each call
// from that row, the sale's client and the two texts given.
Currency TPesquisaProduto::PrecoVirtual(int linha, const QString& entrada, const QString& quantidadeDoCampo) const
{
    return CalcularPrecoVirtual(d->venda.Cliente, int(Campo(kCodigo, linha).comoInteiro()), RegrasDoProduto(linha),
                                Campo(QStringLiteral("PREFIXO_BALANCA"), linha).comoTexto(), entrada,
                                quantidadeDoCampo);
}

QByteArray TPesquisaProduto::FotoDoProduto(int produto, qint64 venda)
{
    if (produto <= 0)
        return {};
    // Tested before the search: another sale, or 30 pictures already held, empties the cache, even
    // if the wanted picture was in it.
    if (venda != d->vendaDasFotos || int(d->fotos.size()) >= kMaxFotos) {
        d->fotos.clear();
        d->vendaDasFotos = venda;
    }
    if (const auto achou = d->fotos.find(produto); achou != d->fotos.end())
        return achou->second;
    db::Consulta& q = d->consulta(QStringLiteral("select FOTO from PRODUTO where CODIGO = :ID"));
    q.param(QStringLiteral("ID"), produto);
    q.executar();
    const QByteArray foto = q.vazia() ? QByteArray() : q.campo(0).comoBytes();
    // A missing product or picture is kept as an empty array too, so the same query is not
    // repeated while the cache lasts.
    d->fotos.emplace(produto, foto);
    return foto;
}

} // namespace kalvo
