/*
 * Turns rows of a dataset or a query into a printable HTML page. Loading formats each row at once
 * into UTF-8 markup kept in the report, so columns and grouping have to be set before it; the page
 * around the rows is put together later, when the file or the string is asked for. NovaSecao sets
 * the current table aside and starts an empty one. Loading also opens the wait pop-up, which stays
 * up until Abrir, the destructor or a load that leaves the report without rows closes it. Company,
 * user, logo, transaction, pop-up and viewer come through the hooks in LigacoesRelatorioHtml.
 */
#include "shell/uRelatorioHtml.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "base/TextoBR.h"
#include "platform/db/ConjuntoDados.h"
#include "platform/db/Consulta.h"
#include "platform/db/Conexao.h"
#include "log/uLogOperacao.h"
#include "shell/ufrmStatus.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QSaveFile>
#include <QUrl>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Relatorio");
const QLatin1String FIM("\r\n"); // the page is saved with CR LF
const QString kSeparador = QStringLiteral(" &nbsp;|&nbsp; ");
// The function modo() in kScript holds the same A4 rule and puts it back after an 80 mm print, so
// a change here has to be made there too.
const QString kPaginaA4 = QStringLiteral("@page{size:A4;margin:12mm}");
// EnderecoDoLogo looks at bytes 0 to 2 once this limit is passed, so it must not go below 2.
constexpr int kLogoMinimo = 3;         // this many bytes or fewer: no picture
// 2 MiB of picture; as base64 it takes a third more, about 2.8 million characters inside the page.
constexpr int kLogoMaximo = 2097152;

// The class t80 on the body turns the tables into a roll layout: the column headings vanish, cells
// stack as blocks and each prints its data-l attribute as a label. Cells with neither data-l nor
// data-g are hidden there, and so are empty cells with data-l. Rows written by Carregar and
// LinhaDeTotal rely on these two attributes, so the style and the markup have to change together.
const char* const kEstilo =
    "*{box-sizing:border-box}"
    "body{font-family:'Segoe UI','Noto Sans',Arial,sans-serif;font-size:13px;color:#1c2833;padding:18px;margin:0}"
    "header{border-bottom:3px solid #2c3e50;padding-bottom:8px;margin-bottom:12px;overflow:hidden}"
    "h1{font-size:19px;color:#2c3e50;margin:4px 0}"
    "h2{font-size:14px;border-top:2px solid #e5e8ec;padding-top:8px;margin:16px 0 6px}"
    ".logo{float:right;max-height:64px;max-width:200px}"
    ".empresa{font-weight:600}"
    "header .sub{color:#5d6d7e}"
    ".meta{font-size:11px;color:#85929e}"
    "table{width:100%;border-collapse:collapse;margin-bottom:8px}"
    "th{background:#2c3e50;color:#fff;font-size:12px;padding:5px 6px;text-align:left}"
    "td{font-size:12px;padding:4px 6px;border-bottom:1px solid #e5e8ec}"
    "table:not(.comgrupo) tbody tr:nth-child(even){background:#f4f6f8}"
    "tr.grp td{background:#e8edf2;font-weight:bold;border-top:2px solid #2c3e50}"
    "tr.sub td{background:#f7f9fb;font-weight:bold}"
    "tfoot td{font-weight:bold;background:#eaeef2;border-top:2px solid #2c3e50}"
    ".dir{text-align:right}.cen{text-align:center}"
    ".infos{background:#f4f6f8;border-left:4px solid #2c3e50;padding:6px 10px;margin-bottom:12px}"
    ".resumo{width:270px;margin:12px 0 0 auto}"
    ".resumo div{display:flex;justify-content:space-between;padding:3px 6px}"
    ".resumo div.forte{font-size:15px;font-weight:bold;background:#eaeef2}"
    ".assin{margin:46px auto 0;width:65%;text-align:center}"
    ".assin .linha{border-top:1px solid #1c2833;margin-bottom:4px}"
    ".no-print{margin-bottom:10px}"
    ".no-print button{background:#2c3e50;color:#fff;border:0;border-radius:4px;padding:7px 14px;margin-right:6px;cursor:pointer;font-family:inherit;font-size:13px}"
    ".no-print button.b80{background:#5d6d7e}"
    ".no-print button.bzap{background:#128c7e}"
    ".loader{position:fixed;inset:0;background:#fff;z-index:99;display:flex;flex-direction:column;align-items:center;justify-content:center}"
    ".loader.off{display:none}"
    ".spin{width:46px;height:46px;border:4px solid #e5e8ec;border-top-color:#2c3e50;border-radius:50%;animation:gira .8s linear infinite}"
    "@keyframes gira{to{transform:rotate(360deg)}}"
    ".ltxt{margin-top:12px;font-size:14px;color:#2c3e50}.lsub{font-size:11px;color:#85929e}"
    "@media print{.no-print,.loader{display:none!important}body{padding:0}}"
    // thermal roll
    "body.t80{font-family:Verdana,'DejaVu Sans',sans-serif;font-size:12px;padding:2mm;-webkit-print-color-adjust:exact;print-color-adjust:exact}"
    "body.t80 *{color:#000!important;font-weight:600}"
    "body.t80 header{text-align:center;border-bottom:1px dashed #000}"
    "body.t80 .logo{display:none}"
    "body.t80 table,body.t80 thead,body.t80 tbody,body.t80 tfoot,body.t80 tr,body.t80 td{display:block;width:100%}"
    "body.t80 thead{display:none}"
    "body.t80 tr{border-bottom:1px dashed #000;padding:2px 0}"
    "body.t80 td{border:0;padding:0;text-align:left;background:none}"
    "body.t80 td[data-l]:before{content:attr(data-l) ': ';font-weight:bold}"
    "body.t80 td[data-l]:empty,body.t80 td:not([data-l]):not([data-g]){display:none}"
    "body.t80 tr.grp td{font-weight:bold;border-top:1px solid #000}"
    "body.t80 tfoot td{font-size:14px;border-top:2px solid #000}"
    "body.t80 .resumo,body.t80 .assin{width:100%}";

// Runs at the end of the body because it looks up the WhatsApp button straight away, and the
// element must already exist. With a host window the 80 mm button only posts "termica80"; without
// one it swaps the page rule and the body class, prints through the dialog and goes back to A4.
// The loader goes away on the load event, or after 8 seconds if that event is held up.
const char* const kScript =
    "function hospedeiro(){return window.kalvoHost||null;}"
    "var modoDoDialogo='a4';"
    "function modo(m){var pg=document.getElementById('pg');"
    "if(m==='80'){pg.textContent='@page{size:80mm auto;margin:2mm}';document.body.classList.add('t80');}"
    "else{pg.textContent='@page{size:A4;margin:12mm}';document.body.classList.remove('t80');}}"
    "function dialogo(m){modoDoDialogo=m;modo(m);window.print();modo('a4');}"
    "function imprimir(m){var h=hospedeiro();if(m==='80'&&h){h.postMessage('termica80');return;}dialogo(m);}"
    "function enviarZap(){var h=hospedeiro();if(h)h.postMessage('whatsapp');}"
    "if(hospedeiro()){document.getElementById('bzap').style.display='';}"
    "function tirarLoader(){var l=document.getElementById('carregando');if(l)l.classList.add('off');}"
    "if(document.readyState==='complete')tirarLoader();"
    "window.addEventListener('load',tirarLoader);"
    "setTimeout(tirarLoader,8000);";

// The text starts with a space so that it can be glued right behind a tag name or another
// attribute. Left needs no class, since the style already aligns cells that way.
QString ClasseDe(TAlinRel a)
{
    switch (a) {
    case raDireita: return QStringLiteral(" class=\"dir\"");
    case raCentro: return QStringLiteral(" class=\"cen\"");
    case raEsquerda: break;
    }
    return {};
}

// Text of a free-format cell, in the operator's formats.
QString TextoDoValor(const db::Valor& v)
{
    using T = db::Valor::Tipo;
    switch (v.tipo()) {
    case T::Nulo: return {};
    case T::Data: return FormatarData(SemDataZero(v.comoData()));
    case T::DataHora: return FormatarDataHora(SemDataZero(v.comoDataHora()));
    case T::Real: return FormatFloatBR(QString(), v.comoReal());
    case T::Decimal:
        // Scales are zero or negative: a column with two decimals has -2 and is passed on as 2.
        // With more places than Currency keeps, the value goes through double below.
        if (v.escala() >= -Currency::Casas && v.escala() <= 0)
            return FormatarNumero(v.comoMoeda(), -v.escala(), false);
        return FormatFloatBR(QString(), v.comoReal());
    default: return v.comoTexto();
    }
}

// Numbers exactly where the column is exact (NUMERIC, integers); text read as pt-BR or as
// machine text. nullopt when the value is not a number.
std::optional<Currency> ComoMoeda(const db::Valor& v)
{
    using T = db::Valor::Tipo;
    // A conversion that throws becomes "not a number", so one odd cell is left out of the totals
    // instead of stopping the whole report.
    try {
        switch (v.tipo()) {
        case T::Decimal: return v.comoMoeda();
        case T::Inteiro: return Currency::FromInt(v.comoInteiro());
        case T::Real: return Currency::FromDouble(v.comoReal());
        // True counts as 1, so totalling a logical column gives the number of true rows.
        case T::Logico: return Currency::FromInt(v.comoLogico() ? 1 : 0);
        case T::Texto: {
            const QString t = v.comoTexto().trimmed();
            if (auto c = Currency::TryFromString(t))
                return c;
            bool ok = false;
            const double d = t.toDouble(&ok);
            if (ok)
                return Currency::FromDouble(d);
            return std::nullopt;
        }
        default: return std::nullopt;
        }
    } catch (const Exception&) {
        return std::nullopt; // beyond the money range or not finite
    }
}

// Real, Decimal and Inteiro skip Currency here, so large values can still be shown although they
// would not fit the money range. Text and the remaining types go through ComoMoeda and share its
// limits.
std::optional<double> ComoReal(const db::Valor& v)
{
    using T = db::Valor::Tipo;
    switch (v.tipo()) {
    case T::Real: return v.comoReal();
    case T::Decimal: return v.comoReal();
    case T::Inteiro: return double(v.comoInteiro());
    default:
        if (auto c = ComoMoeda(v))
            return c->ToDouble();
        return std::nullopt;
    }
}

QString Numero(const QString& mascara, const db::Valor& v)
{
    // Exact columns keep their digits; doubles go through the 15-digit rule of the mask.
    if (v.tipo() == db::Valor::Tipo::Decimal && v.escala() >= -Currency::Casas)
        return FormatFloatBR(mascara, v.comoMoeda());
    // A Decimal with more places than Currency keeps also comes this way.
    if (auto d = ComoReal(v))
        return FormatFloatBR(mascara, *d);
    // Text that is no number is shown as it stands, escaped because the result goes straight into
    // the markup.
    return TRelatorioHtml::Escapar(v.comoTexto().trimmed());
}

// Gives cell content ready for the page, already escaped; callers must not escape it again. A null
// pointer (the field is not in the source) and a null value both give an empty cell, and an
// unknown format name falls through to free text.
QString Formatar(const db::Valor* v, const QString& formato)
{
    if (!v || v->nulo())
        return {};
    if (formato == u"moeda")
        return Numero(QStringLiteral(",0.00"), *v);
    if (formato == u"qtd")
        return Numero(QStringLiteral(",0.###"), *v);
    if (formato == u"inteiro")
        return Numero(QStringLiteral("0"), *v);
    // The value is taken as a percentage already: 12.5 is shown as twelve and a half percent, not
    // multiplied by 100. An empty text gets no lone percent sign.
    if (formato == u"perc") {
        const QString t = Numero(QStringLiteral(",0.00"), *v);
        return t.isEmpty() ? t : t + u'%';
    }
    if (formato == u"data") {
        using T = db::Valor::Tipo;
        // Date columns are formatted directly and lose their time part; any other type is read as
        // text by LerData first.
        if (v->tipo() == T::Data || v->tipo() == T::DataHora)
            return FormatarData(SemDataZero(v->comoData()));
        return FormatarData(LerData(v->comoTexto().trimmed()));
    }
    return TRelatorioHtml::Escapar(TextoDoValor(*v).trimmed());
}

// Decides both whether groups get subtotal rows and whether the table gets a footer.
bool AlgumTotal(const QList<TColRel>& cols)
{
    for (const auto& c : cols)
        if (c.Totalizar)
            return true;
    return false;
}

// Subtotal and total rows share one shape.
void LinhaDeTotal(QString& saida, const QList<TColRel>& cols, bool total)
{
    // The label goes into the first column that is not totalled. With Produto, Qtd and Valor, and
    // only Valor totalled, the cells are "Subtotal", an empty one and the sum. When every column
    // is totalled, no cell shows it on A4.
    const QString rotulo = total ? QStringLiteral("TOTAL") : QStringLiteral("Subtotal");
    saida += total ? QStringLiteral("<tr>") : QStringLiteral("<tr class=\"sub\">");
    bool rotulado = false;
    for (const auto& c : cols) {
        if (c.Totalizar) {
            // On the roll there are no headings, so data-l carries both the label and the column
            // title, such as "TOTAL Valor". The sum has two decimals whatever the column's
            // Formato.
            saida += QStringLiteral("<td class=\"dir\" data-l=\"") + rotulo + u' '
                     + TRelatorioHtml::EscaparAtributo(c.Titulo) + QStringLiteral("\">")
                     + FormatFloatBR(QStringLiteral(",0.00"), total ? c.Total : c.SubTotal)
                     + QStringLiteral("</td>");
        } else if (!rotulado) {
            rotulado = true;
            saida += QStringLiteral("<td>") + rotulo + QStringLiteral("</td>");
        } else {
            // The empty cell keeps later sums under their own headings on A4; lacking data-l, it
            // disappears on the roll.
            saida += QStringLiteral("<td></td>");
        }
    }
    saida += QStringLiteral("</tr>");
    saida += FIM;
}

// The same row for the UTF-8 buffer of rows; the QString form serves the footer, which is written
// with the page's small pieces.
void LinhaDeTotal(QByteArray& saida, const QList<TColRel>& cols, bool total)
{
    QString linha;
    LinhaDeTotal(linha, cols, total);
    saida += linha.toUtf8();
}

} // namespace

// Rows of a dataset or of a query, read by column index.
class TRelatorioHtml::Fonte {
public:
    virtual ~Fonte() = default;
    virtual int Linhas() const = 0;
    virtual int Indice(const QString& campo) const = 0; // -1 when absent
    // Must refer to a value stored in the source, not to a temporary: Carregar keeps its address
    // while it writes the cell.
    virtual const db::Valor& Valor(int linha, int coluna) const = 0;
};

namespace {

// Holds a reference only, so the dataset must outlive it. A closed dataset acts as one with no
// rows and no fields, which gives an empty report and not an error.
class FonteConjunto final : public TRelatorioHtml::Fonte {
public:
    explicit FonteConjunto(const db::ConjuntoDados& d) : d_(d) {}
    int Linhas() const override { return d_.ativo() ? d_.quantidade() : 0; }
    int Indice(const QString& campo) const override
    {
        if (campo.trimmed().isEmpty() || !d_.ativo())
            return -1;
        auto* c = d_.acharCampo(campo.trimmed());
        return c ? c->indice() : -1;
    }
    const db::Valor& Valor(int l, int c) const override { return d_.valorEm(l, c); }

private:
    const db::ConjuntoDados& d_;
};

// Built over a query that has already run, and valid only as long as that query lives.
class FonteConsulta final : public TRelatorioHtml::Fonte {
public:
    explicit FonteConsulta(const db::Consulta& q) : q_(q) {}
    int Linhas() const override { return q_.quantidadeDeLinhas(); }
    int Indice(const QString& campo) const override
    {
        return campo.trimmed().isEmpty() ? -1 : q_.indiceDoCampo(campo.trimmed());
    }
    // The column has to come from a successful Indice; -1 would turn into a huge index in this
    // cast, so Carregar tests for it first.
    const db::Valor& Valor(int l, int c) const override { return q_.linha(l)[size_t(c)]; }

private:
    const db::Consulta& q_;
};

} // namespace

// One shared set, made on the first call and returned by reference, so binding a hook here changes
// it for every report.
TLigacoesRelatorioHtml& LigacoesRelatorioHtml()
{
    static TLigacoesRelatorioHtml ligacoes;
    return ligacoes;
}

TRelatorioHtml::TRelatorioHtml(const QString& titulo, const QString& subtitulo)
    : FTitulo(titulo), FSubtitulo(subtitulo)
{
}

TRelatorioHtml::~TRelatorioHtml()
{
    // An exception leaving a destructor would end the program, so a failure while closing the
    // pop-up is dropped.
    try {
        FecharEspera();
    } catch (...) {
    }
}

// Works in one pass, so the ampersands it writes are not escaped again; calling it twice on the
// same text would escape them. Quotes are left alone, so inside an attribute use EscaparAtributo.
QString TRelatorioHtml::Escapar(const QString& texto)
{
    QString r;
    r.reserve(texto.size() + 8);
    for (QChar c : texto) {
        switch (c.unicode()) {
        case '&': r += QLatin1String("&amp;"); break;
        case '<': r += QLatin1String("&lt;"); break;
        case '>': r += QLatin1String("&gt;"); break;
        default: r += c;
        }
    }
    return r;
}

// Quotes are replaced after Escapar; the other way round, the ampersand of the quote's own entity
// would be escaped too. Single quotes stay, so the attribute must be enclosed in double quotes.
QString TRelatorioHtml::EscaparAtributo(const QString& texto)
{
    QString r = Escapar(texto);
    r.replace(u'"', QLatin1String("&quot;"));
    return r;
}

// Accented letters count as others: "Relatório de Vendas" gives "Relat_rio_de_Vendas" followed
// directly by the time stamp. A title with no plain letter or digit leaves just the stamp.
QString TRelatorioHtml::NomeDoArquivo(const QString& titulo, const QDateTime& quando)
{
    QString nome;
    bool trocou = false;
    for (QChar c : titulo) {
        const char16_t u = c.unicode();
        const bool ok = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        if (ok) {
            nome += c;
            trocou = false;
        } else if (!trocou && !nome.isEmpty()) {
            nome += u'_';
            trocou = true;
        }
    }
    return nome + quando.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".html");
}

// The type is told from the first bytes of the data. A refused logo gives an empty text, and
// EscreverPagina then leaves the picture out.
QString TRelatorioHtml::EnderecoDoLogo(const QByteArray& b)
{
    if (b.size() <= kLogoMinimo || b.size() > kLogoMaximo) {
        LogAviso(kArea, QStringLiteral("logo fora do cabecalho"),
                 QStringLiteral("tamanho %1 bytes").arg(b.size()));
        return {};
    }
    QString tipo;
    // Compared as unsigned, because where char is signed a byte such as 0x89 would be negative and
    // match nothing.
    const auto u = [&](int i) { return quint8(b[i]); };
    if (u(0) == 0x89 && b[1] == 'P' && b[2] == 'N')
        tipo = QStringLiteral("image/png");
    else if (u(0) == 0xFF && u(1) == 0xD8)
        tipo = QStringLiteral("image/jpeg");
    else if (b[0] == 'B' && b[1] == 'M')
        tipo = QStringLiteral("image/bmp");
    else if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F')
        tipo = QStringLiteral("image/gif");
    else {
        LogAviso(kArea, QStringLiteral("logo fora do cabecalho"), QStringLiteral("formato desconhecido"));
        return {};
    }
    return QStringLiteral("data:") + tipo + QStringLiteral(";base64,") + QString::fromLatin1(b.toBase64());
}

// Columns have to be added before loading: one added afterwards would get a heading but no cells
// in the rows already written.
void TRelatorioHtml::AddColuna(const QString& titulo, const QString& campo, TAlinRel alin,
                               const QString& formato, bool totalizar)
{
    TColRel c;
    c.Titulo = titulo;
    c.Campo = campo;
    c.Alin = alin;
    // Formatar compares the format names exactly and in lower case, so they are normalised here.
    c.Formato = formato.trimmed().toLower();
    c.Totalizar = totalizar;
    FCols.append(c);
}

void TRelatorioHtml::AddInfo(const QString& texto) { FInfos.append(texto); }

// The summary belongs to the whole report, not to a section: NovaSecao leaves it alone and it is
// written after the last table.
void TRelatorioHtml::AddResumo(const QString& rotulo, double valor, bool destaque)
{
    FResumo.append({rotulo, valor, destaque});
}

void TRelatorioHtml::AddResumo(const QString& rotulo, Currency valor, bool destaque)
{
    FResumo.append({rotulo, valor.ToDouble(), destaque});
}

// A group is a run of neighbouring rows with the same value, so the rows should come sorted by
// this field; a value that returns later starts another group. It holds for the current section
// only.
void TRelatorioHtml::DefinirGrupo(const QString& campo) { FCampoGrupo = campo.trimmed(); }

// These fields form the heading line of each group, taken from the group's first row.
void TRelatorioHtml::AddGrupoColuna(const QString& titulo, const QString& campo, TAlinRel alin,
                                    const QString& formato)
{
    TColRel c;
    c.Titulo = titulo;
    c.Campo = campo;
    c.Alin = alin;
    c.Formato = formato.trimmed().toLower();
    FColsGrupo.append(c);
}

// The totals live inside the columns, so they go with the saved section and its footer stays
// right. The new section starts with no columns and no group, which must be defined again. The row
// and group counters are not reset: they count over the whole report.
void TRelatorioHtml::NovaSecao(const QString& titulo)
{
    TSecaoRel s;
    s.Titulo = FTituloSecao;
    s.Cols = FCols;
    s.Linhas = FLinhas;
    s.ComGrupo = FComGrupo;
    FSecoes.append(std::move(s));
    FTituloSecao = titulo;
    FCols.clear();
    FLinhas.clear();
    FCampoGrupo.clear();
    FColsGrupo.clear();
    FComGrupo = false;
}

QDateTime TRelatorioHtml::Agora() const
{
    const auto& l = LigacoesRelatorioHtml();
    return l.Agora ? l.Agora() : QDateTime::currentDateTime();
}

void TRelatorioHtml::MostrarEspera()
{
    // Loading several sections and then calling Abrir shows one pop-up, not one per call.
    if (FEspera)
        return;
    // Set before anything is shown, so that FecharEspera still runs from the destructor if showing
    // fails halfway.
    FEspera = true;
    const QString texto = QStringLiteral("Montando ") + FTitulo;
    // A bound hook comes first. The shell's own window needs a QApplication, so under a plain
    // QCoreApplication nothing is shown.
    if (const auto& f = LigacoesRelatorioHtml().MostrarEspera)
        f(texto);
    else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        FJanelaEspera = std::make_unique<TfrmStatus>();
        FJanelaEspera->ShowStatus(texto, 0, false);
    }
}

void TRelatorioHtml::FecharEspera()
{
    if (!FEspera)
        return;
    // Cleared before closing, so a second call, such as the destructor's, does nothing even if
    // this one throws.
    FEspera = false;
    // The report's own window exists only when no hook showed the pop-up, so it tells which of the
    // two ways to close.
    if (FJanelaEspera) {
        FJanelaEspera->CloseStatus();
        FJanelaEspera.reset();
    } else if (const auto& f = LigacoesRelatorioHtml().FecharEspera)
        f();
}

// The rows become markup during the call, so the report no longer needs the dataset afterwards.
void TRelatorioHtml::CarregarDataset(const db::ConjuntoDados& dados) { Carregar(FonteConjunto(dados)); }

void TRelatorioHtml::ExecutarSQL(const QString& sql, const QVariantList& parametros)
{
    const auto& l = LigacoesRelatorioHtml();
    // Asked for on every run, so the report keeps no pointer to the transaction between calls.
    db::Transacao* tr = l.Transacao ? l.Transacao() : nullptr;
    if (!tr)
        throw Exception(QStringLiteral("O relatório \"%1\" não tem conexão com o banco de dados.").arg(FTitulo));

    db::Consulta q(*tr, sql);
    // Positional values: one per distinct name in order of appearance, one per "?".
    const QStringList marcas = q.nomesDosParametros();
    QStringList distintos;
    QList<int> posicaoDaMarca;
    // Maps each marker in the text to the value it takes. Markers a, b, a give the names a and b
    // and the positions 0, 1, 0, so two values are expected. A "?" has an empty name and gets a
    // place of its own each time.
    for (const QString& n : marcas) {
        int i = n.isEmpty() ? -1 : int(distintos.indexOf(n));
        if (i < 0) {
            distintos.append(n.isEmpty() ? QString() : n);
            i = int(distintos.size()) - 1;
        }
        posicaoDaMarca.append(i);
    }
    // Checked before binding, because the loop below uses these positions as indexes into
    // parametros.
    if (parametros.size() != distintos.size())
        throw Exception(QStringLiteral("O relatório \"%1\" pede %2 parâmetro(s) e recebeu %3.")
                            .arg(FTitulo).arg(distintos.size()).arg(parametros.size()));
    for (int m = 0; m < posicaoDaMarca.size(); ++m)
        q.param(m, parametros[posicaoDaMarca[m]]);
    q.executar();
    // The source refers to the local query, which is enough since Carregar has finished with the
    // rows when it returns.
    Carregar(FonteConsulta(q));
}

// Appends to the current section: loading twice without NovaSecao puts both sets of rows in one
// table and adds up their totals. Each load starts its own first group.
void TRelatorioHtml::Carregar(const Fonte& fonte)
{
    MostrarEspera();

    const int nCols = int(FCols.size());
    // Fields are looked up once, in the order of FCols. A field the source lacks stays as -1 and
    // gives empty cells, which keeps the other columns in place.
    QList<int> indices;
    for (const auto& c : FCols)
        indices.append(fonte.Indice(c.Campo));
    QList<int> indicesGrupo;
    for (const auto& c : FColsGrupo)
        indicesGrupo.append(fonte.Indice(c.Campo));
    // If the source does not have the group field, the rows are written without groups.
    const int iGrupo = FCampoGrupo.isEmpty() ? -1 : fonte.Indice(FCampoGrupo);
    const bool agrupar = iGrupo >= 0;
    const bool comTotais = AlgumTotal(FCols);

    // The column titles as attributes, once.
    QList<QString> abertura;
    for (const auto& c : FCols)
        abertura.append(QStringLiteral("<td data-l=\"") + EscaparAtributo(c.Titulo) + u'"' + ClasseDe(c.Alin) + u'>');

    const int n = fonte.Linhas();
    QString chaveAnterior;
    int gruposAqui = 0;
    // One row at a time as text, kept as UTF-8.
    QString linha;
    for (int l = 0; l < n; ++l) {
        // Emptied and not recreated, so the rows reuse the same memory.
        linha.truncate(0);
        if (agrupar) {
            const QString chave = fonte.Valor(l, iGrupo).comoTexto();
            // The test for the first row is needed because chaveAnterior starts empty: a first key
            // that is empty too would otherwise get no heading.
            if (l == 0 || chave != chaveAnterior) {
                // Closes the previous group. Its subtotal goes straight to FLinhas while the new
                // heading waits in linha, so it lands first, and it must come before the subtotals
                // are cleared below. Keys 10, 10, 11 give heading, two rows, subtotal, heading,
                // row and, after the loop, the last subtotal.
                if (l > 0 && comTotais)
                    LinhaDeTotal(FLinhas, FCols, false);
                QStringList partes;
                for (int g = 0; g < FColsGrupo.size(); ++g) {
                    const int ig = indicesGrupo[g];
                    const QString valor = Formatar(ig >= 0 ? &fonte.Valor(l, ig) : nullptr, FColsGrupo[g].Formato);
                    // An empty value takes its title with it, so the heading shows no label
                    // without content.
                    if (valor.trimmed().isEmpty())
                        continue;
                    const QString& t = FColsGrupo[g].Titulo;
                    // The value comes escaped from Formatar; only the title still needs it.
                    partes.append(t.isEmpty() ? valor : Escapar(t) + QStringLiteral(": ") + valor);
                }
                // The colspan covers all data columns, and data-g keeps the cell visible on the
                // roll, where it has no label.
                linha += QStringLiteral("<tr class=\"grp\"><td data-g=\"1\" colspan=\"") + QString::number(nCols)
                         + QStringLiteral("\">") + partes.join(QStringLiteral("   |   ")) + QStringLiteral("</td></tr>");
                linha += FIM;
                ++FQtdGrupos;
                ++gruposAqui;
                for (auto& c : FCols)
                    c.SubTotal = Currency();
                chaveAnterior = chave;
            }
        }
        linha += QLatin1String("<tr>");
        for (int c = 0; c < nCols; ++c) {
            const int ic = indices[c];
            const db::Valor* v = ic >= 0 ? &fonte.Valor(l, ic) : nullptr;
            linha += abertura[c];
            linha += Formatar(v, FCols[c].Formato);
            linha += QLatin1String("</td>");
            // The sum takes the source value, not the formatted text. Missing, null and
            // non-numeric cells add nothing, though text is still shown.
            if (FCols[c].Totalizar && v && !v->nulo()) {
                if (auto m = ComoMoeda(*v)) {
                    FCols[c].Total += *m;
                    FCols[c].SubTotal += *m;
                }
            }
        }
        linha += QLatin1String("</tr>");
        linha += FIM;
        // A first row of 200 bytes in a load of 1000 rows reserves 220,000 bytes beyond what is
        // already there, the extra tenth covering longer rows. In a grouped load the first row
        // includes its heading, which makes the estimate larger.
        const QByteArray bytes = linha.toUtf8();
        // The first row tells the size of the rest: one allocation instead of many.
        if (l == 0 && n > 1)
            FLinhas.reserve(FLinhas.size() + bytes.size() * qsizetype(n) * 11 / 10);
        FLinhas += bytes;
        ++FQtdLinhas;
    }
    if (agrupar) {
        FComGrupo = true;
        // The loop closes a group only when the next one starts, so the last is closed here; with
        // no rows there is no group and no subtotal.
        if (gruposAqui > 0 && comTotais)
            LinhaDeTotal(FLinhas, FCols, false);
    }
    // Counts every section so far. A report still without rows drops the pop-up now, so a caller
    // that stops here does not leave it up; otherwise it stays for Abrir.
    if (FQtdLinhas == 0)
        FecharEspera();
}

// Holds the whole page in memory, for a moment both as bytes and as text; GerarArquivo sends the
// pieces straight to the file instead.
QString TRelatorioHtml::MontarPagina()
{
    QByteArray r;
    EscreverPagina([&r](QByteArrayView v) { r += v; });
    return QString::fromUtf8(r);
}

// Reads the report without changing it, so it can run more than once. Each piece is valid only
// during the call to saida, so the receiver has to write or copy it at once.
void TRelatorioHtml::EscreverPagina(const std::function<void(QByteArrayView)>& saida)
{
    const auto& lig = LigacoesRelatorioHtml();

    QString razao, cnpj;
    // Without the hook, or when it gives nothing, both texts stay empty and the header line is
    // still written.
    if (lig.Empresa) {
        if (auto e = lig.Empresa()) {
            razao = e->first.trimmed();
            cnpj = e->second.trimmed();
        }
    }
    QString usuario;
    if (lig.Usuario) {
        const QString u = lig.Usuario();
        if (!u.trimmed().isEmpty())
            usuario = QStringLiteral(" por ") + Escapar(u);
    }
    QString logo;
    if (ComLogo && lig.Logo) {
        // A logo that cannot be read is logged and left out; the report itself goes on.
        try {
            if (auto b = lig.Logo())
                logo = EnderecoDoLogo(*b);
        } catch (const std::exception& e) {
            LogErro(kArea, QStringLiteral("logo do cabecalho"), QString::fromUtf8(e.what()));
            logo.clear();
        }
    }

    // Escaped once for its three uses: the page title, the loader and the heading.
    const QString titulo = Escapar(FTitulo);
    // Small pieces gather here; the rows, which can be tens of megabytes, go out in slices.
    QString p;
    const auto descarregar = [&] {
        if (!p.isEmpty()) {
            saida(p.toUtf8());
            p.truncate(0);
        }
    };
    // Pending small pieces go out first; otherwise the rows would land ahead of their own table
    // heading.
    const auto despejar = [&](const QByteArray& grande) {
        descarregar();
        saida(grande);
    };

    p += QStringLiteral("<!DOCTYPE html><html lang=\"pt-BR\"><head>") + FIM;
    p += QStringLiteral("<meta charset=\"utf-8\">") + FIM;
    p += QStringLiteral("<title>") + titulo + QStringLiteral("</title>") + FIM;
    p += QStringLiteral("<style>") + QLatin1String(kEstilo) + QStringLiteral("</style>") + FIM;
    // The id is what modo() in the script looks for when it changes the paper size.
    p += QStringLiteral("<style id=\"pg\">") + kPaginaA4 + QStringLiteral("</style>") + FIM;
    p += QStringLiteral("</head><body>") + FIM;

    const QString registros = QString::number(FQtdLinhas) + QStringLiteral(" registro(s)");
    p += QStringLiteral("<div id=\"carregando\" class=\"loader\"><div class=\"spin\"></div><div class=\"ltxt\">Montando ")
         + titulo + QStringLiteral("...</div><div class=\"lsub\">") + registros + QStringLiteral("</div></div>") + FIM;

    // The WhatsApp button starts hidden and the script shows it only when a host window is there
    // to take the message. The no-print class keeps the whole bar off the paper.
    p += QStringLiteral("<div class=\"no-print\">"
                        "<button onclick=\"imprimir('a4')\">Imprimir A4</button>"
                        "<button class=\"b80\" onclick=\"imprimir('80')\">Imprimir 80mm (t&eacute;rmica)</button>"
                        "<button id=\"bzap\" class=\"bzap\" style=\"display:none\" onclick=\"enviarZap()\">Enviar WhatsApp</button>"
                        "</div>") + FIM;

    p += QStringLiteral("<header>") + FIM;
    if (!logo.isEmpty())
        p += QStringLiteral("<img class=\"logo\" alt=\"\" src=\"") + logo + QStringLiteral("\">") + FIM;
    p += QStringLiteral("<div class=\"empresa\">") + Escapar(razao) + kSeparador + QStringLiteral("CNPJ: ") + Escapar(cnpj);
    if (!ContatoEmpresa.trimmed().isEmpty())
        p += kSeparador + Escapar(ContatoEmpresa);
    p += QStringLiteral("</div>") + FIM;
    p += QStringLiteral("<h1>") + titulo + QStringLiteral("</h1>") + FIM;
    if (!FSubtitulo.isEmpty())
        p += QStringLiteral("<div class=\"sub\">") + Escapar(FSubtitulo) + QStringLiteral("</div>") + FIM;
    p += QStringLiteral("<div class=\"meta\">Emitido em ") + Agora().toString(QStringLiteral("dd/MM/yyyy HH:mm")) + usuario
         + kSeparador;
    // With groups, each one counts as a document and each row as an item: 3 groups over 12 rows
    // read "3 documento(s), 12 item(ns)".
    if (FQtdGrupos > 0)
        p += QString::number(FQtdGrupos) + QStringLiteral(" documento(s), ") + QString::number(FQtdLinhas)
             + QStringLiteral(" item(ns)");
    else
        p += registros;
    p += QStringLiteral("</div>") + FIM;
    p += QStringLiteral("</header>") + FIM;

    if (!FInfos.isEmpty()) {
        p += QStringLiteral("<div class=\"infos\">") + FIM;
        for (const auto& i : FInfos)
            p += QStringLiteral("<div>") + Escapar(i) + QStringLiteral("</div>") + FIM;
        p += QStringLiteral("</div>") + FIM;
    }

    const auto tabela = [&](const QString& tituloSecao, const QList<TColRel>& cols, const QByteArray& linhas, bool grupo) {
        // A section without columns writes nothing, not even its title. This drops the empty first
        // section when NovaSecao is called before any column is added.
        if (cols.isEmpty())
            return;
        if (!tituloSecao.isEmpty())
            p += QStringLiteral("<h2>") + Escapar(tituloSecao) + QStringLiteral("</h2>") + FIM;
        // The comgrupo class turns off the striping, which would count heading and subtotal rows
        // and fall unevenly.
        p += grupo ? QStringLiteral("<table class=\"comgrupo\">") : QStringLiteral("<table>");
        p += FIM;
        p += QStringLiteral("<thead><tr>");
        for (const auto& c : cols)
            p += QStringLiteral("<th") + ClasseDe(c.Alin) + u'>' + Escapar(c.Titulo) + QStringLiteral("</th>");
        p += QStringLiteral("</tr></thead>") + FIM;
        p += QStringLiteral("<tbody>") + FIM;
        despejar(linhas);
        p += QStringLiteral("</tbody>") + FIM;
        if (AlgumTotal(cols)) {
            p += QStringLiteral("<tfoot>");
            LinhaDeTotal(p, cols, true);
            p += QStringLiteral("</tfoot>") + FIM;
        }
        p += QStringLiteral("</table>") + FIM;
    };
    // Saved sections in the order they were closed, then the current one, which NovaSecao has not
    // stored yet.
    for (const auto& s : FSecoes)
        tabela(s.Titulo, s.Cols, s.Linhas, s.ComGrupo);
    tabela(FTituloSecao, FCols, FLinhas, FComGrupo);

    if (!FResumo.isEmpty()) {
        p += QStringLiteral("<div class=\"resumo\">") + FIM;
        for (const auto& r : FResumo)
            p += (r.Destaque ? QStringLiteral("<div class=\"forte\">") : QStringLiteral("<div>")) + QStringLiteral("<span>")
                 + Escapar(r.Rotulo) + QStringLiteral("</span><span>") + FormatFloatBR(QStringLiteral(",0.00"), r.Valor)
                 + QStringLiteral("</span></div>") + FIM;
        p += QStringLiteral("</div>") + FIM;
    }
    if (!RotuloAssinatura.isEmpty())
        p += QStringLiteral("<div class=\"assin\"><div class=\"linha\"></div>") + Escapar(RotuloAssinatura)
             + QStringLiteral("</div>") + FIM;

    p += QStringLiteral("<script>") + QLatin1String(kScript) + QStringLiteral("</script>") + FIM;
    p += QStringLiteral("</body></html>") + FIM;
    // Everything since the last table is still waiting in p; without this the page would end
    // there.
    descarregar();
}

QString TRelatorioHtml::GerarArquivo()
{
    // The folder is joined by plain text, so PastaDoPrograma has to end in a separator.
    const QString pasta = PastaDoPrograma() + QStringLiteral("Relatorio/html/");
    if (!QDir().mkpath(pasta))
        throw Exception(QStringLiteral("Não foi possível criar a pasta dos relatórios (%1).").arg(pasta));
    const QString arquivo = pasta + NomeDoArquivo(FTitulo, Agora());
    // Written through a temporary file: a failure leaves no half page behind.
    QSaveFile f(arquivo);
    bool ok = f.open(QIODevice::WriteOnly) && f.write("\xEF\xBB\xBF", 3) == 3;
    if (ok) {
        EscreverPagina([&](QByteArrayView v) {
            // After a failed write the remaining pieces are skipped, and the error is raised once
            // the page is through.
            if (ok)
                ok = f.write(v.data(), v.size()) == v.size();
        });
    }
    // The report appears under its final name only when commit succeeds.
    if (!ok || !f.commit()) {
        // Taken before cancelWriting, so that it describes the write or commit that failed.
        const QString motivo = f.errorString();
        f.cancelWriting();
        throw Exception(QStringLiteral("Não foi possível gravar o relatório %1: %2").arg(arquivo, motivo));
    }
    return arquivo;
}

// aoTermica80 is passed on to the viewer, for the 80 mm button of the page.
void TRelatorioHtml::Abrir(std::function<void()> aoTermica80)
{
    // Does nothing when loading has left the pop-up open.
    MostrarEspera();
    QString arquivo;
    try {
        arquivo = GerarArquivo();
    } catch (...) {
        // Closed before the error goes on, so the pop-up is not left up while the caller handles
        // it.
        FecharEspera();
        throw;
    }
    // The viewer is modal, so the pop-up has to go before it opens and not after it returns.
    FecharEspera();
    if (const auto& exibir = LigacoesRelatorioHtml().Exibir) {
        exibir(arquivo, FTitulo, std::move(aoTermica80));
        return;
    }
    // No viewer bound: the default browser, as the viewer itself does when it cannot run.
    LogAviso(QStringLiteral("WebView"), QStringLiteral("nao disponivel"),
             QStringLiteral("visualizador nao ligado -- abrindo no navegador"));
    // The page finds no host window in the browser, so its 80 mm button prints through the
    // browser's dialog and aoTermica80 is not called.
    QDesktopServices::openUrl(QUrl::fromLocalFile(arquivo));
}

} // namespace kalvo
