// Product, size/colour and lot balances: the movements every sale, note and document goes through.

#include "catalogue/uDMEstoque.h"
#include "catalogue/uSaidaDoItem.h"

#include "base/Currency.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

#include <QDate>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <tuple>

namespace kalvo {

// Moves stock balances by adding to or subtracting from the stored quantity inside a single
// update, so the old balance is not read first. AtualizaEstoque is the centre: it turns a new and
// a previous quantity into one signed movement, picks the real or fiscal column and runs the
// statement with retries. Kit components and document items reach the product balance through it,
// while size/colour and lot rows have their own updates. Where a method takes aSemCommit, true
// leaves the commit to the caller. CriarDMEstoque must run before the DMEstoque pointer is used.
TDMEstoque* DMEstoque = nullptr;

namespace {
// A function static is built on first use, so the owner exists however early CriarDMEstoque is
// called.
std::unique_ptr<TDMEstoque>& Instancia()
{
    static std::unique_ptr<TDMEstoque> dono;
    return dono;
}
} // namespace

void CriarDMEstoque()
{
    auto& m = Instancia();
    // A second call keeps the existing module, so pointers already handed out stay valid.
    if (!m)
        m = std::make_unique<TDMEstoque>();
    DMEstoque = m.get();
}

void LiberarDMEstoque() noexcept
{
    // The global is cleared before the object is destroyed, so code reached during the destruction
    // finds null and not a dying object.
    DMEstoque = nullptr;
    Instancia().reset();
}

// "S" with "N" or a blank is a kit that does not move; "S" with "S" is manufactured and moves like
// a plain product. kKitQueNaoMove states the same rule in SQL, so a change here must be made there
// too.
bool EhKitQueNaoMove(const QString& aComposicao, const QString& aFabricado)
{
    return aComposicao.trimmed() == QLatin1String("S") && aFabricado.trimmed() != QLatin1String("S");
}

namespace {

const QString kEstoque = QStringLiteral("Estoque");

// EhKitQueNaoMove of the product row PRODUTO in SQL: the movements test it in the statement that
// moves, instead of reading the product first.
const QString kKitQueNaoMove =
    QStringLiteral("(coalesce(trim(PRODUTO.COMPOSICAO), '') = 'S' and coalesce(trim(PRODUTO.FABRICADO), '') <> 'S')");

// The balance statements, with the quantity and the row as markers or block variables.
QString SqlDoSaldoDoProduto(const QString& coluna, const QString& sinal, const QString& qtd, const QString& produto)
{
    // A balance never entered counts from zero: a movement is never lost on a null. A kit that
    // is not manufactured, a service or a missing product moves nothing.
    return QStringLiteral("update PRODUTO set %1 = coalesce(%1, 0) %2 %3 where CODIGO = %4 "
                          "and ((SERVICO is null) or (SERVICO = 'N')) and not %5")
        .arg(coluna, sinal, qtd, produto, kKitQueNaoMove);
}
// There is no kit or service test here, unlike the product statement. The caller checks that the
// row's code is above zero.
QString SqlDoSaldoDaGrade(const QString& sinal, const QString& qtd, const QString& grade)
{
    return QStringLiteral("update PRODUTO_GRADE set QTD = coalesce(QTD, 0) %1 %2 where CODIGO = %3").arg(sinal, qtd, grade);
}
QString SqlDoSaldoDoLote(const QString& sinal, const QString& qtd, const QString& lote)
{
    return QStringLiteral("update ESTOQUE_LOTE set QTD = coalesce(QTD, 0) %1 %2 where CODIGO = %3").arg(sinal, qtd, lote);
}

void Comitar(bool aSemCommit)
{
    if (!aSemCommit)
        Dados->ComitarConexao();
}

void Dormir(int ms)
{
    // A hook, when set, replaces the real wait, so the retry pauses need not block the thread.
    if (const auto& dormir = Dados->Ganchos().Dormir)
        dormir(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// Builds statements for the inside of a PSQL block, not for running alone. The arguments are
// pasted in as text, so they must be variable names or expressions of that block. An "if" governs
// just the one update after it: the lot test is not nested in the grade test, and an item with a
// lot but no grade still moves its lot.
QString PsqlDaSaidaDoItem(const QString& produto, const QString& grade, const QString& lote, const QString& qtd)
{
    const QString menos = QStringLiteral("-");
    return SqlDoSaldoDoProduto(QStringLiteral("QTD_ATUAL"), menos, qtd, produto) + QStringLiteral("; if (") + grade
         + QStringLiteral(" > 0) then ") + SqlDoSaldoDaGrade(menos, qtd, grade) + QStringLiteral("; if (") + lote
         + QStringLiteral(" > 0) then ") + SqlDoSaldoDoLote(menos, qtd, lote) + QLatin1Char(';');
}

// Changing an exit from 5 to 3 gives "S" with -2, which becomes an entry of 2. A new item passes 0
// as the previous quantity and moves in full. Equal quantities give a movement of zero, not
// nullopt; that is kept for a letter other than E or S.
std::optional<TMovimentoDeSaldo> MovimentoDaDiferenca(double aQuantidade, double aQuantidade_Anterior,
                                                      const QString& aMovimento)
{
    const QString m = aMovimento.trimmed().toUpper();
    if (m != QLatin1String("E") && m != QLatin1String("S"))
        return std::nullopt;
    TMovimentoDeSaldo r{m.at(0), aQuantidade - aQuantidade_Anterior};
    if (r.Quantidade < 0) {
        r.Quantidade = -r.Quantidade;
        r.Letra = r.Letra == u'E' ? QChar(u'S') : QChar(u'E');
    }
    return r;
}

void TDMEstoque::AtualizaEstoque(qint64 aProduto, double aQuantidade, double aQuantidade_Anterior,
                                 const QString& aMovimento, const QString& aTipo, bool aSemCommit)
{
    const auto mov = MovimentoDaDiferenca(aQuantidade, aQuantidade_Anterior, aMovimento);
    const QString tipo = aTipo.trimmed().toUpper();
    // An unknown movement or type leaves quietly, without touching a balance or committing.
    if (!mov || (tipo != QLatin1String("R") && tipo != QLatin1String("F")))
        return;
    const QString coluna = tipo == QLatin1String("R") ? QStringLiteral("QTD_ATUAL") : QStringLiteral("QTD_FISCAL");
    const QString sinal = mov->Letra == u'E' ? QStringLiteral("+") : QStringLiteral("-");
    // Column and sign are part of the text and the values are parameters, so the calls share four
    // statement texts at most.
    db::Consulta& q =
        Dados->Preparada(SqlDoSaldoDoProduto(coluna, sinal, QStringLiteral(":QTD"), QStringLiteral(":id")));
    q.contarLinhasSoQuandoPedidas(); // nobody reads the count: a round trip less per item
    q.param(QStringLiteral("QTD"), QVariant(mov->Quantidade));
    q.param(QStringLiteral("id"), aProduto);
    // The commit comes after the retries have ended well; an error that gets through skips it.
    ExecutarComRetentativa(q, aProduto);
    Comitar(aSemCommit);
}

void TDMEstoque::ExecutarComRetentativa(db::Consulta& aComando, qint64 aProduto)
{
    // Up to five attempts, with pauses of 25, 50, 75 and 100 ms between them, 250 ms in total. The
    // parameters are set by the caller before the first attempt and stay on the command, so a
    // repeat runs the same movement.
    for (int tentativa = 1;; ++tentativa) {
        try {
            aComando.executar();
            return;
        } catch (const db::ErroBanco& e) {
            // On the server the engine waits the lock out; only the copy retries.
            if (tentativa > 4 || !e.eh(db::TipoErroBanco::RegistroTravado) || !Dados->Ganchos().ModoLocal->NaCopia())
                throw;
            LogAviso(kEstoque, QStringLiteral("baixa refeita: linha presa na copia"),
                     QStringLiteral("produto %1, tentativa %2").arg(aProduto).arg(tentativa));
            Dormir(25 * tentativa);
        }
    }
}

void TDMEstoque::AtualizaComposicao(qint64 aProduto, double aQuantidade, double aQuantidade_Anterior,
                                    const QString& aMovimento, const QString& aTipo, bool aSemCommit)
{
    // Only a kit that is not manufactured moves its components: other products find none here.
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select c.ID_PRODUTO, c.QUANTIDADE from PRODUTO_COMPOSICAO c "
                                  "join PRODUTO on PRODUTO.CODIGO = c.FK_PRODUTO where c.FK_PRODUTO = :codigo and ")
                       + kKitQueNaoMove);
    q.param(QStringLiteral("codigo"), aProduto);
    q.executar();
    for (; !q.eof(); q.proximo()) {
        // Both quantities are multiplied, and AtualizaEstoque takes the difference: with 2 per
        // kit, going from 1 kit to 3 passes 6 and 2 and moves 4 of the component.
        const double porKit = q.campo(1).comoReal();
        // One level deep: a component that is a kit itself returns without moving.
        AtualizaEstoque(q.campo(0).comoInteiro(), porKit * aQuantidade, porKit * aQuantidade_Anterior, aMovimento,
                        aTipo, aSemCommit);
    }
}

// aQuantidade is the movement itself, with no previous quantity to subtract, so a caller
// correcting an item must pass the difference.
void TDMEstoque::AtualizaGrade(qint64 /*aProduto*/, qint64 aGrade, double aQuantidade, const QString& aMovimento,
                               Currency aPreco, bool aSemCommit)
{
    const QString m = aMovimento.trimmed().toUpper();
    // No grade (0) has no row to move.
    if (aGrade > 0 && (m == QLatin1String("E") || m == QLatin1String("S"))) {
        db::Consulta& q = Dados->Preparada(SqlDoSaldoDaGrade(
            m == QLatin1String("E") ? QStringLiteral("+") : QStringLiteral("-"), QStringLiteral(":qtd1"), QStringLiteral(":cod")));
        q.param(QStringLiteral("qtd1"), QVariant(aQuantidade));
        q.param(QStringLiteral("cod"), aGrade);
        q.executar();
        Comitar(aSemCommit);
    }
    // The price is independent of the movement: a valid price is written even when the letter is
    // neither E nor S. Zero means leave the price as it is.
    if (aPreco > Currency()) {
        db::Consulta q(Dados->Transacao(),
                       QStringLiteral("update PRODUTO_GRADE set PRECO = :PRECO where CODIGO = :cod"));
        q.paramMoeda(QStringLiteral("PRECO"), aPreco);
        q.param(QStringLiteral("cod"), aGrade);
        q.executar();
        Comitar(aSemCommit);
    }
}

void TDMEstoque::AtualizaLote(qint64 /*aProduto*/, qint64 aLote, double aQuantidade, const QString& aMovimento,
                              bool aSemCommit)
{
    const QString m = aMovimento.trimmed().toUpper();
    // Lot 0, the answer of LoteFEFO when nothing fits, ends here without an error.
    if (aLote <= 0 || (m != QLatin1String("E") && m != QLatin1String("S")))
        return;
    db::Consulta& q = Dados->Preparada(SqlDoSaldoDoLote(
        m == QLatin1String("E") ? QStringLiteral("+") : QStringLiteral("-"), QStringLiteral(":QTD"), QStringLiteral(":LOTE")));
    q.param(QStringLiteral("QTD"), QVariant(aQuantidade));
    q.param(QStringLiteral("LOTE"), aLote);
    q.executar();
    Comitar(aSemCommit);
}

// Takes a signed quantity, where AtualizaLote wants a positive one and a letter: 2.5 enters 2.5,
// -2.5 takes 2.5 out. It does not commit, so the lot and whatever else the caller moves can be
// confirmed together.
void TDMEstoque::MoverLoteComoEstoque(qint64 aProduto, qint64 aLote, double aQtdEstoque)
{
    // Differences below a millionth are rounding residue of double arithmetic and are not worth an
    // update.
    if (aLote <= 0 || std::fabs(aQtdEstoque) < 0.000001)
        return;
    if (aQtdEstoque > 0)
        AtualizaLote(aProduto, aLote, aQtdEstoque, QStringLiteral("E"), true);
    else
        AtualizaLote(aProduto, aLote, -aQtdEstoque, QStringLiteral("S"), true);
}

// Picks the lot that expires first among active lots with a balance, for a product that controls
// lots. It reserves nothing; the caller still has to move the lot.
qint64 TDMEstoque::LoteFEFO(qint64 aProduto, bool aSomenteValidos)
{
    QString sql =
        QStringLiteral("select first 1 l.CODIGO from ESTOQUE_LOTE l join PRODUTO p on p.CODIGO = l.FK_PRODUTO "
                       "where l.FK_PRODUTO = :p and coalesce(l.QTD, 0) > 0 and (l.ATIVO is null or l.ATIVO = 'S') "
                       "and coalesce(p.CONTROLA_LOTE, 'N') = 'S'");
    // The condition and its parameter are added under the same flag; one without the other would
    // leave the statement and its values out of step.
    if (aSomenteValidos)
        sql += QStringLiteral(" and (l.DT_VALIDADE is null or l.DT_VALIDADE >= :hoje)");
    // Lots without an expiry date come before dated ones, and they pass the validity filter as
    // well.
    sql += QStringLiteral(" order by l.DT_VALIDADE nulls first");
    db::Consulta q(Dados->Transacao(), sql);
    q.param(QStringLiteral("p"), aProduto);
    if (aSomenteValidos)
        q.param(QStringLiteral("hoje"), QDate::currentDate()); // expiring today is still valid
    q.executar();
    return q.vazia() ? 0 : q.campo(0).comoInteiro();
}

namespace {

// The items of an NFC-e or NF-e record: product, quantity and GERA_ES.
std::vector<std::tuple<qint64, double, QString>> ItensDoDocumento(const QString& aTabela, qint64 aCodigo)
{
    const QString t = aTabela.trimmed().toUpper();
    QString sql;
    // The two records differ in table and in the column that links to the header, so the name
    // selects a fixed text and is not pasted into the SQL. An unknown name throws, since an empty
    // list would look like a document without items.
    if (t == QLatin1String("NFCE"))
        sql = QStringLiteral("select ID_PRODUTO, QTD, GERA_ES from NFCE_DETALHE where FKVENDA = :ID");
    else if (t == QLatin1String("NFE"))
        sql = QStringLiteral("select ID_PRODUTO, QTD, GERA_ES from NFE_DETALHE where FKNFE = :ID");
    else
        throw Exception(QStringLiteral("Tabela de documento desconhecida para o estoque: \"%1\".").arg(aTabela));
    db::Consulta q(Dados->Transacao(), sql);
    q.param(QStringLiteral("ID"), aCodigo);
    q.executar();
    std::vector<std::tuple<qint64, double, QString>> itens;
    // The rows are copied out before any balance moves, so the reading is finished when the
    // updates begin.
    for (; !q.eof(); q.proximo())
        itens.emplace_back(q.campo(0).comoInteiro(), q.campo(1).comoReal(), q.campo(2).comoTexto().trimmed());
    return itens;
}

} // namespace

void TDMEstoque::AtualizaEstoqueFiscal(const QString& aTabela, qint64 aCodigo, const QString& aMovimento,
                                       const QString& aFiscal)
{
    // This test comes before the document is read, so a table name is not even checked when
    // aFiscal is not "S".
    if (aFiscal.trimmed() != QLatin1String("S"))
        return;
    const auto itens = ItensDoDocumento(aTabela, aCodigo);
    // Kits are not exploded: a kit that is not manufactured moves no fiscal balance.
    db::EmUmNivel(Dados->Transacao(), [&] {
        // GERA_ES is not consulted here, unlike in AtualizaEstoqueReal. Passing true keeps
        // AtualizaEstoque from committing between items, and the commit is left to the caller.
        for (const auto& [produto, qtd, geraEs] : itens)
            AtualizaEstoque(produto, qtd, 0, aMovimento, QStringLiteral("F"), true);
    });
}

void TDMEstoque::AtualizaEstoqueReal(const QString& aTabela, qint64 aCodigo, const QString& aMovimento, qint64 Fk_venda)
{
    // A document made from a sale already moved its stock through the sale.
    if (Fk_venda >= 1)
        return;
    // Items not marked "S" in GERA_ES are skipped. The previous quantity is 0, so the whole
    // quantity moves, and false makes each moved item commit.
    for (const auto& [produto, qtd, geraEs] : ItensDoDocumento(aTabela, aCodigo))
        if (geraEs == QLatin1String("S"))
            AtualizaEstoque(produto, qtd, 0, aMovimento, QStringLiteral("R"), false);
}

// Sets a missing fiscal balance to zero and leaves an entered one alone, so repeating the call
// changes nothing. It does not commit.
void TDMEstoque::IniciarSaldoFiscal(qint64 aProduto)
{
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("update PRODUTO set QTD_FISCAL = 0 where CODIGO = :C and QTD_FISCAL is null "
                                  "and ((COMPOSICAO is null) or (COMPOSICAO <> 'S') or (FABRICADO = 'S')) "
                                  "and ((SERVICO is null) or (SERVICO = 'N'))"));
    q.param(QStringLiteral("C"), aProduto);
    q.executar();
    // No affected row means the balance already existed or the product keeps none, so nothing is
    // logged.
    if (q.linhasAfetadas() > 0)
        LogInfo(kEstoque, QStringLiteral("saldo fiscal iniciado em zero"), QStringLiteral("produto=%1").arg(aProduto));
}

} // namespace kalvo
