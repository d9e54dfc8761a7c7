/*
 * Builds the command bytes of the EscBematech printer model and interprets its status and
 * information replies. The constructor fills the fixed commands of the base class, while the
 * methods for QR codes, drawers and logos read the printer's current settings at each call and
 * return bytes. LerStatus and LerInfo are the ones that question the printer, through PedirStatus
 * and Pedir.
 */
#include "printing/posprinter/KvEscBematech.h"

#include "printing/posprinter/KvEscPosEpson.h"
#include "printing/posprinter/KvPosBitsDeStatus.h"
#include "printing/posprinter/KvPosBytes.h"
#include "printing/posprinter/KvPosPrinter.h"

namespace kalvo {

TKvEscBematech::TKvEscBematech(TKvPosPrinter& AOwner) : TKvPosPrinterClass(AOwner)
{
    ModeloStr = QStringLiteral("EscBematech");
    Cmd.Zera = BytesHex("1B 40");
    Cmd.PuloDeLinha = BytesHex("0A");
    Cmd.EspacoEntreLinhasPadrao = BytesHex("1B 32");
    Cmd.EspacoEntreLinhas = BytesHex("1B 33");
    // Three commands in one: after 1B 21 00 come the same bytes as DesligaCondensado and
    // DesligaItalico, so both styles end too.
    Cmd.FonteNormal = BytesHex("1B 21 00 1B 48 1B 35");
    Cmd.FonteA = BytesHex("1B 48");
    Cmd.FonteB = BytesHex("1B 0F");
    Cmd.LigaNegrito = BytesHex("1B 45");
    Cmd.DesligaNegrito = BytesHex("1B 46");
    Cmd.LigaExpandido = BytesHex("1B 57 01");
    Cmd.DesligaExpandido = BytesHex("1B 57 00");
    Cmd.LigaAlturaDupla = BytesHex("1B 64 01");
    Cmd.DesligaAlturaDupla = BytesHex("1B 64 00");
    Cmd.LigaSublinhado = BytesHex("1B 2D 01");
    Cmd.DesligaSublinhado = BytesHex("1B 2D 00");
    Cmd.LigaItalico = BytesHex("1B 34");
    Cmd.DesligaItalico = BytesHex("1B 35");
    // Condensed shares its bytes with font B, and ending it shares those of font A. Changing one
    // of these pairs means changing the other, and leaving condensed also returns to font A.
    Cmd.LigaCondensado = BytesHex("1B 0F");
    Cmd.DesligaCondensado = BytesHex("1B 48");
    Cmd.AlinhadoEsquerda = BytesHex("1B 61 00");
    Cmd.AlinhadoCentro = BytesHex("1B 61 01");
    Cmd.AlinhadoDireita = BytesHex("1B 61 02");
    Cmd.CorteTotal = BytesHex("1B 77");
    Cmd.CorteParcial = BytesHex("1B 6D");
    Cmd.Beep = BytesHex("1B 28 41 04 00 01 02 01 00");
    TagsNaoSuportadas << "<msi>" << "<code128c>" << "<mp>";
}

QByteArray TKvEscBematech::ComandoCodBarras(const QByteArray& ATag, const QByteArray& ACodigo)
{
    return ComandoCodBarrasSemSeletor(ATag, ACodigo, PosPrinter().ConfigBarras());
}

QByteArray TKvEscBematech::ComandoQrCode(const QByteArray& ACodigo)
{
    const TKvConfigQRCode& qr = PosPrinter().ConfigQRCode();
    // The module width is sent doubled, so a setting of 4 goes out as 8. The length counts the
    // bytes of ACodigo, which must already be in its final encoding.
    return BytesHex("1D 6B 51") + char(qr.ErrorLevel()) + char(qr.LarguraModulo() * 2) + BytesHex("00 01")
           + LE2(ACodigo.size()) + ACodigo;
}

QByteArray TKvEscBematech::ComandoPaginaCodigo(TKvPosPaginaCodigo APagCodigo)
{
    struct Tabela {
        TKvPosPaginaCodigo pagina;
        quint8 n;
    };
    static const Tabela tabela[] = {{pc437, 3}, {pc850, 2}, {pc860, 4}, {pcUTF8, 8}};
    // pc850 gives 1B 74 02. A page outside the table gives no bytes, so no change of page is
    // requested.
    for (const auto& t : tabela)
        if (t.pagina == APagCodigo)
            return BytesHex("1B 74") + char(t.n);
    return {};
}

QByteArray TKvEscBematech::ComandoGaveta(int NumGaveta)
{
    const TKvConfigGaveta& g = PosPrinter().ConfigGaveta();
    // The command carries a single time, so the longer of the two is sent: 50 and 200 give 200.
    // Numbers below 2 address the first drawer, all others the second.
    return BytesHex(NumGaveta < 2 ? "1B 76" : "1B 80") + char(qMax(g.TempoON, g.TempoOFF));
}

QByteArray TKvEscBematech::ComandoInicializa()
{
    return BytesHex("1D F9 20 00") + TKvPosPrinterClass::ComandoInicializa();
}

void TKvEscBematech::LerStatus(TKvPosPrinterStatus& AStatus)
{
    try {
        // One request answers everything: the first two bytes of the reply are read here, and
        // LerInfo takes the cutter from the third.
        const QByteArray r = PedirStatus(BytesHex("1D F8 31"), 5, 2);
        AplicarBitsDeStatus(quint8(r.at(0)), {{0x04, false, stImprimindo}, {0x08, false, stOffLine}, {0x10, false, stImprimindo}},
                            AStatus);
        // stSemPapel is listed against two masks here, as stImprimindo is for the first byte, so
        // either bit can report it.
        AplicarBitsDeStatus(quint8(r.at(1)),
                            {{0x02, false, stPoucoPapel}, {0x04, false, stSemPapel}, {0x10, true, stGavetaAberta},
                             {0x20, false, stSemPapel}, {0x40, false, stErro}, {0x80, true, stTampaAberta}},
                            AStatus);
    } catch (const std::exception&) {
        // A failed query does not reach the caller as an exception; it becomes a status, next to
        // those already included.
        AStatus.Incluir(stErroLeitura);
    }
}

QString TKvEscBematech::LerInfo()
{
    // The list is a member, so without this a second call would repeat the lines of the first.
    Info.clear();
    const QByteArray prefixo = BytesHex("1D F9 27");
    // The item number is appended as a char, so the zero for the model is really sent; as a string
    // literal it would end the text and add nothing.
    AdicionarInfo(QStringLiteral("Modelo"), QString::fromLatin1(Pedir(prefixo + '\0', 10)));
    AdicionarInfo(QStringLiteral("Serial"), QString::fromLatin1(Pedir(prefixo + '\x01', 0)));
    AdicionarInfo(QStringLiteral("Firmware"), QString::fromLatin1(Pedir(prefixo + '\x03', 3)));
    const QByteArray status = Pedir(BytesHex("1D F8 31"), 5);
    // A short reply leaves the cutter line out instead of reading past its end. The bit is
    // inverted: a third byte of 00 reports a cutter, 04 reports none.
    if (status.size() >= 3)
        AdicionarInfoFlag(QStringLiteral("Guilhotina"), (quint8(status.at(2)) & 0x04) == 0);
    return Info.join(QStringLiteral("\r\n"));
}

QByteArray TKvEscBematech::ComandoImprimirImagemRasterStr(const QByteArray& RasterStr, int AWidth, int AHeight)
{
    return ComandoImprimirImagemColunas(*this, RasterStr, AWidth, AHeight, true);
}

QByteArray TKvEscBematech::ComandoLogo()
{
    const TKvConfigLogo& logo = PosPrinter().ConfigLogo();
    // A second key code of 0 means that the first alone gives the logo number.
    const int n = logo.KeyCode2 != 0 ? NumeroDosKeyCodes(logo.KeyCode1, logo.KeyCode2, 1) : KeyCodeParaNumero(logo.KeyCode1);
    // Bit 0 stands for the horizontal factor and bit 1 for the vertical: 2 and 1 give 1, 1 and 2
    // give 2, 2 and 2 give 3. Larger factors act like 2.
    const int m = (logo.FatorX > 1 ? 1 : 0) + (logo.FatorY > 1 ? 2 : 0);
    return BytesHex("1C 70") + char(n) + char(m);
}

void TKvEscBematech::ConferirLogoLegado() const
{
    ConferirKeyCodesLegado(PosPrinter().ConfigLogo(), QStringLiteral("Bematech apenas aceitas KeyCode1=1, KeyCode2=0"));
}

QByteArray TKvEscBematech::ComandoGravarLogoRasterStr(const QByteArray& RasterStr, int AWidth, int AHeight)
{
    // The key codes are checked before any bytes are built, here and when erasing.
    ConferirLogoLegado();
    return ComandoGravarLogoLegado(RasterStr, AWidth, AHeight, 1);
}

QByteArray TKvEscBematech::ComandoApagarLogo()
{
    ConferirLogoLegado();
    // Erasing is done by storing a logo of a single zero byte, 1 by 1, in place of the old one.
    return ComandoGravarLogoLegado(QByteArray(1, '\0'), 1, 1, 1);
}

} // namespace kalvo
