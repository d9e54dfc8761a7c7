#include "ImpressoraEmArquivo.h"
#include "ReciboDeExemplo.h"
#include "RenderizadorEscPos.h"
#include "printing/posprinter/KvPosBuffer.h"

#include <QProcess>

using namespace kalvo;

class ReciboDesenhado : public kalvo::teste::ImpressoraEmArquivo {};

// The bytes of a whole receipt make sense to a printer (every length adds up, no stray
// command), the drawer stays shut, and its QR code reads back as the address it was given.
TEST_F(ReciboDesenhado, QRCodeSeLeDeVolta)
{
    impressora.SetLinhasEntreCupons(3);
    Preparar();
    impressora.Buffer().Assign(kalvo::teste::ReciboDeExemplo());
    impressora.Imprimir();
    const QByteArray bytes = Enviado();
    EXPECT_FALSE(bytes.contains(BytesHex("1B 70")));
    EXPECT_TRUE(bytes.contains("2  </ignorar_tags></abre_gaveta>      1     4,50") || bytes.contains("3  </ignorar_tags></abre_gaveta>      1     4,50"));

    QImage papel;
    try {
        papel = kalvo::teste::DesenharEscPos(bytes);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    ASSERT_GT(papel.height(), 600);
    const QString png = Pasta() + QStringLiteral("recibo.png");
    ASSERT_TRUE(papel.save(png));

    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                           QStringLiteral("-Sqrcode.enable"), png});
    ASSERT_TRUE(zbar.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), kalvo::teste::kUrlDoReciboDeExemplo);
}
