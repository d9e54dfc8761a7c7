/*
 * Builds the in-memory product table of the data module on first use and returns the same table on
 * later calls. Its columns come from a static list and are added in the listed order.
 */
#include "data/module/uDados.h"

#include "platform/db/TabelaMemoria.h"

namespace kalvo {

db::TabelaMemoria& TDados::cdsProduto() const
{
    if (FcdsProduto)
        return *FcdsProduto;
    using db::TipoCampo;
    // tamanho is the length of a text column and stays 0 for the others. escala applies to decimal
    // columns as a negative count, so -2 keeps two decimals and -4 keeps four.
    struct Campo {
        const char* nome;
        TipoCampo tipo;
        int tamanho;
        int escala;
    };
    static const Campo campos[] = {
        {"CODIGO", TipoCampo::Inteiro, 0, 0},         {"fk_produto", TipoCampo::Inteiro, 0, 0},
        {"CODBARRA", TipoCampo::Texto, 20, 0},        {"DESCRICAO", TipoCampo::Texto, 100, 0},
        {"PR_VENDA", TipoCampo::Decimal, 0, -2},      {"PRECO_ATACADO", TipoCampo::Decimal, 0, -2},
        {"REFERENCIA", TipoCampo::Texto, 20, 0},      {"APLICACAO", TipoCampo::Texto, 50, 0},
        {"DESC_GRUPO", TipoCampo::Texto, 35, 0},      {"DESC_MARCA", TipoCampo::Texto, 35, 0},
        {"UNIDADE", TipoCampo::Texto, 3, 0},          {"qtd_atacado", TipoCampo::Inteiro, 0, 0},
        {"tamanho", TipoCampo::Texto, 6, 0},          {"COLECAO", TipoCampo::Texto, 20, 0},
        {"prazo_etiq", TipoCampo::Inteiro, 0, 0},     {"preco_vista", TipoCampo::Decimal, 0, -4},
        {"valor_parcela", TipoCampo::Decimal, 0, -4},
    };
    FcdsProduto = std::make_shared<db::TabelaMemoria>();
    FcdsProduto->definirNome(QStringLiteral("cdsProduto"));
    for (const Campo& c : campos)
        FcdsProduto->adicionarCampo(QLatin1String(c.nome), c.tipo, c.tamanho, c.escala);
    return *FcdsProduto;
}

} // namespace kalvo
