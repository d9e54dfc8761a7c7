/*
 * Builds a one-row product dataset in memory, so that rules reading product columns can run
 * without a database. The columns are declared first, from four lists of names grouped by kind;
 * then the table is opened, one row is appended, the caller's values are set in it and the row is
 * posted. The caller owns the table it gets back.
 */
#pragma once

// A product row in memory, as the registry form's dataset holds it: the columns the registry's
// rules read, each of the kind the database gives it.

#include "platform/db/TabelaMemoria.h"

#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

namespace kalvo::teste {

// Later entries win, so a case can be a base row and its changes.
using Valores = std::vector<std::pair<const char*, QVariant>>;

inline std::unique_ptr<db::TabelaMemoria> LinhaDeProduto(const Valores& valores, bool pbioComoTexto = false)
{
    using db::TipoCampo;
    auto t = std::make_unique<db::TabelaMemoria>();
    const char* textos[] = {"DESCRICAO", "UNIDADE", "SERVICO", "EFISCAL", "NCM", "ANP", "COMBUSTIVEL",
                            "UNIDADE_TRIBUTAVEL", "CSTICMS", "CSOSN", "CEST", "ORIGEM", "CSTS", "NAT_REC_PIS",
                            "NAT_REC_COFINS", "CFOP", "CFOP_EXTERNO", "CST_EXTERNO", "CSOSN_EXTERNO", "CCLASSTRIB",
                            "CST_IBS_CBS", "IND_MONOFASICO_IBSCBS", "CST_IBSCBS_MONO", "CST_IBS_DEVOL",
                            "CFOP_DEVOLUCAO", "CST_IBS_EXTERIOR", "CODBARRA", "COD_BARRA_ATACADO", "PREFIXO_BALANCA",
                            "PRODUTO_PESADO"};
    const char* inteiros[] = {"CODIGO", "GRUPO", "FK_MARCA", "MODBCST"};
    const char* decimais[] = {"MVA", "PAUTA_ST", "RED_BC_ST", "FCP", "FCP_ST", "GLP", "GNN", "GNI",
                              "FATOR_CONV_TRIBUTAVEL", "QTD_BC_MONO", "AD_REM_IBS_UF", "AD_REM_IBS_MUN", "AD_REM_CBS",
                              "ALIQ_IS", "PR_CUSTO", "PR_VENDA", "PRECO_ATACADO", "QTD_ATACADO"};
    const char* centavos[] = {"VFCPSTRET", "PERC_CUSTO", "PR_CUSTO2", "MARGEM", "PR_CUSTO_ANTERIOR"};
    for (const char* n : textos)
        t->adicionarCampo(QLatin1String(n), TipoCampo::Texto, 120);
    for (const char* n : inteiros)
        t->adicionarCampo(QLatin1String(n), TipoCampo::Inteiro);
    for (const char* n : decimais)
        t->adicionarCampo(QLatin1String(n), TipoCampo::Decimal, 0, -4);
    for (const char* n : centavos)
        t->adicionarCampo(QLatin1String(n), TipoCampo::Decimal, 0, -2);
    // PBIO is the one column whose kind the caller chooses, so the same rule can be tried with it
    // as text and as a number.
    if (pbioComoTexto)
        t->adicionarCampo(QStringLiteral("PBIO"), TipoCampo::Texto, 20);
    else
        t->adicionarCampo(QStringLiteral("PBIO"), TipoCampo::Decimal, 0, -4);
    // The columns are declared before the table opens, and the row exists before any value is set
    // in it.
    t->abrir();
    t->acrescentar();
    // Values are set in list order: {NCM, a} followed by {NCM, b} leaves b. A column that is not
    // listed gets no value here.
    for (const auto& [nome, valor] : valores)
        t->campo(QLatin1String(nome)).definir(valor);
    t->gravar();
    return t;
}

} // namespace kalvo::teste
