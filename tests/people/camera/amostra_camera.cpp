// Renders the capture window (two cameras live, a frozen frame, a camera in use) to PNG for a
// look by eye; not a test. KALVO_AMOSTRAS names the output folder (default: the working one).
#include "CameraFalsa.h"

#include "people/camera/tela/uCapturaFoto.h"
#include "shell/uDialogo.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString Saida(const QString& nome)
{
    return qEnvironmentVariable("KALVO_AMOSTRAS", QStringLiteral(".")) + u'/' + nome;
}

TEST(Amostras, Captura)
{
    EscurecerDialogos = false;
    CamerasFalsas cameras;
    cameras.estado->entradas = {{QStringLiteral("Câmera integrada"), TErroCamera::Nenhum, QColor(90, 140, 200)},
                                {QStringLiteral("USB HD"), TErroCamera::Nenhum, QColor(200, 140, 90)}};
    {
        TfrmCapturaFoto f;
        f.show();
        EXPECT_TRUE(f.grab().save(Saida(QStringLiteral("captura_ao_vivo.png"))));
        QTest::keyClick(&f, Qt::Key_F2);
        EXPECT_TRUE(f.grab().save(Saida(QStringLiteral("captura_congelada.png"))));
    }
    cameras.estado->entradas = {{QStringLiteral("Integrada"), TErroCamera::EmUso}};
    TfrmCapturaFoto f;
    f.show();
    EXPECT_TRUE(f.grab().save(Saida(QStringLiteral("captura_em_uso.png"))));
}

} // namespace
