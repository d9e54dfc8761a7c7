/*
 * Checks what the client verifies in a PSP's answer to an immediate charge: the copy-and-paste
 * code, its CRC, the location, the txid, the receiver and the key in the location's token. Some
 * tests go the whole way: Loja sets up a component and a fake PSP, Adulterar spoils the answer,
 * Criar asks for a charge, and the failure's text is compared. Others call ValidarRespostaCobranca
 * directly with codes built by the helpers, using ComLog when the result is a log line and not a
 * failure. The last test covers the small functions that read the token and normalise text for
 * comparison.
 */
#include "payments/pix/psp/KvPSPValidacaoCobranca.h"

#include "base/Cp1252.h"
#include "payments/pix/api/KvPIXSchemasCob.h"
#include "payments/pix/api/KvPIXUtil.h"
#include "payments/pix/api/KvPIXSchemasCobV.h"
#include "payments/pix/brcode/KvPIXBRCode.h"
#include "payments/pix/psp/KvPixEndPointsCobranca.h"

#include <gtest/gtest.h>

#include <functional>

#include "ChamadaDeTeste.h"
#include "TextoDaFalha.h"

using namespace kalvo;
using namespace kalvo::pix;
using kalvo::pix::teste::ChamadaDeTeste;
using kalvo::pix::teste::ClientePspDeTeste;
using kalvo::teste::Adulteracao;
using kalvo::teste::TextoDaFalha;

namespace {

const QString Cobranca = QStringLiteral(R"({"calendario":{"expiracao":3600},"valor":{"original":"10.00"}})");
// The key configured in the client. The fake store's token must carry the same one, or creation
// fails as in the "JWS com outra chave" row.
const QString Chave = QStringLiteral("loja@example.com");
const QString Q = QStringLiteral("\"");

// A component and the fake's store, the receiver as the store has it but with its accents.
struct Loja : ChamadaDeTeste {
    Loja()
    {
        cd.Recebedor().SetNome(QStringLiteral("Mercearia São João"));
        cd.Recebedor().SetCidade(QStringLiteral("São Paulo"));
        cliente.SetChavePIX(Chave);
        psp.AbrirLoja();
    }
    // The creation's failure text, empty when it passed.
    QString Criar(const QString& txid = {})
    {
        // The request is filled again on each call, so one Loja can create several charges in a
        // row.
        cliente.epCob().CobSolicitada().SetAsJSON(Cobranca);
        // When creation throws, the expectation inside is never evaluated and the exception's text
        // is returned. The result must be true only when nothing was thrown.
        return TextoDaFalha([&] { EXPECT_TRUE(cliente.epCob().CriarCobrancaImediata(txid)); });
    }
    const TKvPIXCobGerada& Gerada() { return cliente.epCob().CobGerada(); }
    // Host and port without a scheme, the way a location appears inside a code. The port is known
    // only at run time, so messages that hold it cannot be plain literals.
    QString Host() const { return QStringLiteral("localhost:%1").arg(psp.porta()); }
    // The location's own id, after "/qr/v2/".
    QString IdDaLocation() { return Gerada().location.section(QStringLiteral("/qr/v2/"), 1); }
};

// Builds a well-formed dynamic code with a valid CRC, so a row that uses it fails only for the
// part it changes. Without a txid argument the code names no charge, and the check must then
// accept whatever txid is expected.
QString CodigoDinamico(const QString& url, const QString& txid = {}, const QString& nome = QStringLiteral("LOJA"))
{
    TKvPIXQRCodeDinamico q;
    q.SetMerchantName(nome);
    q.SetMerchantCity(QStringLiteral("SAO PAULO"));
    q.SetURL(url);
    q.SetTxId(txid);
    return q.AsString();
}

// A PSP's code whose receiver keeps its accents (the builder here would remove them), with the
// CRC over its UTF-8 as the BR Code has it.
QString CodigoComAcentos(const QString& url)
{
    TKvPIXQRCodeDinamico q;
    q.SetURL(url);
    // Elements 59 and 60 are the receiver's name and city. Writing them by id goes around
    // SetMerchantName and SetMerchantCity.
    q.SetValueID(59, QStringLiteral("JOÃO AÇÚCAR & FILHOS"));
    q.SetValueID(60, QStringLiteral("SÃO JOSÉ"));
    return q.AsString();
}

// A component and a client with the log in a file of their own, at the level given.
struct ComLog {
    explicit ComLog(int nivel)
    {
        // Linked before ArqLOG is set, so lines logged by the linking itself stay out of the file
        // the test reads.
        cd.SetPSP(&psp);
        cd.ArqLOG = dir.filePath(QStringLiteral("pix.log"));
        cd.NivelLog = nivel;
    }
    // Gives the whole log as text. When nothing was logged the file does not exist, the read
    // yields nothing and the result is empty, so a "contains" check is simply false. The log is
    // CP1252, and the lines looked for are plain ASCII, so reading it as Latin-1 is enough.
    QString Arquivo() const
    {
        QFile f(cd.ArqLOG);
        f.open(QIODevice::ReadOnly);
        return QString::fromLatin1(f.readAll());
    }
    // Members are destroyed in reverse order: the client first, then the component it was linked
    // to, and the folder last, so the log's folder outlives both of them.
    QTemporaryDir dir;
    TKvPixCD cd;
    ClientePspDeTeste psp;
};

} // namespace

TEST(ValidacaoDaCobranca, UmaLinhaPorAdulteracao)
{
    struct Caso {
        const char* nome;
        Adulteracao adulteracao;
        // A function rather than a text, because some messages quote the port and the location's
        // id, which exist only after the charge was created.
        std::function<QString(Loja&)> mensagem; // empty: accepted
        const char* alerta;                     // a level-1 line, when accepted with one
    };
    const Caso casos[] = {
        {"CRC errado", Adulteracao::CrcErrado,
         [](Loja&) { return QStringLiteral("Falha de seguranca: CRC16 CopiaECola invalido. A resposta do PSP pode ter sido adulterada"); }, ""},
        {"CRC em minúsculas", Adulteracao::CrcMinusculo,
         [](Loja&) { return QStringLiteral("Falha de seguranca: CRC16 CopiaECola invalido. A resposta do PSP pode ter sido adulterada"); }, ""},
        {"quebra de linha depois do código", Adulteracao::QuebraDeLinha,
         [](Loja&) { return QStringLiteral("Falha de seguranca: CRC16 CopiaECola invalido. A resposta do PSP pode ter sido adulterada"); }, ""},
        {"location de outro servidor", Adulteracao::LocationEstrangeira,
         [](Loja& l) {
             // The first address is the one read from the code, without a scheme; the second is
             // the "location" field exactly as the PSP answered it. Swapping the two would change
             // the meaning of the message.
             return QStringLiteral("Falha de seguranca: location ") + Q + l.Host() + QStringLiteral("/qr/v2/") + l.IdDaLocation()
                  + Q + QStringLiteral(" difere da location do PSP ") + Q + l.Gerada().location + Q;
         }, ""},
        {"código com outro caminho", Adulteracao::OutroCaminho,
         [](Loja& l) {
             return QStringLiteral("Falha de seguranca: location ") + Q + l.Host() + QStringLiteral("/qr/v2/outro-")
                  + l.IdDaLocation() + Q + QStringLiteral(" difere da location do PSP ") + Q + l.Gerada().location + Q;
         }, ""},
        {"chave no código dinâmico, mesmo a configurada", Adulteracao::ChaveNoDinamico,
         [](Loja&) { return QStringLiteral("Falha de seguranca: QR dinamico com chave estatica(\"loja@example.com\"). Possivel substituicao."); }, ""},
        {"location http", Adulteracao::LocationHttp,
         [](Loja& l) { return QStringLiteral("Falha de seguranca: location usa HTTP(nao HTTPS): ") + l.Gerada().location; }, ""},
        {"sem location", Adulteracao::SemLocation,
         [](Loja&) { return QStringLiteral("Falha de seguranca: resposta sem \"location\". Verifique se a resposta foi adulterada"); }, ""},
        {"sem pixCopiaECola: completado da location", Adulteracao::SemCopiaECola, [](Loja&) { return QString(); }, ""},
        {"JWS com outra chave", Adulteracao::JwsOutraChave,
         [](Loja&) { return QStringLiteral("Falha de seguranca: chave no JWT da location \"outra@example.com\" difere da chave configurada \"loja@example.com\""); }, ""},
        {"location 404", Adulteracao::Location404, [](Loja&) { return QString(); },
         "ALERTA seguranca: GET na location retornou HTTP 404"},
        {"location abc", Adulteracao::LocationAbc, [](Loja&) { return QString(); },
         "ALERTA seguranca: location nao retornou um JWT valido (sem pontos)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new store per row, so neither a tampering nor a log line carries over to the next one.
        Loja l;
        l.cd.ArqLOG = l.dir.filePath(QStringLiteral("pix.log"));
        // At level 1 just the most important lines are written, so an alert moved to a higher
        // level would fail its row.
        l.cd.NivelLog = 1;
        l.psp.Adulterar(c.adulteracao);
        const QString falha = l.Criar();
        // Must come after Criar: the message function reads the location from the answer just
        // received.
        EXPECT_EQ(falha, c.mensagem(l));
        // A failed check leaves the charge as the PSP answered it.
        EXPECT_FALSE(l.Gerada().txId().isEmpty());
        // An accepted charge must end with a code to pay, even in the row where the PSP sent none
        // and it was built from the location.
        if (falha.isEmpty())
            EXPECT_FALSE(l.Gerada().pixCopiaECola.isEmpty());
        QFile f(l.cd.ArqLOG);
        f.open(QIODevice::ReadOnly);
        const QString arquivo = QString::fromLatin1(f.readAll());
        // An empty text means no alert at all may be in the log, which also holds for the refused
        // rows.
        if (*c.alerta)
            EXPECT_TRUE(arquivo.contains(QString::fromUtf8(c.alerta))) << arquivo.toStdString();
        else
            EXPECT_FALSE(arquivo.contains(QStringLiteral("ALERTA"))) << arquivo.toStdString();
    }
}

// Fetching the location is a separate request to an address that came in the answer, so the PSP's
// access token must not go along with it.
TEST(ValidacaoDaCobranca, BuscaDaLocationSemCertificadoNemToken)
{
    Loja l;
    l.cd.ValidarCopiaECola = true;
    ASSERT_EQ(l.Criar(), QString());
    const auto pedidos = l.psp.Pedidos();
    ASSERT_FALSE(pedidos.isEmpty());
    // Validation runs after the charge was answered, so its fetch is the last request the fake
    // received.
    const auto& busca = pedidos.last();
    EXPECT_EQ(busca.metodo, QByteArray("GET"));
    EXPECT_TRUE(busca.caminho.startsWith("/qr/v2/"));
    EXPECT_TRUE(busca.Cabecalho("Authorization").isEmpty());
    EXPECT_TRUE(l.log.contains(QStringLiteral("- HTTPMethod(GET): Consultando location")));
    // The PSP's own request is untouched by the fetch.
    EXPECT_TRUE(l.cliente.Http().Headers.value(0).startsWith(QStringLiteral("Authorization:Bearer ")));
}

TEST(ValidacaoDaCobranca, NadaRodaSemValidarOuForaDoBacen)
{
    // Each pass switches off one condition and leaves the other alone: first validation is
    // disabled, then the client is marked as not following Bacen. Either one must be enough to
    // skip the checks.
    for (bool bacen : {true, false}) {
        SCOPED_TRACE(bacen);
        Loja l;
        if (bacen)
            l.cd.ValidarCopiaECola = false;
        else
            l.cliente.DefinirIsBacen(false);
        // Both tamperings used here make creation fail in the table above, so an empty failure
        // text shows that the checks did not run.
        l.psp.Adulterar(Adulteracao::SemLocation);
        EXPECT_EQ(l.Criar(), QString());
        l.psp.Adulterar(Adulteracao::CrcErrado);
        EXPECT_EQ(l.Criar(), QString());
        // No request under "/qr/" means that the location was not fetched either.
        for (const auto& p : l.psp.Pedidos())
            EXPECT_FALSE(p.caminho.startsWith("/qr/"));
    }
}

TEST(ValidacaoDaCobranca, CompletadoDaLocationHttpFalhaNoHttps)
{
    Loja l;
    l.psp.Adulterar(Adulteracao::SemCopiaECola);
    ASSERT_EQ(l.Criar(), QString());
    TKvPIXQRCodeDinamico q;
    q.SetAsString(l.Gerada().pixCopiaECola);
    // The code built to fill the gap must lead back to the very location the PSP gave.
    EXPECT_EQ(q.URL(), l.Gerada().location);

    // The plain-HTTP location passes the location check and fails the HTTPS one.
    Loja h;
    ClientePspDeTeste& psp = h.cliente;
    QString codigo;
    const QString location = QStringLiteral("http://") + h.Host() + QStringLiteral("/qr/v2/1");
    // Called directly, without creating a charge: it fills codigo in place from the location and
    // the component's receiver.
    psp.CompletarCopiaECola(codigo, location);
    ASSERT_FALSE(codigo.isEmpty());
    EXPECT_EQ(TextoDaFalha([&] { psp.ValidarRespostaCobranca(codigo, location, {}); }),
              QStringLiteral("Falha de seguranca: location usa HTTP(nao HTTPS): ") + location);

    // Without a receiver nothing is built, and a blank code is not checked.
    TKvPixCD cd;
    ClientePspDeTeste sem;
    cd.SetPSP(&sem);
    QString vazio;
    sem.CompletarCopiaECola(vazio, location);
    EXPECT_TRUE(vazio.isEmpty());
    // The same http location was refused above, so passing here shows that a blank code ends the
    // check before the HTTPS rule is reached.
    EXPECT_EQ(TextoDaFalha([&] { sem.ValidarRespostaCobranca(QStringLiteral("  "), location, {}); }), QString());
}

TEST(ValidacaoDaCobranca, OQuePassaEOQueNao)
{
    // No key configured: the location is never fetched.
    struct Caso {
        const char* nome;
        QString codigo;
        QString location;
        QString txid;
        QString mensagem;
    };
    const QString url = QStringLiteral("pix.example.com/qr/v2/abc");
    const QString txid = QStringLiteral("KVTXID0123456789ABCDEFGHIJ");
    // The address is compared without scheme, outer blanks or letter case, and an empty location
    // skips the comparison. A txid counts only when both sides have a real one: an empty or "***"
    // expectation, or a code without txid, passes. Text that is no BR Code fails with the reader's
    // own message, not the CRC one.
    const Caso casos[] = {
        {"HTTPS:// e outras letras", CodigoDinamico(url), QStringLiteral(" HTTPS://PIX.EXAMPLE.COM/QR/V2/ABC "), {}, {}},
        {"location vazia", CodigoDinamico(url), {}, {}, {}},
        {"sem txid", CodigoDinamico(url, txid), url, {}, {}},
        {"txid ***", CodigoDinamico(url, txid), url, QStringLiteral("***"), {}},
        {"txid em outras letras", CodigoDinamico(url, txid), url, txid.toLower(), {}},
        {"código sem txid", CodigoDinamico(url), url, txid, {}},
        {"txid diferente", CodigoDinamico(url, txid), url, QStringLiteral("OUTROTXID0123456789ABCDEFGH"),
         QStringLiteral("Falha de seguranca: txid \"") + txid + QStringLiteral("\" difere do esperado \"OUTROTXID0123456789ABCDEFGH\"")},
        {"texto que não é BR Code", QStringLiteral("abc"), url, {}, QStringLiteral("String EMV inválida")},
        {"recebedor com acentos", CodigoComAcentos(url), url, {}, {}},
    };
    TKvPixCD cd;
    ClientePspDeTeste psp;
    cd.SetPSP(&psp);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(TextoDaFalha([&] { psp.ValidarRespostaCobranca(c.codigo, c.location, c.txid); }), c.mensagem);
    }
}

// What the PSPs print: accents with the CRC over CP1252 bytes, a value that ends in a blank.
// Each is taken or refused by the CRC and the reader alone (no key configured, no fetch), and a
// CRC taken over CP1252 leaves a line in the log of level 1.
TEST(ValidacaoDaCobranca, CodigosComoOsBancosImprimem)
{
    const QString url = QStringLiteral("pix.example.com/qr/v2/abc");
    // Writes one element as tag, two-digit length and value: "59" with "Original " gives
    // "5909Original ", the final blank being counted. Values must stay under 100 characters, since
    // the length has two digits.
    const auto el = [](const char* tag, const QString& v) {
        return QString::fromLatin1(tag) + QStringLiteral("%1").arg(v.size(), 2, 10, QLatin1Char('0')) + v;
    };
    // Swaps the last four characters, the CRC, for one taken over the CP1252 bytes. The "6304" in
    // front of them stays in the part that is summed.
    const auto crcCp1252 = [](const QString& codigo) {
        const QString corpo = codigo.chopped(4);
        return corpo + CRC16DosBytes(ParaCp1252(corpo));
    };
    // Ends in "6304", the CRC's own tag and length, because the CRC covers them too; the four
    // digits are appended next.
    const QString corpoBranco = el("00", QStringLiteral("01")) + el("01", QStringLiteral("12"))
        + el("26", el("00", QStringLiteral("br.gov.bcb.pix")) + el("25", url)) + el("52", QStringLiteral("0000"))
        + el("53", QStringLiteral("986")) + el("58", QStringLiteral("BR")) + el("59", QStringLiteral("Original "))
        + el("60", QStringLiteral("SAO PAULO")) + el("62", el("05", QStringLiteral("***")))
        + el("80", el("00", QStringLiteral("com.exemplo.fidelidade")) + el("01", QStringLiteral("LOJA 0001 ")))
        + QStringLiteral("6304");
    const QString comBranco = corpoBranco + CRC16DoBRCode(corpoBranco);
    const QString crc = QStringLiteral("Falha de seguranca: CRC16 CopiaECola invalido. A resposta do PSP pode ter sido adulterada");
    const QString linha = QStringLiteral("seguranca: CRC16 do CopiaECola confere sobre os bytes CP1252, nao sobre UTF-8");
    struct Caso {
        const char* nome;
        QString codigo;
        QString mensagem;
        bool linhaCp1252;
    };
    // Without accents UTF-8 and CP1252 give the same bytes, so a wrong CRC there has no second
    // chance. In the last row the value "LOJA 0001 " has 10 characters but declares 11. Its CRC
    // was not redone either, yet the expected text is the reader's: a malformed code is reported
    // before the CRC is looked at.
    const Caso casos[] = {
        {"acentos, CRC sobre UTF-8", CodigoComAcentos(url), {}, false},
        {"acentos, CRC sobre CP1252", crcCp1252(CodigoComAcentos(url)), {}, true},
        {"sem acentos, CRC sobre outra coisa", CodigoDinamico(url).chopped(4) + QStringLiteral("0000"), crc, false},
        {"acentos, CRC sobre CP1252, com quebra de linha", crcCp1252(CodigoComAcentos(url)) + QStringLiteral("\n"), crc,
         false},
        {"valores terminados em branco", comBranco, {}, false},
        {"valor terminado em branco cortado", QString(comBranco).replace(QStringLiteral("0110LOJA 0001 "),
                                                                          QStringLiteral("0111LOJA 0001 ")),
         QStringLiteral("String EMV inválida: o elemento 01 declara 11 caracteres e traz 10"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // One log file per row, so the CP1252 line found or missed below belongs to this code
        // alone.
        ComLog l(1);
        EXPECT_EQ(TextoDaFalha([&] { l.psp.ValidarRespostaCobranca(c.codigo, url, {}); }), c.mensagem);
        EXPECT_EQ(l.Arquivo().contains(linha), c.linhaCp1252);
    }
}

// A receiver that differs from the configured one never refuses the charge; it leaves a line at
// level 3. Letter case and accents do not count as a difference.
TEST(ValidacaoDaCobranca, RecebedorSoNoLogDoNivel3)
{
    struct Caso {
        const char* nome;
        const char* configurado;
        int nivel;
        bool registrado;
    };
    const Caso casos[] = {
        {"só acentos", "Mercearia São João", 3, false},
        {"outro nome, nível 3", "Outra Loja", 3, true},
        {"outro nome, nível 2", "Outra Loja", 2, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ComLog l(c.nivel);
        TKvPixCD& cd = l.cd;
        ClientePspDeTeste& psp = l.psp;
        cd.Recebedor().SetNome(QString::fromUtf8(c.configurado));
        // Differs from the code's "SAO PAULO" only in letter case, so no row may log a line about
        // the city.
        cd.Recebedor().SetCidade(QStringLiteral("Sao Paulo"));
        const QString url = QStringLiteral("pix.example.com/qr/v2/abc");
        EXPECT_EQ(TextoDaFalha([&] {
                      psp.ValidarRespostaCobranca(CodigoDinamico(url, {}, QStringLiteral("MERCEARIA SAO JOAO")), url, {});
                  }),
                  QString());
        const QString arquivo = l.Arquivo();
        EXPECT_EQ(arquivo.contains(QStringLiteral("seguranca: nome do recebedor \"MERCEARIA SAO JOAO\" difere do configurado \"Outra Loja\"")),
                  c.registrado);
        EXPECT_FALSE(arquivo.contains(QStringLiteral("cidade do recebedor")));
    }
}

TEST(ValidacaoDaCobranca, ChaveDoJWSEmOutrasLetras)
{
    kalvo::teste::LojaPix loja;
    loja.chave = QStringLiteral("Loja@Example.COM");
    Loja l;
    // Opens the store a second time, over the one from the constructor, now with a key that
    // differs from the configured one only in letter case.
    l.psp.AbrirLoja(loja);
    EXPECT_EQ(l.Criar(), QString());
}

TEST(ValidacaoDaCobranca, TokenDaLocation)
{
    struct Caso {
        const char* token;
        // True only for three parts with something in the middle: "h..s" has both dots and still
        // gives false. A middle part that is not JSON or has no "chave" keeps it true, with an
        // empty key.
        bool pontos;
        const char* chave;
    };
    // {"chave":" a@b.c "} and {"x":1} in Base64url without padding.
    const Caso casos[] = {
        {"h.eyJjaGF2ZSI6IiBhQGIuYyAifQ.s", true, "a@b.c"},
        {"h.eyJ4IjoxfQ.s", true, ""},
        {"h.bm8ganNvbg.s", true, ""}, // "no json"
        {"h..s", false, ""},
        {"abc", false, ""},
        {"h.eyJjaGF2ZSI6IiBhQGIuYyAifQ", false, ""}, // one dot only
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.token);
        // Set to the wrong value first, so the function has to write it.
        bool pontos = !c.pontos;
        EXPECT_EQ(ChaveDoTokenPIX(c.token, pontos), QString::fromUtf8(c.chave));
        EXPECT_EQ(pontos, c.pontos);
    }
    // The scheme is removed wherever it appears and in any letter case, and outer blanks go too.
    EXPECT_EQ(EnderecoSemEsquemaPIX(QStringLiteral(" HTTPS://x/http://y ")), QStringLiteral("x/y"));
    EXPECT_EQ(FormaNormalPIX(QStringLiteral(" São João ")), QStringLiteral("SAO JOAO"));
}
