#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace kalvo {

// One tag of the printer's tag language: always lower case and inside "<" and ">".
class TKvTag {
public:
    const QByteArray& Nome() const { return fNome; }
    // Trimmed and lower-cased; "<" and ">" are added where missing ('N', '<n' and '<N>' give "<n>").
    void SetNome(const QString& ANome);
    int Tamanho() const { return int(fNome.size()); }

    QString Ajuda;
    bool EhBloco = false; // closed by the same name with "/" after "<"
    int Sequencia = 0;    // position in its list, from 1

private:
    QByteArray fNome;
};

// The registered tags in registration order; a name registered twice is only found once.
class TKvTags {
public:
    TKvTag& New();
    void Add(std::unique_ptr<TKvTag> Obj);
    const TKvTag* AcharTag(const QByteArray& NomeTag) const;
    int Count() const { return int(fTags.size()); }
    const TKvTag& operator[](int i) const { return *fTags[size_t(i)]; }

private:
    std::vector<std::unique_ptr<TKvTag>> fTags;
};

// Finds tags in a byte string, hands each one (and each block's decoded content) to the
// handlers and joins the translations with the text between them. Malformed markup never
// fails: a lone "<" or ">" is text, an unclosed block tag is dropped, an unknown candidate is
// printed in lower case. Handler exceptions pass through. One text at a time.
class TKvTagProcessor {
public:
    using TTraduzirTag = std::function<void(const QByteArray& ATag, QByteArray& TagTraduzida)>;
    using TTraduzirTagBloco =
        std::function<void(const QByteArray& ATag, const QByteArray& ConteudoBloco, QByteArray& BlocoTraduzido)>;
    using TAdicionarBlocoResposta = std::function<void(const QByteArray& ConteudoBloco)>;

    TKvTags& Tags() { return fTags; }
    const TKvTags& Tags() const { return fTags; }

    bool TraduzirTags = true; // false: texts pass untouched, tags included
    bool IgnorarTags = false; // true: registered tags are stripped instead of translated
    TTraduzirTag OnTraduzirTag;
    TTraduzirTagBloco OnTraduzirTagBloco;
    // Every piece appended to the result of an outermost decoding, in order.
    TAdicionarBlocoResposta OnAdicionarBlocoResposta;

    // One tag per name, with the help text of the same index when there is one.
    void AddTags(const QStringList& ArrayTags, const QStringList& ArrayHelpTags, bool TagEhBloco);
    QByteArray DecodificarTagsFormatacao(const QByteArray& ABinaryString);
    QByteArray TraduzirTag(const QByteArray& ATag);
    QByteArray TraduzirTagBloco(const QByteArray& ATag, const QByteArray& ConteudoBloco);
    // One line per registration: the name, or with help "<ce> - Bloco - Texto Centralizado".
    void RetornarTags(QStringList& AStringList, bool IncluiAjuda) const;

private:
    void AdicionarPeca(QByteArray& resultado, const QByteArray& peca) const;

    TKvTags fTags;
    int fProfundidade = 0;
};

// Text typed by operators or customers (product names, observations), made safe to put into
// a tagged receipt: it prints exactly as written and can never form a tag, open the drawer or
// send a command. Every character keeps its place, so the text measures as before: "<" and ">"
// become marks that decoding turns back into themselves, tabs and control characters become
// blanks; line breaks stay.
QString EscaparTags(const QString& texto);

} // namespace kalvo
