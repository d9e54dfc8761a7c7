/*
 * Checks and stock movements around inserting a sale item. The checks refuse in two ways: the
 * balance check throws, while the lot and kit checks show a notice and return false, so their
 * result must be tested. The movement functions come after them: one picks the lot of a new line,
 * one takes out a kit's components and records them, and one handles a quantity added to an
 * existing line. They work through the shared Dados and DMEstoque modules, and the component rows
 * are written in the transaction the caller passes.
 */
#include "sale/uEstoqueDoItem.h"

#include "base/Currency.h"
#include "base/Excecoes.h"
#include "catalogue/uDMEstoque.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ErroBanco.h"
#include "sale/uTelaDeVenda.h"

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");
const QString kTelaPagamento = QStringLiteral("FPG");
constexpr int kTentativasDeCodigo = 5;

// Returns false every time, so a check can log and refuse in one return statement; callers about
// to throw ignore the result.
bool Recusar(const QString& detalhe)
{
    LogAviso(kArea, QStringLiteral("item recusado"), detalhe);
    return false;
}

} // namespace

void ConferirSaldoDoItem(ITelaDeVenda& tela, int produto, bool servico, double qtdAtual, bool porGrade, int grade,
                         double Qtd)
{
    const QString codigo = QString::number(produto);
    // Tested before the shortage below so that a balance already under zero gets its own message:
    // -2 in stock with 1 requested reports a negative balance, not an insufficient one.
    if (!servico && Currency::FromDouble(qtdAtual) < Currency()) {
        tela.LimparEntrada();
        Recusar(QStringLiteral("produto %1 com saldo negativo (%2) e a empresa bloqueia estoque negativo")
                    .arg(codigo, QString::number(qtdAtual, 'f', 3)));
        throw Exception(QStringLiteral("Estoque Negativo!"));
    }
    // Both sides are converted to Currency before comparing. The comparison is strict, so asking
    // for 3 with exactly 3 in stock passes.
    if (!servico && Currency::FromDouble(qtdAtual) < Currency::FromDouble(Qtd)) {
        tela.LimparEntrada();
        Recusar(QStringLiteral("produto %1 tem %2 em estoque e foram pedidos %3")
                    .arg(codigo, QString::number(qtdAtual, 'f', 3), QString::number(Qtd, 'f', 3)));
        throw Exception(QStringLiteral("Estoque insuficiente!"));
    }
    // Runs in addition to the product balance, and for services too, since servico is not tested
    // here: the total may cover the quantity while the chosen PRODUTO_GRADE row does not.
    if (porGrade) {
        const db::Valor g =
            db::LerValor(Dados->Transacao(), QStringLiteral("select QTD from PRODUTO_GRADE where CODIGO = :COD"),
                         [&](db::Consulta& q) { q.param(QStringLiteral("COD"), grade); });
        if (Currency::FromDouble(g.comoReal()) < Currency::FromDouble(Qtd)) {
            Recusar(QStringLiteral("grade %1 tem %2 e foram pedidos %3")
                        .arg(grade)
                        .arg(QString::number(g.comoReal(), 'f', 3), QString::number(Qtd, 'f', 3)));
            throw Exception(QStringLiteral("Quantidade Grade Insuficiente"));
        }
    }
}

bool ConferirLoteDoItem(ITelaDeVenda& tela, int produto, const QString& descricao, bool controlaLote)
{
    // Short-circuits from left to right: without lot control the stock module is not asked at all.
    // A refusal needs a positive answer to the first LoteFEFO call and 0 to the second, so a
    // product with no lots passes.
    if (!controlaLote || DMEstoque->LoteFEFO(produto, false) <= 0 || DMEstoque->LoteFEFO(produto, true) != 0)
        return true;
    tela.MostrarAviso(QStringLiteral("Atenção"),
                      QStringLiteral("Atenção!\r\nO produto \"") + descricao.trimmed()
                          + QStringLiteral("\" controla lote, mas não há\r\nnenhum lote dentro da validade e com "
                                           "estoque disponível.\r\n\r\nConfira o cadastro de lotes do produto "
                                           "(validade e quantidade)."));
    return Recusar(QStringLiteral("produto ") + QString::number(produto)
                   + QStringLiteral(" controla lote e nao ha lote dentro da validade com saldo"));
}

bool ConferirComponentesDoKit(ITelaDeVenda& tela, int produto, double q)
{
    db::Consulta c(Dados->Transacao(),
                   QStringLiteral("select ID_PRODUTO, QUANTIDADE from PRODUTO_COMPOSICAO where FK_PRODUTO = :PRODUTO"));
    c.param(QStringLiteral("PRODUTO"), produto);
    c.executar();
    for (; !c.eof(); c.proximo()) {
        db::Consulta p(
            Dados->Transacao(),
            QStringLiteral("select DESCRICAO, QTD_ATUAL, SERVICO, COMPOSICAO from PRODUTO where CODIGO = :ID"));
        p.param(QStringLiteral("ID"), c.campo(0).comoInteiro());
        p.executar();
        // A component with no PRODUTO row, a service, or one that is itself a composition is
        // passed over; the last kind is not opened up to check its own components.
        if (p.vazia() || p.campo(2).comoTexto().trimmed() == u"S" || p.campo(3).comoTexto().trimmed() == u"S")
            continue;
        // The need is kits times quantity per kit: 3 kits with 2 of a component need 6, so a
        // balance of 5 refuses. The first short component ends the check, and a product without
        // composition rows passes.
        if (Currency::FromDouble(p.campo(1).comoReal()) < Currency::FromDouble(q * c.campo(1).comoReal())) {
            tela.MostrarAviso(QStringLiteral("Atenção"), QStringLiteral("Estoque insuficiente do componente \"")
                                                             + p.campo(0).comoTexto().trimmed()
                                                             + QStringLiteral("\" para montar o kit."));
            return false;
        }
    }
    return true;
}

// Returns 0 for a product without lot control, without calling the stock module.
int LoteDaLinhaNova(int produto, bool controlaLote)
{
    return controlaLote ? int(DMEstoque->LoteFEFO(produto, true)) : 0;
}

void SaidaDosComponentesDaLinhaNova(db::Transacao& tr, int produto, double Qtd, qint64 linha, bool ehKit, bool kit,
                                    qint64 venda)
{
    // Only a kit has components to move: the attributes were read just before the write.
    if (ehKit)
        DMEstoque->AtualizaComposicao(produto, Qtd, 0, QStringLiteral("S"), QStringLiteral("R"), true);
    // The two flags act independently: ehKit drives the stock movement above, kit only the rows
    // below, so components can leave stock without any VENDAS_COMPOSICAO row.
    if (!kit)
        return;
    db::Consulta c(
        tr, QStringLiteral(
                "select ID_PRODUTO, QUANTIDADE from PRODUTO_COMPOSICAO where FK_PRODUTO = :PRODUTO order by CODIGO"));
    c.param(QStringLiteral("PRODUTO"), produto);
    c.executar();
    for (; !c.eof(); c.proximo()) {
        // Highest + 1, as the synchroniser expects of this table: another terminal
        // taking the same code first makes this one draw again.
        for (int tentativa = 1;; ++tentativa) {
            // Drawn inside the retry loop because repeating the insert with the same code would
            // collide again.
            const qint64 k = Dados->Numerador(QStringLiteral("VENDAS_COMPOSICAO"), QStringLiteral("CODIGO"));
            db::Consulta ins(
                tr, QStringLiteral(
                        "insert into VENDAS_COMPOSICAO (CODIGO, FK_VENDA_DETALHE, ID_PRODUTO, QTD, QTD_DEVOLVIDA) "
                        "values (:CODIGO, :FK_VENDA_DETALHE, :ID_PRODUTO, :QTD, :QTD_DEVOLVIDA)"));
            ins.param(QStringLiteral("CODIGO"), k)
                .param(QStringLiteral("FK_VENDA_DETALHE"), linha)
                .param(QStringLiteral("ID_PRODUTO"), c.campo(0).comoInteiro())
                .param(QStringLiteral("QTD"), c.campo(1).comoReal() * Qtd)
                .param(QStringLiteral("QTD_DEVOLVIDA"), 0);
            try {
                ins.executar();
                break;
            } catch (const db::ErroBanco& x) {
                // Only a unique violation is retried. Any other error, or a collision on the fifth
                // attempt, is rethrown to the caller, who owns the transaction.
                if (!x.eh(db::TipoErroBanco::ViolacaoUnica) || tentativa >= kTentativasDeCodigo)
                    throw;
                LogAviso(kArea, QStringLiteral("codigo do componente do kit ja usado"),
                         QStringLiteral("venda %1 | codigo %2 | tentativa %3").arg(venda).arg(k).arg(tentativa));
            }
        }
    }
}

// Unlike a new line, an addition writes no VENDAS_COMPOSICAO rows here; it only moves stock. Qtd
// is the quantity added, not the line's new total, otherwise the units already taken out would
// leave again.
void SaidaDaSomaNoItem(int produto, double Qtd)
{
    if (Dados->tela == kTelaPagamento)
        return;
    DMEstoque->AtualizaEstoque(produto, Qtd, 0, QStringLiteral("S"), QStringLiteral("R"), true);
    DMEstoque->AtualizaComposicao(produto, Qtd, 0, QStringLiteral("S"), QStringLiteral("R"), true);
}

} // namespace kalvo
