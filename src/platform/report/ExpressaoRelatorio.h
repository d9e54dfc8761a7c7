#pragma once

#include <QString>

#include <vector>

// The text of a layout object: literal text with expressions in brackets, as the report
// designer writes them: [frxDBResumo."HISTORICO"], [<frxDBPV."TOTAL">], [USUARIO],
// [SUM(<frxDBItens."VALOR_ITEM">, DetailData1)], [COUNT(DetailData1)], [Page#], [TotalPages#].
namespace kalvo {

namespace db {
class Valor;
}

struct TParteTexto {
    enum class Tipo { Literal, Campo, Variavel, Soma, Contagem, Pagina, TotalPaginas };
    Tipo tipo = Tipo::Literal;
    QString literal;  // Literal
    QString dados;    // Campo, Soma
    QString campo;    // Campo, Soma
    QString banda;    // Soma, Contagem
    QString variavel; // Variavel
};

// Splits the text; a bracket left open or an expression it cannot read throws ERelatorio
// with the problem (the caller adds the file and the object).
std::vector<TParteTexto> AnalisarTexto(const QString& texto);

// A value as the printout shows it, pt-BR whatever the locale. A number mask ("#,##0.00",
// "0000") formats numbers; a date mask (dd/MM/yyyy, hh:mm) dates and times. Without a mask:
// decimals "1.234,50", other numbers as they are, dates dd/MM/yyyy, date-times with the time.
QString FormatarValor(const db::Valor& valor, const QString& formato);

} // namespace kalvo
