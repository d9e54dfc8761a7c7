// The start-up's bindings of the people side: the CNPJ module's slot, the person post's photo
// check, the customer lookups and the camera.
#include "app/uLigarModulos.h"
#include "app/uPartida.h"
#include "data/services/uGanchosServicos.h"
#include "platform/db/TabelaMemoria.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace kalvo;

TEST(LigacoesPessoas, ModuloDoCnpjEPrimeiroDaPartida)
{
    LigarModulos();
    ASSERT_FALSE(ModulosDaPartida().empty());
    const auto& m = ModulosDaPartida().front();
    EXPECT_EQ(m.Nome, QStringLiteral("TDMRotinas"));
    EXPECT_TRUE(m.Criar && m.Liberar);
}

TEST(LigacoesPessoas, GravarPessoaReduzAFoto)
{
    LigarModulos();
    db::TabelaMemoria t;
    t.adicionarCampo(QStringLiteral("FOTO"), db::TipoCampo::Bytes);
    t.abrir();
    t.acrescentar();
    QImage png(2000, 1000, QImage::Format_ARGB32);
    png.fill(Qt::green);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(png.save(&buf, "png"));
    t.campo(QStringLiteral("FOTO")).definir(QVariant(b));
    NormalizarFotoDoCampo(t.campo(QStringLiteral("FOTO")));
    const QImage depois = QImage::fromData(t.campo(QStringLiteral("FOTO")).comoBytes(), "jpeg");
    EXPECT_EQ(depois.size(), QSize(1024, 512));
}
