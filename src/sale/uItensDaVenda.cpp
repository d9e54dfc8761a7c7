/*
 * Changes lines already on a sale: one unit more or less, deletion with a reason and an audit
 * record, discount, and price replacement. An action copies the item query's current row into a
 * TLinhaDoItem, checks permissions and limits on that copy, and writes by the copied CODIGO.
 * Writes run in Dados->GravarAtomico, which takes the work and a second function that asks the
 * database whether the result is there. Afterwards the queries are refreshed and the totals
 * brought up to date, so cursor position matters before and after each write. Authorisation
 * results pass through the shared Dados fields vAutorizar and idSupervisorAutorizou.
 */
#include "sale/uItensDaVenda.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "catalogue/uDMEstoque.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "register/audit/uAuditoriaKalvo.h"
#include "sale/uInsereItem.h"
#include "sale/uPrecoVenda.h"
#include "sale/uTelaDeVenda.h"
#include "sale/uVendaKalvo.h"

#include <cmath>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");
// While Dados->tela holds this value, the writes here move no stock, the negative-stock block is
// skipped and AlterarPrecoDoItem does nothing.
const QString kTelaPagamento = QStringLiteral("FPG");
// Used for both the audit header and the item capture in ExcluirLinha, so the two records carry
// the same event name.
const QString kEventoExclusao = QStringLiteral("EXCLUI_ITEM");

QString S(const char* s)
{
    return QString::fromUtf8(s);
}
// Only a trimmed "S" counts as yes. A closed or empty company query reads as no, the same as a
// column with another value.
bool EmpresaDiz(const char* coluna)
{
    auto& e = Dados->qryEmpresa();
    return e.ativo() && !e.vazio() && e.campo(QString::fromLatin1(coluna)).comoTexto().trimmed() == u"S";
}
// Returns 0 when no company row is loaded, so callers cannot tell that case from a stored 0.
double EmpresaReal(const char* coluna)
{
    auto& e = Dados->qryEmpresa();
    return e.ativo() && !e.vazio() ? e.campo(QString::fromLatin1(coluna)).comoReal() : 0;
}
// Fixed decimals with a point whatever the locale, for log texts: Real(2.5, 3) gives "2.500".
QString Real(double v, int casas)
{
    return QString::number(v, 'f', casas);
}

// The product's price columns that the reference price and the limits read.
struct TPrecosDoProduto {
    // These stay at zero when the product row is not found.
    double QtdAtacado = 0, Desconto = 0;
    Currency PrecoAtacado, PrVenda;
};
TPrecosDoProduto LerPrecosDoProduto(int produto)
{
    // The fields are read by position below, so the column order here must match campo(0) to
    // campo(3).
    db::Consulta q(Dados->Transacao(), QStringLiteral(
        "select QTD_ATACADO, DESCONTO, PRECO_ATACADO, PR_VENDA from PRODUTO where CODIGO = :CODIGO"));
    q.param(QStringLiteral("CODIGO"), produto);
    q.executar();
    TPrecosDoProduto p;
    if (!q.vazia()) {
        p.QtdAtacado = q.campo(0).comoReal();
        p.Desconto = q.campo(1).comoReal();
        p.PrecoAtacado = q.campo(2).comoMoeda();
        p.PrVenda = q.campo(3).comoMoeda();
    }
    return p;
}

} // namespace

// Holds references only: the screen, the item dialogs, the sale and the insertion must all outlive
// this object.
struct TItensDaVenda::Impl {
    Impl(ITelaDeVenda& t, ITelaDeItens& i, TVendaKalvo& v, TInsercaoDeItem& n) : tela(t), itens(i), venda(v), insercao(n) {}
    ITelaDeVenda& tela;
    ITelaDeItens& itens;
    TVendaKalvo& venda;
    TInsercaoDeItem& insercao;

    // The sale's NFC-e past its editable states: its number.
    bool TravadaPelaNFCe(int& numero)
    {
        // The lookup fills these two as well, but callers here need only the number for their
        // message.
        QString serie, situacao;
        return Dados->NFCeQueTravaVenda(venda.VendaCarregada(), numero, serie, situacao);
    }
    // A supervisor passes without a dialog; for anyone else the dialog's answer becomes the
    // result. It is also left in Dados->vAutorizar, overwriting what an earlier action put there.
    bool AutorizarSeNaoSupervisor(const QString& motivo)
    {
        Dados->vAutorizar = true;
        if (!Dados->eSupervisor)
            Dados->vAutorizar = itens.Autorizar(motivo);
        return Dados->vAutorizar;
    }
    void Reabrir(qint64 linha)
    {
        // The refresh can move the cursor, and LinhaAtual reads whatever row it stands on, so the
        // line is located again by its key. A closed query is left closed.
        auto& q = venda.qryItem();
        if (q.ativo()) {
            q.atualizar();
            q.localizar(QStringLiteral("CODIGO"), linha);
        }
    }
    // A line's price columns written as one unit of work, without any stock movement.
    void GravarPreco(const TLinhaDoItem& l, Currency preco, Currency vdesconto, Currency pdesconto, Currency valor,
                     bool zerarAcrescimo, const std::function<void()>& depois)
    {
        // The line's own limits, as for any write of its value.
        if (const QString recusa = ConferirValorDoItem(valor); !recusa.isEmpty())
            throw Exception(recusa);
        // A replaced price starts without a surcharge, while a discount keeps the one the line
        // already has.
        const Currency acrescimo = zerarAcrescimo ? Currency() : l.Acrescimo;
        const Currency total = TotalDaLinha(valor, vdesconto, acrescimo);
        // Limits and totals are settled before this call, so a refused value never opens the unit
        // of work, and a repeated run would write the same figures.
        Dados->GravarAtomico(
            QStringLiteral("preco do item %1 do Kalvo, produto %2").arg(l.Codigo).arg(l.Produto),
            [&] {
                // MUDOU follows zerarAcrescimo: a replaced price marks ORIGEM_PRECO as 'U', while
                // a discount leaves the recorded origin as it was.
                db::Consulta u(Dados->Transacao(), QStringLiteral(
                    "update VENDAS_DETALHE set PRECO = :PRECO, VDESCONTO = :VDESCONTO, PDESCONTO = :PDESCONTO, "
                    "ACRESCIMO = :ACRESCIMO, VALOR_ITEM = :VALOR, TOTAL = :TOTAL, "
                    "ORIGEM_PRECO = iif(:MUDOU = 1, 'U', ORIGEM_PRECO) where CODIGO = :CODIGO"));
                u.paramMoeda(QStringLiteral("PRECO"), preco)
                    .paramMoeda(QStringLiteral("VDESCONTO"), vdesconto)
                    .paramMoeda(QStringLiteral("PDESCONTO"), pdesconto)
                    .paramMoeda(QStringLiteral("ACRESCIMO"), acrescimo)
                    .paramMoeda(QStringLiteral("VALOR"), valor)
                    .paramMoeda(QStringLiteral("TOTAL"), total)
                    .param(QStringLiteral("MUDOU"), zerarAcrescimo ? 1 : 0)
                    .param(QStringLiteral("CODIGO"), l.Codigo);
                u.executar();
                // Runs inside the unit of work, so an exception from it leaves by the same path as
                // a failed update.
                if (depois)
                    depois();
            },
            [&] {
                // Finding the row with the new price, discount and total means the write is in the
                // database. No row means it is not, hence the negated nulo().
                return !db::LerValor(Dados->Conexao(),
                                     QStringLiteral("select 1 from VENDAS_DETALHE where CODIGO = :CODIGO and PRECO = :PRECO "
                                                    "and VDESCONTO = :VDESCONTO and TOTAL = :TOTAL"),
                                     [&](db::Consulta& q) {
                                         q.param(QStringLiteral("CODIGO"), l.Codigo)
                                             .paramMoeda(QStringLiteral("PRECO"), preco)
                                             .paramMoeda(QStringLiteral("VDESCONTO"), vdesconto)
                                             .paramMoeda(QStringLiteral("TOTAL"), total);
                                     })
                            .nulo();
            });
    }
};

TItensDaVenda::TItensDaVenda(ITelaDeVenda& tela, ITelaDeItens& itens, TVendaKalvo& venda, TInsercaoDeItem& insercao)
    : d(std::make_unique<Impl>(tela, itens, venda, insercao))
{
}
TItensDaVenda::~TItensDaVenda() = default;

// Returns a copy, so later refreshes or cursor moves do not change what a caller is working on.
// Without an open query or a row it returns a default line, and callers test Codigo <= 0 before
// going on.
TLinhaDoItem TItensDaVenda::LinhaAtual() const
{
    TLinhaDoItem l;
    auto& q = d->venda.qryItem();
    if (!q.ativo() || q.vazio())
        return l;
    // The explicit return type keeps the field a reference; a plain lambda would deduce a value
    // and copy it.
    const auto c = [&](const char* n) -> const db::Campo& { return q.campo(QString::fromLatin1(n)); };
    l.Codigo = c("CODIGO").comoInteiro();
    l.Produto = int(c("ID_PRODUTO").comoInteiro());
    l.Item = int(c("ITEM").comoInteiro());
    l.Qtd = c("QTD").comoReal();
    l.Preco = c("PRECO").comoMoeda();
    l.ValorItem = c("VALOR_ITEM").comoMoeda();
    l.VDesconto = c("VDESCONTO").comoMoeda();
    l.Acrescimo = c("ACRESCIMO").comoMoeda();
    l.Total = c("TOTAL").comoMoeda();
    l.Grade = int(c("FK_GRADE").comoInteiro());
    l.Lote = int(c("FK_LOTE").comoInteiro());
    l.Serial = int(c("ID_SERIAL").comoInteiro());
    l.Os = c("OS").comoTexto();
    l.CodBarra = c("COD_BARRA").comoTexto();
    l.Descricao = c("VIRTUAL_PRODUTO").comoTexto();
    return l;
}

// Shared by the plus and minus actions and by BarraDoItem, so a button's state and its click
// follow the same rule. It looks up the product's attributes on each call.
bool TItensDaVenda::PodeMudarQuantidadeDoItem()
{
    const TLinhaDoItem l = LinhaAtual();
    if (l.Codigo <= 0)
        return false;
    const TAtributosProdutoKalvo a = d->insercao.AtributosDoProduto(l.Produto);
    // The qualification is needed: inside the class the bare name finds this member, which hides
    // the three-argument rule of the same name.
    return kalvo::PodeMudarQuantidadeDoItem(l, a.Kit, a.Balanca);
}

bool TItensDaVenda::ProdutoTemAtacado(int produto)
{
    if (produto <= 0)
        return false;
    db::Consulta q(Dados->Transacao(), QStringLiteral(
        "select coalesce(QTD_ATACADO, 0) QA, coalesce(PRECO_ATACADO, 0) PA from PRODUTO where CODIGO = :ID"));
    q.param(QStringLiteral("ID"), produto);
    q.executar();
    // Both halves of the wholesale offer must be set. A quantity of 10 with a price of 0 is no
    // offer, and neither is a price without a quantity.
    return !q.vazia() && q.campo(0).comoReal() > 0 && q.campo(1).comoMoeda() > Currency();
}

void TItensDaVenda::MaisUmaUnidade()
{
    if (!PodeMudarQuantidadeDoItem())
        return;
    int numero = 0;
    // Checked before any write, because the quantity must not drift from an NFC-e already
    // generated for the sale.
    if (d->TravadaPelaNFCe(numero)) {
        d->tela.MostrarAviso(S("Atenção"), S("Já existe uma NFC-e gerada para esta venda: a quantidade não pode mudar."));
        return;
    }
    const TLinhaDoItem l = LinhaAtual();
    // The function returns the refusal text, empty when the quantity is accepted. The test is on
    // the quantity after the add: a line of 4 is checked as 5.
    if (!ConferirQuantidadeDoItem(l.Qtd + 1).isEmpty())
        throw Exception(ConferirQuantidadeDoItem(l.Qtd + 1));
    // The same stock block as the insertion: the line's units already left the balance.
    if (Dados->tela != kTelaPagamento && EmpresaDiz("BLOQUEAR_ESTOQUE_NEGATIVO")) {
        db::Consulta p(Dados->Transacao(), QStringLiteral("select QTD_ATUAL, SERVICO from PRODUTO where CODIGO = :ID"));
        p.param(QStringLiteral("ID"), l.Produto);
        p.executar();
        // One whole unit must be left for the one being added: a balance of 0.5 is refused and 1
        // passes. Services are exempt, and the comparison is made in Currency rather than in raw
        // doubles.
        if (!p.vazia() && p.campo(1).comoTexto().trimmed() != u"S" &&
            Currency::FromDouble(p.campo(0).comoReal()) < Currency::FromInt(1)) {
            LogAviso(kArea, QStringLiteral("mais uma unidade recusada"),
                     QStringLiteral("produto %1 tem %2 em estoque").arg(l.Produto).arg(Real(p.campo(0).comoReal(), 3)));
            throw Exception(S("Estoque insuficiente!"));
        }
    }
    // SomarNoItem is given the change in the discount, not the new discount. If two units carried
    // 1.00 and DescontoNaQuantidade gives 1.50 for three, 0.50 is passed. A line without a
    // discount passes zero.
    const Currency incremento =
        l.VDesconto == Currency() ? Currency() : DescontoNaQuantidade(l.VDesconto, l.Qtd, l.Qtd + 1) - l.VDesconto;
    // The added unit is worth a whole number of cents even when the price has more decimals:
    // 1.3333 adds 1.33.
    const Currency unitario = l.Preco.Arredondado(2);
    // The limit applies to the whole line after the add, not to the added unit alone.
    if (const QString recusa = ConferirValorDoItem(l.ValorItem + unitario); !recusa.isEmpty())
        throw Exception(recusa);
    d->insercao.SomarNoItem(l.Codigo, l.Produto, 1, unitario, incremento);
    const qint64 venda = d->venda.VendaCarregada();
    // The new quantity may cross the wholesale threshold, so the product is checked again across
    // the sale. Lines that had a discount are left out. This comes before the totals, which must
    // include any price it changes.
    if (l.VDesconto == Currency() && ProdutoTemAtacado(l.Produto))
        ConferirFaixaDeAtacado(venda, l.Produto, int(d->venda.qryVenda().campo(QStringLiteral("ID_CLIENTE")).comoInteiro()),
                               kArea);
    // The first call shows the new line and the second returns to it after the recalculation, so
    // the next click acts on the same item.
    d->Reabrir(l.Codigo);
    d->venda.RecalcularTotaisDaVenda(venda);
    d->Reabrir(l.Codigo);
    LogInfo(kArea, QStringLiteral("mais uma unidade pelo botao da faixa"),
            QStringLiteral("produto %1 | item %2 | unit %3 | desconto +%4")
                .arg(l.Produto).arg(l.Codigo).arg(Real(unitario.ToDouble(), 4), Real(incremento.ToDouble(), 2)));
    // Focus goes back to the screen only when the button is no longer held.
    if (!d->itens.BotaoSegurado())
        d->tela.Refocar();
}

void TItensDaVenda::MenosUmaUnidade()
{
    if (!PodeMudarQuantidadeDoItem())
        return;
    const TLinhaDoItem l = LinhaAtual();
    // The last unit is not taken off here. Removing the line is a deletion, which asks for
    // confirmation and a reason and leaves an audit record.
    if (l.Qtd <= 1)
        return;
    int numero = 0;
    if (d->TravadaPelaNFCe(numero)) {
        d->tela.MostrarAviso(S("Atenção"), S("Já existe uma NFC-e gerada para esta venda: a quantidade não pode mudar."));
        return;
    }
    const double q = l.Qtd - 1;
    // Unlike the plus action, this one hands over the line's final figures, not differences,
    // because TirarDoItem overwrites the columns.
    const Currency desconto = DescontoNaQuantidade(l.VDesconto, l.Qtd, q);
    // The value is recomputed from price and quantity instead of subtracting a unit: going from 3
    // to 2 at 1.3333 gives 2.6666, stored as 2.67.
    const Currency valor = Currency::Produto(Currency::FromDouble(q), l.Preco, 2, arABNT);
    TirarDoItem(l.Codigo, l.Produto, q, valor, desconto);
    const qint64 venda = d->venda.VendaCarregada();
    if (l.VDesconto == Currency() && ProdutoTemAtacado(l.Produto))
        ConferirFaixaDeAtacado(venda, l.Produto, int(d->venda.qryVenda().campo(QStringLiteral("ID_CLIENTE")).comoInteiro()),
                               kArea);
    d->Reabrir(l.Codigo);
    d->venda.RecalcularTotaisDaVenda(venda);
    d->Reabrir(l.Codigo);
    LogInfo(kArea, QStringLiteral("menos uma unidade pelo botao da faixa"),
            QStringLiteral("produto %1 | item %2 | qtd %3 | unit %4 | desconto %5")
                .arg(l.Produto).arg(l.Codigo)
                .arg(Real(q, 3), Real(l.Preco.ToDouble(), 4), Real(desconto.ToDouble(), 2)));
    if (!d->itens.BotaoSegurado())
        d->tela.Refocar();
}

// aQtd, aValor and aDesconto are the values the line ends with, while the stock calls return
// exactly one unit. The caller must therefore pass a quantity one below the line's current one.
bool TItensDaVenda::TirarDoItem(qint64 aItem, int aProduto, double aQtd, Currency aValor, Currency aDesconto)
{
    Dados->GravarAtomico(
        QStringLiteral("retirada no item %1 do Kalvo, produto %2").arg(aItem).arg(aProduto),
        [&] {
            db::Consulta u(Dados->Transacao(), QStringLiteral(
                "update VENDAS_DETALHE set QTD = :QTD, VALOR_ITEM = :VALOR, VDESCONTO = :DESCONTO, TOTAL = :TOTAL "
                "where CODIGO = :CODIGO"));
            u.param(QStringLiteral("QTD"), aQtd)
                .paramMoeda(QStringLiteral("VALOR"), aValor)
                .paramMoeda(QStringLiteral("DESCONTO"), aDesconto)
                .paramMoeda(QStringLiteral("TOTAL"), aValor - aDesconto)
                .param(QStringLiteral("CODIGO"), aItem);
            u.executar();
            // The unit goes back to the product and to its composition in the same unit of work as
            // the line, so neither is stored without the other.
            if (Dados->tela != kTelaPagamento) {
                DMEstoque->AtualizaEstoque(aProduto, 1, 0, QStringLiteral("E"), QStringLiteral("R"), true);
                DMEstoque->AtualizaComposicao(aProduto, 1, 0, QStringLiteral("E"), QStringLiteral("R"), true);
            }
        },
        [&] {
            const db::Valor q = db::LerValor(Dados->Conexao(),
                                             QStringLiteral("select QTD from VENDAS_DETALHE where CODIGO = :CODIGO"),
                                             [&](db::Consulta& c) { c.param(QStringLiteral("CODIGO"), aItem); });
            // The quantity is compared with a tolerance because it is a double that has been
            // through the database column; an exact comparison could miss a write that did land.
            return !q.nulo() && std::fabs(q.comoReal() - aQtd) < 0.0001;
        });
    // This is the only result returned, so a failure can reach the caller only as an exception.
    return true;
}

void TItensDaVenda::btnDelItemClick()
{
    if (d->tela.AcaoParadaSemServidor()) {
        d->tela.Refocar();
        return;
    }
    // Taken before the dialogs open, so the line deleted is the one that was current at the click.
    const TLinhaDoItem l = LinhaAtual();
    // With no line the test stops at the first half and no question is shown.
    if (l.Codigo <= 0 || !d->itens.Confirmar(S("Confirmação"), S("Deseja Excluir Item?\r\n"))) {
        d->tela.Refocar();
        return;
    }
    // Cleared so that an id left by an earlier authorisation is not recorded as the supervisor of
    // this deletion.
    Dados->idSupervisorAutorizou = 0;
    // The dialog opens only when the company asks for it and the user is not a supervisor;
    // otherwise vAutorizar keeps its previous value.
    if (EmpresaDiz("EXCLUI_KALVO") && !Dados->eSupervisor &&
        !(Dados->vAutorizar = d->itens.Autorizar(S("Excluir um item já lançado na venda.")))) {
        d->tela.Refocar();
        return;
    }
    QString motivo;
    // The reason goes into the log and the audit, so cancelling this dialog cancels the deletion,
    // with nothing written yet.
    if (!d->itens.PedirMotivo(S("Exclusão de item"), S("Informe o motivo da exclusão deste item:"), motivo)) {
        d->tela.Refocar();
        return;
    }
    // A supervisor is recorded under their own user id. For others it is the authorising id, or 0
    // if no authorisation was required.
    ExcluirLinha(l, motivo, Dados->eSupervisor ? Dados->idUsuario : Dados->idSupervisorAutorizou);
    d->tela.Refocar();
}

void TItensDaVenda::btnRemoveProdutoClick()
{
    if (d->tela.AcaoParadaSemServidor())
        return;
    if (LinhaAtual().Codigo <= 0) {
        d->itens.MostrarInfo(S("Informação"), S("Não exite item para remover."));
        return;
    }
    d->itens.AbrirRemocao(*this);
    d->tela.Refocar();
}

void TItensDaVenda::DBGridPDblClick()
{
    const TLinhaDoItem l = LinhaAtual();
    if (l.Codigo <= 0)
        return;
    // ModoLocal may be unset, so it is tested before use. The refusal comes before the
    // authorisation dialog, so nobody is called over for an action that cannot go ahead.
    if (Dados->Ganchos().ModoLocal && Dados->Ganchos().ModoLocal->NaCopia()) {
        LogAviso(kArea, S("cadastro do produto recusado"), S("o caixa esta sem o servidor"));
        d->tela.MostrarAviso(S("Produto"), S("Sem o servidor não dá para alterar o cadastro do produto: a alteração fica "
                                             "para quando o servidor voltar."));
        return;
    }
    Dados->vAutorizar = true;
    if (!Dados->eSupervisor && !(Dados->vAutorizar = d->itens.Autorizar(S("Abrir o cadastro do produto pelo grid da venda."))))
        return;
    // Held by reference to the shared bindings. An empty entry means no product screen was
    // registered, and calling it would throw, so it is tested first.
    const auto& editar = LigacoesCadastroProdutoVenda().Editar;
    if (!editar) {
        LogAviso(kArea, S("cadastro do produto indisponivel"), QStringLiteral("produto %1").arg(l.Produto));
        d->itens.MostrarInfo(S("Produto"), S("Cadastro de produto indisponível neste caixa."));
        return;
    }
    editar(l.Produto);
}

void TItensDaVenda::CadProdutoClick()
{
    Dados->vAutorizar = true;
    if (!Dados->eSupervisor && !(Dados->vAutorizar = d->itens.Autorizar(S("Cadastrar um produto novo pelo Kalvo."))))
        return;
    const auto& novo = LigacoesCadastroProdutoVenda().Novo;
    if (!novo) {
        LogAviso(kArea, S("cadastro do produto indisponivel"), S("produto novo"));
        d->itens.MostrarInfo(S("Produto"), S("Cadastro de produto indisponível neste caixa."));
        return;
    }
    novo();
}

// The single instance is created on the first call and returned by reference, so whoever provides
// the product screens can set Editar and Novo on it. Until then both double-click and new product
// show the unavailable message.
TLigacoesCadastroProdutoVenda& LigacoesCadastroProdutoVenda()
{
    static TLigacoesCadastroProdutoVenda l;
    return l;
}

TBarraDoItem TItensDaVenda::BarraDoItem()
{
    TBarraDoItem b;
    const TLinhaDoItem l = LinhaAtual();
    b.Excluir = l.Codigo > 0;
    b.MaisMenos = PodeMudarQuantidadeDoItem();
    // The same floor as MenosUmaUnidade: at 2 units the minus is enabled, at 1 only the plus is.
    // Deleting needs no more than a current row.
    b.Menos = b.MaisMenos && l.Qtd > 1;
    return b;
}

// The comparison is exact, without trimming. When several lines share the code, each call removes
// one, the lowest ITEM first. Refused authorisation and a cancelled reason both return Recusado.
TRemocao TItensDaVenda::RemoverPorCodigo(const QString& codBarra)
{
    auto& q = d->venda.qryItem();
    if (!q.ativo())
        return TRemocao::NaoEncontrado;
    // First in item order: the list is ordered by ITEM.
    bool achou = false;
    // The loop uses the query's own cursor and stops on the match, which is the row LinhaAtual
    // reads next. When nothing matches, the cursor is left past the last row.
    for (q.primeiro(); !q.eof(); q.proximo())
        if (q.campo(QStringLiteral("COD_BARRA")).comoTexto() == codBarra) {
            achou = true;
            break;
        }
    if (!achou)
        return TRemocao::NaoEncontrado;
    const TLinhaDoItem l = LinhaAtual();
    Dados->idSupervisorAutorizou = 0;
    if (EmpresaDiz("EXCLUI_KALVO") && !Dados->eSupervisor &&
        !(Dados->vAutorizar = d->itens.Autorizar(S("Excluir um item já lançado na venda."))))
        return TRemocao::Recusado;
    QString motivo;
    if (!d->itens.PedirMotivo(S("Exclusão de item"), S("Informe o motivo da exclusão deste item:"), motivo))
        return TRemocao::Recusado;
    ExcluirLinha(l, motivo, Dados->eSupervisor ? Dados->idUsuario : Dados->idSupervisorAutorizou);
    return TRemocao::Removido;
}

// Common end of both deletion paths; permission and reason are already settled by the caller. The
// stock return, audit, delete and new sale totals form one unit of work.
void TItensDaVenda::ExcluirLinha(const TLinhaDoItem& l, const QString& motivo, int supervisor)
{
    const qint64 venda = d->venda.VendaCarregada();
    const int operador = Dados->idUsuario;
    // Logged before the write, so the entry exists whatever the outcome of the unit of work.
    LogAviso(kArea, QStringLiteral("item excluido"),
             QStringLiteral("produto %1 | %2 | qtd %3 | total %4 | motivo: %5 | supervisor %6")
                 .arg(l.Produto).arg(l.Descricao.trimmed().left(60), Real(l.Qtd, 3), Real(l.Total.ToDouble(), 2), motivo)
                 .arg(supervisor));
    Dados->GravarAtomico(
        QStringLiteral("exclusao do item %1 do Kalvo, venda %2").arg(l.Codigo).arg(venda),
        [&] {
            db::Transacao& tr = Dados->Transacao();
            if (!l.LinhaDeServico() && Dados->tela != kTelaPagamento) {
                int numero = 0;
                // Tested inside the unit of work and before any stock moves, so the exception
                // leaves nothing half done.
                if (d->TravadaPelaNFCe(numero))
                    throw Exception(S("Operação não permitida, Já existe NFC-e gerada para esta venda!\r\nNFC-e número") +
                                    QString::number(numero));
                // The whole line quantity returns to stock, grade, lot and composition, undoing
                // what the line took. Service lines have no stock to give back.
                DMEstoque->AtualizaEstoque(l.Produto, l.Qtd, 0, QStringLiteral("E"), QStringLiteral("R"), true);
                DMEstoque->AtualizaGrade(l.Produto, l.Grade, l.Qtd, QStringLiteral("E"), Currency(), true);
                DMEstoque->AtualizaLote(l.Produto, l.Lote, l.Qtd, QStringLiteral("E"), true);
                DMEstoque->AtualizaComposicao(l.Produto, l.Qtd, 0, QStringLiteral("E"), QStringLiteral("R"), true);
            }
            TAuditoriaKalvo& auditoria = ObterAuditoria();
            // The header comes first because the item capture below is tied to its id. It records
            // the line's total as the amount involved.
            const qint64 cabecalho = auditoria.NovoEvento(kEventoExclusao, venda, operador, supervisor, Dados->Lote, 1,
                                                          l.Total, Currency(), l.Total, Currency(), Currency(), motivo,
                                                          {}, {});
            // The capture lives in the attachment, not the transaction: cleared whatever happens,
            // or a later deletion would be charged to a header that was rolled back. On the way
            // out of a failure only; on success it is cleared below, where a lost connection
            // must reach the atomic write so that it is redone rather than silently dropped.
            struct Captura {
                TAuditoriaKalvo& a;
                // Tells the destructor that the normal path has taken over the clearing.
                bool feita = false;
                ~Captura()
                {
                    if (feita)
                        return;
                    // The destructor may run while another exception is unwinding; a second one
                    // escaping here would end the program.
                    try {
                        a.DesativarCapturaItens();
                    } catch (...) {
                    }
                }
            } captura{auditoria};
            // The guard is already in place at this point, so a failure inside the activation is
            // cleared too. The delete must stay between activation and deactivation to be
            // captured.
            auditoria.AtivarCapturaItens(cabecalho, operador, supervisor, kEventoExclusao, motivo);
            db::Consulta del(tr, QStringLiteral("delete from VENDAS_DETALHE where CODIGO = :CODIGO"));
            del.param(QStringLiteral("CODIGO"), l.Codigo);
            del.executar();
            db::Consulta m(tr, QStringLiteral("select DESCONTO, coalesce(FK_OS, 0), coalesce(FKORCAMENTO, 0) "
                                              "from VENDAS_MASTER where CODIGO = :V"));
            m.param(QStringLiteral("V"), venda);
            m.executar();
            // The sale's discount is recalculated from its present value and from whether the sale
            // is tied to FK_OS or FKORCAMENTO. A missing sale row gives no discount.
            const Currency desconto = m.vazia() ? Currency()
                                                : DescontoDaVendaDepoisDaExclusao(m.campo(0).comoMoeda(),
                                                                                  m.campo(1).comoInteiro(),
                                                                                  m.campo(2).comoInteiro());
            // Runs after the delete, so the sum no longer includes the line. When the last line
            // goes, the sum is null and coalesce makes it 0.
            db::Consulta t(tr, QStringLiteral(
                "update VENDAS_MASTER set SUBTOTAL = (select coalesce(sum(VALOR_ITEM), 0) from VENDAS_DETALHE "
                "where FKVENDA = :V), DESCONTO = :DESCONTO where CODIGO = :V"));
            t.param(QStringLiteral("V"), venda).paramMoeda(QStringLiteral("DESCONTO"), desconto);
            t.executar();
            // A separate statement because expressions in an update read the old column values,
            // and TOTAL needs the new SUBTOTAL. With a subtotal of 30.00, a discount of 5.00 and
            // no surcharge it becomes 25.00.
            db::Consulta t2(tr, QStringLiteral(
                "update VENDAS_MASTER set TOTAL = SUBTOTAL - coalesce(DESCONTO, 0) + coalesce(ACRESCIMO, 0) "
                "where CODIGO = :V"));
            t2.param(QStringLiteral("V"), venda);
            t2.executar();
            if (depoisDaExclusao)
                depoisDaExclusao();
            // Set before the call: if the deactivation throws, the destructor stays quiet and the
            // exception reaches GravarAtomico.
            captura.feita = true;
            auditoria.DesativarCapturaItens();
        },
        [&] {
            // The reverse of the other checks: here the missing row shows that the deletion took
            // effect.
            return db::LerValor(Dados->Conexao(), QStringLiteral("select 1 from VENDAS_DETALHE where CODIGO = :C"),
                                [&](db::Consulta& q) { q.param(QStringLiteral("C"), l.Codigo); })
                .nulo();
        });
    // The totals were written straight to the tables, so the open queries must be refreshed before
    // the screen shows them.
    if (d->venda.qryVenda().ativo())
        d->venda.qryVenda().atualizar();
    if (d->venda.qryItem().ativo())
        d->venda.qryItem().atualizar();
    d->venda.MostrarTotaisLaterais();
    d->tela.AtualizarItensETotais();
}

void TItensDaVenda::btnDescontoClick()
{
    if (d->tela.AcaoParadaSemServidor())
        return;
    const TLinhaDoItem l = LinhaAtual();
    if (l.Codigo <= 0)
        return;
    Dados->vAutorizar = true;
    // Remembers that permission was already given, so AplicarPrecoCobrado does not ask again when
    // the company limit is passed.
    bool porSupervisor = Dados->eSupervisor;
    if (EmpresaDiz("DESCONTO_ITEM_KALVO") && !Dados->eSupervisor) {
        if (!d->AutorizarSeNaoSupervisor(S("Dar desconto no item da venda.")))
            return;
        porSupervisor = true;
    }
    // The dialog returns an amount per unit, not a percentage. Zero or less ends the action
    // without a write.
    const Currency desconto = d->itens.PedirDesconto(l.Descricao, l.Preco, EmpresaReal("DESCONTO_MAXIMO"));
    if (desconto <= Currency())
        return;
    // With a price of 10.00 and a discount of 2.50, 7.50 is charged per unit. A discount equal to
    // the price gives 0, which passes this test.
    const Currency cobrado = l.Preco - desconto;
    if (cobrado < Currency()) {
        d->tela.MostrarAviso(S("Atenção"), S("Desconto não pode ser maior que o valor do produto."));
        return;
    }
    AplicarPrecoCobrado(cobrado, porSupervisor);
}

// c is the unit price to charge. The discount is measured from the product's reference price, not
// from the line's present price: with a reference of 10.00, a line at 9.00 and c at 8.00, it is
// counted from 10.00. Refusals are thrown to the caller.
void TItensDaVenda::AplicarPrecoCobrado(Currency c, bool autorizado)
{
    const TLinhaDoItem l = LinhaAtual();
    if (l.Codigo <= 0)
        return;
    const TPrecosDoProduto pr = LerPrecosDoProduto(l.Produto);
    const Currency r = PrecoDeReferencia(pr.QtdAtacado, pr.PrecoAtacado, pr.PrVenda, l.Qtd);
    const TPrecoCobrado p = CalcularPrecoCobrado(r, c, l.Qtd);
    const double maximo = EmpresaReal("DESCONTO_MAXIMO");
    // The two limits differ in force: the product's own cannot be overridden, while the company's
    // gives way to a supervisor or to an authorisation.
    switch (LimiteDoDesconto(p, r, c, pr.Desconto, maximo)) {
    case TLimiteDoDesconto::Produto:
        LogAviso(kArea, QStringLiteral("desconto recusado"),
                 QStringLiteral("produto %1 | pedido %2 | minimo do cadastro %3")
                     .arg(l.Produto).arg(Real(c.ToDouble(), 4), Real(PrecoMinimoDoProduto(r, pr.Desconto).ToDouble(), 4)));
        throw Exception(S("Desconto maior que o permitido para este PRODUTO!"));
    case TLimiteDoDesconto::Empresa:
        // The dialog promised a supervisor past the company limit.
        if (!Dados->eSupervisor && !autorizado && !d->AutorizarSeNaoSupervisor(S("Desconto acima do máximo da empresa."))) {
            LogAviso(kArea, QStringLiteral("desconto recusado"),
                     QStringLiteral("produto %1 | %2%% pedidos | maximo da empresa %3%%")
                         .arg(l.Produto).arg(Real(p.Percentual, 2), Real(maximo, 2)));
            throw Exception(S("Desconto excede o máximo da empresa."));
        }
        break;
    case TLimiteDoDesconto::Dentro:
        break;
    }
    // The false keeps the line's surcharge and its recorded price origin.
    d->GravarPreco(l, p.Preco, p.VDesconto, p.PDesconto, p.ValorItem, false, depoisDoPreco);
    LogAviso(kArea, QStringLiteral("preco do item alterado"),
             QStringLiteral("produto %1 | tabela %2 | cobrado %3 | desconto %4% (%5) | supervisor %6")
                 .arg(l.Produto)
                 .arg(Real(r.ToDouble(), 4), Real(c.ToDouble(), 4), Real(p.PDesconto.ToDouble(), 2),
                      Real(p.VDesconto.ToDouble(), 2))
                 .arg(Dados->idSupervisorAutorizou));
    const qint64 venda = d->venda.VendaCarregada();
    d->Reabrir(l.Codigo);
    d->venda.RecalcularTotaisDaVenda(venda);
    d->Reabrir(l.Codigo);
}

void TItensDaVenda::AlterarPrecoDoItem()
{
    if (!EmpresaDiz("ALTERA_PRECO_ITEM_KALVO") || Dados->tela == kTelaPagamento)
        return;
    const TLinhaDoItem l = LinhaAtual();
    if (l.Codigo <= 0 || l.Produto <= 0)
        return;
    int numero = 0;
    if (d->TravadaPelaNFCe(numero)) {
        d->tela.MostrarAviso(S("Atenção"), S("Operação não permitida, já existe NFC-e gerada para esta venda!\r\n"
                                             "NFC-e número ") + QString::number(numero));
        return;
    }
    // The supervisor flag is read from USUARIOS for the current user instead of from
    // Dados->eSupervisor. Anything but "S" leads to the authorisation dialog.
    const db::Valor sup = db::LerValor(Dados->Transacao(),
                                       QStringLiteral("select SUPERVISOR from USUARIOS where codigo = :cod"),
                                       [&](db::Consulta& q) { q.param(QStringLiteral("cod"), Dados->idUsuario); });
    Dados->vAutorizar = true;
    if (sup.comoTexto().trimmed() != u"S")
        Dados->vAutorizar = d->itens.Autorizar(S("Alterar o preço do produto nesta venda."));
    if (!Dados->vAutorizar)
        return;
    const TPrecosDoProduto pr = LerPrecosDoProduto(l.Produto);
    // The dialog is given the reference price for the line's quantity, not the price now on the
    // line.
    const Currency r = PrecoDeReferencia(pr.QtdAtacado, pr.PrecoAtacado, pr.PrVenda, l.Qtd);
    const Currency novo = d->itens.PedirNovoPreco(l.Descricao, r);
    if (novo <= Currency())
        return;
    try {
        // The new price replaces everything: both discounts and the surcharge become zero and the
        // value is price times quantity. 3 units at 4.50 give 13.50.
        d->GravarPreco(l, novo, {}, {}, Currency::Produto(Currency::FromDouble(l.Qtd), novo, 2, arABNT), true,
                       depoisDoPreco);
    } catch (const std::exception& x) {
        // A failure is shown here instead of being thrown, and the return skips the refresh and
        // the recalculation, as there is no new price to show.
        d->tela.MostrarErro(S("Falha"), S("Erro ao alterar preço: ") + MensagemDaExcecao(x));
        return;
    }
    const qint64 venda = d->venda.VendaCarregada();
    d->Reabrir(l.Codigo);
    d->venda.RecalcularTotaisDaVenda(venda);
    d->Reabrir(l.Codigo);
    d->tela.FocarProduto();
}

} // namespace kalvo
