/*
 * Tests how TKvPosPrinter queries an ESC/POS printer and what it makes of the answers, over TCP
 * against a fake printer. Each test first queues answers by command, then calls the component and
 * compares the flags, text or error it gives back. Answers queued for the same command are used up
 * in order, one per query, so the number of calls to the Responder helpers matters. The fake also
 * keeps the bytes it received, which lets tests count attempts or prove that refused text was
 * never sent.
 */
#include "ImpressoraTcpFalsa.h"
#include "PastaDeDispositivo.h"
#include "printing/device/KvDevice.h"
#include "printing/posprinter/KvPosBuffer.h"
#include "printing/posprinter/KvPosBytes.h"
#include "printing/posprinter/KvPosPrinter.h"

using namespace kalvo;
using kalvo::teste::TextoDaFalha;
using kalvo::teste::ImpressoraTcpFalsa;

namespace {
// What an Epson printer tells of itself; flags is the answer to GS I 2.
void ResponderInfo(ImpressoraTcpFalsa& f, quint8 flags, const QByteArray& serial = QByteArray("_X123\0", 6))
{
    // The explicit lengths count the final NUL, which a plain C string constructor would drop:
    // "_EPSON" plus NUL is 7 bytes. The leading underscore and the NUL frame the value, and
    // LerInfoImpressora must strip both.
    f.Responder(BytesHex("1D 49 42"), QByteArray("_EPSON\0", 7));
    f.Responder(BytesHex("1D 49 41"), QByteArray("_1.0\0", 5));
    f.Responder(BytesHex("1D 49 43"), QByteArray("_TM-T20\0", 8));
    f.Responder(BytesHex("1D 49 44"), serial);
    f.Responder(BytesHex("1D 49 32"), QByteArray(1, char(flags)));
}

void ResponderStatus(ImpressoraTcpFalsa& f, quint8 impressora, quint8 offline, quint8 papel)
{
    // Bits 1 and 4 are fixed in these answers, so 0x12 means that no other bit is set.
    f.Responder(BytesHex("10 04 01"), QByteArray(1, char(impressora)));
    f.Responder(BytesHex("10 04 02"), QByteArray(1, char(offline)));
    f.Responder(BytesHex("10 04 04"), QByteArray(1, char(papel)));
}
} // namespace

class StatusDaImpressora : public kalvo::teste::PastaDeDispositivo {
protected:
    void SetUp() override
    {
        // The base class goes first because Pasta() is used on the next line.
        PastaDeDispositivo::SetUp();
        impressora.SetArqLOG(Pasta() + QStringLiteral("impressora.log"));
        impressora.SetModelo(ppEscPosEpson);
        impressora.SetPorta(falsa.Porta());
    }

    // Declared before the printer, so it is destroyed after it and the printer never outlives its
    // peer.
    ImpressoraTcpFalsa falsa;
    TKvPosPrinter impressora;
};

TEST_F(StatusDaImpressora, BitsDasRespostas)
{
    struct Caso {
        quint8 impressora, offline, papel;
        TKvPosPrinterStatus status;
    };
    // Each byte is 0x12 plus the bits under test. In the first answer bit 2 means drawer closed,
    // so 0x16 gives no flag and 0x12 gives stGavetaAberta. 0x1E adds bit 3, offline. In the paper
    // answer 0x7E is 0x12 + 0x0C + 0x60, near end and end together, while 0x1E has only the
    // near-end pair.
    const Caso casos[] = {
        {0x16, 0x12, 0x12, {}},
        {0x12, 0x12, 0x12, {stGavetaAberta}},
        {0x1E, 0x16, 0x12, {stOffLine, stTampaAberta}},
        {0x56, 0x1A, 0x12, {stImprimindo}},
        {0x16, 0x32, 0x7E, {stSemPapel, stPoucoPapel}},
        {0x16, 0x12, 0x1E, {stPoucoPapel}},
        {0x16, 0x52, 0x12, {stErro}},
    };
    ResponderInfo(falsa, 0x02);
    impressora.Ativar();
    for (const auto& c : casos) {
        SCOPED_TRACE(NomesDoStatus(c.status).toStdString());
        ResponderStatus(falsa, c.impressora, c.offline, c.papel);
        EXPECT_EQ(impressora.LerStatusImpressora(), c.status);
    }
}

TEST_F(StatusDaImpressora, RespostaDeErroETentadaDeNovo)
{
    ResponderInfo(falsa, 0x02);
    // 0x36 is 0x16 with bit 5, which reads as an error and uses up one attempt. The third answer
    // is good, so the errors before it leave no flag.
    ResponderStatus(falsa, 0x36, 0x12, 0x12);
    ResponderStatus(falsa, 0x36, 0x12, 0x12);
    ResponderStatus(falsa, 0x16, 0x12, 0x12);
    impressora.Ativar();
    EXPECT_EQ(impressora.LerStatusImpressora(3), TKvPosPrinterStatus{});
    EXPECT_EQ(falsa.Recebidos().count(BytesHex("10 04 01")), 3);

    // 0 is one attempt
    ResponderStatus(falsa, 0x36, 0x12, 0x12);
    EXPECT_EQ(impressora.LerStatusImpressora(0), TKvPosPrinterStatus{stErro});
    EXPECT_EQ(falsa.Recebidos().count(BytesHex("10 04 01")), 4);
}

TEST_F(StatusDaImpressora, GavetaDeSinalInvertido)
{
    ResponderInfo(falsa, 0x02);
    ResponderStatus(falsa, 0x16, 0x12, 0x12); // the sensor reads closed
    impressora.ConfigGaveta().SinalInvertido = true;
    EXPECT_EQ(impressora.LerStatusImpressora(), TKvPosPrinterStatus{stGavetaAberta});
    // the component was off and is off again, its port closed
    EXPECT_FALSE(impressora.Ativo());
    EXPECT_FALSE(impressora.Device().Ativo());
}

TEST_F(StatusDaImpressora, ImpressoraCaladaDaErroDeLeituraSemExcecao)
{
    impressora.ConfigGaveta().SinalInvertido = true;
    TKvPosPrinterStatus status;
    EXPECT_EQ(TextoDaFalha([&] { status = impressora.LerStatusImpressora(); }), QString());
    // an answer that never came says nothing about the drawer either
    EXPECT_EQ(status, TKvPosPrinterStatus{stErroLeitura});
}

TEST_F(StatusDaImpressora, InformacoesECapacidades)
{
    // the serial number comes on the second asking, without a terminator
    ResponderInfo(falsa, 0x02, QByteArray(1, '\0'));
    falsa.Responder(BytesHex("1D 49 44"), "SER9");
    impressora.Ativar();
    EXPECT_EQ(impressora.LerInfoImpressora(),
              QStringLiteral("Fabricante=EPSON\r\nFirmware=1.0\r\nModelo=TM-T20\r\nSerial=SER9\r\n"
                             "Guilhotina=1\r\nCheque=0\r\n MICR=0\r\nAutenticacao=0"));

    // 0x4A sets bits 1, 3 and 6; bit 1 is the cutter, as in 0x02 above. One queued flags answer
    // serves all four questions, since the capabilities are kept until the next activation.
    ResponderInfo(falsa, 0x4A);
    EXPECT_EQ(impressora.TemGuilhotina(), 1);
    EXPECT_EQ(impressora.TemCheque(), 1);
    EXPECT_EQ(impressora.TemMICR(), 1);
    EXPECT_EQ(impressora.TemAutenticacao(), 1);

    // with a cheque station the status asks for it too
    ResponderStatus(falsa, 0x16, 0x12, 0x12);
    falsa.Responder(BytesHex("10 04 05"), QByteArray(1, char(0x7A)));
    falsa.Responder(BytesHex("10 04 08 01"), QByteArray(1, char(0x16)));
    EXPECT_EQ(impressora.LerStatusImpressora(), (TKvPosPrinterStatus{stSlip, stAguardandoSlip, stTOF, stBOF}));

    // read again after an activation
    impressora.Desativar();
    impressora.Ativar();
    ResponderInfo(falsa, 0x00);
    EXPECT_EQ(impressora.TemCheque(), 0);
}

TEST_F(StatusDaImpressora, TrocaSemTempoUsaAoMenos1500msNaRede)
{
    impressora.Ativar();
    // The answer comes after 800 ms: later than the device's own 300 ms, but inside the minimum
    // used when the time given is 0. An explicit 300 is obeyed, so the second exchange fails. The
    // device's time must read 300 after both.
    falsa.Responder(BytesHex("1D 49 45"), "tarde", 800);
    EXPECT_EQ(impressora.TxRx(BytesHex("1D 49 45"), 5, 0), "tarde");
    EXPECT_EQ(impressora.Device().TimeOutMilissegundos(), 300);

    falsa.Responder(BytesHex("1D 49 46"), "tarde", 800);
    EXPECT_NE(TextoDaFalha([&] { impressora.TxRx(BytesHex("1D 49 46"), 5, 300); }), QString());
    EXPECT_EQ(impressora.Device().TimeOutMilissegundos(), 300);
}

TEST_F(StatusDaImpressora, VerificarImpressoraRecusaComTampaAberta)
{
    ResponderInfo(falsa, 0x02);
    ResponderStatus(falsa, 0x16, 0x36, 0x7E); // cover open, paper out
    impressora.SetVerificarImpressora(true);
    impressora.Ativar();
    impressora.Buffer().Add(QStringLiteral("cupom"));
    // Cover open is reported ahead of paper out, though both bits are set.
    EXPECT_EQ(TextoDaFalha([&] { impressora.Imprimir(QStringLiteral("texto")); }), QStringLiteral("Impressora com Tampa Aberta"));
    EXPECT_FALSE(falsa.Recebidos().contains("texto"));
    EXPECT_FALSE(falsa.Recebidos().contains("cupom"));

    ResponderStatus(falsa, 0x16, 0x12, 0x12);
    impressora.Imprimir(QStringLiteral("texto"));
    impressora.Desativar();
    // The text directly follows the line spacing and code page commands, so the refused "cupom"
    // does not come out in front of it.
    EXPECT_TRUE(falsa.AguardarRecebidos(BytesHex("1B 32 1B 74 02") + "texto").endsWith(BytesHex("1B 32 1B 74 02") + "texto"));
}
