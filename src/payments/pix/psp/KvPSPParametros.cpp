/*
 * Turns scopes and query parameters into the text a PSP call carries, and reads query text back.
 * Scopes are bits in one integer whose positions also index the name table. Query pairs stay in a
 * list, so order and repeated names survive; AsURL encodes each side through CodificarURLPIX, and
 * SetAsURL splits the text and decodes it with the inverse.
 */
#include "payments/pix/psp/KvPSPParametros.h"

#include "base/Cp1252.h"

#include <QStringList>

namespace kalvo::pix {

namespace {

// Indexed by the value of TKvPSPScope, so the order must follow the enum exactly, including the
// last pair, where read comes before write.
constexpr const char* kEscopos[] = {
    "cob.write",         "cob.read",          "cobv.write",           "cobv.read",
    "lotecobv.write",    "lotecobv.read",     "pix.write",            "pix.read",
    "webhook.write",     "webhook.read",      "payloadlocation.write", "payloadlocation.read",
    "rec.write",         "rec.read",          "solicrec.write",       "solicrec.read",
    "cobr.write",        "cobr.read",         "webhookrec.write",     "webhookrec.read",
    "webhookcobr.write", "webhookcobr.read",  "payloadlocationrec.write", "payloadlocationrec.read",
    "bolepix.read",      "bolepix.write",
};
constexpr int kTotalEscopos = int(sizeof kEscopos / sizeof *kEscopos);
// Catches a scope added on one side only: the last value is 25, so 26 names are required. It
// checks the count, not the order.
static_assert(kTotalEscopos == scBolePixWrite + 1);

bool Reservado(unsigned char b)
{
    static constexpr char kReservados[] = "\"#%&+/:;<=>?@[\\]^`{|}";
    // The bounds cover the controls, the blank (32), DEL (127) and the upper half of CP1252.
    // Taking the byte as unsigned matters, as a signed char would make that upper half negative.
    if (b <= 32 || b >= 127)
        return true;
    for (const char* p = kReservados; *p; ++p)
        if (b == static_cast<unsigned char>(*p))
            return true;
    return false;
}

int Hexa(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

TKvPSPScopes::TKvPSPScopes(std::initializer_list<TKvPSPScope> escopos)
{
    for (TKvPSPScope s : escopos)
        *this << s;
}

TKvPSPScopes& TKvPSPScopes::operator<<(TKvPSPScope s)
{
    // scPixRead is 7, so it sets 1 << 7 = 128. The 32-bit field has room for values up to 31.
    bits_ |= 1u << int(s);
    return *this;
}

TKvPSPScopes& TKvPSPScopes::Remover(TKvPSPScope s)
{
    bits_ &= ~(1u << int(s));
    return *this;
}

QString NomeDoEscopo(TKvPSPScope escopo)
{
    const int i = int(escopo);
    return i >= 0 && i < kTotalEscopos ? QString::fromLatin1(kEscopos[i]) : QString();
}

QString EscoposComoTexto(const TKvPSPScopes& escopos)
{
    QStringList nomes;
    for (int i = 0; i < kTotalEscopos; ++i)
        if (escopos.Contem(TKvPSPScope(i)))
            nomes << QString::fromLatin1(kEscopos[i]);
    return nomes.join(QLatin1Char(' '));
}

QString CodificarURLPIX(const QString& texto)
{
    static constexpr char kDigitos[] = "0123456789ABCDEF";
    QByteArray r;
    for (const char c : ParaCp1252(texto)) {
        const auto b = static_cast<unsigned char>(c);
        if (Reservado(b)) {
            r += '%';
            // High half first: "ç" is the CP1252 byte 231 (0xE7), giving 14 and 7, hence "%E7".
            r += kDigitos[b >> 4];
            r += kDigitos[b & 15];
        } else {
            r += c;
        }
    }
    return QString::fromLatin1(r);
}

QString DecodificarURLPIX(const QString& texto)
{
    const QByteArray bytes = ParaCp1252(texto);
    QByteArray r;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Both digits must exist and be valid before anything is consumed, so "%2G" or a "%" at
        // the end is copied as plain text.
        if (bytes[i] == '%' && i + 2 < bytes.size() && Hexa(bytes[i + 1]) >= 0 && Hexa(bytes[i + 2]) >= 0) {
            r += char(Hexa(bytes[i + 1]) * 16 + Hexa(bytes[i + 2]));
            i += 2;
        } else {
            r += bytes[i];
        }
    }
    return DeCp1252(r);
}

void TKvQueryParams::SetValue(const QString& nome, const QString& valor)
{
    // Only the first pair of that name changes; later duplicates keep their values, whereas Remove
    // drops them all.
    for (auto& p : pares_)
        if (p.first == nome) {
            p.second = valor;
            return;
        }
    Add(nome, valor);
}

QString TKvQueryParams::Value(const QString& nome) const
{
    for (const auto& p : pares_)
        if (p.first == nome)
            return p.second;
    return {};
}

void TKvQueryParams::Remove(const QString& nome)
{
    pares_.removeIf([&](const QPair<QString, QString>& p) { return p.first == nome; });
}

QString TKvQueryParams::AsURL() const
{
    QStringList partes;
    for (const auto& p : pares_)
        if (!p.first.isEmpty())
            partes << CodificarURLPIX(p.first) + QLatin1Char('=') + CodificarURLPIX(p.second);
    return partes.join(QLatin1Char('&'));
}

void TKvQueryParams::SetAsURL(const QString& texto)
{
    Clear();
    QString t = texto.trimmed();
    if (t.startsWith(QLatin1Char('?')))
        t.remove(0, 1);
    // Splitting an empty text would still yield one empty part, and so a pair without a name.
    if (t.isEmpty())
        return;
    // Split before decoding, so an encoded "&" or "=" stays inside its value.
    for (const QString& parte : t.split(QLatin1Char('&'))) {
        // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c".
        const qsizetype igual = parte.indexOf(QLatin1Char('='));
        if (igual < 0)
            Add(DecodificarURLPIX(parte), {});
        else
            Add(DecodificarURLPIX(parte.left(igual)), DecodificarURLPIX(parte.mid(igual + 1)));
    }
}

} // namespace kalvo::pix
