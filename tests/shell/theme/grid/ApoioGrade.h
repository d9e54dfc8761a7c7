/*
 * Fills an empty in-memory table for the grid tests: fields first, then open, then one append and
 * post per row of values.
 */
#pragma once

#include "ApoioTema.h"

#include "platform/db/TabelaMemoria.h"

#include <QVariant>

#include <initializer_list>
#include <vector>

namespace kalvo::teste {

// A sale-items table in memory: CODIGO, DESCRICAO, ATIVO (S/N), QTD and VALOR (money).
inline void MontarItens(db::TabelaMemoria& t, const std::vector<std::vector<QVariant>>& linhas)
{
    using db::TipoCampo;
    t.adicionarCampo(QStringLiteral("CODIGO"), TipoCampo::Inteiro);
    t.adicionarCampo(QStringLiteral("DESCRICAO"), TipoCampo::Texto, 40);
    t.adicionarCampo(QStringLiteral("ATIVO"), TipoCampo::Texto, 1);
    t.adicionarCampo(QStringLiteral("QTD"), TipoCampo::Decimal, 0, -3);
    t.adicionarCampo(QStringLiteral("VALOR"), TipoCampo::Decimal, 0, -2);
    t.abrir();
    for (const auto& l : linhas) {
        t.acrescentar();
        // Values go in by field position, so a shorter row leaves its last fields unset, while a
        // row may not hold more than five values.
        for (size_t c = 0; c < l.size(); ++c)
            t.campo(int(c)).definir(l[c]);
        t.gravar();
    }
    t.primeiro();
}

} // namespace kalvo::teste
