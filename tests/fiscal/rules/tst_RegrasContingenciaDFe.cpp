/*
 * Checks the rules for issuing fiscal documents in contingency: reading the emission type out of
 * an access key, choosing the SVC for a state, labelling the types and judging the typed reason.
 * Most rules depend on the document as well as on the type, so the same type can be valid or named
 * differently for NF-e and CT-e. Unknown input gets a neutral answer in these cases, not an
 * exception.
 */
#include "fiscal/rules/uRegrasContingenciaDFe.h"

#include <gtest/gtest.h>

using namespace kalvo;
using T = TKvTipoEmissao;

namespace {

QString ChaveComTipo(char tipo)
{
    QString c(44, QLatin1Char('1'));
    // Index 34 is the 35th character, where the key holds its emission type. No check digit is
    // worked out, so the reading must not depend on a valid one.
    c[34] = QLatin1Char(tipo);
    return c;
}

} // namespace

TEST(RegrasContingencia, TipoEmissaoDaChave)
{
    EXPECT_EQ(TipoEmissaoDaChaveNFe(QStringLiteral("NFe") + ChaveComTipo('9')), T::teOffLine);
    EXPECT_EQ(TipoEmissaoDaChaveNFe(QStringLiteral(" nfe") + ChaveComTipo('6') + QStringLiteral(" ")), T::teSVCAN);
    EXPECT_EQ(TipoEmissaoDaChaveDFe(QStringLiteral("CTe") + ChaveComTipo('7')), T::teSVCRS);
    EXPECT_EQ(TipoEmissaoDaChaveNFe(ChaveComTipo('4')), T::teDPEC);
    EXPECT_EQ(TipoEmissaoDaChaveNFe(ChaveComTipo('1')), T::teNormal);
    // A digit with no type and a key one character short both fall back to teNormal.
    EXPECT_EQ(TipoEmissaoDaChaveNFe(ChaveComTipo('0')), T::teNormal);
    EXPECT_EQ(TipoEmissaoDaChaveNFe(ChaveComTipo('9').left(43)), T::teNormal);
    EXPECT_EQ(CodigoTipoEmissaoNFe(T::teOffLine), 9);
    EXPECT_EQ(CodigoTipoEmissaoNFe(T::teNormal), 1);
    // In this direction an unknown type gives 0, not the 1 of teNormal, so the two stay
    // distinguishable.
    EXPECT_EQ(CodigoTipoEmissaoNFe(static_cast<T>(42)), 0);
}

TEST(RegrasContingencia, SVCPorEstado)
{
    struct Caso { TDocumentoFiscal doc; const char* uf; T svc; };
    // teNormal here means that there is no SVC, as for an empty or unknown UF and for the MDF-e.
    // The state alone does not decide: SP gives teSVCAN for NF-e but teSVCRS for CT-e.
    const Caso casos[] = {
        {TDocumentoFiscal::dfNFe, " pr ", T::teSVCRS},  {TDocumentoFiscal::dfNFe, "sp", T::teSVCAN},
        {TDocumentoFiscal::dfNFe, "", T::teNormal},     {TDocumentoFiscal::dfNFe, "XX", T::teNormal},
        {TDocumentoFiscal::dfCTe, "SP", T::teSVCRS},    {TDocumentoFiscal::dfCTe, "MG", T::teSVCSP},
        {TDocumentoFiscal::dfMDFe, "SP", T::teNormal},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.uf);
        EXPECT_EQ(SVCDaUF(c.doc, c.uf), c.svc);
    }
    // Refused for NF-e, although MG uses it for CT-e in the table above.
    EXPECT_FALSE(ModoSVCNFe(T::teSVCSP));
    EXPECT_TRUE(ModoSVCNFe(T::teSVCRS));
    EXPECT_FALSE(ModoSVCValido(TDocumentoFiscal::dfCTe, T::teSVCAN));
    EXPECT_FALSE(ModoSVCValido(TDocumentoFiscal::dfMDFe, T::teSVCRS));
    EXPECT_TRUE(ContingenciaOfflineNFe(T::teFSDA));
    // Despite its name, teOffLine (code 9) does not count as an off-line mode of the NF-e.
    EXPECT_FALSE(ContingenciaOfflineNFe(T::teOffLine));
    EXPECT_FALSE(ContingenciaOfflineValida(TDocumentoFiscal::dfCTe, T::teDPEC));
    EXPECT_FALSE(UFAceitaEPEC("pb"));
    EXPECT_FALSE(UFAceitaEPEC(" "));
    EXPECT_TRUE(UFAceitaEPEC("SP"));
}

TEST(RegrasContingencia, SiglasEDescricoes)
{
    EXPECT_EQ(SiglaTipoEmissaoNFe(T::teContingencia), "FS-IA");
    // The same enum value as the line above, so a label is only right together with its document.
    EXPECT_EQ(SiglaTipoEmissao(TDocumentoFiscal::dfCTe, T::teContingencia), "Off-line");
    EXPECT_EQ(DescricaoTipoEmissaoNFe(T::teSVCSP), "SVC-SP (não existe mais)");
    EXPECT_EQ(DescricaoTipoEmissao(TDocumentoFiscal::dfCTe, T::teSVCSP), "contingência SVC-SP");
    EXPECT_EQ(SiglaTipoEmissaoNFe(static_cast<T>(42)), "?");
    EXPECT_EQ(DescricaoTipoEmissaoNFe(static_cast<T>(42)), "tipo de emissão desconhecido");
}

TEST(RegrasContingencia, Motivo)
{
    const QString quatorze = QStringLiteral("abcdefghijklmn");
    // Fourteen letters and six blanks make 20 raw characters. Trimming comes before the length
    // check, so padding cannot reach the minimum of 15.
    EXPECT_EQ(NormalizarMotivoContingenciaNFe(quatorze + QStringLiteral("\t\r\n   ")), quatorze);
    EXPECT_FALSE(MotivoContingenciaNFeValido(quatorze + QStringLiteral("\t\r\n   ")));
    EXPECT_TRUE(MotivoContingenciaNFeValido(quatorze + QStringLiteral("o")));
    EXPECT_EQ(NormalizarMotivoContingencia(QStringLiteral("a\tb  \n c")), "a b c");
    EXPECT_EQ(NormalizarMotivoContingencia(QString(150, QLatin1Char('x'))).size(), 100);
    // the cut at 100 is trimmed again
    EXPECT_EQ(NormalizarMotivoContingencia(QString(99, QLatin1Char('x')) + QStringLiteral(" yy")).size(), 99);
    EXPECT_EQ(MotivoPadraoContingenciaNFe(" sp "), "Sefaz SP indisponível para a autorização da NF-e");
    // With no UF to name, the sentence uses "da UF" instead of leaving a gap.
    EXPECT_EQ(MotivoPadraoContingencia(TDocumentoFiscal::dfMDFe, ""),
              "Sefaz da UF indisponível para a autorização do MDF-e");

    struct Caso { QString texto; const char* mensagem; bool libera; };
    // The count shown is 15 minus the length: 3 letters lack 12, and 14 lack 1, which needs the
    // singular wording. Empty text gets a prompt instead of a count.
    const Caso casos[] = {
        {QString(), "Informe o motivo, com no mínimo 15 caracteres.", false},
        {quatorze, "Falta 1 caractere para a Sefaz aceitar.", false},
        {QStringLiteral("abc"), "Faltam 12 caracteres para a Sefaz aceitar.", false},
        {quatorze + QStringLiteral("op"), "Motivo com 16 caracteres - tamanho aceito pela Sefaz.", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        TEstadoMotivo e;
        AvaliarMotivoContingencia(c.texto, e);
        EXPECT_EQ(e.Texto, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(e.Libera, c.libera);
        EXPECT_EQ(e.Sucesso, c.libera);
    }
}
