// The acquirer of a card payment from its TEF answer, for the NFC-e payment group and for the
// CF-e payment: the answer's own data first, the network name's table only without it.

#include "fiscal/uDeducoesDoCartao.h"
#include "nfe/model/KvNFeClasses.h"
#include "payments/tef/KvTEFResposta.h"
#include "sat/cfe/dfeCFe.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

TKvTEFResp Resposta(const char* rede, const char* cnpj, const char* codigo)
{
    TKvTEFResp r;
    r.Rede = QString::fromUtf8(rede);
    r.NFCeSAT.CNPJCredenciadora = QString::fromUtf8(cnpj);
    r.NFCeSAT.CodigoCredenciadora = QString::fromUtf8(codigo);
    return r;
}

} // namespace

TEST(CredenciadoraDoCartao, NFCe)
{
    struct Caso {
        const char* rede;
        const char* cnpj; // the answer's
        const char* esperado;
        TtpIntegra integracao;
    };
    const Caso casos[] = {
        {"STONE", " 16.501.555/0001-57 ", "16501555000157", TtpIntegra::tiPagIntegrado}, // kept to letters and digits
        {"CIELO", "AB.CDE.FGH/0001-XY", "ABCDEFGH0001XY", TtpIntegra::tiPagIntegrado},
        {"REDECARD CREDITO", "", "01425787000104", TtpIntegra::tiPagIntegrado},
        {"MaxiRede", "", "01425787000104", TtpIntegra::tiPagIntegrado}, // "rede" anywhere in the first word
        {"CREDPAR", "", "07599577000100", TtpIntegra::tiPagIntegrado},  // tested before "rede"
        {"CIELO", "  ", "", TtpIntegra::tiPagNaoIntegrado},             // neither: not integrated
        {"", "", "", TtpIntegra::tiPagNaoIntegrado},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rede);
        SCOPED_TRACE(c.cnpj);
        nfe::TpagCollectionItem pag;
        pag.CNPJ = QStringLiteral("99999999000199"); // whatever was there goes
        DeduzirCredenciadoraNFCe(pag, Resposta(c.rede, c.cnpj, ""));
        EXPECT_EQ(pag.CNPJ, QString::fromLatin1(c.esperado));
        EXPECT_EQ(pag.tpIntegra, c.integracao);
    }
}

TEST(CredenciadoraDoCartao, SAT)
{
    struct Caso {
        const char* rede;
        const char* codigo; // the answer's
        int cAdmC;
    };
    const Caso casos[] = {
        {"CIELO", "25", 25}, // a numeric code is kept
        {"CIELO", " 7 ", 7},
        {"CIELO", "abc", 12}, // not a number: the table
        {"cielo", "", 12},
        {"CIELO", "999", 12},  // 999 is no code
        {"Credicard", "", 13}, // by the beginning of the word
        {"SICREDI DEBITO", "", 1},
        {"REDECARD", "", 25},
        {"RP", "", 27},
        {"STONE", "", 999}, // an unknown word
        {"", "", 999},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rede);
        SCOPED_TRACE(c.codigo);
        cfe::TMPCollectionItem pag;
        DeduzirCredenciadoraSAT(pag, Resposta(c.rede, "", c.codigo));
        EXPECT_EQ(pag.cAdmC, c.cAdmC);
    }
}
