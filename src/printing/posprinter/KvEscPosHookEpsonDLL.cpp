/*
 * Sends print data straight to the library but answers status and information requests itself.
 * WriteData recognises such a request by its first two bytes and stores it; the next ReadData
 * turns it into a library query and shapes the result as the reply bytes. Two pending slots, one
 * for status and one for information, link the two methods. Opening, closing and sending succeed
 * when the library returns 1. Shutdown is the base's and reaches the Close and the unloading
 * defined here through virtual calls.
 */
#include "printing/posprinter/KvEscPosHookEpsonDLL.h"

#include <QFileInfo>

namespace kalvo {

namespace {
const QString kLibName = QStringLiteral("libInterfaceEpsonNF.so");

// A text the library fills, handed over full of blanks (and a zero past the end for safety).
QByteArray TextoEmBranco(int tamanho)
{
    QByteArray b(tamanho + 1, ' ');
    b[tamanho] = '\0';
    return b;
}

// The bit of the status byte that an answer of the library sets, by status request (10 04 n).
struct BitDeStatus {
    int pedido;
    bool gaveta; // asked of Le_Status_Gaveta, else of Le_Status
    int resposta;
    int bit;
};

// Rows of one request must agree on the gaveta column, since LerStatus asks a single function per
// request and the last matching row picks it.
const BitDeStatus bitsDeStatus[] = {
    {1, true, 2, 2}, {2, false, 0, 6}, {2, false, 9, 2}, {2, false, 32, 5}, {4, false, 5, 2}, {4, false, 32, 6},
};

QByteArray Preenchido(const QByteArray& b)
{
    // Cuts at the first zero the library wrote, or at the one TextoEmBranco put in the last place.
    // An "ABC" written without a zero keeps its trailing blanks, which the callers trim.
    return QByteArray(b.constData(), qstrnlen(b.constData(), b.size()));
}
} // namespace

const TKvPosPrinterHookClass& TEpsonUSBPrinter::Classe()
{
    static const TKvPosPrinterHookClass classe{
        &TEpsonUSBPrinter::Brand, &TEpsonUSBPrinter::CanInitilize,
        []() -> std::unique_ptr<TKvPosPrinterHook> { return std::make_unique<TEpsonUSBPrinter>(); }};
    return classe;
}

bool TEpsonUSBPrinter::CanInitilize()
{
    return QFileInfo(CaminhoDaBiblioteca(kLibName)).isFile();
}

TEpsonUSBPrinter::TEpsonUSBPrinter()
{
    fPrinterName = QStringLiteral("EPSON");
    fLibName = kLibName;
}

TEpsonUSBPrinter::~TEpsonUSBPrinter()
{
    // Has to run here: in the base's destructor the virtual calls would no longer reach this
    // class, and the vendor port would not be closed.
    Shutdown();
}

QString TEpsonUSBPrinter::NomeDaClasse() const
{
    return QStringLiteral("TEpsonUSBPrinter");
}

void TEpsonUSBPrinter::CarregarFuncoes()
{
    // The first name the library does not export throws, and the base's Init then unloads
    // everything, so the hook is never left half bound.
    CarregarFuncao("IniciaPorta", xEpsonIniciaPorta);
    CarregarFuncao("FechaPorta", xEpsonFechaPorta);
    CarregarFuncao("ComandoTX", xEpsonComandoTX);
    CarregarFuncao("Le_Status", xEpsonLeStatus);
    CarregarFuncao("Le_Status_Slip", xEpsonLeStatusSlip);
    CarregarFuncao("Le_Status_Gaveta", xEpsonLeStatusGaveta);
    CarregarFuncao("LeModelo", xEpsonLeModelo);
    CarregarFuncao("LeNumeroSerie", xEpsonLeNumeroSerie);
    CarregarFuncao("LeMICR", xEpsonLeMICR);
}

void TEpsonUSBPrinter::DescarregarFuncoes()
{
    TKvPosPrinterHook::DescarregarFuncoes();
    xEpsonIniciaPorta = nullptr;
    xEpsonFechaPorta = nullptr;
    xEpsonComandoTX = nullptr;
    xEpsonLeStatus = nullptr;
    xEpsonLeStatusGaveta = nullptr;
    xEpsonLeStatusSlip = nullptr;
    xEpsonLeModelo = nullptr;
    xEpsonLeNumeroSerie = nullptr;
    xEpsonLeMICR = nullptr;
}

void TEpsonUSBPrinter::Init()
{
    if (Initialized())
        return;
    TKvPosPrinterHook::Init();
    // Drops a request left from an earlier session and the cached model, so the library is asked
    // again.
    FStatusToRead = 0;
    FInfoToRead = ' ';
    FModelo.clear();
}

void TEpsonUSBPrinter::Open(const QString& APort)
{
    if (Connected())
        return;
    try {
        TKvPosPrinterHook::Open(APort);
        if (xEpsonIniciaPorta(fPort.toLatin1().constData()) != 1)
            throw Exception(QStringLiteral("Erro ao Abrir porta %1 da impressora %2").arg(fPort, fPrinterName));
    } catch (...) {
        fConnected = false;
        fPort.clear();
        throw;
    }
}

void TEpsonUSBPrinter::Close()
{
    if (!Connected())
        return;
    if (xEpsonFechaPorta() != 1)
        throw Exception(QStringLiteral("Erro ao Fechar a porta %1 da impressora %2").arg(fPort, fPrinterName));
    TKvPosPrinterHook::Close();
}

void TEpsonUSBPrinter::WriteData(const QByteArray& AData)
{
    VerificarConectada();
    const QByteArray inicio = AData.left(2);
    // The block is taken as one request and nothing of it goes to the printer, so a request must
    // be written on its own. 10 04 02 stores 2; without a third byte the slot is set to its
    // "nothing pending" value, 0 here and a blank below.
    if (inicio == QByteArray("\x10\x04", 2)) {
        FStatusToRead = AData.size() > 2 ? quint8(AData.at(2)) : 0;
    } else if (inicio == QByteArray("\x1D\x49", 2)) {
        FInfoToRead = AData.size() > 2 ? AData.at(2) : ' ';
    } else if (inicio == QByteArray("\x1C\x62", 2)) {
        FInfoToRead = 'b';
    } else if (xEpsonComandoTX(AData.constData(), int(AData.size())) != 1) {
        throw Exception(QStringLiteral("Erro ao Enviar Dados para porta %1 da impressora %2").arg(fPort, fPrinterName));
    }
}

quint8 TEpsonUSBPrinter::LerStatus(int pedido)
{
    if (pedido == 5) {
        QByteArray slip = TextoEmBranco(4);
        xEpsonLeStatusSlip(slip.data());
        // Bit 3 follows a '1', while bits 5 and 6 are set by anything but a '1'. "111" gives 0x06
        // | 0x08 = 0x0E; a buffer the library left blank gives 0x06 | 0x20 | 0x40 = 0x66.
        quint8 s = 0x06;
        if (slip.at(0) == '1')
            s |= 1 << 3;
        if (slip.at(1) != '1')
            s |= 1 << 5;
        if (slip.at(2) != '1')
            s |= 1 << 6;
        return s;
    }
    bool pergunta = false;
    bool gaveta = false;
    for (const auto& b : bitsDeStatus)
        if (b.pedido == pedido) {
            pergunta = true;
            gaveta = b.gaveta;
        }
    // A request without rows, such as 3, gives 0 and the library is not asked.
    if (!pergunta)
        return 0;
    // Asked once, and that one answer is compared with the rows: request 2 answered with 32 gives
    // 1 << 5 = 0x20, and an answer no row lists gives 0.
    const int resposta = gaveta ? xEpsonLeStatusGaveta() : xEpsonLeStatus();
    quint8 s = 0;
    for (const auto& b : bitsDeStatus)
        if (b.pedido == pedido && b.resposta == resposta)
            s |= quint8(1 << b.bit);
    return s;
}

QByteArray TEpsonUSBPrinter::LerInfo(char pedido)
{
    switch (pedido) {
    case '2':
        // A model that could not be read is an empty text, so it takes the second value.
        return QByteArray(1, LerModelo().contains(QLatin1String("H6000")) ? '\x0A' : '\x02');
    case 'A':
        return QByteArrayLiteral("A");
    case 'B':
        return QByteArrayLiteral("_EPSON");
    case 'C':
        return LerModelo().toLatin1();
    case 'D': {
        QByteArray serie = TextoEmBranco(32);
        if (xEpsonLeNumeroSerie(serie.data()) != 1)
            return {};
        return Preenchido(serie).trimmed();
    }
    default:
        return {};
    }
}

QByteArray TEpsonUSBPrinter::ReadData(int, int)
{
    VerificarConectada();
    // Each read answers one request, status first, and empties its slot. After 10 04 02 and 1D 49
    // 43 are written, the first read gives the status byte, the second the model text and a third
    // nothing. A newer request of the same kind replaces one not yet read.
    if (FStatusToRead != 0) {
        const quint8 s = LerStatus(FStatusToRead);
        FStatusToRead = 0;
        return QByteArray(1, char(s));
    }
    if (FInfoToRead != ' ') {
        const QByteArray r = LerInfo(FInfoToRead);
        FInfoToRead = ' ';
        return r;
    }
    return {};
}

QString TEpsonUSBPrinter::LerModelo()
{
    // Only a text that is not empty counts as cached, so a failed or blank answer is asked for
    // again at the next call.
    if (FModelo.isEmpty()) {
        QByteArray modelo = TextoEmBranco(32);
        if (xEpsonLeModelo(modelo.data()) == 1)
            FModelo = QString::fromLatin1(Preenchido(modelo)).trimmed();
    }
    return FModelo;
}

} // namespace kalvo
