// The receipt printer's print pipeline, its direct commands, pictures and logo, and the
// page-mode layout.
#include "printing/posprinter/KvPosPrinter.h"

#include "base/Cp1252.h"
#include "printing/posprinter/KvPaginaDeCodigo.h"
#include "printing/posprinter/KvPosImagem.h"
#include "printing/posprinter/KvPosPrinterInterno.h"
#include "printing/posprinter/KvTextoLiteral.h"

#include <QFile>
#include <QScopeGuard>
#include <cmath>

namespace kalvo {

using posprinter::Esperar;

namespace {
// The first trouble that refuses a print, when VerificarImpressora is on.
struct Recusa {
    TKvPosTipoStatus status;
    const char* texto;
};

// The order decides which trouble is named when several are set at once: an open cover together
// with missing paper is reported as "com Tampa Aberta". Each text completes "Impressora " in the
// message.
const Recusa recusas[] = {
    {stTampaAberta, "com Tampa Aberta"}, {stSemPapel, "Sem Papel"}, {stOffLine, "Desligada"}, {stErro, "em Erro"},
};

// Side of a QR code by the length of its text (alphanumeric, level M): below the limit.
struct TamanhoQR {
    int limite;
    int modulos;
};

// The limits must stay in ascending order, because the lookup takes the first row whose limit is
// above the length. A length equal to a limit falls into the next row: 19 bytes give 21 modules,
// 20 bytes give 25.
const TamanhoQR tamanhosQR[] = {
    {20, 21},  {38, 25},  {61, 29},  {90, 33},  {122, 37}, {154, 41}, {178, 45}, {221, 49},
    {262, 53}, {311, 57}, {366, 61}, {419, 65}, {483, 69}, {528, 73}, {600, 77},
};

QByteArray SimNao(bool b)
{
    return b ? "SIM" : "NAO";
}

QString TagComValor(const QString& tag, int valor)
{
    // The closing tag reuses the name without its "<": "<mp_topo>" with 30 gives
    // "<mp_topo>30</mp_topo>".
    return tag + QString::number(valor) + QStringLiteral("</") + tag.mid(1);
}

// The font state, saved before a text is decoded and put back when decoding fails: none of
// that text reached the printer.
struct EstadoDaFonte {
    TKvPosFonte fonte;
    TKvPosTipoAlinhamento alinhamento;
    bool modoPagina;
    bool inicializada;
};
} // namespace

// Printing

void TKvPosPrinter::Imprimir(const QString& AString, bool PulaLinha, bool DecodificarTags, bool CodificarPagina, int Copias)
{
    const QByteArray pulo = d->dialeto->Cmd.PuloDeLinha;
    QString texto;
    {
        // the buffer belongs to this print, also when it is refused
        const auto esvaziar = qScopeGuard([this] { d->buffer.Clear(); });
        // With controlePorta on, an inactive component activates itself on demand; without it, the
        // print is refused.
        if (!d->ativo) {
            if (!d->controlePorta)
                throw EPosPrinterException(QStringLiteral("Não está Ativo"));
            Ativar();
        }
        // Only one attempt is made. A port that cannot be read answers stApenasEscrita, which is
        // not among the refusals, so such a printer still prints.
        if (d->verificarImpressora) {
            const TKvPosPrinterStatus status = LerStatusImpressora(1);
            for (const auto& r : recusas)
                if (status.Contem(r.status))
                    throw EPosPrinterException(QStringLiteral("Impressora ") + QString::fromUtf8(r.texto));
        }
        // Taken before the guard empties the buffer at the end of this block. The pending lines go
        // ahead of AString, and a failure further down does not bring them back.
        texto = d->buffer.Text(QString::fromLatin1(pulo));
    }
    texto += AString;

    GravarLog("Imprimir, Copias:" + QByteArray::number(Copias) + ", DecodificarTags:" + SimNao(DecodificarTags)
                  + ", TraduzirTags:" + SimNao(d->processador.TraduzirTags),
              false, true);
    GravarLog(ParaCp1252(texto), true, true);

    QByteArray bytes = CodificarPagina ? CodificarPaginaDeCodigo(texto, d->paginaDeCodigo) : TextoComoBytes(texto);
    // every line end (CR LF, CR or LF) becomes the dialect's
    bytes.replace("\r\n", "\n");
    // CR LF pairs were folded first; replacing lone CRs before them would turn one CR LF into two
    // line ends.
    bytes.replace('\r', '\n');
    if (pulo != "\n")
        bytes.replace("\n", pulo);
    if (PulaLinha)
        bytes += pulo;

    if (DecodificarTags) {
        bytes = Decodificar(bytes);
    } else {
        bytes = RestaurarLiterais(bytes);
    }
    // The text is decoded once and the same bytes go out for each copy. With zero copies nothing
    // is sent, although the tags have already been decoded. With controlePorta on, the port is
    // opened and closed again for each copy.
    for (int i = 0; i < Copias; ++i)
        EnviarStringDevice(bytes);
}

// The dialect's two hooks receive the bytes by reference and may rewrite them, one before the tags
// are translated and one after. The second hook is skipped when the translation raises.
QByteArray TKvPosPrinter::Decodificar(QByteArray bytes)
{
    d->dialeto->AntesDecodificar(bytes);
    const EstadoDaFonte antes{d->fonteStatus, d->alinhamento, d->modoPagina, d->inicializada};
    try {
        bytes = d->processador.DecodificarTagsFormatacao(bytes);
    } catch (...) {
        d->fonteStatus = antes.fonte;
        d->alinhamento = antes.alinhamento;
        d->modoPagina = antes.modoPagina;
        d->inicializada = antes.inicializada;
        throw;
    }
    d->dialeto->DepoisDecodificar(bytes);
    return bytes;
}

QByteArray TKvPosPrinter::CodificarEDecodificar(const QString& AString)
{
    return Decodificar(CodificarPaginaDeCodigo(AString, d->paginaDeCodigo));
}

void TKvPosPrinter::ImprimirLinha(const QString& AString)
{
    Imprimir(AString, true, true, true, 1);
}

// Buffered text goes out first, so text and commands reach the printer in the order of the calls:
// lines buffered before CortarPapel are printed above the cut. The command itself is sent as it
// is, without tag decoding or code page conversion.
void TKvPosPrinter::ImprimirCmd(const QByteArray& AString)
{
    if (!d->buffer.Vazio())
        Imprimir();
    EnviarStringDevice(AString);
}

void TKvPosPrinter::EsvaziarBufferSeCheio()
{
    // A limit of zero or less turns the automatic flush off. The limit itself is still allowed:
    // with 10, the buffer is printed when it holds 11 lines.
    if (d->linhasBuffer <= 0 || d->buffer.Count() <= d->linhasBuffer)
        return;
    GravarLog(QStringLiteral("Esvaziando Buffer: %1 linhas").arg(d->buffer.Count()), false, true);
    Imprimir();
}

void TKvPosPrinter::EnviarStringDevice(QByteArray ABytes)
{
    // Returns before the port is touched, so a dialect without bytes for some command causes no
    // opening, initialisation or log entry.
    if (ABytes.isEmpty())
        return;
    TKvDevice& dev = *d->device;
    if (!dev.Ativo()) {
        GravarLog(QStringLiteral("Ativando a porta: ") + dev.Porta(), false, true);
        dev.Ativar();
    }
    // Runs also when the sending raises, so a port under controlePorta is not left open. It runs
    // after the last line of the method, so on ports other than serial its false wins over the
    // flag set there, and the next sending initialises the printer again.
    const auto fechar = qScopeGuard([&] {
        if (!d->controlePorta)
            return;
        GravarLog(QStringLiteral("Desativando a porta: ") + dev.Porta(), false, true);
        dev.Desativar();
        if (!dev.IsSerialPort())
            d->inicializada = false;
    });
    // counts as initialised only once the bytes are out
    bool inicializou = d->inicializada;
    // Three cases: a dialect without an initialisation command, or bytes that already carry it,
    // need no prefix; Cmd.Zera sent alone goes out bare and leaves the printer uninitialised;
    // anything else gets the command in front.
    if (!d->inicializada) {
        const QByteArray inicializa = d->dialeto->ComandoInicializa();
        if (inicializa.isEmpty() || ABytes.contains(inicializa)) {
            inicializou = true;
        } else if (ABytes != d->dialeto->Cmd.Zera) {
            GravarLog("EnviarStringDevice - Inicializando: " + inicializa, true, true);
            ABytes.prepend(inicializa);
            inicializou = true;
        }
    }
    bool tratado = false;
    // The handler sees the bytes with any initialisation already in front. When it sets tratado,
    // nothing is written to the device here, but the printer still counts as initialised.
    if (d->onEnviarStringDevice)
        d->onEnviarStringDevice(ABytes, tratado);
    if (tratado) {
        GravarLog("OnEnviarStringDevice(" + ABytes + ')', true, true);
    } else {
        GravarLog("EnviarStringDevice(" + ABytes + ')', true, true);
        dev.EnviaString(ABytes);
    }
    d->inicializada = inicializou;
}

// Direct commands

void TKvPosPrinter::Zerar()
{
    GravarLog(QStringLiteral("Zerar"), false, true);
    ImprimirCmd(d->dialeto->Cmd.Zera);
    // Cleared before Inicializar, which sends the initialisation again. Of the font state only
    // ftNormal can survive: {ftNormal, ftNegrito} becomes {ftNormal}, and {ftNegrito} alone
    // becomes empty.
    d->inicializada = false;
    d->fonteStatus = d->fonteStatus.Intersecao({ftNormal});
    Inicializar();
}

void TKvPosPrinter::Inicializar()
{
    GravarLog(QStringLiteral("Inicializar"), false, true);
    ImprimirCmd(d->dialeto->ComandoInicializa());
    // Needed for a dialect whose command is empty: EnviarStringDevice then returns early and
    // leaves the flag alone.
    d->inicializada = true;
}

// Unlike Zerar, this does not initialise at once: the next sending puts the command in front of
// its bytes. It also lets ftFonteB survive in the font state.
void TKvPosPrinter::Reset()
{
    GravarLog(QStringLiteral("Reset"), false, true);
    ImprimirCmd(d->dialeto->Cmd.Zera);
    d->inicializada = false;
    d->fonteStatus = d->fonteStatus.Intersecao({ftNormal, ftFonteB});
}

void TKvPosPrinter::PularLinhas(int NumLinhas)
{
    GravarLog(QStringLiteral("PularLinhas(%1)").arg(NumLinhas), false, true);
    // Zero stands for the configured linhasEntreCupons, not for no lines.
    ImprimirCmd(d->dialeto->ComandoPuloLinhas(NumLinhas == 0 ? d->linhasEntreCupons : NumLinhas));
}

void TKvPosPrinter::CortarPapel(bool Parcial)
{
    GravarLog(QStringLiteral("CortarPapel(%1)").arg(Parcial ? QStringLiteral("Parcial") : QStringLiteral("Total")), false, true);
    ImprimirCmd(Parcial ? d->dialeto->Cmd.CorteParcial : d->dialeto->Cmd.CorteTotal);
    // Blocks the calling thread for half a second, so nothing sent from it follows the cut sooner.
    Esperar(500);
}

void TKvPosPrinter::AbrirGaveta(int NumGaveta)
{
    GravarLog(QStringLiteral("AbrirGaveta"), false, true);
    ImprimirCmd(d->dialeto->ComandoGaveta(NumGaveta));
    Esperar(500);
}

void TKvPosPrinter::RetornarTags(QStringList& AStringList, bool IncluiAjuda) const
{
    d->processador.RetornarTags(AStringList, IncluiAjuda);
}

void TKvPosPrinter::ImprimirTags()
{
    GravarLog(QStringLiteral("ImprimirTags"), false, true);
    QStringList tags;
    RetornarTags(tags, true);
    // The list stands between the ignorar_tags pair so that the tag names come out as text instead
    // of being carried out; the cut follows the closing tag so that it still takes effect.
    d->buffer.Assign(QStringList{QStringLiteral("</zera><c><ignorar_tags>")} + tags
                     + QStringList{QStringLiteral("</ignorar_tags>"), QStringLiteral("</corte_total>")});
    Imprimir();
}

// Pictures and the logo

void TKvPosPrinter::ImprimirImagemStream(const QByteArray& ABMPStream)
{
    GravarLog(QStringLiteral("ImprimirImagemStream( %1 bytes )").arg(ABMPStream.size()), false, true);
    ImprimirCmd(d->dialeto->ComandoImprimirImagemStream(ABMPStream));
}

void TKvPosPrinter::ImprimirImagemArquivo(const QString& ArquivoBMP)
{
    // A missing or unsuitable file is only logged: no exception, and the buffer stays unprinted.
    // GravarLogoArquivo has no such check, so there a missing file raises from the dialect.
    if (!ValidaLogoBmp(ArquivoBMP)) {
        GravarLog(QStringLiteral("ImprimirImagemArquivo( %1 ) é inválido").arg(ArquivoBMP), false, true);
        return;
    }
    GravarLog(QStringLiteral("ImprimirImagemArquivo( %1 )").arg(ArquivoBMP), false, true);
    ImprimirCmd(d->dialeto->ComandoImprimirImagemArquivo(ArquivoBMP));
}

void TKvPosPrinter::ImprimirImagemRasterStr(const QByteArray& ARasterStr, int AWidth, int AHeight)
{
    GravarLog(QStringLiteral("ImprimirImagemRasterStr( %1 bytes, %2, %3 )").arg(ARasterStr.size()).arg(AWidth).arg(AHeight),
              false, true);
    ImprimirCmd(d->dialeto->ComandoImprimirImagemRasterStr(ARasterStr, AWidth, AHeight));
}

bool TKvPosPrinter::ValidaLogoBmp(const QString& APathLogo)
{
    const QString nome = APathLogo.trimmed();
    if (nome.isEmpty())
        return false;
    QFile f(nome);
    // In a BMP file the bits per pixel are the two bytes at offset 28, so the first 30 bytes are
    // enough and the picture itself is not read.
    return f.open(QIODevice::ReadOnly) && EhBmpMonocromatico(f.read(30));
}

void TKvPosPrinter::ConfigurarLogo(int AKC1, int AKC2, int AFatorX, int AFatorY)
{
    // A value outside 0..255 leaves the stored setting as it was, so a caller can change some
    // fields and keep the others. Accepted values stay in force for later calls.
    const auto guardar = [](quint8& campo, int valor) {
        if (valor >= 0 && valor <= 255)
            campo = quint8(valor);
    };
    guardar(d->configLogo.KeyCode1, AKC1);
    guardar(d->configLogo.KeyCode2, AKC2);
    guardar(d->configLogo.FatorX, AFatorX);
    guardar(d->configLogo.FatorY, AFatorY);
}

void TKvPosPrinter::ImprimirLogo(int AKC1, int AKC2, int AFatorX, int AFatorY)
{
    GravarLog(QStringLiteral("ImprimirLogo( %1, %2, %3, %4 )").arg(AKC1).arg(AKC2).arg(AFatorX).arg(AFatorY), false, true);
    // Must come before ComandoLogo, which takes no arguments: the key codes and factors reach the
    // dialect through the stored settings.
    ConfigurarLogo(AKC1, AKC2, AFatorX, AFatorY);
    ImprimirCmd(d->dialeto->ComandoLogo());
}

void TKvPosPrinter::GravarLogoStream(const QByteArray& ABMPStream, int AKC1, int AKC2)
{
    GravarLog(QStringLiteral("GravarLogoStream( %1 bytes, %2, %3 )").arg(ABMPStream.size()).arg(AKC1).arg(AKC2), false, true);
    ConfigurarLogo(AKC1, AKC2);
    ImprimirCmd(d->dialeto->ComandoGravarLogoStream(ABMPStream));
}

void TKvPosPrinter::GravarLogoArquivo(const QString& ArquivoBMP, int AKC1, int AKC2)
{
    GravarLog(QStringLiteral("GravarLogoArquivo( %1, %2, %3 )").arg(ArquivoBMP).arg(AKC1).arg(AKC2), false, true);
    ConfigurarLogo(AKC1, AKC2);
    ImprimirCmd(d->dialeto->ComandoGravarLogoArquivo(ArquivoBMP));
}

void TKvPosPrinter::ApagarLogo(int AKC1, int AKC2)
{
    GravarLog(QStringLiteral("ApagarLogo( %1, %2 )").arg(AKC1).arg(AKC2), false, true);
    ConfigurarLogo(AKC1, AKC2);
    ImprimirCmd(d->dialeto->ComandoApagarLogo());
}

// Page-mode layout

int TKvPosPrinter::CalcularAlturaTexto(int ALinhas) const
{
    // Spacing 0 means the printer's default and counts as 60 here. Each line takes the spacing
    // plus 2, so 10 lines at the default need 10 * 62 = 620.
    const int s = d->espacoEntreLinhas == 0 ? 60 : d->espacoEntreLinhas;
    return ALinhas * (s + 2);
}

int TKvPosPrinter::CalcularLinhasAltura(int AAltura) const
{
    const int s = d->espacoEntreLinhas == 0 ? 60 : d->espacoEntreLinhas;
    // The inverse of CalcularAlturaTexto, rounded to the nearest line: at the default spacing 620
    // gives 10, 155 (2.5 lines) gives 2 and 217 (3.5 lines) gives 4.
    return int(std::nearbyint(double(AAltura) / (s + 2))); // halves to even
}

int TKvPosPrinter::CalcularAlturaQRCodeAlfaNumM(const QByteArray& QRCodeData)
{
    // Measured in bytes. 100 bytes fall below 122, so the code has 37 modules and the height is
    // (37 + 10) * 8 = 376. From 600 bytes on no row fits and the call raises.
    for (const auto& t : tamanhosQR)
        if (QRCodeData.size() < t.limite)
            return (t.modulos + 10) * 8;
    throw EPosPrinterException(QStringLiteral("QRCode muito grande"));
}

QString TKvPosPrinter::ConfigurarRegiaoModoPagina(int AEsquerda, int ATopo, int AAltura, int ALargura,
                                                  TKvPosDirecao ADirecao) const
{
    // Only builds the text; nothing changes until it is printed with tag decoding. The direction
    // goes in as its ordinal, so dirTopoParaBaixo gives "<mp_direcao>1</mp_direcao>", and the line
    // spacing comes from the component, not from a parameter.
    return TagComValor(QStringLiteral("<mp_direcao>"), ADirecao) + TagComValor(QStringLiteral("<mp_esquerda>"), AEsquerda)
           + TagComValor(QStringLiteral("<mp_topo>"), ATopo) + TagComValor(QStringLiteral("<mp_altura>"), AAltura)
           + TagComValor(QStringLiteral("<mp_largura>"), ALargura)
           + TagComValor(QStringLiteral("<mp_espaco>"), d->espacoEntreLinhas) + QStringLiteral("</mp_configurar>");
}

} // namespace kalvo
