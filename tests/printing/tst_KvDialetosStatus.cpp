/*
 * Tests the questions that dialects put to a printer over the network and how the replies become
 * status flags, model data and settings. A fake TCP printer holds scripted replies, each tied to
 * the request bytes that trigger it, and the shared impressora connects to it through its port.
 * Status and information are asked for on demand, so replies may be scripted after Ativar; Daruma
 * asks during Ativar, so there they must be in place first.
 */
#include "ImpressoraTcpFalsa.h"
#include "PastaDeDispositivo.h"
#include "printing/posprinter/KvEscDaruma.h"
#include "printing/posprinter/KvPosBytes.h"
#include "printing/posprinter/KvPosPrinter.h"

using namespace kalvo;
using kalvo::teste::ImpressoraTcpFalsa;

class DialetoNaRede : public kalvo::teste::PastaDeDispositivo {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because the log path on the next line is built from Pasta().
        PastaDeDispositivo::SetUp();
        impressora.SetArqLOG(Pasta() + QStringLiteral("impressora.log"));
        impressora.SetPorta(falsa.Porta());
    }

    static QByteArray H(const char* hex) { return BytesHex(hex); }

    // Declared before impressora so that it is destroyed after it: the printer object goes away
    // while its peer still exists.
    ImpressoraTcpFalsa falsa;
    TKvPosPrinter impressora;
};

TEST_F(DialetoNaRede, BitsDeStatus)
{
    struct Resposta {
        const char* pedido;
        QByteArray bytes;
    };
    struct Caso {
        TKvPosPrinterModelo modelo;
        std::vector<Resposta> respostas;
        TKvPosPrinterStatus status;
    };
    // An idle printer does not always answer zero: Vox idles at 09 and Daruma at 10, so some set
    // bits report nothing. Daruma and PosStar combine two replies into one status. The last row
    // keeps stSemPapel from the reply that did arrive and adds stErroLeitura; it also needs the 1D
    // 72 02 reply scripted in the row before not to be served again.
    const Caso casos[] = {
        {ppEscBematech, {{"1D F8 31", H("00 90 00 00 00")}}, {}},
        {ppEscBematech, {{"1D F8 31", H("08 90 00 00 00")}}, {stOffLine}},
        {ppEscBematech, {{"1D F8 31", H("14 26 00 00 00")}},
         {stImprimindo, stPoucoPapel, stSemPapel, stGavetaAberta, stTampaAberta}},
        {ppEscBematech, {{"1D F8 31", H("00")}}, {stErroLeitura}}, // too short
        {ppEscVox, {{"05", H("09")}}, {}},
        {ppEscVox, {{"05", H("16")}}, {stOffLine, stSemPapel, stGavetaAberta, stTampaAberta, stPoucoPapel}},
        {ppEscDaruma, {{"05", H("10")}, {"1D 05", H("10")}}, {}},
        {ppEscDaruma, {{"05", H("A9")}, {"1D 05", H("10")}}, {stImprimindo, stErro, stOffLine, stSemPapel, stTampaAberta}},
        {ppEscDaruma, {{"05", H("10")}, {"1D 05", H("CB")}}, {stPoucoPapel, stSemPapel, stOffLine, stTampaAberta, stErro, stGavetaAberta}},
        {ppEscPosStar, {{"1D 72 01", H("00")}, {"1D 72 02", H("00")}}, {}},
        {ppEscPosStar, {{"1D 72 01", H("02")}, {"1D 72 02", H("01")}}, {stPoucoPapel, stGavetaAberta}},
        {ppEscPosStar, {{"1D 72 01", H("08")}}, {stSemPapel, stErroLeitura}}, // the drawer never answered
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(NomeDoModelo(c.modelo).toStdString() + " " + NomesDoStatus(c.status).toStdString());
        impressora.SetModelo(c.modelo);
        impressora.Ativar();
        for (const auto& r : c.respostas)
            falsa.Responder(H(r.pedido), r.bytes);
        // Comparing names instead of flag values makes a failure show which states differ.
        EXPECT_EQ(NomesDoStatus(impressora.LerStatusImpressora()), NomesDoStatus(c.status));
    }
}

TEST_F(DialetoNaRede, DarumaPerguntaOModeloEEscolheACondensada)
{
    // Forty characters and a carriage return: 12 + 27 + 1. The fortieth, 8, is what Info must
    // later report as CodPage.
    const QByteArray e5 = QByteArray("ABCDEFGH1XX1") + QByteArray(27, 'Z') + "8\r";
    struct Caso {
        const char* modelo;
        char parametro;
        double razao;
    };
    // 20000 still gets parameter '1' and the 0.8421 ratio, while 20001 switches to '0' and 0.75. A
    // reply that is not a number is treated like the lower model.
    const Caso casos[] = {{"20000\r", '1', 0.8421}, {"20001\r", '0', 0.75}, {"?\r", '1', 0.8421}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modelo);
        impressora.SetModelo(ppEscDaruma);
        // Set back to 48 in each round, so the 52 checked below can only come from the activation.
        impressora.SetColunasFonteNormal(48);
        falsa.Responder(H("1B C7"), "1.05\r");
        falsa.Responder(H("1B C3"), c.modelo);
        falsa.Responder(H("1B E5"), e5);
        impressora.Ativar();
        auto& daruma = dynamic_cast<TKvEscDaruma&>(impressora.PosPrinter());
        EXPECT_TRUE(daruma.Configurado());
        EXPECT_DOUBLE_EQ(daruma.RazaoColunaFonte.Condensada, c.razao);
        EXPECT_EQ(impressora.ColunasFonteNormal(), 52);
        // The setting must be the last thing received, after the three questions have been
        // answered.
        EXPECT_TRUE(falsa.AguardarRecebidos(TKvEscDaruma::ComandoConfiguracao(c.parametro))
                        .endsWith(TKvEscDaruma::ComandoConfiguracao(c.parametro)));
        EXPECT_TRUE(daruma.Info.contains(QStringLiteral("CodPage=8")));
        // configured: the initialisation no longer carries the setting
        EXPECT_FALSE(daruma.ComandoInicializa().startsWith(H("1B C6")));
        impressora.Desativar();
    }
}

TEST_F(DialetoNaRede, Informacoes)
{
    impressora.SetModelo(ppEscBematech);
    impressora.Ativar();
    falsa.Responder(H("1D F9 27 00"), "MP-4200 TH");
    falsa.Responder(H("1D F9 27 01"), "S123");
    falsa.Responder(H("1D F9 27 03"), "1.2");
    falsa.Responder(H("1D F8 31"), H("00 00 00 00 00"));
    EXPECT_EQ(impressora.LerInfoImpressora(), QStringLiteral("Modelo=MP-4200 TH\r\nSerial=S123\r\nFirmware=1.2\r\nGuilhotina=1"));
    impressora.Desativar();

    struct Caso {
        std::vector<std::pair<const char*, QByteArray>> respostas;
        const char* info;
    };
    // The reply to 1D 49 01 decides whether a second question is needed: 8E leads to 1D 49 FF and
    // the letter e to 1D 49 05, whose replies give the model name. An unknown 02 asks nothing more
    // and is shown by its control name, [STX]. The cutter comes from 1D 49 02, where 02 gives 1
    // and 00 gives 0.
    const Caso casos[] = {
        {{{"1D 49 03", "1.00"}, {"1D 49 01", H("8E")}, {"1D 49 FF", H("02 29")}, {"1D 49 02", H("02")}},
         "Fabricante=CUSTOM\r\nFirmware=1.00\r\nModelo=Q3X\r\nGuilhotina=1"},
        {{{"1D 49 03", "1.00"}, {"1D 49 01", "e"}, {"1D 49 05", H("A6")}, {"1D 49 02", H("00")}},
         "Fabricante=CUSTOM\r\nFirmware=1.00\r\nModelo=KUBE II ETH\r\nGuilhotina=0"},
        {{{"1D 49 03", "1.00"}, {"1D 49 01", H("02")}, {"1D 49 02", H("00")}},
         "Fabricante=CUSTOM\r\nFirmware=1.00\r\nModelo=[STX]\r\nGuilhotina=0"},
    };
    impressora.SetModelo(ppCustomPos);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.info);
        impressora.Ativar();
        for (const auto& [pedido, resposta] : c.respostas)
            falsa.Responder(H(pedido), resposta);
        EXPECT_EQ(impressora.LerInfoImpressora(), QString::fromLatin1(c.info));
        impressora.Desativar();
    }
}
