// Renders the detailed search to PNG for a look by eye; not a test. KALVO_AMOSTRAS names the
// output folder (default: the working one).
#include "EstoqueDeTeste.h"
#include "catalogue/telas/uPesquisaPrincipio.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QLineEdit>
#include <QTableWidget>

using namespace kalvo;

namespace {

class Amostra : public teste::EstoqueNoBanco {};

TEST_F(Amostra, PesquisaDetalhada)
{
    abrirEstoque();
    EscurecimentoAtivo = false;
    empresa("PESQUISA_POR_PARTE", "S");
    // Brands 1 and 2 are the ones FK_MARCA points at below.
    exec(QStringLiteral("insert into MARCA (CODIGO, DESCRICAO) values (1, 'TRAÇO')"));
    exec(QStringLiteral("insert into MARCA (CODIGO, DESCRICAO) values (2, 'ESCRITA FINA')"));
    const char* nomes[] = {"CANETA AZUL 0,7MM", "CADERNO 96 FOLHAS", "LAPIS PRETO Nº 2", "BORRACHA BRANCA",
                           "REGUA 30 CM", "CANETA VERMELHA", "MARCA TEXTO AMARELO", "COLA BASTAO 10G"};
    // Balances run from 1 to 7, so no product is at zero, and each third product has no brand:
    // null goes in unquoted. Product 6 is MARCA TEXTO AMARELO 6, price 15, balance 7, brand null;
    // product 7 has balance 1 and brand 1.
    for (int i = 1; i <= 40; ++i)
        exec(QStringLiteral("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, PR_VENDA, QTD_ATUAL, FK_MARCA, ATIVO) "
                            "values (%1, '%2', '789100000%3', %4, %5, %6, 'S')")
                 .arg(i)
                 .arg(QString::fromUtf8(nomes[i % 8]) + QStringLiteral(" %1").arg(i))
                 .arg(i, 4, 10, QChar(u'0'))
                 .arg(i * 2.5)
                 .arg(i % 7 + 1)
                 .arg(i % 3 ? QString::number(i % 3) : QStringLiteral("null")));
    TfrmPesquisa f;
    f.show();
    f.edtDescricao->setText(QStringLiteral("CANETA"));
    // Called outright, so the picture does not depend on whether setting the text starts a search.
    f.Pesquisar();
    const QString saida = qEnvironmentVariable("KALVO_AMOSTRAS", QStringLiteral(".")) + QStringLiteral("/109.png");
    // A false from save, as with a folder that does not exist, fails the test.
    EXPECT_TRUE(f.grab().save(saida));
}

} // namespace
