#include "PastaDoProgramaDeTeste.h"
#include "ReciboImpresso.h"
#include "TextoDaFalha.h"

#include "printing/device/KvDevice.h"
#include "printing/posprinter/KvEscPosHook.h"
#include "printing/posprinter/KvEscPosHookElginDLL.h"
#include "printing/posprinter/KvEscPosHookEpsonDLL.h"
#include "printing/posprinter/KvPosBytes.h"
#include "printing/posprinter/KvPosPrinter.h"

#include <QFile>

#include <dlfcn.h>

using namespace kalvo;
using kalvo::teste::TextoDaFalha;

namespace {

const QString kElgin = QStringLiteral("libHprtPrinter.so");
const QString kEpson = QStringLiteral("libInterfaceEpsonNF.so");

// A program folder with the stand-in libraries a test puts in it; their answers come from
// roteiro.txt, their calls go to diario.txt and the bytes they print to saida.prn.
class HooksDeFabricante : public teste::PastaDoProgramaDeTeste {
protected:
    void SetUp() override
    {
        PastaDoProgramaDeTeste::SetUp();
        qputenv("KALVO_FALSA_ROTEIRO", QFile::encodeName(Pasta() + QStringLiteral("roteiro.txt")));
        qputenv("KALVO_FALSA_DIARIO", QFile::encodeName(Pasta() + QStringLiteral("diario.txt")));
        qputenv("KALVO_FALSA_SAIDA", QFile::encodeName(Pasta() + QStringLiteral("saida.prn")));
    }
    void TearDown() override
    {
        // Unset so that a later test in the same process does not write into this test's folder.
        for (const char* v : {"KALVO_FALSA_ROTEIRO", "KALVO_FALSA_DIARIO", "KALVO_FALSA_SAIDA"})
            qunsetenv(v);
        PastaDoProgramaDeTeste::TearDown();
    }

    void Instalar(const char* variavel, const QString& nome)
    {
        // QFile::copy refuses to overwrite, so installing the same name twice in one test would
        // fail without this removal.
        QFile::remove(Pasta() + nome);
        // A failed ASSERT_TRUE leaves only this helper, and the calling test goes on without the
        // library. The streamed variable name tells which source path was at fault.
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable(variavel), Pasta() + nome)) << variavel;
    }
    void InstalarElgin() { Instalar("KALVO_FALSA_HPRT", kElgin); }
    void InstalarEpson() { Instalar("KALVO_FALSA_EPSON", kEpson); }
    // Replaces the whole script, one function and its answer per line. An empty list withdraws
    // earlier failures, after which the tests expect the calls to succeed.
    void Roteiro(const QStringList& linhas)
    {
        Gravar(Pasta() + QStringLiteral("roteiro.txt"), linhas.join(u'\n').toUtf8());
    }
    // The journal keeps growing across hooks and printers, so a loop that checks it per case must
    // clear it first.
    void LimparDiario() { QFile::remove(Pasta() + QStringLiteral("diario.txt")); }
    QStringList Diario() const
    {
        return QString::fromLatin1(Ler(Pasta() + QStringLiteral("diario.txt"))).split(u'\n', Qt::SkipEmptyParts);
    }
    QByteArray Impresso() const { return Ler(Pasta() + QStringLiteral("saida.prn")); }
    // Whether the library file of the program folder is loaded in this process.
    bool Carregada(const QString& nome) const
    {
        // RTLD_NOLOAD returns a handle only if the library is already resident, so the check
        // itself never loads it. The handle still counts as a reference, and without the dlclose
        // the library would stay loaded and spoil later checks.
        void* h = dlopen(QFile::encodeName(Pasta() + nome).constData(), RTLD_NOW | RTLD_NOLOAD);
        if (h)
            dlclose(h);
        return h != nullptr;
    }
};

TEST_F(HooksDeFabricante, ElginImprimeOReciboPeloDirectIO)
{
    InstalarElgin();
    // The same receipt printed to a file with the same printer model is the yardstick: going
    // through the library must not change a single byte.
    const QByteArray referencia = teste::ReciboDeExemploEmBytes(Pasta() + QStringLiteral("ref.prn"), ppEscPosEpson);
    TKvPosPrinter impressora;
    teste::ImprimirReciboDeExemplo(impressora, QStringLiteral("DLL:ELGIN"));
    EXPECT_EQ(impressora.Modelo(), ppEscPosEpson);
    ASSERT_NE(impressora.Hook(), nullptr);
    EXPECT_EQ(impressora.Hook()->PrinterName(), QStringLiteral("ELGIN"));
    // Guards the comparison that follows, since two empty outputs would also be equal.
    ASSERT_GT(referencia.size(), 1000);
    EXPECT_EQ(Impresso(), referencia);
    // The port has to be closed before the journal is read, or the last entry would be a write and
    // not PrtPortClose.
    impressora.Desativar();
    const QStringList diario = Diario();
    ASSERT_GE(diario.size(), 4);
    EXPECT_EQ(diario.first(), QStringLiteral("PrtPrinterCreatorW i7"));
    EXPECT_EQ(diario.at(1), QStringLiteral("PrtPortOpenW USB"));
    EXPECT_EQ(diario.last(), QStringLiteral("PrtPortClose"));
    // Leaves out the two opening calls and the final close: with 6 entries, mid(2, 3) gives
    // entries 2 to 4, and those must be writes.
    for (const QString& linha : diario.mid(2, diario.size() - 3))
        EXPECT_EQ(linha, QStringLiteral("PrtDirectIO escrita"));
}

TEST_F(HooksDeFabricante, MarcaDaPortaOuPrimeiraBibliotecaPresente)
{
    struct Caso {
        bool elgin;
        bool epson;
        const char* porta;
        const char* marca; // empty: fails with the text below
        const char* falha;
    };
    // The brand after the colon is matched without regard to case or surrounding blanks, and an
    // unknown one is reported in capitals. With no brand the first registered library that is
    // present wins.
    const Caso casos[] = {
        {false, true, "DLL", "EPSON", ""},
        {true, true, "DLL", "ELGIN", ""}, // ELGIN is registered first
        {true, true, "dll:epson", "EPSON", ""},
        {true, false, "DLL: ELGIN ", "ELGIN", ""},
        {false, false, "DLL", "", "Nenhuma biblioteca de modo USB encontrada"},
        {true, true, "dll:xyz", "", "Marca XYZ, não tem suporte em modo USB"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porta);
        // Both files go first because the folder is shared by the cases; a library left by the
        // case before would change which brand is found.
        QFile::remove(Pasta() + kElgin);
        QFile::remove(Pasta() + kEpson);
        if (c.elgin)
            InstalarElgin();
        if (c.epson)
            InstalarEpson();
        TKvPosPrinter impressora;
        impressora.SetPorta(QString::fromUtf8(c.porta));
        // TextoDaFalha gives an empty text when nothing is thrown, so the same line checks the
        // successful cases, whose falha is empty.
        EXPECT_EQ(TextoDaFalha([&] { impressora.Ativar(); }), QString::fromUtf8(c.falha));
        EXPECT_EQ(impressora.Ativo(), *c.marca != '\0');
        EXPECT_EQ(impressora.Hook() ? impressora.Hook()->PrinterName() : QString(), QString::fromUtf8(c.marca));
    }
}

// The hook answers ESC/POS requests by calling library functions and building the reply bytes
// itself. Only a command that is not such a request, here 1B 40, goes on to ComandoTX.
TEST_F(HooksDeFabricante, EpsonRespondePedidosDeStatusEInformacao)
{
    InstalarEpson();
    struct Caso {
        QStringList roteiro;
        const char* escrito;
        QByteArray lido;
        bool comandoTX;
    };
    // A zero byte is built with QByteArray(1, '\0') because a literal would end at the zero and
    // give an empty array. The same return value can mean different bytes per request:
    // Le_Status=32 answers 20 to 10 04 02 but 40 to 10 04 04. A function that returns 0 for the
    // serial number leaves the reply empty even if text came with it.
    const Caso casos[] = {
        {{"Le_Status_Gaveta=2"}, "10 04 01", "\x04", false},
        {{"Le_Status_Gaveta=0"}, "10 04 01", QByteArray(1, '\0'), false},
        {{"Le_Status=0"}, "10 04 02", "\x40", false},
        {{"Le_Status=9"}, "10 04 02", "\x04", false},
        {{"Le_Status=32"}, "10 04 02", "\x20", false},
        {{"Le_Status=7"}, "10 04 02", QByteArray(1, '\0'), false},
        {{"Le_Status=5"}, "10 04 04", "\x04", false},
        {{"Le_Status=32"}, "10 04 04", "\x40", false},
        {{"Le_Status_Slip=1 111"}, "10 04 05", "\x0E", false},
        {{"Le_Status_Slip=1 010"}, "10 04 05", "\x46", false},
        {{"Le_Status_Slip=1 0"}, "10 04 05", "\x66", false}, // the blanks it left are not "1"
        {{}, "10 04 03", QByteArray(1, '\0'), false},
        {{"LeModelo=1 TM-H6000IV"}, "1D 49 32", "\x0A", false},
        {{"LeModelo=1 TM-T20"}, "1D 49 32", "\x02", false},
        {{"LeModelo=1  TM-T20 "}, "1D 49 43", "TM-T20", false},
        {{"LeNumeroSerie=1   X5KT012345  "}, "1D 49 44", "X5KT012345", false},
        {{"LeNumeroSerie=0 X5KT012345"}, "1D 49 44", "", false},
        {{}, "1D 49 41", "A", false},
        {{}, "1D 49 42", "_EPSON", false},
        {{}, "1C 62", "", false},
        {{}, "1B 40", "", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.escrito);
        Roteiro(c.roteiro);
        LimparDiario();
        // A new hook per case, because a hook keeps the model name it has read and would not see
        // the next script's.
        TEpsonUSBPrinter hook;
        hook.Init();
        hook.Open(QStringLiteral("DLL:EPSON"));
        hook.WriteData(BytesHex(c.escrito));
        EXPECT_EQ(hook.ReadData(1, 100).toHex(' '), c.lido.toHex(' '));
        // The journal shows the bytes as spaced hex, the form escrito already has, so the entry
        // searched for is for example ComandoTX 1B 40.
        EXPECT_EQ(Diario().contains(QStringLiteral("ComandoTX ") + QString::fromLatin1(c.escrito)), c.comandoTX);
        EXPECT_TRUE(hook.ReadData(1, 100).isEmpty()); // answered once
    }
}

TEST_F(HooksDeFabricante, EpsonAtendeOStatusAntesDaInformacaoELeOModeloUmaVez)
{
    InstalarEpson();
    Roteiro({QStringLiteral("LeModelo=1 TM-T20"), QStringLiteral("Le_Status=9")});
    TEpsonUSBPrinter hook;
    hook.Init();
    hook.Open(QStringLiteral("USB"));
    // The information request is written first but answered second: a pending status goes ahead of
    // it.
    hook.WriteData(BytesHex("1D 49 43"));
    hook.WriteData(BytesHex("10 04 01"));
    hook.WriteData(BytesHex("10 04 02")); // replaces the earlier status request
    EXPECT_EQ(hook.ReadData(1, 100), QByteArray("\x04"));
    EXPECT_EQ(hook.ReadData(1, 100), QByteArray("TM-T20"));
    hook.WriteData(BytesHex("1D 49 43"));
    EXPECT_EQ(hook.ReadData(1, 100), QByteArray("TM-T20"));
    // The model was asked for twice, yet the second reply comes from the name kept after the
    // first.
    EXPECT_EQ(Diario().count(QStringLiteral("LeModelo")), 1);
    // The library is asked when the reply is read, not when the request is written, so the
    // replaced drawer request never reaches it.
    EXPECT_EQ(Diario().count(QStringLiteral("Le_Status_Gaveta")), 0);
}

TEST_F(HooksDeFabricante, StatusDaImpressoraPelaBibliotecaEpson)
{
    InstalarEpson();
    struct Caso {
        const char* gaveta;
        const char* status;
        TKvPosPrinterStatus esperado;
    };
    // Follows the previous tables one level up, to the status flags. Le_Status=9 makes the hook
    // answer 04 to 10 04 02, which the printer reports as stTampaAberta, while drawer value 0 adds
    // stGavetaAberta and 2 does not.
    const Caso casos[] = {
        {"2", "0", {stErro}},
        {"0", "9", {stGavetaAberta, stTampaAberta}},
        {"2", "32", {stSemPapel}},
        {"2", "1", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.status);
        Roteiro({QStringLiteral("Le_Status_Gaveta=") + c.gaveta, QStringLiteral("Le_Status=") + c.status,
                 QStringLiteral("LeModelo=1 TM-T20")});
        TKvPosPrinter impressora;
        impressora.SetPorta(QStringLiteral("DLL:EPSON"));
        impressora.Ativar();
        EXPECT_EQ(impressora.LerStatusImpressora().Bits(), c.esperado.Bits());
    }
}

TEST_F(HooksDeFabricante, PortaDoOpenEChamadasSemEfeito)
{
    InstalarEpson();
    struct Caso {
        const char* porta;
        const char* usada;
    };
    // Port texts that begin with USB or DLL, in either case, become plain USB; another name such
    // as COM3 is passed on as it is.
    const Caso casos[] = {{"usb:TM-T20", "USB"}, {"Dll", "USB"}, {"DLL:EPSON", "USB"}, {"COM3", "COM3"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porta);
        LimparDiario();
        TEpsonUSBPrinter hook;
        hook.Init();
        hook.Close(); // closed: calls nothing
        hook.Open(QString::fromUtf8(c.porta));
        hook.Open(QStringLiteral("outra")); // open: calls nothing
        EXPECT_EQ(hook.Port(), QString::fromUtf8(c.usada));
        hook.Close();
        EXPECT_TRUE(hook.Port().isEmpty());
        // Comparing the whole journal is what proves the ignored calls: an extra Close or Open
        // reaching the library would add an entry.
        EXPECT_EQ(Diario(), (QStringList{QStringLiteral("IniciaPorta ") + c.usada, QStringLiteral("FechaPorta")}));
    }
}

// One printer goes through three activations, with the script changed between them. The library's
// functions report failure by a value other than 0, and how much is undone depends on the step
// that failed.
TEST_F(HooksDeFabricante, FalhasDaBibliotecaElgin)
{
    InstalarElgin();
    TKvPosPrinter impressora;
    impressora.SetPorta(QStringLiteral("DLL:ELGIN"));

    Roteiro({QStringLiteral("PrtPrinterCreatorW=7")});
    EXPECT_EQ(TextoDaFalha([&] { impressora.Ativar(); }),
              QStringLiteral("Erro ao criar instância do Objeto da impressora ELGIN: 7"));
    EXPECT_FALSE(impressora.Ativo());
    EXPECT_EQ(impressora.Hook(), nullptr);
    // A failure while creating the printer object drops the hook and unloads the library, so the
    // next activation starts from nothing.
    EXPECT_FALSE(Carregada(kElgin));

    Roteiro({QStringLiteral("PrtPortOpenW=1")});
    EXPECT_EQ(TextoDaFalha([&] { impressora.Ativar(); }),
              QStringLiteral("Erro ao Abrir porta USB da impressora ELGIN"));
    EXPECT_FALSE(impressora.Ativo());
    // A failure while opening the port keeps the hook and its printer object; only the connection
    // is missing, and the next activation just opens again.
    ASSERT_NE(impressora.Hook(), nullptr);
    EXPECT_TRUE(impressora.Hook()->Initialized());
    EXPECT_FALSE(impressora.Hook()->Connected());
    EXPECT_TRUE(impressora.Hook()->Port().isEmpty());

    Roteiro({});
    EXPECT_EQ(TextoDaFalha([&] { impressora.Ativar(); }), QString());
    EXPECT_TRUE(impressora.Ativo());
    EXPECT_EQ(Diario().count(QStringLiteral("PrtPrinterCreatorW i7")), 2); // tried again, then kept
}

TEST_F(HooksDeFabricante, ElginAbreFechaELeUmaVez)
{
    InstalarElgin();
    Roteiro({QStringLiteral("Leitura=0 ABC")});
    TElginUSBPrinter hook;
    EXPECT_FALSE(hook.Initialized());
    hook.Init();
    hook.Close(); // closed: calls nothing
    hook.Open(QStringLiteral("usb"));
    hook.Open(QStringLiteral("COM3")); // open: calls nothing
    EXPECT_EQ(hook.ReadData(1, 10), QByteArray("ABC")); // what the library has, whatever was asked
    // The script changes while the port is open, so only the closing fails. The hook then stays
    // connected, which allows the second Close to try again.
    Roteiro({QStringLiteral("PrtPortClose=3")});
    EXPECT_EQ(TextoDaFalha([&] { hook.Close(); }), QStringLiteral("Erro ao Fechar a porta USB da impressora ELGIN"));
    EXPECT_TRUE(hook.Connected());
    Roteiro({});
    hook.Close();
    EXPECT_FALSE(hook.Connected());
    EXPECT_EQ(Diario(), (QStringList{"PrtPrinterCreatorW i7", "PrtPortOpenW USB", "PrtDirectIO leitura", "PrtPortClose",
                                     "PrtPortClose"}));
}

TEST_F(HooksDeFabricante, BibliotecaSemUmaFuncaoEhLiberada)
{
    Instalar("KALVO_FALSA_HPRT_SEM_DIRECTIO", kElgin);
    TKvPosPrinter impressora;
    impressora.SetPorta(QStringLiteral("DLL:ELGIN"));
    EXPECT_EQ(TextoDaFalha([&] { impressora.Ativar(); }),
              QStringLiteral("Erro ao carregar a função: PrtDirectIO na Biblioteca: libHprtPrinter.so"));
    EXPECT_EQ(impressora.Hook(), nullptr);
    EXPECT_FALSE(Carregada(kElgin));
}

TEST_F(HooksDeFabricante, FalhasDaBibliotecaEpson)
{
    InstalarEpson();
    TEpsonUSBPrinter hook;
    EXPECT_EQ(TextoDaFalha<EKvPosPrinterHook>([&] { hook.Open(QStringLiteral("USB")); }),
              QStringLiteral("TEpsonUSBPrinter não foi inicializada"));
    EXPECT_FALSE(hook.Connected());
    hook.Init();
    // The list type is spelled out because the lambdas have different types of their own; as
    // function pointers they fit in one list.
    for (auto* chamada : std::initializer_list<void (*)(TEpsonUSBPrinter&)>{
             [](TEpsonUSBPrinter& h) { h.WriteData("X"); }, [](TEpsonUSBPrinter& h) { h.ReadData(1, 10); }})
        EXPECT_EQ(TextoDaFalha<EKvPosPrinterHook>([&] { chamada(hook); }),
                  QStringLiteral("Não conectado a impressora EPSON"));
    Roteiro({QStringLiteral("IniciaPorta=0")});
    EXPECT_EQ(TextoDaFalha([&] { hook.Open(QStringLiteral("USB")); }),
              QStringLiteral("Erro ao Abrir porta USB da impressora EPSON"));
    EXPECT_FALSE(hook.Connected());
    // Replacing the script also withdraws IniciaPorta=0, so the Open below succeeds and only
    // sending fails; here 0 is the failing value, the reverse of the ELGIN functions.
    Roteiro({QStringLiteral("ComandoTX=0")});
    hook.Open(QStringLiteral("USB"));
    EXPECT_EQ(TextoDaFalha([&] { hook.WriteData("ABC"); }),
              QStringLiteral("Erro ao Enviar Dados para porta USB da impressora EPSON"));
    EXPECT_TRUE(hook.Connected());
}

TEST_F(HooksDeFabricante, BibliotecaSoNoCaminhoDeBuscaNaoEhUsada)
{
    // the stand-ins lie on LD_LIBRARY_PATH under the makers' names: a search would find them
    void* h = dlopen(kElgin.toLatin1().constData(), RTLD_NOW | RTLD_LOCAL);
    // Without this check the errors below could come from a library that no search would have
    // found, and the test would prove nothing.
    ASSERT_NE(h, nullptr) << "the test needs the stand-in on the search path";
    // Released at once so that the printer does not meet a copy already loaded by the test.
    dlclose(h);
    struct Caso {
        const char* porta;
        const char* falha;
    };
    // Without a brand nothing is found; with one, the failure shows at the first function looked
    // up in that library.
    const Caso casos[] = {
        {"DLL", "Nenhuma biblioteca de modo USB encontrada"},
        {"DLL:ELGIN", "Erro ao carregar a função: PrtPrinterCreatorW na Biblioteca: libHprtPrinter.so"},
        {"DLL:EPSON", "Erro ao carregar a função: IniciaPorta na Biblioteca: libInterfaceEpsonNF.so"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porta);
        TKvPosPrinter impressora;
        impressora.SetPorta(QString::fromUtf8(c.porta));
        EXPECT_EQ(TextoDaFalha([&] { impressora.Ativar(); }), QString::fromUtf8(c.falha));
    }
    EXPECT_TRUE(Diario().isEmpty());
}

TEST_F(HooksDeFabricante, OutraPortaFechaELiberaABiblioteca)
{
    InstalarEpson();
    TKvPosPrinter impressora;
    impressora.SetPorta(QStringLiteral("DLL:EPSON"));
    impressora.Ativar();
    EXPECT_TRUE(Carregada(kEpson));
    // Closing the port is what the journal shows here; that the library has left the process is
    // checked after the printer moves to a file port.
    impressora.Desativar();
    EXPECT_EQ(Diario().last(), QStringLiteral("FechaPorta"));
    impressora.SetPorta(QStringLiteral("FILE:") + Pasta() + QStringLiteral("arquivo.prn"));
    impressora.Ativar();
    EXPECT_EQ(impressora.Hook(), nullptr);
    EXPECT_FALSE(Carregada(kEpson));
    const TKvDevice& dev = impressora.Device();
    // The device must hold none of the four callbacks any more, since they would call into an
    // unloaded library.
    EXPECT_FALSE(dev.HookAtivar() || dev.HookDesativar() || dev.HookEnviaString() || dev.HookLeString());
}

TEST_F(HooksDeFabricante, ImpressoraLiberadaFechaABiblioteca)
{
    InstalarEpson();
    {
        // The inner block ends the printer's life while the port is still open, so its destruction
        // alone must close the port and unload the library.
        TKvPosPrinter impressora;
        impressora.SetPorta(QStringLiteral("DLL"));
        impressora.Ativar();
        EXPECT_TRUE(Carregada(kEpson));
    }
    EXPECT_EQ(Diario().last(), QStringLiteral("FechaPorta"));
    EXPECT_FALSE(Carregada(kEpson));
}

} // namespace
