#pragma once

// What a PSP call is made of besides its body: the OAuth2 scopes of the PIX API, the
// percent-encoding of path and query parts, and the query's list of name=value pairs.

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>

namespace kalvo::pix {

enum TKvPSPScope {
    scCobWrite,
    scCobRead,
    scCobVWrite,
    scCobVRead,
    scLoteCobVWrite,
    scLoteCobVRead,
    scPixWrite,
    scPixRead,
    scWebhookWrite,
    scWebhookRead,
    scPayloadLocationWrite,
    scPayloadLocationRead,
    scRecWrite,
    scRecRead,
    scSolicRecWrite,
    scSolicRecRead,
    scCobRWrite,
    scCobRRead,
    scWebhookRecWrite,
    scWebhookRecRead,
    scWebhookCobRWrite,
    scWebhookCobRRead,
    scPayloadLocationRecWrite,
    scPayloadLocationRecRead,
    scBolePixRead,
    scBolePixWrite
};

// A set of scopes, one bit per value.
class TKvPSPScopes {
public:
    TKvPSPScopes() = default;
    TKvPSPScopes(std::initializer_list<TKvPSPScope> escopos);
    bool Contem(TKvPSPScope s) const { return (bits_ >> int(s)) & 1u; }
    TKvPSPScopes& operator<<(TKvPSPScope s);
    TKvPSPScopes& Remover(TKvPSPScope s);
    bool operator==(const TKvPSPScopes&) const = default;

private:
    std::uint32_t bits_ = 0;
};

QString NomeDoEscopo(TKvPSPScope escopo);
// The names of the set in value order, joined by one blank (the OAuth2 "scope" parameter).
QString EscoposComoTexto(const TKvPSPScopes& escopos);

// Percent-encoding over the CP1252 bytes: controls and the blank, the reserved and unsafe
// characters, and every byte from 127 up become "%" and two upper-case hex digits.
QString CodificarURLPIX(const QString& texto);
// The inverse; a "%" not followed by two hex digits stays as it is.
QString DecodificarURLPIX(const QString& texto);

// The query's pairs, in order.
class TKvQueryParams {
public:
    void Clear() { pares_.clear(); }
    int Count() const { return int(pares_.size()); }
    bool IsEmpty() const { return pares_.isEmpty(); }
    // Adds a pair (or replaces the value of the first pair of that name).
    void SetValue(const QString& nome, const QString& valor);
    QString Value(const QString& nome) const;
    void Add(const QString& nome, const QString& valor) { pares_.append({nome, valor}); }
    void Remove(const QString& nome);
    const QList<QPair<QString, QString>>& Pares() const { return pares_; }

    // "nome=valor" pairs, both percent-encoded, joined by "&"; pairs without a name are skipped.
    QString AsURL() const;
    // Clears, trims, drops one leading "?", decodes and splits at "&" (a part without "=" is a
    // name with an empty value).
    void SetAsURL(const QString& texto);

private:
    QList<QPair<QString, QString>> pares_;
};

} // namespace kalvo::pix
