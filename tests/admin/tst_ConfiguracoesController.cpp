// Rules of the configuration changes that need no database.

#include "admin/uConfiguracoesController.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {
// Decodes as UTF-8 because the expected messages carry accents such as "não" and "dígitos"; read
// as Latin-1 each accented letter would become two characters and no message would match.
QString S(const char* s) { return QString::fromUtf8(s); }
} // namespace

// The rows pin the order of the decisions: an empty value gives (vazio) before the name is looked
// at, so an emptied EMAILSENHA is not masked. Then a secret name gives ***, and any other name
// lets the value through. The name matches in either case, as token_cosmos and idtoken show.
TEST(ConfiguracoesController, ValorNoLog)
{
    struct Caso {
        const char* campo;
        const char* valor;
        const char* log;
    };
    const Caso casos[] = {
        {"SENHACERTIFICADO", "abc", "***"},
        {"EMAILSENHA", "", "(vazio)"},      // an emptied secret shows as empty
        {"TOKEN", "X", "***"},
        {"token_cosmos", "X", "***"},       // beyond the exact names
        {"CLIENT_SECRET", "X", "***"},
        {"CHAVE_PIX", "X", "***"},
        {"CSRT", "X", "***"},
        {"NFSE_WS_FRASE", "X", "***"},
        {"NFSE_WS_CHAVE_PRIVADA", "X", "***"},
        {"CODIGO_ATIVACAO", "12345678", "***"},
        {"CODIGO_ATIVACAO_NOVO", "1", "1"}, // an exact name, not a prefix
        {"CSRT_ID", "01", "01"},
        {"IDTOKEN", "000001", "000001"},    // the CSC id is no secret, though it holds TOKEN
        {"idtoken", "2", "2"},
        {"IDTOKEN_CSRT", "X", "***"},       // only the exact name is exempt
        {"SERIE", "1", "1"},
        {"SERIE", "", "(vazio)"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.campo);
        EXPECT_EQ(ValorParaLog(S(k.campo), S(k.valor)), S(k.log));
    }
}

// Blanks around the number are dropped (" 12 " gives 12), and -1 stands for a text that is no
// series. Length counts as well as value: "890" is taken but "0890" is refused.
TEST(ConfiguracoesController, NumeroDaSerie)
{
    const std::pair<const char*, int> casos[] = {
        {"001", 1}, {"890", 890}, {"0890", -1}, {"", -1}, {"  ", -1}, {"1A", -1}, {" 12 ", 12}, {"-1", -1},
    };
    for (const auto& [serie, n] : casos) {
        SCOPED_TRACE(serie);
        EXPECT_EQ(NumeroDaSerie(S(serie)), n);
    }
}

TEST(ConfiguracoesController, CodigosFiscais)
{
    // The %1 stays in the text until arg() puts in the refused code, so each row must show the
    // code exactly as typed, "0900" with its four characters included.
    const QString icms = S("O CST do ICMS leva a origem (0 a 8) na frente de um CST que a NF-e aceita: 000, 041, "
                           "060... O %1 não existe.");
    struct Caso {
        const char* campo;
        const char* codigo;
        QString recusa; // empty: taken
    };
    // The field name chooses the rule, so one code can pass in one field and fail in another. 6102
    // has four digits but CFOP wants a leading 5, while 610 starts with the right 6 for
    // CFOP_EXTERNO and is one digit short.
    const Caso casos[] = {
        {"CST_ICMS", "060", {}},
        {"CST_ICMS", "015", {}},
        {"CST_EXTERNO", "841", {}},
        {"CST_ICMS", "900", icms.arg(S("900"))},   // origin 9
        {"CST_ICMS", "0900", icms.arg(S("0900"))}, // 4 characters
        {"CST_ICMS", "", {}},
        {"CSOSN", "102", {}},
        {"CSOSN_EXTERNO", "104", S("O CSOSN 104 não existe na NF-e. Os que existem: 101, 102, 103, 201, 202, 203, "
                                   "300, 400, 500 e 900.")},
        {"CFOP", "5102", {}},
        {"CFOP", "6102", S("O CFOP dentro do estado tem 4 dígitos e começa com 5.")},
        {"CFOP_EXTERNO", "610", S("O CFOP para outro estado tem 4 dígitos e começa com 6.")},
        {"CST_SAIDA", "49", {}},
        {"CST_ENTRADA", "99", {}},
        {"CST_SAIDA", "57", S("O CST 57 de PIS e COFINS não existe na NF-e.")},
        {"CST_ENTRADA", "00", S("O CST 00 de PIS e COFINS não existe na NF-e.")},
        {"CST_IPI", "53", {}},
        {"CST_IPI", "00", {}},
        {"CST_IPI", "06", S("O CST 06 do IPI não existe na NF-e.")},
        {"CST_IPI", "5", S("O CST 5 do IPI não existe na NF-e.")},
        {"ALIQ_ICMS", "abc", {}}, // not a fiscal code
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(std::string(k.campo) + " " + k.codigo);
        EXPECT_EQ(RecusaDoCodigoFiscal(S(k.campo), S(k.codigo)), k.recusa);
    }
}

// The last digit used is start + size - 1 and may not pass 13. A size of 0 counts as 5 and a start
// below 1 as 8, so (-3, 7) becomes 8 + 7 - 1 = 14 and is refused with the adjusted start in the
// message.
TEST(ConfiguracoesController, EtiquetaDaBalanca)
{
    struct Caso {
        double posicao, tamanho;
        const char* ate; // empty: fits
    };
    const Caso casos[] = {
        {0, 0, ""},     // 8 and 5 end at 12
        {8, 6, ""},     // ends at 13
        {9, 6, "começa no 9 e tem 6 dígitos (iria até o 14)"},
        {9.9, 5.9, ""}, // decimals dropped: 9 + 5 - 1
        {-3, 7, "começa no 8 e tem 7 dígitos (iria até o 14)"}, // a start below 1 is 8
        {14, 0, "começa no 14 e tem 5 dígitos (iria até o 18)"},
        {1, 14, "começa no 1 e tem 14 dígitos (iria até o 14)"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(std::to_string(k.posicao) + " " + std::to_string(k.tamanho));
        const QString r = RecusaDaEtiquetaDaBalanca(k.posicao, k.tamanho);
        // Tests the first character: an empty text means the label fits, so the refusal must be
        // empty and the row ends here.
        if (!*k.ate) {
            EXPECT_TRUE(r.isEmpty()) << r.toStdString();
            continue;
        }
        EXPECT_EQ(r, S("O valor da etiqueta da balança não cabe nos 13 dígitos do código: ") + S(k.ate) + u'.');
    }
}
