/*
 * Builds ESC/POS byte strings for text, codes, pictures, page mode and cheques, and reads the
 * printer's status, details and cheque line. The constructor fills the command record, which
 * derived dialects then edit; the builders take their settings from the owner when called and
 * return bytes without sending them. The free functions let dialects outside this class hierarchy
 * use the same commands. For logos and pictures KeyCode2 is the switch: zero picks the older
 * commands, other values the GS graphics commands.
 */
#include "printing/posprinter/KvEscPosEpson.h"

#include "printing/device/KvDevice.h"
#include "printing/posprinter/KvPosBytes.h"
#include "printing/posprinter/KvPosImagem.h"
#include "printing/posprinter/KvPosPrinter.h"

#include <QStringList>

namespace kalvo {

namespace {
// Barcode systems of GS k (function B) and the Code 128 code-set selector.
struct SistemaDeBarras {
    const char* tag;
    quint8 m;
    // Two bytes that open Code 128 data and name its code set; empty for the other systems.
    const char* seletor;
};

const SistemaDeBarras sistemas[] = {
    {"<upca>", 65, ""},      {"<upce>", 66, ""},      {"<ean13>", 67, ""},      {"<ean8>", 68, ""},
    {"<code39>", 69, ""},    {"<inter>", 70, ""},     {"<codabar>", 71, ""},    {"<code93>", 72, ""},
    {"<code128>", 73, "{B"}, {"<code128b>", 73, "{B"}, {"<code128a>", 73, "{A"}, {"<code128c>", 73, "{C"},
};

// Returns a pointer into the static table, or null for an unknown tag, in which case the callers
// hand the code back to be printed as text.
const SistemaDeBarras* Sistema(const QByteArray& tag)
{
    for (const auto& s : sistemas)
        if (tag == s.tag)
            return &s;
    return nullptr;
}

// Pairs of digits as bytes 00..99, a "0" in front of an odd count.
QByteArray ParesDeDigitos(const QByteArray& codigo)
{
    QByteArray digitos;
    // Anything but a digit is dropped, including a selector the caller may have put in front.
    for (const char c : codigo)
        if (c >= '0' && c <= '9')
            digitos.append(c);
    if (digitos.size() % 2 != 0)
        digitos.prepend('0');
    QByteArray r;
    // "12345" becomes "012345" and then the bytes 1, 23 and 45. The even count is what keeps at(i
    // + 1) inside the array.
    for (qsizetype i = 0; i < digitos.size(); i += 2)
        r.append(char((digitos.at(i) - '0') * 10 + (digitos.at(i + 1) - '0')));
    return r;
}

struct Barras {
    quint8 m = 0;
    QByteArray dados;
};

QByteArray MontarCodBarras(const Barras& b, const TKvECFConfigBarras& cfg)
{
    // Zero means the default, other values are limited: width 0 gives 2 and width 9 gives 4.
    // Height works the same way, with 50 as its default.
    const int w = cfg.LarguraLinha == 0 ? 2 : qBound(1, cfg.LarguraLinha, 4);
    const int h = cfg.Altura == 0 ? 50 : qBound(1, cfg.Altura, 255);
    const int p = cfg.MostrarCodigo ? 2 : 0;
    // Width, height and the position of the readable text are settings that must precede GS k. The
    // data length goes out as one byte, so b.dados may not exceed 255 bytes, which DadosDeBarras
    // ensures.
    return BytesHex("1D 77") + char(w) + BytesHex("1D 68") + char(h) + BytesHex("1D 48") + char(p) + BytesHex("1D 6B")
           + char(b.m) + char(b.dados.size()) + b.dados;
}

Barras DadosDeBarras(const SistemaDeBarras& s, const QByteArray& codigo)
{
    Barras b{s.m, codigo};
    // Packing comes before the selector, because ParesDeDigitos would strip the "{C" again.
    // "123456" ends as "{C" plus the bytes 12, 34 and 56, five in all.
    if (qstrcmp(s.tag, "<code128c>") == 0)
        b.dados = ParesDeDigitos(codigo);
    // Data that already begins with "{" keeps the caller's own selector. Packed pairs are at most
    // 99 and never equal "{", which is 123, so set C data is always given one.
    if (s.m == 73 && !b.dados.startsWith('{'))
        b.dados.prepend(s.seletor);
    // the length is one byte: with the selector in front, 253 bytes of data at most
    b.dados.truncate(255);
    return b;
}

// GS ( L and GS 8 L: the block counted from its first byte, in 2 bytes while it fits.
QByteArray ComandoGraficoGS(const QByteArray& bloco)
{
    // 65535 is the largest block a 2-byte length can express; a larger picture takes the form with
    // 4 bytes.
    if (bloco.size() <= 0xFFFF)
        return BytesHex("1D 28 4C") + LE2(bloco.size()) + bloco;
    return BytesHex("1D 38 4C") + LE4(bloco.size()) + bloco;
}

// Gives a digit character only for 0 to 9.
char Digito(int n)
{
    return char('0' + n);
}

// One DLE EOT request: the bits of its answer byte and the member each gives.
struct BitDeStatus {
    quint8 bits;
    bool quandoLimpo; // the member applies when these bits are clear, else when all are set
    TKvPosTipoStatus status;
};

struct PedidoDeStatus {
    const char* comando;
    // Marks requests that are sent only when the printer is known to handle cheques.
    bool soComCheque;
    std::initializer_list<BitDeStatus> bits;
};

const PedidoDeStatus pedidosDeStatus[] = {
    {"10 04 01", false, {{0x04, true, stGavetaAberta}, {0x08, false, stOffLine}, {0x20, false, stErro}, {0x40, false, stImprimindo}}},
    {"10 04 02", false, {{0x04, false, stTampaAberta}, {0x08, false, stImprimindo}, {0x20, false, stSemPapel}, {0x40, false, stErro}}},
    {"10 04 04", false, {{0x0C, false, stPoucoPapel}, {0x60, false, stSemPapel}}},
    {"10 04 05", true, {{0x04, true, stSlip}, {0x08, false, stAguardandoSlip}, {0x20, true, stTOF}, {0x40, true, stBOF}}},
    {"10 04 08 01", true, {{0x04, true, stMICR}, {0x08, false, stAguardandoSlip}, {0x20, true, stTOF}, {0x40, true, stBOF}}},
};

// GS I requests read up to a zero byte.
struct PedidoDeInfo {
    const char* comando;
    const char* nome;
};

const PedidoDeInfo pedidosDeInfo[] = {
    {"1D 49 42", "Fabricante"}, {"1D 49 41", "Firmware"}, {"1D 49 43", "Modelo"}, {"1D 49 44", "Serial"},
};
} // namespace

QByteArray ComandoModoDeImpressao(TKvPosFonte AFonte, std::initializer_list<TKvBitDeFonte> ABits)
{
    // Fonts missing from ABits add nothing. Bold 0x08 and underline 0x80 give 1B 21 88.
    quint8 n = 0;
    for (const auto& b : ABits)
        if (AFonte.Contem(b.fonte))
            n |= b.valor;
    return BytesHex("1B 21") + char(n);
}

QByteArray ComandoCodBarrasEscPos(const QByteArray& ATag, const QByteArray& ACodigo, const TKvECFConfigBarras& AConfig)
{
    const SistemaDeBarras* s = Sistema(ATag);
    if (!s)
        return ACodigo;
    return MontarCodBarras(DadosDeBarras(*s, ACodigo), AConfig);
}

QByteArray ComandoCodBarrasSemSeletor(const QByteArray& ATag, const QByteArray& ACodigo, const TKvECFConfigBarras& AConfig)
{
    const SistemaDeBarras* s = Sistema(ATag);
    if (!s)
        return ACodigo;
    if (s->m != 73)
        return MontarCodBarras(DadosDeBarras(*s, ACodigo), AConfig);
    // Built as plain Code 128 whatever the tag, so "<code128c>" digits stay text instead of being
    // packed in pairs. "ABC" becomes "{BABC", and removing two bytes leaves "ABC" with length 3.
    Barras b = DadosDeBarras(*Sistema("<code128>"), ACodigo);
    b.dados.remove(0, 2);
    return MontarCodBarras(b, AConfig);
}

QByteArray ComandoImprimirImagemColunas(TKvPosPrinterClass& ADialeto, const QByteArray& ARasterStr, int AWidth,
                                        int AHeight, bool PularLinha)
{
    const TKvRaster raster{ARasterStr, AWidth, AHeight};
    // The spacing is narrowed for the bands and put back to the owner's value at the end;
    // otherwise the text after the picture would keep 16.
    QByteArray r = ADialeto.ComandoEspacoEntreLinhas(16);
    // Each pass prints a band of 24 rows. A height of 50 gives bands at 0, 24 and 48, the last
    // with only two rows of picture.
    for (int topo = 0; topo < AHeight; topo += 24) {
        // The width counts columns, not bytes; in this 24-dot mode each column takes three bytes.
        r += BytesHex("1B 2A 21") + LE2(AWidth) + RasterParaColunas(raster, topo, 24);
        if (PularLinha)
            r += '\n';
    }
    return r + ADialeto.ComandoEspacoEntreLinhas(ADialeto.PosPrinter().EspacoEntreLinhas());
}

char LetraDoErrorLevel(int AErrorLevel)
{
    // Levels outside 0 to 3 use the nearest letter, so 5 gives "H".
    return "LMQH"[qBound(0, AErrorLevel, 3)];
}

int KeyCodeParaNumero(int AKeyCode)
{
    // Accepts the digit character as well as the number: 49, which is '1', and 1 both give 1.
    return AKeyCode >= '0' && AKeyCode <= '9' ? AKeyCode - '0' : AKeyCode;
}

int NumeroDosKeyCodes(quint8 AKeyCode1, quint8 AKeyCode2, int APadrao)
{
    // The codes are joined as characters, not added: 49 and 50 read as "12" give 12. Zero codes
    // are skipped, and an empty or non-numeric text gives APadrao.
    QString texto;
    for (const quint8 kc : {AKeyCode1, AKeyCode2})
        if (kc != 0)
            texto += QChar(kc);
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? n : APadrao;
}

QByteArray ComandoGravarLogoLegado(const QByteArray& ARasterStr, int AWidth, int AHeight, int ANumero)
{
    if (ANumero != 1)
        throw EPosPrinterException(
            QStringLiteral("KvPosPrinter gravando Logo em modo Legado (FS q), somente aceita a posição \"1\""));
    // The height is rounded up to whole bytes: 50 rows give 7 bytes per column, or 56 rows.
    const int c = (AHeight + 7) / 8;
    QByteArray dados = RasterParaColunas(TKvRaster{ARasterStr, AWidth, AHeight}, 0, c * 8);
    // For the size announced, the printer expects AWidth * c * 8 bytes. A shortfall is filled with
    // zeros, or it would take the commands that follow as picture data.
    dados.append(qsizetype(AWidth) * c * 8 - dados.size(), '\0');
    return BytesHex("1C 71 01") + LE2(AWidth) + LE2(c) + dados;
}

void ConferirKeyCodesLegado(const TKvConfigLogo& ALogo, const QString& AMensagem)
{
    // The message comes from the caller, so each dialect can word its own limit.
    if (ALogo.KeyCode1 != 1 || ALogo.KeyCode2 != 0)
        throw EPosPrinterException(AMensagem);
}

void ConferirFaixaKeyCode(int AKeyCode, const QString& ANome)
{
    if (AKeyCode < 32 || AKeyCode > 126)
        throw EPosPrinterException(ANome + QStringLiteral(" deve estar entre 32 a 126"));
}

TKvEscPosEpson::TKvEscPosEpson(TKvPosPrinter& AOwner) : TKvPosPrinterClass(AOwner)
{
    ModeloStr = QStringLiteral("EscPosEpson");
    Cmd.Zera = BytesHex("1B 40");
    Cmd.PuloDeLinha = BytesHex("0A");
    Cmd.PuloDePagina = BytesHex("0C");
    Cmd.EspacoEntreLinhasPadrao = BytesHex("1B 32");
    Cmd.EspacoEntreLinhas = BytesHex("1B 33");
    Cmd.FonteNormal = BytesHex("1B 21 00");
    Cmd.FonteA = BytesHex("1B 4D 00");
    Cmd.FonteB = BytesHex("1B 4D 01");
    Cmd.LigaNegrito = BytesHex("1B 45 01");
    Cmd.DesligaNegrito = BytesHex("1B 45 00");
    // Expanded and double height share the single GS ! byte, so either off command ends both.
    // ComandoFonte avoids this by sending the full print mode for these fonts.
    Cmd.LigaExpandido = BytesHex("1D 21 10");
    Cmd.DesligaExpandido = BytesHex("1D 21 00");
    Cmd.LigaAlturaDupla = BytesHex("1D 21 01");
    Cmd.DesligaAlturaDupla = BytesHex("1D 21 00");
    Cmd.LigaSublinhado = BytesHex("1B 2D 01");
    Cmd.DesligaSublinhado = BytesHex("1B 2D 00");
    Cmd.LigaInvertido = BytesHex("1D 42 01");
    Cmd.DesligaInvertido = BytesHex("1D 42 00");
    Cmd.LigaCondensado = BytesHex("0F");
    Cmd.DesligaCondensado = BytesHex("12");
    Cmd.AlinhadoEsquerda = BytesHex("1B 61 00");
    Cmd.AlinhadoCentro = BytesHex("1B 61 01");
    Cmd.AlinhadoDireita = BytesHex("1B 61 02");
    Cmd.CorteTotal = BytesHex("1D 56 00");
    Cmd.CorteParcial = BytesHex("1D 56 01");
    Cmd.Beep = BytesHex("1B 28 41 05 00 61 64 01 32 32");
    Cmd.LigaModoPagina = BytesHex("1B 4C");
    Cmd.DesligaModoPagina = BytesHex("1B 53");
    Cmd.ImprimePagina = BytesHex("1B 0C");
    // no italic here; an MSI barcode prints its digits as text
    TagsNaoSuportadas << "<msi>" << "<i>" << "</i>";
}

QByteArray TKvEscPosEpson::ComandoCodBarras(const QByteArray& ATag, const QByteArray& ACodigo)
{
    return ComandoCodBarrasEscPos(ATag, ACodigo, PosPrinter().ConfigBarras());
}

QByteArray TKvEscPosEpson::ComandoQrCode(const QByteArray& ACodigo)
{
    const TKvConfigQRCode& qr = PosPrinter().ConfigQRCode();
    // The order matters: type, module width and error level are set, then the content is stored,
    // and the last block prints what was stored. The stored length includes the bytes 31 50 30, so
    // 100 bytes of content announce 103.
    return BytesHex("1D 28 6B 04 00 31 41") + Digito(qr.Tipo()) + '\0'
           + BytesHex("1D 28 6B 03 00 31 43") + char(qr.LarguraModulo())
           + BytesHex("1D 28 6B 03 00 31 45") + Digito(qr.ErrorLevel())
           + BytesHex("1D 28 6B") + LE2(ACodigo.size() + 3) + BytesHex("31 50 30") + ACodigo
           + BytesHex("1D 28 6B 03 00 31 51 30");
}

QByteArray TKvEscPosEpson::ComandoPaginaCodigo(TKvPosPaginaCodigo APagCodigo)
{
    struct Tabela {
        TKvPosPaginaCodigo pagina;
        quint8 n;
    };
    static const Tabela tabela[] = {{pc437, 0}, {pc850, 2}, {pc852, 18}, {pc860, 3}, {pc1252, 16}};
    for (const auto& t : tabela)
        if (t.pagina == APagCodigo)
            return BytesHex("1B 74") + char(t.n);
    // A code page missing from the table sends nothing, so the printer stays on its current one.
    return {};
}

QByteArray TKvEscPosEpson::ComandoGaveta(int NumGaveta)
{
    const TKvConfigGaveta& g = PosPrinter().ConfigGaveta();
    // Drawer numbers from 2 up select the second output; all lower ones, including 0, select the
    // first.
    return BytesHex("1B 70") + char(NumGaveta >= 2 ? 1 : 0) + char(g.TempoON) + char(g.TempoOFF);
}

QByteArray TKvEscPosEpson::ComandoFonte(TKvPosTipoFonte TipoFonte, bool Ligar)
{
    static const TKvPosFonte doModoDeImpressao{ftCondensado, ftExpandido, ftNegrito, ftSublinhado, ftAlturaDupla};
    if (!doModoDeImpressao.Contem(TipoFonte))
        return TKvPosPrinterClass::ComandoFonte(TipoFonte, Ligar);
    // The print-mode byte replaces every attribute it covers, so it is computed from the whole
    // current font. With bold on, adding expanded gives 0x08 | 0x20 = 0x28.
    const TKvPosFonte nova = PosPrinter().FonteStatus().Com(TipoFonte, Ligar);
    QByteArray r = ComandoModoDeImpressao(
        nova, {{ftCondensado, 0x01}, {ftNegrito, 0x08}, {ftAlturaDupla, 0x10}, {ftExpandido, 0x20}, {ftSublinhado, 0x80}});
    // Inverted and italic have no bit in this mode byte, so they follow as separate commands.
    // Italic is empty in this class, but a derived dialect may fill it.
    if (nova.Contem(ftInvertido))
        r += Cmd.LigaInvertido;
    if (nova.Contem(ftItalico))
        r += Cmd.LigaItalico;
    return r;
}

QByteArray TKvEscPosEpson::ComandoConfiguraModoPagina()
{
    const TKvConfigModoPagina& mp = PosPrinter().ConfigModoPagina();
    static const quint8 direcoes[] = {0, 3, 2, 1}; // by TKvPosDirecao
    // Enum values 1 and 3 swap, sending 3 and 1, and a value out of range uses the nearest table
    // entry. The area follows as origin and size, two bytes each.
    return BytesHex("1B 54") + char(direcoes[qBound(0, int(mp.Direcao), 3)]) + ComandoEspacoEntreLinhas(mp.EspacoEntreLinhas)
           + BytesHex("1B 57") + LE2(mp.Esquerda) + LE2(mp.Topo) + LE2(mp.Largura) + LE2(mp.Altura);
}

QByteArray TKvEscPosEpson::ComandoPosicionaModoPagina(QPoint APoint)
{
    return BytesHex("1B 24") + LE2(APoint.x()) + BytesHex("1D 24") + LE2(APoint.y());
}

QByteArray TKvEscPosEpson::ComandoEsperaCheque(int SegundosEspera)
{
    // The wait is sent in tenths of a second in a single byte, which holds up to 25 seconds (250).
    return BytesHex("1B 3D 01 1B 66 00") + char(quint8(SegundosEspera * 10)) + BytesHex("1B 4A 00");
}

QByteArray TKvEscPosEpson::ComandoCarregaCheque(bool LerCMC7, int SegundosEspera)
{
    // When the CMC7 line is read first, the wait sent is 0 and SegundosEspera plays no part.
    const QByteArray espera = LerCMC7 ? ComandoLerCMC7(0) : ComandoEsperaCheque(SegundosEspera);
    return espera + BytesHex("1D 28 47 02 00 30 04 1D 28 47 02 00 54 01");
}

QByteArray TKvEscPosEpson::ComandoLerCMC7(int SegundosEspera)
{
    return ComandoEsperaCheque(SegundosEspera) + BytesHex("1C 28 66 08 00 00 FF 01 01 02 01 03 00 1C 61 30 01");
}

QByteArray TKvEscPosEpson::ComandoEjetarCheque()
{
    return BytesHex("10 05 03 18") + Cmd.DesligaModoPagina + BytesHex("1C 61 32") + Cmd.PuloDePagina;
}

QString TKvEscPosEpson::LeituraCheque()
{
    // Waits at least two seconds, even if the device's own timeout is shorter.
    const int espera = qMax(PosPrinter().Device().TimeOutMilissegundos(), 2000);
    const QByteArray resposta = PosPrinter().TxRx(BytesHex("1C 62"), 0, espera, true);
    // Length of the header before the text. For "_" and "7*" the byte after the mark is a status
    // byte; "=" already belongs to the text, so that answer is kept whole.
    int cabecalho = 0;
    if (resposta.startsWith('_'))
        cabecalho = 2;
    else if (resposta.startsWith("7*"))
        cabecalho = 3;
    else if (resposta.startsWith('='))
        cabecalho = 1;
    else
        return {};
    QString r;
    if (cabecalho == 1)
        r = QString::fromLatin1(resposta).trimmed();
    else if (resposta.size() >= cabecalho && (quint8(resposta.at(cabecalho - 1)) & 0x20) == 0)
        r = QString::fromLatin1(resposta.mid(cabecalho)).trimmed();
    if (r.isEmpty())
        return r;
    // Spaces go and the text starts at the first "=": "ab =12 34" becomes "=1234". Without a "="
    // all of it is returned.
    r.remove(u' ');
    const qsizetype igual = r.indexOf(u'=');
    return igual < 0 ? r : r.mid(igual);
}

void TKvEscPosEpson::LerStatus(TKvPosPrinterStatus& AStatus)
{
    TKvPosPrinter& p = PosPrinter();
    try {
        // Inside the try, so a connection that cannot be opened is also reported as stErroLeitura.
        p.Ativar();
        for (const auto& pedido : pedidosDeStatus) {
            if (pedido.soComCheque && p.TemCheque() <= 0)
                continue;
            const QByteArray resposta = p.TxRx(BytesHex(pedido.comando), 1, 0, false);
            // An unanswered request is skipped and the next is still sent, whereas an exception
            // ends the loop and keeps the members found so far.
            if (resposta.isEmpty())
                continue;
            const auto b = quint8(resposta.at(0));
            // All bits of an entry must agree. For the first request, 0x08 gives both stOffLine
            // and stGavetaAberta, since 0x04 is clear; for the third, 0x20 alone does not give
            // stSemPapel, which needs 0x60.
            for (const auto& bit : pedido.bits)
                if ((b & bit.bits) == (bit.quandoLimpo ? 0 : bit.bits))
                    AStatus.Incluir(bit.status);
        }
    } catch (const std::exception&) {
        AStatus.Incluir(stErroLeitura);
    }
}

QString TKvEscPosEpson::LerInfo()
{
    Info.clear();
    // one request that fails leaves its key out
    auto pedir = [&](const char* comando, quint8 bytes, bool terminador) { return Pedir(BytesHex(comando), bytes, terminador); };
    for (const auto& pedido : pedidosDeInfo) {
        QByteArray valor = pedir(pedido.comando, 0, true);
        // Only the serial number gets a second attempt, this time without waiting for the zero
        // byte.
        if (valor.isEmpty() && qstrcmp(pedido.nome, "Serial") == 0)
            valor = pedir(pedido.comando, 0, false);
        AdicionarInfo(QString::fromLatin1(pedido.nome), QString::fromLatin1(valor));
    }
    const QByteArray flags = pedir("1D 49 32", 1, false);
    if (!flags.isEmpty()) {
        const auto b = quint8(flags.at(0));
        AdicionarInfoFlag(QStringLiteral("Guilhotina"), (b & 0x02) != 0);
        AdicionarInfoFlag(QStringLiteral("Cheque"), (b & 0x08) != 0);
        AdicionarInfoFlag(QStringLiteral(" MICR"), (b & 0x08) != 0);
        AdicionarInfoFlag(QStringLiteral("Autenticacao"), (b & 0x40) != 0);
    }
    return Info.join(QStringLiteral("\r\n"));
}

QByteArray TKvEscPosEpson::ComandoImprimirImagemRasterStr(const QByteArray& RasterStr, int AWidth, int AHeight)
{
    if (PosPrinter().ConfigLogo().KeyCode2 == 0)
        return ComandoImprimirImagemColunas(*this, RasterStr, AWidth, AHeight, true);
    const QByteArray bloco = BytesHex("30 70 30 01 01 31") + LE2(AWidth) + LE2(AHeight) + RasterStr;
    // The block above only places the picture in the print buffer; this second command prints it.
    return ComandoGraficoGS(bloco) + BytesHex("1D 28 4C 02 00 30 32");
}

void TKvEscPosEpson::ConferirKeyCodes()
{
    const TKvConfigLogo& logo = PosPrinter().ConfigLogo();
    ConferirFaixaKeyCode(logo.KeyCode1, QStringLiteral("KeyCode1"));
    ConferirFaixaKeyCode(logo.KeyCode2, QStringLiteral("KeyCode2"));
}

QByteArray TKvEscPosEpson::ComandoLogo()
{
    const TKvConfigLogo& logo = PosPrinter().ConfigLogo();
    // Tested before ConferirKeyCodes, which would refuse a KeyCode2 of 0 as below 32.
    if (logo.KeyCode2 == 0) {
        // The old command can only double a side: 1 for width, 2 for height. Factors 2 and 3 give
        // m = 3, as does any pair above 1.
        const int m = (logo.FatorX > 1 ? 1 : 0) + (logo.FatorY > 1 ? 2 : 0);
        return BytesHex("1C 70") + char(KeyCodeParaNumero(logo.KeyCode1)) + char(m);
    }
    ConferirKeyCodes();
    return BytesHex("1D 28 4C 06 00 30 45") + char(logo.KeyCode1) + char(logo.KeyCode2) + char(logo.FatorX)
           + char(logo.FatorY);
}

QByteArray TKvEscPosEpson::ComandoGravarLogoRasterStr(const QByteArray& RasterStr, int AWidth, int AHeight)
{
    const TKvConfigLogo& logo = PosPrinter().ConfigLogo();
    if (logo.KeyCode2 == 0)
        return ComandoGravarLogoLegado(RasterStr, AWidth, AHeight, KeyCodeParaNumero(logo.KeyCode1));
    ConferirKeyCodes();
    const QByteArray bloco = BytesHex("30 43 30") + char(logo.KeyCode1) + char(logo.KeyCode2) + BytesHex("01")
                             + LE2(AWidth) + LE2(AHeight) + BytesHex("31") + RasterStr;
    // The length form is chosen here because a large picture can exceed the 2-byte count.
    return ComandoGraficoGS(bloco);
}

QByteArray TKvEscPosEpson::ComandoApagarLogo()
{
    const TKvConfigLogo& logo = PosPrinter().ConfigLogo();
    // The legacy form is erased by storing a blank 1 x 1 picture over the logo, so it accepts
    // position 1 only, like storing does.
    if (logo.KeyCode2 == 0)
        return ComandoGravarLogoLegado(QByteArray(1, '\0'), 1, 1, KeyCodeParaNumero(logo.KeyCode1));
    ConferirKeyCodes();
    return BytesHex("1D 28 4C 04 00 30 42") + char(logo.KeyCode1) + char(logo.KeyCode2);
}

} // namespace kalvo
