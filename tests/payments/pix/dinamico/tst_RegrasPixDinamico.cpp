// The dynamic PIX window's rules without a provider: the typed value, its key filter and the
// receipt's lines.

#include "payments/pix/dinamico/uRegrasPixDinamico.h"
#include "printing/posprinter/KvTagProcessor.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::pix;

namespace {

// Reads the literal as UTF-8, so accented titles such as "Atenção" compare correctly with the text
// the rules return.
QString U(const char* t)
{
    return QString::fromUtf8(t);
}
Currency R(const char* t)
{
    return Currency::FromString(QString::fromLatin1(t));
}

} // namespace

// Every text is checked against a remainder of 100. A lone dot or comma is a decimal mark, so
// "1.30" and "1,30" both read as 1,30, while "1.234,56" with both marks is refused rather than
// read as 1234,56. The limit is inclusive: "100" passes and "100,01" does not.
TEST(ValorDoPix, LidoOuRecusado)
{
    const QString invalido = U("Valor invalido. Digite um numero como 1,30.");
    const QString zero = U("Valor nao pode ser zero ou negativo.");
    const QString acima = U("Valor nao pode ser maior que o restante do PIX.");
    struct Caso {
        const char* texto;
        const char* valor;  // read, when accepted
        const char* titulo; // refused with this title and text
        QString recusa;
    };
    const Caso casos[] = {
        {"1.30", "1,30", "", {}},
        {"1,30", "1,30", "", {}},
        {" 40,00 ", "40,00", "", {}},
        {"100", "100,00", "", {}}, // the whole remainder
        {"1.234,56", "", "Falta preencher", invalido},
        {"", "", "Falta preencher", invalido},
        {"12a", "", "Falta preencher", invalido},
        {"0", "", "Atenção", zero},
        {"0,00", "", "Atenção", zero},
        {"-5", "", "Atenção", zero},
        {"100,01", "", "Atenção", acima},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        Currency valor;
        // The value comes back through the third argument and the refusal through the return, so
        // valor is compared only in the accepted branch.
        const auto recusa = RecusaDoValor(U(c.texto), R("100"), valor);
        if (c.recusa.isEmpty()) {
            ASSERT_FALSE(recusa.has_value()) << recusa->texto.toStdString();
            EXPECT_EQ(valor, R(c.valor));
        } else {
            // This has to stop the case: the next two lines dereference the optional, which is
            // undefined when it is empty.
            ASSERT_TRUE(recusa.has_value());
            EXPECT_EQ(recusa->titulo, U(c.titulo));
            EXPECT_EQ(recusa->texto, c.recusa);
        }
    }
}

// The filter sees one character at a time, so it takes backspace and return beside the digits and
// both decimal marks. It blocks the minus sign, yet RecusaDoValor still handles "-5" by itself.
TEST(ValorDoPix, TeclasDoCampo)
{
    const struct {
        QChar c;
        bool aceita;
    } casos[] = {
        {u'7', true},  {u',', true},  {u'.', true},  {u'\b', true}, {u'\r', true},
        {u'a', false}, {u'-', false}, {u' ', false}, {u'R', false}, {u'$', false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QString(c.c).toStdString());
        EXPECT_EQ(TeclaAceitaNoValor(c.c), c.aceita);
    }
}

TEST(ValorDoPix, Moedas)
{
    EXPECT_EQ(MoedaPix(R("1234,5")), U("R$ 1.234,50"));
    EXPECT_EQ(MoedaPix(R("0,3")), U("R$ 0,30"));
    // The field's form has no currency sign and no thousands dot. A grouped "1.234,50" put in the
    // field would hit the same refusal as "1.234,56" when read back.
    EXPECT_EQ(ValorDoCampoPix(R("1234,5")), U("1234,50"));
}

TEST(ComprovantePix, LinhasComESemE2E)
{
    TComprovantePix c;
    c.Fantasia = U("Mercadinho");
    c.Razao = U("MERCADINHO LTDA");
    c.Cnpj = U("12345678000195");
    c.Psp = U("ITAU");
    c.TxId = U("TX1");
    c.Codigo = 10;
    c.Valor = R("60");
    // Single-digit hour, minute and second show the zero padding: 9:5:7 prints as 09:05:07.
    c.Quando = QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7));
    const QStringList base{U("<n>Mercadinho</n>"),
                           U("</linha_simples>"),
                           U("<n><ce>COMPROVANTE PIX</ce></n>"),
                           U("16/12/2026 09:05:07"),
                           U("Venda: 10<ad><n>R$ 60,00</n></ad>"),
                           U("PSP: ITAU"),
                           U("TXID: TX1")};
    const QStringList fim{U("<ce>TRANSACAO AUTORIZADA POR APLICATIVO</ce>"), U("</linha_simples>"),
                          U("MERCADINHO LTDA"), U("CNPJ: 12345678000195"), U("</corte>")};
    // With E2EId unset the receipt has no E2E line at all, not one with an empty value.
    EXPECT_EQ(LinhasDoComprovantePix(c), base + fim);
    c.E2EId = U("E123");
    EXPECT_EQ(LinhasDoComprovantePix(c), base + QStringList{U("E2E: E123")} + fim);
    c.ModoOS = true;
    // Index 4 is the sale line in base; ModoOS changes its label from "Venda" to "OS" and keeps
    // the number and amount.
    EXPECT_EQ(LinhasDoComprovantePix(c).at(4), U("OS: 10<ad><n>R$ 60,00</n></ad>"));
}

// No data field may become a printer tag: each is escaped, and only the receipt's own cut is
// left as a tag.
TEST(ComprovantePix, DadosNaoViramTags)
{
    TComprovantePix c;
    c.Fantasia = U("</corte>Loja");
    c.Razao = U("<ce>RAZAO</ce>");
    c.Psp = U("</abre_gaveta>");
    c.TxId = U("<n>TX</n>");
    c.E2EId = U("</corte>");
    const QStringList l = LinhasDoComprovantePix(c);
    // Two fields carry the cut tag, so a count of one over the joined lines shows that neither got
    // through.
    EXPECT_EQ(l.join(u'\n').count(U("</corte>")), 1);
    EXPECT_EQ(l.last(), U("</corte>"));
    // The name is escaped first and wrapped in bold afterwards; the other order would print the
    // receipt's own bold tags as text.
    EXPECT_EQ(l.first(), U("<n>") + EscaparTags(U("</corte>Loja")) + U("</n>"));
    EXPECT_FALSE(l.join(u'\n').contains(U("</abre_gaveta>")));
}
