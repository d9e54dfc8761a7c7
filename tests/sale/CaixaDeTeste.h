#pragma once

// The data module, opened on a test database, made the cash register the sale tests sell on.

#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uVendaKalvo.h"

namespace kalvo::teste {

inline void FazerDoModuloUmCaixa(TDados& dados, int caixa, int lote, int usuario)
{
    dados.idEmpresa = 1;
    if (!dados.qryEmpresa().ativo())
        dados.qryEmpresa().abrir();
    dados.idCaixa = caixa;
    dados.Lote = lote;
    dados.idUsuario = usuario;
    dados.TerminalCaixa = true;
    dados.FTIpoKalvo = kModoKalvo;
    dados.tela = kModoKalvo;
}

} // namespace kalvo::teste
