// The one reader of outside JSON: its limits of depth and size, refused naming the peer; what
// is not JSON read as discarded; whole numbers taken only when they fit.

#include "base/JsonDeFora.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace kalvo;
using Json = nlohmann::json;

namespace {

// Opens and closes the same number of arrays, so the text is valid JSON and only its depth can be
// refused: Aninhado(2) gives [[]].
QByteArray Aninhado(int niveis)
{
    return QByteArray(niveis, '[') + QByteArray(niveis, ']');
}

// Turns the outcome into text that a table can compare: the message of the refusal, or a null
// string when the reader returns. Only EJsonDeFora is caught, so another exception fails the test.
QString Recusa(const QByteArray& texto)
{
    try {
        LerJsonDeFora<Json>(texto, QStringLiteral("do banco"));
    } catch (const EJsonDeFora& e) {
        return e.mensagem();
    }
    return {};
}

TEST(JsonDeFora, LimitesRecusadosComQuemMandou)
{
    const QString fundo = QStringLiteral("Resposta do banco recusada: JSON com mais de 256 níveis de aninhamento");
    // The row cut short never closes its arrays, yet the refusal expected is the one for depth.
    // The last row is 3 bytes plus kTamanhoJSON - 3 spaces, exactly the limit, which is still
    // accepted; one byte more is refused.
    const struct {
        const char* nome;
        QByteArray texto;
        QString recusa;
    } casos[] = {
        {"100000 níveis", Aninhado(100000), fundo},
        {"300 níveis", Aninhado(300), fundo},
        {"200 níveis", Aninhado(200), {}},
        {"cortado no fundo", QByteArray(100000, '['), fundo},
        {"grande demais", QByteArray(kTamanhoJSON + 1, ' '),
         QStringLiteral("Resposta do banco recusada: maior que 8 MiB")},
        {"no tamanho", "[1]" + QByteArray(kTamanhoJSON - 3, ' '), {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(Recusa(c.texto), c.recusa);
    }
}

// What is not JSON is the reader's to take as it always has: a discarded value, no exception.
TEST(JsonDeFora, TextoQueNaoEJsonLidoComoDescartado)
{
    for (const QByteArray& texto : {QByteArray("{\"a\":"), QByteArray("<html>"), QByteArray(), QByteArray("[1,]")}) {
        SCOPED_TRACE(texto.toStdString());
        EXPECT_TRUE(LerJsonDeFora<Json>(texto, QStringLiteral("do banco")).is_discarded());
        EXPECT_TRUE(ObjetoJsonDeFora<Json>(texto, QStringLiteral("do banco")).empty());
    }
    // Valid JSON whose top level is not an object gives an empty object; the object inside the
    // array is not taken out.
    EXPECT_EQ(ObjetoJsonDeFora<Json>("[{\"a\":1}]", QStringLiteral("do banco")), Json::object());
    EXPECT_EQ(ObjetoJsonDeFora<Json>("{\"a\":1}", QStringLiteral("do banco")).at("a"), 1);
}

TEST(JsonDeFora, InteiroSoQuandoCabe)
{
    // 18446744073709551615 fits an unsigned 64-bit integer and would turn into -1 in a plain cast.
    // 9223372036854775808.0 is exactly 2^63, the double INT64_MAX itself rounds to, so comparing
    // with "not greater than INT64_MAX" in doubles would let it in.
    const struct {
        const char* texto;
        std::optional<std::int64_t> valor;
    } casos[] = {
        {"3600", 3600},
        {"-1", -1},
        {"3600.0", 3600},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"-9223372036854775808", INT64_MIN},
        {"1e300", std::nullopt},
        {"-1e300", std::nullopt},
        {"9223372036854775808.0", std::nullopt},
        {"0.5", std::nullopt},
        {"\"3600\"", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(InteiroJson(Json::parse(c.texto)), c.valor);
    }
}

} // namespace
