/*
 * Turns a fixed table of tax code descriptions into one plain text for display. The sections are
 * constant data in kSecoes, and TextoTabelaIcms walks them in the order written, without sorting
 * or filtering. A new code is therefore a new string in its section, at the place where it should
 * be read. The text is built anew on each call and no state is kept between calls.
 */
#include "catalogue/telas/uTabelaIcms.h"

#include <QStringList>

namespace kalvo {

namespace {

// Plain pointers to string literals, so a section costs no conversion until the text is asked for.
struct Secao {
    const char* titulo;
    // An initializer_list does not own its elements. Here the arrays behind it live as long as
    // kSecoes, which is static; a Secao filled inside a function and returned would point to
    // elements already gone.
    std::initializer_list<const char*> linhas;
};

// clang-format off
const Secao kSecoes[] = {
    {"TABELA A - ORIGEM DA MERCADORIA", {
        "0 - Nacional, exceto as indicadas nos códigos 3, 4, 5 e 8",
        "1 - Estrangeira - Importação direta, exceto a indicada no código 6",
        "2 - Estrangeira - Adquirida no mercado interno, exceto a indicada no código 7",
        "3 - Nacional, mercadoria ou bem com Conteúdo de Importação superior a 40% e inferior ou igual a 70%",
        "4 - Nacional, cuja produção tenha sido feita em conformidade com os processos produtivos básicos",
        "5 - Nacional, mercadoria ou bem com Conteúdo de Importação inferior ou igual a 40%",
        "6 - Estrangeira - Importação direta, sem similar nacional, constante em lista da CAMEX e gás natural",
        "7 - Estrangeira - Adquirida no mercado interno, sem similar nacional, constante em lista da CAMEX e gás natural",
        "8 - Nacional, mercadoria ou bem com Conteúdo de Importação superior a 70%"}},
    {"TABELA B - CST ICMS (REGIME NORMAL)", {
        "00 - Tributada integralmente",
        "10 - Tributada e com cobrança do ICMS por substituição tributária",
        "20 - Com redução de base de cálculo",
        "30 - Isenta ou não tributada e com cobrança do ICMS por substituição tributária",
        "40 - Isenta",
        "41 - Não tributada",
        "50 - Suspensão",
        "51 - Diferimento",
        "60 - ICMS cobrado anteriormente por substituição tributária",
        "70 - Com redução de base de cálculo e cobrança do ICMS por substituição tributária",
        "90 - Outras",
        "02 - Tributacao monofasica propria sobre combustiveis (NT 2023.001)",
        "15 - Monofasica propria com responsabilidade pela retencao",
        "53 - Monofasica sobre combustiveis com recolhimento diferido",
        "61 - Monofasica cobrada anteriormente - revenda/varejo (GLP)"}},
    {"TABELA C - CSOSN (SIMPLES NACIONAL)", {
        "101 - Tributada pelo Simples Nacional com permissão de crédito",
        "102 - Tributada pelo Simples Nacional sem permissão de crédito",
        "103 - Isenção do ICMS no Simples Nacional para faixa de receita bruta",
        "201 - Tributada pelo Simples Nacional com permissão de crédito e com cobrança do ICMS por substituição tributária",
        "202 - Tributada pelo Simples Nacional sem permissão de crédito e com cobrança do ICMS por substituição tributária",
        "203 - Isenção do ICMS no Simples Nacional para faixa de receita bruta e com cobrança do ICMS por substituição tributária",
        "300 - Imune",
        "400 - Não tributada pelo Simples Nacional",
        "500 - ICMS cobrado anteriormente por substituição tributária (substituído) ou por antecipação",
        "900 - Outros"}},
    {"TABELA D - CST PIS E COFINS (SAÍDAS)", {
        "01 - Operação Tributável com Alíquota Básica",
        "04 - Operação Tributável Monofásica - Revenda a Alíquota Zero",
        "06 - Operação Tributável a Alíquota Zero",
        "07 - Operação Isenta da Contribuição",
        "08 - Operação sem Incidência da Contribuição",
        "09 - Operação com Suspensão da Contribuição",
        "49 - Outras Operações de Saída"}},
    {"TABELA E - CST IBS E CBS (REFORMA TRIBUTÁRIA)", {
        "000 - Tributação integral",
        "010 - Tributação com alíquotas uniformes",
        "011 - Tributação com alíquotas uniformes reduzidas",
        "200 - Alíquota reduzida",
        "220 - Alíquota fixa",
        "300 - Redução de base de cálculo",
        "400 - Isenção",
        "500 - Diferimento",
        "800 - Transferência de crédito",
        "830 - Exclusão da base de cálculo",
        "900 - Outros"}},
};
// clang-format on

} // namespace

// The result has 61 lines: 5 headings, 52 codes and 4 blank separators.
QString TextoTabelaIcms()
{
    QStringList l;
    for (const Secao& s : kSecoes) {
        // The list is empty just before the first heading, so the blank line goes between sections
        // and not at the top of the text.
        if (!l.isEmpty())
            l << QString();
        // The literals hold accented letters as UTF-8 bytes; reading them as Latin-1 would show
        // two wrong characters for one "ç" or "ã".
        l << QString::fromUtf8(s.titulo);
        for (const char* linha : s.linhas)
            l << QString::fromUtf8(linha);
    }
    // join puts a break between lines but none after the last, so the closing one is added by
    // hand.
    return l.join(u'\n') + u'\n';
}

} // namespace kalvo
