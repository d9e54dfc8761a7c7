#pragma once

// What every fuzz target shares. A reader fed anything either reads or refuses with a
// kalvo::Exception whose message says what is wrong; any other exception escapes the target,
// which libFuzzer and our corpus driver both count as a finding, as they do a failed check.

#include "base/Excecoes.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kalvo::fuzz {

[[noreturn]] inline void Falhar(const char* oQue)
{
    std::fprintf(stderr, "fuzz: %s\n", oQue);
    std::fflush(stderr);
    std::abort();
}

#define KALVO_FUZZ_CONFERIR(condicao)                                                                              \
    do {                                                                                                           \
        if (!(condicao))                                                                                           \
            ::kalvo::fuzz::Falhar("conferência falhou: " #condicao);                                               \
    } while (0)

// The input without a copy; valid during the call only.
inline QByteArray Bytes(const std::uint8_t* dados, std::size_t tamanho)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
}

// The input as a file reader takes it.
inline QString Texto(const std::uint8_t* dados, std::size_t tamanho)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
}

// Runs one reading; true when it went through, false when it was refused with a reason.
template <class F>
bool Ler(F&& leitura)
{
    try {
        leitura();
        return true;
    } catch (const EAbort&) {
        Falhar("leitura interrompida sem motivo (EAbort)");
    } catch (const Exception& e) {
        if (e.mensagem().trimmed().isEmpty())
            Falhar("recusa sem motivo");
        return false;
    }
}

// Splits a selector byte off the front of the input: targets that read in several ways (a
// layout, a record kind) let the fuzzer choose.
struct Entrada {
    std::uint8_t seletor = 0;
    const std::uint8_t* dados = nullptr;
    std::size_t tamanho = 0;

    Entrada(const std::uint8_t* d, std::size_t n)
    {
        if (n > 0) {
            seletor = d[0];
            dados = d + 1;
            tamanho = n - 1;
        } else {
            dados = d;
        }
    }
    QByteArray bytes() const { return Bytes(dados, tamanho); }
    QString texto() const { return Texto(dados, tamanho); }
};

} // namespace kalvo::fuzz
