/*
 * Adapts the inherited Epson dialect to the Custom command set by editing the command record in
 * the constructor and overriding the builders whose bytes differ. The builders only return bytes;
 * LerInfo is the one method here that questions the printer, and it chooses its second question
 * from the answer to the first. Storing or erasing a logo throws EPosPrinterException, while
 * printing one stays with the inherited ComandoLogo, limited by the key code check overridden
 * here.
 */
#include "printing/posprinter/KvEscCustomPos.h"

#include "printing/device/KvLogDispositivo.h"
#include "printing/posprinter/KvPosBytes.h"
#include "printing/posprinter/KvPosPrinter.h"

namespace kalvo {

namespace {
// The answer is kept as hex text and goes through BytesHex for the comparison, so a new model is
// entered as the bytes it replies with.
struct NomeDoModelo {
    const char* resposta;
    const char* nome;
};

const NomeDoModelo modelosKube[] = {{"BC", "KUBE II"}, {"A6", "KUBE II ETH"}};
const NomeDoModelo modelosK3Q3[] = {{"02 0A", "K3"}, {"02 29", "Q3X"}, {"02 4F", "Q3X ETH"}};

// The array size is deduced, so tables of different lengths share this search. The result is null
// when no entry equals the whole answer, and LerInfo then shows the raw bytes instead.
template <std::size_t N>
const char* Nome(const NomeDoModelo (&tabela)[N], const QByteArray& resposta)
{
    for (const auto& m : tabela)
        if (resposta == BytesHex(m.resposta))
            return m.nome;
    return nullptr;
}
} // namespace

TKvEscCustomPos::TKvEscCustomPos(TKvPosPrinter& AOwner) : TKvEscPosEpson(AOwner)
{
    ModeloStr = QStringLiteral("EscCustomPos");
    Cmd.CorteTotal = BytesHex("1B 69");
    Cmd.CorteParcial = BytesHex("1B 6D");
    // The Epson constructor has already run, so what this printer lacks must be emptied again.
    // Italic and condensed still work without their own commands, because ComandoFonte puts them
    // in the print-mode byte.
    for (QByteArray TKvPosComandos::*vazio :
         {&TKvPosComandos::Beep, &TKvPosComandos::ImprimePagina, &TKvPosComandos::LigaModoPagina,
          &TKvPosComandos::DesligaModoPagina, &TKvPosComandos::LigaItalico, &TKvPosComandos::DesligaItalico,
          &TKvPosComandos::LigaCondensado, &TKvPosComandos::DesligaCondensado})
        (Cmd.*vazio).clear();
    for (const char* tag : {"</beep>", "<mp>", "</mp>", "</mp_imprimir>", "<mp_direcao>", "<mp_esquerda>", "<mp_topo>",
                            "<mp_largura>", "<mp_altura>", "<mp_espaco>", "</mp_configurar>"})
        TagsNaoSuportadas << tag;
    TagsNaoSuportadas.removeAll("<i>");
    TagsNaoSuportadas.removeAll("</i>");
}

// ESC ! sets all its attributes at once, so the byte is rebuilt from the whole current font plus
// the one change. With bold on, switching italic on gives 0x08 | 0x40 = 0x48, sent as 1B 21 48;
// sending 0x40 alone would drop the bold.
QByteArray TKvEscCustomPos::ComandoFonte(TKvPosTipoFonte TipoFonte, bool Ligar)
{
    static const TKvPosFonte doModoDeImpressao{ftCondensado, ftExpandido, ftNegrito, ftSublinhado, ftItalico, ftAlturaDupla};
    if (!doModoDeImpressao.Contem(TipoFonte))
        return TKvEscPosEpson::ComandoFonte(TipoFonte, Ligar);
    const TKvPosFonte nova = PosPrinter().FonteStatus().Com(TipoFonte, Ligar);
    QByteArray r = ComandoModoDeImpressao(nova, {{ftCondensado, 0x01}, {ftNegrito, 0x08}, {ftAlturaDupla, 0x10},
                                                 {ftExpandido, 0x20}, {ftItalico, 0x40}, {ftSublinhado, 0x80}});
    // Inverted has no bit in the print-mode byte, so its command follows separately.
    if (nova.Contem(ftInvertido))
        r += Cmd.LigaInvertido;
    return r;
}

QByteArray TKvEscCustomPos::ComandoQrCode(const QByteArray& ACodigo)
{
    // Unlike in the Epson builder, type and error level go out as plain numbers, not as digit
    // characters, and a module width below 2 is raised to 2. The stored length counts the three
    // bytes 31 50 31 too: 100 bytes of data announce 103.
    const TKvConfigQRCode& qr = PosPrinter().ConfigQRCode();
    return BytesHex("1D 28 6B 03 00 31 41") + char(qr.Tipo() == 2 ? 0 : 1)
           + BytesHex("1D 28 6B 03 00 31 42") + char(qMax(2, qr.LarguraModulo()))
           + BytesHex("1D 28 6B 03 00 31 45") + char(qr.ErrorLevel())
           + BytesHex("1D 28 6B") + LE2(ACodigo.size() + 3) + BytesHex("31 50 31") + ACodigo
           + BytesHex("1D 28 6B 03 00 31 51 31");
}

QByteArray TKvEscCustomPos::ComandoConfiguraModoPagina()
{
    // Page mode is emptied in the constructor, so the inherited area and direction commands must
    // not be sent either.
    return {};
}

QString TKvEscCustomPos::LerInfo()
{
    Info.clear();
    auto pedir = [&](const char* comando, quint8 bytes) { return Pedir(BytesHex(comando), bytes); };
    AdicionarInfo(QStringLiteral("Fabricante"), QStringLiteral("CUSTOM"));
    AdicionarInfo(QStringLiteral("Firmware"), QString::fromLatin1(pedir("1D 49 03", 4)));
    QByteArray resposta = pedir("1D 49 01", 1);
    const char* nome = nullptr;
    // These answers stand for a group of models, and a second request tells them apart: 8E
    // followed by 02 29 gives "Q3X". As resposta is overwritten, an unknown model shows the bytes
    // of the last request made.
    if (resposta == BytesHex("8E") || resposta == BytesHex("FF")) {
        resposta = pedir("1D 49 FF", 2);
        nome = Nome(modelosK3Q3, resposta);
    } else if (resposta == "_" || resposta == "e") {
        resposta = pedir("1D 49 05", 1);
        nome = Nome(modelosKube, resposta);
    }
    AdicionarInfo(QStringLiteral("Modelo"), nome ? QString::fromLatin1(nome) : QString::fromLatin1(TraduzirBytes(resposta)));
    const QByteArray flags = pedir("1D 49 02", 1);
    // Without an answer the key is left out, which differs from reporting that there is no cutter.
    if (!flags.isEmpty())
        AdicionarInfoFlag(QStringLiteral("Guilhotina"), (quint8(flags.at(0)) & 0x02) != 0);
    return Info.join(QStringLiteral("\r\n"));
}

QByteArray TKvEscCustomPos::ComandoImprimirImagemRasterStr(const QByteArray& RasterStr, int AWidth, int AHeight)
{
    // Columns are used whatever KeyCode2 holds, whereas the Epson version would switch to the GS (
    // L graphics.
    return ComandoImprimirImagemColunas(*this, RasterStr, AWidth, AHeight, true);
}

QByteArray TKvEscCustomPos::ComandoGravarLogoRasterStr(const QByteArray&, int, int)
{
    throw EPosPrinterException(QStringLiteral("Comando GravarLogoRasterStr ainda não suportado na CustomPos"));
}

QByteArray TKvEscCustomPos::ComandoApagarLogo()
{
    throw EPosPrinterException(QStringLiteral("Comando ApagarLogo ainda não suportado na CustomPos"));
}

void TKvEscCustomPos::ConferirKeyCodes()
{
    // The inherited ComandoLogo calls this only when KeyCode2 is not zero, which this check
    // refuses, so only the legacy FS p form can be printed.
    ConferirKeyCodesLegado(PosPrinter().ConfigLogo(), QStringLiteral("Custom apenas aceitas KeyCode1=1, KeyCode2=0"));
}

} // namespace kalvo
