/*
 * Converts between tag-length-value text and elements, one at a time in TKvTLV or as a map ordered
 * by tag in TKvEMVList. Reading goes from SetAsString through LerElementos to SetValueID, and
 * writing goes through TextoDosElementos; a derived payload can call these inner steps without the
 * virtual functions around them. Lengths count QString characters, not encoded bytes.
 */
#include "payments/pix/brcode/KvEMV.h"

#include "payments/pix/api/EKvPixException.h"
#include "payments/pix/api/KvPIXUtil.h"

#include <set>

namespace kalvo::pix {

namespace {

QString DoisDigitos(int n)
{
    // The width is a minimum: 7 gives "07", but 100 would take three digits. In the list,
    // ConferirID and the cut at 99 characters keep both numbers to two.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Two ASCII digits at [ini, ini + 2).
bool LerDoisDigitos(const QString& t, qsizetype ini, int& n)
{
    // The bounds test must stay first, since the other two index the text. On failure n is left
    // untouched.
    if (ini + 2 > t.size() || !EhDigito(t[ini]) || !EhDigito(t[ini + 1]))
        return false;
    n = (t[ini].unicode() - '0') * 10 + (t[ini + 1].unicode() - '0');
    return true;
}

void ConferirID(int AId)
{
    if (AId < 0 || AId > 99)
        throw EKvPixException(QStringLiteral("O ID máximo para EMV é 99"));
}

} // namespace

QString TKvTLV::AsString() const
{
    return DoisDigitos(tag_) + DoisDigitos(Length()) + value_;
}

void TKvTLV::SetAsString(const QString& texto)
{
    Clear();
    int tag = 0, tamanho = 0;
    const QString valor = texto.mid(4);
    // The length must match all the text that remains: "0103abc" is tag 1 with "abc", while
    // "0104abc" and "0102abc" both fail. The members are set only after this test, which is why a
    // failure leaves them cleared.
    if (!LerDoisDigitos(texto, 0, tag) || !LerDoisDigitos(texto, 2, tamanho) || tamanho != valor.size() || tamanho > 99)
        throw EKvPixException(QStringLiteral("String TLV inválida"));
    tag_ = tag;
    value_ = valor;
}

void TKvTLV::Clear()
{
    tag_ = 0;
    value_.clear();
}

TKvEMVList::TKvEMVList() = default;
TKvEMVList::~TKvEMVList() = default;

void TKvEMVList::Clear()
{
    itens_.clear();
}

QString TKvEMVList::TextoDosElementos() const
{
    QString r;
    for (const auto& [tag, valor] : itens_) {
        // Trimming happens on writing, not on storing, and the length is taken afterwards: a
        // stored " ab " under tag 5 becomes "0502ab".
        const QString v = AparadoPIX(valor).left(99);
        if (!v.isEmpty())
            r += DoisDigitos(tag) + DoisDigitos(int(v.size())) + v;
    }
    return r;
}

QString TKvEMVList::AsString()
{
    return TextoDosElementos();
}

void TKvEMVList::SetAsString(const QString& texto)
{
    Clear();
    LerElementos(texto);
}

void TKvEMVList::LerElementos(const QString& t)
{
    // Only what lies outside the elements is trimmed: a value's own blanks count in its length.
    qsizetype pos = 0, fim = t.size();
    while (pos < fim && t[pos].unicode() <= 32)
        ++pos;
    while (fim > pos && t[fim - 1].unicode() <= 32)
        --fim;
    const auto invalida = [](const QString& detalhe) {
        throw EKvPixException(QStringLiteral("String EMV inválida") + detalhe);
    };
    // Repeats are tracked apart from itens_, which may already hold defaults that the text is
    // allowed to replace.
    std::set<int> lidos;
    while (pos < fim) {
        int tag = 0, tamanho = 0;
        if (!LerDoisDigitos(t, pos, tag) || !LerDoisDigitos(t, pos + 2, tamanho) || tamanho < 1)
            invalida({});
        // A value cut short or an element given twice is no code its issuer wrote.
        if (pos + 4 + tamanho > t.size())
            invalida(QStringLiteral(": o elemento %1 declara %2 caracteres e traz %3")
                         .arg(DoisDigitos(tag))
                         .arg(tamanho)
                         .arg(t.size() - pos - 4));
        if (!lidos.insert(tag).second)
            invalida(QStringLiteral(": o ID %1 aparece mais de uma vez").arg(DoisDigitos(tag)));
        // Tag and length are in range by now, so this neither raises nor removes an element.
        SetValueID(tag, t.mid(pos + 4, tamanho));
        // When the last value ends in blanks, pos passes fim, which also ends the loop: in "0103ab
        // " fim is 6 and pos ends at 7.
        pos += tamanho + 4;
    }
}

QString TKvEMVList::GetValueID(int AId) const
{
    ConferirID(AId);
    const auto it = itens_.find(AId);
    // Empty values are not stored, so an empty answer means the tag is absent.
    return it == itens_.end() ? QString() : it->second;
}

void TKvEMVList::SetValueID(int AId, const QString& AValue)
{
    ConferirID(AId);
    // Refused rather than cut, and before the map changes, so a failed call leaves the list as it
    // was.
    if (AValue.size() >= 100)
        throw EKvPixException(QStringLiteral("O tamanho máximo para conteúdo EMV é 99"));
    if (AValue.isEmpty())
        itens_.erase(AId);
    else
        itens_[AId] = AValue;
}

} // namespace kalvo::pix
