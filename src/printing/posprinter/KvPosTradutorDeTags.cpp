/*
 * Turns tags and the content of block tags into printer bytes, and keeps the printer object's
 * recorded state in step with them. For each tag the dialect (TKvPosPrinterClass) comes first: it
 * can declare the tag unsupported or translate it itself, and the constant tables here serve as
 * the fallback. Font and simple tags also update font, alignment, page mode or the initialised
 * flag, while settings blocks write into the printer's configuration. Later tags read those
 * settings, so the tags have to arrive in text order.
 */
#include "printing/posprinter/KvPosTradutorDeTags.h"

#include "printing/posprinter/KvPosPrinter.h"
#include "printing/posprinter/KvPosImagem.h"
#include "printing/posprinter/KvPosPrinterClass.h"

#include <QPoint>
#include <cstring>
#include <optional>

namespace kalvo {

namespace {
// Font tags: the first turns the font type on, the second off.
struct TagDeFonte {
    const char* liga;
    const char* desliga;
    TKvPosTipoFonte fonte;
};

// In the last row both names begin with "</": "</fb>" turns ftFonteB on and "</fa>" turns it off,
// so font A is simply the absence of font B. Translation and state update both search this table.
const TagDeFonte tagsDeFonte[] = {
    {"<e>", "</e>", ftExpandido},   {"<a>", "</a>", ftAlturaDupla}, {"<n>", "</n>", ftNegrito},
    {"<s>", "</s>", ftSublinhado},  {"<c>", "</c>", ftCondensado},  {"<i>", "</i>", ftItalico},
    {"<in>", "</in>", ftInvertido}, {"</fb>", "</fa>", ftFonteB},
};

// Feeds LinhasEntreCupons lines first, so that the blank paper belongs to the receipt being
// closed, and then appends the cut. With CortaPapel off the feed is still sent and just the cut is
// left out.
QByteArray Corte(TKvPosPrinter& p, bool parcial)
{
    TKvPosPrinterClass& d = p.PosPrinter();
    QByteArray r = d.ComandoPuloLinhas(p.LinhasEntreCupons());
    if (p.CortaPapel())
        r += parcial ? d.Cmd.CorteParcial : d.Cmd.CorteTotal;
    return r;
}

// What each of the other simple tags leaves in the component's state.
enum TEstado { eNenhum, eEsquerda, eCentro, eDireita, eModoPagina, eSemModoPagina, eFonteNormal, eZera, eReset };

struct TagSimples {
    const char* tag;
    // Filled from lambdas, which may capture nothing and must return a QByteArray by value to fit
    // this pointer. The printer comes in as the argument, so its settings are read at the moment
    // the tag is translated.
    QByteArray (*comando)(TKvPosPrinter&);
    TEstado estado;
};

// The ruled lines clamp Colunas at 0, so 48 columns give 48 dashes and a negative count gives an
// empty line. "</mp>" prints the page before it leaves page mode, so that what was composed in
// memory comes out first. "</zera>" appends the initialising command to the reset that "</reset>"
// sends alone, which is why the two carry different states.
const TagSimples tagsSimples[] = {
    {"</ae>", [](TKvPosPrinter& p) { return p.PosPrinter().Cmd.AlinhadoEsquerda; }, eEsquerda},
    {"</ce>", [](TKvPosPrinter& p) { return p.PosPrinter().Cmd.AlinhadoCentro; }, eCentro},
    {"</ad>", [](TKvPosPrinter& p) { return p.PosPrinter().Cmd.AlinhadoDireita; }, eDireita},
    {"</fn>", [](TKvPosPrinter& p) { return p.PosPrinter().Cmd.FonteNormal; }, eFonteNormal},
    {"</zera>", [](TKvPosPrinter& p) { return p.PosPrinter().Cmd.Zera + p.PosPrinter().ComandoInicializa(); }, eZera},
    {"</reset>", [](TKvPosPrinter& p) { return p.PosPrinter().Cmd.Zera; }, eReset},
    {"</linha_simples>", [](TKvPosPrinter& p) { return QByteArray(qMax(p.Colunas(), 0), '-'); }, eNenhum},
    {"</linha_dupla>", [](TKvPosPrinter& p) { return QByteArray(qMax(p.Colunas(), 0), '='); }, eNenhum},
    {"</pular_linhas>", [](TKvPosPrinter& p) { return p.PosPrinter().ComandoPuloLinhas(p.LinhasEntreCupons()); }, eNenhum},
    {"</corte_parcial>", [](TKvPosPrinter& p) { return Corte(p, true); }, eNenhum},
    {"</corte_total>", [](TKvPosPrinter& p) { return Corte(p, false); }, eNenhum},
    {"</corte>", [](TKvPosPrinter& p) { return Corte(p, p.TipoCorte() == ctParcial); }, eNenhum},
    {"</abre_gaveta>", [](TKvPosPrinter& p) { return p.PosPrinter().ComandoGaveta(1); }, eNenhum},
    {"</beep>", [](TKvPosPrinter& p) { return p.PosPrinter().Cmd.Beep; }, eNenhum},
    {"</logo>", [](TKvPosPrinter& p) { return p.ConfigLogo().IgnorarLogo ? QByteArray() : p.PosPrinter().ComandoLogo(); }, eNenhum},
    {"</lf>", [](TKvPosPrinter& p) { return p.PosPrinter().ComandoPuloLinhas(1); }, eNenhum},
    {"</cr>", [](TKvPosPrinter&) { return QByteArray(1, '\r'); }, eNenhum},
    {"<mp>", [](TKvPosPrinter& p) { return p.PosPrinter().Cmd.LigaModoPagina; }, eModoPagina},
    {"</mp>", [](TKvPosPrinter& p) { return p.PosPrinter().Cmd.ImprimePagina + p.PosPrinter().Cmd.DesligaModoPagina; }, eSemModoPagina},
    {"</mp_imprimir>", [](TKvPosPrinter& p) { return p.PosPrinter().Cmd.ImprimePagina; }, eNenhum},
    {"</mp_configurar>", [](TKvPosPrinter& p) { return p.PosPrinter().ComandoConfiguraModoPagina(); }, eNenhum},
};

const TagSimples* AcharSimples(const QByteArray& tag)
{
    for (const auto& t : tagsSimples)
        if (tag == t.tag)
            return &t;
    return nullptr;
}

// Whole numbers as the settings tags read them; nothing when the content is none.
std::optional<int> Numero(const QByteArray& conteudo)
{
    bool ok = false;
    // toInt fails on empty text, on trailing letters as in "2x" and on values beyond int, so none
    // of these turns into a 0 that would look like a real setting.
    const int n = conteudo.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Reads a yes/no setting as "true" or "false" in any letter case, or as a number where anything
// but 0 means yes. Other words give no value, and the settings tags then leave the option as it
// was.
std::optional<bool> Sinal(const QByteArray& conteudo)
{
    const QByteArray t = conteudo.trimmed().toLower();
    if (t == "true")
        return true;
    if (t == "false")
        return false;
    if (const auto n = Numero(t))
        return *n != 0;
    return std::nullopt;
}

template <class T>
void Guardar(T& campo, const QByteArray& conteudo)
{
    if (const auto n = Numero(conteudo))
        campo = T(*n);
}

// Byte settings keep their value when the number does not fit a byte.
void GuardarByte(quint8& campo, const QByteArray& conteudo)
{
    // The range is tested before the cast, because quint8(256) would wrap to 0 and be stored like
    // a valid setting.
    if (const auto n = Numero(conteudo); n && *n >= 0 && *n <= 255)
        campo = quint8(*n);
}

// The aligned blocks pad the decoded content, command bytes included, to the columns.
QByteArray Alinhar(const QByteArray& conteudo, int colunas, TKvPosTipoAlinhamento alinhamento)
{
    colunas = qMax(colunas, 0);
    if (conteudo.size() >= colunas)
        return conteudo.left(colunas);
    const qsizetype sobra = colunas - conteudo.size();
    // In 10 columns "Total" leaves 5 to fill: 5 blanks go in front for alDireita, none for
    // alEsquerda, and 5 / 2 = 2 for alCentro, which puts the remaining 3 behind.
    const qsizetype antes = alinhamento == alDireita ? sobra : alinhamento == alCentro ? sobra / 2 : 0;
    return QByteArray(antes, ' ') + conteudo + QByteArray(sobra - antes, ' ');
}

// Block tags: aligned blocks, commands with an argument, and the settings tags, which change
// the component's configuration and print nothing.
struct TagDeBloco {
    const char* tag;
    QByteArray (*traduzir)(TKvPosPrinter&, const QByteArray&);
};

// Splits at the first comma: "120,40" gives x 120 and y 40, and "120" alone gives y 0. A part that
// is not a number counts as 0, so the position command is requested in any case.
QByteArray PosicaoModoPagina(TKvPosPrinter& p, const QByteArray& c)
{
    const qsizetype virgula = c.indexOf(',');
    const int x = Numero(virgula < 0 ? c : c.left(virgula)).value_or(0);
    const int y = virgula < 0 ? 0 : Numero(c.mid(virgula + 1)).value_or(0);
    return p.PosPrinter().ComandoPosicionaModoPagina(QPoint(x, y));
}

// Unlike the other settings tags, this one writes even when the content is unreadable, which
// counts as 0. A number outside the two bounds sets dirEsquerdaParaDireita; the test comes before
// the cast so that no undefined direction is stored.
QByteArray Direcao(TKvPosPrinter& p, const QByteArray& c)
{
    const int n = Numero(c).value_or(0);
    p.ConfigModoPagina().Direcao = n >= dirEsquerdaParaDireita && n <= dirBaixoParaTopo ? TKvPosDirecao(n) : dirEsquerdaParaDireita;
    return {};
}

// Searched before the barcode names. A settings tag changes the printer object while the text is
// decoded from left to right, so it affects the tags after it and not those before, and the value
// stays set until something changes it. "<logo_imprimir>" is stored inverted: content 1 sets
// IgnorarLogo to false. "<abre_gaveta>" falls back to drawer 1 when its content is not a number.
const TagDeBloco tagsDeBloco[] = {
    {"<ae>", [](TKvPosPrinter& p, const QByteArray& c) { return Alinhar(c, p.Colunas(), alEsquerda); }},
    {"<ad>", [](TKvPosPrinter& p, const QByteArray& c) { return Alinhar(c, p.Colunas(), alDireita); }},
    {"<ce>", [](TKvPosPrinter& p, const QByteArray& c) { return Alinhar(c, p.Colunas(), alCentro); }},
    {"<abre_gaveta>", [](TKvPosPrinter& p, const QByteArray& c) { return p.PosPrinter().ComandoGaveta(Numero(c).value_or(1)); }},
    {"<qrcode>", [](TKvPosPrinter& p, const QByteArray& c) { return p.PosPrinter().ComandoQrCode(c); }},
    {"<bmp>", [](TKvPosPrinter& p, const QByteArray& c) { return ComandoImagemBmp(p, c); }},
    {"<mp_pos>", PosicaoModoPagina},
    {"<qrcode_tipo>", [](TKvPosPrinter& p, const QByteArray& c) { if (auto n = Numero(c)) p.ConfigQRCode().SetTipo(*n); return QByteArray(); }},
    {"<qrcode_largura>", [](TKvPosPrinter& p, const QByteArray& c) { if (auto n = Numero(c)) p.ConfigQRCode().SetLarguraModulo(*n); return QByteArray(); }},
    {"<qrcode_error>", [](TKvPosPrinter& p, const QByteArray& c) { if (auto n = Numero(c)) p.ConfigQRCode().SetErrorLevel(*n); return QByteArray(); }},
    {"<mp_direcao>", Direcao},
    {"<mp_esquerda>", [](TKvPosPrinter& p, const QByteArray& c) { Guardar(p.ConfigModoPagina().Esquerda, c); return QByteArray(); }},
    {"<mp_topo>", [](TKvPosPrinter& p, const QByteArray& c) { Guardar(p.ConfigModoPagina().Topo, c); return QByteArray(); }},
    {"<mp_largura>", [](TKvPosPrinter& p, const QByteArray& c) { Guardar(p.ConfigModoPagina().Largura, c); return QByteArray(); }},
    {"<mp_altura>", [](TKvPosPrinter& p, const QByteArray& c) { Guardar(p.ConfigModoPagina().Altura, c); return QByteArray(); }},
    {"<mp_espaco>", [](TKvPosPrinter& p, const QByteArray& c) { GuardarByte(p.ConfigModoPagina().EspacoEntreLinhas, c); return QByteArray(); }},
    {"<barra_mostrar>", [](TKvPosPrinter& p, const QByteArray& c) { if (auto s = Sinal(c)) p.ConfigBarras().MostrarCodigo = *s; return QByteArray(); }},
    {"<barra_largura>", [](TKvPosPrinter& p, const QByteArray& c) { Guardar(p.ConfigBarras().LarguraLinha, c); return QByteArray(); }},
    {"<barra_altura>", [](TKvPosPrinter& p, const QByteArray& c) { Guardar(p.ConfigBarras().Altura, c); return QByteArray(); }},
    {"<logo_imprimir>", [](TKvPosPrinter& p, const QByteArray& c) { if (auto s = Sinal(c)) p.ConfigLogo().IgnorarLogo = !*s; return QByteArray(); }},
    {"<logo_kc1>", [](TKvPosPrinter& p, const QByteArray& c) { GuardarByte(p.ConfigLogo().KeyCode1, c); return QByteArray(); }},
    {"<logo_kc2>", [](TKvPosPrinter& p, const QByteArray& c) { GuardarByte(p.ConfigLogo().KeyCode2, c); return QByteArray(); }},
    {"<logo_fatorx>", [](TKvPosPrinter& p, const QByteArray& c) { GuardarByte(p.ConfigLogo().FatorX, c); return QByteArray(); }},
    {"<logo_fatory>", [](TKvPosPrinter& p, const QByteArray& c) { GuardarByte(p.ConfigLogo().FatorY, c); return QByteArray(); }},
};

const char* const tagsDeCodBarras[] = {
    "<ean8>", "<ean13>", "<std>", "<inter>", "<code11>", "<code39>", "<code93>", "<code128>",
    "<upca>", "<upce>", "<codabar>", "<msi>", "<code128a>", "<code128b>", "<code128c>",
};

bool EhCodBarras(const QByteArray& tag)
{
    for (const char* t : tagsDeCodBarras)
        if (tag == t)
            return true;
    return false;
}

// How barcode data is prepared: which characters stay, the digit count, an even count.
enum TFiltro { fDigitos, fLista, fAscii };

struct AjusteDeCodBarras {
    const char* tag;
    TFiltro filtro;
    const char* permitidos; // fLista
    int digitos;            // padded with zeros on the left or cut; 0 for any count
    bool par;               // a "0" in front of an odd count
};

// The fixed counts leave out the check digit: 12 for the 13 of EAN-13, 7 for the 8 of EAN-8, 11
// for the 12 of UPC-A. "<code128>", "<code128a>" and "<code128b>" have no row, so their data
// passes unfiltered.
const AjusteDeCodBarras ajustesDeCodBarras[] = {
    {"<ean13>", fDigitos, nullptr, 12, false},
    {"<ean8>", fDigitos, nullptr, 7, false},
    {"<upca>", fDigitos, nullptr, 11, false},
    {"<upce>", fDigitos, nullptr, 0, false},
    {"<code128c>", fDigitos, nullptr, 0, false},
    {"<std>", fDigitos, nullptr, 0, false},
    {"<code11>", fDigitos, nullptr, 0, false},
    {"<msi>", fDigitos, nullptr, 0, false},
    {"<inter>", fDigitos, nullptr, 0, true},
    {"<code39>", fLista, " $%*+-./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, false},
    {"<code93>", fAscii, nullptr, 0, false},
    {"<codabar>", fLista, "$+-./0123456789:ABCDabcd", 0, false},
};

bool Fica(const AjusteDeCodBarras& a, char c)
{
    switch (a.filtro) {
    case fDigitos:
        return c >= '0' && c <= '9';
    case fLista:
        // strchr also matches the terminating zero of the list, so without the first test a zero
        // byte in the data would count as permitted.
        return c != '\0' && std::strchr(a.permitidos, c) != nullptr;
    case fAscii:
        break;
    }
    // Where char is signed, a byte from 128 up is negative and would pass the comparison without
    // the cast.
    return quint8(c) <= 127;
}

bool EhBase64(const QByteArray& t)
{
    if (t.isEmpty() || t.size() % 4 != 0)
        return false;
    qsizetype fim = t.size();
    for (int i = 0; i < 2 && fim > 0 && t.at(fim - 1) == '='; ++i)
        --fim;
    for (qsizetype i = 0; i < fim; ++i) {
        const char c = t.at(i);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'))
            return false;
    }
    return true;
}
} // namespace

// Filters first and sizes afterwards, so that separators do not count as digits. For "<ean13>",
// "789-123" becomes "789123" and is padded to "000000789123"; for "<ean8>", "12345670" is cut to
// "1234567"; for "<inter>", "123" becomes "0123".
QByteArray AjustarCodBarras(const QByteArray& ABarCode, const QByteArray& ABarCodeTag)
{
    QByteArray r = ABarCode;
    for (const auto& a : ajustesDeCodBarras) {
        if (ABarCodeTag != a.tag)
            continue;
        r.clear();
        for (const char c : ABarCode)
            if (Fica(a, c))
                r.append(c);
        if (a.digitos > 0)
            r = r.size() >= a.digitos ? r.left(a.digitos) : QByteArray(a.digitos - r.size(), '0') + r;
        if (a.par && r.size() % 2 != 0)
            r.prepend('0');
        break;
    }
    return r.left(255);
}

QByteArray ComandoImagemBmp(TKvPosPrinter& APosPrinter, const QByteArray& AConteudo)
{
    const QByteArray conteudo = AConteudo.trimmed();
    if (conteudo.isEmpty())
        return {};
    TKvPosPrinterClass& dialeto = APosPrinter.PosPrinter();
    const QByteArray inicio = conteudo.left(10);
    // This test has to precede the Base64 one, since "01010101" is valid Base64 too. It looks at
    // no more than the first ten bytes, and empty content has already returned; otherwise 0 == 0
    // would count as a picture.
    if (inicio.count('0') + inicio.count('1') == inicio.size()) {
        const TKvRaster r = AsciiArtParaRaster(conteudo);
        return r.Vazio() ? QByteArray() : dialeto.ComandoImprimirImagemRasterStr(r.Dados, r.Largura, r.Altura);
    }
    if (EhBase64(conteudo))
        return dialeto.ComandoImprimirImagemStream(QByteArray::fromBase64(conteudo));
    return dialeto.ComandoImprimirImagemArquivo(QString::fromLatin1(conteudo));
}

// Asks the dialect first and falls back to the tables. An unsupported tag returns early with an
// empty translation and leaves neither a state change nor a log entry.
void TKvPosTradutorDeTags::AoTraduzirTag(const QByteArray& ATag, QByteArray& TagTraduzida)
{
    TKvPosPrinterClass& dialeto = fPosPrinter.PosPrinter();
    TagTraduzida.clear();
    if (dialeto.TagsNaoSuportadas.contains(ATag))
        return;
    if (!dialeto.TraduzirTag(ATag, TagTraduzida))
        TagTraduzida = TraduzirSimples(ATag);
    // Runs also when the dialect translated the tag itself, so that the recorded font and
    // alignment still follow the tags.
    AtualizarEstadoFonte(ATag);
    fPosPrinter.GravarLog("TraduzirTag(" + ATag + ") -> " + TagTraduzida, true, true);
}

QByteArray TKvPosTradutorDeTags::TraduzirSimples(const QByteArray& ATag) const
{
    for (const auto& f : tagsDeFonte) {
        if (ATag == f.liga)
            return fPosPrinter.PosPrinter().ComandoFonte(f.fonte, true);
        if (ATag == f.desliga)
            return fPosPrinter.PosPrinter().ComandoFonte(f.fonte, false);
    }
    if (const TagSimples* t = AcharSimples(ATag))
        return t->comando(fPosPrinter);
    return {};
}

void TKvPosTradutorDeTags::AtualizarEstadoFonte(const QByteArray& ATag)
{
    TKvPosFonte fonte = fPosPrinter.FonteStatus();
    for (const auto& f : tagsDeFonte)
        if (ATag == f.liga || ATag == f.desliga) {
            fPosPrinter.SetFonteStatus(fonte.Com(f.fonte, ATag == f.liga));
            return;
        }
    const TagSimples* t = AcharSimples(ATag);
    switch (t ? t->estado : eNenhum) {
    case eEsquerda:
        fPosPrinter.SetAlinhamento(alEsquerda);
        break;
    case eCentro:
        fPosPrinter.SetAlinhamento(alCentro);
        break;
    case eDireita:
        fPosPrinter.SetAlinhamento(alDireita);
        break;
    case eModoPagina:
        fPosPrinter.SetModoPagina(true);
        break;
    case eSemModoPagina:
        fPosPrinter.SetModoPagina(false);
        break;
    case eFonteNormal:
        fPosPrinter.SetFonteStatus(fonte.Intersecao({ftNormal}));
        break;
    case eZera:
    case eReset:
        fPosPrinter.SetFonteStatus(fonte.Intersecao({ftNormal, ftFonteB}));
        // In the table only "</zera>" sends ComandoInicializa along with the reset, so after
        // "</reset>" the printer counts as not initialised. t cannot be null here, because a null
        // t takes the eNenhum case.
        fPosPrinter.SetInicializada(t->estado == eZera);
        break;
    case eNenhum:
        break;
    }
}

void TKvPosTradutorDeTags::AoTraduzirTagBloco(const QByteArray& ATag, const QByteArray& ConteudoBloco,
                                              QByteArray& BlocoTraduzido)
{
    TKvPosPrinterClass& dialeto = fPosPrinter.PosPrinter();
    // The content is the default result: a block the dialect does not support prints its text
    // without the effect, whereas an unsupported simple tag yields nothing.
    BlocoTraduzido = ConteudoBloco;
    if (dialeto.TagsNaoSuportadas.contains(ATag))
        return;
    if (dialeto.TraduzirTagBloco(ATag, ConteudoBloco, BlocoTraduzido))
        return;
    BlocoTraduzido = TraduzirBloco(ATag, ConteudoBloco);
    fPosPrinter.GravarLog("TraduzirTagBloco(" + ATag + ", " + ConteudoBloco + ") -> " + BlocoTraduzido, true, true);
}

// const covers the reference and not the printer behind it, so the settings tags can change the
// configuration from here. A name found in neither table keeps its content.
QByteArray TKvPosTradutorDeTags::TraduzirBloco(const QByteArray& ATag, const QByteArray& AConteudo) const
{
    for (const auto& t : tagsDeBloco)
        if (ATag == t.tag)
            return t.traduzir(fPosPrinter, AConteudo);
    if (EhCodBarras(ATag))
        return fPosPrinter.PosPrinter().ComandoCodBarras(ATag, AjustarCodBarras(AConteudo, ATag));
    return AConteudo;
}

void TKvPosTradutorDeTags::AoAdicionarBlocoResposta(const QByteArray& ConteudoBloco)
{
    fPosPrinter.PosPrinter().AdicionarBlocoResposta(ConteudoBloco);
}

} // namespace kalvo
