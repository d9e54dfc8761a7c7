/*
 * Edits the inherited Epson record for italic and replaces the builders for barcodes, QR codes and
 * logos. LerInfo asks the printer nothing and reports only the manufacturer.
 */
#include "printing/posprinter/KvEscDiebold.h"

#include "printing/posprinter/KvPosBytes.h"
#include "printing/posprinter/KvPosPrinter.h"

namespace kalvo {

TKvEscDiebold::TKvEscDiebold(TKvPosPrinter& AOwner) : TKvEscPosEpson(AOwner)
{
    ModeloStr = QStringLiteral("EscDiebold");
    Cmd.DesligaExpandido = BytesHex("1B 21 00");
    Cmd.LigaItalico = BytesHex("1B 34");
    Cmd.DesligaItalico = BytesHex("1B 35");
    TagsNaoSuportadas << "<code128c>";
    // The Epson constructor lists italic as unsupported; with the two commands set above, the tags
    // have to be allowed again.
    TagsNaoSuportadas.removeAll("<i>");
    TagsNaoSuportadas.removeAll("</i>");
}

QByteArray TKvEscDiebold::ComandoCodBarras(const QByteArray& ATag, const QByteArray& ACodigo)
{
    return ComandoCodBarrasSemSeletor(ATag, ACodigo, PosPrinter().ConfigBarras());
}

QByteArray TKvEscDiebold::ComandoQrCode(const QByteArray& ACodigo)
{
    const TKvPosPrinter& p = PosPrinter();
    const TKvConfigQRCode& qr = p.ConfigQRCode();
    // The first block carries '0' for left alignment and '1' for the others.
    return BytesHex("1D 28 6B 03 00 31 42") + (p.Alinhamento() == alEsquerda ? '0' : '1')
           + BytesHex("1D 28 6B 03 00 31 43") + char(qr.LarguraModulo())
           + BytesHex("1D 28 6B 03 00 31 45") + char('0' + qr.ErrorLevel())
           + BytesHex("1D 28 6B") + LE2(ACodigo.size() + 3) + BytesHex("31 50 30") + ACodigo
           + BytesHex("1D 28 6B 03 00 31 51 30");
}

QString TKvEscDiebold::LerInfo()
{
    Info.clear();
    AdicionarInfo(QStringLiteral("Fabricante"), QStringLiteral("Diebold"));
    return Info.join(QStringLiteral("\r\n"));
}

QByteArray TKvEscDiebold::ComandoLogo()
{
    const TKvConfigLogo& logo = PosPrinter().ConfigLogo();
    // Key codes are read as digit characters: 49 and 50 form "12", which is then limited to 9.
    // Without a readable number the result is 0.
    return BytesHex("1D 30 39") + char(qMin(NumeroDosKeyCodes(logo.KeyCode1, logo.KeyCode2, 0), 9));
}

} // namespace kalvo
