/*
 * Checks how a program's version is read from its ELF file and how text is reduced to ASCII
 * letters and digits. The sample program is named by an environment variable; one test reads its
 * version in four formats, the next damages copies of it and expects the fallback "1.0.0".
 */
#include "base/Programa.h"
#include "log/uServicosShell.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kalvo {
namespace {

const QString amostra = qEnvironmentVariable("KALVO_AMOSTRA_VERSAO");

TEST(VersaoDoArquivo, DaSecaoDoExecutavel)
{
    struct Caso { bool quatro; bool semPontos; const char* esperado; };
    const Caso casos[] = {
        {true, false, "7.5.6.0"},
        {false, false, "7.5"},
        {true, true, "7560"},
        {false, true, "75"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(VersaoDoArquivo(amostra, c.quatro, c.semPontos), QLatin1String(c.esperado));
    }
}

QByteArray LerTudo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Trocar(QByteArray b, const QByteArray& de, const QByteArray& para)
{
    // Equal sizes leave the offsets inside the ELF file valid, so a refusal comes from the changed
    // text and not from a shifted file.
    EXPECT_EQ(de.size(), para.size());
    EXPECT_EQ(b.count(de), 1);
    return b.replace(de, para);
}

QByteArray NaPosicao(QByteArray b, qsizetype pos, const QByteArray& bytes)
{
    b.replace(pos, bytes.size(), bytes);
    return b;
}

TEST(VersaoDoArquivo, SemVersaoLegivelDaUmPontoZero)
{
    const QByteArray elf = LerTudo(amostra);
    // The literal is split because E is a hex digit and would be read as part of the escape.
    ASSERT_TRUE(elf.startsWith("\x7f" "ELF"));
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());

    struct Caso { const char* nome; QByteArray conteudo; };
    // The explicit 17 bytes include the closing zero: "7.5.60" is one character shorter and gets a
    // second zero to fill the space.
    const Caso casos[] = {
        {"texto.txt", "isto nao e um programa\n"},
        {"vazio", ""},
        {"cortado", elf.left(100)},
        {"parte-nao-numerica", Trocar(elf, "KALVOVER:7.5.6.0", "KALVOVER:7.5.x.0")},
        {"tres-partes", Trocar(elf, QByteArray("KALVOVER:7.5.6.0\0", 17), QByteArray("KALVOVER:7.5.60\0\0", 17))},
        {"outro-prefixo", Trocar(elf, "KALVOVER:7.5.6.0", "KALVOVAR:7.5.6.0")},
        {"cabecalhos-fora-do-arquivo", NaPosicao(elf, 0x28, QByteArray(8, '\x7f'))},
        {"elf32", NaPosicao(elf, 4, QByteArray(1, '\x01'))},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString caminho = tmp.filePath(QLatin1String(c.nome));
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.conteudo);
        f.close();
        EXPECT_EQ(VersaoDoArquivo(caminho, true, false), QLatin1String("1.0.0"));
    }
    for (const QString& caminho : {tmp.filePath(QStringLiteral("nao-existe")), tmp.path(),
                                   CaminhoDoExecutavel() /* ELF without the section */}) {
        SCOPED_TRACE(caminho.toStdString());
        // The fallback keeps its dots even though semPontos is true.
        EXPECT_EQ(VersaoDoArquivo(caminho, true, true), QLatin1String("1.0.0"));
    }
}

TEST(SomenteAlfanumericos, LetrasEDigitos)
{
    struct Caso { const char* entrada; const char* saida; };
    // Accented letters are dropped, not replaced by their base: of "ação 1" remain a, o and 1.
    // Upper-casing everything first would turn ß into SS and let it through.
    const Caso casos[] = {
        {"12.345.678/0001-95", "12345678000195"},
        {"ação 1", "AO1"},
        {"abcXYZ 09-_!?", "ABCXYZ09"},
        {"Ünïcødé ß", "NCD"},
        {"１２", ""}, // full-width digits are not 0-9
        {"", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(SomenteAlfanumericos(QString::fromUtf8(c.entrada)), QLatin1String(c.saida));
    }
}

} // namespace
} // namespace kalvo
