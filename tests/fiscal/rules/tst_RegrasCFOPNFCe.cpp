/*
 * Pins down which CFOPs an NFC-e item may carry, first for a single item through Item(), then for
 * whole notes, then for the text of a 725 rejection. At item level an empty string means accepted;
 * the note-level calls return a bool and write into the caller's message instead. Item() passes a
 * fixed date by default, so its results do not move with the calendar.
 */
#include "fiscal/rules/uRegrasCFOPNFCe.h"

#include "nfe/model/KvNFeClasses.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// The day before AM starts to take 5949: the default date gives the refusal, and one day more
// gives the acceptance.
const QDate kDia(2026, 10, 4);

QString Item(const char* uf, const char* cfop, const char* cst, const char* csosn, bool homologacao = false,
             QDate dia = kDia)
{
    return ValidarCFOPItemNFCe(uf, cfop, cst, csosn, 1, QStringLiteral("GORJETA"), homologacao, dia);
}

// An NFC-e of RS with a 5949 item (CST 90) and a 5102 one.
struct NotaRS {
    nfe::TNFe nota;
    NotaRS(int modelo = 65, const char* cfop2 = "5.102")
    {
        nota.Ide.modelo = modelo;
        nota.Ide.dEmi = QDateTime(kDia, QTime(10, 0));
        // The UF has to be trimmed and upper-cased before the lookup, or item 1 would lose the RS
        // exception.
        nota.Emit.EnderEmit.UF = QStringLiteral(" rs ");
        auto& a = nota.Det.New();
        a.Prod.nItem = 1;
        a.Prod.CFOP = QStringLiteral("5949");
        a.Prod.xProd = QStringLiteral("TAXA");
        a.Imposto.ICMS.CST = TCSTIcms::cst90;
        auto& b = nota.Det.New();
        b.Prod.nItem = 2;
        b.Prod.CFOP = QString::fromLatin1(cfop2);
        b.Prod.xProd = QStringLiteral("REFRI");
        b.Imposto.ICMS.CST = TCSTIcms::cst00;
    }
    // Points into this object, so the list must not outlive the NotaRS it came from.
    std::vector<const nfe::TNFe*> Lista() const { return {&nota}; }
};

} // namespace

TEST(RegrasCFOPNFCe, ItemPorItem)
{
    EXPECT_EQ(Item("RS", "5102", "00", ""), "");
    EXPECT_EQ(Item("RS", "", "00", ""), "");
    EXPECT_EQ(Item("rs", "5949", "90", ""), "");
    EXPECT_EQ(Item("RS", "5949", "00", "102"),
              "Item 1 (GORJETA): em RS o CFOP 5949 (integracao de meios de pagamento eletronico) so vale com "
              "CST 90 (regime normal) ou CSOSN 900 (Simples). O item esta com CST 00 / CSOSN 102.");
    EXPECT_EQ(Item("SP", "5949", "", "900"), "");
    EXPECT_TRUE(Item("SP", "5949", "", "").endsWith("O item esta com CST - / CSOSN -."));
    // 5403 is absent from the accepted list quoted for SP below, yet CE takes it with CST 90:
    // exceptions differ by state.
    EXPECT_EQ(Item("CE", "5403", "90", ""), "");
}

TEST(RegrasCFOPNFCe, DatasDoAmazonas)
{
    const QString producao = Item("AM", "5949", "40", "");
    EXPECT_EQ(producao,
              "Item 1 (GORJETA): CFOP 5949 nao e aceito em NFC-e no estado AM. A NT 2023.003 so libera esse "
              "CFOP em NFC-e para: RS, SP, ES, AM (a partir de 05/10/2026). Troque o CFOP do produto ou "
              "emita esta operacao como NF-e modelo 55, onde a regra nao se aplica.");
    // In homologacao the start date does not hold AM back; in production the 5th itself already
    // counts.
    EXPECT_EQ(Item("AM", "5949", "40", "", true), "");
    EXPECT_EQ(Item("AM", "5949", "40", "", false, QDate(2026, 10, 5)), "");
    EXPECT_TRUE(Item("MG", "5949", "40", "").contains("para: RS, SP, ES, AM (a partir de 05/10/2026)."));
    EXPECT_TRUE(Item("SP", "5910", "40", "").contains("Aceitos: 5101, 5102, 5103, 5104, 5115, 5405, 5656, 5667 e 5933."));
}

TEST(RegrasCFOPNFCe, ValidarNotas)
{
    NotaRS ok;
    // The leftover text shows that success clears the message.
    QString m = "resto";
    EXPECT_TRUE(ValidarCFOPsNFCe(ok.Lista(), m)); // the CFOP written with a dot counts by its digits
    EXPECT_EQ(m, "");

    NotaRS recusa(65, "5910");
    EXPECT_FALSE(ValidarCFOPsNFCe(recusa.Lista(), m));
    // Item 1, a 5949 with CST 90 in RS, passes, so the message opens with item 2.
    EXPECT_TRUE(m.startsWith("Item 2 (REFRI): CFOP 5910 nao e aceito em NFC-e."));
    EXPECT_TRUE(m.endsWith('\n'));

    NotaRS nfe(55, "5910");
    EXPECT_TRUE(ValidarCFOPsNFCe(nfe.Lista(), m)); // only model 65 is checked
}

TEST(RegrasCFOPNFCe, Rejeicao725Tolerada)
{
    const QString r725 = QStringLiteral("725-Rejeição: NFC-e com CFOP inválido [nItem: 1]");
    // A tolerated rejection empties the text; otherwise it stays as received, blanks included. One
    // other rejection, here 777, is enough to keep the whole text, the tolerable 725 line with it.
    struct Caso { QString mensagens; bool tolerada; bool intacta; };
    const Caso casos[] = {
        {r725 + "\n\n", true, false},
        {r725 + "\n777-Rejeição: Obrigatória a informação do NCM completo [nItem: 2]\n", false, true},
        {QStringLiteral("725-Rejeição: NFC-e com CFOP inválido [nItem: 2]"), false, true}, // 5102 has no row
        {QStringLiteral("725-Rejeição sem item"), false, true},
        {QStringLiteral("   "), false, true},
    };
    NotaRS nota;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagens.toStdString());
        QString m = c.mensagens;
        EXPECT_EQ(FiltrarRejeicao725Tolerada(nota.Lista(), m), c.tolerada);
        if (c.intacta)
            EXPECT_EQ(m, c.mensagens);
        else
            EXPECT_EQ(m, "");
    }
    // Its item 1 would be tolerated too, so the refusal comes from the number of notes: the text
    // names an item but not its note.
    NotaRS outra;
    QString m = r725;
    EXPECT_FALSE(FiltrarRejeicao725Tolerada({&nota.nota, &outra.nota}, m)); // two notes loaded
    EXPECT_EQ(m, r725);
}

TEST(RegrasCFOPNFCe, Excecao5949DoDia)
{
    QString cfop, cst, csosn;
    EXPECT_TRUE(ExcecaoCFOP5949DaUF(" sp ", cfop, cst, csosn));
    EXPECT_EQ(cfop, "5949");
    EXPECT_EQ(cst, "40");
    EXPECT_EQ(csosn, "900");
    EXPECT_FALSE(ExcecaoCFOP5949DaUF("MG", cfop, cst, csosn));
}
