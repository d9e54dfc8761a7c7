/*
 * Keeps the sale in front of the operator: one record of VENDAS_MASTER, the items that follow it,
 * and the totals derived from those items. VendaExiste finds the last open sale or has inserevenda
 * create one, and AbrirVenda loads it and fills the screen. Saving the record triggers
 * RecalcularTotaisDaVenda, which writes the totals, commits and refreshes. A new line takes a
 * shorter way: the write leaves its totals, and perhaps the line itself, in Impl, and
 * MostrarLinhaGravada shows them, rereading from the server when they do not fit what is on the
 * screen.
 */
#include "sale/uVendaKalvo.h"

#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ErroBanco.h"
#include "sale/uPrecoVenda.h"

#include <QDate>
#include <QStringList>
#include <QTime>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");
// Counts the first attempt too: the fifth collision in a row is thrown to the caller.
constexpr int kTentativasDeCodigo = 5;

QString Dinheiro(Currency v)
{
    return v.ToString(2, true);
}

} // namespace

// The surcharge enters the total but not the percentage: 200 gross, 30 of discount and 5 of
// surcharge give a total of 175 and 15 percent.
TTotaisDaVenda TotaisDaVenda(Currency somaBruta, Currency somaDescontos, Currency acrescimo)
{
    TTotaisDaVenda t;
    t.Subtotal = somaBruta;
    t.Desconto = somaDescontos;
    t.Total = somaBruta - somaDescontos + acrescimo;
    // Keeps a sale without items, or one whose sum is not positive, from dividing by zero; the
    // percentage then stays as it started.
    if (somaBruta > Currency())
        t.Percentual = Currency::Quociente(somaDescontos * 100, somaBruta, 2);
    return t;
}

// A sum without grouping gives one row even for a sale with no items, and coalesce turns its nulls
// into zeros, so the fields are read without asking whether a row came.
TTotaisDaVenda TotaisDasLinhas(db::Transacao& tr, qint64 venda, Currency acrescimo)
{
    db::Consulta s(tr, QStringLiteral(
        "select coalesce(sum(VALOR_ITEM), 0), coalesce(sum(VDESCONTO), 0) from VENDAS_DETALHE where FKVENDA = :V"));
    s.param(QStringLiteral("V"), venda);
    s.executar();
    return TotaisDaVenda(s.campo(0).comoMoeda(), s.campo(1).comoMoeda(), acrescimo);
}

// Writes inside the caller's transaction and leaves the commit to the caller.
void GravarTotaisDaVenda(db::Transacao& tr, qint64 venda, const TTotaisDaVenda& t)
{
    db::Consulta u(tr, QStringLiteral(
        "update VENDAS_MASTER set SUBTOTAL = :SUBTOTAL, DESCONTO = :DESCONTO, TOTAL = :TOTAL, "
        "PERCENTUAL = :PERCENTUAL where CODIGO = :CODIGO"));
    u.paramMoeda(QStringLiteral("SUBTOTAL"), t.Subtotal)
        .paramMoeda(QStringLiteral("DESCONTO"), t.Desconto)
        .paramMoeda(QStringLiteral("TOTAL"), t.Total)
        .paramMoeda(QStringLiteral("PERCENTUAL"), t.Percentual)
        .param(QStringLiteral("CODIGO"), venda);
    u.executar();
}

// The items' columns, the same in the items shown and in one line read alone.
const QString kColunasDosItens = QStringLiteral("select d.*, p.DESCRICAO VIRTUAL_PRODUTO, p.DESCRICAO DESCRICAO_SL");
// The left join keeps a line whose product row is missing, with a null name. The blanks at both
// ends let a column or a where clause be joined directly.
const QString kDeItens = QStringLiteral(" from VENDAS_DETALHE d left join PRODUTO p on p.CODIGO = d.ID_PRODUTO ");

namespace {
// A line of the sale with the sale's count of lines, by its code and the sale's (markers or
// block variables).
QString SqlDaLinhaLida(const QString& venda, const QString& linha)
{
    // LINHAS must stay the last column: JuntarLinhaLida takes the count from the back of the row
    // and PsqlDaLinhaGravada declares the last variable as bigint. The test on FKVENDA makes a
    // line code of another sale give no row.
    return kColunasDosItens
         + QStringLiteral(", (select count(*) from VENDAS_DETALHE where FKVENDA = %1) LINHAS").arg(venda) + kDeItens
         + QStringLiteral("where d.CODIGO = %1 and d.FKVENDA = %2").arg(linha, venda);
}
} // namespace

QString SqlDosTotaisPelasLinhas()
{
    // PERCENTUAL as TotaisDaVenda: the quotient (four decimals here) rounded half away from zero.
    const QString de = QStringLiteral(" from VENDAS_DETALHE where FKVENDA = :CODIGO)");
    // One statement sums, writes and returns, so what is shown is what was stored. With no lines
    // the sum is null, the test above zero fails and the percentage becomes 0. GravarTotais reads
    // the returned columns by position, so their order is fixed.
    return QStringLiteral("update VENDAS_MASTER set SUBTOTAL = (select coalesce(sum(VALOR_ITEM), 0)") + de +
           QStringLiteral(", DESCONTO = (select coalesce(sum(VDESCONTO), 0)") + de +
           QStringLiteral(", TOTAL = (select coalesce(sum(VALOR_ITEM), 0) - coalesce(sum(VDESCONTO), 0)") + de +
           QStringLiteral(" + :ACRESCIMO, PERCENTUAL = (select case when sum(VALOR_ITEM) > 0 then "
                          "round(sum(VDESCONTO) * 100 / sum(VALOR_ITEM), 2) else 0 end") + de +
           QStringLiteral(" where CODIGO = :CODIGO returning SUBTOTAL, DESCONTO, TOTAL, PERCENTUAL");
}

// Adds one line's value to the stored subtotal instead of summing all lines, and leaves the
// discount as it is, so it fits only a line without a discount of its own. With SUBTOTAL 80,
// DESCONTO 10, ACRESCIMO 5 and a value of 20, the results are 100, 10, 95 and 10 percent. The
// arguments are pasted in as SQL, so they must be variable names or expressions of the block, not
// typed text.
QString PsqlDosTotaisComANovaLinha(const QString& venda, const QString& valor, const QString& subtotal,
                                   const QString& desconto, const QString& total, const QString& percentual)
{
    // The right-hand sides read the row as it was: the new subtotal is spelled out each time.
    const QString novo = QStringLiteral("(coalesce(SUBTOTAL, 0) + %1)").arg(valor);
    return QStringLiteral("update VENDAS_MASTER set SUBTOTAL = %1, DESCONTO = coalesce(DESCONTO, 0), "
                          "TOTAL = %1 - coalesce(DESCONTO, 0) + coalesce(ACRESCIMO, 0), "
                          "PERCENTUAL = case when %1 > 0 then round(coalesce(DESCONTO, 0) * 100 / %1, 2) else 0 end "
                          "where CODIGO = %2 returning SUBTOTAL, DESCONTO, TOTAL, PERCENTUAL into %3, %4, %5, %6;")
        .arg(novo, venda, subtotal, desconto, total, percentual);
}

Currency TextoParaValor(const QString& texto)
{
    QString s = texto.trimmed();
    s.remove(QLatin1Char(' '));
    if (s.isEmpty())
        return {};
    const int virgula = s.lastIndexOf(QLatin1Char(','));
    const int ponto = s.lastIndexOf(QLatin1Char('.'));
    QChar decimal;
    if (virgula >= 0 && ponto >= 0)
        decimal = virgula > ponto ? QLatin1Char(',') : QLatin1Char('.');
    else if (virgula >= 0)
        decimal = s.count(QLatin1Char(',')) == 1 ? QLatin1Char(',') : QChar();
    else if (ponto >= 0)
        decimal = s.count(QLatin1Char('.')) == 1 ? QLatin1Char('.') : QChar();
    QString limpo;
    // With no decimal separator the position is -1, which no index matches, so the loop drops
    // every comma and point. When there is one, it is written as a comma whichever way it was
    // typed.
    const int posDecimal = decimal.isNull() ? -1 : s.lastIndexOf(decimal);
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (i == posDecimal)
            limpo += QLatin1Char(',');
        else if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            continue;
        else
            limpo += c;
    }
    const auto v = Currency::TryFromString(limpo);
    // A text that cannot be converted gives zero, as an empty one does; the caller cannot tell
    // these from a typed zero.
    return v ? *v : Currency();
}

// The kind of terminal matters only at the counter; tables and delivery have one letter each on
// any terminal.
QString TipoDaVendaNova(TPaginaVenda pagina, bool terminalCaixa)
{
    switch (pagina) {
    case TPaginaVenda::Mesas:
        return QStringLiteral("R");
    case TPaginaVenda::Delivery:
        return QStringLiteral("D");
    case TPaginaVenda::Caixa:
        break;
    }
    return terminalCaixa ? QStringLiteral("V") : QStringLiteral("P");
}

// The query gives one row even when no sale matches, with a null code, because max has no group.
// On the tables page without a chosen table it finds the newest open sale of any table.
QString SqlUltimaVendaAberta(TPaginaVenda pagina, bool terminalCaixa, bool comMesa)
{
    QString sql = QStringLiteral(
        "select max(CODIGO) CODIGO from VENDAS_MASTER where SITUACAO = 'X' and FKEMPRESA = :EMP and TELA = :TELA");
    if (pagina == TPaginaVenda::Mesas) {
        if (comMesa)
            sql += QStringLiteral(" and FK_MESA = :MESA");
        return sql;
    }
    // Outside the tables the sale must belong to the current cash register. A terminal that is not
    // a cash register also asks for the user, so users under the same register number do not get
    // each other's sale.
    sql += QStringLiteral(" and FK_CAIXA = :ACAIXA");
    if (!terminalCaixa)
        sql += QStringLiteral(" and FK_USUARIO = :USU");
    return sql;
}

// The joined names are left joins, so a sale without a seller, price table or courier still loads.
// For the phone, a CELULAR1 of blanks is trimmed to empty and turned into null, which lets
// coalesce go on to FONE1 and then to an empty text.
QString SqlDaVenda(const QString& modo)
{
    // Lookups are join columns: they come back with every refresh of the row.
    QString sql = QStringLiteral(
        "select m.*, c.RAZAO VIRTUAL_CLIENTE, c.CNPJ VIRTUAL_CNPJ, c.ENDERECO VIRTUAL_ENDERECO, "
        "c.NUMERO VIRTUAL_NUMERO, c.BAIRRO VIRTUAL_BAIRRO, c.COMPLEMENTO VIRTUAL_COMPLEMENTO, "
        "coalesce(nullif(trim(c.CELULAR1), ''), nullif(trim(c.FONE1), ''), '') VIRTUAL_CELULAR, "
        "v.NOME VIRTUAL_VENDEDOR, e.FANTASIA VIRTUALEMPRESA, t.DESCRICAO VIRTUAL_TABELA, "
        "t.ACRESCIMO VIRTUAL_TX_ACRESC, en.NOME VIRTUAL_ENTREGADOR "
        "from VENDAS_MASTER m "
        "left join PESSOA c on c.CODIGO = m.ID_CLIENTE "
        "left join VENDEDORES v on v.CODIGO = m.FK_VENDEDOR "
        "left join EMPRESA e on e.CODIGO = m.FKEMPRESA "
        "left join TABELA_PRECO t on t.CODIGO = m.FK_TABELA "
        "left join ENTREGADOR en on en.CODIGO = m.FK_ENTREGADOR "
        "where m.CODIGO = :COD and m.TELA = :TELA");
    // In restaurant mode a code loads whatever its situation and cash register. In the other modes
    // a sale already closed, or of another register, comes back empty. The marker ACAIXA exists
    // only in this branch, and AbrirVenda sets it under the same condition.
    if (modo != kModoRestaurante)
        sql += QStringLiteral(" and m.FK_CAIXA = :ACAIXA and m.SITUACAO = 'X'");
    return sql;
}

struct TVendaKalvo::Impl {
    explicit Impl(ITelaDeVenda& t)
        : tela(t), qryVenda(Dados->Transacao()), qryItem(Dados->Transacao())
    {
    }
    ITelaDeVenda& tela;
    db::ConsultaDados qryVenda;
    db::ConsultaDados qryItem;
    // Set while the totals are being redone. Saving the record inside that work fires
    // depoisDeGravar, which calls RecalcularTotaisDaVenda again; this flag ends that second call
    // at once.
    bool recalculando = false;
    // What the last GravarTotaisPelasLinhas wrote, as the server returned it.
    qint64 vendaDosTotais = 0;
    // In the order SUBTOTAL, DESCONTO, TOTAL, PERCENTUAL. They count only for the sale in
    // vendaDosTotais, where 0 means there are none to show.
    std::vector<db::Valor> totaisGravados;
    // The columns of a line read back with the sale's count of lines, as the engine gave them;
    // and such a line read back by the write itself.
    std::vector<db::InfoCampo> formaDaLinha;
    // Used once: JuntarLinhaLida moves it out, and an empty one makes it read the line from the
    // server.
    std::vector<db::Valor> linhaGravada;
    // The newest sale inserevenda created.
    qint64 criadaAqui = 0;
};

// Sets up both queries and their hooks without loading a sale. The items take their :CODIGO from
// the record through the master link, so they follow whichever sale the record holds.
TVendaKalvo::TVendaKalvo(ITelaDeVenda& tela) : d(std::make_unique<Impl>(tela))
{
    d->qryVenda.definirNome(QStringLiteral("qryVenda"));
    d->qryVenda.definirAtualizacao(QStringLiteral("VENDAS_MASTER"), {QStringLiteral("CODIGO")});
    d->qryItem.definirNome(QStringLiteral("qryItem"));
    d->qryItem.definirSql(kColunasDosItens + kDeItens +
                          QStringLiteral("where d.FKVENDA = :CODIGO order by d.ITEM, d.CODIGO"));
    d->qryItem.definirAtualizacao(QStringLiteral("VENDAS_DETALHE"), {QStringLiteral("CODIGO")});
    d->qryItem.definirMestre(&d->qryVenda, {QStringLiteral("CODIGO")});
    // What the item grids and the item bar show: the product's name and its grade.
    d->qryItem.adicionarCalculado(QStringLiteral("DESCRICAO_GRADE"), db::TipoCampo::Texto, 200);
    // The grade's suffix is appended only for a line that has a grade; other lines show the plain
    // product name.
    d->qryItem.aoCalcularCampos = [](db::ConjuntoDados& q) {
        QString t = q.campo(QStringLiteral("DESCRICAO_SL")).comoTexto();
        const qint64 grade = q.campo(QStringLiteral("FK_GRADE")).comoInteiro();
        if (grade > 0)
            t += Dados->SufixoGrade(0, grade);
        q.campo(QStringLiteral("DESCRICAO_GRADE")).definir(QVariant(t));
    };
    // Runs at each opening of the record, also when it comes back empty; the label then shows 0.
    d->qryVenda.depoisDeAbrir = [this](db::ConjuntoDados& q) {
        if (!q.vazio())
            DefinirReferenciaLog(QStringLiteral("venda %1").arg(q.campo(QStringLiteral("CODIGO")).comoInteiro()));
        // The discount typed on the record keeps its total in step.
        q.campo(QStringLiteral("DESCONTO")).aoMudar = [](db::Campo& c) {
            // The same sum as TotaisDaVenda: subtotal less discount plus surcharge. It only
            // changes the record in memory; the totals from the lines are written after the record
            // is saved.
            auto& v = c.conjunto();
            v.campo(QStringLiteral("TOTAL")).definirMoeda(v.campo(QStringLiteral("SUBTOTAL")).comoMoeda() - c.comoMoeda() +
                                                          v.campo(QStringLiteral("ACRESCIMO")).comoMoeda());
        };
        AtualizarLabelVenda();
        if (!d->qryItem.ativo())
            d->qryItem.abrir();
    };
    // Any save of the record therefore also rewrites its totals from the lines, commits and
    // refreshes. Code that saves the record need not call the recalculation itself.
    d->qryVenda.depoisDeGravar = [this](db::ConjuntoDados&) { RecalcularTotaisDaVenda(VendaCarregada()); };
    d->qryVenda.depoisDeExcluir = d->qryVenda.depoisDeGravar;
}

TVendaKalvo::~TVendaKalvo() = default;

db::ConsultaDados& TVendaKalvo::qryVenda() const { return d->qryVenda; }
db::ConsultaDados& TVendaKalvo::qryItem() const { return d->qryItem; }

// Gives 0 for a record that is closed or empty, the value the other methods test for before they
// touch its fields.
qint64 TVendaKalvo::VendaCarregada() const
{
    if (!d->qryVenda.ativo() || d->qryVenda.vazio())
        return 0;
    return d->qryVenda.campo(QStringLiteral("CODIGO")).comoInteiro();
}

bool TVendaKalvo::VendaCriadaAqui() const
{
    const qint64 v = VendaCarregada();
    // The test above zero is needed because both values are 0 when no sale is loaded and none was
    // created.
    return v > 0 && v == d->criadaAqui;
}

// Gives 0 outside the tables page even if the table list still stands on a row, so a counter sale
// does not pick up a table.
int TVendaKalvo::MesaAtual() const
{
    if (d->tela.PaginaAtiva() != TPaginaVenda::Mesas)
        return 0;
    auto& m = Dados->Conjuntos().qryMesas;
    if (!m.ativo() || m.vazio())
        return 0;
    return int(m.campo(QStringLiteral("CODIGO")).comoInteiro());
}

// Has a side effect: when no open sale is found it also closes the items, so those of an earlier
// sale do not stay on the screen.
qint64 TVendaKalvo::UltimaVendaAberta()
{
    const TPaginaVenda pagina = d->tela.PaginaAtiva();
    const int mesa = MesaAtual();
    db::Consulta q(Dados->Transacao(), SqlUltimaVendaAberta(pagina, Dados->TerminalCaixa, mesa > 0));
    q.param(QStringLiteral("EMP"), Dados->qryEmpresa().campo(QStringLiteral("CODIGO")).comoInteiro());
    q.param(QStringLiteral("TELA"), Dados->FTIpoKalvo);
    // Which markers exist depends on the page and the terminal, so each optional one is set only
    // if the SQL names it. A new condition in SqlUltimaVendaAberta needs its value here too.
    const QStringList nomes = q.nomesDosParametros();
    if (nomes.contains(QStringLiteral("ACAIXA")))
        q.param(QStringLiteral("ACAIXA"), Dados->idCaixa);
    if (nomes.contains(QStringLiteral("USU")))
        q.param(QStringLiteral("USU"), Dados->idUsuario);
    if (nomes.contains(QStringLiteral("MESA")))
        q.param(QStringLiteral("MESA"), mesa);
    q.executar();
    const qint64 codigo = q.vazia() || q.campo(0).nulo() ? 0 : q.campo(0).comoInteiro();
    if (codigo == 0)
        d->qryItem.fechar();
    return codigo;
}

void TVendaKalvo::VendaExiste()
{
    Dados->LimpaReservadasVazias(Dados->idCaixa, 0);
    const bool mesas = d->tela.PaginaAtiva() == TPaginaVenda::Mesas;
    // A cash-register terminal with no register number neither looks for a sale nor creates one,
    // except on the tables page.
    if (!mesas && Dados->TerminalCaixa && Dados->idCaixa <= 0)
        return;
    const qint64 codigo = UltimaVendaAberta();
    if (codigo == 0) {
        inserevenda();
        return;
    }
    AbrirVenda(codigo, Dados->FTIpoKalvo);
    // The load filters again, so even a code just found can give an empty record; there is nothing
    // to edit then.
    if (VendaCarregada() == 0)
        return;
    auto& v = d->qryVenda;
    // A sale left open from an earlier day takes today's dates and the current lot. The edit is
    // not saved here: it stays pending until the next save, such as the one
    // RecalcularTotaisDaVenda does before refreshing.
    v.editar();
    const QDate hoje = QDate::currentDate();
    v.campo(QStringLiteral("DATA_EMISSAO")).definir(hoje);
    v.campo(QStringLiteral("DATA_SAIDA")).definir(hoje);
    // At a table the sale keeps the register number it already has.
    if (!mesas)
        v.campo(QStringLiteral("FK_CAIXA")).definir(Dados->idCaixa);
    v.campo(QStringLiteral("LOTE")).definir(Dados->Lote);
}

void TVendaKalvo::AbrirVenda(qint64 codigo, const QString& modo)
{
    DefinirReferenciaLog(codigo > 0 ? QStringLiteral("venda %1").arg(codigo) : QString());
    auto& v = d->qryVenda;
    // Without a code, restaurant mode clears the screen's sale, since a free table has none; the
    // other modes leave the loaded sale as it is.
    if (codigo <= 0) {
        if (modo == kModoRestaurante) {
            d->qryItem.fechar();
            v.fechar();
        }
        return;
    }
    // By mode on every load: a terminal that sells at the counter and at tables loads both.
    v.definirSql(SqlDaVenda(modo));
    v.param(QStringLiteral("COD"), codigo);
    v.param(QStringLiteral("TELA"), modo);
    if (modo != kModoRestaurante)
        v.param(QStringLiteral("ACAIXA"), Dados->idCaixa);
    // Opening fires depoisDeAbrir, which updates the sale number and opens the items if they were
    // closed.
    v.abrir();
    if (!d->qryItem.ativo())
        d->qryItem.abrir();
    // A sale loaded with items shows its last one, as right after its scan.
    if (auto& itens = d->qryItem; itens.ativo() && !itens.vazio()) {
        itens.ultimo();
        // Price and total are filled in only while the product field is empty, so an entry the
        // operator has begun is not overwritten.
        if (d->tela.TextoDoCampo(TCampoEntrada::Produto).trimmed().isEmpty()) {
            d->tela.DefinirCampo(TCampoEntrada::Preco, itens.campo(QStringLiteral("PRECO")).comoMoeda().ToString(2, false));
            d->tela.DefinirCampo(TCampoEntrada::Total, itens.campo(QStringLiteral("TOTAL")).comoMoeda().ToString(2, false));
        }
    }
    d->tela.AtualizarItensETotais();
    MostrarTotaisLaterais();
}

// Creates an open sale with zero totals, commits it and loads it. A `cliente` of 0 or less means
// the default customer.
void TVendaKalvo::inserevenda(qint64 cliente)
{
    d->tela.LimparEntrada();
    Dados->ReabrirConfiguracaoDoCaixa();
    auto& cfg = Dados->qryConfig();
    // Without a configuration row both customer and seller fall back to code 1; customer 1 is the
    // one NomeDoCliente calls "Consumidor Final".
    const bool comConfig = cfg.ativo() && !cfg.vazio();
    const qint64 clientePadrao = comConfig ? cfg.campo(QStringLiteral("CLIENTE_PADRAO")).comoInteiro() : 1;
    const qint64 vendedorPadrao = comConfig ? cfg.campo(QStringLiteral("VENDEDOR_PADRAO")).comoInteiro() : 1;
    const TPaginaVenda pagina = d->tela.PaginaAtiva();
    const int mesa = MesaAtual();

    db::Transacao& tr = Dados->Transacao();
    const db::Valor vendedorDoUsuario = db::LerValor(tr, QStringLiteral("select FK_VENDEDOR from USUARIOS where CODIGO = :ID"),
                                                     [](db::Consulta& q) { q.param(QStringLiteral("ID"), Dados->idUsuario); });
    // The seller tied to the user wins over the configured one; null or 0 counts as none.
    const qint64 vendedor = !vendedorDoUsuario.nulo() && vendedorDoUsuario.comoInteiro() > 0 ? vendedorDoUsuario.comoInteiro()
                                                                                             : vendedorPadrao;
    const QDate hoje = QDate::currentDate();
    qint64 codigo = 0;
    // Each turn asks for a new code, and the loop ends by a successful insert or by an exception.
    for (int tentativa = 1;; ++tentativa) {
        codigo = Dados->Numerador(QStringLiteral("VENDAS_MASTER"), QStringLiteral("CODIGO"));
        db::Consulta ins(tr, QStringLiteral(
            "insert into VENDAS_MASTER (CODIGO, DATA_EMISSAO, DATA_SAIDA, ID_CLIENTE, FK_USUARIO, FK_CAIXA, "
            "FK_VENDEDOR, CPF_NOTA, SUBTOTAL, TIPO_DESCONTO, DESCONTO, TROCO, DINHEIRO, TOTAL, SITUACAO, FKEMPRESA, "
            "PERCENTUAL, TIPO, NECF, FKORCAMENTO, FK_MESA, LOTE, GERA_FINANCEIRO, PERCENTUAL_ACRESCIMO, ACRESCIMO, "
            "FK_TABELA, PEDIDO, OS, FK_OS, TOTAL_TROCA, FORMA_PAGAMENTO, FK_ENTREGADOR, TELA, FLAG_NFCE, HORA) "
            "values (:CODIGO, :DATA_EMISSAO, :DATA_SAIDA, :ID_CLIENTE, :FK_USUARIO, :FK_CAIXA, :FK_VENDEDOR, "
            ":CPF_NOTA, :SUBTOTAL, :TIPO_DESCONTO, :DESCONTO, :TROCO, :DINHEIRO, :TOTAL, :SITUACAO, :FKEMPRESA, "
            ":PERCENTUAL, :TIPO, :NECF, :FKORCAMENTO, :FK_MESA, :LOTE, :GERA_FINANCEIRO, :PERCENTUAL_ACRESCIMO, "
            ":ACRESCIMO, :FK_TABELA, :PEDIDO, :OS, :FK_OS, :TOTAL_TROCA, :FORMA_PAGAMENTO, :FK_ENTREGADOR, :TELA, "
            ":FLAG_NFCE, :HORA)"));
        const QVariant nulo;
        ins.param(QStringLiteral("CODIGO"), codigo)
            .param(QStringLiteral("DATA_EMISSAO"), hoje)
            .param(QStringLiteral("DATA_SAIDA"), hoje)
            .param(QStringLiteral("ID_CLIENTE"), cliente > 0 ? cliente : clientePadrao)
            .param(QStringLiteral("FK_USUARIO"), Dados->idUsuario)
            .param(QStringLiteral("FK_CAIXA"), Dados->idCaixa)
            .param(QStringLiteral("FK_VENDEDOR"), vendedor)
            .param(QStringLiteral("CPF_NOTA"), QString(""))
            .paramMoeda(QStringLiteral("SUBTOTAL"), {})
            .param(QStringLiteral("TIPO_DESCONTO"), QStringLiteral("D"))
            .paramMoeda(QStringLiteral("DESCONTO"), {})
            .paramMoeda(QStringLiteral("TROCO"), {})
            .paramMoeda(QStringLiteral("DINHEIRO"), {})
            .paramMoeda(QStringLiteral("TOTAL"), {})
            .param(QStringLiteral("SITUACAO"), QStringLiteral("X"))
            .param(QStringLiteral("FKEMPRESA"), Dados->qryEmpresa().campo(QStringLiteral("CODIGO")).comoInteiro())
            .paramMoeda(QStringLiteral("PERCENTUAL"), {})
            .param(QStringLiteral("TIPO"), TipoDaVendaNova(pagina, Dados->TerminalCaixa))
            .param(QStringLiteral("FK_MESA"), mesa > 0 ? QVariant(mesa) : nulo)
            .param(QStringLiteral("LOTE"), Dados->Lote)
            .paramMoeda(QStringLiteral("ACRESCIMO"), {})
            .param(QStringLiteral("TELA"), Dados->FTIpoKalvo)
            .param(QStringLiteral("HORA"), QTime::currentTime());
        // These columns have no value when a sale begins. Together with the values above they
        // cover all the markers of the insert, so a column added to the statement needs its value
        // in one of the two places.
        for (const char* n : {"NECF", "FKORCAMENTO", "GERA_FINANCEIRO", "PERCENTUAL_ACRESCIMO", "FK_TABELA", "PEDIDO",
                              "OS", "FK_OS", "TOTAL_TROCA", "FORMA_PAGAMENTO", "FK_ENTREGADOR", "FLAG_NFCE"})
            ins.param(QString::fromLatin1(n), nulo);
        try {
            ins.executar();
            break;
        } catch (const db::ErroBanco& e) {
            // Only a repeated key is worth another try; any other error, or the last allowed
            // collision, goes to the caller.
            if (!e.eh(db::TipoErroBanco::ViolacaoUnica) || tentativa >= kTentativasDeCodigo)
                throw;
            // Another terminal took the code first: a fresh snapshot sees it.
            LogAviso(kArea, QStringLiteral("codigo da venda ja usado"),
                     QStringLiteral("codigo %1 | tentativa %2").arg(codigo).arg(tentativa));
            Dados->ComitarConexao();
        }
    }
    // The marks of adds into lines only matter until their write's check: a day is plenty.
    db::Consulta(tr, QStringLiteral("delete from VENDAS_DETALHE_MARCA where CRIADO < dateadd(-1 day to current_timestamp)"))
        .executar();
    // The sale is committed before it is loaded and before a table points to it, so other
    // terminals can already see it by then.
    Dados->ComitarConexao();
    // Noted only after the commit, so a failed creation leaves the earlier code in place.
    d->criadaAqui = codigo;
    AbrirVenda(codigo, Dados->FTIpoKalvo);
    LogInfo(kArea, QStringLiteral("venda aberta"),
            QStringLiteral("caixa %1 | lote %2 | tela %3").arg(Dados->idCaixa).arg(Dados->Lote).arg(Dados->FTIpoKalvo));
    // Ties the table to its new sale; counter and delivery sales, and a tables page with no table
    // chosen, skip this.
    if (pagina == TPaginaVenda::Mesas && mesa > 0) {
        auto& m = Dados->Conjuntos().qryMesas;
        m.editar();
        m.campo(QStringLiteral("FK_VENDA")).definir(codigo);
        m.gravar();
    }
    d->tela.LigarBalanca();
}

// Rewrites the totals from the lines and brings the screen in step, in a fixed order: save the
// pending edit, write the totals, commit, refresh. With a sale of 0 it writes nothing but still
// refreshes.
void TVendaKalvo::RecalcularTotaisDaVenda(qint64 venda)
{
    if (d->recalculando)
        return;
    d->recalculando = true;
    // Clears the flag on every way out, exceptions included. Were it left set after a failed
    // write, later recalculations would return at once and the totals would stop following the
    // lines.
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{d->recalculando};
    if (venda > 0) {
        // Read from the record before it is saved, so a surcharge still being edited already
        // counts.
        const Currency acrescimo = Acrescimo(venda);
        // A pending edit of the record goes first, so the refresh below keeps it.
        if (d->qryVenda.editando())
            d->qryVenda.gravar();
        GravarTotais(venda, acrescimo);
        Dados->ComitarConexao();
    }
    if (d->qryVenda.ativo()) {
        d->qryVenda.atualizar();
        MostrarTotaisLaterais();
    }
    d->tela.AtualizarItensETotais();
}

// The surcharge is known only for the loaded sale, from its record; any other sale counts with
// zero.
Currency TVendaKalvo::Acrescimo(qint64 venda) const
{
    return venda == VendaCarregada() ? d->qryVenda.campo(QStringLiteral("ACRESCIMO")).comoMoeda() : Currency();
}

TTotaisDaVenda TVendaKalvo::GravarTotais(qint64 venda, Currency acrescimo)
{
    db::Consulta& u = Dados->Preparada(SqlDosTotaisPelasLinhas());
    u.contarLinhasSoQuandoPedidas().param(QStringLiteral("CODIGO"), venda).paramMoeda(QStringLiteral("ACRESCIMO"), acrescimo);
    u.executar();
    TTotaisDaVenda t;
    // Cleared first: if the update matches no sale, no row comes back, the mark stays 0 and
    // MostrarGravado rereads instead of showing older totals.
    d->vendaDosTotais = 0;
    if (!u.vazia()) {
        d->vendaDosTotais = venda;
        d->totaisGravados = u.linha(0);
        t.Subtotal = u.campo(0).comoMoeda();
        t.Desconto = u.campo(1).comoMoeda();
        t.Total = u.campo(2).comoMoeda();
        t.Percentual = u.campo(3).comoMoeda();
    }
    return t;
}

// Does not commit or refresh. The caller commits together with its own lines and then calls
// MostrarLinhaGravada, which finds the totals kept here.
TTotaisDaVenda TVendaKalvo::GravarTotaisPelasLinhas(qint64 venda)
{
    return GravarTotais(venda, Acrescimo(venda));
}

// Takes over what a write returned by itself, so that showing it needs no further query.
void TVendaKalvo::TomarGravados(qint64 venda, std::vector<db::Valor> totais, std::vector<db::Valor> linha)
{
    // Anything but exactly four totals sets the mark to 0, which sends MostrarGravado to a full
    // reread.
    d->vendaDosTotais = totais.size() == 4 ? venda : 0;
    d->totaisGravados = std::move(totais);
    // A line with a different number of columns than the last one read is dropped, and
    // JuntarLinhaLida then reads it from the server.
    d->linhaGravada = linha.size() == d->formaDaLinha.size() ? std::move(linha) : std::vector<db::Valor>();
}

// Writes the variable declarations and the select that let a block return the new line along with
// its write. It needs the column shape JuntarLinhaLida keeps from its own query, so it gives false
// until one such read has happened, and the caller must then do without the line.
bool TVendaKalvo::PsqlDaLinhaGravada(const QString& venda, const QString& linha, QString& saidas,
                                     QString& leitura) const
{
    const std::vector<db::InfoCampo>& forma = d->formaDaLinha;
    if (forma.empty())
        return false;
    QStringList declaradas, destinos;
    for (std::size_t i = 0; i < forma.size(); ++i) {
        const db::InfoCampo& c = forma[i];
        // All capitals, so the unquoted declaration and the quoted use further down name the same
        // variable.
        const QString nome = QStringLiteral("LINHA_%1").arg(i);
        // Every column of a table takes that column's type; the count is the only expression.
        if (i + 1 < forma.size() && (c.tabela.isEmpty() || c.origem.isEmpty()))
            return false;
        // With ITEM at index 3, for instance, this gives "LINHA_3 type of column
        // VENDAS_DETALHE.ITEM". Tying the variable to the column spares a list of types here.
        declaradas << (i + 1 < forma.size() ? QStringLiteral("%1 type of column %2.%3").arg(nome, c.tabela, c.origem)
                                            : QStringLiteral("%1 bigint").arg(nome));
        destinos << QStringLiteral(":\"%1\"").arg(nome);
    }
    saidas = declaradas.join(QStringLiteral(", "));
    leitura = SqlDaLinhaLida(venda, linha) + QStringLiteral(" into ") + destinos.join(QStringLiteral(", ")) + u';';
    return true;
}

void TVendaKalvo::MostrarLinhaGravada(qint64 venda, qint64 linha)
{
    MostrarGravado(venda, linha);
}

// Shows a write with as little reading as possible: totals from memory, and the new line added to
// the items on the screen. A `linha` of 0 means that no line was added; the items are then reread
// and not checked against the totals.
void TVendaKalvo::MostrarGravado(qint64 venda, qint64 linha)
{
    auto& v = d->qryVenda;
    const bool gravados = d->vendaDosTotais == venda && venda > 0 && d->totaisGravados.size() == 4;
    // The kept totals fit only this sale, loaded and not being edited. In any other case the mark
    // is cleared and record and items are read again.
    if (!gravados || !v.ativo() || v.editando() || VendaCarregada() != venda) {
        d->vendaDosTotais = 0;
        Reler(true);
        return;
    }
    auto& itens = d->qryItem;
    bool naoSomam = false;
    const bool juntou = linha > 0 && itens.ativo() && !itens.editando() && JuntarLinhaLida(venda, linha, naoSomam);
    // The totals are spent here, so a later call cannot show them again for another write.
    d->vendaDosTotais = 0;
    const std::vector<db::Valor> t = d->totaisGravados;
    if (!juntou) {
        // Only the items are read; the record's new totals are already in hand.
        Reler(false);
        // Totals that grew by the line alone must still add up to every line there is.
        if (linha > 0 && itens.ativo() && !itens.editando()) {
            Currency soma, descontos;
            const db::Campo* valor = itens.acharCampo(QStringLiteral("VALOR_ITEM"));
            const db::Campo* desconto = itens.acharCampo(QStringLiteral("VDESCONTO"));
            for (int i = 0; valor && desconto && i < itens.quantidade(); ++i) {
                soma += itens.valorEm(i, valor->indice()).comoMoeda();
                descontos += itens.valorEm(i, desconto->indice()).comoMoeda();
            }
            // Example: the stored subtotal was 80 and a line of 20 made it 100, but the lines read
            // add up to 110. The stored figure had missed a change, so it cannot be shown as it
            // is.
            naoSomam = naoSomam || soma != t[0].comoMoeda() || descontos != t[1].comoMoeda();
        }
    }
    if (naoSomam) {
        LogAviso(kArea, QStringLiteral("totais da venda refeitos pelas linhas"),
                 QStringLiteral("venda %1 | linha %2").arg(venda).arg(linha));
        // Sums all lines again on the server, which replaces the totals grown by one line, and
        // refreshes the record and the screen.
        RecalcularTotaisDaVenda(venda);
        return;
    }
    v.tomarLidos({{QStringLiteral("SUBTOTAL"), t[0]},
                  {QStringLiteral("DESCONTO"), t[1]},
                  {QStringLiteral("TOTAL"), t[2]},
                  {QStringLiteral("PERCENTUAL"), t[3]}});
    MostrarTotaisLaterais();
}

// Puts one new line after the items shown instead of reading them all. False means the items must
// be reread; `naoSomam` is set as well when the sums disagree, which tells the caller that the
// totals themselves need redoing.
bool TVendaKalvo::JuntarLinhaLida(qint64 venda, qint64 linha, bool& naoSomam)
{
    auto& itens = d->qryItem;
    const int n = itens.quantidade();
    // The write read the line back itself, or it is read now.
    std::vector<db::Valor> lida = std::move(d->linhaGravada);
    // The kept line serves one call only; left there, it could be taken for a later line.
    d->linhaGravada.clear();
    if (lida.empty()) {
        static const QString sql = SqlDaLinhaLida(QStringLiteral(":CODIGO"), QStringLiteral(":LINHA"));
        db::Consulta* q = &Dados->PreparadaParaLer(sql);
        q->param(QStringLiteral("CODIGO"), venda).param(QStringLiteral("LINHA"), linha);
        q->executar();
        // Kept even if no row came, since the shape alone is what PsqlDaLinhaGravada needs for the
        // next write.
        d->formaDaLinha = q->infoDosCampos();
        if (q->vazia())
            return false;
        lida = q->linha(0);
    }
    // With 3 items shown the sale must now have 4. Any other count means lines came or went
    // elsewhere, and adding this one would not give the true list.
    if (lida.empty() || lida.back().comoInteiro() != n + 1)
        return false;
    // Without the count, the row has the same columns in the same positions as the items' query,
    // so an index of the items also serves for this row.
    lida.pop_back();
    // The new line goes last in the items' order (ITEM, then CODIGO).
    const auto indice = [&](const char* nome) {
        const db::Campo* c = itens.acharCampo(QLatin1String(nome));
        // A calculated field has no place in the row read from the server, so it counts as not
        // found.
        return c && !c->calculado() ? c->indice() : -1;
    };
    const int item = indice("ITEM"), codigo = indice("CODIGO"), valor = indice("VALOR_ITEM"), desconto = indice("VDESCONTO");
    if (item < 0 || codigo < 0 || valor < 0 || desconto < 0 || size_t(std::max({item, codigo, valor, desconto})) >= lida.size())
        return false;
    // If the last item shown has a higher ITEM, or the same ITEM and a higher code, the new line
    // belongs further up and the items are reread to get the order right.
    if (n > 0) {
        const qint64 ultimoItem = itens.valorEm(n - 1, item).comoInteiro();
        if (ultimoItem > lida[size_t(item)].comoInteiro() ||
            (ultimoItem == lida[size_t(item)].comoInteiro() && itens.valorEm(n - 1, codigo).comoInteiro() > linha))
            return false;
    }
    // What is shown must add up to what the server summed: else another hand changed the lines.
    Currency soma = lida[size_t(valor)].comoMoeda(), descontos = lida[size_t(desconto)].comoMoeda();
    for (int i = 0; i < n; ++i) {
        soma += itens.valorEm(i, valor).comoMoeda();
        descontos += itens.valorEm(i, desconto).comoMoeda();
    }
    // The kept totals are SUBTOTAL and DESCONTO here. The comparison can be exact because both
    // sides are Currency, not floating point.
    if (soma != d->totaisGravados[0].comoMoeda() || descontos != d->totaisGravados[1].comoMoeda()) {
        naoSomam = true;
        return false;
    }
    try {
        itens.tomarLinhaLida(n, std::move(lida), true);
    } catch (const db::ErroUsoBanco&) {
        return false; // the structure changed under the items shown
    }
    return true;
}

// With `registro` true it refreshes the record and the labels; otherwise, or if the record is
// closed, only the items.
void TVendaKalvo::Reler(bool registro)
{
    // With nothing of ours pending, what is committed is what there is: the open read-only
    // transaction reads it without a transaction of its own.
    db::Transacao& leitura = Dados->TransacaoLeitura();
    // An active transaction may hold writes not yet committed, which the read-only one would not
    // see; an edit in progress also keeps both queries where they are.
    if (!Dados->Transacao().ativa() && !d->qryVenda.editando() && !d->qryItem.editando()) {
        Dados->GarantirTransacaoLeitura();
        // If the read-only transaction did not become active, both queries read on their usual
        // one.
        if (leitura.ativa()) {
            d->qryVenda.lerNa(&leitura);
            d->qryItem.lerNa(&leitura);
        }
    }
    // Gives both queries back on every way out, exceptions included, so the read-only transaction
    // serves this one reading and not the edits that follow.
    struct Devolver {
        Impl& d;
        ~Devolver()
        {
            d.qryVenda.lerNa(nullptr);
            d.qryItem.lerNa(nullptr);
        }
    } devolver{*d};
    if (registro && d->qryVenda.ativo()) { // the items follow their sale
        d->qryVenda.atualizar();
        MostrarTotaisLaterais();
    } else if (d->qryItem.ativo()) {
        d->qryItem.atualizar();
    }
}

void TVendaKalvo::AtualizarLabelVenda()
{
    d->tela.MostrarNumeroDaVenda(VendaCarregada());
}

void TVendaKalvo::MostrarTotaisLaterais()
{
    const Currency zero;
    // With no sale loaded the labels show zeros and no customer, and the seller in the status bar
    // is left as it was.
    QString acrescimo = Dinheiro(zero), subtotal = acrescimo, desconto = acrescimo, cliente;
    const qint64 venda = VendaCarregada();
    if (venda > 0) {
        auto& v = d->qryVenda;
        // The record's figures also when a whole discount leaves nothing to pay.
        acrescimo = Dinheiro(v.campo(QStringLiteral("ACRESCIMO")).comoMoeda());
        subtotal = Dinheiro(v.campo(QStringLiteral("SUBTOTAL")).comoMoeda());
        desconto = Dinheiro(v.campo(QStringLiteral("DESCONTO")).comoMoeda());
        // The name the record was read with, while its customer is still the one read.
        const db::Campo& id = v.campo(QStringLiteral("ID_CLIENTE"));
        // The joined name belongs to the customer the record was read with. During an edit or
        // after a change of customer it may be the former one's, so the name is looked up by the
        // current code; customer 1 has a fixed name.
        cliente = !v.editando() && !id.alterado() && id.comoInteiro() != 1
            ? v.campo(QStringLiteral("VIRTUAL_CLIENTE")).comoTexto()
            : NomeDoCliente(id.comoInteiro());
        d->tela.DefinirTextoDeStatus(2, QStringLiteral("Vendedor: ") + v.campo(QStringLiteral("VIRTUAL_VENDEDOR")).comoTexto());
    }
    d->tela.MostrarTotaisLaterais(acrescimo, subtotal, desconto, cliente);
}

// Code 1 needs no query. A code without a row, or with a null name, gives an empty text.
QString TVendaKalvo::NomeDoCliente(qint64 cliente)
{
    if (cliente == 1)
        return QStringLiteral("Consumidor Final");
    const db::Valor r = db::LerValor(Dados->Transacao(), QStringLiteral("select RAZAO from PESSOA where CODIGO = :C"),
                                     [&](db::Consulta& q) { q.param(QStringLiteral("C"), cliente); });
    return r.nulo() ? QString() : r.comoTexto();
}

void TVendaKalvo::btnVendedorClick()
{
    if (d->tela.AcaoParadaSemServidor())
        return;
    int vendedor = 0;
    QString nome;
    // Presets the list with the sale's seller; with no sale loaded it starts from 0 and an empty
    // name.
    if (VendaCarregada() > 0) {
        vendedor = int(d->qryVenda.campo(QStringLiteral("FK_VENDEDOR")).comoInteiro());
        nome = d->qryVenda.campo(QStringLiteral("VIRTUAL_VENDEDOR")).comoTexto();
    }
    try {
        d->tela.EscolherVendedor(vendedor, nome);
    } catch (...) {
        // If the chooser fails midway, whatever it had already put in both variables is still
        // recorded, and the exception then goes on to the caller.
        GravarVendedorDaVenda(vendedor, nome);
        throw;
    }
    GravarVendedorDaVenda(vendedor, nome);
}

void TVendaKalvo::GravarVendedorDaVenda(int vendedor, const QString& nome)
{
    const qint64 venda = VendaCarregada();
    if (venda > 0) {
        auto& v = d->qryVenda;
        // The record may already be in edit, as VendaExiste leaves it; those pending values are
        // then saved along with the seller.
        if (!v.editando())
            v.editar();
        v.campo(QStringLiteral("FK_VENDEDOR")).definir(vendedor);
        // Saving also redoes the totals and refreshes the record, through depoisDeGravar.
        v.gravar();
        Dados->ComitarConexao();
        LogInfo(kArea, QStringLiteral("vendedor da venda alterado"),
                QStringLiteral("venda %1 | vendedor %2").arg(venda).arg(vendedor));
    }
    // With no sale loaded nothing is stored and only the status text changes.
    d->tela.DefinirTextoDeStatus(2, QStringLiteral("Vendedor: ") + nome);
}

// Gives back the courier's name for the caller to show, or an empty text when there is no sale or
// no chooser. The record is saved whatever the chooser did, so leaving both values untouched
// stores the same courier again.
QString TVendaKalvo::btnEntregadorClick(const std::function<void(int& entregador, QString& nome)>& escolher)
{
    const qint64 venda = VendaCarregada();
    if (venda <= 0 || !escolher)
        return {};
    auto& v = d->qryVenda;
    int entregador = int(v.campo(QStringLiteral("FK_ENTREGADOR")).comoInteiro());
    QString nome = v.campo(QStringLiteral("VIRTUAL_ENTREGADOR")).comoTexto();
    escolher(entregador, nome);
    if (!v.editando())
        v.editar();
    // A code of 0 or less is stored as null, which means no courier.
    v.campo(QStringLiteral("FK_ENTREGADOR")).definir(entregador > 0 ? QVariant(entregador) : QVariant());
    v.gravar();
    Dados->ComitarConexao();
    LogInfo(kArea, QStringLiteral("entregador da venda alterado"),
            QStringLiteral("venda %1 | entregador %2").arg(venda).arg(entregador));
    return nome;
}

void TVendaKalvo::btnConsCliForClick()
{
    // Only a closed record stops here. One that is open but empty still gets the customer search,
    // and the choice is then not stored.
    if (!d->qryVenda.ativo()) {
        LogAviso(kArea, QStringLiteral("identificar cliente sem venda aberta"),
                 QStringLiteral("modo ") + Dados->FTIpoKalvo);
        d->tela.MostrarAviso(QStringLiteral("Identificar o cliente"),
                             QStringLiteral("Não há venda aberta. Abra a mesa, ou lance o primeiro item, antes de "
                                            "identificar o cliente."));
        return;
    }
    const int cliente = d->tela.EscolherCliente();
    if (cliente > 0 && VendaCarregada() > 0) {
        auto& v = d->qryVenda;
        if (!v.editando())
            v.editar();
        v.campo(QStringLiteral("ID_CLIENTE")).definir(cliente);
        v.gravar();
        Dados->ComitarConexao();
        // Comes after the save because the new prices are worked out from the customer on the
        // record.
        ReprecificarPeloCliente();
    }
    // Brings the joined name of the new customer, and also runs when the search was left without a
    // choice.
    if (d->qryVenda.ativo())
        d->qryVenda.atualizar();
    MostrarTotaisLaterais();
}

// Applies the customer's price table to the items of the loaded sale; with no item changed, the
// totals stay and no message appears.
void TVendaKalvo::ReprecificarPeloCliente()
{
    const qint64 venda = VendaCarregada();
    if (venda <= 0)
        return;
    const int n = ReprecificarVendaPeloCliente(venda, int(d->qryVenda.campo(QStringLiteral("ID_CLIENTE")).comoInteiro()));
    if (n <= 0)
        return;
    // The totals are redone from the new prices before the items are reread and before the
    // message, so the operator reads it over figures already up to date.
    RecalcularTotaisDaVenda(venda);
    d->qryItem.atualizar();
    AtualizarLabelVenda();
    d->tela.MostrarAviso(QStringLiteral("Atenção"),
                         n == 1 ? QStringLiteral("1 item foi reprecificado pela tabela de preco do cliente.")
                                : QStringLiteral("%1 itens foram reprecificados pela tabela de preco do cliente.").arg(n));
}

} // namespace kalvo
