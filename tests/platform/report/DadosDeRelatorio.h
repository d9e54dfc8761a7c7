/*
 * Builds small in-memory tables with fixed rows, plus a map of variable texts, so a report engine
 * can be filled without a database. Tabela creates and opens a table from a column list, and Linha
 * appends one row to it by position. DadosDeRelatorio declares its tables through member
 * initialisers, so they are open before its constructor adds the rows. Oferecer then hands the
 * tables and a variable lookup to an engine. The engine receives references and a pointer into the
 * object, so the object has to stay alive and in place while the engine uses them.
 */
#pragma once

// The datasets the cash summary and the order receipts offer their layouts, in memory, and
// the variables their screens answer.

#include "platform/db/TabelaMemoria.h"
#include "platform/report/MotorRelatorio.h"

#include <QHash>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace kalvo::teste {

struct Coluna {
    const char* nome;
    db::TipoCampo tipo;
    // Power of ten of a decimal column, hence negative: -2 keeps two places and -3 three. Columns
    // of other types leave it out and get 0.
    int escala = 0;
};

// The caller owns the returned table, which is already open and has no rows. Columns keep the
// order of the list, and Linha depends on that order.
inline std::unique_ptr<db::TabelaMemoria> Tabela(const char* nome, std::initializer_list<Coluna> colunas)
{
    auto t = std::make_unique<db::TabelaMemoria>();
    t->definirNome(QLatin1String(nome));
    // Fields are declared before abrir. Text columns get a size of 200, and the other types pass
    // 0.
    for (const Coluna& c : colunas)
        t->adicionarCampo(QLatin1String(c.nome), c.tipo, c.tipo == db::TipoCampo::Texto ? 200 : 0, c.escala);
    t->abrir();
    return t;
}

// Values in column order; decimals as pt-BR text ("1.234,50").
inline void Linha(db::TabelaMemoria& t, std::initializer_list<QVariant> valores)
{
    // The row is opened here, filled field by field and only then posted by gravar. The number of
    // values is not compared with the number of columns, so a row has to be written to match its
    // table's declaration.
    t.acrescentar();
    int i = 0;
    for (const QVariant& v : valores)
        t.campo(i++).definir(v);
    t.gravar();
}

using db::TipoCampo;

// One store, one shift, one sale: what the layouts are filled from.
struct DadosDeRelatorio {
    std::unique_ptr<db::TabelaMemoria> empresa = Tabela("qryEmpresa", {
        {"FANTASIA", TipoCampo::Texto}, {"RAZAO", TipoCampo::Texto}, {"CNPJ", TipoCampo::Texto},
        {"ENDERECO", TipoCampo::Texto}, {"NUMERO", TipoCampo::Texto}, {"BAIRRO", TipoCampo::Texto},
        {"CIDADE", TipoCampo::Texto}, {"UF", TipoCampo::Texto}, {"FONE", TipoCampo::Texto},
        {"LOGOMARCA", TipoCampo::Bytes}});
    std::unique_ptr<db::TabelaMemoria> resumo = Tabela("qryResumo", {
        {"HISTORICO", TipoCampo::Texto}, {"TIPO", TipoCampo::Texto}, {"FLAG", TipoCampo::Texto},
        {"ENTRADA", TipoCampo::Decimal, -2}, {"SAIDA", TipoCampo::Decimal, -2}});
    // DATA carries a time of day here, unlike DATA_EMISSAO of qryPV, which is a plain date.
    std::unique_ptr<db::TabelaMemoria> vendas = Tabela("qrVenda", {
        {"CODIGO", TipoCampo::Inteiro}, {"DATA", TipoCampo::DataHora}, {"DESCONTO", TipoCampo::Decimal, -2},
        {"ACRESCIMO", TipoCampo::Decimal, -2}, {"RAZAO", TipoCampo::Texto}, {"TOTAL", TipoCampo::Decimal, -2},
        {"ITENS", TipoCampo::Inteiro}, {"TOTAL_GERAL", TipoCampo::Decimal, -2}});
    // Quantities have three places, so the text "2,5" is a valid QTD, while money columns keep
    // two.
    std::unique_ptr<db::TabelaMemoria> produtos = Tabela("qryProdutos", {
        {"CODIGO", TipoCampo::Inteiro}, {"DESCRICAO", TipoCampo::Texto}, {"UNIDADE", TipoCampo::Texto},
        {"QTD", TipoCampo::Decimal, -3}, {"TOTAL", TipoCampo::Decimal, -2}});
    std::unique_ptr<db::TabelaMemoria> pv = Tabela("qryPV", {
        {"CODIGO", TipoCampo::Inteiro}, {"DATA_EMISSAO", TipoCampo::Data}, {"RAZAO", TipoCampo::Texto},
        {"VENDEDOR", TipoCampo::Texto}, {"CONTA", TipoCampo::Texto}, {"SUBTOTAL", TipoCampo::Decimal, -2},
        {"DESCONTO", TipoCampo::Decimal, -2}, {"ACRESCIMO", TipoCampo::Decimal, -2}, {"TOTAL", TipoCampo::Decimal, -2},
        {"OBSERVACOES", TipoCampo::Texto}});
    std::unique_ptr<db::TabelaMemoria> itens = Tabela("qryPV_Itens", {
        {"ITEM", TipoCampo::Inteiro}, {"ID_PRODUTO", TipoCampo::Inteiro}, {"DESCRICAO_SL", TipoCampo::Texto},
        {"UNIDADE", TipoCampo::Texto}, {"QTD", TipoCampo::Decimal, -3}, {"PRECO", TipoCampo::Decimal, -2},
        {"VDESCONTO", TipoCampo::Decimal, -2}, {"VALOR_ITEM", TipoCampo::Decimal, -2}, {"TOTAL", TipoCampo::Decimal, -2}});
    std::unique_ptr<db::TabelaMemoria> cliente = Tabela("qryCliente", {
        {"RAZAO", TipoCampo::Texto}, {"CNPJ", TipoCampo::Texto}, {"ENDERECO", TipoCampo::Texto},
        {"NUMERO", TipoCampo::Texto}, {"COMPLEMENTO", TipoCampo::Texto}, {"BAIRRO", TipoCampo::Texto},
        {"MUNICIPIO", TipoCampo::Texto}, {"UF", TipoCampo::Texto}, {"CEP", TipoCampo::Texto},
        {"FONE1", TipoCampo::Texto}, {"CELULAR1", TipoCampo::Texto}});
    // Keys must be in upper case, because the lookup in Oferecer raises the requested name to
    // upper case before searching.
    QHash<QString, QString> variaveis;

    DadosDeRelatorio()
    {
        // The last value is an invalid QVariant, so the store has no image bytes in LOGOMARCA.
        Linha(*empresa, {QStringLiteral("Mercadinho Boa Vista"), QStringLiteral("Boa Vista Comércio Ltda"),
                         QStringLiteral("12.345.678/0001-95"), QStringLiteral("Rua das Acácias"), QStringLiteral("120"),
                         QStringLiteral("Centro"), QStringLiteral("Goiânia"), QStringLiteral("GO"),
                         QStringLiteral("(62) 3333-4444"), QVariant()});
        // The amounts of these rows are repeated as ready-made totals in variaveis. Changing one
        // means changing the other by hand.
        Linha(*resumo, {QStringLiteral("ABERTURA DE CAIXA"), QStringLiteral("D"), QStringLiteral("A"),
                        QStringLiteral("100,00"), QStringLiteral("0,00")});
        Linha(*resumo, {QStringLiteral("DINHEIRO"), QStringLiteral("D"), QStringLiteral("A"),
                        QStringLiteral("1.250,40"), QStringLiteral("0,00")});
        Linha(*resumo, {QStringLiteral("SANGRIA"), QStringLiteral("D"), QStringLiteral("A"),
                        QStringLiteral("0,00"), QStringLiteral("300,00")});
        Linha(*resumo, {QStringLiteral("CARTAO DE CREDITO"), QStringLiteral("C"), QStringLiteral("A"),
                        QStringLiteral("2.080,15"), QStringLiteral("0,00")});
        Linha(*resumo, {QStringLiteral("FECHAMENTO DE CAIXA"), QStringLiteral("D"), QStringLiteral("B"),
                        QStringLiteral("0,00"), QStringLiteral("1.049,90")});

        // The two TOTAL values, 1.250,40 and 2.080,15, match the DINHEIRO and CARTAO DE CREDITO
        // entries of the summary. In the second sale TOTAL is TOTAL_GERAL less the discount:
        // 2.085,15 - 5,00 = 2.080,15.
        Linha(*vendas, {101, QDateTime(QDate(2024, 3, 5), QTime(8, 15)), QStringLiteral("0,00"), QStringLiteral("0,00"),
                        QStringLiteral("CONSUMIDOR"), QStringLiteral("1.250,40"), 3, QStringLiteral("1.250,40")});
        Linha(*vendas, {102, QDateTime(QDate(2024, 3, 5), QTime(9, 40)), QStringLiteral("5,00"), QStringLiteral("0,00"),
                        QStringLiteral("Maria José"), QStringLiteral("2.080,15"), 2, QStringLiteral("2.085,15")});

        // The product totals add up to the sales: 89,70 + 3.240,85 = 3.330,55 = 1.250,40 +
        // 2.080,15.
        Linha(*produtos, {7, QStringLiteral("ARROZ TIPO 1 5KG"), QStringLiteral("UN"), QStringLiteral("3"),
                          QStringLiteral("89,70")});
        Linha(*produtos, {12, QStringLiteral("CAFÉ 500G"), QStringLiteral("UN"), QStringLiteral("2,5"),
                          QStringLiteral("3.240,85")});

        // SUBTOTAL less DESCONTO plus ACRESCIMO gives TOTAL: 160,00 - 10,00 + 0,00 = 150,00. The
        // item rows below have to add up to the same figures.
        Linha(*pv, {27, QDate(2024, 3, 5), QStringLiteral("Maria José"), QStringLiteral("Ana"), QStringLiteral("CAIXA 01"),
                    QStringLiteral("160,00"), QStringLiteral("10,00"), QStringLiteral("0,00"), QStringLiteral("150,00"),
                    QStringLiteral("Entregar após as 18h")});
        // VALOR_ITEM is quantity times price before the discount, and TOTAL is after it. The items
        // give 59,80 + 100,20 = 160,00 and 59,80 + 90,20 = 150,00, the order's SUBTOTAL and TOTAL.
        Linha(*itens, {1, 7, QStringLiteral("ARROZ TIPO 1 5KG"), QStringLiteral("UN"), QStringLiteral("2"),
                       QStringLiteral("29,90"), QStringLiteral("0,00"), QStringLiteral("59,80"), QStringLiteral("59,80")});
        Linha(*itens, {2, 12, QStringLiteral("CAFÉ 500G"), QStringLiteral("UN"), QStringLiteral("4"),
                       QStringLiteral("25,05"), QStringLiteral("10,00"), QStringLiteral("100,20"), QStringLiteral("90,20")});
        Linha(*cliente, {QStringLiteral("Maria José"), QStringLiteral("123.456.789-09"), QStringLiteral("Av. Goiás"),
                         QStringLiteral("900"), QStringLiteral("apto 12"), QStringLiteral("Setor Sul"),
                         QStringLiteral("Goiânia"), QStringLiteral("GO"), QStringLiteral("74000-000"),
                         QStringLiteral("(62) 3222-1111"), QStringLiteral("(62) 99999-0000")});

        // These are finished texts that nothing here recalculates. ENTRADAD is the sum of the
        // entries with TIPO D, 100,00 + 1.250,40 = 1.350,40, and SAIDAD the sum of their exits,
        // 300,00 + 1.049,90 = 1.349,90. ENTRADAT is the single C row. FPG and FFPG write their
        // amounts with a decimal point and agree with the order's 150,00.
        variaveis = {
            {QStringLiteral("CAIXA"), QStringLiteral("CAIXA 01")},
            {QStringLiteral("USUARIO"), QStringLiteral("JOAO")},
            {QStringLiteral("VALOR"), QStringLiteral("1.049,90")},
            {QStringLiteral("ENTRADAD"), QStringLiteral("1.350,40")},
            {QStringLiteral("SAIDAD"), QStringLiteral("1.349,90")},
            {QStringLiteral("TOTALD"), QStringLiteral("-0,50")},
            {QStringLiteral("ENTRADAT"), QStringLiteral("2.080,15")},
            {QStringLiteral("SAIDAT"), QStringLiteral("0,00")},
            {QStringLiteral("TOTALT"), QStringLiteral("2.080,15")},
            {QStringLiteral("PARAMETROS"), QStringLiteral("PERÍODO: 05/03/2024 08:00 a 18:30 | USUÁRIO: JOAO | CAIXA: CAIXA 01")},
            {QStringLiteral("FPG"), QStringLiteral(" TOTAL:150.00")},
            {QStringLiteral("FFPG"), QStringLiteral(" DINHEIRO:100.00 CARTAO:50.00")},
        };
    }

    // Every dataset by its layout name, and the variables.
    void Oferecer(TMotorRelatorio& motor) const
    {
        // The name given here is what a layout writes in its expressions, and it differs from the
        // table's own name, such as qryEmpresa.
        motor.OferecerDados(QStringLiteral("frxDBEmpresa"), *empresa);
        motor.OferecerDados(QStringLiteral("frxDBResumo"), *resumo);
        motor.OferecerDados(QStringLiteral("frxDBqrVenda"), *vendas);
        motor.OferecerDados(QStringLiteral("frxDBDProdutos"), *produtos);
        motor.OferecerDados(QStringLiteral("frxDBPV"), *pv);
        motor.OferecerDados(QStringLiteral("frxDBItens"), *itens);
        motor.OferecerDados(QStringLiteral("frxDBCliente"), *cliente);
        // A pointer is captured instead of a copy, so a test may still change variaveis after this
        // call and the engine sees the new text. Moving or destroying this object would leave the
        // pointer stale.
        const QHash<QString, QString>* v = &variaveis;
        motor.AoObterValor = [v](const QString& nome) -> std::optional<QString> {
            const auto it = v->find(nome.toUpper());
            // An unknown name gives nullopt, which the engine can tell apart from a variable whose
            // text is empty.
            if (it == v->end())
                return std::nullopt;
            return *it;
        };
    }
};

} // namespace kalvo::teste
