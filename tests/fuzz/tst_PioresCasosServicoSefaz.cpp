// A SEFAZ answer whose document is cut short inside an intact envelope: the exchange fails and
// says why, rather than reading the part that came.

#include "AmbienteSefaz.h"
#include "PioresCasos.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;
using namespace kalvo::nfe::teste;

TEST(PioresCasosServicoSefaz, RespostaCortadaFalhaComOMotivo)
{
    const QString inteira = Documento(107, QStringLiteral("<dhRecbto>2026-12-15T10:31:02-03:00</dhRecbto><tMed>1</tMed>"));
    for (const QString& cortada : kalvo::teste::Cortes(inteira)) {
        SCOPED_TRACE(cortada.toStdString());
        Ambiente a;
        a.sefaz.Responder(SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), cortada));
        const QString falha = a.Falha();
        EXPECT_TRUE(falha.startsWith(QStringLiteral("A resposta do webservice não pôde ser lida. XML inválido")))
            << falha.toStdString();
        EXPECT_NE(a.Status().cStat, 107);
    }
    Ambiente a;
    a.sefaz.Responder(SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), inteira));
    EXPECT_EQ(a.Falha(), QString());
    EXPECT_EQ(a.Status().cStat, 107);
}
