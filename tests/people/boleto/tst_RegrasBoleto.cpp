// The bank rules of boletos: the edge cases as tables, the JSON readers, the barcode checks
// after a registration and the text record of the bank's answers against a golden file.

#include "base/Excecoes.h"
#include "people/boleto/KvBoleto.h"
#include "people/boleto/uRegrasBoleto.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Amounts are written the Brazilian way, with a point for thousands and a comma for decimals, as
// in "1.234,56".
Currency V(const char* t)
{
    return Currency::FromString(QString::fromLatin1(t));
}

TEST(RegrasBoleto, DecisoesEValoresPorBanco)
{
    // One row for each combination of bank, channel, API version and wallet that changes who
    // numbers the title and what is sent as its numbers. The last three members are the expected
    // results.
    const struct {
        const char* caso;
        TKvTipoCobranca tipo;
        // The bank's number does not identify the type: cobBancoDoBrasil and cobBancoDoBrasilAPI
        // both have 1 and yet give different results.
        int numero;
        bool online;
        // Written as a user might type it: "v2", " 2 " and "V2" all give the results of version 2.
        const char* versao;
        // For C6 the wallet decides. In version 2 the bank numbers wallets 21 and 15 and the
        // system numbers 16; in 1.2 the bank numbers 10 and the system again 16. By file, even
        // wallet 10 is numbered by the system.
        const char* carteira;
        const char* documento;
        bool atribui;
        // "0" goes with every row in which the bank assigns the number. Otherwise it is the
        // document, except for Banco do Brasil by file, which puts the wallet in front: 17 and
        // 4455 give 174455.
        const char* nossoNumero;
        // Empty where no such number is sent. For C6 it is cut to its last ten characters, so
        // ABC-000123456789 becomes 0123456789, while the nosso número of the same row keeps the
        // whole document.
        const char* seuNumero;
    } casos[] = {
        {"C6 v2 carteira 21: o banco numera", cobBancoC6, 336, true, "v2", "21", "123", true, "0", "123"},
        {"C6 v2 carteira 15", cobBancoC6, 336, true, " 2 ", "15", "123", true, "0", "123"},
        {"C6 v2 carteira 16: o sistema numera", cobBancoC6, 336, true, "V2", "16", "123", false, "123", "123"},
        {"C6 1.2 carteira 16: o sistema numera", cobBancoC6, 336, true, "1.2", "16", "123", false, "123", "123"},
        {"C6 1.2 carteira 10", cobBancoC6, 336, true, "1.2", "10", "123", true, "0", "123"},
        {"C6 por remessa", cobBancoC6, 336, false, "1.2", "10", "123", false, "123", ""},
        {"C6 documento ABC-000123456789", cobBancoC6, 336, true, "1.2", "16", "ABC-000123456789", false,
         "ABC-000123456789", "0123456789"},
        {"Banco do Brasil por remessa: carteira e documento", cobBancoDoBrasil, 1, false, "1.2", "17", "4455", false,
         "174455", ""},
        {"Banco do Brasil online: o documento", cobBancoDoBrasilAPI, 1, true, "1.2", "17", "4455", false, "4455", ""},
        {"Cora", cobBancoCora, 403, true, "1.2", "", " 77 ", true, "0", "77"},
        {"Asaas por remessa", cobBancoAsaas, 461, false, "1.2", "", "78", true, "0", "78"},
        {"Itaú", cobItau, 341, true, "V2", "109", "78", false, "78", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString versao = QString::fromLatin1(c.versao), carteira = QString::fromLatin1(c.carteira);
        EXPECT_EQ(BancoAtribuiNossoNumero(c.tipo, c.online, versao, carteira), c.atribui);
        EXPECT_EQ(NossoNumeroParaEnvio(c.tipo, c.numero, c.online, carteira, QString::fromLatin1(c.documento), versao),
                  QString::fromLatin1(c.nossoNumero));
        // The version and the wallet are not passed: the bank, the channel and the document settle
        // this number.
        EXPECT_EQ(SeuNumeroDoTitulo(c.tipo, c.online, QString::fromLatin1(c.documento)),
                  QString::fromLatin1(c.seuNumero));
    }
    // For Inter the channel decides: the bank's data rule online and not by file.
    EXPECT_TRUE(BoletoComDadosDoBanco(cobBancoInter, true, {}, {}));
    EXPECT_FALSE(BoletoComDadosDoBanco(cobBancoInter, false, {}, {}));
    EXPECT_TRUE(BancoEntregaPdfDoBoleto(cobBancoCora));
    EXPECT_FALSE(BancoEntregaPdfDoBoleto(cobBancoC6));
    // The test environment has a different value for each bank: Asaas uses the sandbox and Inter
    // homologation. Production is the same for Asaas as its name says.
    EXPECT_EQ(AmbienteDoWebService(cobBancoAsaas, true), tawsSandBox);
    EXPECT_EQ(AmbienteDoWebService(cobBancoInter, true), tawsHomologacao);
    EXPECT_EQ(AmbienteDoWebService(cobBancoAsaas, false), tawsProducao);
    EXPECT_EQ(NomeDoBanco(cobBancoC6), QStringLiteral("C6 Bank"));
    // A bank without a name of its own here yields the plain word, so that messages still read
    // well, as in "registrado no banco".
    EXPECT_EQ(NomeDoBanco(cobItau), QStringLiteral("banco"));
    // The surrounding spaces don't count; 14 digits make a CNPJ, the 11 of a CPF don't.
    EXPECT_TRUE(DocumentoEhCNPJ(QStringLiteral(" 11222333000181 ")));
    EXPECT_FALSE(DocumentoEhCNPJ(QStringLiteral("12345678909")));
}

TEST(RegrasBoleto, DetalhamentoECedenteAsaas)
{
    TKvBoleto b;
    b.Banco.SetTipoCobranca(cobBancoCora);
    TKvTitulo& t = b.CriarTituloNaLista();
    t.NumeroDocumento = QStringLiteral(" 991 ");
    // Fills the text only when the title has none, with the document number trimmed. The second
    // call below finds text already there and leaves it alone.
    PreencherDetalhamentoDoTitulo(b, t, false);
    EXPECT_EQ(t.Detalhamento, QStringList{QStringLiteral("Documento 991")});
    t.Detalhamento = QStringList{QStringLiteral("já escrito")};
    PreencherDetalhamentoDoTitulo(b, t, false);
    EXPECT_EQ(t.Detalhamento, QStringList{QStringLiteral("já escrito")});
    // C6 gets the text only with the flag on, whereas Cora got it above with the flag off.
    EXPECT_TRUE(DetalhamentoDoTitulo(cobBancoC6, false, QStringLiteral("1")).isEmpty());
    EXPECT_EQ(DetalhamentoDoTitulo(cobBancoC6, true, QStringLiteral("1")), QStringLiteral("Documento 1"));

    b.Banco.SetTipoCobranca(cobBancoAsaas);
    // Set beforehand to show that only empty fields are completed: 55 stays, while the empty
    // agency and account digit become 0001 and 0.
    b.Cedente.Conta = QStringLiteral("55");
    CompletarCedenteAsaas(b);
    EXPECT_EQ(b.Cedente.Agencia, QStringLiteral("0001"));
    EXPECT_EQ(b.Cedente.Conta, QStringLiteral("55"));
    EXPECT_EQ(b.Cedente.ContaDigito, QStringLiteral("0"));
    // For another bank the function changes nothing, so the agency stays empty.
    TKvBoleto outro;
    outro.Banco.SetTipoCobranca(cobBancoInter);
    CompletarCedenteAsaas(outro);
    EXPECT_TRUE(outro.Cedente.Agencia.isEmpty());
}

TEST(RegrasBoleto, LinhaParaCodigoDeBarras)
{
    // How the 47 digits become 44: 0019 (bank and currency) opens the code, then come the general
    // check digit 3 and 37370000000100 (due factor and amount) from the end of the line, then the
    // free field 05009 4014481606 0680935031. The check digits of the three fields, 5, 9 and 4,
    // are dropped.
    const QString codigo = QStringLiteral("00193373700000001000500940144816060680935031");
    EXPECT_EQ(LinhaParaCodigoDeBarras(QStringLiteral("00190.50095 40144.816069 06809.350314 3 37370000000100")),
              codigo);
    EXPECT_EQ(LinhaParaCodigoDeBarras(QStringLiteral("00190500954014481606906809350314337370000000100")), codigo);
    // Dots and spaces are ignored wherever they stand, not just in their usual places.
    EXPECT_EQ(LinhaParaCodigoDeBarras(QStringLiteral(" 0019.0.5009 5 40144.8160 69 06809.350314 3 3737 0000000100 ")),
              codigo);
    // Text that already has 44 digits is taken as the barcode and returned as it is, so callers
    // may pass either form.
    EXPECT_EQ(LinhaParaCodigoDeBarras(codigo), codigo);
    // One digit short, 46 in all, gives an empty result instead of a shifted code.
    EXPECT_TRUE(LinhaParaCodigoDeBarras(QStringLiteral("0019050095401448160690680935031433737000000010")).isEmpty());
    EXPECT_TRUE(LinhaParaCodigoDeBarras({}).isEmpty());
}

TEST(RegrasBoleto, IdDaCobrancaEstadosEComparacoes)
{
    const struct {
        const char* caso;
        TKvTipoCobranca tipo;
        // Counts for Inter alone among these rows: with PIX an empty id is refused, without it the
        // empty id is accepted.
        bool pix;
        const char* id;
        // Accepted does not mean stored: Itaú accepts the id, since it does not cancel by it, and
        // keeps nothing.
        bool aceito;
        // BTG's id is kept with a leading slash, added only when missing, so that applying it
        // twice does not double it.
        const char* guardado;
    } ids[] = {
        {"BTG 12345", cobBTGPactual, false, "12345", true, "/12345"},
        {"BTG que já tem a barra", cobBTGPactual, false, " /12345 ", true, "/12345"},
        {"C6 sem id", cobBancoC6, false, "  ", false, ""},
        {"C6", cobBancoC6, false, "abc", true, "abc"},
        {"Inter sem PIX não precisa de id", cobBancoInter, false, "", true, ""},
        {"Inter com PIX precisa", cobBancoInter, true, "", false, ""},
        {"Itaú não baixa por id", cobItau, true, "x", true, ""},
    };
    for (const auto& c : ids) {
        SCOPED_TRACE(c.caso);
        TKvBoleto b;
        b.Banco.SetTipoCobranca(c.tipo);
        b.Cedente.CedenteWS.IndicadorPix = c.pix;
        TKvTitulo& t = b.CriarTituloNaLista();
        EXPECT_EQ(AplicarIdDaCobranca(b, t, QString::fromLatin1(c.id)), c.aceito);
        EXPECT_EQ(t.NossoNumeroCorrespondente, QString::fromLatin1(c.guardado));
    }

    // The letter is compared without regard to case or surrounding spaces.
    for (const char* vivo : {"R", " p ", "r"})
        EXPECT_TRUE(BoletoVivoNoBanco(QString::fromLatin1(vivo))) << vivo;
    // The whole text has to match: "RP" is made of two live letters and still does not count, nor
    // does an empty state.
    for (const char* morto : {"", "E", "B", "RP"})
        EXPECT_FALSE(BoletoVivoNoBanco(QString::fromLatin1(morto))) << morto;

    const QDateTime dia(QDate(2026, 3, 10), QTime(0, 0));
    // Amounts are compared after rounding to cents. 100,004 rounds to 100,00 and is no change;
    // 100,005 rounds to 100,01 and is one, whichever of the two sides holds it.
    EXPECT_FALSE(TituloMudouDepoisDoRegistro(V("100,00"), V("100,004"), dia, dia));
    EXPECT_TRUE(TituloMudouDepoisDoRegistro(V("100,00"), V("100,005"), dia, dia));
    EXPECT_TRUE(TituloMudouDepoisDoRegistro(V("100,005"), V("100,00"), dia, dia));
    // Only the day of the due date counts: 23:59 on the same day is no change, the next day is.
    EXPECT_FALSE(TituloMudouDepoisDoRegistro(V("100,00"), V("100,00"), dia, QDateTime(dia.date(), QTime(23, 59))));
    EXPECT_TRUE(TituloMudouDepoisDoRegistro(V("100,00"), V("100,00"), dia, dia.addDays(1)));

    // Shows why trimming is needed after the cut as well. Without its outer spaces the text has
    // 201 characters, the cut at 200 leaves the 199 letters and a space, and that space has to go
    // too.
    EXPECT_EQ(HistoricoDoRegistro(QStringLiteral("  ") + QString(199, u'a') + QStringLiteral(" b  ")),
              QString(199, u'a'));
    EXPECT_EQ(HistoricoDoRegistro(QString(250, u'x')).size(), 200);
    // Both parts are trimmed first, and the separator appears only when neither is empty.
    EXPECT_EQ(JuntarTextos(QStringLiteral(" a "), QStringLiteral(" b "), QStringLiteral(" - ")),
              QStringLiteral("a - b"));
    EXPECT_EQ(JuntarTextos(QStringLiteral(" "), QStringLiteral(" b "), QStringLiteral(" - ")), QStringLiteral("b"));
    EXPECT_EQ(JuntarTextos({}, {}, QStringLiteral(" - ")), QString());
}

TEST(RegrasBoleto, TextosDeTitulosJaRegistrados)
{
    // The first count is of titles already registered and the second of titles selected. One of
    // one has its own sentence; otherwise the verb follows the first count, "tem" for one and
    // "têm" for more.
    EXPECT_EQ(MensagemTitulosJaRegistrados(cobBancoInter, 1, 1),
              QStringLiteral("Este título já tem boleto registrado no Banco Inter."));
    EXPECT_EQ(MensagemTitulosJaRegistrados(cobBancoInter, 1, 3),
              QStringLiteral("1 dos 3 títulos selecionados já tem boleto registrado no Banco Inter."));
    EXPECT_EQ(MensagemTitulosJaRegistrados(cobItau, 2, 3),
              QStringLiteral("2 dos 3 títulos selecionados já têm boleto registrado no banco."));
    // The part naming the title is trimmed before it goes into the sentence, so the spaces around
    // it do not come out double.
    EXPECT_EQ(
        MensagemSemIdDaCobranca(cobBancoC6, QStringLiteral(" do título 12 ")),
        QStringLiteral("O registro do boleto do título 12 não guardou o id da cobrança no C6 Bank, e é por esse id "
                       "que a baixa é pedida. Baixe a cobrança pelo painel do C6 Bank."));
}

// An answer with just its HTTP code and rejections. The remaining fields keep their defaults for a
// test to fill in when it needs them.
TKvRetornoWeb Resposta(int http, std::vector<TKvRejeicao> rejeicoes = {})
{
    TKvRetornoWeb r;
    r.HTTPResultCode = http;
    r.ListaRejeicao = std::move(rejeicoes);
    return r;
}

TEST(RegrasBoleto, RegistroOnlineAceito)
{
    TKvBoleto b;
    b.Banco.SetTipoCobranca(cobBancoInter);
    QString m;
    // With neither titles nor answers the registration counts as refused, so a caller can't take
    // an empty sending for a success.
    EXPECT_FALSE(RegistroOnlineAceito(b, m));
    EXPECT_EQ(m, QStringLiteral("Nenhum título foi enviado ao banco."));

    b.CriarTituloNaLista().NumeroDocumento = QStringLiteral("501");
    b.ListaRetornoWeb = {Resposta(201)};
    EXPECT_TRUE(RegistroOnlineAceito(b, m));
    // m still held the message of the call before, so an empty text shows that success clears it.
    EXPECT_TRUE(m.isEmpty());

    // The HTTP code alone does not decide: a 200 that carries a rejection is a refusal. The
    // message has the answer's own code and text on one line, followed by a line for each
    // rejection, made of its code and its two texts.
    b.ListaRetornoWeb = {Resposta(200, {{"seuNumero", "400", "", "campo obrigatório", "faltou", ""}})};
    b.ListaRetornoWeb[0].CodRetorno = QStringLiteral("400");
    b.ListaRetornoWeb[0].MsgRetorno = QStringLiteral("Requisição inválida");
    EXPECT_FALSE(RegistroOnlineAceito(b, m));
    EXPECT_EQ(m, QStringLiteral("O banco devolveu rejeição (HTTP 200).\n400 - Requisição inválida\n"
                                "400 - campo obrigatório faltou"));

    // several answers: each refusal names its title (or its position when it has no number)
    b.CriarTituloNaLista();
    b.CriarTituloNaLista();
    // Code 0 stands for no reply at all. The accepted answer in the middle adds nothing to the
    // message, and the third title, which has no number, is called by its position. With a single
    // answer, as above, no title is named.
    b.ListaRetornoWeb = {Resposta(0), Resposta(201), Resposta(503)};
    EXPECT_FALSE(RegistroOnlineAceito(b, m));
    EXPECT_EQ(m, QStringLiteral("Título 501: O banco não respondeu (sem conexão ou tempo esgotado).\n\n"
                                "Título 3: O banco recusou o registro (HTTP 503)."));
    EXPECT_EQ(
        MensagemRegistroNaoConfirmado(QStringLiteral("X")),
        QStringLiteral("O banco não confirmou o registro do boleto, e ele não foi gerado.\n\nX\n\nResolva o que o "
                       "banco apontou (ou a conexão, se ele não respondeu) e gere o boleto de novo."));
}

// A member counts only as a string or a number, and a path goes only through objects.
TEST(RegrasBoleto, LeitoresDoJson)
{
    // Among the rules covered: C6 changes the member it reads with the API version, Inter prefers
    // the code at the top over the one inside cobranca, and BTG expects a list and takes its first
    // item, so a plain object gives nothing.
    const struct {
        const char* caso;
        // The readers take different arguments, so each row wraps its own in a lambda that needs
        // only the JSON text.
        std::function<QString(const QString&)> ler;
        const char* json;
        // Empty wherever nothing usable is found. Blank, malformed or non-JSON text ends the same
        // way, with no exception, because the answer of a bank may be an HTML error page. The
        // number 12345 comes back as text, and " c6-1 " is trimmed.
        const char* esperado;
    } casos[] = {
        {"C6 v1 id", [](const QString& j) { return IdDaCobrancaNoJson(cobBancoC6, "1.2", j); },
         R"({"id": " c6-1 ", "external_reference_id": "x"})", "c6-1"},
        {"C6 v2", [](const QString& j) { return IdDaCobrancaNoJson(cobBancoC6, "V2", j); },
         R"({"id": "c6-1", "external_reference_id": "ext"})", "ext"},
        {"id numérico", [](const QString& j) { return IdDaCobrancaNoJson(cobBancoAsaas, {}, j); }, R"({"id": 12345})",
         "12345"},
        {"id objeto", [](const QString& j) { return IdDaCobrancaNoJson(cobBancoCora, {}, j); }, R"({"id": {"v": 1}})",
         ""},
        {"id lista", [](const QString& j) { return IdDaCobrancaNoJson(cobBancoCora, {}, j); }, R"({"id": ["a"]})", ""},
        {"id lógico", [](const QString& j) { return IdDaCobrancaNoJson(cobBancoCora, {}, j); }, R"({"id": true})", ""},
        {"id nulo", [](const QString& j) { return IdDaCobrancaNoJson(cobBancoCora, {}, j); }, R"({"id": null})", ""},
        {"Inter direto", [](const QString& j) { return IdDaCobrancaNoJson(cobBancoInter, {}, j); },
         R"({"codigoSolicitacao": "a1", "cobranca": {"codigoSolicitacao": "b2"}})", "a1"},
        {"Inter na cobrança", [](const QString& j) { return IdDaCobrancaNoJson(cobBancoInter, {}, j); },
         R"({"cobranca": {"codigoSolicitacao": "b2"}})", "b2"},
        {"Inter, cobrança que não é objeto", [](const QString& j) { return IdDaCobrancaNoJson(cobBancoInter, {}, j); },
         R"({"cobranca": [{"codigoSolicitacao": "b2"}]})", ""},
        {"BTG lista", [](const QString& j) { return IdDaCobrancaNoJson(cobBTGPactual, {}, j); },
         R"([{"bankSlipId": "s1"}, {"bankSlipId": "s2"}])", "s1"},
        {"BTG lista vazia", [](const QString& j) { return IdDaCobrancaNoJson(cobBTGPactual, {}, j); }, "[]", ""},
        {"BTG objeto", [](const QString& j) { return IdDaCobrancaNoJson(cobBTGPactual, {}, j); },
         R"({"bankSlipId": "s1"})", ""},
        {"outro banco", [](const QString& j) { return IdDaCobrancaNoJson(cobItau, {}, j); }, R"({"id": "1"})", ""},
        {"Cora PDF", [](const QString& j) { return UrlDoPdfNoJson(cobBancoCora, j); },
         R"({"payment_options": {"bank_slip": {"url": "https://cora/b.pdf"}}})", "https://cora/b.pdf"},
        {"Cora PDF por lista", [](const QString& j) { return UrlDoPdfNoJson(cobBancoCora, j); },
         R"({"payment_options": [{"bank_slip": {"url": "x"}}]})", ""},
        {"Asaas PDF", [](const QString& j) { return UrlDoPdfNoJson(cobBancoAsaas, j); },
         R"({"bankSlipUrl": "https://asaas/b"})", "https://asaas/b"},
        {"PIX Inter", [](const QString& j) { return PixCopiaEColaNoJson(cobBancoInter, {}, j); },
         R"({"pix": {"pixCopiaECola": "000201..."}})", "000201..."},
        {"PIX C6 v2", [](const QString& j) { return PixCopiaEColaNoJson(cobBancoC6, "2", j); },
         R"({"payment_method": {"pix": {"qr_code": "0002c6"}}})", "0002c6"},
        {"PIX C6 v1", [](const QString& j) { return PixCopiaEColaNoJson(cobBancoC6, "1.2", j); },
         R"({"payment_method": {"pix": {"qr_code": "0002c6"}}})", ""},
        {"texto em branco", [](const QString& j) { return IdDaCobrancaNoJson(cobBancoCora, {}, j); }, "  \r\n ", ""},
        {"texto malformado", [](const QString& j) { return IdDaCobrancaNoJson(cobBancoCora, {}, j); },
         R"({"id": "1", )", ""},
        {"não é JSON", [](const QString& j) { return UrlDoPdfNoJson(cobBancoAsaas, j); }, "<html>erro</html>", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(c.ler(QString::fromUtf8(c.json)), QString::fromUtf8(c.esperado));
    }
}

// A boleto of Inter, as the barcode table builds it (agency 0001, wallet 112, code 1234567).
void Inter(TKvBoleto& b)
{
    // Prepares a boleto as it stands before the registration.
    b.Banco.SetTipoCobranca(cobBancoInter);
    b.Cedente.Agencia = QStringLiteral("0001");
    b.Cedente.CodigoCedente = QStringLiteral("1234567");
    TKvTitulo& t = b.CriarTituloNaLista();
    t.NumeroDocumento = QStringLiteral("88");
    t.Vencimento = QDate(2026, 3, 10);
    t.ValorDocumento = V("1.234,56");
    t.Carteira = QStringLiteral("112");
    // Zero because Inter assigns the number; the tests below replace it with the one the bank
    // returns.
    t.NossoNumero = QStringLiteral("0");
}
// Made of 0779, the check digit 1, the due factor 1381, the amount 0000123456, agency 0001, wallet
// 112, code 1234567 and the nosso número 12345678 padded to eleven digits. A change to the data in
// Inter() has to be matched here.
const char kCodigoInter[] = "07791138100001234560001112123456700012345678";
// The same boleto as a digitable line: the free field split into 5, 10 and 10 digits, each part
// followed by its own check digit (6, 4 and 2).
const char kLinhaInter[] = "07790.00116 12123.456704 00123.456782 1 13810000123456";

TEST(RegrasBoleto, ConferenciaDepoisDoRegistro)
{
    TKvBoleto b;
    Inter(b);
    TKvRetornoWeb r = Resposta(200);
    r.IDBoleto.NossoNum = QStringLiteral(" 12345678 ");
    r.TituloRet.CodBarras = QString::fromLatin1(kCodigoInter);
    r.TituloRet.LinhaDig = QString::fromLatin1(kLinhaInter);
    b.ListaRetornoWeb = {r};
    QString motivo;
    // the bank's nosso número becomes the title's, and the barcode is the bank's
    EXPECT_TRUE(ConferirCodigoDeBarrasDoRegistro(b, 0, motivo)) << motivo.toStdString();
    // The check is not read-only: it writes the bank's number, trimmed, into the title. The
    // barcode built locally needs that number, since the one set before was just 0.
    EXPECT_EQ(b.ListadeBoletos[0].NossoNumero, QStringLiteral("12345678"));
    EXPECT_TRUE(DivergenciaDoCodigoDeBarras(b, 0).isEmpty());
    // The flag picks the source: on, the bank's line is stored; off, the line passed in.
    EXPECT_EQ(LinhaDigitavelParaGravar(b, 0, true, QStringLiteral("local")), QString::fromLatin1(kLinhaInter));
    EXPECT_EQ(LinhaDigitavelParaGravar(b, 0, false, QStringLiteral("local")), QStringLiteral("local"));

    // A wrong agency in the settings changes the free field of the local barcode, while the bank's
    // still carries 0001.
    b.Cedente.Agencia = QStringLiteral("0002");
    EXPECT_FALSE(ConferirCodigoDeBarrasDoRegistro(b, 0, motivo));
    EXPECT_TRUE(motivo.startsWith(QStringLiteral("codigo de barras do banco ") + QString::fromLatin1(kCodigoInter)))
        << motivo.toStdString();
    // The field at fault is found by reading the bank's barcode by position, so the message can
    // show both values.
    EXPECT_EQ(DivergenciaDoCodigoDeBarras(b, 0), QStringLiteral("a agência (no banco 0001, na configuração 0002)"));

    // a refused answer is not compared; an accepted one without a barcode is, when the bank's data rule
    b.ListaRetornoWeb[0].ListaRejeicao.push_back({});
    // The agency is still wrong, yet the check passes: a single rejection, even a blank one, makes
    // the answer a refusal, and there is nothing to compare.
    EXPECT_TRUE(ConferirCodigoDeBarrasDoRegistro(b, 0, motivo));
    // A fresh answer drops both the rejection and the barcode of the one before.
    b.ListaRetornoWeb[0] = Resposta(201);
    b.ListaRetornoWeb[0].IDBoleto.NossoNum = QStringLiteral("1");
    EXPECT_FALSE(ConferirCodigoDeBarrasDoRegistro(b, 0, motivo));
    EXPECT_EQ(motivo, QStringLiteral("o banco nao devolveu o codigo de barras"));
    // Without a barcode from the bank there is no field to point at, so the text is empty even
    // though the check failed.
    EXPECT_TRUE(DivergenciaDoCodigoDeBarras(b, 0).isEmpty());
    b.ListaRetornoWeb[0].TituloRet.CodBarras = QString::fromLatin1(kCodigoInter);
    b.ListaRetornoWeb[0].IDBoleto.NossoNum.clear();
    // The missing number is reported ahead of any difference: the agency is still 0002, but the
    // barcodes are not what the reason speaks of.
    EXPECT_FALSE(ConferirCodigoDeBarrasDoRegistro(b, 0, motivo));
    EXPECT_EQ(motivo, QStringLiteral("o banco nao devolveu o Nosso Numero"));

    // banks outside the rules are never compared
    TKvBoleto itau;
    itau.Banco.SetTipoCobranca(cobItau);
    itau.CriarTituloNaLista();
    // The answer has no barcode, which would fail for Inter; for Itaú it passes.
    itau.ListaRetornoWeb = {Resposta(200)};
    EXPECT_TRUE(ConferirCodigoDeBarrasDoRegistro(itau, 0, motivo));
}

// What a past registration stored rebuilds the answer, and the print follows the bank.
TEST(RegrasBoleto, RegistroGuardado)
{
    TKvBoleto b;
    Inter(b);
    QString motivo;
    // Receives what was stored (the nosso número, the PIX code and the bank's line) and puts an
    // answer built from it into ListaRetornoWeb, so that the printing can go on as if the bank had
    // just replied.
    EXPECT_TRUE(ConferirRegistroGuardado(b, 0, QStringLiteral("12345678"), motivo, QStringLiteral(" 0002pix "),
                                         QString::fromLatin1(kLinhaInter)))
        << motivo.toStdString();
    ASSERT_EQ(b.ListaRetornoWeb.size(), 1u);
    // Refers into the list, so it is used only before the next call, which may replace the answer.
    const TKvRetornoWeb& r = b.ListaRetornoWeb[0];
    EXPECT_EQ(r.HTTPResultCode, 200);
    // The barcode was not passed in: it is worked out from the stored line.
    EXPECT_EQ(r.IDBoleto.CodBarras, QString::fromLatin1(kCodigoInter));
    EXPECT_EQ(r.TituloRet.LinhaDig, QString::fromLatin1(kLinhaInter));
    EXPECT_EQ(r.TituloRet.NossoNumero, QStringLiteral("12345678"));
    EXPECT_EQ(r.TituloRet.EMV, QStringLiteral("0002pix"));
    EXPECT_EQ(CodigoDeBarrasDoRetorno(b, 0), QString::fromLatin1(kCodigoInter));
    // A position past the last answer gives an empty text and not an error.
    EXPECT_TRUE(CodigoDeBarrasDoRetorno(b, 1).isEmpty());

    // Without the stored line the bank's barcode can't be rebuilt, so the check fails with a
    // reason of its own.
    EXPECT_FALSE(ConferirRegistroGuardado(b, 0, QStringLiteral("12345678"), motivo, {}, {}));
    EXPECT_EQ(motivo, QStringLiteral("o registro nao guardou a linha digitavel do banco"));

    // C6: the 44th digit of the bank's barcode says who issues
    TKvBoleto c6;
    c6.Banco.SetTipoCobranca(cobBancoC6);
    c6.Cedente.CodigoCedente = QStringLiteral("123456789012");
    TKvTitulo& t = c6.CriarTituloNaLista();
    t.Vencimento = QDate(2026, 3, 10);
    t.ValorDocumento = V("1.234,56");
    t.Carteira = QStringLiteral("10");
    t.NossoNumero = QStringLiteral("1234567890");
    QString codigo = c6.MontarCodigoBarras(t);
    EXPECT_EQ(codigo.right(1), QStringLiteral("4"));
    // Index 43 is the 44th digit. Nothing else is changed, so the check digit in the fifth place
    // is still the one worked out for the 4.
    codigo[43] = u'3';
    EXPECT_FALSE(ConferirCodigoDeBarras(c6, t, codigo, motivo));
    // The comparison failed, and yet the settings took over who issues from the bank's last digit.
    // A barcode built after this follows the new value, which is why the next line builds it again
    // and is accepted.
    EXPECT_EQ(c6.Cedente.ResponEmissao, tbBancoEmite);
    EXPECT_TRUE(ConferirCodigoDeBarras(c6, t, c6.MontarCodigoBarras(t), motivo));
}

TEST(RegrasBoleto, IdDaCobrancaDoRetorno)
{
    const struct {
        const char* caso;
        TKvTipoCobranca tipo;
        const char* versao;
        const char* esperado;
    } casos[] = {
        {"Inter: o identificador", cobBancoInter, "1.2", "id-boleto"},
        {"C6 v2: o correspondente", cobBancoC6, "V2", "corresp"},
        {"BTG: o seu número", cobBTGPactual, "1.2", "seu"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        TKvBoleto b;
        b.Banco.SetTipoCobranca(c.tipo);
        b.Configuracoes.WebService.VersaoDF = QString::fromLatin1(c.versao);
        TKvRetornoWeb r;
        // All three candidates are filled in for every row, so the result shows which one the
        // bank's rule picks. The spaces around them must not come through.
        r.IDBoleto.IDBoleto = QStringLiteral(" id-boleto ");
        r.TituloRet.NossoNumeroCorrespondente = QStringLiteral(" corresp ");
        r.TituloRet.SeuNumero = QStringLiteral(" seu ");
        b.ListaRetornoWeb = {r};
        EXPECT_EQ(IdDaCobrancaDoRetorno(b, 0), QString::fromLatin1(c.esperado));
    }
    TKvBoleto b;
    b.Banco.SetTipoCobranca(cobBancoInter);
    b.ListaRetornoWeb.resize(1);
    // When Inter's own identifier is empty, the corresponding number takes its place.
    b.ListaRetornoWeb[0].TituloRet.NossoNumeroCorrespondente = QStringLiteral("so-este");
    EXPECT_EQ(IdDaCobrancaDoRetorno(b, 0), QStringLiteral("so-este"));
    EXPECT_TRUE(IdDaCobrancaDoRetorno(b, 1).isEmpty());
    b.Banco.SetTipoCobranca(cobBancoAsaas);
    // This value is far short of a digitable line, and it is not handed on as one.
    b.ListaRetornoWeb[0].IDBoleto.LinhaDig = QStringLiteral("123");
    EXPECT_TRUE(LinhaDigitavelDoRetorno(b, 0).isEmpty());
}

// Two rejections and a returned title, against the golden record.
TEST(RegrasBoleto, DescreverRetornoWeb)
{
    TKvBoleto b;
    b.Banco.SetTipoCobranca(cobBancoInter);
    // The first rejection has every member filled and the second leaves two blank, so the golden
    // text covers both forms.
    TKvRetornoWeb recusa = Resposta(400, {{"valorNominal", "E01", "1", "Valor inválido", "abaixo do mínimo", "0,50"},
                                          {"dataVencimento", "E02", "", "Vencimento no passado", "", "01/01/2020"}});
    recusa.CodRetorno = QStringLiteral("400");
    recusa.MsgRetorno = QStringLiteral("Bad Request");
    recusa.JSON = QStringLiteral(R"({"title":"erro"})");
    recusa.Header.Operacao = tpInclui;
    // Dates and times are fixed, because the record is compared character by character and must
    // not depend on the day of the run.
    recusa.Header.Data_Hora = QDateTime(QDate(2026, 3, 2), QTime(9, 5, 7));
    TKvRetornoWeb aceita = Resposta(200);
    aceita.Header.Operacao = tpBaixa;
    aceita.Header.Indice = 1;
    aceita.Comprovante.Data = QDate(2026, 3, 2);
    aceita.Comprovante.Hora = QStringLiteral("09:05");
    aceita.IDBoleto.CodBarras = QString::fromLatin1(kCodigoInter);
    aceita.IDBoleto.LinhaDig = QString::fromLatin1(kLinhaInter);
    aceita.IDBoleto.NossoNum = QStringLiteral("12345678");
    aceita.IDBoleto.URL = QStringLiteral("https://inter/b");
    // A reference into aceita, so its fields have to be filled before the list below takes its
    // copy.
    TKvRetornoTitulo& t = aceita.TituloRet;
    t.NumeroDocumento = QStringLiteral("88");
    t.Vencimento = QDate(2026, 3, 10);
    t.Carteira = QStringLiteral("112");
    t.NossoNumero = QStringLiteral("12345678");
    t.SeuNumero = QStringLiteral("88");
    t.EspecieDoc = QStringLiteral("DM");
    t.CodBarras = QString::fromLatin1(kCodigoInter);
    t.LinhaDig = QString::fromLatin1(kLinhaInter);
    t.Mensagem = QStringLiteral("Pagável em qualquer banco");
    t.DataProcessamento = QDate(2026, 3, 2);
    t.DataDocumento = QDate(2026, 3, 1);
    t.ValorDocumento = V("1.234,56");
    t.ValorDesconto = V("10");
    t.ValorMoraJuros = V("2,5");
    // Agrees with the other amounts: 1.234,56 less the discount of 10,00 plus 2,50 of interest.
    t.ValorCobrado = V("1.227,06");
    t.Informativo = QStringLiteral("Obrigado");
    b.ListaRetornoWeb = {recusa, aceita};

    // The folder comes from the environment. If the variable is not set the path is just
    // "/retorno_web.txt", and the assertion prints it.
    QFile ouro(qEnvironmentVariable("KALVO_BOLETO_DADOS") + QStringLiteral("/retorno_web.txt"));
    ASSERT_TRUE(ouro.open(QIODevice::ReadOnly)) << ouro.fileName().toStdString();
    const QString texto = DescreverRetornoWeb(b);
    // The file is opened without text mode, so its line ends are compared as they are on disk; an
    // editor that rewrites them breaks this test.
    EXPECT_EQ(texto, QString::fromUtf8(ouro.readAll()));
    // Looks for a line feed with some other character than a carriage return before it: the record
    // has to use CRLF throughout.
    EXPECT_FALSE(texto.contains(QRegularExpression(QStringLiteral("[^\\r]\\n"))));
    // With no answers there is no record at all, not even a heading.
    EXPECT_TRUE(DescreverRetornoWeb(TKvBoleto()).isEmpty());
}

} // namespace
