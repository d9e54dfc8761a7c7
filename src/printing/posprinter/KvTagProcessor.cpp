/*
 * Splits a byte string at its tags, translates them through callbacks and joins the results with
 * the plain text. DecodificarTagsFormatacao is the loop: it looks each candidate up in the
 * registered TKvTags and gets a piece from TraduzirTag or from TraduzirTagBloco, which calls the
 * loop again for the block's content. fProfundidade counts that recursion. EscaparTags swaps "<"
 * and ">" for marks, and RestaurarLiterais turns them back once a stretch is known to be text.
 * Tags must be registered and callbacks set before decoding.
 */
#include "printing/posprinter/KvTagProcessor.h"

#include "printing/posprinter/KvTextoLiteral.h"

namespace kalvo {

namespace {
struct TagAchada {
    QByteArray tag; // lower case
    qsizetype pos = -1;
};

// The next candidate from inicio: the last "<" before the first ">" that follows a "<".
TagAchada LocalizarProximaTag(const QByteArray& texto, qsizetype inicio)
{
    const qsizetype abre = texto.indexOf('<', inicio);
    if (abre < 0)
        return {};
    const qsizetype fecha = texto.indexOf('>', abre + 1);
    if (fecha < 0)
        return {};
    // In "1 < 2 <n>" the first "<" is at 2, but the candidate is "<n>" at 6; the earlier "<" stays
    // in the text in front of it.
    const qsizetype ultimoAbre = texto.lastIndexOf('<', fecha);
    return {texto.mid(ultimoAbre, fecha - ultimoAbre + 1).toLower(), ultimoAbre};
}

// Counts one decoding level for as long as the object lives. The destructor lowers it on each way
// out, also when a handler throws, so that the next text starts at level 1 again.
struct Profundidade {
    int& valor;
    explicit Profundidade(int& v) : valor(++v) {}
    ~Profundidade() { --valor; }
};
} // namespace

void TKvTag::SetNome(const QString& ANome)
{
    QByteArray nome = ANome.trimmed().toLower().toLatin1();
    if (!nome.startsWith('<'))
        nome.prepend('<');
    if (!nome.endsWith('>'))
        nome.append('>');
    fNome = nome;
}

TKvTag& TKvTags::New()
{
    Add(std::make_unique<TKvTag>());
    return *fTags.back();
}

// The list owns its tags by pointer, so a reference returned by New stays valid while the list
// grows. Sequencia is taken after the insertion and therefore starts at 1.
void TKvTags::Add(std::unique_ptr<TKvTag> Obj)
{
    fTags.push_back(std::move(Obj));
    fTags.back()->Sequencia = int(fTags.size());
}

const TKvTag* TKvTags::AcharTag(const QByteArray& NomeTag) const
{
    const QByteArray nome = NomeTag.toLower();
    for (const auto& t : fTags)
        if (t->Nome() == nome)
            return t.get();
    return nullptr;
}

void TKvTagProcessor::AddTags(const QStringList& ArrayTags, const QStringList& ArrayHelpTags, bool TagEhBloco)
{
    for (qsizetype i = 0; i < ArrayTags.size(); ++i) {
        TKvTag& t = fTags.New();
        t.SetNome(ArrayTags.at(i));
        if (i < ArrayHelpTags.size())
            t.Ajuda = ArrayHelpTags.at(i);
        t.EhBloco = TagEhBloco;
    }
}

void TKvTagProcessor::AdicionarPeca(QByteArray& resultado, const QByteArray& peca) const
{
    if (peca.isEmpty())
        return;
    resultado.append(peca);
    // Level 2 and deeper is block content, which reaches the output inside its translated block;
    // reporting it here as well would deliver it twice.
    if (fProfundidade <= 1 && OnAdicionarBlocoResposta)
        OnAdicionarBlocoResposta(peca);
}

QByteArray TKvTagProcessor::DecodificarTagsFormatacao(const QByteArray& ABinaryString)
{
    // text taken from the input gets its escaped marks back; translations never do
    if (!TraduzirTags)
        return RestaurarLiterais(ABinaryString);
    const Profundidade nivel(fProfundidade);
    QByteArray resultado;
    qsizetype consumido = 0;
    TagAchada achada = LocalizarProximaTag(ABinaryString, 0);
    while (achada.pos >= 0) {
        AdicionarPeca(resultado, RestaurarLiterais(ABinaryString.mid(consumido, achada.pos - consumido)));
        const TKvTag* tag = Tags().AcharTag(achada.tag);
        qsizetype fim = achada.pos + achada.tag.size();
        QByteArray peca;
        if (!tag) {
            peca = RestaurarLiterais(achada.tag);
        } else if (!tag->EhBloco) {
            peca = TraduzirTag(achada.tag);
        } else {
            // blocks of one name do not nest: the first closing tag ends the block
            const QByteArray fechamento = "</" + achada.tag.mid(1);
            TagAchada proxima = LocalizarProximaTag(ABinaryString, fim);
            while (proxima.pos >= 0 && proxima.tag != fechamento)
                proxima = LocalizarProximaTag(ABinaryString, proxima.pos + proxima.tag.size());
            // Without a closing tag peca stays empty and fim stays just behind the opening tag, so
            // the loop goes on through the content as ordinary text and still translates the tags
            // in it.
            if (proxima.pos >= 0) {
                peca = TraduzirTagBloco(achada.tag, ABinaryString.mid(fim, proxima.pos - fim));
                fim = proxima.pos + proxima.tag.size();
            }
        }
        AdicionarPeca(resultado, peca);
        consumido = fim;
        achada = LocalizarProximaTag(ABinaryString, consumido);
    }
    AdicionarPeca(resultado, RestaurarLiterais(ABinaryString.mid(consumido)));
    return resultado;
}

QByteArray TKvTagProcessor::TraduzirTag(const QByteArray& ATag)
{
    QByteArray r;
    if (ATag.isEmpty() || IgnorarTags || !OnTraduzirTag)
        return r;
    OnTraduzirTag(ATag, r);
    return r;
}

QByteArray TKvTagProcessor::TraduzirTagBloco(const QByteArray& ATag, const QByteArray& ConteudoBloco)
{
    QByteArray r = RestaurarLiterais(ConteudoBloco);
    if (ATag.isEmpty() || IgnorarTags || ATag == "<ignorar_tags>")
        return r;
    // Decodes the raw content rather than r, where the marks are already "<" and ">" again and
    // escaped text would be read as tags.
    const QByteArray decodificado = DecodificarTagsFormatacao(ConteudoBloco);
    if (OnTraduzirTagBloco)
        OnTraduzirTagBloco(ATag, decodificado, r);
    return r;
}

void TKvTagProcessor::RetornarTags(QStringList& AStringList, bool IncluiAjuda) const
{
    AStringList.clear();
    for (int i = 0; i < fTags.Count(); ++i) {
        const TKvTag& t = fTags[i];
        QString linha = QString::fromLatin1(t.Nome());
        if (IncluiAjuda) {
            if (t.EhBloco)
                linha += QStringLiteral(" - Bloco");
            linha += QStringLiteral(" - ") + t.Ajuda;
        }
        AStringList << linha;
    }
}

QString EscaparTags(const QString& texto)
{
    QString r = texto;
    for (QChar& c : r) {
        // Line breaks are passed over before the control test, since both codes lie below 0x20 and
        // would become blanks.
        const char16_t u = c.unicode();
        if (u == u'<')
            c = QChar(char16_t(cMenorLiteral));
        else if (u == u'>')
            c = QChar(char16_t(cMaiorLiteral));
        else if (u == u'\n' || u == u'\r')
            continue;
        else if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            c = QChar(u' ');
    }
    return r;
}

} // namespace kalvo
