// The JSON answers of the PIX providers, the banks' boleto APIs and the update server against
// their worst inputs, each from a seed of the corpus: a value nested 100,000 levels deep (read
// whole, its first copy or writing would overflow the stack), a cut answer, a huge number.

#include "PioresCasos.h"
#include "TextoDaFalha.h"

#include "admin/update/uAtualizadorIdentidade.h"
#include "admin/update/uAtualizadorManifesto.h"
#include "payments/pix/api/KvPIXSchemasProblema.h"
#include "payments/pix/providers/KvPIXPSPBancoDoBrasil.h"
#include "payments/pix/providers/KvPIXPSPSantander.h"
#include "payments/pix/providers/KvPIXPSPShipay.h"
#include "payments/pix/psp/KvPSPValidacaoCobranca.h"
#include "people/boleto/KvBoleto.h"
#include "people/boleto/KvBoletoWebBancos.h"
#include "people/boleto/uRegrasBoleto.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::pix;
using kalvo::teste::Cortes;
using kalvo::teste::NumeroEnorme;
using kalvo::teste::Semente;
using kalvo::teste::TextoDaFalha;

namespace {

// The brackets are balanced, 200,000 bytes in all, so the value is well-formed JSON and its depth
// is the only ground for refusing it.
const QByteArray Fundo = QByteArray(100000, '[') + QByteArray(100000, ']');

// The seed without its selector byte.
QByteArray Resposta(const char* alvo, const char* arquivo)
{
    // An empty seed gives an empty answer here and no error, so tests that depend on the content
    // check it themselves.
    return Semente(QString::fromLatin1(alvo), QString::fromLatin1(arquivo)).mid(1);
}

// The seed with a member's value replaced by the deep one.
QByteArray Aninhada(const char* alvo, const char* arquivo, const QByteArray& de, const QByteArray& para = Fundo)
{
    QByteArray s = Resposta(alvo, arquivo);
    // QByteArray::replace does nothing when the pattern is missing. Without this check a changed
    // seed would go through as an ordinary answer, and the failure would seem to come from the
    // reader. When the pattern is there, every occurrence is replaced.
    EXPECT_TRUE(s.contains(de)) << arquivo;
    return s.replace(de, para);
}

// Builds the refusal that the readers in this file share; only the name of who sent the answer
// changes. The name is taken as UTF-8 because some of them carry accents.
QString Nivel(const char* quem)
{
    return QStringLiteral("Resposta %1 recusada: JSON com mais de 256 níveis de aninhamento").arg(QString::fromUtf8(quem));
}

// ---- the bank providers' own readers

struct BancoDoBrasil : TKvPSPBancoDoBrasil {
    using TKvPSPBancoDoBrasil::TratarRetornoComErro;
};
// The using declaration makes the error reader public in this type, so a test can hand it an
// answer directly, with no request made.
struct Shipay : TKvPSPShipay {
    using TKvPSPShipay::TratarRetornoComErro;
};
struct Santander : TKvPSPSantander {
    // Calls the handler that the provider sets up for its own answers, as if a POST to /cob had
    // returned 200. The answer is taken by value, so the handler works on this copy and the caller
    // gets back what it left there.
    QByteArray Receber(QByteArray resposta)
    {
        int codigo = 200;
        fpQuandoReceberRespostaEndPoint(QStringLiteral("/cob"), QStringLiteral("https://psp/cob"), QStringLiteral("POST"),
                                        codigo, resposta);
        return resposta;
    }
};

TEST(PioresCasosProvedoresPix, AninhamentoSemFimRecusadoComOPsp)
{
    const QByteArray token = Aninhada("pix_provedores", "token.json", "\"tok-1\"");
    // Aninhada reports a missing pattern but does not stop the test, so this makes sure that the
    // deep value really is in the token.
    ASSERT_TRUE(token.contains("[[[["));
    EXPECT_EQ(TextoDaFalha<EKvPixException>([&] { LerRespostaDoToken(token, QStringLiteral("TKvPSPItau")); }),
              Nivel("do PSP TKvPSPItau"));
    // Provider and problem object are created inside the lambda, so each check starts from a fresh
    // one and nothing carries over from the refusal before.
    EXPECT_EQ(TextoDaFalha<EKvPixException>([&] {
                  BancoDoBrasil bb;
                  TKvPIXProblema p;
                  bb.TratarRetornoComErro(400, Aninhada("pix_provedores", "bb-erros.json", "\"Txid inválido\""), p);
              }),
              Nivel("do PSP Banco do Brasil"));
    EXPECT_EQ(TextoDaFalha<EKvPixException>([&] {
                  Shipay s;
                  TKvPIXProblema p;
                  s.TratarRetornoComErro(400, Aninhada("pix_provedores", "shipay-erro.json", "40"), p);
              }),
              Nivel("da Shipay"));
    EXPECT_EQ(TextoDaFalha<EKvPixException>([&] {
                  Santander().Receber(Aninhada("pix_provedores", "santander-cobs.json", "\"ATIVA\""));
              }),
              Nivel("do PSP Santander"));
    // Depths a provider uses stay readable.
    const QByteArray raso = Aninhada("pix_provedores", "santander-cobs.json", "\"ATIVA\"", "[[[\"ATIVA\"]]]");
    // Three added arrays are far below the 256 levels, so the answer passes and what comes back
    // must begin with the charge's calendario member.
    EXPECT_TRUE(Santander().Receber(raso).startsWith("{\"calendario\""));
}

TEST(PioresCasosProvedoresPix, RespostaCortadaOuNumeroEnorme)
{
    const QByteArray token = Resposta("pix_provedores", "token.json");
    ASSERT_FALSE(token.isEmpty());
    // The whole answer sets the reference: token tok-1, valid for 900 seconds. The cases below
    // each damage one part of it.
    const TKvRespostaToken inteiro = LerRespostaDoToken(token, QStringLiteral("TKvPSPItau"));
    EXPECT_EQ(inteiro.token, QStringLiteral("tok-1"));
    EXPECT_EQ(inteiro.segundos, 900);
    for (const QString& cortado : Cortes(QString::fromUtf8(token))) {
        SCOPED_TRACE(cortado.toStdString());
        // A cut token answer raises nothing, unlike one nested too deep. It yields an empty token,
        // and that is what a caller has to look at.
        EXPECT_EQ(LerRespostaDoToken(cortado.toUtf8(), QStringLiteral("TKvPSPItau")).token, QString());
    }
    // A life no clock holds is none, never the low bits of itself or an undefined cast.
    for (const QByteArray& vida : {QByteArray("1e300"), NumeroEnorme.toLatin1(), QByteArray("-1e300")}) {
        SCOPED_TRACE(vida.toStdString());
        // Works on a copy, so each turn replaces the 900 of the whole answer and not the value
        // left by the turn before.
        const QByteArray t = QByteArray(token).replace("900", vida);
        EXPECT_EQ(LerRespostaDoToken(t, QStringLiteral("TKvPSPItau")).segundos, 0);
    }
    BancoDoBrasil bb;
    TKvPIXProblema p;
    // The code has twenty digits, more than 64 bits can hold, and leaves the status at -1. The
    // rest of the error is still read, with the title taken from ocorrencia, O1, and not from
    // mensagem.
    bb.TratarRetornoComErro(400, R"({"erros":[{"codigo":99999999999999999999,"mensagem":"m","ocorrencia":"O1"}]})", p);
    EXPECT_EQ(p.status, -1);
    EXPECT_EQ(p.title, QStringLiteral("O1"));
}

// The JWT of a dynamic code's location: its payload comes from the PSP.
TEST(PioresCasosProvedoresPix, LocationAninhadaRecusada)
{
    // This seed is the token itself and has no selector byte, so it is read whole and not through
    // Resposta.
    const QByteArray jwt = Semente(QStringLiteral("pix_location"), QStringLiteral("jwt.txt"));
    ASSERT_FALSE(jwt.isEmpty());
    bool pontos = false;
    EXPECT_EQ(ChaveDoTokenPIX(jwt, pontos), QStringLiteral("loja@example.com"));
    const QByteArray fundo = "{\"chave\":" + Fundo + "}";
    // Puts the deep payload in the middle of the three parts of a JWT separated by dots. The
    // payload is in base64url without padding, as the format requires, so it decodes properly and
    // the refusal comes from the JSON inside.
    const QByteArray profundo = "e30." + fundo.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) + ".x";
    EXPECT_EQ(TextoDaFalha<EKvPixException>([&] { ChaveDoTokenPIX(profundo, pontos); }), Nivel("da location do PSP"));
    for (const QString& cortado : Cortes(QString::fromLatin1(jwt))) {
        SCOPED_TRACE(cortado.toStdString());
        // A cut token must not raise anything. Which key comes back is not checked, only that the
        // reading ends without a failure.
        EXPECT_EQ(TextoDaFalha<EKvPixException>([&] { ChaveDoTokenPIX(cortado.toLatin1(), pontos); }), QString());
    }
}

// ---- the banks' boleto APIs

struct Sessao : TKvSessaoBanco {
    // The body handed back for whatever request is made, with success and status 200. No network
    // is involved, and what the tests see comes from how the bank's reader treats this text.
    QByteArray corpo;
    TKvRespostaBanco Trocar(const TKvPedidoBanco&) override { return {true, 200, corpo, {}}; }
};

// Registers one title with the given bank, using corpo as the bank's answer. The result is the
// failure message, or an empty text when nothing was raised; what was read from the answer stays
// in w.
QString Registrar(TKvTipoCobranca tipo, const QByteArray& corpo, TKvRetornoWeb& w)
{
    return TextoDaFalha([&] {
        TKvBoleto b;
        b.Banco.SetTipoCobranca(tipo);
        b.Configuracoes.WebService.VersaoDF = QStringLiteral("V2");
        TKvTitulo& t = b.CriarTituloNaLista();
        t.NumeroDocumento = QStringLiteral("VENDA-1");
        t.Vencimento = QDate(2027, 1, 11);
        // 10050 with the exponent -2 is 100.50.
        t.ValorDocumento = Currency::FromScaled(10050, -2);
        Sessao s;
        s.corpo = corpo;
        BancoWebDe(tipo)->Registrar(s, b, t, w);
    });
}

TEST(PioresCasosBoletoWeb, AninhamentoSemFimRecusadoComOBanco)
{
    const QString recusa = Nivel("do banco");
    TKvRetornoWeb w;
    // The depth limit has to hold on each path that reads a bank's text: the registration of two
    // banks here, then the search for the identifier in a JSON text, and last the text drawn from
    // a refusal. All of them give the same message.
    EXPECT_EQ(Registrar(cobBancoC6, Aninhada("boleto_web", "c6.json", "\"c6-id-1\""), w), recusa);
    EXPECT_EQ(Registrar(cobBancoCora, Aninhada("boleto_web", "cora.json", "\"cora-id-1\""), w), recusa);
    const QString json = QString::fromUtf8(Aninhada("boleto_web", "c6.json", "\"c6-id-1\""));
    EXPECT_EQ(TextoDaFalha([&] { IdDaCobrancaNoJson(cobBancoC6, QStringLiteral("V2"), json); }), recusa);
    const QByteArray recusada = Aninhada("boleto_web", "recusa-inter.json", "\"\"");
    EXPECT_EQ(TextoDaFalha([&] { TextoDoBanco(recusada); }), recusa);
}

TEST(PioresCasosBoletoWeb, RespostaInteiraCortadaENumeroEnorme)
{
    TKvRetornoWeb w;
    const QByteArray c6 = Resposta("boleto_web", "c6.json");
    ASSERT_EQ(Registrar(cobBancoC6, c6, w), QString());
    EXPECT_EQ(w.IDBoleto.IDBoleto, QStringLiteral("c6-id-1"));
    // The JSON kept in the return must be enough to find the identifier again later, without
    // asking the bank.
    EXPECT_EQ(IdDaCobrancaNoJson(cobBancoC6, QStringLiteral("V2"), w.JSON), QStringLiteral("c6-id-1"));
    for (const QString& cortado : Cortes(QString::fromUtf8(c6))) {
        SCOPED_TRACE(cortado.toStdString());
        // A new return for each cut, so that an identifier from an earlier reading cannot hide one
        // that is missing.
        TKvRetornoWeb r;
        // A cut answer does not count as a failure of the registration: no message is raised and
        // the identifier stays empty, which is the only sign checked here.
        EXPECT_EQ(Registrar(cobBancoC6, cortado.toUtf8(), r), QString());
        EXPECT_EQ(r.IDBoleto.IDBoleto, QString());
    }
    // A number past the signed 64-bit range is written as it came, not as a negative one.
    TKvRetornoWeb r;
    // The quotes go away together with the text, so the identifier arrives as a JSON number. It is
    // 2^64 - 1, which a signed 64-bit reading would turn into -1.
    ASSERT_EQ(Registrar(cobBancoC6, QByteArray(c6).replace("\"c6-id-1\"", "18446744073709551615"), r), QString());
    EXPECT_EQ(r.IDBoleto.IDBoleto, QStringLiteral("18446744073709551615"));
}

// ---- the update server

TEST(PioresCasosAtualizador, ManifestoAninhadoCortadoEEnorme)
{
    const QByteArray inteiro = Resposta("atualizador", "manifesto.json");
    TManifesto m;
    QString erro;
    ASSERT_TRUE(LerManifesto(inteiro, QStringLiteral("https://atualiza.example/kalvo/"), m, erro)) << erro.toStdString();
    EXPECT_EQ(m.Tamanho, 1048576);
    // LerManifesto does not raise its refusals: it returns false and puts the reason in erro, here
    // the same depth message that the other readers raise.
    EXPECT_FALSE(LerManifesto(Aninhada("atualizador", "manifesto.json", "\"Correções\""),
                              QStringLiteral("https://atualiza.example/kalvo/"), m, erro));
    EXPECT_EQ(erro, Nivel("do servidor de atualização"));
    for (const QString& cortado : Cortes(QString::fromUtf8(inteiro))) {
        SCOPED_TRACE(cortado.toStdString());
        EXPECT_FALSE(LerManifesto(cortado.toUtf8(), QStringLiteral("https://atualiza.example/kalvo/"), m, erro));
        EXPECT_FALSE(erro.isEmpty());
    }
    // None of the three is a usable package size: the first would be -1 as a signed 64-bit number,
    // the second is beyond any integer type, and -5 is negative. All must end in the message for a
    // size that is absent.
    for (const QByteArray& tamanho : {QByteArray("18446744073709551615"), QByteArray("1e300"), QByteArray("-5")}) {
        SCOPED_TRACE(tamanho.toStdString());
        EXPECT_FALSE(LerManifesto(QByteArray(inteiro).replace("1048576", tamanho),
                                  QStringLiteral("https://atualiza.example/kalvo/"), m, erro));
        EXPECT_TRUE(erro.startsWith(QStringLiteral("O manifesto não traz o tamanho do pacote."))) << erro.toStdString();
    }
}

TEST(PioresCasosAtualizador, IdentidadeAninhadaOuDeFormatoEnorme)
{
    QString erro;
    // No connection is given. The depth of the text has to be refused before one is needed, and
    // the message shows which of the two checks came first.
    EXPECT_FALSE(AplicarIdentidade(nullptr, QString::fromUtf8(Aninhada("atualizador", "identidade.json", "\"Suporte\"")), erro));
    EXPECT_EQ(erro, QStringLiteral("Nao foi possivel gravar a identidade: ") + Nivel("do servidor de atualização (identidade)"));
    const QByteArray inteira = Resposta("atualizador", "identidade.json");
    // The whole identity passes the checks on its text and stops only at the absent connection,
    // which shows that the refusals around it come from the text.
    EXPECT_FALSE(AplicarIdentidade(nullptr, QString::fromUtf8(inteira), erro));
    EXPECT_EQ(erro, QStringLiteral("Nao foi possivel gravar a identidade: A conexao do ERP precisa estar aberta para "
                                   "aplicar a identidade."));
    // 2^32 + 1 is not format 1, whatever its low bits say.
    EXPECT_FALSE(AplicarIdentidade(nullptr, QString::fromUtf8(QByteArray(inteira).replace("\"formato\": 1", "\"formato\": 4294967297")), erro));
    // The format is checked before the connection: with both at fault, the message is about the
    // format. Cut to 32 bits, 4294967297 would be 1 and the connection message would appear
    // instead.
    EXPECT_EQ(erro, QStringLiteral("Nao foi possivel gravar a identidade: Formato de identidade invalido."));
}

} // namespace
