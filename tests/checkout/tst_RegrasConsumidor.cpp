#include "checkout/uRegrasConsumidor.h"
#include "dfe/codes/KvValidador.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

Currency V(const char* t) { return Currency::FromString(QString::fromLatin1(t)); }

const char* const kAcimaSP = "Informe o CPF/CNPJ do consumidor: acima de R$ 10.000,00 o estado SP não autoriza a NFC-e "
                             "sem identificação.";
const char* const kAcimaPE = "Informe o CPF/CNPJ do consumidor: acima de R$ 5.000,00 o estado PE não autoriza a NFC-e "
                             "sem identificação.";

TEST(DocumentoDoConsumidor, LimiteETamanho)
{
    const struct {
        const char* documento;
        const char* uf;
        const char* total;
        const char* recusa; // empty: passes
    } casos[] = {
        {"", "SP", "10000", ""},
        {"", "SP", "10000,01", kAcimaSP},
        {"000.000.000-00", "SP", "10000,01", kAcimaSP}, // eleven zeros: not identified
        {"", " pe ", "5000", ""},
        {"", "PE ", "5000,01", kAcimaPE},
        {"123.456.789-09", "SP", "20000", ""},
        {"11.222.333/0001-81", "PE", "20000", ""},
        {"1234567890", "SP", "1", "Tamanho do CPF/CNPJ Inválido!"},
        {"123456789012", "SP", "1", "Tamanho do CPF/CNPJ Inválido!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.documento) + " " + c.uf + " " + c.total);
        EXPECT_EQ(ConferirDocumentoDoConsumidor(QString::fromUtf8(c.documento), QString::fromUtf8(c.uf), V(c.total)),
                  QString::fromUtf8(c.recusa));
    }
}

// The check digits are verified whatever kind of company sells: a wrong CPF is refused with the
// validator's own text, also where the company is a "JURÍDICA" one.
TEST(DocumentoDoConsumidor, DigitosVerificadores)
{
    for (const char* errado : {"123.456.789-00", "11.222.333/0001-80"}) {
        SCOPED_TRACE(errado);
        const QString texto = ConferirDocumentoDoConsumidor(QString::fromLatin1(errado), QStringLiteral("SP"), V("1"));
        EXPECT_FALSE(texto.isEmpty());
        EXPECT_EQ(texto, TKvValidador::ValidarCNPJouCPF(QString::fromLatin1(errado)));
    }
}

TEST(DocumentoDoConsumidor, LimiteDoEstado)
{
    EXPECT_EQ(LimiteConsumidorSemIdentificacao(QStringLiteral("pe")), V("5000"));
    EXPECT_EQ(LimiteConsumidorSemIdentificacao(QString()), V("10000"));
    EXPECT_FALSE(ExigeIdentificacaoConsumidor(QStringLiteral("RJ"), V("10000")));
    EXPECT_TRUE(ExigeIdentificacaoConsumidor(QStringLiteral("RJ"), V("10000,01")));
}

} // namespace
