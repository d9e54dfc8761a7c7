// The payment kind letters as fiscal payment types, the sales on credit and the PIX providers.

#include "checkout/uRegrasPagamento.h"

#include <gtest/gtest.h>

using namespace kalvo;
using nfe::TTipoPagamento;

namespace {

// Checks the rules that turn a payment's kind letter, the TEF answer and the credit and dynamic
// PIX flags into a fiscal payment type, its text and a blocking message. Literals pass through T,
// which decodes them as UTF-8 so that accented texts compare equal. The main test walks a table of
// cases, in which ModalidadeTEF turns the modality text into the number handed to
// RegraDoPagamento. The smaller tests cover that number, the sales on credit and the provider
// lookup by name.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(RegraDoPagamento, LetrasETef)
{
    struct Caso {
        const char* tipo;
        bool fezTef;
        const char* modalidade;
        bool credito, pixDinamico;
        char letra; // 0: none
        TTipoPagamento tpag;
        bool cartao, pix;
        const char* xpag;
        const char* bloqueioComeca; // empty: not blocked
    };
    // Kind A takes its letter from the TEF modality: with TEF done, d gives E as debit and C gives
    // C as credit. Without a modality, or without TEF done, the letter stays A and a blocking
    // message comes back. Kind T depends on the credit flag instead: store credit when it is set,
    // otherwise "Outros".
    const Caso casos[] = {
        {"A", true, "d", false, false, 'E', TTipoPagamento::fpCartaoDebito, true, false, "", ""},
        {"A", true, " C ", false, false, 'C', TTipoPagamento::fpCartaoCredito, true, false, "", ""},
        {"A", true, "", false, false, 'A', TTipoPagamento::fpOutro, false, false, "", "A transação TEF desta venda"},
        {"A", false, "D", false, false, 'A', TTipoPagamento::fpOutro, false, false, "", "A forma de pagamento \"Cartão TEF\""},
        {"a", false, "", false, false, 'A', TTipoPagamento::fpOutro, false, false, "", "A forma de pagamento \"Cartão TEF\""},
        {" C ", false, "", false, false, 'C', TTipoPagamento::fpCartaoCredito, true, false, "", ""},
        {"D", true, "C", false, false, 'C', TTipoPagamento::fpCartaoCredito, true, false, "", ""}, // TEF answer wins
        {"I", false, "", false, false, 'I', TTipoPagamento::fpPagamentoInstantaneoEstatico, false, true, "", ""},
        {"I", false, "", false, true, 'I', TTipoPagamento::fpPagamentoInstantaneo, false, true, "", ""},
        {"R", true, "", false, false, 'R', TTipoPagamento::fpValeRefeicao, true, false, "", ""},
        {"R", false, "", false, false, 'R', TTipoPagamento::fpValeRefeicao, false, false, "", ""},
        {"T", false, "", true, false, 'T', TTipoPagamento::fpCreditoLoja, false, false, "", ""},
        {"T", false, "", false, false, 'T', TTipoPagamento::fpOutro, false, false, "Outros", ""},
        {"N", false, "", false, false, 'N', TTipoPagamento::fpOutro, false, false, "Outros", ""},
        {"V", false, "", false, false, 'V', TTipoPagamento::fpOutro, false, false, "Convênio", ""},
        {"X", false, "", false, false, 'X', TTipoPagamento::fpDepositoBancario, false, false, "", ""},
        {"Q", false, "", false, false, 'Q', TTipoPagamento::fpCheque, false, false, "", ""},
        {"  ", false, "", false, false, 0, TTipoPagamento::fpOutro, false, false, "", "A forma de pagamento está sem Tipo."},
        {"Z", false, "", false, false, 'Z', TTipoPagamento::fpOutro, false, false, "",
         "A forma de pagamento está com o Tipo \"Z\", que o sistema"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + "/" + c.modalidade + (c.fezTef ? " tef" : ""));
        const TRegraPagamento r =
            RegraDoPagamento(T(c.tipo), c.fezTef, ModalidadeTEF(T(c.modalidade)), c.credito, c.pixDinamico);
        // A letter of 0 in the table stands for a null QChar, as in the row whose kind is only
        // blanks.
        EXPECT_EQ(r.Letra, c.letra ? QChar(QLatin1Char(c.letra)) : QChar());
        EXPECT_EQ(r.TPag, c.tpag);
        // Gets the same arguments as the full rule and must agree with its TPag, so that the two
        // entry points cannot drift apart.
        EXPECT_EQ(TipoFiscalDoPagamento(T(c.tipo), c.fezTef, ModalidadeTEF(T(c.modalidade)), c.credito, c.pixDinamico),
                  c.tpag);
        EXPECT_EQ(r.Cartao, c.cartao);
        EXPECT_EQ(r.Pix, c.pix);
        EXPECT_EQ(r.PixDinamico, c.pix && c.pixDinamico);
        EXPECT_EQ(r.XPag, T(c.xpag));
        // The table holds only the start of the message, so its ending is free to change; an empty
        // entry demands that nothing is blocked.
        if (*c.bloqueioComeca)
            EXPECT_TRUE(r.Bloqueio.startsWith(T(c.bloqueioComeca))) << r.Bloqueio.toStdString();
        else
            EXPECT_TRUE(r.Bloqueio.isEmpty()) << r.Bloqueio.toStdString();
    }
}

TEST(RegraDoPagamento, ModalidadeDoTef)
{
    EXPECT_EQ(ModalidadeTEF(T(" d")), 1);
    EXPECT_EQ(ModalidadeTEF(T("C")), 2);
    // Two letters are not a modality: "DC" gives 0 and not the 1 of its first letter.
    EXPECT_EQ(ModalidadeTEF(T("DC")), 0);
    EXPECT_EQ(LetraDaModalidadeTEF(true, true), T("C"));
    // The second flag chooses between C and D; with the first one false there is no letter at all.
    EXPECT_EQ(LetraDaModalidadeTEF(true, false), T("D"));
    EXPECT_EQ(LetraDaModalidadeTEF(false, false), QString());
}

TEST(PagamentoAPrazo, SoUmaLetraSemCreditoDoCliente)
{
    // "BF" is refused although B and F each count alone, so the trimmed text has to match as a
    // whole. F stops counting once the credit flag is set.
    const struct {
        const char* tipo;
        bool credito, aPrazo;
    } casos[] = {
        {"B", false, true}, {" f ", false, true}, {"V", false, true}, {"BF", false, false},
        {"F", true, false}, {"D", false, false}, {"", false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        EXPECT_EQ(PagamentoAPrazo(T(c.tipo), c.credito), c.aPrazo);
    }
}

TEST(CnpjDoPsp, NomeSemCasoNemBrancos)
{
    EXPECT_EQ(CnpjDoPsp(T("itau ")), T("60701190000104"));
    EXPECT_EQ(CnpjDoPsp(T("Gerencianet/Efi")), T("09089356000118"));
    // An unknown name and a null one both give an empty string, so a caller must be ready for a
    // provider without a CNPJ.
    EXPECT_EQ(CnpjDoPsp(T("BANCO QUALQUER")), QString());
    EXPECT_EQ(CnpjDoPsp(QString()), QString());
}

} // namespace
