#pragma once

// The tag-length-value elements of an EMV merchant-presented QR code: two digits of tag, two
// of length, the value.

#include <QString>
#include <map>

namespace kalvo::pix {

// One element; a value longer than 99 characters is cut.
class TKvTLV {
public:
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    const QString& Value() const { return value_; }
    void SetValue(const QString& valor) { value_ = valor.left(99); }
    int Length() const { return int(value_.size()); }

    QString AsString() const;
    // Raises EKvPixException "String TLV inválida" and leaves the element cleared when the text
    // is no element.
    void SetAsString(const QString& texto);

    void Clear();
    void Assign(const TKvTLV& Source) { *this = Source; }

private:
    int tag_ = 0;
    QString value_;
};

// Elements keyed by tag, always written in ascending tag order; an empty value removes its tag.
class TKvEMVList {
public:
    TKvEMVList();
    virtual ~TKvEMVList();
    TKvEMVList(const TKvEMVList&) = default;
    TKvEMVList& operator=(const TKvEMVList&) = default;

    virtual void Clear();
    // Each element with a value after trimming: tag, length of the trimmed value, value.
    virtual QString AsString();
    // Clears (through Clear) and reads every element; a tag or a length that is not a number, a
    // length outside 1 to 99, a value shorter than its length (a cut text) or a tag given twice
    // raises "String EMV inválida" (with what is wrong after a colon for the last two). Blanks
    // and controls before the first element and after the last are skipped; a value is its
    // declared length, blanks at its end included.
    virtual void SetAsString(const QString& texto);

    // A tag above 99 raises "O ID máximo para EMV é 99".
    QString GetValueID(int AId) const;
    // Also raises "O tamanho máximo para conteúdo EMV é 99" for a value of 100 characters or more.
    void SetValueID(int AId, const QString& AValue);

    bool IsEmpty() const { return itens_.empty(); }
    int Count() const { return int(itens_.size()); }

protected:
    // The list's own text, which a payload's AsString builds on.
    QString TextoDosElementos() const;
    // SetAsString's reading, without the clearing.
    void LerElementos(const QString& texto);

private:
    std::map<int, QString> itens_;
};

} // namespace kalvo::pix
