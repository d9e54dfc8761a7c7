// Purchases, returns to suppliers, service orders and the manufacturing journal: each row moves
// and commits on its own, in the order the database returns the rows.

#include "catalogue/uDMEstoque.h"

#include "base/Currency.h"
#include "data/module/uDados.h"
#include "platform/db/ConjuntoDados.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QDate>
#include <functional>

namespace kalvo {

namespace {

// kS does double duty: it is the exit letter and also the "yes" that the fiscal flags below are
// compared with, so the two meanings cannot be changed apart.
const QString kE = QStringLiteral("E");
const QString kS = QStringLiteral("S");

// Runs a select with one code parameter and hands over each row.
void ParaCada(const QString& sql, const QString& parametro, qint64 codigo,
              const std::function<void(const db::Consulta&)>& fazer)
{
    // The callback reads columns by position, so its indexes must follow the order of the select
    // list. An empty result never calls it, and an exception from it ends the loop with the
    // remaining rows unread.
    db::Consulta q(Dados->Transacao(), sql);
    q.param(parametro, codigo);
    q.executar();
    for (; !q.eof(); q.proximo())
        fazer(q);
}

// Asks the data module to commit straight after the delete; inside an enclosing atomic write that
// commit is deferred.
void ApagarECommitar(const QString& sql, const QString& parametro, qint64 codigo)
{
    db::Consulta q(Dados->Transacao(), sql);
    q.param(parametro, codigo);
    q.executar();
    Dados->ComitarConexao();
}

// A company set that is closed or empty, or that lacks the column, counts as switched off: the
// fiscal balance then stays still and the physical one moves as usual.
bool FiscalLigado()
{
    auto& e = Dados->qryEmpresa();
    if (!e.ativo() || e.vazio())
        return false;
    const db::Campo* c = e.acharCampo(QStringLiteral("EXIBE_ESTOQUE_FISCAL"));
    return c && c->comoTexto().trimmed() == kS;
}

} // namespace

void TDMEstoque::MoverCompra(qint64 aCompra, const QString& aFiscal, const QString& aMovimento)
{
    // The caller's flag and the company's switch must both say "S". The answer is taken once,
    // before the loop, so every row of the purchase is treated alike.
    const bool fiscal = aFiscal.trimmed() == kS && FiscalLigado();
    ParaCada(QStringLiteral("select FK_PRODUTO, QTD from COMPRA_ITENS where FK_COMPRA = :C and QTD > 0"),
             QStringLiteral("C"), aCompra, [&](const db::Consulta& q) {
                 const qint64 produto = q.campo(0).comoInteiro();
                 const double qtd = q.campo(1).comoReal();
                 // With 0 as the old quantity the difference is the whole row: 5 - 0 moves 5. The
                 // physical balance moves for every row, the fiscal one only in addition to it.
                 if (fiscal)
                     AtualizaEstoque(produto, qtd, 0, aMovimento, QStringLiteral("F"), false);
                 AtualizaEstoque(produto, qtd, 0, aMovimento, QStringLiteral("R"), false);
             });
}

void TDMEstoque::AddEstoqueCompra(qint64 aCompra, const QString& aFiscal)
{
    MoverCompra(aCompra, aFiscal, kE);
}

void TDMEstoque::RemoveEstoqueCompra(qint64 aCompra, const QString& aFiscal)
{
    MoverCompra(aCompra, aFiscal, kS);
}

void TDMEstoque::AddEstoqueGRadeCompra(qint64 aCompra)
{
    // The purchase price becomes the size/colour price when above zero.
    ParaCada(
        QStringLiteral("select FK_PRODUTO, FK_GRADE, QTD, PRECO from COMPRA_GRADE where FK_COMPRA = :C and QTD > 0"),
        QStringLiteral("C"), aCompra, [&](const db::Consulta& q) {
            AtualizaGrade(q.campo(0).comoInteiro(), q.campo(1).comoInteiro(), q.campo(2).comoReal(), kE,
                          q.campo(3).comoMoeda(), false);
        });
}

void TDMEstoque::RemoveEstoqueGRadeCompra(qint64 aCompra)
{
    // Selects the same rows as the entry, with the letter turned round. The price is left out and
    // an empty Currency passed, because a price is written only when above zero: the one set by
    // the entry stays.
    ParaCada(QStringLiteral("select FK_PRODUTO, FK_GRADE, QTD from COMPRA_GRADE where FK_COMPRA = :C and QTD > 0"),
             QStringLiteral("C"), aCompra, [&](const db::Consulta& q) {
                 AtualizaGrade(q.campo(0).comoInteiro(), q.campo(1).comoInteiro(), q.campo(2).comoReal(), kS,
                               Currency(), false);
             });
}

void TDMEstoque::ApagaCompra_GRade(qint64 aCompra)
{
    // Clears only the zero rows, which the QTD > 0 filter of the two operations above passes over,
    // so the rows that moved stock remain for a later reversal.
    ApagarECommitar(QStringLiteral("delete from COMPRA_GRADE where FK_COMPRA = :compra and QTD = 0"),
                    QStringLiteral("compra"), aCompra);
}

void TDMEstoque::EstoqueDevCompra(qint64 aCompra)
{
    // Despite its name, aCompra is matched against the key of the return, not of the purchase.
    ParaCada(QStringLiteral("select ID_PRODUTO, QTD_DEVOLVIDA from DEVOLUCAO_COMPRA_D "
                            "where FK_DEVOLUCAO_COMPRA_M = :C and QTD_DEVOLVIDA > 0"),
             QStringLiteral("C"), aCompra, [&](const db::Consulta& q) {
                 const qint64 produto = q.campo(0).comoInteiro();
                 const double qtd = q.campo(1).comoReal();
                 AtualizaEstoque(produto, qtd, 0, kS, QStringLiteral("R"), false);
                 // A kit that is not manufactured moves its components instead of itself, so they
                 // must leave here. For a product that is not a kit this call does nothing, which
                 // is why it needs no test.
                 AtualizaComposicao(produto, qtd, 0, kS, QStringLiteral("R"), false);
             });
}

void TDMEstoque::EstoqueGRadeDevCompra(qint64 aDevolucao)
{
    ParaCada(QStringLiteral("select FK_PRODUTO, FK_GRADE, QTD_DEVOLVIDA from DEVOLUCAO_COMPRA_GRADE "
                            "where FK_DEVOLUCAO = :D and QTD_DEVOLVIDA > 0"),
             QStringLiteral("D"), aDevolucao, [&](const db::Consulta& q) {
                 AtualizaGrade(q.campo(0).comoInteiro(), q.campo(1).comoInteiro(), q.campo(2).comoReal(), kS,
                               Currency(), false);
             });
}

void TDMEstoque::ApagaDevolucao_GRade(qint64 aDevolucao)
{
    // Rows with a returned quantity stay; they are the ones EstoqueGRadeDevCompra reads.
    ApagarECommitar(
        QStringLiteral("delete from DEVOLUCAO_COMPRA_GRADE where FK_DEVOLUCAO = :DEVOLUCAO and QTD_DEVOLVIDA = 0"),
        QStringLiteral("DEVOLUCAO"), aDevolucao);
}

void TDMEstoque::EstoqueGradeOS(qint64 aDevolucao, const QString& Operacao)
{
    // aDevolucao holds the code of the service order. Operacao is passed on unchanged as the
    // movement letter, so the caller picks the direction; rows without a size/colour are left out.
    ParaCada(
        QStringLiteral("select FK_PRODUTO, FK_GRADE, QTD from OS_DETALHE where FK_OS_MASTER = :ID and FK_GRADE > 0"),
        QStringLiteral("ID"), aDevolucao, [&](const db::Consulta& q) {
            AtualizaGrade(q.campo(0).comoInteiro(), q.campo(1).comoInteiro(), q.campo(2).comoReal(), Operacao,
                          Currency(), false);
        });
}

void TDMEstoque::CancelaOS(qint64 aDevolucao)
{
    // Gives back the physical balance of the products and of kit components. Size/colour balances
    // do not move here: EstoqueGradeOS handles those, given "E" to return them.
    ParaCada(QStringLiteral("select FK_PRODUTO, QTD from OS_DETALHE where FK_OS_MASTER = :ID"), QStringLiteral("ID"),
             aDevolucao, [&](const db::Consulta& q) {
                 const qint64 produto = q.campo(0).comoInteiro();
                 const double qtd = q.campo(1).comoReal();
                 AtualizaEstoque(produto, qtd, 0, kE, QStringLiteral("R"), false);
                 AtualizaComposicao(produto, qtd, 0, kE, QStringLiteral("R"), false);
             });
}

void TDMEstoque::InsereProdutoFabricado(qint64 aProduto, const QString& aSituacao, double aQtd_A, double aQtd_F,
                                        const QString& aTransacao, qint64 aFabrica)
{
    // A journal line only: the balances move through the other operations.
    const qint64 codigo = Dados->Numerador(QStringLiteral("ACERTA_ESTOQUE"), QStringLiteral("CODIGO"));
    db::Consulta q(
        Dados->Transacao(),
        QStringLiteral("insert into ACERTA_ESTOQUE (CODIGO, FKPRODUTO, DATA, E_S, QTD_F, QTD_A, TRANSACAO, FK_FABRICA) "
                       "values (:CODIGO, :PRODUTO, :DATA, :E_S, :QTD_F, :QTD_A, :TRANSACAO, :FABRICA)"));
    // Values are bound by name, so it does not matter that the arguments bring A before F while
    // the columns list F before A.
    q.param(QStringLiteral("CODIGO"), codigo);
    q.param(QStringLiteral("PRODUTO"), aProduto);
    // The date comes from this computer's clock, not from the database server.
    q.param(QStringLiteral("DATA"), QDate::currentDate());
    q.param(QStringLiteral("E_S"), aSituacao);
    q.param(QStringLiteral("QTD_F"), QVariant(aQtd_F));
    q.param(QStringLiteral("QTD_A"), QVariant(aQtd_A));
    q.param(QStringLiteral("TRANSACAO"), aTransacao);
    q.param(QStringLiteral("FABRICA"), aFabrica);
    q.executar();
    Dados->ComitarConexao();
}

} // namespace kalvo
