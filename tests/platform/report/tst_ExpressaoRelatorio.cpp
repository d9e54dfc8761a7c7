/*
 * Tests the two halves of a report text: AnalisarTexto, which cuts it into literal and bracketed
 * parts, and FormatarValor, which turns a database value into Brazilian text under a mask. Each
 * test walks a table of cases. Parsed parts are first flattened by Resumir so that a whole result
 * compares as one string, and rejected expressions are checked by a fragment of the error message.
 */
#include "platform/db/Valor.h"
#include "platform/report/ExpressaoRelatorio.h"
#include "platform/report/LayoutRelatorio.h"

#include <gtest/gtest.h>

namespace kalvo {
namespace {

using T = TParteTexto::Tipo;

// Each part as one short text: L'x' literal, C ds.F field, V name variable, S ds.F@band, N band, P page, TP.
QString Resumir(const std::vector<TParteTexto>& partes)
{
    // An empty text must give no parts at all. An empty literal part would show up here as L'' and
    // fail that case.
    QStringList s;
    for (const TParteTexto& p : partes) {
        switch (p.tipo) {
        case T::Literal: s << QStringLiteral("L'%1'").arg(p.literal); break;
        case T::Campo: s << QStringLiteral("C %1.%2").arg(p.dados, p.campo); break;
        case T::Variavel: s << QStringLiteral("V %1").arg(p.variavel); break;
        case T::Soma: s << QStringLiteral("S %1.%2@%3").arg(p.dados, p.campo, p.banda); break;
        case T::Contagem: s << QStringLiteral("N %1").arg(p.banda); break;
        case T::Pagina: s << QStringLiteral("P"); break;
        case T::TotalPaginas: s << QStringLiteral("TP"); break;
        }
    }
    return s.join(QStringLiteral(" | "));
}

// The cases fix what the parser tolerates: angle brackets around a name are optional outside SUM,
// SUM may be in lower case with spaces inside, and a quoted field name may contain spaces.
TEST(ExpressaoRelatorio, PartesDoTexto)
{
    struct Caso { const char* texto; const char* partes; };
    const Caso casos[] = {
        {"Total", "L'Total'"},
        {"", ""},
        {"[frxDBResumo.\"HISTORICO\"]", "C frxDBResumo.HISTORICO"},
        {"Cliente: [<frxDBPV.\"RAZAO\">]!", "L'Cliente: ' | C frxDBPV.RAZAO | L'!'"},
        {"[USUARIO] / [<CAIXA>]", "V USUARIO | L' / ' | V CAIXA"},
        {"[SUM(<frxDBItens.\"PRECO\">,DetailData1)]", "S frxDBItens.PRECO@DetailData1"},
        {"[ sum( <frxDBItens.\"VALOR_ITEM\"> , DetailData1 ) ]", "S frxDBItens.VALOR_ITEM@DetailData1"},
        {"[COUNT(MasterVendas)] venda(s)", "N MasterVendas | L' venda(s)'"},
        {"Página [Page#] de [TotalPages#]", "L'Página ' | P | L' de ' | TP"},
        {"[frxDBPV.\"NOME COM ESPACO\"]", "C frxDBPV.NOME COM ESPACO"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // Both sides are decoded as UTF-8, since cases such as "Página" hold accented letters.
        EXPECT_EQ(Resumir(AnalisarTexto(QString::fromUtf8(c.texto))), QString::fromUtf8(c.partes));
    }
}

// Covers an unclosed bracket, an empty one, SUM and COUNT with missing or malformed arguments, and
// contents that are neither a field nor a variable, such as arithmetic or a field without quotes.
TEST(ExpressaoRelatorio, ExpressoesQueNaoSeLeem)
{
    struct Caso { const char* texto; const char* trecho; };
    const Caso casos[] = {
        {"Total [frxDBPV.\"TOTAL\"", "não se fecha"},
        {"[]", "está vazia"},
        {"[SUM(<frxDBItens.\"PRECO\">)]", "SUM(<conjunto.\"CAMPO\">, Banda)"},
        {"[SUM(PRECO, DetailData1)]", "SUM(<conjunto.\"CAMPO\">, Banda)"},
        {"[COUNT()]", "COUNT(Banda)"},
        {"[1 + 2]", "não é um campo"},
        {"[frxDBPV.TOTAL]", "não é um campo"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        try {
            AnalisarTexto(QString::fromUtf8(c.texto));
            // Without this line an expression that is wrongly accepted would pass silently,
            // because the checks sit in the catch block.
            ADD_FAILURE() << "accepted";
        } catch (const ERelatorio& e) {
            EXPECT_TRUE(e.mensagem().contains(QString::fromUtf8(c.trecho))) << e.mensagem().toStdString();
        }
    }
}

// The process runs under LANG=C: nothing here may follow the machine's locale.
TEST(ExpressaoRelatorio, ValoresEmPtBr)
{
    using db::Valor;
    struct Caso { Valor valor; const char* formato; const char* texto; };
    // A decimal is an integer and a power of ten: 1234567 with -4 is 123.4567, which the mask 0.00
    // rounds to 123,46. The mask is written with a point for decimals and a comma for thousands,
    // and the output swaps them. A # place drops trailing zeros, so 2500 with -3 prints 2,5. With
    // no mask a decimal is still grouped by thousands, but an integer is not.
    const Caso casos[] = {
        {Valor::decimal(123450, -2), "#,##0.00", "1.234,50"},
        {Valor::decimal(123450, -2), "", "1.234,50"},
        {Valor::decimal(-50, -2), "#,##0.00", "-0,50"},
        {Valor::decimal(2500, -3), "#,##0.###", "2,5"},
        {Valor::decimal(1234567, -4), "0.00", "123,46"}, // half away from zero
        {Valor::moeda(Currency::FromInt(1000000)), "R$ #,##0.00", "R$ 1.000.000,00"},
        {Valor::inteiro(27), "0000", "0027"},
        {Valor::inteiro(1234), "", "1234"},
        {Valor::real(0.125), "", "0,125"},
        {Valor::data(QDate(2024, 3, 5)), "", "05/03/2024"},
        {Valor::data(QDate(2024, 3, 5)), "dd/MM/yyyy", "05/03/2024"},
        {Valor::dataHora(QDateTime(QDate(2024, 12, 31), QTime(23, 5, 9))), "dd/MM/yyyy hh:mm", "31/12/2024 23:05"},
        {Valor::dataHora(QDateTime(QDate(2024, 12, 31), QTime(23, 5, 9))), "", "31/12/2024 23:05:09"},
        {Valor::texto(QStringLiteral("Açaí <b>")), "#,##0.00", "Açaí <b>"}, // texts are never masked
        {Valor(), "#,##0.00", ""},
        {Valor::logico(true), "", "S"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(FormatarValor(c.valor, QString::fromUtf8(c.formato)), QString::fromUtf8(c.texto));
    }
}

} // namespace
} // namespace kalvo
