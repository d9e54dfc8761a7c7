/*
 * Builds the report of open balances per customer, split by how late they are, for one company.
 * Emitir declares the columns, runs the query from SqlPosicaoReceber with the company code, and
 * opens the viewer only if rows came back.
 */
#include "people/telas/uPosicaoReceber.h"

#include "log/uLogOperacao.h"
#include "people/uSaldosPorAtraso.h"
#include "shell/uDialogo.h"
#include "shell/uRelatorioHtml.h"

#include <QApplication>
#include <QCursor>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Financeiro");
const QString kTitulo = QStringLiteral("Posição de Recebíveis");

// The hourglass until the report is done, also when it fails.
struct CursorDeEspera {
    // Emitir has an early return, and the query may throw; the destructor covers both.
    CursorDeEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorDeEspera() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void TPosicaoReceber::Emitir(int aFkEmpresa)
{
    LogPasso(kArea, QStringLiteral("posicao de recebiveis"), QStringLiteral("montando o relatorio"));
    CursorDeEspera cursor;
    TRelatorioHtml r(kTitulo, QStringLiteral("Saldo em aberto por cliente e por faixa de atraso, na data de hoje"));
    // The field names must match the aliases in SqlPosicaoReceber. F1 to F4 are the lateness
    // bands, so by the headings a balance 45 days late belongs under F2.
    r.AddColuna(QStringLiteral("Cliente"), QStringLiteral("CLIENTE"), raEsquerda);
    r.AddColuna(QStringLiteral("Títulos"), QStringLiteral("QTD"), raDireita, QStringLiteral("inteiro"), true);
    r.AddColuna(QStringLiteral("A vencer"), QStringLiteral("A_VENCER"), raDireita, QStringLiteral("moeda"), true);
    r.AddColuna(QStringLiteral("1 a 30 dias"), QStringLiteral("F1"), raDireita, QStringLiteral("moeda"), true);
    r.AddColuna(QStringLiteral("31 a 60 dias"), QStringLiteral("F2"), raDireita, QStringLiteral("moeda"), true);
    r.AddColuna(QStringLiteral("61 a 90 dias"), QStringLiteral("F3"), raDireita, QStringLiteral("moeda"), true);
    r.AddColuna(QStringLiteral("Mais de 90 dias"), QStringLiteral("F4"), raDireita, QStringLiteral("moeda"), true);
    r.AddColuna(QStringLiteral("Total"), QStringLiteral("TOTAL"), raDireita, QStringLiteral("moeda"), true);
    r.RotuloAssinatura = QStringLiteral("Responsável pela cobrança");
    r.ExecutarSQL(SqlPosicaoReceber(), {aFkEmpresa});
    // With no rows the user gets a warning, and the log keeps only the starting step.
    if (r.QtdLinhas() == 0) {
        MostrarAviso(kTitulo, QStringLiteral("Não há título em aberto nesta empresa."));
        return;
    }
    // The row count is logged as the number of customers, which relies on the query giving one row
    // for each.
    LogInfo(kArea, QStringLiteral("posicao de recebiveis"), QStringLiteral("%1 cliente(s) com saldo").arg(r.QtdLinhas()));
    r.Abrir();
}

} // namespace kalvo
