/*
 * Fills the whole command record for a dialect that does not build on the Epson one, and adds its
 * barcode, QR code, status and information commands. Configurar ties the parts together: it runs
 * LerInfo, takes columns and model from the Info lines, sends the matching font setting and then
 * sets FConfigurado. ComandoInicializa reads that flag to decide whether the setting still has to
 * travel with the initialisation.
 */
#include "printing/posprinter/KvEscDaruma.h"

#include "printing/device/KvDevice.h"
#include "printing/posprinter/KvPosBitsDeStatus.h"
#include "printing/posprinter/KvPosBytes.h"
#include "printing/posprinter/KvPosPrinter.h"

namespace kalvo {

namespace {
struct SistemaDaruma {
    const char* tag;
    quint8 t;
};

// The four Code 128 tags share number 5, so the code set named by the tag does not reach the
// printer.
const SistemaDaruma sistemas[] = {
    {"<ean13>", 1},    {"<ean8>", 2},      {"<std>", 3},       {"<inter>", 4},   {"<code128>", 5},
    {"<code128a>", 5}, {"<code128b>", 5}, {"<code128c>", 5},  {"<code39>", 6},  {"<code93>", 7},
    {"<upca>", 8},     {"<codabar>", 9},  {"<msi>", 10},      {"<code11>", 11},
};

const double razaoCondensadaAte20000 = 0.8421;
const double razaoCondensadaAcima = 0.75;

// The "=" is part of the match, so a key that merely begins with nome is passed over. A missing
// key gives an empty string, which the callers' toInt turns into a failed conversion or 0.
QString ValorDaInfo(const QStringList& info, const QString& nome)
{
    for (const QString& linha : info)
        if (linha.startsWith(nome + u'='))
            return linha.mid(nome.size() + 1);
    return {};
}
} // namespace

TKvEscDaruma::TKvEscDaruma(TKvPosPrinter& AOwner) : TKvPosPrinterClass(AOwner)
{
    ModeloStr = QStringLiteral("EscDaruma");
    // Holds until Configurar knows the model, and agrees with the parameter '1' that
    // ComandoInicializa sends in the meantime.
    RazaoColunaFonte.Condensada = razaoCondensadaAte20000;
    Cmd.Zera = BytesHex("1B 40");
    Cmd.PuloDeLinha = BytesHex("0A");
    Cmd.EspacoEntreLinhasPadrao = BytesHex("1B 32");
    Cmd.EspacoEntreLinhas = BytesHex("1B 33");
    Cmd.FonteNormal = BytesHex("1B 21 00 12");
    Cmd.FonteA = BytesHex("14");
    Cmd.FonteB = BytesHex("1B 0F");
    Cmd.LigaNegrito = BytesHex("1B 45");
    Cmd.DesligaNegrito = BytesHex("1B 46");
    Cmd.LigaExpandido = BytesHex("1B 57 01");
    Cmd.DesligaExpandido = BytesHex("1B 57 00");
    Cmd.LigaAlturaDupla = BytesHex("1B 77 01");
    Cmd.DesligaAlturaDupla = BytesHex("1B 77 00");
    Cmd.LigaSublinhado = BytesHex("1B 2D 01");
    Cmd.DesligaSublinhado = BytesHex("1B 2D 00");
    Cmd.LigaItalico = BytesHex("1B 34 01");
    Cmd.DesligaItalico = BytesHex("1B 34 00");
    Cmd.LigaCondensado = BytesHex("1B 0F");
    Cmd.DesligaCondensado = BytesHex("12");
    Cmd.AlinhadoEsquerda = BytesHex("1B 6A 00");
    Cmd.AlinhadoCentro = BytesHex("1B 6A 01");
    Cmd.AlinhadoDireita = BytesHex("1B 6A 02");
    Cmd.CorteTotal = BytesHex("1B 6D");
    Cmd.CorteParcial = BytesHex("1B 6D");
    Cmd.Beep = BytesHex("07");
    TagsNaoSuportadas << "<code128c>" << "<mp>";
}

QByteArray TKvEscDaruma::ComandoConfiguracao(char AParametro)
{
    // The parameter is the 31st of 40 positions, so the command is 42 bytes long; another count of
    // "X" would move it to a different setting.
    return BytesHex("1B C6") + QByteArray(30, 'X') + AParametro + QByteArray(9, 'X');
}

QByteArray TKvEscDaruma::ComandoCodBarras(const QByteArray& ATag, const QByteArray& ACodigo)
{
    const SistemaDaruma* s = nullptr;
    for (const auto& c : sistemas)
        if (ATag == c.tag)
            s = &c;
    // A tag without a barcode system prints its content as text.
    if (!s)
        return ACodigo;
    const TKvECFConfigBarras& cfg = PosPrinter().ConfigBarras();
    // Zero means the default, not the minimum: width 0 gives 2 and width 9 gives 5, height 0 gives
    // 50 and height 255 gives 200.
    const int w = cfg.LarguraLinha == 0 ? 2 : qBound(2, cfg.LarguraLinha, 5);
    const int h = cfg.Altura == 0 ? 50 : qBound(50, cfg.Altura, 200);
    // No length is sent; the closing zero byte marks the end of the data.
    return BytesHex("1B 62") + char(s->t) + char(w) + char(h) + char(cfg.MostrarCodigo ? 1 : 0) + ACodigo + '\0';
}

QByteArray TKvEscDaruma::ComandoQrCode(const QByteArray& ACodigo)
{
    TKvConfigQRCode& qr = PosPrinter().ConfigQRCode();
    int nivel = qr.ErrorLevel();
    // long contents need a wider module and a fixed level on these printers
    if (ACodigo.size() > 256) {
        // This writes to the printer's shared configuration, so the wider module also applies to
        // later, shorter codes, while the raised level below stays local to this call.
        if (qr.LarguraModulo() < 4)
            qr.SetLarguraModulo(4);
        if (nivel == 0)
            nivel = 1;
    }
    // Width 0 becomes 5 here only for short contents, since long ones have been raised to 4
    // already.
    const int w = qr.LarguraModulo() == 0 ? 5 : qBound(3, qr.LarguraModulo(), 7);
    // Level 0 is sent as a zero byte, not as a letter; 1, 2 and 3 give M, Q and H, so the first
    // "M" only fills index 0.
    const char l = nivel == 0 ? '\0' : "MMQH"[qBound(1, nivel, 3)];
    // The length includes the width and level bytes. With width and level both 0, 300 bytes of
    // content announce 302 and start 1B 81 2E 01 04 4D.
    return BytesHex("1B 81") + LE2(ACodigo.size() + 2) + char(w) + l + ACodigo;
}

QByteArray TKvEscDaruma::ComandoGaveta(int)
{
    return BytesHex("1B 70");
}

QByteArray TKvEscDaruma::ComandoInicializa()
{
    const QByteArray base = TKvPosPrinterClass::ComandoInicializa();
    // The setting goes in front of the base sequence for as long as Configurar has not completed.
    return FConfigurado ? base : ComandoConfiguracao('1') + base;
}

void TKvEscDaruma::Configurar()
{
    // Cleared first, so an early return or an exception below leaves ComandoInicializa sending the
    // setting itself.
    FConfigurado = false;
    TKvPosPrinter& p = PosPrinter();
    const TKvDevice& dev = p.Device();
    if (!dev.IsSerialPort() && !dev.IsTCPPort() && !dev.IsDLLPort())
        return;
    // Must come before the ValorDaInfo calls, which search the Info lines it fills.
    LerInfo();
    bool ok = false;
    const int colunas = ValorDaInfo(Info, QStringLiteral("Colunas")).toInt(&ok);
    // When the printer reports no columns, the configured number stays.
    if (ok)
        p.SetColunasFonteNormal(colunas);
    // A model that cannot be read converts to 0 and so counts as one up to 20000, the same
    // assumption as in the constructor.
    const int modelo = ValorDaInfo(Info, QStringLiteral("Modelo")).trimmed().toInt();
    const bool ate20000 = modelo <= 20000;
    RazaoColunaFonte.Condensada = ate20000 ? razaoCondensadaAte20000 : razaoCondensadaAcima;
    p.Device().EnviaString(ComandoConfiguracao(ate20000 ? '1' : '0'));
    // Set only after the setting has been sent, so a failed send leaves the printer unconfigured.
    FConfigurado = true;
}

void TKvEscDaruma::LerStatus(TKvPosPrinterStatus& AStatus)
{
    // Both requests share one try: if the second fails, the members found by the first stay in
    // AStatus and stErroLeitura joins them.
    try {
        const QByteArray r1 = PedirStatus(BytesHex("05"), 1);
        AplicarBitsDeStatus(quint8(r1.at(0)),
                            {{0x01, false, stImprimindo}, {0x08, false, stErro}, {0x10, true, stOffLine},
                             {0x20, false, stSemPapel}, {0x80, false, stTampaAberta}},
                            AStatus);
        const QByteArray r2 = PedirStatus(BytesHex("1D 05"), 1);
        AplicarBitsDeStatus(quint8(r2.at(0)),
                            {{0x01, false, stPoucoPapel}, {0x02, false, stSemPapel}, {0x08, false, stOffLine},
                             {0x10, true, stTampaAberta}, {0x40, false, stErro}, {0x80, false, stGavetaAberta}},
                            AStatus);
    } catch (const std::exception&) {
        AStatus.Incluir(stErroLeitura);
    }
}

QString TKvEscDaruma::LerInfo()
{
    Info.clear();
    // Answers are read up to a carriage return.
    auto pedir = [&](const char* comando) { return QString::fromLatin1(Pedir(BytesHex(comando), 0x0D, true)); };
    AdicionarInfo(QStringLiteral("Fabricante"), QStringLiteral("Daruma"));
    AdicionarInfo(QStringLiteral("Firmware"), pedir("1B C7"));
    AdicionarInfo(QStringLiteral("Modelo"), pedir("1B C3"));
    const QString r = pedir("1B E5");
    // One answer holds all three settings at fixed positions counted from 0: cutter at 8, columns
    // at 11, code page at 39. Without it none of the three keys is added, and Configurar then
    // leaves the columns alone.
    if (!r.isEmpty()) {
        AdicionarInfo(QStringLiteral("Guilhotina"), r.mid(8, 1));
        const QString c = r.mid(11, 1);
        // "1" means 52 columns and "2" means 34; other values, and an answer too short to reach
        // this position, count as 48.
        AdicionarInfo(QStringLiteral("Colunas"), c == u"1" ? QStringLiteral("52") : c == u"2" ? QStringLiteral("34") : QStringLiteral("48"));
        AdicionarInfo(QStringLiteral("CodPage"), r.mid(39, 1));
    }
    return Info.join(QStringLiteral("\r\n"));
}

QByteArray TKvEscDaruma::ComandoLogo()
{
    // The logo is fixed, so the configured key codes play no part.
    return BytesHex("16 08 16 09");
}

} // namespace kalvo
