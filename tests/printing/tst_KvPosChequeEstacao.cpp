/*
 * Exercises the cheque station over TCP against a fake printer that gives scripted answers. Each
 * test queues the identification and status replies first and then starts an operation, which asks
 * for them while it runs. The waiting handler records the stages in etapas and can cancel at the
 * one held in cancelarEm. The tests then compare those stages, the bytes the fake received and the
 * log, for a cheque that arrives, one that is cancelled and a station that is silent or absent.
 */
#include "ImpressoraTcpFalsa.h"
#include "PastaDeDispositivo.h"
#include "printing/device/KvDevice.h"
#include "printing/posprinter/KvPosBytes.h"
#include "printing/posprinter/KvPosPrinter.h"

#include <QDate>

using namespace kalvo;
using kalvo::teste::ImpressoraTcpFalsa;
using kalvo::teste::TextoDaFalha;

namespace {
// GS I 2 with the cutter and, when asked, the cheque station with its reader.
void ResponderInfo(ImpressoraTcpFalsa& f, bool comCheque)
{
    // The explicit length keeps the closing zero byte, which the constructor would otherwise take
    // as the end of the string: "_EPSON" is 6 bytes, plus 1 makes 7.
    f.Responder(BytesHex("1D 49 42"), QByteArray("_EPSON\0", 7));
    f.Responder(BytesHex("1D 49 41"), QByteArray("_1.0\0", 5));
    f.Responder(BytesHex("1D 49 43"), QByteArray("_TM-H6000\0", 10));
    f.Responder(BytesHex("1D 49 44"), QByteArray("_X1\0", 4));
    // 0x0A is 0x02 plus 0x08, so both answers report the cutter and just the first reports the
    // cheque side.
    f.Responder(BytesHex("1D 49 32"), QByteArray(1, char(comCheque ? 0x0A : 0x02)));
}

// One status reading with the cheque station's answer: 0x6C waits for the cheque, 0x44 has it
// at the top of the form.
void ResponderStatus(ImpressoraTcpFalsa& f, quint8 slip)
{
    // One reading asks five questions. The last two both concern the cheque and get the same byte,
    // so that they do not contradict each other.
    f.Responder(BytesHex("10 04 01"), QByteArray(1, char(0x16)));
    f.Responder(BytesHex("10 04 02"), QByteArray(1, char(0x12)));
    f.Responder(BytesHex("10 04 04"), QByteArray(1, char(0x12)));
    f.Responder(BytesHex("10 04 05"), QByteArray(1, char(slip)));
    f.Responder(BytesHex("10 04 08 01"), QByteArray(1, char(slip)));
}

constexpr quint8 kAguardando = 0x6C;
constexpr quint8 kNoTopo = 0x44;
// The cancelling sequence as one constant, so that a test can demand it at the very end of the
// received bytes or show that it was not sent.
const QByteArray kEjetar = BytesHex("10 05 03 18 1B 53 1C 61 32 0C");
} // namespace

class EstacaoDeCheque : public kalvo::teste::PastaDeDispositivo {
protected:
    void SetUp() override
    {
        PastaDeDispositivo::SetUp();
        impressora.SetArqLOG(Pasta() + QStringLiteral("impressora.log"));
        impressora.SetModelo(ppEscPosEpson);
        impressora.SetPorta(falsa.Porta());
        // The stage is recorded before the comparison, so a cancelled stage also appears in
        // etapas.
        impressora.SetOnAguardarCheque([this](TKvPosPrinterStatus, TKvPosOperacaoCheque op, bool& cancelar) {
            etapas << op;
            if (op == cancelarEm)
                cancelar = true;
        });
    }

    bool Registrou(const QString& linha) const
    {
        return QString::fromUtf8(Ler(Pasta() + QStringLiteral("impressora.log"))).contains(linha);
    }

    void ImprimirCheque()
    {
        // The replies have to be queued before this call, since activating and printing both
        // question the printer. Bank 341 is passed along with a request to read the magnetic line,
        // so a different bank in the output must come from that reading.
        impressora.Ativar();
        impressora.ImprimirCheque(341, Currency::FromInt(10), QDate(2025, 3, 5), QStringLiteral("Ana"),
                                  QStringLiteral("Recife"), QString(), true, 5);
    }

    // Declared before impressora and therefore destroyed after it, so the fake outlives its
    // client.
    ImpressoraTcpFalsa falsa;
    TKvPosPrinter impressora;
    QList<TKvPosOperacaoCheque> etapas;
    // -1 matches no stage, so nothing is cancelled unless a test sets another value.
    TKvPosOperacaoCheque cancelarEm = TKvPosOperacaoCheque(-1);
};

TEST_F(EstacaoDeCheque, BancoLidoDoCMC7)
{
    ResponderInfo(falsa, true);
    // The order matters: the first reading says that the station is waiting and the second that
    // the cheque has arrived, which ends the wait.
    ResponderStatus(falsa, kAguardando);
    ResponderStatus(falsa, kNoTopo);
    falsa.Responder(BytesHex("1C 62"), QByteArray("_\x40 23701234 0180012345 123456789012\0", 36));
    ImprimirCheque();

    // Bradesco's value field: (154 - 46) x 5,65 and (93 - 67) x 6,2
    const QByteArray valor = BytesHex("1B 24") + LE2(610) + BytesHex("1D 24") + LE2(161) + "#10,00#\n";
    // The bytes travel through a socket, so the test waits for the cheque's closing sequence
    // before looking at them. Bank 341 would have put the amount at 615; 610 shows that the layout
    // of 237 was used.
    const QByteArray recebidos = falsa.AguardarRecebidos(BytesHex("1B 0C 1B 53 0C"));
    EXPECT_TRUE(recebidos.contains(valor)) << recebidos.toHex(' ').constData();
    // the magnetic line is read with the loading, before any field
    EXPECT_LT(recebidos.indexOf(BytesHex("1C 28 66 08 00")), recebidos.indexOf(valor));
    EXPECT_TRUE(Registrou(QStringLiteral("   Usando CodBanco 237, lido do CMC7")));
    // first() and last() need a list that is not empty. Start, at least one pause and the end make
    // three stages.
    ASSERT_GE(etapas.size(), 3);
    EXPECT_EQ(etapas.first(), agcImpressao);
    EXPECT_EQ(etapas.last(), agcConcluido);
    EXPECT_TRUE(etapas.contains(agcSleep));
    EXPECT_FALSE(recebidos.contains(kEjetar));
}

TEST_F(EstacaoDeCheque, CancelarNaEsperaEjetaSemImprimir)
{
    ResponderInfo(falsa, true);
    ResponderStatus(falsa, kAguardando);
    // Must be set before printing starts, because agcImpressao is the first stage reported.
    cancelarEm = agcImpressao;
    ImprimirCheque();

    const QByteArray recebidos = falsa.AguardarRecebidos(kEjetar);
    EXPECT_TRUE(recebidos.endsWith(kEjetar)) << recebidos.toHex(' ').constData();
    EXPECT_FALSE(recebidos.contains(BytesHex("1B 57"))); // no cheque page, no field
    // Cancelling ends the wait at once, with no pause in between, and the caller gets no
    // exception.
    EXPECT_EQ(etapas, (QList<TKvPosOperacaoCheque>{agcImpressao, agcCancelado}));
}

TEST_F(EstacaoDeCheque, ImpressoraCaladaNaEsperaCancela)
{
    ResponderInfo(falsa, true);
    ResponderStatus(falsa, kAguardando); // then nothing more
    ImprimirCheque();

    const QByteArray recebidos = falsa.AguardarRecebidos(kEjetar);
    EXPECT_TRUE(recebidos.endsWith(kEjetar)) << recebidos.toHex(' ').constData();
    EXPECT_FALSE(recebidos.contains(BytesHex("1B 57")));
    ASSERT_FALSE(etapas.isEmpty());
    // Nobody asked to cancel here; the missing status reply alone leads to the same ejection as a
    // cancellation.
    EXPECT_EQ(etapas.last(), agcCancelado);
    EXPECT_FALSE(etapas.contains(agcConcluido));
}

TEST_F(EstacaoDeCheque, ChequeQueNaoEstaAguardandoNaoImprime)
{
    ResponderInfo(falsa, true);
    ResponderStatus(falsa, kNoTopo); // no cheque expected: the wait answers false at once
    ImprimirCheque();
    // There is no closing sequence to wait for, so a short pause gives unexpected bytes time to
    // arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(falsa.Recebidos().contains(BytesHex("1B 57")));
    // The wait gave up before it reported a single stage.
    EXPECT_TRUE(etapas.isEmpty());
}

TEST_F(EstacaoDeCheque, SemEstacaoNemLeitor)
{
    ResponderInfo(falsa, false);
    impressora.Ativar();
    // The printer's own identification decides this: the call throws before any wait for a cheque.
    EXPECT_EQ(TextoDaFalha([&] {
                  impressora.ImprimirCheque(341, Currency::FromInt(1), QDate(2025, 1, 1), {}, {}, {}, false, 5);
              }),
              QStringLiteral("Sem Impressora de Cheques"));
    EXPECT_EQ(TextoDaFalha([&] { impressora.ImprimirTextoCheque(1, 1, QStringLiteral("x"), false, 5); }),
              QStringLiteral("Sem Impressora de Cheques"));
    // The reader is checked separately from the station and has its own message, even when no wait
    // is requested.
    EXPECT_EQ(TextoDaFalha([&] { impressora.LerCMC7(false, 5); }), QStringLiteral("Sem leitor MICR"));
}

TEST_F(EstacaoDeCheque, LerCMC7AguardaELe)
{
    ResponderInfo(falsa, true);
    ResponderStatus(falsa, kAguardando);
    ResponderStatus(falsa, kNoTopo);
    falsa.Responder(BytesHex("1C 62"), QByteArray("_\x40 =00108 77\0", 14));
    impressora.Ativar();
    impressora.LerCMC7(true, 3);
    // The first stage tells the handler that the cheque is wanted for reading and not for
    // printing.
    EXPECT_EQ(etapas.first(), agcLerCMC7);
    EXPECT_EQ(etapas.last(), agcConcluido);
    // The leading underscore, the byte after it, the spaces and the zero do not belong to the
    // stored line.
    EXPECT_EQ(impressora.LeituraCheque(), QStringLiteral("=0010877"));
    // 1E is 30 tenths, the 3 s asked for. The reading command follows the loading directly.
    EXPECT_TRUE(falsa.Recebidos().contains(BytesHex("1B 3D 01 1B 66 00 1E 1B 4A 00 1C 28 66")));
}
