// The groups window, the tax codes' reference and the waiting card over a window, rendered to
// PNG files for a look by eye (folder: AMOSTRAS, default the current one); not a test.
#include "TabelasDeTeste.h"

#include "catalogue/telas/uFrmTabela.h"
#include "catalogue/telas/uLoading.h"

#include <QPainter>
#include <QTimer>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString Destino(const char* nome)
{
    const QString pasta = qEnvironmentVariable("AMOSTRAS", QStringLiteral("."));
    return pasta + u'/' + QLatin1String(nome);
}

TEST_F(TabelaNaTela, Amostras)
{
    auto f = mostrar(TTabelaProduto::Grupo);
    f->Dados().localizar(QStringLiteral("CODIGO"), 12);
    QTest::qWait(50);
    ASSERT_TRUE(f->grab().save(Destino("81-tabela-grupos.png")));

    auto u = mostrar(TTabelaProduto::Unidade);
    u->DBGrid1TitleClick(1);
    u->Dados().localizar(QStringLiteral("CODIGO"), QStringLiteral("KG"));
    QTest::qWait(50);
    ASSERT_TRUE(u->grab().save(Destino("81-tabela-unidades.png")));

    TFrmTabela::Mostrar();
    ASSERT_TRUE(TFrmTabela::Instancia()->grab().save(Destino("81-tabela-icms.png")));
    TFrmTabela::Instancia()->close();

    // The card drawn where it stands over the dimmed window.
    EscurecimentoAtivo = true;
    f->activateWindow();
    (void)QTest::qWaitForWindowActive(f.get());
    MostrarAguarde(QStringLiteral("Consultando o código de barras"), QStringLiteral("7891234567895 · base de produtos"));
    TFrmLoading* card = CardDeAguarde();
    card->Relogio()->stop();
    for (int i = 0; i < 2; ++i)
        card->Girar();
    QTest::qWait(50);
    QImage tela = f->grab().toImage();
    {
        QPainter p(&tela);
        p.drawPixmap(card->geometry().topLeft() - f->geometry().topLeft(), card->grab());
    }
    ASSERT_TRUE(tela.save(Destino("81-aguarde.png")));
    FecharAguarde();
}

} // namespace
