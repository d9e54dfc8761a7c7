#pragma once

// Fixed-seed mutations of a document written by others, for the readers' fuzz passes: the same
// seed gives the same cases on every run, so a failure names a case that comes back.

#include "base/Excecoes.h"

#include <QByteArray>
#include <QString>

#include <cctype>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kalvo::teste {

namespace mutacoes {

// Where the elements of the text are: XML start tags with their end tag, or the two-digit
// tag-length-value elements of an EMV text (its top level).
struct Trecho {
    qsizetype inicio = 0;
    qsizetype fim = 0; // one past
};

inline std::vector<Trecho> ElementosXml(const QByteArray& t)
{
    std::vector<Trecho> r;
    for (qsizetype i = t.indexOf('<'); i >= 0; i = t.indexOf('<', i + 1)) {
        if (i + 1 >= t.size() || t[i + 1] == '/' || t[i + 1] == '?' || t[i + 1] == '!')
            continue;
        qsizetype fimNome = i + 1;
        while (fimNome < t.size() && !QByteArray(" \t\r\n/>").contains(t[fimNome]))
            ++fimNome;
        const QByteArray nome = t.mid(i + 1, fimNome - i - 1);
        const qsizetype fecha = t.indexOf("</" + nome + '>', fimNome);
        const qsizetype fimDaTag = t.indexOf('>', fimNome);
        if (fecha >= 0)
            r.push_back({i, fecha + nome.size() + 3});
        else if (fimDaTag >= 0)
            r.push_back({i, fimDaTag + 1});
    }
    return r;
}

inline std::vector<Trecho> ElementosTlv(const QByteArray& t)
{
    std::vector<Trecho> r;
    qsizetype p = 0;
    while (p + 4 <= t.size()) {
        bool ok = false;
        const int n = t.mid(p + 2, 2).toInt(&ok);
        if (!ok || p + 4 + n > t.size())
            break;
        r.push_back({p, p + 4 + n});
        p += 4 + n;
    }
    return r;
}

} // namespace mutacoes

// `quantas` mutations of `original`: cut short, an element removed, an element or an Id given
// twice, a number made huge or negative, a byte replaced by any byte (no UTF-8 any more), two
// stretches swapped.
inline std::vector<QByteArray> Mutacoes(const QByteArray& original, int quantas, unsigned semente)
{
    using namespace mutacoes;
    std::mt19937 gerador(semente);
    const auto ate = [&](qsizetype n) { return n <= 0 ? qsizetype(0) : qsizetype(gerador() % std::uint32_t(n)); };
    const bool xml = original.trimmed().startsWith('<');
    const std::vector<Trecho> elementos = xml ? ElementosXml(original) : ElementosTlv(original);
    static const char* const enormes[] = {"99999999999999999999999999999999", "-1", "1e308", "NaN",
                                          "18446744073709551616", "0000000000000000000000000000000000000001"};
    std::vector<QByteArray> r;
    r.reserve(size_t(quantas));
    for (int i = 0; i < quantas; ++i) {
        QByteArray m = original;
        switch (gerador() % 6) {
        case 0: // truncated
            m.truncate(ate(m.size()));
            break;
        case 1: // an element deleted
            if (!elementos.empty()) {
                const Trecho& e = elementos[size_t(ate(qsizetype(elementos.size())))];
                m.remove(e.inicio, e.fim - e.inicio);
            }
            break;
        case 2: // an element (an Id, a tag of the code) given twice
            if (!elementos.empty()) {
                const Trecho& e = elementos[size_t(ate(qsizetype(elementos.size())))];
                m.insert(e.fim, original.mid(e.inicio, e.fim - e.inicio));
            }
            if (xml && gerador() % 2) {
                const qsizetype id = m.indexOf(" Id=\"");
                const qsizetype fim = id < 0 ? -1 : m.indexOf('"', id + 5);
                if (fim > 0)
                    m.insert(fim + 1, m.mid(id, fim + 1 - id));
            }
            break;
        case 3: { // a run of digits made huge
            std::vector<qsizetype> inicios;
            for (qsizetype p = 0; p < m.size(); ++p)
                if (std::isdigit(static_cast<unsigned char>(m[p])) && (p == 0 || !std::isdigit(static_cast<unsigned char>(m[p - 1]))))
                    inicios.push_back(p);
            if (!inicios.empty()) {
                const qsizetype p = inicios[size_t(ate(qsizetype(inicios.size())))];
                qsizetype f = p;
                while (f < m.size() && std::isdigit(static_cast<unsigned char>(m[f])))
                    ++f;
                m.replace(p, f - p, enormes[gerador() % std::size(enormes)]);
            }
            break;
        }
        case 4: // any byte in place of one
            if (!m.isEmpty())
                m[ate(m.size())] = char(gerador() % 256);
            break;
        default: { // two stretches swapped
            const qsizetype a = ate(m.size()), b = ate(m.size());
            const qsizetype ini = qMin(a, b), fim = qMax(a, b);
            const qsizetype meio = ini + ate(fim - ini);
            m = m.left(ini) + m.mid(meio, fim - meio) + m.mid(ini, meio - ini) + m.mid(fim);
            break;
        }
        }
        r.push_back(m);
    }
    return r;
}

// Runs the reader on each mutation: it may read, or refuse with an operator's text (a
// kalvo::Exception with a message, or a false answer); any other way out fails the case.
inline void LeituraResiste(const std::vector<QByteArray>& casos, const std::function<void(const QByteArray&)>& ler)
{
    for (size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE("mutação " + std::to_string(i) + ": " + casos[i].left(160).toStdString());
        try {
            ler(casos[i]);
        } catch (const Exception& e) {
            EXPECT_FALSE(e.mensagem().trimmed().isEmpty());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "falha sem texto do programa: " << e.what();
        }
    }
}

} // namespace kalvo::teste
