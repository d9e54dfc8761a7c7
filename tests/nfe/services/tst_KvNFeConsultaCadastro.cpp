// The registration query against the fake registry: one key at a time, Mato Grosso's own
// body, the records of the answer with their padded numbers, and a taxpayer not found.

#include "AmbienteEnvio.h"

#include "nfe/services/KvNFeConsultaCadastro.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;
using namespace kalvo::nfe::teste;

namespace {

// One record of the answer. The arguments are cnpj then ie, but the template puts IE first, hence
// the swapped order in arg. The state is always SP, also for the Mato Grosso test, and the postal
// code is written without its leading zero.
QString InfCad(const QString& cnpj, const QString& ie, const QString& nome)
{
    return QStringLiteral("<infCad><IE>%1</IE><CNPJ>%2</CNPJ><UF>SP</UF><cSit>1</cSit><indCredNFe>1</indCredNFe>"
                          "<indCredCTe>4</indCredCTe><xNome>%3</xNome><xRegApur>NORMAL - REGIME PERIODICO DE APURACAO"
                          "</xRegApur><CNAE>4711302</CNAE><dIniAtiv>2001-03-05</dIniAtiv><dUltSit>2019-07-01</dUltSit>"
                          "<ender><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>"
                          "<xMun>SAO PAULO</xMun><CEP>1001000</CEP></ender></infCad>")
        .arg(ie, cnpj, nome);
}

// The CNPJ is written with 13 digits, as a number that lost its leading zero, so the reader has to
// pad it. The reason and the records go in with one arg call: both are replaced in a single pass,
// and a percent sign inside the first cannot swallow the second.
QString RetConsCad(int cStat, const QString& xMotivo, const QString& cadastros = {})
{
    return QStringLiteral("<retConsCad xmlns=\"%1\" versao=\"2.00\"><infCons><verAplic>SP-CAD_PL_200</verAplic>"
                          "<cStat>%2</cStat><xMotivo>%3</xMotivo><UF>SP</UF><CNPJ>1222333000181</CNPJ>"
                          "<dhCons>2026-12-15T11:20:00-03:00</dhCons><cUF>35</cUF>%4</infCons></retConsCad>")
        .arg(kNs)
        .arg(cStat)
        .arg(xMotivo, cadastros);
}

// CNPJ, CPF and IE exclude one another: setting one with a value clears the key set before, so the
// request can never carry two. The last one set, IE, is the only one expected in the body.
TEST(ConsultaCadastro, UmaChaveDeCadaVez)
{
    AmbienteEnvio a;
    TNFeConsultaCadastro& c = a.kv.WebServices().ConsultaCadastro();
    c.SetCNPJ(QStringLiteral("01222333000181"));
    c.SetIE(QStringLiteral("110042490114"));
    EXPECT_TRUE(c.CNPJ().isEmpty());
    // An empty value does not count as choosing that key. If it cleared the others, passing on a
    // blank CNPJ field would lose the IE that was already given.
    c.SetCNPJ({});
    EXPECT_EQ(c.IE(), QStringLiteral("110042490114"));
    c.SetCPF(QStringLiteral("12345678909"));
    EXPECT_TRUE(c.IE().isEmpty());
    c.SetIE(QStringLiteral("110042490114"));
    a.Responder("NfeConsultaCadastro", RetConsCad(259, QStringLiteral("Rejeicao: CNPJ da consulta nao cadastrado")));
    // A rejection makes Executar false without an error being raised; status and reason stay
    // readable on the object.
    EXPECT_FALSE(c.Executar());
    EXPECT_EQ(c.cStat, 259);
    EXPECT_EQ(c.Msg, QStringLiteral("Rejeicao: CNPJ da consulta nao cadastrado"));
    const auto pedidos = a.Pedidos("NfeConsultaCadastro");
    ASSERT_EQ(pedidos.size(), 1);
    // The whole body is compared in one piece, so a CNPJ or CPF element left over from the earlier
    // setters would break the match. UF is not set in this test, yet the request has to name SP.
    EXPECT_TRUE(pedidos.front().corpo.contains(
        "<soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4\">"
        "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ>"
        "<UF>SP</UF><IE>110042490114</IE></infCons></ConsCad></nfeDadosMsg></soap12:Body>"))
        << pedidos.front().corpo.toStdString();
}

// Mato Grosso expects nfeDadosMsg inside a consultaCadastro element, where the other test has
// nfeDadosMsg directly in the body, and its answer comes in consultaCadastroResult. Both ends of
// the exchange are checked.
TEST(ConsultaCadastro, MatoGrossoComCorpoProprio)
{
    AmbienteEnvio a;
    TNFeConsultaCadastro& c = a.kv.WebServices().ConsultaCadastro();
    // Written in lower case on purpose: the request must still reach the service registered as MT.
    c.UF = QStringLiteral("mt");
    c.SetCNPJ(QStringLiteral("11222333000181"));
    a.sefaz.Responder(QStringLiteral("MT"), QStringLiteral("NfeConsultaCadastro"),
                      kalvo::teste::SefazFalsa::RespostaSoap(QStringLiteral("consultaCadastroResult"),
                                                             RetConsCad(111, QStringLiteral("Consulta cadastro com uma ocorrencia"),
                                                                        InfCad(QStringLiteral("11222333000181"),
                                                                               QStringLiteral("131234567"),
                                                                               QStringLiteral("LOJA MT")))));
    EXPECT_TRUE(c.Executar());
    const auto pedidos = a.sefaz.Servidor().Pedidos();
    // All requests of the server are read here, not just those of one service, so an extra one
    // sent to another state would be counted too.
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos.front().caminho, QByteArray("/MT/NfeConsultaCadastro"));
    EXPECT_TRUE(pedidos.front().corpo.contains(
        "<soap12:Body><consultaCadastro xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4\">"
        "<nfeDadosMsg><ConsCad "))
        << pedidos.front().corpo.toStdString();
    EXPECT_TRUE(pedidos.front().corpo.contains("<CNPJ>11222333000181</CNPJ></infCons></ConsCad></nfeDadosMsg>"
                                               "</consultaCadastro></soap12:Body>"));
    // the body element is put back for the next query
    EXPECT_EQ(c.BodyElement, QStringLiteral("nfeDadosMsg"));
}

// Two records in one answer, the first with a CNPJ and the second with a CPF, both missing their
// leading zeros. The test follows them into typed fields and checks that they keep the order of
// the answer.
TEST(ConsultaCadastro, RegistrosDaRespostaEmOrdem)
{
    AmbienteEnvio a;
    TNFeConsultaCadastro& c = a.kv.WebServices().ConsultaCadastro();
    c.SetCNPJ(QStringLiteral("01222333000181"));
    // The replace binds to the second record only, before the two are joined, and turns its CNPJ
    // into a CPF of 9 digits. The first record keeps its CNPJ.
    a.Responder("NfeConsultaCadastro",
                RetConsCad(112, QStringLiteral("Consulta cadastro com mais de uma ocorrencia"),
                           InfCad(QStringLiteral("1222333000181"), QStringLiteral("110042490114"), QStringLiteral("MATRIZ"))
                               + InfCad(QStringLiteral("1222333000262"), QStringLiteral("110042490115"),
                                        QStringLiteral("FILIAL"))
                                     .replace(QStringLiteral("<CNPJ>1222333000262</CNPJ>"),
                                              QStringLiteral("<CPF>345678909</CPF>"))));
    ASSERT_TRUE(c.Executar());
    EXPECT_EQ(c.cStat, 112);
    EXPECT_EQ(c.DhCons, QDateTime(QDate(2026, 12, 15), QTime(11, 20, 0), Qt::OffsetFromUTC, -3 * 3600));
    const TRetConsCad& r = c.RetConsCad();
    // Padded to 14 digits: 1222333000181 has 13 and gains one zero. The same is done for the CNPJ
    // of each record.
    EXPECT_EQ(r.CNPJ, QStringLiteral("01222333000181"));
    // Stops the test when a record is missing, since the items at 0 and 1 are read next.
    ASSERT_EQ(r.InfCad.Count(), 2);
    const TInfCadCollectionItem& m = r.InfCad.Items(0);
    EXPECT_EQ(m.xNome, QStringLiteral("MATRIZ"));
    EXPECT_EQ(m.CNPJ, QStringLiteral("01222333000181"));
    EXPECT_EQ(m.cSit, 1);
    EXPECT_EQ(m.CNAE, 4711302);
    EXPECT_EQ(m.dIniAtiv, QDate(2001, 3, 5));
    EXPECT_EQ(m.cMun, 3550308);
    EXPECT_EQ(m.xRegApur, QStringLiteral("NORMAL - REGIME PERIODICO DE APURACAO"));
    const TInfCadCollectionItem& f = r.InfCad.Items(1);
    EXPECT_EQ(f.xNome, QStringLiteral("FILIAL"));
    // A CPF is padded to 11 digits, so 345678909 gains two zeros.
    EXPECT_EQ(f.CPF, QStringLiteral("00345678909"));
    // A missing CNPJ stays empty. Padding it as well would give 14 zeros, which would pass for a
    // real number.
    EXPECT_TRUE(f.CNPJ.isEmpty());
}

} // namespace
