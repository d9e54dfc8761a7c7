#pragma once

// What a test can read back from a PDF that Qt wrote, without a PDF library: the pages, and
// the characters its fonts can draw (their ToUnicode maps, which Qt leaves uncompressed).

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <vector>

namespace kalvo::teste {

inline QByteArray LerArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline int PaginasDoPdf(const QByteArray& pdf)
{
    static const QRegularExpression pagina(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    return int(QString::fromLatin1(pdf).count(pagina));
}

// The size of each page in millimetres, as a viewer shows it (the media box, turned by /Rotate).
inline std::vector<QSizeF> TamanhosDoPdf(const QByteArray& pdf)
{
    std::vector<QSizeF> tamanhos;
    static const QRegularExpression caixa(
        QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
    static const QRegularExpression giro(QStringLiteral("/Rotate\\s+(90|270)"));
    const QString texto = QString::fromLatin1(pdf);
    const bool girada = giro.match(texto).hasMatch();
    for (auto m = caixa.globalMatch(texto); m.hasNext();) {
        const auto c = m.next();
        const double w = c.captured(1).toDouble() * 25.4 / 72, h = c.captured(2).toDouble() * 25.4 / 72;
        tamanhos.emplace_back(girada ? h : w, girada ? w : h);
    }
    return tamanhos;
}

// Every character some font of the file maps a glyph to.
inline QSet<QChar> CaracteresDoPdf(const QByteArray& pdf)
{
    QSet<QChar> s;
    const QString texto = QString::fromLatin1(pdf);
    auto hex = [](const QString& h) { return QChar(char16_t(h.toUInt(nullptr, 16))); };
    static const QRegularExpression bloco(QStringLiteral("begin(bfrange|bfchar)(.*?)end\\1"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lista(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*\\[([^\\]]*)\\]"));
    static const QRegularExpression faixa(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    static const QRegularExpression par(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    static const QRegularExpression item(QStringLiteral("<([0-9A-Fa-f]+)>"));
    for (auto b = bloco.globalMatch(texto); b.hasNext();) {
        const auto m = b.next();
        const QString corpo = m.captured(2);
        if (m.captured(1) == u"bfchar") {
            for (auto p = par.globalMatch(corpo); p.hasNext();)
                s.insert(hex(p.next().captured(2)));
            continue;
        }
        QString resto = corpo;
        for (auto l = lista.globalMatch(corpo); l.hasNext();) {
            const auto ml = l.next();
            for (auto i = item.globalMatch(ml.captured(3)); i.hasNext();)
                s.insert(hex(i.next().captured(1)));
            resto.replace(ml.captured(0), QString());
        }
        for (auto f = faixa.globalMatch(resto); f.hasNext();) {
            const auto mf = f.next();
            const uint de = mf.captured(1).toUInt(nullptr, 16), ate = mf.captured(2).toUInt(nullptr, 16);
            const uint inicio = mf.captured(3).toUInt(nullptr, 16);
            for (uint c = de; c <= ate; ++c)
                s.insert(QChar(char16_t(inicio + (c - de))));
        }
    }
    s.remove(QChar(u'\0')); // the missing glyph
    return s;
}

} // namespace kalvo::teste
