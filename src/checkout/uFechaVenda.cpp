/*
 * Keeps one sale row in memory for the payment screen, along with the settings reads and money
 * helpers that the closing relies on. The constructor loads the sale, EditarVenda opens the copy
 * for changes, and GravarVenda writes it, commits and loads it again, while CancelarEdicao just
 * loads it again. The row copy and the edit flag live in the private state, and each successful
 * load replaces the first and clears the second. Queries run on the data module's shared
 * transaction, so a commit here is made on the connection that the other users of that module
 * share.
 */
#include "checkout/uFechaVenda.h"

#include "base/Excecoes.h"
#include "checkout/uFechaVendaEstado.h"
#include "checkout/uTelaDePagamento.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <algorithm>

namespace kalvo {

using namespace fechamento;

// The instance is built on the first call and handed out by reference, so what one caller binds is
// seen by all later callers.
TLigacoesFechamento& LigacoesFechamento()
{
    static TLigacoesFechamento ligacoes;
    return ligacoes;
}

namespace fechamento {

db::Transacao& Tr()
{
    return Dados->Transacao();
}

void Comitar()
{
    Dados->ComitarConexao();
}

QString Log2(Currency v)
{
    return v.ToStringPonto(2);
}

// Without a company row the defaults of the struct are returned. The left join keeps the company's
// switches readable even when it has no sales parameters row.
TConfigDoFechamento ConfigDoFechamento()
{
    TConfigDoFechamento c;
    db::Consulta q(Tr(), QStringLiteral(
        "select e.PAGAMENTO_DINHEIRO, e.LOJA_ROUPA, e.HABILITA_ACRESCIMO, p.CLIENTE_PADRAO from EMPRESA e "
        "left join VENDAS_PARAMETROS p on p.EMPRESA = e.CODIGO where e.CODIGO = :E"));
    q.param(QStringLiteral("E"), Dados->idEmpresa);
    q.executar();
    if (q.vazia())
        return c;
    const auto sim = [&](int i) { return q.campo(i).comoTexto().trimmed().toUpper() == QLatin1String("S"); };
    c.PagamentoDinheiro = sim(0);
    c.LojaRoupa = sim(1);
    c.HabilitaAcrescimo = sim(2);
    c.ClientePadrao = q.campo(3).comoInteiro();
    return c;
}

// Zero or negative ids return before any query. A read that fails is logged and not raised, so the
// closing goes on with the totals as they stand.
TTotaisDaOS TotaisDaOS(qint64 fkOs)
{
    TTotaisDaOS t;
    if (fkOs <= 0)
        return t;
    try {
        db::Consulta q(Tr(), QStringLiteral("select TOTAL_GERAL, TOTAL_PRODUTOS from OS_MASTER where CODIGO = :OS"));
        q.param(QStringLiteral("OS"), fkOs);
        q.executar();
        if (!q.vazia()) {
            t.TotalGeral = q.campo(0).comoMoeda();
            t.TotalProdutos = q.campo(1).comoMoeda();
        }
    } catch (const std::exception& e) {
        // The service orders live in their own screens' tables; without them there is no order.
        LogErro(kArea, QStringLiteral("nao li a ordem de servico da venda"),
                QStringLiteral("os %1 | %2").arg(fkOs).arg(MensagemDaExcecao(e)));
    }
    return t;
}

} // namespace fechamento

TOpcoesDaTela OpcoesDaTelaDePagamento()
{
    TOpcoesDaTela o;
    db::Consulta q(Tr(), QStringLiteral(
        "select e.HABILITA_DESCONTO_KALVO, e.HABILITA_ACRESCIMO, e.MOSTRA_RATEIO, p.TIPO_APLICATIVO, e.RAZAO, e.CNPJ "
        "from EMPRESA e left join VENDAS_PARAMETROS p on p.EMPRESA = e.CODIGO where e.CODIGO = :E"));
    q.param(QStringLiteral("E"), Dados->idEmpresa);
    q.executar();
    if (!q.vazia()) {
        const auto sim = [&](int i) { return q.campo(i).comoTexto().trimmed().toUpper() == QLatin1String("S"); };
        o.HabilitaDesconto = sim(0);
        o.HabilitaAcrescimo = sim(1);
        o.MostraRateio = sim(2);
        o.TipoAplicativo = q.campo(3).comoTexto().trimmed().toUpper();
        o.Razao = q.campo(4).comoTexto();
        o.Cnpj = q.campo(5).comoTexto();
    }
    // The terminal's query must be open and hold a row before its field is read. Unlike the
    // company switches above, this flag is compared without upper-casing, so a lower-case "s" does
    // not count.
    auto& t = Dados->qryTerminal();
    o.TerminalImprime = t.ativo() && !t.vazio() && t.campo(QStringLiteral("IMPRIME")).comoTexto().trimmed() == QLatin1String("S");
    return o;
}

// The offsets restart after the skipped letter: row 2 gives B, row 21 gives B + 19 = U, row 22
// gives W and row 25 gives Z.
QString LetraDaLinha(int linha)
{
    if (linha < 0 || linha > 25)
        return {};
    if (linha <= 1)
        return QStringLiteral("A");
    if (linha <= 21)
        return QString(QLatin1Char(char('B' + linha - 2)));
    return QString(QLatin1Char(char('W' + linha - 22)));
}

// Each share is rounded to cents on its own, then the difference to the full amount is put on one
// item so that the parts add up exactly. Spreading 1.00 over three items of 1.00 gives 0.33 each,
// 0.99 in all; the first item takes the missing cent and ends with 0.34.
std::vector<Currency> RatearPelosItens(Currency valor, Currency subtotal, const std::vector<TItemDoRateio>& itens,
                                       TColunaRateio coluna)
{
    std::vector<Currency> partes(itens.size());
    // Leaves all parts at zero, one per item, and keeps a zero subtotal from becoming the divisor
    // below.
    if (subtotal <= Currency() || valor.EhZero())
        return partes;
    Currency soma;
    for (size_t i = 0; i < itens.size(); ++i) {
        partes[i] = Currency::Proporcao(valor, itens[i].ValorItem, subtotal, 2, arABNT);
        soma += partes[i];
    }
    // The difference can be negative: 2.00 over three items of 1.00 rounds to 0.67 each, 2.01 in
    // all, so one part drops to 0.66.
    const Currency diferenca = (valor - soma).ArredondadoABNT(2);
    if (!diferenca.EhZero() && !itens.empty()) {
        size_t maior = 0;
        Currency totalMaior;
        for (size_t i = 0; i < itens.size(); ++i) {
            const Currency total = coluna == TColunaRateio::Desconto ? itens[i].TotalSemAParte - partes[i]
                                                                     : itens[i].TotalSemAParte + partes[i];
            // The first item always seeds the comparison, so one is chosen even if every total is
            // negative; the strict comparison keeps the earlier item on a tie.
            if (i == 0 || total > totalMaior) {
                maior = i;
                totalMaior = total;
            }
        }
        partes[maior] += diferenca;
    }
    return partes;
}

// Zero passes. A negative value is logged with its field and sale before the throw, so the log
// keeps the case whatever the caller does with the exception.
Currency BarrarValorNegativo(const QString& campo, Currency valor, qint64 venda)
{
    if (valor >= Currency())
        return valor;
    LogErro(kFiscal, QStringLiteral("valor negativo barrado antes do XML"),
            QStringLiteral("%1 = %2, venda %3").arg(campo, Log2(valor)).arg(venda));
    throw Exception(QStringLiteral("O campo %1 ficou NEGATIVO (%2) e documento fiscal nao aceita valor negativo.\r\n\r\n"
                                   "Confira o desconto, o acrescimo e a tabela de preco desta venda antes de emitir.")
                        .arg(campo, valor.ToString(2, true)));
}

QString TextoDoTotalDivergente(Currency totalDaNota, Currency totalDaVenda)
{
    return QStringLiteral("Os itens desta venda mudaram depois que a tela de pagamento abriu.\r\n\r\n"
                          "Total dos itens da nota: R$ %1\r\nTotal usado no pagamento: R$ %2\r\n\r\n"
                          "A nota NÃO foi enviada e o número NÃO foi gasto. Feche esta tela, confira os itens da "
                          "venda no caixa e refaça o pagamento.")
        .arg(totalDaNota.ToString(2, false), totalDaVenda.ToString(2, false));
}

// A sale that does not exist makes the load throw, so no object is ever left without its row.
TFechaVenda::TFechaVenda(ITelaDePagamento& tela, qint64 venda) : d(std::make_unique<Impl>(tela, venda))
{
    RelerVenda();
}

// Defined here and not in the header because the unique_ptr needs the complete Impl type to
// destroy it.
TFechaVenda::~TFechaVenda() = default;

const TVendaDaTela& TFechaVenda::Venda() const
{
    return d->v;
}

TVendaDaTela& TFechaVenda::EditarVenda()
{
    d->editando = true;
    return d->v;
}

bool TFechaVenda::Editando() const
{
    return d->editando;
}

// The row is read into a local and assigned only at the end, so a failed read leaves the previous
// copy and the edit flag as they were.
void TFechaVenda::RelerVenda()
{
    db::Consulta q(Tr(), QStringLiteral(
        "select m.CODIGO, m.SITUACAO, m.ID_CLIENTE, m.CPF_NOTA, c.CNPJ, m.SUBTOTAL, m.DESCONTO, m.PERCENTUAL, "
        "m.ACRESCIMO, m.PERCENTUAL_ACRESCIMO, m.TOTAL, m.DINHEIRO, m.TROCO, m.TOTAL_TROCA, m.FK_OS, m.FKORCAMENTO, "
        "m.OBSERVACOES, c.RAZAO, m.NOME, m.FK_TABELA "
        "from VENDAS_MASTER m left join PESSOA c on c.CODIGO = m.ID_CLIENTE where m.CODIGO = :V"));
    q.param(QStringLiteral("V"), d->venda);
    q.executar();
    if (q.vazia())
        throw Exception(QStringLiteral("A venda %1 não foi encontrada.").arg(d->venda));
    TVendaDaTela v;
    v.Codigo = q.campo(0).comoInteiro();
    v.Situacao = q.campo(1).comoTexto().trimmed();
    v.IdCliente = q.campo(2).comoInteiro();
    v.CpfNota = q.campo(3).comoTexto();
    v.CnpjDoCliente = q.campo(4).comoTexto();
    v.Subtotal = q.campo(5).comoMoeda();
    v.Desconto = q.campo(6).comoMoeda();
    v.Percentual = q.campo(7).comoMoeda();
    v.Acrescimo = q.campo(8).comoMoeda();
    v.PercentualAcrescimo = q.campo(9).comoMoeda();
    v.Total = q.campo(10).comoMoeda();
    v.Dinheiro = q.campo(11).comoMoeda();
    v.Troco = q.campo(12).comoMoeda();
    v.TotalTroca = q.campo(13).comoMoeda();
    v.FkOs = q.campo(14).comoInteiro();
    v.FkOrcamento = q.campo(15).comoInteiro();
    v.Observacoes = q.campo(16).comoTexto();
    v.Cliente = q.campo(17).comoTexto();
    v.Nome = q.campo(18).comoTexto();
    v.FkTabela = q.campo(19).comoInteiro();
    // Remembers that one of the four discount and surcharge columns was null, which the money
    // fields alone cannot tell.
    v.ValoresNulos = q.campo(6).nulo() || q.campo(7).nulo() || q.campo(8).nulo() || q.campo(9).nulo();
    d->v = v;
    d->editando = false;
}

void TFechaVenda::CancelarEdicao()
{
    RelerVenda();
}

// Does nothing outside an edit. Only the columns listed in the update are stored; a change to
// another field, such as the customer or the status, is lost when the row is loaded again.
void TFechaVenda::GravarVenda()
{
    if (!d->editando)
        return;
    RecalcularTotal();
    const TVendaDaTela& v = d->v;
    db::Consulta u(Tr(), QStringLiteral(
        "update VENDAS_MASTER set CPF_NOTA = :CPF, SUBTOTAL = :SUBTOTAL, DESCONTO = :DESCONTO, PERCENTUAL = :PERCENTUAL, "
        "ACRESCIMO = :ACRESCIMO, PERCENTUAL_ACRESCIMO = :PACRESCIMO, TOTAL = :TOTAL, DINHEIRO = :DINHEIRO, "
        "TROCO = :TROCO, OBSERVACOES = :OBS, FK_TABELA = :TABELA where CODIGO = :V"));
    u.param(QStringLiteral("CPF"), v.CpfNota)
        .paramMoeda(QStringLiteral("SUBTOTAL"), v.Subtotal)
        .paramMoeda(QStringLiteral("DESCONTO"), v.Desconto)
        .paramMoeda(QStringLiteral("PERCENTUAL"), v.Percentual)
        .paramMoeda(QStringLiteral("ACRESCIMO"), v.Acrescimo)
        .paramMoeda(QStringLiteral("PACRESCIMO"), v.PercentualAcrescimo)
        .paramMoeda(QStringLiteral("TOTAL"), v.Total)
        .paramMoeda(QStringLiteral("DINHEIRO"), v.Dinheiro)
        .paramMoeda(QStringLiteral("TROCO"), v.Troco)
        .param(QStringLiteral("OBS"), v.Observacoes)
        .param(QStringLiteral("TABELA"), v.FkTabela > 0 ? QVariant(v.FkTabela) : QVariant())
        .param(QStringLiteral("V"), d->venda);
    u.executar();
    Comitar();
    RelerVenda();
    // The status comes from the row just reloaded. The zero lines are deleted only after the
    // commit, with the edit flag already cleared.
    const QString s = d->v.Situacao;
    if (s == QLatin1String("F") || s == QLatin1String("T") || s == QLatin1String("G"))
        ApagarLinhasZeradas();
}

} // namespace kalvo
