// Renders the catalogue's windows to PNG for a look by eye; not a test. KALVO_AMOSTRAS names the
// output folder (default: the working one).
#include "EstoqueDeTeste.h"
#include "catalogue/telas/uFrmBuscaWeb.h"
#include "catalogue/telas/uFrmPesquisaProduto.h"
#include "catalogue/telas/uFrmSeriesProduto.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QLabel>
#include <QLineEdit>

using namespace kalvo;

namespace {

// The folder has to exist already: nothing here creates it, and a save that fails returns false
// and fails the test.
QString Saida(const QString& nome)
{
    return qEnvironmentVariable("KALVO_AMOSTRAS", QStringLiteral(".")) + u'/' + nome;
}

class Amostras : public teste::EstoqueNoBanco {};

TEST_F(Amostras, Telas)
{
    abrirEstoque();
    EscurecimentoAtivo = false;
    const char* nomes[] = {"CANETA AZUL 0,7MM", "CADERNO 96 FOLHAS", "LAPIS PRETO Nº 2", "BORRACHA BRANCA",
                           "REGUA 30 CM", "CANETA VERMELHA", "MARCA TEXTO AMARELO", "COLA BASTAO 10G"};
    // Names repeat every eight products with the code added, and the padded code ends the barcode:
    // product 8 is CANETA AZUL 0,7MM 8, barcode 7891000000008, price 20. The CANETA names fall on
    // remainders 0 and 5, ten products of the forty.
    for (int i = 1; i <= 40; ++i)
        exec(QStringLiteral("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, GRUPO, PR_VENDA, SERIAL, "
                            "QTD_ATUAL) values (%1, 1, '%2', '789100000%3', 1, %4, 'S', 5)")
                 .arg(i)
                 .arg(QString::fromUtf8(nomes[i % 8]) + QStringLiteral(" %1").arg(i))
                 .arg(i, 4, 10, QChar(u'0'))
                 .arg(i * 2.5));
    {
        // Each window lives in its own block, so it is gone before the next one opens.
        TfrmPesquisaProduto f;
        f.show();
        f.edtLoc->setText(QStringLiteral("CANETA"));
        EXPECT_TRUE(f.grab().save(Saida(QStringLiteral("81-pesquisa-produto.png"))));
    }
    exec(QStringLiteral("insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE, SITUACAO, DATA_ENTRADA) values "
                        "(1, 1, 'SN-000123', 'D', '2026-11-02')"));
    exec(QStringLiteral("insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE, SITUACAO, DATA_ENTRADA) values "
                        "(2, 1, 'SN-000124', 'G', '2026-11-02')"));
    {
        TfrmSeriesProduto f;
        // Product 1 owns both serials just inserted, and it is set before the window is shown.
        f.Preparar(1, 0, 0);
        f.show();
        // A third serial, typed in lower case, goes through the window's own registration.
        f.edtNova->setText(QStringLiteral("sn-000125"));
        f.CadastrarDigitada();
        EXPECT_TRUE(f.grab().save(Saida(QStringLiteral("81-series-produto.png"))));
    }
    {
        TFrmBuscaWeb f;
        f.show();
        // The text is there for the picture; no search is started.
        f.edtbusca->setText(QStringLiteral("Caneta azul 0,7mm"));
        EXPECT_TRUE(f.grab().save(Saida(QStringLiteral("81-busca-web.png"))));
    }
}

} // namespace
