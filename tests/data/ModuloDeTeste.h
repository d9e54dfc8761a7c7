#pragma once

#include "DadosDeTeste.h"
#include "data/module/uDados.h"

#include <memory>

namespace kalvo::teste {

// The central data module opened on the embedded database at `caminhoBanco`, through the
// folder's Banco.ini, with hooks of a quiet store (internet up, no end); `Dados` points at it.
inline std::unique_ptr<TDados> AbrirModuloNoBanco(const PastaDoSistema& pasta, const QString& caminhoBanco,
                                                  TDialogosDados dialogos)
{
    pasta.gravarBancoIni(QStringLiteral("[BD]\r\nIP=\r\nPath=%1\r\nUSER=SYSDBA\r\n").arg(caminhoBanco));
    TGanchosDados g;
    g.Dialogos = std::move(dialogos);
    g.TemInternet = [] { return true; };
    g.Encerrar = [] {};
    auto d = std::make_unique<TDados>(g);
    Dados = d.get();
    d->DataModuleCreate();
    return d;
}

} // namespace kalvo::teste
