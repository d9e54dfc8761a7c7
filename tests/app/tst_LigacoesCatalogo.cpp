// The start-up's bindings of the movement history and the packaging form.
#include "app/uLigarModulos.h"
#include "app/uPartida.h"
#include "base/Excecoes.h"
#include "catalogue/embalagem/tela/uEmbalagem.h"
#include "catalogue/historico/uProdutoCardex.h"

#include <gtest/gtest.h>

using namespace kalvo;

TEST(LigacoesCatalogo, EmbalagemNaPartidaEHistoricoNoFiscal)
{
    LigarModulos();
    bool achou = false;
    for (const auto& m : ModulosDaPartida())
        if (m.Nome == QLatin1String("TfrmEmbalagem")) {
            achou = true;
            EXPECT_TRUE(m.Criar && m.Liberar);
        }
    EXPECT_TRUE(achou);
    ASSERT_TRUE(LigacoesCardex().ImprimirNFe);
    // Without the fiscal data module the reprint says so instead of doing nothing.
    try {
        LigacoesCardex().ImprimirNFe(QStringLiteral("<nfeProc/>"), QStringLiteral("T"), QStringLiteral("NFCe"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(MensagemDaExcecao(e), QStringLiteral("O módulo fiscal não está carregado."));
    }
}
