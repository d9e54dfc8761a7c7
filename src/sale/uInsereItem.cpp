/*
 * Puts a product into the open sale, either by adding to a line already there or by writing a new
 * one. InsereItem carries a TFluxoDoItem through the steps: one combined read of the sale and
 * product, the checks, an attempted merge, then pricing, writing and showing the new line. The
 * entry's state (grade, lot, serial, packaging, label total) lives in a TEstadoDoItem shared with
 * the screen through Estado(), and several steps reset parts of it so that the next product does
 * not inherit them. Both kinds of write go through GravarAtomico with a second function that finds
 * out whether a commit cut by a lost connection was kept. Product attributes are cached per sale.
 */
#include "sale/uInsereItem.h"

#include "base/Excecoes.h"
#include "catalogue/uDMEstoque.h"
#include "catalogue/uSaidaDoItem.h"
#include "catalogue/uSerieProduto.h"
#include "data/module/uDados.h"
#include "data/services/uConsultasFiscais.h"
#include "data/module/uExcecoesDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ErroBanco.h"
#include "sale/uEstoqueDoItem.h"
#include "sale/uPesquisaProduto.h"
#include "sale/uPrecoVenda.h"
#include "sale/uTelaDeVenda.h"
#include "sale/uVendaKalvo.h"

#include <QHash>
#include <QStringList>
#include <QUuid>
#include <cmath>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");
const QString kTelaPagamento = QStringLiteral("FPG");
// The count includes the first attempt: four clashes each draw another code, and a fifth is thrown
// to the caller.
constexpr int kTentativasDeCodigo = 5;

QString S(const char* s)
{
    return QString::fromUtf8(s);
}
// Keeps a long description from swelling a log entry; the text stored in the sale is not cut by
// it.
QString Curto(const QString& descricao)
{
    return descricao.trimmed().left(60);
}
// QString::number ignores the system locale, so the decimal separator is a point: 2.5 with two
// places gives "2.50".
QString Real(double v, int casas)
{
    return QString::number(v, 'f', casas);
}
// A company query that is closed or empty counts as "N". The negative stock block is then off, and
// so is the permission to discount a product in promotion.
bool EmpresaDiz(const char* coluna)
{
    auto& e = Dados->qryEmpresa();
    return e.ativo() && !e.vazio() && e.campo(QString::fromLatin1(coluna)).comoTexto().trimmed() == u"S";
}
// Turns a quantity into the fixed-point type that Currency::Produto multiplies, so that line
// totals are not computed in binary floating point.
Currency Qtd4(double q)
{
    return Currency::FromDouble(q);
}

// Runs alone in AtributosDoProduto and as a derived table in SqlDaSituacaoDoItem. The aliases PB
// and CL are named by the outer select, and the column order is the argument order of
// AtributosDaLinha, so a change here has to reach both readers.
const QString kSqlAtributos = QStringLiteral(
    "select COMPOSICAO, FABRICADO, coalesce(PREFIXO_BALANCA, '') PB, coalesce(CONTROLA_LOTE, 'N') CL "
    "from PRODUTO where CODIGO = :ID");
// A sale without lines gives max(ITEM) null, coalesced to 0, so its first item is number 1.
const QString kSqlProximoItem =
    QStringLiteral("select coalesce(max(ITEM), 0) + 1 from VENDAS_DETALHE where FKVENDA = :FKVENDA");
// The newest open line of the same product that an add may go into: no scale prefix, grade,
// lot, serial, discount or surcharge, the same observation and a price within half a cent.
const QString kSqlParaSomar = QStringLiteral(
    "select first 1 d.CODIGO, d.QTD from VENDAS_DETALHE d join PRODUTO p on p.CODIGO = d.ID_PRODUTO "
    "where d.FKVENDA = :FKVENDA and d.ID_PRODUTO = :ID_PRODUTO and coalesce(p.PREFIXO_BALANCA, '') = '' "
    "and d.SITUACAO = 'X' and coalesce(d.FK_GRADE, 0) = 0 and coalesce(d.FK_LOTE, 0) = 0 "
    "and coalesce(d.ID_SERIAL, 0) = 0 and coalesce(d.VDESCONTO, 0) = 0 and coalesce(d.ACRESCIMO, 0) = 0 "
    "and coalesce(d.OBSERVACAO, '') = cast(:OBS as varchar(150)) "
    "and abs(coalesce(d.PRECO, 0) - cast(:PRECO as numeric(15,4))) < 0.005 order by d.CODIGO desc");

// What an insertion reads of the sale and the product before it writes, in one statement: the
// NFC-e lock, the product's attributes, the next item number and the line an add would go into.
QString SqlDaSituacaoDoItem()
{
    // RDB$DATABASE has exactly one row, and the left joins on 1 = 1 keep it when the product or
    // the mergeable line is not found. The read therefore returns a row in each case, with nulls
    // in the part that is absent. lerSituacao takes the columns by position: 0 is the lock, 1 to 4
    // the attributes, 5 the next item, 6 and 7 the line.
    return QStringLiteral("select %1 NFCE, a.COMPOSICAO, a.FABRICADO, a.PB, a.CL, (%2) PROXIMO, s.CODIGO, s.QTD "
                          "from RDB$DATABASE left join (%3) a on 1 = 1 left join (%4) s on 1 = 1")
        .arg(SubconsultaDaNFCeQueTrava(), kSqlProximoItem, kSqlAtributos, kSqlParaSomar);
}

// A new line, its way out of the stock (product, size/colour, lot), the sale's totals grown by
// it and, given `leitura`, the line read back for the items shown, in one statement: one round
// trip where there were five, and a failure anywhere in it undoes all of it. The line's code
// comes from the generator unless one is given (the copy's own, or a new one after a clash);
// the block returns it, the totals written and what `leitura` read (declared by `saidas`) as
// its one row.
QString VariavelDoBloco(const QString& nome)
{
    // Written :"NAME", which the program's own :NAME markers leave alone.
    return QStringLiteral(":\"%1\"").arg(nome);
}

// Builds the text from one list of columns, so that the declared inputs, the insert's names and
// its values stay in step. Without arguments it gives a block that returns just the code and the
// four totals.
QString SqlDoItemNovo(const QString& saidas = {}, const QString& leitura = {})
{
    // Each name here becomes an input that InserirALinhaNova must bind under the same name. A
    // column added on one side alone leaves an input without its value or a value without its
    // input.
    static const char* const colunas[] = {"CODIGO", "FKVENDA", "FK_MESA", "ID_PRODUTO", "ITEM", "COD_BARRA", "QTD",
                                          "E_MEDIO", "PRECO", "PR_CUSTO", "VALOR_ITEM", "VDESCONTO", "TOTAL",
                                          "SITUACAO", "UNIDADE", "QTD_DEVOLVIDA", "ACRESCIMO", "OS", "OBSERVACAO",
                                          "FK_GRADE", "FK_LOTE", "ID_SERIAL", "EMPROMO", "PR_VENDA", "ORIGEM_PRECO"};
    const auto var = VariavelDoBloco;
    QStringList entradas, nomes, valores;
    for (const char* c : colunas) {
        // Each input takes its column's type.
        const QString n = QString::fromLatin1(c);
        // For QTD this yields "QTD type of column VENDAS_DETALHE.QTD = :QTD": the left side is the
        // block's variable, the right side the program's marker.
        entradas << QStringLiteral("%1 type of column VENDAS_DETALHE.%1 = :%1").arg(n);
        nomes << n;
        // A null CODIGO makes coalesce draw from the generator; a code that is given goes in as it
        // is.
        valores << (n == u"CODIGO" ? QStringLiteral("coalesce(%1, gen_id(GEN_VENDAS_DETALHE_ID, 1))").arg(var(n)) : var(n));
    }
    // The stock moves by the quantity as typed, not as the line's column rounds it.
    entradas << QStringLiteral("QTD_ESTOQUE double precision = :QTD");
    // The order of the returned columns is a contract with InserirALinhaNova, which slices the row
    // by position: the code first, then the four totals, then whatever `saidas` declares. The
    // insert runs first because the pieces after it may use CODIGO_ITEM, and suspend is what hands
    // the row to the caller. The eight texts are replaced in one arg call, so a percent sign
    // inside one of them is not taken for a placeholder.
    return QStringLiteral("execute block (%1) returns (CODIGO_ITEM type of column VENDAS_DETALHE.CODIGO, "
                          "VENDA_SUBTOTAL type of column VENDAS_MASTER.SUBTOTAL, VENDA_DESCONTO type of column VENDAS_MASTER.DESCONTO, "
                          "VENDA_TOTAL type of column VENDAS_MASTER.TOTAL, "
                          "VENDA_PERCENTUAL type of column VENDAS_MASTER.PERCENTUAL%7) "
                          "as begin insert into VENDAS_DETALHE (%2) values (%3) returning CODIGO into %4; %5 %6 %8 suspend; end")
        .arg(entradas.join(QStringLiteral(", ")), nomes.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")),
             var(QStringLiteral("CODIGO_ITEM")),
             PsqlDaSaidaDoItem(var(QStringLiteral("ID_PRODUTO")), var(QStringLiteral("FK_GRADE")),
                               var(QStringLiteral("FK_LOTE")), var(QStringLiteral("QTD_ESTOQUE"))),
             PsqlDosTotaisComANovaLinha(var(QStringLiteral("FKVENDA")), var(QStringLiteral("VALOR_ITEM")),
                                        var(QStringLiteral("VENDA_SUBTOTAL")), var(QStringLiteral("VENDA_DESCONTO")),
                                        var(QStringLiteral("VENDA_TOTAL")), var(QStringLiteral("VENDA_PERCENTUAL"))),
             saidas.isEmpty() ? QString() : QStringLiteral(", ") + saidas, leitura);
}

// Both readers of the attributes come through here, with columns 1 to 4 of the combined read or 0
// to 3 of the single one, so the cache holds the same values whichever filled it.
TAtributosProdutoKalvo AtributosDaLinha(const db::Valor& composicao, const db::Valor& fabricado, const db::Valor& pb,
                                        const db::Valor& cl)
{
    TAtributosProdutoKalvo a;
    a.Kit = EhKitQueNaoMove(composicao.comoTexto(), fabricado.comoTexto());
    a.Balanca = !pb.comoTexto().trimmed().isEmpty();
    a.ControlaLote = cl.comoTexto().trimmed() == u"S";
    return a;
}

} // namespace

// Copies the search's fields into a plain value, so that the insertion no longer depends on the
// search. An empty search gives a default TProdutoDoItem.
TProdutoDoItem ProdutoDaPesquisa(const TPesquisaProduto& p)
{
    TProdutoDoItem r;
    if (p.Linhas() == 0)
        return r;
    const auto texto = [&](const char* c) { return p.Campo(QString::fromLatin1(c)).comoTexto(); };
    r.Codigo = int(p.Campo(QStringLiteral("CODIGO")).comoInteiro());
    r.Descricao = texto("DESCRICAO");
    r.CodBarra = texto("CODBARRA");
    r.Unidade = texto("UNIDADE");
    r.PrefixoBalanca = texto("PREFIXO_BALANCA");
    r.EMedio = p.Campo(QStringLiteral("E_MEDIO")).comoMoeda();
    r.PrCusto = p.Campo(QStringLiteral("PR_CUSTO")).comoMoeda();
    r.PrVenda = p.Campo(QStringLiteral("PR_VENDA")).comoMoeda();
    r.PrecoAtacado = p.Campo(QStringLiteral("PRECO_ATACADO")).comoMoeda();
    r.QtdAtual = p.Campo(QStringLiteral("QTD_ATUAL")).comoReal();
    r.QtdAtacado = p.Campo(QStringLiteral("QTD_ATACADO")).comoReal();
    r.Desconto = p.Campo(QStringLiteral("DESCONTO")).comoReal();
    r.Servico = texto("SERVICO").trimmed() == u"S";
    r.Grade = texto("GRADE").trimmed() == u"S";
    r.Serial = texto("SERIAL").trimmed() == u"S";
    r.InicioPromocao = p.Campo(QStringLiteral("INICIO_PROMOCAO")).comoData();
    r.FimPromocao = p.Campo(QStringLiteral("FIM_PROMOCAO")).comoData();
    // The price by the rules is taken for quantity 0 with no further data. It becomes the
    // reference for the promotion check in ConferirItem and for telling a typed price in
    // OrigemDoPreco.
    r.VirtualPreco = p.PrecoVirtual(0, {}, QStringLiteral("1"));
    // From the customer's table when the table gives this very price.
    Currency daTabela;
    // Needs PrVenda and VirtualPreco filled above. The && order skips the customer's lookup when
    // no price table is active, and the flag later chooses between Tabela and Regras in
    // OrigemDoPreco.
    r.PrecoDaTabela = TabelaDePrecoAtiva() && PrecoDoClienteParaProduto(p.Venda().Cliente, r.Codigo, daTabela, r.PrVenda) &&
                      daTabela == r.VirtualPreco;
    return r;
}

// Accepts what is 1 to within half a thousandth: 1.0004 passes, 1.0005 does not. The 1e-9 is there
// because 1.0005 - 1 in binary can fall a hair under 0.0005 and would otherwise slip in.
bool QuantidadeDeSerieAceita(double qtd)
{
    return std::fabs(qtd - 1) < 0.0005 - 1e-9;
}

// The line's total by the first case that holds: the scale label's total, the packaging's price in
// proportion, or price times quantity. The order matters, since a later case would recompute a
// total already fixed by an earlier one.
Currency ValorDoItem(const TEstadoDoItem& e, bool temPrefixoBalanca, Currency preco, double qtd)
{
    // The label's own total is kept rather than recomputed from weight and price, which could
    // differ from the printed value by a cent. It counts only for a product with a scale prefix.
    if (e.FTotalEtiquetaPreco > Currency() && temPrefixoBalanca)
        return RoundABNT(e.FTotalEtiquetaPreco, 2);
    // With a packaging of 12 units at 30.00, a quantity of 24 gives 24 / 12 * 30.00 = 60.00. The
    // test for a quantity above zero also keeps the division from having a zero divisor.
    if (e.FEmbalagemPrecoAtual > Currency() && e.FEmbalagemQuantidadeAtual > 0 &&
        !e.FEmbalagemAuxiliarAtual.trimmed().isEmpty())
        return RoundABNT(Currency::FromDouble(qtd / e.FEmbalagemQuantidadeAtual * e.FEmbalagemPrecoAtual.ToDouble()), 2);
    return Currency::Produto(preco, Qtd4(qtd), 2, arABNT);
}

// The discount in percent that `preco` gives on `base`: 90.00 on 100.00 gives 10, and 110.00 gives
// -10, which passes no maximum. With a base of zero or less there is nothing to compare: it
// returns false and leaves `desconto` as it was.
bool DescontoSobre(Currency preco, Currency base, double& desconto)
{
    if (base <= Currency())
        return false;
    desconto = 100.0 - preco.ToDouble() / base.ToDouble() * 100.0;
    return true;
}

// Both end dates belong to the promotion: from the 1st to the 10th, the 10th is in and the 11th is
// out. A missing date on either side means no promotion.
bool EmPromocao(const QDate& inicio, const QDate& fim, const QDate& hoje)
{
    return inicio.isValid() && fim.isValid() && inicio <= hoje && hoje <= fim;
}

// Records where the line's price came from, by the first case that holds. Label, packaging and
// grade come before the comparison with VirtualPreco because their prices normally differ from it
// and would be taken for typed ones.
char OrigemDoPreco(const TEstadoDoItem& e, const TProdutoDoItem& p, Currency preco, int grade)
{
    if (e.FTotalEtiquetaPreco > Currency() && !p.PrefixoBalanca.trimmed().isEmpty())
        return origem_preco::Etiqueta;
    if (!e.FEmbalagemAuxiliarAtual.trimmed().isEmpty())
        return origem_preco::Embalagem;
    if (grade > 0)
        return origem_preco::Grade;
    // A difference of 50 raw units of Currency in either direction already counts as typed; a
    // smaller one is treated as rounding, and the price keeps its origin from the table or the
    // rules.
    const Currency diferenca = preco - p.VirtualPreco;
    if (diferenca >= Currency::FromRaw(50) || diferenca <= Currency::FromRaw(-50))
        return origem_preco::Digitado;
    return p.PrecoDaTabela ? origem_preco::Tabela : origem_preco::Regras;
}

// Tells whether this entry may join an existing line; kSqlParaSomar then decides whether there is
// a line to join. The label total comes as a parameter because LerOQueAInsercaoPrecisa has already
// cleared it in the state.
bool PodeSomarNoItem(const TEstadoDoItem& e, const QString& observacao, bool paginaMesas, bool kit,
                     Currency totalEtiqueta)
{
    // Outside the tables page an observation forces a line of its own. On the tables page it may
    // merge, since kSqlParaSomar matches only a line with the same observation.
    if (!observacao.trimmed().isEmpty() && !paginaMesas)
        return false;
    // A grade of -1, set before the choice in EscolherGradeELancar, counts as no grade here, as 0
    // does.
    return totalEtiqueta == Currency() && e.FEmbalagemAuxiliarAtual.trimmed().isEmpty() &&
           e.vSerie.toLongLong() == 0 && e.FGrade <= 0 && !kit;
}

namespace {

// Logs the reason and returns false, so that a check can refuse in one return statement. The
// operator's message is shown separately, before this call.
bool Recusar(const QString& detalhe)
{
    LogAviso(kArea, QStringLiteral("item recusado"), detalhe);
    return false;
}

} // namespace

// What outlives a single insertion: the entry's state, the insert's text and the attribute cache.
// The screen and the sale are held by reference and must live longer than this object.
struct TInsercaoDeItem::Impl {
    Impl(ITelaDeVenda& t, TVendaKalvo& v) : tela(t), venda(v) {}
    ITelaDeVenda& tela;
    TVendaKalvo& venda;
    TEstadoDoItem e;
    // The statement of a new line; comLinha: it reads the line back for the items shown.
    QString sqlDoItem;
    bool comLinha = false;
    QHash<int, TAtributosProdutoKalvo> atributos;
    qint64 atributosVenda = -1;
    // The attribute cache follows the open sale.
    void seguirVenda(qint64 venda)
    {
        // Here `venda` is the parameter, which hides the member of the same name. Emptying the
        // cache when the sale changes makes each sale read the product's attributes anew.
        if (venda != atributosVenda) {
            atributos.clear();
            atributosVenda = venda;
        }
    }

    // The result of the combined read; the defaults describe a sale with no lock, no lines and
    // nothing to merge into.
    struct Situacao {
        int nfce = 0; // number of the NFC-e that locks the sale, 0 when none
        int proximoItem = 1;
        qint64 linhaParaSomar = 0;
        double qtdDaLinha = 0;
    };
    // The read before the write; the product's attributes go to the cache.
    Situacao lerSituacao(qint64 venda, int produto, Currency preco, const QString& observacao)
    {
        // The text is the same for each sale and product, so it is built once and the statement
        // can stay prepared.
        static const QString sql = SqlDaSituacaoDoItem();
        db::Consulta* q = &Dados->PreparadaParaLer(sql);
        // The sale and the product are each bound twice because the joined pieces use their own
        // marker names. The observation is cut to 150 characters because the SQL casts it to
        // varchar(150), and a longer text would raise a truncation error.
        q->param(QStringLiteral("VENDA"), venda)
            .param(QStringLiteral("FKVENDA"), venda)
            .param(QStringLiteral("ID"), produto)
            .param(QStringLiteral("ID_PRODUTO"), produto)
            .param(QStringLiteral("OBS"), observacao.left(150))
            .paramMoeda(QStringLiteral("PRECO"), preco);
        q->executar();
        Situacao s;
        s.nfce = int(q->campo(0).comoInteiro());
        // Must come before the insert below: when the sale has changed, it empties the cache, and
        // the attributes just read would go with it.
        seguirVenda(venda);
        atributos.insert(produto, AtributosDaLinha(q->campo(1), q->campo(2), q->campo(3), q->campo(4)));
        s.proximoItem = int(q->campo(5).comoInteiro());
        // A null code means that the left join found no line; linhaParaSomar then stays 0, which
        // SomarNaLinhaQueJaHa reads as "write a new line".
        if (venda > 0 && !q->campo(6).nulo()) {
            s.linhaParaSomar = q->campo(6).comoInteiro();
            s.qtdDaLinha = q->campo(7).comoReal();
        }
        return s;
    }

    // An empty quantity field means one unit; a typed 0 stays 0 and is not turned into 1.
    double QuantidadeDoCampo() const
    {
        const QString t = tela.TextoDoCampo(TCampoEntrada::Quantidade).trimmed();
        return t.isEmpty() ? 1.0 : TextoParaValor(t).ToDouble();
    }
    Currency PrecoDoCampo() const { return TextoParaValor(tela.TextoDoCampo(TCampoEntrada::Preco)); }
    bool Mesas() const { return tela.PaginaAtiva() == TPaginaVenda::Mesas; }
};

TInsercaoDeItem::TInsercaoDeItem(ITelaDeVenda& tela, TVendaKalvo& venda) : d(std::make_unique<Impl>(tela, venda)) {}
TInsercaoDeItem::~TInsercaoDeItem() = default;

// Hands out the live state, not a copy: what the caller changes here is what the next insertion
// uses.
TEstadoDoItem& TInsercaoDeItem::Estado() { return d->e; }

// Answers from the cache when lerSituacao or an earlier call has filled it, and otherwise reads
// the product. A code of zero or less gets default attributes without touching the database.
TAtributosProdutoKalvo TInsercaoDeItem::AtributosDoProduto(int produto)
{
    if (produto <= 0)
        return {};
    // The cache is brought to the current sale before the lookup, so that an entry of the previous
    // sale is not returned.
    d->seguirVenda(d->venda.VendaCarregada());
    if (const auto i = d->atributos.constFind(produto); i != d->atributos.constEnd())
        return *i;
    Dados->GarantirTransacaoLeitura();
    db::Consulta q(Dados->TransacaoLeitura(), kSqlAtributos);
    q.param(QStringLiteral("ID"), produto);
    q.executar();
    const TAtributosProdutoKalvo a =
        q.vazia() ? TAtributosProdutoKalvo() : AtributosDaLinha(q.campo(0), q.campo(1), q.campo(2), q.campo(3));
    // A product that was not found is cached too, with default attributes, so it is not read again
    // during this sale.
    d->atributos.insert(produto, a);
    return a;
}

bool TInsercaoDeItem::ProdutoEhKit(int produto)
{
    return AtributosDoProduto(produto).Kit;
}

// Adds quantity, value and discount to an existing line with its stock, in one unit of work. A
// line of 2 at 5.00 taking 1 more goes from 10.00 to 15.00 in both VALOR_ITEM and TOTAL. It has no
// false result: a failure leaves as an exception.
bool TInsercaoDeItem::SomarNoItem(qint64 aItem, int aProduto, double aQtd, Currency aValor, Currency aDesconto)
{
    // The write's own mark: another terminal adding into the same line cannot make a lost
    // commit look kept.
    const QString marca = QUuid::createUuid().toString();
    Dados->GravarAtomico(
        QStringLiteral("soma no item %1 do Kalvo, produto %2").arg(aItem).arg(aProduto),
        [&] {
            db::Transacao& tr = Dados->Transacao();
            // The columns grow in the database from their current values rather than from those
            // read earlier, so an add made by another terminal in between is not overwritten.
            db::Consulta u(tr, QStringLiteral(
                "update VENDAS_DETALHE set QTD = QTD + :QTD, VALOR_ITEM = VALOR_ITEM + :VALOR, "
                "VDESCONTO = coalesce(VDESCONTO, 0) + :DESCONTO, TOTAL = TOTAL + :TOTAL - :DESCONTO "
                "where CODIGO = :CODIGO"));
            u.param(QStringLiteral("QTD"), aQtd)
                .paramMoeda(QStringLiteral("VALOR"), aValor)
                .paramMoeda(QStringLiteral("TOTAL"), aValor)
                .paramMoeda(QStringLiteral("DESCONTO"), aDesconto)
                .param(QStringLiteral("CODIGO"), aItem);
            u.executar();
            db::Consulta m(tr, QStringLiteral("insert into VENDAS_DETALHE_MARCA (MARCA, FK_VENDA_DETALHE) values (:M, :I)"));
            m.param(QStringLiteral("M"), marca).param(QStringLiteral("I"), aItem);
            m.executar();
            // The stock goes out by the added quantity alone, in the same unit as the line, so
            // that neither is kept without the other.
            SaidaDaSomaNoItem(aProduto, aQtd);
            if (depoisDasLinhasDoItem)
                depoisDasLinhasDoItem();
        },
        [&] {
            // The line existed before the add, so finding it would prove nothing. Only the mark,
            // inserted in the same unit of work, shows that this add was kept.
            return !db::LerValor(Dados->Conexao(), QStringLiteral("select 1 from VENDAS_DETALHE_MARCA where MARCA = :M"),
                                 [&](db::Consulta& q) { q.param(QStringLiteral("M"), marca); },
                                 db::OpcoesTransacao::Conferencia())
                        .nulo();
        });
    return true;
}

// Checks a kit's components only when the company blocks negative stock, and not on the payment
// screen. The product's attributes come last in the condition because they may need a read. An
// exception in the check is shown and refuses the item.
bool TInsercaoDeItem::ConferirEstoqueDoKit(int produto)
{
    if (Dados->tela == kTelaPagamento || !EmpresaDiz("BLOQUEAR_ESTOQUE_NEGATIVO") || !ProdutoEhKit(produto))
        return true;
    try {
        return ConferirComponentesDoKit(d->tela, produto, d->QuantidadeDoCampo());
    } catch (const std::exception& e) {
        d->tela.MostrarErro(S("Falha"), S("Erro ao validar composição: ") + MensagemDaExcecao(e));
        return false;
    }
}

// The product's own rules: grade, stock, lot and the largest discount. InsereItem's path calls it
// with the quantity and price in the screen's fields, not with the values that InsereItem
// received. Each refusal for grade or discount shows a message and logs the reason.
bool TInsercaoDeItem::ConferirItem(const TProdutoDoItem& p, double Qtd, Currency Preco)
{
    // In another mode the refusal is silent: there is neither a message nor a log entry.
    if (Dados->tela != kModoKalvo)
        return false;
    const QString codigo = QString::number(p.Codigo);
    // Only the Caixa page demands the grade here; both 0 and -1 mean that none was chosen.
    if (d->tela.PaginaAtiva() == TPaginaVenda::Caixa && p.Grade && d->e.FGrade < 1) {
        d->tela.MostrarAviso(S("Falta preencher"),
                             S("Atenção!\r\nO produto \"") + p.Descricao.trimmed() +
                                 S("\" é vendido por grade (tamanho/cor).\r\nSelecione a grade desejada para continuar."
                                   "\r\n\r\nUse Enter ou duplo-clique na grade. Esc cancela o item."));
        return Recusar(S("produto ") + codigo + S(" e vendido por grade e nenhuma foi escolhida"));
    }
    if (EmpresaDiz("BLOQUEAR_ESTOQUE_NEGATIVO"))
        ConferirSaldoDoItem(d->tela, p.Codigo, p.Servico, p.QtdAtual, p.Grade, d->e.FGrade, Qtd);
    if (!ConferirLoteDoItem(d->tela, p.Codigo, p.Descricao, AtributosDoProduto(p.Codigo).ControlaLote))
        return false;
    // Built ahead because the promotion and the ordinary branch show the same text.
    const QString maximo = S("Desconto máximo para este produto é de") + QString::number(p.Desconto) + u'%';
    double desconto = 0;
    // In promotion the price is compared with VirtualPreco, otherwise with PrVenda. This branch
    // returns in each of its cases, so the ordinary limit below is not applied on top.
    if (EmPromocao(p.InicioPromocao, p.FimPromocao, QDate::currentDate())) {
        if (EmpresaDiz("DESCONTO_PROD_PROMO")) {
            // A maximum of 0 in the product means no limit. With VirtualPreco 80.00 and a maximum
            // of 5, a price of 75.00 is a 6.25% discount and is refused, while 77.00 is 3.75% and
            // passes.
            if (p.Desconto > 0) {
                if (!DescontoSobre(Preco, p.VirtualPreco, desconto)) {
                    LogAviso(kArea, QStringLiteral("desconto nao conferido"),
                             QStringLiteral("produto %1 em promocao sem preco para comparar").arg(codigo));
                } else if (desconto > p.Desconto) {
                    d->tela.MostrarAviso(S("Atenção"), maximo);
                    return Recusar(QStringLiteral("produto %1 em promocao: desconto de %2%% passa do maximo (%3%%)")
                                       .arg(codigo, Real(desconto, 2), Real(p.Desconto, 2)));
                }
            }
            return true;
        }
        // When the company does not allow discounts on promotions, a price below VirtualPreco is
        // refused whatever the product's maximum; an equal or higher one passes.
        if (Preco < p.VirtualPreco) {
            d->tela.MostrarAviso(S("Atenção"), S("Não é permitido descontos para produtos em promoção!"));
            return Recusar(QStringLiteral("produto %1 esta em promocao e a empresa nao permite desconto sobre promocao")
                               .arg(codigo));
        }
        return true;
    }
    // With PrVenda 50.00 and a maximum of 10, a price of 44.00 is 12% off and is refused, while
    // 46.00 is 8% and passes. A product without a sale price cannot be compared: this is logged
    // and the item goes on.
    if (p.Desconto > 0) {
        if (!DescontoSobre(Preco, p.PrVenda, desconto)) {
            LogAviso(kArea, QStringLiteral("desconto nao conferido"),
                     QStringLiteral("produto %1 sem preco de venda para comparar").arg(codigo));
        } else if (desconto > p.Desconto) {
            d->tela.MostrarAviso(S("Atenção"), maximo);
            return Recusar(QStringLiteral("desconto de %1%% no produto %2 passa do maximo do cadastro (%3%%)")
                               .arg(Real(desconto, 2), codigo, Real(p.Desconto, 2)));
        }
    }
    return true;
}

// What one scan carries from step to step.
struct TInsercaoDeItem::TFluxoDoItem {
    TFluxoDoItem(const TProdutoDoItem* p, const QString& descricao, const QString& observacao, Currency preco,
                 double qtd, Currency total)
        : produto(p), Descricao(descricao), Observacao(observacao), Preco(preco), Qtd(qtd), Total(total)
    {
    }
    // The product and both texts are borrowed from InsereItem's caller, not copied, so this object
    // must not outlive that call.
    const TProdutoDoItem* produto;
    const QString& Descricao;
    const QString& Observacao;
    Currency Preco;
    double Qtd;
    Currency Total;

    Currency totalEtiqueta; // taken from the state at the start, which forgets it
    qint64 venda = 0;
    // Read before the checks and used after them: the next item number goes into the new line, and
    // the line to merge into is offered to SomarNaLinhaQueJaHa.
    Impl::Situacao situacao;
    TAtributosProdutoKalvo atributos;
    int cliente = 0;

    // The new line as priced.
    Currency valor;
    QString codBarra;
    int mesa = 0, grade = 0, lote = 0;
    qint64 serial = 0;
    // `kit` is narrower than atributos.Kit: it is false on the payment screen even when the
    // product is a kit. SaidaDosComponentesDaLinhaNova receives both.
    bool promocao = false, kit = false;
    char origem = 0;
    qint64 codigo = 0; // the line's code once written
};

// The scan: read, check, then an add into the line already there, or a new line priced, written
// and shown; a failure past the checks reaches the operator as one for the support.
void TInsercaoDeItem::InsereItem(const TProdutoDoItem* produto, const QString& Descricao, const QString& Observacao,
                                 Currency Preco, double Qtd, Currency Total)
{
    TFluxoDoItem f(produto, Descricao, Observacao, Preco, Qtd, Total);
    // A false result means that the insertion ends here without an exception; where the operator
    // needs a message, the step has already shown it.
    if (!LerOQueAInsercaoPrecisa(f) || !ConferirAInsercao(f))
        return;
    TomarAtributosECliente(f);
    // Stands outside the try below, so a failure while merging reaches the caller with its own
    // message, without the log entry and the support text of a new line.
    if (SomarNaLinhaQueJaHa(f))
        return;
    try {
        // The lot must be in the state before the pricing, which copies it from there into the new
        // line.
        d->e.FLoteProd = LoteDaLinhaNova(f.produto->Codigo, f.atributos.ControlaLote);
        PrecificarALinhaNova(f);
        if (!GravarALinhaNova(f))
            return;
        MostrarALinhaNova(f);
    } catch (const std::exception& x) {
        LogErro(kArea, QStringLiteral("falha ao lancar o item"),
                QStringLiteral("produto %1 | %2 | qtd %3 | %4")
                    .arg(f.produto->Codigo)
                    .arg(Curto(Descricao), Real(Qtd, 3), MensagemDaExcecao(x)));
        throw Exception(MensagemDaExcecao(x) + S("\r\nEntre em contato com o suporte!"));
    }
}

// The sale saved and committed, the entry's own refusals, then in one read the NFC-e lock, the
// product's attributes, the next item number and the line an add would go into.
bool TInsercaoDeItem::LerOQueAInsercaoPrecisa(TFluxoDoItem& f)
{
    ITelaDeVenda& tela = d->tela;
    TEstadoDoItem& e = d->e;
    // The label's total serves one insertion only. It is moved out and cleared before any refusal
    // can return, so that the next product is not charged the previous label's value.
    f.totalEtiqueta = e.FTotalEtiquetaPreco;
    e.FTotalEtiquetaPreco = Currency();
    const int codigoProduto = f.produto ? f.produto->Codigo : 0;
    LogPasso(kArea, QStringLiteral("InsereItem inicio descricao=%1 preco=%2 qtd=%3 total=%4 produto=%5")
                        .arg(f.Descricao, Real(f.Preco.ToDouble(), 3), Real(f.Qtd, 3), Real(f.Total.ToDouble(), 3))
                        .arg(codigoProduto));
    f.venda = d->venda.VendaCarregada();
    try {
        // A sale still being edited is saved first and the connection then committed, so the
        // pending header changes are stored before the item is handled.
        auto& v = d->venda.qryVenda();
        if (v.ativo() && v.editando())
            v.gravar();
        Dados->ComitarConexao();
        // A description that begins with an asterisk, an empty one and a missing product all end
        // the insertion without a message; only the log tells which it was.
        if (f.Descricao.startsWith(u'*')) {
            LogPasso(kArea, QStringLiteral("InsereItem abortado descricao_iniciada_com_asterisco"));
            return false;
        }
        if (f.Descricao.trimmed().isEmpty()) {
            LogPasso(kArea, QStringLiteral("InsereItem abortado descricao_vazia"));
            return false;
        }
        if (!f.produto || f.produto->Codigo <= 0) {
            LogPasso(kArea, QStringLiteral("InsereItem abortado qryPesqProd_vazio"));
            return false;
        }
        f.situacao = d->lerSituacao(f.venda, f.produto->Codigo, f.Preco, f.Observacao.trimmed());
        // The entry is reset before the exception, so the refused product does not stay in the
        // fields. The throw is caught just below, which puts "Erro ao inserir item no Kalvo" in
        // front of the message.
        if (const int numero = f.situacao.nfce; numero > 0) {
            tela.DefinirCampo(TCampoEntrada::Produto, {});
            tela.DefinirCampo(TCampoEntrada::Preco, QStringLiteral("0,00"));
            tela.DefinirCampo(TCampoEntrada::Total, QStringLiteral("0,00"));
            tela.DefinirCampo(TCampoEntrada::Quantidade, QStringLiteral("1"));
            tela.FocarProduto();
            throw Exception(S("Operação não permitida! Já existe uma NFC-e gerada para esta venda.\r\nVenda Nº: %1\r\n"
                              "NFC-e Número: %2")
                                .arg(f.venda)
                                .arg(numero));
        }
    } catch (const std::exception& x) {
        throw Exception(S("Erro ao inserir item no Kalvo: %1").arg(MensagemDaExcecao(x)));
    }
    return true;
}

// Price and quantity, the product's own rules and stock, a kit's components, the serial unit.
bool TInsercaoDeItem::ConferirAInsercao(TFluxoDoItem& f)
{
    ITelaDeVenda& tela = d->tela;
    TEstadoDoItem& e = d->e;
    const TProdutoDoItem& p = *f.produto;
    if (f.Preco <= Currency()) {
        LogPasso(kArea, QStringLiteral("InsereItem abortado preco_invalido"));
        tela.MostrarAviso(S("Atenção"), S("Produto está com o preço inválido"));
        return false;
    }
    if (f.Qtd <= 0) {
        LogPasso(kArea, QStringLiteral("InsereItem abortado quantidade_invalida"));
        tela.MostrarAviso(S("Atenção"), S("Produto está com a quantidade inválida"));
        return false;
    }
    // Unlike the two refusals above, this one also resets the product and the quantity, so the
    // oversized number does not remain for the next entry.
    if (f.Qtd > kQuantidadeMaximaDoItem) {
        tela.MostrarAviso(S("Atenção"), S("Produto está com a quantidade inválida"));
        tela.DefinirCampo(TCampoEntrada::Produto, {});
        if (d->Mesas())
            tela.DefinirCampo(TCampoEntrada::Observacao, {});
        tela.DefinirCampo(TCampoEntrada::Quantidade, QStringLiteral("1"));
        tela.Refocar();
        return false;
    }
    // The kit's components are checked only after the product itself passes. Both read the
    // quantity from the screen's field, so the fields must still hold this entry at this point.
    if (!ConferirItem(p, d->QuantidadeDoCampo(), d->PrecoDoCampo()) || !ConferirEstoqueDoKit(p.Codigo)) {
        tela.Refocar();
        return false;
    }
    // Clears a serial left by an earlier product. Otherwise PodeSomarNoItem would refuse to merge,
    // and the new line would be written with another unit's serial.
    if (!p.Serial) {
        e.vSerie = QStringLiteral("0");
        return true;
    }
    // Text that is not a number converts to 0 and is refused here as a missing serial.
    if (e.vSerie.toLongLong() <= 0) {
        LogAviso(kArea, QStringLiteral("item com serie sem serie"), QStringLiteral("produto %1").arg(p.Codigo));
        tela.MostrarAviso(S("Número de série"), S("Este produto controla número de série: passe o código dele de novo "
                                                  "e informe a série da unidade."));
        tela.Refocar();
        return false;
    }
    if (!QuantidadeDeSerieAceita(f.Qtd)) {
        LogAviso(kArea, QStringLiteral("item com serie com quantidade"),
                 QStringLiteral("produto %1 qtd %2").arg(p.Codigo).arg(Real(f.Qtd, 4)));
        tela.MostrarAviso(S("Número de série"), S("Produto com número de série entra uma unidade por vez: cada "
                                                  "unidade tem a sua série. Lance a quantidade 1."));
        // With the serial cleared, a new attempt has to give it again, or the check above stops
        // it.
        e.vSerie = QStringLiteral("0");
        tela.Refocar();
        return false;
    }
    return true;
}

// The attributes normally come from the cache that lerSituacao has just filled, without another
// read. The customer is taken from the open sale for the wholesale check.
void TInsercaoDeItem::TomarAtributosECliente(TFluxoDoItem& f)
{
    f.atributos = AtributosDoProduto(f.produto->Codigo);
    f.cliente = int(d->venda.qryVenda().campo(QStringLiteral("ID_CLIENTE")).comoInteiro());
}

// Only a product with both a wholesale quantity and a wholesale price has a range to check. It
// runs after the line is written, in the merge and in the new line alike, so the quantity just
// entered is already in the sale.
void TInsercaoDeItem::ConferirAtacado(const TFluxoDoItem& f)
{
    const TProdutoDoItem& p = *f.produto;
    if (p.QtdAtacado > 0 && p.PrecoAtacado > Currency())
        ConferirFaixaDeAtacado(f.venda, p.Codigo, f.cliente, kArea);
}

// A plain unit of a plain product goes into the sale's open line of it; true when it went.
bool TInsercaoDeItem::SomarNaLinhaQueJaHa(TFluxoDoItem& f)
{
    if (!PodeSomarNoItem(d->e, f.Observacao, d->Mesas(), f.atributos.Kit, f.totalEtiqueta))
        return false;
    const TProdutoDoItem& p = *f.produto;
    // Price times quantity, rounded to cents by the ABNT rule: 2.35 times 3 gives 7.05. Label and
    // packaging totals do not occur here, since PodeSomarNoItem has turned them away.
    const Currency valor = Currency::Produto(f.Preco, Qtd4(f.Qtd), 2, arABNT);
    const qint64 linha = f.situacao.linhaParaSomar;
    // A merge never takes a line past the largest quantity: a new line takes the rest.
    const double antes = f.situacao.qtdDaLinha;
    // The write stands last in the condition, so it happens only when there is a line and the sum
    // fits. With 3 in the line and 2 entered, it is 5 that is held against the limit.
    if (!(linha > 0 && antes + f.Qtd <= kQuantidadeMaximaDoItem && SomarNoItem(linha, p.Codigo, f.Qtd, valor, {})))
        return false;
    ConferirAtacado(f);
    d->tela.LimparEntrada();
    d->tela.Refocar();
    // The items are read again before the search by code, so that the cursor lands on the merged
    // line with its new quantity.
    d->venda.qryItem().atualizar();
    d->venda.qryItem().localizar(QStringLiteral("CODIGO"), linha);
    // The merge's update changes the line and not the sale's totals, so they are recalculated
    // here. A new line has them written by its own statement.
    d->venda.RecalcularTotaisDaVenda(f.venda);
    LogInfo(kArea, QStringLiteral("item somado ao que ja estava na venda"),
            QStringLiteral("produto %1 | %2 | +%3 | unit %4 | item %5")
                .arg(p.Codigo)
                .arg(Curto(f.Descricao), Real(f.Qtd, 3), Real(f.Preco.ToDouble(), 4))
                .arg(linha));
    LogPasso(kArea, QStringLiteral("InsereItem somado_no_item_%1").arg(linha));
    return true;
}

// The new line's values: its total, bar code, table, size/colour, lot, serial and where its price came from.
void TInsercaoDeItem::PrecificarALinhaNova(TFluxoDoItem& f)
{
    const TEstadoDoItem& e = d->e;
    const TProdutoDoItem& p = *f.produto;
    // A copy, because the state's own label total was cleared at the start and must stay so, while
    // ValorDoItem and OrigemDoPreco still need it.
    TEstadoDoItem daEntrada = e; // with the label total taken at the start
    daEntrada.FTotalEtiquetaPreco = f.totalEtiqueta;
    f.valor = ValorDoItem(daEntrada, !p.PrefixoBalanca.trimmed().isEmpty(), f.Preco, f.Qtd);
    // The packaging's code goes on the line only when it is flagged as the taxable EAN; otherwise
    // the product's own bar code is used, even if a packaging was scanned.
    f.codBarra = !e.FEmbalagemAuxiliarAtual.trimmed().isEmpty() && e.FEmbalagemEANTribAtual
        ? e.FEmbalagemAuxiliarAtual.trimmed()
        : p.CodBarra.trimmed();
    f.mesa = d->venda.MesaAtual();
    f.grade = e.FGrade;
    f.lote = e.FLoteProd;
    f.serial = e.vSerie.toLongLong();
    f.promocao = EmPromocao(p.InicioPromocao, p.FimPromocao, QDate::currentDate());
    f.origem = OrigemDoPreco(daEntrada, p, f.Preco, f.grade);
    f.kit = f.atributos.Kit && Dados->tela != kTelaPagamento;
}

// The line, its stock and a kit's rows in one unit of work; false when it did not go in, or may
// not have, and the operator was told.
bool TInsercaoDeItem::GravarALinhaNova(TFluxoDoItem& f)
{
    ITelaDeVenda& tela = d->tela;
    TEstadoDoItem& e = d->e;
    // Offline the code is the copy's own, drawn before the write; on the server the insert
    // draws it from the generator and hands it back, for the check of a lost commit.
    const QVariant codigoDaCopia = Dados->IsGlobalOffline
        ? QVariant(Dados->Numerador(QStringLiteral("VENDAS_DETALHE"), QStringLiteral("CODIGO")))
        : QVariant();
    // The line goes in first because the components' rows need its code, which InserirALinhaNova
    // leaves in f.codigo. The hook runs last, still inside the unit of work.
    const auto gravar = [&] {
        db::Transacao& tr = Dados->Transacao();
        InserirALinhaNova(f, codigoDaCopia);
        SaidaDosComponentesDaLinhaNova(tr, f.produto->Codigo, f.Qtd, f.codigo, f.atributos.Kit, f.kit, f.venda);
        if (depoisDasLinhasDoItem)
            depoisDasLinhasDoItem();
    };
    // Captures by reference, so it looks for the code that f.codigo holds when the check runs,
    // after the insert or a redraw, and not for the 0 it held when this function was made.
    const auto conferir = [&] {
        return !db::LerValor(Dados->Conexao(), QStringLiteral("select 1 from VENDAS_DETALHE where CODIGO = :C"),
                             [&](db::Consulta& q) { q.param(QStringLiteral("C"), f.codigo); },
                             db::OpcoesTransacao::Conferencia())
                    .nulo();
    };
    try {
        Dados->GravarAtomico(QStringLiteral("item do Kalvo, venda %1").arg(f.venda), gravar, conferir);
    } catch (const std::exception& x) {
        // A serial error, a lost commit and an uncertain one each get their own message and return
        // false. In all three the serial is cleared, so a repeated scan has to give it again.
        if (TSerieProduto::EhErroDeSerie(x)) {
            e.vSerie = QStringLiteral("0");
            LogAviso(kArea, QStringLiteral("serie recusada na gravacao do item"), MensagemDaExcecao(x));
            tela.MostrarAviso(S("Número de série"), TSerieProduto::MensagemDoErro(x));
            tela.Refocar();
            return false;
        }
        if (dynamic_cast<const EGravacaoPerdida*>(&x)) {
            e.vSerie = QStringLiteral("0");
            LogAviso(kArea, QStringLiteral("item nao lancado: a conexao caiu no commit"));
            tela.MostrarAviso(S("Item não lançado"), S("A conexão com o servidor caiu na hora de gravar o item, e ele "
                                                       "NÃO entrou na venda.\r\nPasse o produto de novo."));
            tela.Refocar();
            return false;
        }
        // Here it is unknown whether the line went in, so the operator is told to look at the list
        // first; scanning again at once could enter the item twice.
        if (dynamic_cast<const EGravacaoIncerta*>(&x)) {
            e.vSerie = QStringLiteral("0");
            LogAviso(kArea, QStringLiteral("item incerto: a conexao caiu no commit"));
            tela.MostrarAviso(S("Conexão com o servidor"),
                              S("A conexão com o servidor caiu na hora de gravar o item e ainda não voltou: não dá "
                                "para saber se ele entrou na venda.\r\nQuando a conexão voltar, confira a lista "
                                "antes de passar o produto de novo."));
            tela.Refocar();
            return false;
        }
        // Any other failure goes up to InsereItem, which logs it and adds the support text.
        throw;
    }
    return true;
}

// The line's one statement, drawing another code when another program took the generator's.
void TInsercaoDeItem::InserirALinhaNova(TFluxoDoItem& f, QVariant codigoPedido)
{
    const TProdutoDoItem& p = *f.produto;
    // Has no end condition of its own: it leaves by the return after a good insert or by a throw,
    // the latter at the fifth attempt at the latest.
    for (int tentativa = 1;; ++tentativa) {
        // Once the shape of the items shown is known, the block reads its line back too.
        if (d->sqlDoItem.isEmpty() || !d->comLinha) {
            QString saidas, leitura;
            d->comLinha = d->venda.PsqlDaLinhaGravada(VariavelDoBloco(QStringLiteral("FKVENDA")),
                                                      VariavelDoBloco(QStringLiteral("CODIGO_ITEM")), saidas, leitura);
            // The first insertion builds a plain text if the shape is not known yet. Later ones
            // keep it until PsqlDaLinhaGravada succeeds, and from then on the fuller text is used
            // without asking again.
            if (d->sqlDoItem.isEmpty() || d->comLinha)
                d->sqlDoItem = SqlDoItemNovo(saidas, leitura);
        }
        db::Consulta& ins = Dados->Preparada(d->sqlDoItem);
        // A null CODIGO leaves the draw to the block, and a sale without a table stores a null
        // FK_MESA rather than 0. A new line starts with no discount or surcharge, so TOTAL equals
        // VALOR_ITEM, and with SITUACAO "X", the value kSqlParaSomar looks for.
        ins.contarLinhasSoQuandoPedidas()
            .param(QStringLiteral("CODIGO"), codigoPedido)
            .param(QStringLiteral("FKVENDA"), f.venda)
            .param(QStringLiteral("FK_MESA"), f.mesa > 0 ? QVariant(f.mesa) : QVariant())
            .param(QStringLiteral("ID_PRODUTO"), p.Codigo)
            .param(QStringLiteral("ITEM"), f.situacao.proximoItem)
            .param(QStringLiteral("COD_BARRA"), f.codBarra)
            .param(QStringLiteral("QTD"), f.Qtd)
            .paramMoeda(QStringLiteral("E_MEDIO"), p.EMedio)
            .paramMoeda(QStringLiteral("PRECO"), f.Preco)
            .paramMoeda(QStringLiteral("PR_CUSTO"), p.PrCusto)
            .paramMoeda(QStringLiteral("VALOR_ITEM"), f.valor)
            .paramMoeda(QStringLiteral("VDESCONTO"), {})
            .paramMoeda(QStringLiteral("TOTAL"), f.valor)
            .param(QStringLiteral("SITUACAO"), QStringLiteral("X"))
            .param(QStringLiteral("UNIDADE"), p.Unidade)
            .param(QStringLiteral("QTD_DEVOLVIDA"), 0)
            .paramMoeda(QStringLiteral("ACRESCIMO"), {})
            .param(QStringLiteral("OS"), QVariant())
            .param(QStringLiteral("OBSERVACAO"), f.Observacao)
            .param(QStringLiteral("FK_GRADE"), f.grade)
            .param(QStringLiteral("FK_LOTE"), f.lote)
            .param(QStringLiteral("ID_SERIAL"), f.serial)
            .param(QStringLiteral("EMPROMO"), f.promocao ? QStringLiteral("S") : QStringLiteral("N"))
            .paramMoeda(QStringLiteral("PR_VENDA"), p.PrVenda)
            .param(QStringLiteral("ORIGEM_PRECO"), QString(QLatin1Char(f.origem)));
        try {
            ins.executar();
            f.codigo = ins.campo(0).comoInteiro();
            const std::vector<db::Valor>& r = ins.linha(0);
            // Column 0 is the code, 1 to 4 the totals written, and the rest the line read back. A
            // plain block returns five columns, so the second list is then empty.
            d->venda.TomarGravados(f.venda, std::vector<db::Valor>(r.begin() + 1, r.begin() + 5),
                                   std::vector<db::Valor>(r.begin() + 5, r.end()));
            return;
        } catch (const db::ErroBanco& x) {
            // Only a clash on the primary key is worth another code. Another unique violation,
            // such as one on a different key, would repeat with any code and is thrown at once.
            if (!x.eh(db::TipoErroBanco::ViolacaoUnica) ||
                !MensagemDaExcecao(x).toUpper().contains(QStringLiteral("PK_VENDAS_DETALHE")) ||
                tentativa >= kTentativasDeCodigo)
                throw;
            f.codigo = Dados->ProximoCodigoGerador(QStringLiteral("VENDAS_DETALHE"), QStringLiteral("CODIGO"),
                                                   QStringLiteral("GEN_VENDAS_DETALHE_ID"));
            // From now on the code is given, so the block's coalesce uses it instead of drawing
            // from the generator.
            codigoPedido = f.codigo;
            LogAviso(kArea, QStringLiteral("codigo do item ja usado por outro programa"),
                     QStringLiteral("venda %1 | o gerador caiu num codigo ja gravado (app do restaurante "
                                    "antigo?); o item entra com o codigo %2")
                         .arg(f.venda)
                         .arg(f.codigo));
        }
    }
}

// The entry cleared, the line written shown and the packaging forgotten.
void TInsercaoDeItem::MostrarALinhaNova(TFluxoDoItem& f)
{
    ITelaDeVenda& tela = d->tela;
    TEstadoDoItem& e = d->e;
    // The serial belongs to the unit just written; left in place, it would go on to the next
    // product.
    e.vSerie = QStringLiteral("0");
    ConferirAtacado(f);
    tela.LimparEntrada();
    tela.Refocar();
    // Committed before the line is shown, so the screen presents an item that is already stored.
    Dados->ComitarConexao();
    d->venda.MostrarLinhaGravada(f.venda, f.codigo);
    auto& itens = d->venda.qryItem();
    LogInfo(kArea, QStringLiteral("item lancado"),
            QStringLiteral("produto %1 | %2 | qtd %3 | unit %4 | total %5")
                .arg(f.produto->Codigo)
                .arg(Curto(f.Descricao), Real(f.Qtd, 3), Real(f.Preco.ToDouble(), 4), Real(f.Total.ToDouble(), 2)));
    // Clearing the packaging's code is enough to forget it, even though its price and quantity
    // stay in the state: ValorDoItem, OrigemDoPreco and PrecificarALinhaNova ignore the packaging
    // when the code is empty.
    e.FEmbalagemAuxiliarAtual.clear();
    e.FEmbalagemEANTribAtual = false;
    // Leaves the cursor on the last line before the screen refreshes its list and totals; an empty
    // or closed list has no line to go to.
    if (itens.ativo() && !itens.vazio())
        itens.ultimo();
    tela.AtualizarItensETotais();
}

// Puts the chosen grade's price and the resulting total into the screen's fields. Without a price
// above zero for the grade, the fields keep the product's own values.
void TInsercaoDeItem::AplicarPrecoDaGrade(double q)
{
    const db::Valor preco = db::LerValor(Dados->Transacao(), QStringLiteral("select PRECO from PRODUTO_GRADE where CODIGO = :C"),
                                         [&](db::Consulta& c) { c.param(QStringLiteral("C"), d->e.FGrade); });
    const Currency p = preco.comoMoeda();
    if (p <= Currency())
        return;
    d->tela.DefinirCampo(TCampoEntrada::Preco, p.ToString(2, false));
    // On the Caixa page the product is rounded to cents by the ABNT rule; elsewhere it keeps four
    // places and is reduced to two only when written into the field.
    const Currency total = d->tela.PaginaAtiva() == TPaginaVenda::Caixa ? Currency::Produto(p, Qtd4(q), 2, arABNT)
                                                                         : Currency::Produto(p, Qtd4(q), 4);
    d->tela.DefinirCampo(TCampoEntrada::Total, total.ToString(2, false));
}

// Asks for the grade, applies its price and, where no further confirmation is needed, inserts the
// item. The price must be applied before InsereItem is called, because the price and total passed
// to it are read back from the fields.
void TInsercaoDeItem::EscolherGradeELancar(const TProdutoDoItem& produto)
{
    // Set before the dialog opens, so that if the choice fails with an exception, the previous
    // product's grade is not left in the state.
    d->e.FGrade = -1;
    d->e.FGrade = d->tela.EscolherGrade(produto.Codigo);
    AplicarPrecoDaGrade(d->QuantidadeDoCampo());
    const bool caixa = d->tela.PaginaAtiva() == TPaginaVenda::Caixa;
    // On the Caixa page without the fast mode, only the fields are filled and the insertion is
    // left for a later call. The fast mode and the other pages insert at once.
    if (caixa && d->e.ehCaixaRapido != u"S")
        return;
    InsereItem(&produto, d->tela.TextoDoCampo(TCampoEntrada::Produto),
               caixa ? QString() : d->tela.TextoDoCampo(TCampoEntrada::Observacao), d->PrecoDoCampo(),
               d->QuantidadeDoCampo(), TextoParaValor(d->tela.TextoDoCampo(TCampoEntrada::Total)));
}

} // namespace kalvo
