/*
 * Supplies the default behaviour of a printer dialect, which amounts to plain text: commands
 * without a general form come back as empty bytes until a dialect provides its own. The command
 * builders only return bytes, made from the strings in Cmd and the printer's settings, and leave
 * the sending to the caller. Pictures from a file or a stream are first turned into a raster and
 * then handed to the dialect's print or store command. Pedir and PedirStatus are the ones that
 * talk to the device, through the owning printer's TxRx, and AdicionarInfo gathers answers as
 * "name=value" entries in Info.
 */
#include "printing/posprinter/KvPosPrinterClass.h"

#include "printing/posprinter/KvPosImagem.h"
#include "printing/posprinter/KvPosPrinter.h"

#include <QFileInfo>
#include <QImage>

namespace kalvo {

namespace {
// The command strings of each font type, on and off.
struct ComandosDaFonte {
    TKvPosTipoFonte fonte;
    // Pointers to members rather than bytes: the table serves every dialect, and the strings are
    // looked up in its own Cmd at the time of the call.
    QByteArray TKvPosComandos::*liga;
    QByteArray TKvPosComandos::*desliga;
};

// Font B has no off command of its own; switching it off selects font A.
const ComandosDaFonte comandosDasFontes[] = {
    {ftCondensado, &TKvPosComandos::LigaCondensado, &TKvPosComandos::DesligaCondensado},
    {ftExpandido, &TKvPosComandos::LigaExpandido, &TKvPosComandos::DesligaExpandido},
    {ftNegrito, &TKvPosComandos::LigaNegrito, &TKvPosComandos::DesligaNegrito},
    {ftSublinhado, &TKvPosComandos::LigaSublinhado, &TKvPosComandos::DesligaSublinhado},
    {ftInvertido, &TKvPosComandos::LigaInvertido, &TKvPosComandos::DesligaInvertido},
    {ftItalico, &TKvPosComandos::LigaItalico, &TKvPosComandos::DesligaItalico},
    {ftFonteB, &TKvPosComandos::FonteB, &TKvPosComandos::FonteA},
    {ftAlturaDupla, &TKvPosComandos::LigaAlturaDupla, &TKvPosComandos::DesligaAlturaDupla},
};

// A blank name gives an empty raster, while a missing or unreadable file throws through to the
// caller.
TKvRaster RasterDoArquivo(const QString& arquivo)
{
    TKvRaster r;
    TKvPosPrinterClass::ArquivoImagemToRasterStr(arquivo, r.Largura, r.Altura, r.Dados);
    return r;
}

using TOperacaoDeRaster = QByteArray (TKvPosPrinterClass::*)(const QByteArray&, int, int);

// The print or store command of the dialect for a picture; nothing for an empty one.
QByteArray ComandoDoRaster(TKvPosPrinterClass& dialeto, const TKvRaster& r, TOperacaoDeRaster operacao)
{
    // Stops an empty picture here, so a dialect's raster command is not asked to handle zero width
    // or height.
    return r.Vazio() ? QByteArray() : (dialeto.*operacao)(r.Dados, r.Largura, r.Altura);
}
} // namespace

// Keeps a reference to the printer, which must outlive its use by the dialect.
TKvPosPrinterClass::TKvPosPrinterClass(TKvPosPrinter& AOwner) : fpPosPrinter(AOwner) {}

TKvPosPrinterClass::~TKvPosPrinterClass() = default;

void TKvPosPrinterClass::AntesDecodificar(QByteArray&) {}
void TKvPosPrinterClass::AdicionarBlocoResposta(const QByteArray&) {}
void TKvPosPrinterClass::DepoisDecodificar(QByteArray&) {}
// Translates nothing: false is returned and the output argument stays untouched.
bool TKvPosPrinterClass::TraduzirTag(const QByteArray&, QByteArray&) { return false; }
bool TKvPosPrinterClass::TraduzirTagBloco(const QByteArray&, const QByteArray&, QByteArray&) { return false; }
// With no barcode command the content itself is returned, so the code still appears as readable
// text. ComandoQrCode does the same.
QByteArray TKvPosPrinterClass::ComandoCodBarras(const QByteArray&, const QByteArray& ACodigo) { return ACodigo; }
QByteArray TKvPosPrinterClass::ComandoQrCode(const QByteArray& ACodigo) { return ACodigo; }

// Zero selects the default spacing; other values are appended to the command as one raw byte, so
// 30 adds the byte 0x1E, not the digits "30".
QByteArray TKvPosPrinterClass::ComandoEspacoEntreLinhas(quint8 Espacos)
{
    if (Espacos == 0)
        return Cmd.EspacoEntreLinhasPadrao;
    // Without this test the spacing byte would go out alone and the printer would take it as data.
    if (Cmd.EspacoEntreLinhas.isEmpty())
        return {};
    return Cmd.EspacoEntreLinhas + char(Espacos);
}

QByteArray TKvPosPrinterClass::ComandoPaginaCodigo(TKvPosPaginaCodigo) { return {}; }
QByteArray TKvPosPrinterClass::ComandoGaveta(int) { return {}; }

QByteArray TKvPosPrinterClass::ComandoInicializa()
{
    return ComandoEspacoEntreLinhas(fpPosPrinter.EspacoEntreLinhas()) + ComandoPaginaCodigo(fpPosPrinter.PaginaDeCodigo());
}

// Each skipped line is a space followed by the line feed, so 2 gives that pair twice. Zero or a
// negative count gives nothing.
QByteArray TKvPosPrinterClass::ComandoPuloLinhas(int NLinhas)
{
    QByteArray r;
    for (int i = 0; i < NLinhas; ++i)
        r += ' ' + Cmd.PuloDeLinha;
    return r;
}

// A font type that is not in the table gives an empty command, as does a string the dialect left
// empty.
QByteArray TKvPosPrinterClass::ComandoFonte(TKvPosTipoFonte TipoFonte, bool Ligar)
{
    for (const auto& c : comandosDasFontes)
        if (c.fonte == TipoFonte)
            return Cmd.*(Ligar ? c.liga : c.desliga);
    return {};
}

QByteArray TKvPosPrinterClass::ComandoConfiguraModoPagina() { return {}; }
QByteArray TKvPosPrinterClass::ComandoPosicionaModoPagina(QPoint) { return {}; }
QByteArray TKvPosPrinterClass::ComandoCarregaCheque(bool, int) { return {}; }
QByteArray TKvPosPrinterClass::ComandoEjetarCheque() { return {}; }
void TKvPosPrinterClass::Configurar() {}
// Adds no flags, so the caller's status stays as it was passed in.
void TKvPosPrinterClass::LerStatus(TKvPosPrinterStatus&) {}
QString TKvPosPrinterClass::LerInfo() { return {}; }
QByteArray TKvPosPrinterClass::ComandoLerCMC7(int) { return {}; }
QString TKvPosPrinterClass::LeituraCheque() { return {}; }
// While this and ComandoGravarLogoRasterStr return nothing, the file and stream functions below
// give empty bytes even for a good picture.
QByteArray TKvPosPrinterClass::ComandoImprimirImagemRasterStr(const QByteArray&, int, int) { return {}; }
QByteArray TKvPosPrinterClass::ComandoLogo() { return {}; }
QByteArray TKvPosPrinterClass::ComandoGravarLogoRasterStr(const QByteArray&, int, int) { return {}; }
QByteArray TKvPosPrinterClass::ComandoApagarLogo() { return {}; }

QByteArray TKvPosPrinterClass::ComandoImprimirImagemArquivo(const QString& ArquivoBMP)
{
    return ComandoDoRaster(*this, RasterDoArquivo(ArquivoBMP), &TKvPosPrinterClass::ComandoImprimirImagemRasterStr);
}

QByteArray TKvPosPrinterClass::ComandoGravarLogoArquivo(const QString& ArquivoBMP)
{
    return ComandoDoRaster(*this, RasterDoArquivo(ArquivoBMP), &TKvPosPrinterClass::ComandoGravarLogoRasterStr);
}

QByteArray TKvPosPrinterClass::ComandoImprimirImagemStream(const QByteArray& ABMPStream)
{
    return ComandoDoRaster(*this, BmpParaRaster(ABMPStream), &TKvPosPrinterClass::ComandoImprimirImagemRasterStr);
}

QByteArray TKvPosPrinterClass::ComandoGravarLogoStream(const QByteArray& ABMPStream)
{
    return ComandoDoRaster(*this, BmpParaRaster(ABMPStream), &TKvPosPrinterClass::ComandoGravarLogoRasterStr);
}

// The outputs are cleared first and filled only after the conversion, so an exception leaves them
// at zero size and empty. A blank name returns that empty result without an error.
void TKvPosPrinterClass::ArquivoImagemToRasterStr(const QString& ArquivoImagem, int& AWidth, int& AHeight,
                                                  QByteArray& ARasterStr)
{
    AWidth = 0;
    AHeight = 0;
    ARasterStr.clear();
    const QString nome = ArquivoImagem.trimmed();
    if (nome.isEmpty())
        return;
    // Also refuses a directory, and keeps "not found" apart from the "not an image" error below.
    if (!QFileInfo(nome).isFile())
        throw EPosPrinterException(QStringLiteral("Arquivo: %1 não encontrado").arg(nome));
    const QImage imagem(nome);
    if (imagem.isNull())
        throw EPosPrinterException(QStringLiteral("Arquivo: %1 não é uma imagem válida").arg(nome));
    const TKvRaster r = ImagemParaRaster(imagem);
    AWidth = r.Largura;
    AHeight = r.Altura;
    ARasterStr = r.Dados;
}

// Turns a failed exchange into an empty answer, so one unanswered question does not stop the
// others. The caller cannot tell a failure from a printer that sent nothing.
QByteArray TKvPosPrinterClass::Pedir(const QByteArray& ACmd, quint8 BytesToRead, bool WaitForTerminator)
{
    try {
        return fpPosPrinter.TxRx(ACmd, BytesToRead, 0, WaitForTerminator);
    } catch (const std::exception&) {
        return {};
    }
}

// Unlike Pedir it lets exceptions through and rejects short answers, so callers may index the
// first AMinimo bytes. With AMinimo 4, an answer of 3 bytes throws.
QByteArray TKvPosPrinterClass::PedirStatus(const QByteArray& ACmd, quint8 BytesToRead, int AMinimo)
{
    const QByteArray r = fpPosPrinter.TxRx(ACmd, BytesToRead, 0, false);
    if (r.size() < AMinimo)
        throw EPosPrinterException(QStringLiteral("Leitura Status, retorno inválido"));
    return r;
}

void TKvPosPrinterClass::AdicionarInfo(const QString& Nome, QString Valor)
{
    // Trimmed before the test so that a leading space cannot hide the mark. One mark is removed: "
    // _V1.02 " becomes "V1.02", and "_" alone becomes empty and is not stored.
    Valor = Valor.trimmed();
    if (Valor.startsWith(u':') || Valor.startsWith(u'_'))
        Valor.remove(0, 1);
    if (Valor.isEmpty())
        return;
    Info << Nome + u'=' + Valor;
}

// False is stored as "0", because AdicionarInfo would drop an empty value.
void TKvPosPrinterClass::AdicionarInfoFlag(const QString& Nome, bool Valor)
{
    AdicionarInfo(Nome, Valor ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace kalvo
