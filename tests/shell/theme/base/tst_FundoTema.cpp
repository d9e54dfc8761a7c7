/*
 * Checks theme helpers on real widgets: EhMemo tells multi-line boxes from other controls,
 * CorAtrasDoControle finds the colour behind a control, and DefinirAlinhamento with DefinirMargens
 * docks children inside their parent. The docking tests place the children first, then change a
 * size or the visibility and read the geometry again, so they cover later layouts as well as the
 * first one.
 */
#include "ApoioTema.h"

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uFundoTema.h"
#include "shell/theme/base/uPainelBS.h"

#include <QLineEdit>
#include <QMargins>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kalvo::teste {

// A multi-line box of another kind, known by its class name.
class TMemoDeNotas : public QWidget {
    Q_OBJECT
};

namespace {

TEST(FundoTema, EhMemo)
{
    QTextEdit texto;
    QPlainTextEdit simples;
    QLineEdit linha;
    TMemoDeNotas notas;
    EXPECT_TRUE(EhMemo(&texto));
    EXPECT_TRUE(EhMemo(&simples));
    EXPECT_TRUE(EhMemo(&notas));
    EXPECT_FALSE(EhMemo(&linha));
    EXPECT_FALSE(EhMemo(nullptr));
}

TEST(FundoTema, CorAtrasDoControle)
{
    const QColor padrao = CorHex(0x123456);
    QWidget solto;
    // The fallback comes back for a null control and for one without a parent. A plain parent
    // gives it too, while a panel gives its own fill.
    EXPECT_EQ(Hex(CorAtrasDoControle(nullptr, padrao)), "#123456");
    EXPECT_EQ(Hex(CorAtrasDoControle(&solto, padrao)), "#123456");

    TPainelBS painel;
    painel.SetCorFundo(CorPagina);
    QWidget noPainel(&painel);
    EXPECT_EQ(Hex(CorAtrasDoControle(&noPainel, padrao)), "#F4F6F9");

    QWidget comum;
    QWidget noComum(&comum);
    EXPECT_EQ(Hex(CorAtrasDoControle(&noComum, padrao)), "#123456");
}

TEST(Alinhamento, LadosECliente)
{
    QWidget pai;
    pai.resize(300, 200);
    QWidget topo(&pai), base(&pai), esquerda(&pai), direita(&pai), cliente(&pai);
    topo.resize(10, 30);
    base.resize(10, 20);
    esquerda.resize(50, 10);
    direita.resize(40, 10);
    // The client is docked first, yet the kinds decide the places: top and bottom take the full
    // width, left and right get the 200 - 30 - 20 = 150 between them, and the client is left with
    // 300 - 50 - 40 = 210 across.
    DefinirAlinhamento(&cliente, alClient);
    DefinirAlinhamento(&base, alBottom);
    DefinirAlinhamento(&direita, alRight);
    DefinirAlinhamento(&esquerda, alLeft);
    DefinirAlinhamento(&topo, alTop);
    EXPECT_EQ(topo.geometry(), QRect(0, 0, 300, 30));
    EXPECT_EQ(base.geometry(), QRect(0, 180, 300, 20));
    EXPECT_EQ(esquerda.geometry(), QRect(0, 30, 50, 150));
    EXPECT_EQ(direita.geometry(), QRect(260, 30, 40, 150));
    EXPECT_EQ(cliente.geometry(), QRect(50, 30, 210, 150));

    // A hidden widget gets its resize event only once it is shown, so without this the new size
    // would not reach the docked children in time.
    pai.show();
    pai.resize(400, 250);
    EXPECT_EQ(topo.geometry(), QRect(0, 0, 400, 30));
    EXPECT_EQ(cliente.geometry(), QRect(50, 30, 310, 200));

    // A hidden control gives its room back; shown again, it takes it.
    topo.hide();
    EXPECT_EQ(esquerda.geometry(), QRect(0, 0, 50, 230));
    topo.show();
    EXPECT_EQ(esquerda.geometry(), QRect(0, 30, 50, 200));
}

TEST(Alinhamento, MargensEOrdemPeloTopo)
{
    QWidget pai;
    pai.resize(200, 100);
    // Child order is the reverse of the places: the places decide.
    QWidget segundo(&pai), primeiro(&pai);
    primeiro.setGeometry(0, 0, 10, 20);
    segundo.setGeometry(0, 50, 10, 10);
    DefinirMargens(&primeiro, QMargins(18, 10, 10, 0));
    DefinirAlinhamento(&primeiro, alTop);
    DefinirAlinhamento(&segundo, alTop);
    // The margins come off the width, 200 - 18 - 10 = 172, and push the control down by 10. The
    // next one starts at 10 + 20 + 0 = 30.
    EXPECT_EQ(primeiro.geometry(), QRect(18, 10, 172, 20));
    EXPECT_EQ(segundo.geometry(), QRect(0, 30, 200, 10));
    // Docked controls follow a change of size (delivered once the parent shows).
    pai.show();
    primeiro.resize(172, 40);
    EXPECT_EQ(segundo.geometry(), QRect(0, 50, 200, 10));
}

} // namespace
} // namespace kalvo::teste

#include "tst_FundoTema.moc"
