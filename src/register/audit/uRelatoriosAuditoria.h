#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

namespace kalvo {

// The five audit reports as data: title, columns, query and empty text. The screen builds an
// HTML report from one of them; nothing here needs a display.
enum TRelatorioAuditoria { trCancelamentos, trRanking, trItens, trEstornos, trSangrias };

struct TColunaAuditoria {
    QString Titulo;
    QString Campo;
    QChar Alin;      // 'E' left, 'D' right, 'C' centre
    QString Formato; // "inteiro", "moeda", "qtd" or empty
    bool Totalizar = false;
};

struct TDefRelatorioAuditoria {
    QString Titulo;
    QString Sufixo; // appended to the subtitle
    QString Vazio;  // the warning when the period has no rows
    QList<TColunaAuditoria> Colunas;
    QString Sql; // parameters in order of appearance: :INI, :FIM, then :LOTE with a shift
};

// comLote: restricted to one cash-register shift.
TDefRelatorioAuditoria DefinicaoDoRelatorio(TRelatorioAuditoria tipo, bool comLote);

// The period runs from the start of the first day to the last millisecond of the last.
QDateTime InicioDoPeriodo(const QDate& inicio);
QDateTime FimDoPeriodo(const QDate& fim);
bool PeriodoValido(const QDate& inicio, const QDate& fim);
inline constexpr const char* kPeriodoInvalido = "Periodo invalido: a data final e menor que a inicial.";

// "Periodo: dd/mm/yyyy a dd/mm/yyyy", the shift when there is one, then the report's suffix.
QString SubtituloDoRelatorio(const QDate& inicio, const QDate& fim, int lote, const QString& sufixo);
// The query's parameters in the order the text names them.
QVariantList ParametrosDoRelatorio(const QDate& inicio, const QDate& fim, int lote);

} // namespace kalvo
