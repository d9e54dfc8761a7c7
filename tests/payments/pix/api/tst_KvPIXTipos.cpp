/*
 * Checks the conversions between enumerations and their texts, in both directions. One template
 * does the work for all the enumerations: it takes the two functions of a pair and the expected
 * texts in ordinal order, and deduces the enumeration type from the function pointers. The final
 * test pins a few results by constant name, which the ordinal loop does not do.
 */
#include "payments/pix/api/KvPIXTipos.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace kalvo::pix;

namespace {

// Ordinal i + 1 has texts[i]; ordinal 0 has none. Each text reads back in any case and with
// blanks around; a text of no row reads as ordinal 0.
template <typename E>
void ConferirEnumeracao(QString (*paraTexto)(E), E (*paraValor)(const QString&),
                        std::initializer_list<const char*> textos)
{
    // Ordinal 0 stands for "none": it has no text, and empty or unknown text leads back to it
    // without an exception.
    EXPECT_EQ(paraTexto(E(0)), QString());
    EXPECT_EQ(paraValor(QString()), E(0));
    EXPECT_EQ(paraValor(QStringLiteral("PAGA_DE_OUTRO")), E(0));
    // The position in the list is the expected ordinal, so the texts must follow the order of the
    // enumeration. INI loading uses these numbers too, which makes inserting a value in the middle
    // a change of meaning.
    int ordinal = 1;
    for (const char* t : textos) {
        const QString texto = QString::fromLatin1(t);
        // Adds the current text to a failure message, since the same expectations run for every
        // row.
        SCOPED_TRACE(t);
        EXPECT_EQ(paraTexto(E(ordinal)), texto);
        EXPECT_EQ(paraValor(texto), E(ordinal));
        EXPECT_EQ(paraValor(QStringLiteral(" \t") + texto.toLower() + QStringLiteral(" ")), E(ordinal));
        // For the tables kept in upper case this repeats the exact match. It matters for cob, cobv
        // and cobr, whose own form is lower case.
        EXPECT_EQ(paraValor(texto.toUpper()), E(ordinal));
        // The whole text has to match: a known text with one letter more counts as unknown.
        EXPECT_EQ(paraValor(texto + QStringLiteral("X")), E(0));
        ++ordinal;
    }
    EXPECT_EQ(paraTexto(E(ordinal)), QString()); // past the table
}

} // namespace

TEST(EnumeracoesPix, TextosDeCadaEnumeracao)
{
    // Four texts mean that ordinals 1 to 4 are compared and ordinal 5 must have none. A value with
    // a text added at the end of the enumeration therefore fails here until its text is listed.
    ConferirEnumeracao(StatusCobrancaParaTexto, TextoParaStatusCobranca,
                       {"ATIVA", "CONCLUIDA", "REMOVIDA_PELO_USUARIO_RECEBEDOR", "REMOVIDA_PELO_PSP"});
    ConferirEnumeracao(StatusDevolucaoParaTexto, TextoParaStatusDevolucao,
                       {"EM_PROCESSAMENTO", "DEVOLVIDO", "NAO_REALIZADO"});
    ConferirEnumeracao(NaturezaDevolucaoParaTexto, TextoParaNaturezaDevolucao, {"ORIGINAL", "RETIRADA"});
    ConferirEnumeracao(ModalidadeAgenteParaTexto, TextoParaModalidadeAgente, {"AGTEC", "AGTOT", "AGPSS"});
    ConferirEnumeracao(TipoCobrancaParaTexto, TextoParaTipoCobranca, {"cob", "cobv", "cobr"});
    ConferirEnumeracao(PeriodicidadeParaTexto, TextoParaPeriodicidade,
                       {"SEMANAL", "MENSAL", "TRIMESTRAL", "SEMESTRAL", "ANUAL"});
    ConferirEnumeracao(StatusRecorrenciaParaTexto, TextoParaStatusRecorrencia,
                       {"CRIADA", "APROVADA", "REJEITADA", "EXPIRADA", "CANCELADA"});
    // Some texts recur in other enumerations under other ordinals: EXPIRADA is 6 here and 4 in the
    // recurrence status above. Each list has to be read against its own pair of functions.
    ConferirEnumeracao(StatusSolicitacaoRecorrenciaParaTexto, TextoParaStatusSolicitacaoRecorrencia,
                       {"CRIADA", "ENVIADA", "RECEBIDA", "REJEITADA", "ACEITA", "EXPIRADA", "CANCELADA"});
    ConferirEnumeracao(StatusRegistroCobrancaParaTexto, TextoParaStatusRegistroCobranca,
                       {"CRIADA", "ATIVA", "CONCLUIDA", "EXPIRADA", "REJEITADA", "CANCELADA"});
    ConferirEnumeracao(StatusTentativaCobrancaParaTexto, TextoParaStatusTentativaCobranca,
                       {"SOLICITADA", "AGENDADA", "PAGA", "CANCELADA", "REJEITADA", "EXPIRADA"});
    ConferirEnumeracao(TipoTentativaCobrancaParaTexto, TextoParaTipoTentativaCobranca, {"AGND", "NTAG", "RIFL"});
    ConferirEnumeracao(RetentativaParaTexto, TextoParaRetentativa, {"NAO_PERMITE", "PERMITE_3R_7D"});
    ConferirEnumeracao(CodRejeicaoParaTexto, TextoParaCodRejeicao, {"AP13", "AP14"});
    ConferirEnumeracao(CodCancelamentoParaTexto, TextoParaCodCancelamento,
                       {"ACCL", "CPCL", "DCSD", "ERSL", "FRUD", "PCFD", "SLCR", "SLDB"});
    ConferirEnumeracao(SolicitanteParaTexto, TextoParaSolicitante,
                       {"PSP_PAGADOR", "USUARIO_PAGADOR", "PSP_RECEBEDOR", "USUARIO_RECEBEDOR"});
    ConferirEnumeracao(JornadaParaTexto, TextoParaJornada,
                       {"JORNADA_1", "JORNADA_2", "JORNADA_3", "JORNADA_4", "AGUARDANDO_DEFINICAO"});
    ConferirEnumeracao(TipoContaParaTexto, TextoParaTipoConta, {"CORRENTE", "POUPANCA", "PAGAMENTO"});
}

TEST(EnumeracoesPix, CasosDaBorda)
{
    EXPECT_EQ(TextoParaStatusCobranca(QStringLiteral(" concluida ")), stcCONCLUIDA);
    // PAGA is a valid attempt status but not a charge status, so this table must not recognise it.
    EXPECT_EQ(TextoParaStatusCobranca(QStringLiteral("PAGA")), stcNENHUM);
    EXPECT_EQ(TextoParaTipoCobranca(QStringLiteral("COBV")), tcoCobV);
    // Reading accepts upper case, but writing returns the lower-case form of the table.
    EXPECT_EQ(TipoCobrancaParaTexto(tcoCobV), QStringLiteral("cobv"));
    // words are not split: inner blanks stay
    EXPECT_EQ(TextoParaStatusDevolucao(QStringLiteral("EM PROCESSAMENTO")), stdNENHUM);
}
