/*
 * Checks the scrambling that turns text into hex digits and back with a 48-character key. The
 * output starts with the pair 80 and has one more pair per character; each pair depends on the one
 * before it and on one key character, so the tests can undo single pairs by hand. The helpers call
 * the function directly with the test key. The last test goes through TDados, which takes its key
 * from the program folder, and therefore sets up that folder first.
 */
#include "DadosDeTeste.h"
#include "data/connection/uEmbaralhador.h"
#include "data/module/uDados.h"

#include <gtest/gtest.h>

using namespace kalvo;
using teste::kChaveEmbaralhador;

namespace {

QString C(const QString& s) { return Embaralhar(QStringLiteral("C"), s, kChaveEmbaralhador); }
QString D(const QString& s) { return Embaralhar(QStringLiteral("D"), s, kChaveEmbaralhador); }

// Pair 0 is the leading 80, so pair i belongs to the i-th character of the text, counted from 1.
int Par(const QString& s, int i) { return s.mid(2 * i, 2).toInt(nullptr, 16); }

} // namespace

TEST(Embaralhador, TextoVazioEAcaoDesconhecida)
{
    EXPECT_EQ(C(QString()), QString()); // not the two leading digits
    EXPECT_EQ(D(QString()), QString());
    // The action letter is case-sensitive: c, d and unknown letters give an empty text and no
    // exception.
    EXPECT_EQ(Embaralhar(QStringLiteral("c"), QStringLiteral("1234"), kChaveEmbaralhador), QString());
    EXPECT_EQ(Embaralhar(QStringLiteral("d"), C(QStringLiteral("1234")), kChaveEmbaralhador), QString());
    EXPECT_EQ(Embaralhar(QStringLiteral("X"), QStringLiteral("1234"), kChaveEmbaralhador), QString());
}

TEST(Embaralhador, ValorConhecidoEFormato)
{
    // "A" (65) with a key starting with 'A': ((128 + 65) mod 255) xor 65 = 128.
    const QString chave = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKL");
    EXPECT_EQ(Embaralhar(QStringLiteral("C"), QStringLiteral("A"), chave), QStringLiteral("8080"));
    EXPECT_EQ(Embaralhar(QStringLiteral("D"), QStringLiteral("8080"), chave), QStringLiteral("A"));

    const QString tres = C(QStringLiteral("abc"));
    // Three characters give four pairs, counting the leading one.
    EXPECT_EQ(tres.size(), 8);
    EXPECT_TRUE(tres.startsWith(QStringLiteral("80")));
    EXPECT_EQ(tres, tres.toUpper());
    EXPECT_EQ(D(tres), QStringLiteral("abc"));
    EXPECT_EQ(D(tres.toLower()), QStringLiteral("abc")); // hex digits in either case
}

TEST(Embaralhador, IdaEVoltaPorCodigoDeCaractere)
{
    struct Caso {
        char16_t codigo;
        bool volta;
    };
    // Codes 1 to 255 fit the mod 255 arithmetic. For 255 after the leading 128, (128 + 255) mod
    // 255 is 128; undoing it finds no increase, so 0 + 255 gives 255 back. Codes from 256 up are
    // expected to be lost.
    const Caso casos[] = {{1, true}, {'a', true}, {0xE7 /* ç */, true}, {255, true}, {256, false}, {0x20AC /* € */, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(int(c.codigo));
        const QString s = QString(QChar(c.codigo));
        EXPECT_EQ(D(C(s)) == s, c.volta);
    }
    const QString senha = QStringLiteral(" Senha çom brancos 123 ");
    EXPECT_EQ(D(C(senha)), senha);
}

TEST(Embaralhador, ChaveVoltaAoInicioNoCaractere49)
{
    const QString texto(49, u'x');
    const QString s = C(texto);
    ASSERT_EQ(s.size(), 2 + 2 * 49);
    // Pair 49 combines with key character 1 again: undoing it with that character gives the text back.
    const int b = Par(s, 48), c = Par(s, 49);
    // The key has 48 characters, so character 49 uses index 0 again, while character 48 uses the
    // last index, 47.
    const int e = c ^ kChaveEmbaralhador[0].unicode();
    // Reverses the mod 255 sum: when the unmasked value is not greater than the previous pair, the
    // sum had wrapped and 255 is added back.
    EXPECT_EQ(b < e ? e - b : e - b + 255, int('x'));
    // And pair 48 with key character 48.
    const int e48 = Par(s, 48) ^ kChaveEmbaralhador[47].unicode();
    const int b47 = Par(s, 47);
    EXPECT_EQ(b47 < e48 ? e48 - b47 : e48 - b47 + 255, int('x'));
    EXPECT_EQ(D(s), texto);
}

TEST(Embaralhador, ParQueNaoEHexadecimalLevanta)
{
    // The leading pair alone is refused as well, so text to be undone needs at least one pair
    // after it.
    for (const char* ruim : {"80", "8", "80ZZ", "G080", "80 1"}) {
        SCOPED_TRACE(ruim);
        EXPECT_THROW(D(QString::fromLatin1(ruim)), Exception);
    }
    // An odd trailing digit is left unread, as the other programs do.
    EXPECT_EQ(D(C(QStringLiteral("ab")) + u'F'), QStringLiteral("ab"));
}

TEST(Embaralhador, ChaveValida)
{
    EXPECT_TRUE(ChaveDoEmbaralhadorValida(kChaveEmbaralhador));
    EXPECT_FALSE(ChaveDoEmbaralhadorValida(kChaveEmbaralhador.left(47)));
    EXPECT_FALSE(ChaveDoEmbaralhadorValida(kChaveEmbaralhador + u'A'));
    // The length stays at 48 here and in the next check, so the last character alone makes the key
    // invalid.
    EXPECT_FALSE(ChaveDoEmbaralhadorValida(kChaveEmbaralhador.left(47) + u'a'));
    EXPECT_FALSE(ChaveDoEmbaralhadorValida(kChaveEmbaralhador.left(47) + u'-'));
}

TEST(Embaralhador, CryptUsaAChaveDaInstalacao)
{
    {
        // The folder must be in place before TDados is created, since the key comes from that
        // installation.
        teste::PastaDoSistema pasta;
        TDados dados;
        EXPECT_TRUE(dados.TemChaveDoEmbaralhador());
        EXPECT_EQ(dados.Crypt(QStringLiteral("C"), QStringLiteral("1234")), C(QStringLiteral("1234")));
        EXPECT_EQ(dados.Crypt(QStringLiteral("D"), C(QStringLiteral("1234"))), QStringLiteral("1234"));
        EXPECT_EQ(dados.Crypt(QStringLiteral("c"), QStringLiteral("1234")), QString());
    }
    {
        // Without the installation's key nothing is scrambled with a guessed one.
        QTemporaryDir vazia;
        DefinirPastaDoPrograma(vazia.path());
        TDados dados;
        EXPECT_FALSE(dados.TemChaveDoEmbaralhador());
        EXPECT_THROW(dados.Crypt(QStringLiteral("C"), QStringLiteral("1234")), Exception);
        // Empty text needs no key, so it returns empty where other text throws.
        EXPECT_EQ(dados.Crypt(QStringLiteral("C"), QString()), QString());
        // The program folder is global state; resetting it keeps later tests from using a
        // temporary directory that is about to be deleted.
        DefinirPastaDoPrograma(QString());
    }
}
