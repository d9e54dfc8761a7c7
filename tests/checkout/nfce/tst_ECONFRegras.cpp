// The payment group of the reconciliation event: which payer, network and authorisation go in,
// the payment type by the line's kind and the date of a line without one.

#include "checkout/nfce/uDmECONF.h"
#include "nfe/model/KvNFeEventoClasses.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// Fixed instant handed in as the sending moment, so the date fallback is compared with a known day
// and not with the clock.
const QDateTime kAgora(QDate(2026, 12, 16), QTime(14, 30, 0));
const char* const kEmitente = "11.222.333/0001-81";

TEST(GrupoECONF, PagadorSoQuandoForCNPJ)
{
    struct Caso {
        const char* nome;
        const char* tipo;
        const char* pagador;
        const char* adquirente;
        const char* autorizacao;
        nfe::TTipoPagamento tPag;
        const char* cnpjPag; // empty: the group has no payer part at all
        const char* cnpjIF;
        // nullptr stands for the cut authorisation, whose expected text is built at the comparison
        // as 128 sevens.
        const char* cAut;
    };
    // 140 characters, 12 over the limit of 128. The string has to outlive the table, since the
    // last row keeps the pointer from c_str().
    const std::string longa(140, '7');
    // The payer decides how much of the group is filled. An empty one falls back to the emitter's
    // 14 digits; 14 digits starting with 000 are a padded CPF and, like a 13-digit number, leave
    // payer, acquirer, brand and authorisation out. A 13-digit acquirer drops just itself: the
    // payer and the authorisation "1" stay. The lower-case "c" must give credit like "C".
    const Caso casos[] = {
        {"credito com CNPJ do pagador", "C", "04.252.011/0001-10", "01.027.058/0001-91", "  AB123  ",
         nfe::TTipoPagamento::fpCartaoCredito, "04252011000110", "01027058000191", "AB123"},
        {"debito sem pagador usa o emitente", "E", "", "01027058000191", "999", nfe::TTipoPagamento::fpCartaoDebito,
         "11222333000181", "01027058000191", "999"},
        {"CPF completado com 000", "C", "000.123.456-78909", "01027058000191", "AB123",
         nfe::TTipoPagamento::fpCartaoCredito, "", "", ""},
        {"pagador curto nao vira CNPJ", "E", "1234567890123", "01027058000191", "1",
         nfe::TTipoPagamento::fpCartaoDebito, "", "", ""},
        {"adquirente incompleto fica de fora", "C", "04252011000110", "0102705800019", "1",
         nfe::TTipoPagamento::fpCartaoCredito, "04252011000110", "", "1"},
        {"outra letra", "X", "04252011000110", "", "", nfe::TTipoPagamento::fpOutro, "04252011000110", "", ""},
        {"autorizacao cortada em 128", "c", "04252011000110", "", longa.c_str(), nfe::TTipoPagamento::fpCartaoCredito,
         "04252011000110", "", nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TPagamentoECONF p;
        p.Tipo = T(c.tipo);
        p.Valor = Currency::FromString(T("25,50"));
        p.DataPagamento = QDateTime(QDate(2026, 12, 10), QTime(9, 0));
        p.CnpjPagador = T(c.pagador);
        p.CnpjAdquirente = T(c.adquirente);
        p.Autorizacao = T(c.autorizacao);
        p.Bandeira = nfe::TBandeiraCartao::bcMasterCard;
        nfe::TdetPagCollectionItem g;
        PreencherGrupoECONF(g, p, T(kEmitente), T("CE"), kAgora);
        EXPECT_EQ(g.tPag, c.tPag);
        EXPECT_EQ(g.vPag, Currency::FromString(T("25,50")));
        EXPECT_EQ(g.dPag, QDate(2026, 12, 10));
        EXPECT_EQ(g.CNPJPag, T(c.cnpjPag));
        // Without a payer the state, although passed as CE, and the brand, although set to
        // MasterCard, must remain at their default values.
        const bool comPagador = *c.cnpjPag != '\0';
        EXPECT_EQ(g.UFPag, comPagador ? T("CE") : QString());
        EXPECT_EQ(g.CNPJIF, T(c.cnpjIF));
        EXPECT_EQ(g.tBand, comPagador ? nfe::TBandeiraCartao::bcMasterCard : nfe::TBandeiraCartao{});
        EXPECT_EQ(g.cAut, c.cAut ? T(c.cAut) : QString(128, u'7'));
    }
}

TEST(GrupoECONF, LinhaSemDataLevaOMomentoDoEnvio)
{
    struct Caso {
        const char* nome;
        QDateTime data;
        QDate esperada;
    };
    // Day zero, 1899-12-30, counts as no date and gives way to the sending day, 2026-12-16. The
    // next day, 1899-12-31, is already kept, so the boundary lies between these two rows.
    const Caso casos[] = {
        {"sem data", QDateTime(), kAgora.date()},
        {"data zero das linhas antigas", QDateTime(QDate(1899, 12, 30), QTime(0, 0)), kAgora.date()},
        {"primeiro dia vale", QDateTime(QDate(1899, 12, 31), QTime(0, 0)), QDate(1899, 12, 31)},
        {"data da linha", QDateTime(QDate(2026, 11, 30), QTime(23, 59)), QDate(2026, 11, 30)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TPagamentoECONF p;
        p.Tipo = T("C");
        p.DataPagamento = c.data;
        nfe::TdetPagCollectionItem g;
        PreencherGrupoECONF(g, p, T(kEmitente), T("SP"), kAgora);
        EXPECT_EQ(g.dPag, c.esperada);
    }
}

} // namespace
