// The delivery phone's text rules, the customer panel's texts and the price lookup's pattern.
#include "sale/uConsultaDePreco.h"
#include "sale/uFoneDoDelivery.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

TEST(FoneDoDelivery, ReducoesDoTexto)
{
    struct Caso {
        const char *texto, *semSeparadores, *digitos, *celular, *padrao;
    };
    // Each column reduces the text further. "(11) 9 8765-4321" loses its separators, then the two
    // leading digits of the 11, and the nine left are wrapped in percent signs; a 10-digit number
    // keeps eight. Text without digits must give an empty pattern, because "%%" in a LIKE would
    // match every phone.
    const Caso casos[] = {
        {"(11) 9 8765-4321", "11987654321", "11987654321", "987654321", "%987654321%"},
        {"11.98765.4321", "11987654321", "11987654321", "987654321", "%987654321%"},
        {"(11)3456-7890", "1134567890", "1134567890", "34567890", "%34567890%"}, // a fixed line: DDD dropped too
        {"987654321", "987654321", "987654321", "987654321", "%987654321%"},     // 9 digits keep them all
        {"98/76_54,3", "9876543", "9876543", "9876543", "%9876543%"},
        {"abc", "abc", "", "", ""}, // letters stay out of the search
        {"", "", "", "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(SemSeparadoresDeFone(T(c.texto)), T(c.semSeparadores));
        EXPECT_EQ(ApenasDigitos(T(c.texto)), T(c.digitos));
        EXPECT_EQ(DigitosDoCelular(T(c.texto)), T(c.celular));
        EXPECT_EQ(PadraoDaBuscaPorFone(T(c.texto)), T(c.padrao));
    }
}

TEST(FoneDoDelivery, CaracteresQueOCampoAceita)
{
    // Besides digits, the field lets Backspace, Tab and Esc through. The \x1b stays last in the
    // literal: a hex escape takes in any hex digits that follow it.
    for (const QChar c : QStringLiteral("0123456789\b\t\x1b"))
        EXPECT_TRUE(CaractereDoFoneAceito(c)) << int(c.unicode());
    // Separators are refused as keystrokes, even though the reductions above know how to strip
    // them from a text.
    for (const QChar c : QStringLiteral("a()-. +*,"))
        EXPECT_FALSE(CaractereDoFoneAceito(c)) << int(c.unicode());
}

TEST(FoneDoDelivery, EnderecoDoCliente)
{
    struct Caso {
        const char *endereco, *numero, *bairro, *complemento, *esperado;
    };
    // Parts are trimmed and blank ones skipped together with their separator. A comma joins street
    // and number, a middle dot joins the rest, so a number without a street starts the text: "10
    // ·  FUNDOS". The fallback sentence appears only when all four are blank.
    const Caso casos[] = {
        {"RUA A", "10", "CENTRO", "AP 2", "RUA A, 10  ·  CENTRO  ·  AP 2"},
        {" RUA A ", " ", "CENTRO", "", "RUA A  ·  CENTRO"},
        {"", "", "CENTRO", "", "CENTRO"}, // a district alone, no leading separator
        {"", "10", "", "FUNDOS", "10  ·  FUNDOS"},
        {"  ", "", " ", "", "Sem endereço cadastrado — a entrega vai precisar dele"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(EnderecoDoCliente(T(c.endereco), T(c.numero), T(c.bairro), T(c.complemento)), T(c.esperado));
    }
}

TEST(FoneDoDelivery, CelularComDDD)
{
    struct Caso {
        const char* fone;
        int digitos; // -1: accepted
    };
    // Ten or eleven digits pass and return an empty text. Separators don't count: "(11)
    // 98765-4321" has eleven digits. For the refused ones, the count in digitos must close the
    // message, as in 9, 0 or 12.
    const Caso casos[] = {{"(11) 98765-4321", -1}, {"1134567890", -1}, {"987654321", 9}, {"", 0}, {"119876543210", 12}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fone);
        const QString falha = FalhaDoCelular(T(c.fone));
        if (c.digitos < 0) {
            EXPECT_TRUE(falha.isEmpty());
            continue;
        }
        EXPECT_TRUE(falha.startsWith(T("Informe o celular com DDD: 11 dígitos (ou 10, se for telefone fixo).")));
        EXPECT_TRUE(falha.endsWith(T("Foram digitados %1.").arg(c.digitos))) << falha.toStdString();
    }
    // Ctrl+C's own check counts characters without separators: nine digits pass it.
    EXPECT_GE(SemSeparadoresDeFone(T("98765-4321")).size(), kCaracteresDoCadastro);
}

TEST(FoneDoDelivery, NinguemComONumero)
{
    struct Caso {
        const char* fone;
        bool naCopia;
        const char* endereco; // empty: the quick registration opens
    };
    // The order of the checks shows here: a number without DDD is reported first, with or without
    // the server; only a complete one reaches the copy check. When both pass, the panel stays
    // empty.
    const Caso casos[] = {
        {"987654321", false, "Complete o celular com DDD para cadastrar"},
        {"987654321", true, "Complete o celular com DDD para cadastrar"}, // the short number comes first
        {"11987654321", true, "Sem o servidor não dá para cadastrar: siga sem cliente ou com o CPF na nota"},
        {"11987654321", false, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.fone << " " << c.naCopia);
        const TPainelDoCliente p = PainelNaoEncontrado(T(c.fone), c.naCopia);
        EXPECT_EQ(p.endereco, T(c.endereco));
        // The title and the address line go together: both are filled, or both are empty.
        EXPECT_EQ(p.cliente, *c.endereco ? T("Cliente não encontrado") : QString());
    }
    // The argument picks the wording: 0 speaks of registering a new customer, a code such as 7 of
    // changing an existing one.
    EXPECT_EQ(TextoCadastroNaCopia(0),
              T("Sem o servidor não dá para cadastrar cliente novo: o cadastro fica para quando "
                "o servidor voltar. Siga sem cliente ou com o CPF na nota."));
    EXPECT_TRUE(TextoCadastroNaCopia(7).startsWith(T("Sem o servidor não dá para alterar o cadastro do cliente: ")));
}

TEST(ConsultaDePreco, PadraoDaBusca)
{
    struct Caso {
        const char *texto, *prefixo, *padrao;
    };
    // Text starting with the scale prefix is cut to six characters, so 2000004015008 searches
    // "200000%" and the digits after them don't matter. An empty prefix turns the cut off. Blank
    // text gives no pattern at all, since a lone "%" would match every product.
    const Caso casos[] = {
        {"7891234567895", "2", "7891234567895%"}, {"2000004015008", "2", "200000%"}, // a scale label: its first 6 characters
        {"2000004015008", "", "2000004015008%"},  {"ARROZ", "2", "ARROZ%"},          {"   ", "2", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(PadraoDaConsultaDePreco(T(c.texto), T(c.prefixo)), T(c.padrao));
    }
}
