/*
 * Reads XML by searching text for tags, without building a tree. CarregarArquivo fills Arquivo;
 * rExtrai cuts a group out of the level above and leaves it in both Nivel and Grupo; rCampo and
 * rAtributo then look only inside Grupo. Outer levels must therefore be extracted before inner
 * ones, and fields read before the next rExtrai replaces Grupo. rExtrai keeps its searches in a
 * cursor between calls, dropped as soon as it is asked about another text.
 */
#include "dfe/xml/dfeLeitor.h"

#include "dfe/codes/EKvException.h"
#include "dfe/xml/KvDFeDataHora.h"
#include "dfe/xml/KvValorCampo.h"
#include "dfe/xml/KvXmlBase.h"
#include "dfe/xml/KvXmlDocument.h"

#include <QFile>

namespace kalvo {

namespace {

// Level 0 holds the whole text, so rExtrai accepts levels 1 to 10. The constructor creates this
// many slots and the range check relies on them.
constexpr int NiveisDeLeitura = 11;

// Where a tag of that form begins and ends (one past its ">"), or -1.
struct Achado {
    int inicio = -1;
    int fim = -1;
};

// What may follow a tag's name: the end of the tag, white space (XML allows a newline, a tab or
// a carriage return as well as a blank before the attributes or the ">"), a prefix colon.
const QString kFimDeNome = QStringLiteral(">");
const QString kBrancos = QStringLiteral(" \t\n\r");
const QString kDoisPontos = QStringLiteral(":");

// "<" + tag followed by a character of one of the groups; the first group that occurs at all
// wins, and within a group the earliest place.
Achado AcharTag(const QString& texto, const QString& abre, std::initializer_list<QString> grupos, int de)
{
    // The character after the name is part of the search, so that "<CST" does not stop at "<CSTX".
    // A later group is tried only when the earlier ones occur nowhere from `de` on.
    for (const QString& grupo : grupos) {
        int melhor = -1;
        for (QChar f : grupo) {
            const int p = texto.indexOf(abre + f, de);
            if (p >= 0 && (melhor < 0 || p < melhor))
                melhor = p;
        }
        if (melhor >= 0) {
            // A tag that is never closed by ">" is taken to run to the end of the text.
            const int maior = texto.indexOf(QLatin1Char('>'), melhor + int(abre.size()));
            return {melhor, maior < 0 ? int(texto.size()) : maior + 1};
        }
    }
    return {};
}

// The first opening tag of a field in an upper-cased group, plain or with attributes.
int AberturaDoCampo(const QString& grupo, const QString& tag)
{
    // Only white space after the name is searched for here; rCampo has already tried "<TAG>" when
    // it calls this.
    return AcharTag(grupo, QLatin1Char('<') + tag, {kBrancos}, 0).inicio;
}

enum TResultado { rsData, rsDataHora, rsHora };

struct LeituraPosicional {
    TKvTipoCampo tipo;
    const char* padrao;
    TResultado resultado;
};

// Kinds whose text has one fixed mask. rCampo looks here before its switch; tcDatHor is left out
// because its mask depends on the text read.
const LeituraPosicional Posicionais[] = {
    {TKvTipoCampo::tcDat, "YYYY-MM-DD", rsData},
    {TKvTipoCampo::tcDatCFe, "YYYYMMDD", rsData},
    {TKvTipoCampo::tcDatVcto, "DD/MM/YYYY", rsData},
    {TKvTipoCampo::tcDatBol, "DDMMYYYY", rsData},
    {TKvTipoCampo::tcDatHorCFe, "YYYYMMDDhhnnss", rsDataHora},
    {TKvTipoCampo::tcHor, "hh:nn:ss", rsHora},
    {TKvTipoCampo::tcHorCFe, "hhnnss", rsHora},
};

QVariant Resultado(const TKvDataHoraTexto& lido, TResultado resultado)
{
    switch (resultado) {
    case rsData: return lido.Data;
    case rsHora: return lido.Hora;
    case rsDataHora: break;
    }
    // A valid date without a valid time becomes midnight of that day; without a valid date the
    // result is a null QDateTime, even if a time was read.
    return lido.Data.isValid() ? QDateTime(lido.Data, lido.Hora.isValid() ? lido.Hora : QTime(0, 0)) : QDateTime();
}

} // namespace

// Works in one pass over the input and never decodes its own output: "&amp;lt;" gives "&lt;", not
// "<". Unknown names and invalid references stay in the text as they were.
QString DecodificarEntidadesXml(const QString& texto)
{
    static const std::pair<const char*, char16_t> nomeadas[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    // A reference is short ("&#x10FFFF;", a few leading zeros at most): a longer run to the ";"
    // is text, and is not copied again at each "&" on it.
    constexpr int kMaiorReferencia = 32;
    QString r;
    r.reserve(texto.size());
    int pontoEVirgula = -1; // the next ";" at or after i; -2 when there is none
    for (int i = 0; i < texto.size(); ++i) {
        int fim = -1;
        if (texto[i] == QLatin1Char('&') && pontoEVirgula != -2) {
            // The ";" found earlier serves every "&" before it, and -2 ends the searching for
            // good, so a text full of "&" is not scanned to its end again and again.
            if (pontoEVirgula < i) {
                const qsizetype p = texto.indexOf(QLatin1Char(';'), i);
                pontoEVirgula = p < 0 ? -2 : int(p);
            }
            if (pontoEVirgula >= 0 && pontoEVirgula - i <= kMaiorReferencia)
                fim = pontoEVirgula;
        }
        if (fim < 0) {
            r += texto[i];
            continue;
        }
        const QString nome = texto.mid(i + 1, fim - i - 1);
        bool trocou = false;
        if (nome.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hexa = nome.startsWith(QLatin1String("#x"), Qt::CaseInsensitive);
            const uint codigo = nome.mid(hexa ? 2 : 1).toUInt(&ok, hexa ? 16 : 10);
            // "&#65;" and "&#x41;" both give "A". Zero, numbers above the last Unicode code point
            // and text that is not a number are left undecoded.
            if (ok && codigo > 0 && codigo <= 0x10FFFF) {
                const char32_t c = codigo;
                r += QString::fromUcs4(&c, 1);
                trocou = true;
            }
        } else {
            for (const auto& [n, c] : nomeadas)
                if (nome == QLatin1String(n)) {
                    r += QChar(c);
                    trocou = true;
                }
        }
        // After a replacement the loop's own increment steps past the ";". Otherwise only the "&"
        // is copied, and the characters behind it are read as ordinary text.
        if (trocou)
            i = fim;
        else
            r += texto[i];
    }
    return r;
}

// The slots must exist beforehand, because rExtrai assigns to them by index.
TLeitor::TLeitor()
{
    for (int i = 0; i < NiveisDeLeitura; ++i)
        Nivel << QString();
}

bool TLeitor::CarregarArquivo(const QString& CaminhoArquivo)
{
    QFile arquivo(CaminhoArquivo);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EKvException(QStringLiteral("Não foi possível ler o arquivo \"%1\".").arg(CaminhoArquivo));
    return CarregarArquivo(arquivo);
}

bool TLeitor::CarregarArquivo(QIODevice& Stream)
{
    // Only Arquivo changes: Grupo, the levels and the saved groups still hold the former text
    // until rExtrai or GroupRestore sets them.
    Arquivo = DecodificarUtf8OuCp1252(Stream.readAll());
    return true;
}

struct TLeitor::TAchado {
    int inicio = -1;
    int fim = -1;
};

// Gives the first place of `padrao` at or after `de` in the cursor's text, or -1, keeping one
// remembered search per pattern.
int TLeitor::Proxima(const QString& padrao, int de)
{
    for (TBusca& b : cursor_.buscas)
        if (b.padrao == padrao) {
            // With a search from 0 that found 50, a question from 20 is answered with 50 at once,
            // while one from 60 has to search on. A remembered -1 holds for every later start.
            if (b.de <= de && (b.achado < 0 || b.achado >= de))
                return b.achado;
            if (de < b.de) {
                // Back from the place searched before: only the stretch up to it is new.
                const qsizetype ate = qMin(cursor_.fonte.size(), qsizetype(b.de) + padrao.size() - 1);
                // The stretch reaches one character less than the pattern's length past the old
                // start, so a match that begins just before it is still seen. If nothing turns up,
                // the old answer remains the first one and is kept.
                const qsizetype p = QStringView(cursor_.fonte).first(ate).indexOf(padrao, de);
                if (p >= 0)
                    b.achado = int(p);
            } else {
                b.achado = int(cursor_.fonte.indexOf(padrao, de));
            }
            b.de = de;
            return b.achado;
        }
    const int achado = int(cursor_.fonte.indexOf(padrao, de));
    cursor_.buscas.push_back({padrao, de, achado});
    return achado;
}

// AcharTag over the cursor's text cut at `ate`, with the searches kept.
TLeitor::TAchado TLeitor::Tag(const QString& abre, std::initializer_list<const QString*> grupos, int de, int ate)
{
    for (const QString* grupo : grupos) {
        int melhor = -1;
        for (QChar f : *grupo) {
            const int p = Proxima(abre + f, de);
            // Proxima searches the whole text, so its answers stay valid for any `ate`; the cut is
            // applied here. The match must fit before `ate` together with the character after the
            // name.
            if (p >= 0 && p + int(abre.size()) + 1 <= ate && (melhor < 0 || p < melhor))
                melhor = p;
        }
        if (melhor >= 0) {
            const int maior = Proxima(kFimDeNome, melhor + int(abre.size()));
            return {melhor, maior < 0 || maior >= ate ? ate : maior + 1};
        }
    }
    return {};
}

QString TLeitor::rExtrai(int nivel, const QString& TagInicio, const QString& TagFim, int item)
{
    if (nivel < 1 || nivel >= NiveisDeLeitura)
        throw EKvException(QStringLiteral("Nível de leitura inválido: %1").arg(nivel));
    Nivel[0] = Arquivo;
    const QString tagFim = TagFim.isEmpty() ? TagInicio : TagFim;
    const QString& texto = Nivel[nivel - 1];
    // Qt shares string buffers until one is written to, so the same address and size mean the same
    // text, without comparing contents. A new text empties the cursor, whose level 0 then matches
    // no request.
    if (cursor_.fonte.constData() != texto.constData() || cursor_.fonte.size() != texto.size()) {
        cursor_ = {};
        cursor_.fonte = texto;
    }
    const QString fonte = cursor_.fonte;
    const int tamanho = int(fonte.size());
    // Cleared before the search, so that each early return below leaves both empty. Deeper levels
    // are not touched and keep their former groups until extracted again.
    Grupo.clear();
    Nivel[nivel].clear();
    const QString fecha = QStringLiteral("</") + tagFim;
    const std::initializer_list<const QString*> formas = {&kFimDeNome, &kBrancos, &kDoisPontos};
    // True only for the item right after the one read last, with the same level and tags. Any
    // other request counts its way from the start of the text.
    const bool seguinte = cursor_.nivel == nivel && cursor_.tagInicio == TagInicio && cursor_.tagFim == tagFim
        && item == cursor_.item + 1 && item > 1;
    int de = 0;
    if (seguinte) {
        // No closing tag was found last time, so no further item can exist.
        if (cursor_.depois < 0)
            return {};
        de = cursor_.depois;
    } else {
        // The n-th group starts after the n - 1 groups before it.
        for (int n = 1; n < item; ++n) {
            const TAchado f = Tag(fecha, formas, de, tamanho);
            if (f.inicio < 0)
                return {};
            de = f.fim;
        }
    }
    // Items are counted by closing tags. In "<a>1</a><a>2</a>" item 2 starts at 8, its closing tag
    // spans 12 to 16, and Grupo becomes "<a>2</a>". The cursor is stored before the opening is
    // looked for, so the next item can go on from here even if this one comes back empty.
    const TAchado primeiroFim = Tag(fecha, formas, de, tamanho);
    cursor_.nivel = nivel;
    cursor_.tagInicio = TagInicio;
    cursor_.tagFim = tagFim;
    cursor_.item = item;
    cursor_.depois = primeiroFim.inicio < 0 ? -1 : primeiroFim.fim;
    // An opening tag beyond the first closing belongs to a later item and must not be taken for
    // this one.
    const int ate = primeiroFim.inicio < 0 ? tamanho : primeiroFim.fim;
    const TAchado inicio = Tag(QLatin1Char('<') + TagInicio, formas, de, ate);
    if (inicio.inicio < 0)
        return {};
    const TAchado fim = Tag(fecha, formas, inicio.inicio, ate);
    if (fim.inicio < 0)
        return {};
    Grupo = fonte.mid(inicio.inicio, fim.fim - inicio.inicio).trimmed();
    Nivel[nivel] = Grupo;
    return Grupo;
}

QVariant TLeitor::rCampo(TKvTipoCampo Tipo, const QString& TAG, const QString& TAGparada)
{
    const QString grupo = Grupo.toUpper();
    const QString tag = TAG.trimmed().toUpper();
    QString conteudo;
    // The form without attributes wins wherever it stands; the one with attributes is tried only
    // when it is missing.
    const int abre = grupo.indexOf(QLatin1Char('<') + tag + QLatin1Char('>'));
    const int abreComAtributos = abre >= 0 ? abre : AberturaDoCampo(grupo, tag);
    // A field that lies beyond the stop tag is not this group's.
    bool alcancavel = abreComAtributos >= 0;
    if (alcancavel && !TAGparada.isEmpty()) {
        // Only a stop tag written without attributes counts. If it does not occur in the group,
        // the field is not limited.
        const int parada = grupo.indexOf(QLatin1Char('<') + TAGparada.trimmed().toUpper() + QLatin1Char('>'));
        alcancavel = parada < 0 || parada >= abreComAtributos;
    }
    if (alcancavel) {
        // The 2 stands for "<" and ">": for CNPJ found at 0 the value begins at 6. An opening with
        // attributes but no ">" gives -1 + 1 = 0, which the test on `inicio` rejects.
        const int inicio = abre >= 0 ? abre + int(tag.size()) + 2 : grupo.indexOf(QLatin1Char('>'), abreComAtributos) + 1;
        const int fim = grupo.indexOf(QStringLiteral("</") + tag + QLatin1Char('>'), inicio);
        if (inicio > 0 && fim >= inicio)
            conteudo = Grupo.mid(inicio, fim - inicio).trimmed();
    }

    // Kinds with decimal places are settled first, then the fixed masks, and the switch takes what
    // remains. A missing field goes the same way with an empty text.
    const int casas = CasasDoTipo(Tipo);
    if (casas > 0)
        return LerDecimalDFe(conteudo, casas, FloatIsIntString);
    for (const LeituraPosicional& l : Posicionais)
        if (l.tipo == Tipo)
            return Resultado(LerDataHoraPorPosicao(conteudo, QString::fromLatin1(l.padrao)), l.resultado);
    switch (Tipo) {
    case TKvTipoCampo::tcStr:
        return DecodificarEntidadesXml(conteudo);
    case TKvTipoCampo::tcEsp:
        // Unlike tcStr, this kind returns the text with its entities still encoded.
        return conteudo;
    case TKvTipoCampo::tcInt:
        return int(LerInteiroDFe(conteudo, true));
    case TKvTipoCampo::tcInt64:
        return LerInteiroDFe(conteudo);
    case TKvTipoCampo::tcDatHor: {
        // Year first, or day first when the text holds "/" (time after "T", a blank or nothing).
        QString padrao = QStringLiteral("YYYY-MM-DDThh:nn:ss");
        // DD/MM/YYYY fills indexes 0 to 9, so index 10 tells the two masks apart: a separator in
        // "10/05/2024 08:00:00", the first digit of the hour when nothing lies between.
        if (conteudo.contains(QLatin1Char('/')))
            padrao = (conteudo.size() > 10 && (conteudo[10] == QLatin1Char('T') || conteudo[10] == QLatin1Char(' ')))
                ? QStringLiteral("DD/MM/YYYY hh:nn:ss")
                : QStringLiteral("DD/MM/YYYYhh:nn:ss");
        return Resultado(LerDataHoraPorPosicao(conteudo, padrao), rsDataHora);
    }
    default:
        throw EKvException(QStringLiteral("Tag <%1> com conteúdo inválido. %2").arg(TAG, conteudo));
    }
}

QString TLeitor::rCampoCNPJCPF(const QString& TAGparada)
{
    // CPF is read only when CNPJ is missing or empty, and both obey the same stop tag.
    const QString cnpj = rCampo(TKvTipoCampo::tcStr, QStringLiteral("CNPJ"), TAGparada).toString();
    return cnpj.isEmpty() ? rCampo(TKvTipoCampo::tcStr, QStringLiteral("CPF"), TAGparada).toString() : cnpj;
}

QString TLeitor::rAtributo(const QString& Atributo, const QString& Tag)
{
    const QString nome = Atributo.trimmed();
    if (nome.isEmpty())
        return {};
    // The second form finds an attribute with a blank before its equals sign. It is tried only
    // when the first is not found, and case matters here, unlike in rCampo.
    const QStringList formas = nome.endsWith(QLatin1Char('='))
        ? QStringList{nome}
        : QStringList{nome + QLatin1Char('='), nome + QLatin1Char(' ')};
    const auto procurar = [&](int de) {
        for (const QString& forma : formas) {
            const int p = Grupo.indexOf(forma, de);
            if (p >= 0)
                return std::pair<int, int>(p, int(forma.size()));
        }
        return std::pair<int, int>(-1, 0);
    };
    auto [pos, tamanho] = procurar(0);
    // The search is repeated from Tag only when the first hit lies before it. If Tag is not in the
    // group, the first hit stands.
    const int lugarDaTag = Tag.isEmpty() ? -1 : Grupo.indexOf(Tag);
    if (pos >= 0 && lugarDaTag >= 0 && pos < lugarDaTag)
        std::tie(pos, tamanho) = procurar(lugarDaTag);
    if (pos < 0)
        return {};
    const int de = pos + tamanho;
    const int aspas = Grupo.indexOf(QLatin1Char('"'), de);
    const int apostrofo = Grupo.indexOf(QLatin1Char('\''), de);
    // Whichever quote character comes first opens the value, and only the same one closes it, so
    // an apostrophe inside double quotes stays in the value.
    const int abre = (aspas < 0 || (apostrofo >= 0 && apostrofo < aspas)) ? apostrofo : aspas;
    if (abre < 0)
        return {};
    const int fecha = Grupo.indexOf(Grupo[abre], abre + 1);
    if (fecha < 0)
        return {};
    return DecodificarEntidadesXml(Grupo.mid(abre + 1, fecha - abre - 1));
}

int TLeitor::PosLast(const QString& SubStr, const QString& S) const
{
    return int(S.lastIndexOf(SubStr)) + 1;
}

void TLeitor::GroupStore()
{
    // Only Grupo is saved. The levels are not, so a later rExtrai still searches whatever Nivel
    // holds.
    Group << Grupo;
}

void TLeitor::GroupRestore(bool ARemoveLast)
{
    // With nothing saved, the whole text becomes the current group.
    if (Group.isEmpty()) {
        Grupo = Arquivo;
        return;
    }
    Grupo = Group.last();
    if (ARemoveLast)
        Group.removeLast();
}

} // namespace kalvo
