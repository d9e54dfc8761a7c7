/*
 * Checks the pure rules behind the PIX service, with no database or provider: mapping between
 * provider codes and names, trimming, the first missing setting of each provider, the refund texts
 * and the log file. Inputs are passed in directly and results compared exactly, because operators
 * read these messages and stored names must map back to codes. The only outside resource is a
 * temporary folder for the log.
 */
#include "payments/pix/uRegrasPix.h"

#include "base/Cp1252.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kalvo;
using namespace kalvo::pix;

namespace {

QString U(const char* t) { return QString::fromUtf8(t); }

// For codes 0 to 15 the two functions are inverses of each other. Outside that range NomePSP
// builds "PSP n", which has no way back: "PSP 16" gives -1.
TEST(RegrasPix, NomesECodigosDosProvedores)
{
    struct Caso {
        int codigo;
        const char* nome;
    };
    const Caso casos[] = {{-1, "PSP -1"},        {0, "BANCO DO BRASIL"}, {1, "GERENCIANET/EFI"},
                          {5, "PIX ESTATICO"},   {6, "MERCADO PAGO"},    {9, "BANCO INTER"},
                          {10, "C6 BANK"},       {15, "SHIPAY"},         {16, "PSP 16"}};
    for (const Caso& c : casos) {
        EXPECT_EQ(NomePSP(c.codigo), U(c.nome)) << c.codigo;
        if (c.codigo >= 0 && c.codigo <= 15)
            EXPECT_EQ(CodigoPSPPorNome(U(c.nome)), c.codigo) << c.nome;
    }
    // What PIX.PSP may hold: the name as written, blanks around, lower case, nothing known.
    EXPECT_EQ(CodigoPSPPorNome(U("  mercado pago ")), 6);
    // Case and outer blanks are ignored, but inner ones count: "MERCADOPAGO" without its space is
    // unknown.
    EXPECT_EQ(CodigoPSPPorNome(U("Gerencianet/Efi")), 1);
    EXPECT_EQ(CodigoPSPPorNome(U("")), -1);
    EXPECT_EQ(CodigoPSPPorNome(U("PSP 16")), -1);
    EXPECT_EQ(CodigoPSPPorNome(U("MERCADOPAGO")), -1);
}

// Empty or non-numeric text falls back to 0, which is also the code of BANCO DO BRASIL, so a
// caller cannot tell the two apart from the result.
TEST(RegrasPix, CodigoDaEmpresa)
{
    EXPECT_EQ(CodigoPSPDaEmpresa(U("")), 0);
    EXPECT_EQ(CodigoPSPDaEmpresa(U(" 7 ")), 7);
    EXPECT_EQ(CodigoPSPDaEmpresa(U("sete")), 0);
    EXPECT_EQ(CodigoPSPDaEmpresa(U("15")), 15);
}

// Control characters at both ends go as well, including 0x01 and 0x7f, which QString::trimmed
// would keep. A blank inside the text stays.
TEST(RegrasPix, AparaBrancosECaracteresDeControle)
{
    EXPECT_EQ(Aparado(U("\t abc \r\n")), U("abc"));
    EXPECT_EQ(Aparado(QString(QChar(0x01)) + U("a b") + QChar(0x1f)), U("a b"));
    EXPECT_EQ(Aparado(U(" \x7f ")), U(""));
    EXPECT_EQ(Aparado(U("")), U(""));
}

// Every provider filled, then one value taken away at a time: the first failing check is the
// one named, in the order the operator must fix them.
TEST(RegrasPix, PrimeiraPendenciaDeCadaProvedor)
{
    TValoresPSP cheio;
    cheio.clientID = cheio.clientSecret = cheio.developerKey = cheio.chave = U("x");
    cheio.consumerKey = cheio.consumerSecret = cheio.accessToken = U("x");
    cheio.secretKey = cheio.accessKey = cheio.arquivoPFX = U("x");
    // With every tested field filled nothing is pending, and that includes -1 and 16: this
    // function does not reject unknown codes, so an empty result does not prove that a provider
    // exists.
    for (int c = -1; c <= 16; ++c)
        EXPECT_EQ(PendenciaDaConfiguracao(c, cheio), QString()) << c;

    using Campo = QString TValoresPSP::*;
    // `vazios` lists the fields to clear, as member pointers. Where a case clears two, the
    // expected text names the one checked first: code 0 without secret and key complains about the
    // credentials, not the key.
    struct Caso {
        int codigo;
        std::vector<Campo> vazios;
        const char* texto;
    };
    const Caso casos[] = {
        {0, {&TValoresPSP::clientSecret, &TValoresPSP::chave},
         "Informe Client ID e Client Secret do Banco do Brasil (Configurar credenciais, em Central de "
         "Configuracoes > Financeiro > PIX)."},
        {0, {&TValoresPSP::developerKey, &TValoresPSP::chave}, "Informe a Application Key (APPKEY) do Banco do Brasil."},
        {0, {&TValoresPSP::chave}, "Informe a Chave PIX do Banco do Brasil."},
        {1, {&TValoresPSP::clientID},
         "Preencha CLIENT_ID e CLIENT_SECRET na tabela PIX_PSP_CONFIG (codigo 1 - GerenciaNet/Efi)."},
        {1, {&TValoresPSP::arquivoPFX, &TValoresPSP::chave},
         "GerenciaNet/Efi exige certificado: preencha ARQ_PFX (e SENHA_PFX) na tabela PIX_PSP_CONFIG (codigo 1)."},
        {1, {&TValoresPSP::chave}, "Preencha CHAVE_PIX na PIX_PSP_CONFIG (codigo 1)."},
        // Santander reads its consumer pair, not the client id.
        {2, {&TValoresPSP::clientID, &TValoresPSP::consumerSecret},
         "Preencha CLIENT_ID e CLIENT_SECRET na tabela PIX_PSP_CONFIG (codigo 2 - Santander)."},
        {2, {&TValoresPSP::arquivoPFX},
         "Santander exige certificado: preencha ARQ_PFX ou ARQ_CERTIFICADO/ARQ_CHAVE_PRIVADA na PIX_PSP_CONFIG "
         "(codigo 2)."},
        {3, {&TValoresPSP::clientID}, "Preencha CLIENT_ID na tabela PIX_PSP_CONFIG (codigo 3 - Sicoob)."},
        {3, {&TValoresPSP::chave}, "Preencha CHAVE_PIX na PIX_PSP_CONFIG (codigo 3)."},
        {4, {&TValoresPSP::clientSecret},
         "Preencha CLIENT_ID e CLIENT_SECRET na tabela PIX_PSP_CONFIG (codigo 4 - Bradesco)."},
        {4, {&TValoresPSP::chave}, "Preencha CHAVE_PIX na PIX_PSP_CONFIG (codigo 4)."},
        {6, {&TValoresPSP::accessToken, &TValoresPSP::chave},
         "Informe o Access Token do Mercado Pago (botao Configurar credenciais)."},
        {7, {&TValoresPSP::clientID}, "Preencha Client ID e Client Secret de ITAU (botao Configurar credenciais)."},
        {10, {&TValoresPSP::chave}, "Preencha a Chave PIX de C6 BANK."},
        {14, {&TValoresPSP::clientSecret}, "Preencha Client ID e Client Secret de CIELO (botao Configurar credenciais)."},
        {15, {&TValoresPSP::accessKey, &TValoresPSP::chave},
         "Preencha Client ID, Secret Key e Access Key do Shipay (botao Configurar credenciais)."},
    };
    // Each case works on a fresh copy of the full set, so cleared fields do not leak into the next
    // one.
    for (const Caso& c : casos) {
        TValoresPSP v = cheio;
        for (Campo campo : c.vazios)
            (v.*campo).clear();
        EXPECT_EQ(PendenciaDaConfiguracao(c.codigo, v), U(c.texto)) << c.codigo;
    }
    // A certificate file stands in for the PFX; Sicoob needs no secret; Mercado Pago and Shipay
    // no key.
    TValoresPSP v = cheio;
    // `cheio` leaves arquivoCertificado empty, so it has to be filled here for the certificate
    // alone to satisfy code 1.
    v.arquivoPFX.clear();
    v.arquivoCertificado = U("cert.pem");
    EXPECT_EQ(PendenciaDaConfiguracao(1, v), QString());
    v = cheio;
    v.clientSecret.clear();
    EXPECT_EQ(PendenciaDaConfiguracao(3, v), QString());
    v = cheio;
    v.chave.clear();
    EXPECT_EQ(PendenciaDaConfiguracao(6, v), QString());
    EXPECT_EQ(PendenciaDaConfiguracao(15, v), QString());
}

// Amounts are built as a scaled integer, 1550 with exponent -2 being 15.50. The question to the
// operator groups thousands, as in 1.234.567,89, whereas the log line writes 1234,56 without
// grouping.
TEST(RegrasPix, TextosDaOfertaDeDevolucao)
{
    EXPECT_EQ(PerguntaDevolucaoVenda(42, Currency::FromScaled(1550, -2)),
              U("A venda 42 possui R$ 15,50 recebido(s) via PIX.\nDeseja DEVOLVER o(s) PIX ao pagador agora?\n"
                "(Tambem pode ser feito depois em Financeiro > PIX - Conciliacao e Devolucao)"));
    // Cuts out the text after " possui " and keeps 15 characters, exactly the length of "R$
    // 1.234.567,89".
    EXPECT_EQ(PerguntaDevolucaoVenda(7, Currency::FromScaled(123456789, -2)).section(U(" possui "), 1).left(15),
              U("R$ 1.234.567,89"));
    // With no failures the summary stops after the first count; the advice to follow up appears
    // only when something failed.
    EXPECT_EQ(ResumoDevolucoes(2, 0), U("2 devolucao(oes) solicitada(s)"));
    EXPECT_EQ(ResumoDevolucoes(1, 2),
              U("1 devolucao(oes) solicitada(s), 2 falha(s). Acompanhe em Financeiro > PIX - Conciliacao e Devolucao "
                "(detalhes no LogPIX.txt)."));
    // The e2e id is trimmed before it is written, and an empty status still leaves its "status="
    // label at the end of the line.
    EXPECT_EQ(LinhaDevolucaoSolicitada(U(" E123 "), U("DEV7"), Currency::FromScaled(1000, -2), U("DEVOLVIDO")),
              U("Devolucao solicitada e2eid=E123 id=DEV7 valor=10,00 status=DEVOLVIDO"));
    EXPECT_EQ(LinhaDevolucaoSolicitada(U("E"), U("DEV8"), Currency::FromScaled(123456, -2), U("")),
              U("Devolucao solicitada e2eid=E id=DEV8 valor=1234,56 status="));
}

TEST(RegrasPix, LogPixAcrescentaLinhasEmCp1252)
{
    // Day and month differ here, 5 March, so swapping them in the format would be caught.
    EXPECT_EQ(LinhaLogPix(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)), U("texto")), U("05/03/2026 07:08:09 - texto"));

    QTemporaryDir dir;
    const QString arq = dir.filePath(U("LogPIX.txt"));
    {
        // The inner scope closes the file, so the old line is on disk before the first append.
        QFile f(arq);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("antiga\r\n");
    }
    ASSERT_TRUE(AcrescentarLogPix(arq, U("devolução")));
    ASSERT_TRUE(AcrescentarLogPix(arq, U("b")));
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Earlier content survives, and each call adds its text plus CRLF. Comparing bytes rather than
    // text catches a wrong encoding, since ç and ã take one byte each in Cp1252 but two in UTF-8.
    EXPECT_EQ(f.readAll(), QByteArray("antiga\r\n") + ParaCp1252(U("devolução")) + QByteArray("\r\nb\r\n"));
    // A missing folder is not created; the failure comes back as false, leaving the caller to
    // decide what to do.
    EXPECT_FALSE(AcrescentarLogPix(dir.filePath(U("nao/existe/LogPIX.txt")), U("x")));
}

} // namespace
