#pragma once

// The PIX of a whole-sale store: the company charging PIX at the fake provider as Itaú (its
// PIX_PSP_CONFIG row, the provider address file beside the program pointing at the fake), or
// taking the static code of its own key (provider 5). One test CA signs both fakes, so the
// store's Instalacao.ini [Fiscal] ArquivoCA already names the provider's root.

#include "PspFalso.h"

#include <QString>
#include <memory>

namespace kalvo::teste {

class LojaE2E;

class LojaPixE2E {
public:
    explicit LojaPixE2E(LojaE2E& loja);
    ~LojaPixE2E();

    PspFalso& Psp() { return *FPsp; }
    // Provider 7 at the fake, in production, with the client's credentials and the key.
    void Dinamico();
    // Provider 5 with the company's own key.
    void Estatico(const QString& chave);

private:
    LojaE2E& FLoja;
    std::unique_ptr<PspFalso> FPsp;
};

} // namespace kalvo::teste
