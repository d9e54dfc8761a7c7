// The PIX charge service on an embedded database: the provider's client configured from
// PIX_PSP_CONFIG and EMPRESA, the validity texts, and the refund offer's paths that need no
// provider (the refund requests themselves run against the fake PSP elsewhere).

#include "BancoDeTeste.h"
#include "ModuloDeTeste.h"

#include "base/Cp1252.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "payments/pix/providers/KvPIXPSPBancoDoBrasil.h"
#include "payments/pix/providers/KvPIXPSPMercadoPago.h"
#include "payments/pix/providers/KvPIXPSPPagSeguro.h"
#include "payments/pix/providers/KvPIXPSPSantander.h"
#include "payments/pix/providers/KvPIXPSPShipay.h"
#include "payments/pix/providers/KvPIXPSPSicoob.h"
#include "payments/pix/psp/KvPSPCertificate.h"
#include "payments/pix/psp/KvPixCD.h"
#include "payments/pix/uDmPix.h"
#include "platform/db/Conexao.h"

#include <QFile>

using namespace kalvo;
using namespace kalvo::pix;

namespace {

// Test strings go through UTF-8 so that accented texts such as "Confirmação" compare equal to the
// program's own.
QString U(const char* t) { return QString::fromUtf8(t); }

// Fixture with two connections to one database: `direto` writes the rows a test needs, while the
// module behind `Dados` reads them for `pix`. `Config` and `Empresa` change settings on the first
// and then end the second's read transaction. Dialogs are replaced by hooks that record their
// text, so a test can check what the operator would have been asked or told.
class ServicoPix : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Order matters here: the module opens on the database file, and `pix` works through the
        // module, so the folder, the database and the company row have to exist first.
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        exec(U("insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')"));
        teste::InserirEmpresa(direto, 1, U("Mercadinho"));
        // RAZAO is padded on purpose: the receiver name is later expected as "MERCADINHO LTDA", so
        // the service has to trim it. API_PIX_AMBIENTE = 0 selects ambProducao, and tests that
        // need the other environment set it to 1.
        exec(U("update EMPRESA set RAZAO = ' MERCADINHO LTDA ', CIDADE = 'SAO PAULO', UF = 'SP', CEP = '01001000', "
               "API_PIX_AMBIENTE = 0 where CODIGO = 1"));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        // A fatal failure here skips the test body, but TearDown still runs, possibly with `pix`
        // empty; resetting an empty unique_ptr does no harm.
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;
        pix = std::make_unique<TDmPix>(pasta->caminho());
        // The hooks live in state shared beyond this fixture and capture `this`, so they may not
        // outlive the test. The answer is read when the question is asked, which lets a test set
        // `resposta` after SetUp.
        LigacoesPix().confirmar = [this](const QString& t, const QString& x) {
            perguntas.push_back(t + U(" | ") + x);
            return resposta;
        };
        LigacoesPix().avisar = [this](const QString& t, const QString& x) { avisos.push_back(t + U(" | ") + x); };
    }
    void TearDown() override
    {
        // Teardown runs against the order of setup. The hooks go first because they point into
        // this fixture, then the service, then the global pointer before the module it refers to.
        // `direto` must disconnect before the database is dropped, and the folder goes last.
        LigacoesPix() = {};
        pix.reset();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    void exec(const QString& sql) { teste::Executar(direto, sql); }
    // Another session changed the settings: the module's read transaction must see it.
    void Config(int codigo, const QString& sets)
    {
        // The first arg() inserts `sets` and the second scans the result again, so `sets` must
        // hold no %1-style marker of its own. Text values need their SQL quotes, which is also
        // what lets a caller pass a bare null.
        exec(QStringLiteral("update PIX_PSP_CONFIG set %1 where CODIGO = %2").arg(sets).arg(codigo));
        Dados->ComitarConexao();
        // A transaction that began earlier could go on showing the old row. Ending it makes the
        // next read start afresh, and the check avoids committing one that is not open.
        if (Dados->TransacaoLeitura().ativa())
            Dados->TransacaoLeitura().commit();
    }
    void Empresa(const QString& sets)
    {
        exec(QStringLiteral("update EMPRESA set %1 where CODIGO = 1").arg(sets));
        if (Dados->TransacaoLeitura().ativa())
            Dados->TransacaoLeitura().commit();
    }
    // Turns the exception from ConfigurarPSP into its text, so a test can compare messages
    // directly; an empty result means the configuration went through.
    QString Falha(int codigo)
    {
        try {
            pix->ConfigurarPSP(codigo);
        } catch (const std::exception& e) {
            return MensagemDaExcecao(e);
        }
        return {};
    }
    // A log that cannot be opened gives a null string, which Qt compares equal to an empty one. A
    // test can therefore expect "" when nothing was logged, whether or not the file exists.
    QString LogPix() const
    {
        QFile f(pix->ArquivoLogPix());
        return f.open(QIODevice::ReadOnly) ? DeCp1252(f.readAll()) : QString();
    }

    // Declared in order of dependency: members are destroyed in reverse, so even without TearDown
    // the service would go before the module, and the module before its database.
    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    std::unique_ptr<TDmPix> pix;
    std::vector<QString> perguntas, avisos;
    // The default answer is no, so a test has to opt in before a refund is attempted.
    bool resposta = false;
};

// The count and the loop work together: sixteen rows, with codes 0 to 15 each carrying its
// expected name, leave no room for an extra or renumbered provider.
TEST_F(ServicoPix, MigracaoSemeiaOsDezesseisProvedores)
{
    EXPECT_EQ(teste::Ler(direto, U("select count(*) from PIX_PSP_CONFIG")).comoInteiro(), 16);
    for (int c = 0; c <= 15; ++c)
        EXPECT_EQ(teste::Ler(direto, QStringLiteral("select DESCRICAO from PIX_PSP_CONFIG where CODIGO = %1").arg(c))
                      .comoTexto(),
                  pix->NomePSP(c));
}

// State right after construction, before any ConfigurarPSP: -1 stands for no provider, and the
// validity already has its default. The log folder must exist by then too.
TEST_F(ServicoPix, ComponenteComTempoLimiteELogDoPrograma)
{
    EXPECT_EQ(pix->PixCD().TimeOut, 30000);
    EXPECT_EQ(pix->PixCD().ArqLOG, pasta->caminho() + U("logs/pixkv.log"));
    EXPECT_TRUE(QFileInfo(pasta->caminho() + U("logs")).isDir());
    EXPECT_EQ(pix->BancoAtual(), -1);
    EXPECT_EQ(pix->ExpiracaoSeg(), 3600);
}

// Code 0 starts with nothing filled in its PIX_PSP_CONFIG row, so the values come from the EMPRESA
// columns. The second half shows that the fallback is decided field by field.
TEST_F(ServicoPix, ConfigurarBancoDoBrasilComAsColunasAntigasDaEmpresa)
{
    Empresa(U("CLIENTID_BB = 'id-bb', CLIENTSECRET_BB = 'seg-bb', APPKEY_BB = 'app-bb', "
              "CHAVE_PIX_BB = 'loja@example.com'"));
    pix->ConfigurarPSP(0);
    // The reference is kept across the second ConfigurarPSP, so the test also relies on the
    // service reusing one client object per code instead of building a new one.
    auto& bb = dynamic_cast<TKvPSPBancoDoBrasil&>(*pix->Cliente(0));
    EXPECT_EQ(bb.ClientID(), U("id-bb"));
    EXPECT_EQ(bb.ClientSecret(), U("seg-bb"));
    EXPECT_EQ(bb.DeveloperApplicationKey, U("app-bb"));
    EXPECT_EQ(bb.ChavePIX(), U("loja@example.com"));
    EXPECT_EQ(bb.BBAPIVersao, apiVersao1);
    EXPECT_EQ(pix->PixCD().PSP(), &bb);
    EXPECT_EQ(pix->PixCD().Recebedor().Nome(), U("MERCADINHO LTDA"));
    EXPECT_EQ(pix->PixCD().Ambiente, ambProducao);

    // The row's own values win; a certificate file moves to the second API version.
    Config(0, U("CLIENT_ID = '\t id-linha \r\n', ARQ_CERTIFICADO = '/tmp/c.pem'"));
    // Only the id is filled in the row, so "id-linha" replaces "id-bb", with its tab, blanks and
    // line break trimmed, while the secret still comes from EMPRESA.
    pix->ConfigurarPSP(0);
    EXPECT_EQ(bb.ClientID(), U("id-linha"));
    EXPECT_EQ(bb.ClientSecret(), U("seg-bb"));
    EXPECT_EQ(bb.BBAPIVersao, apiVersao2);
    EXPECT_EQ(bb.ArquivoCertificado(), U("/tmp/c.pem"));
}

// Because clients are reused, a column set back to null can either leave the earlier value in
// place or clear it. This test pins which fields behave which way, so changing an assignment rule
// for one provider shows up here.
TEST_F(ServicoPix, ValoresSoQuandoPreenchidosEOsQueSempreSaoAtribuidos)
{
    Config(3, U("CLIENT_ID = 'sic', ACCESS_TOKEN = 'sandbox'"));
    pix->ConfigurarPSP(3);
    auto& sicoob = dynamic_cast<TKvPSPSicoob&>(*pix->Cliente(3));
    EXPECT_EQ(sicoob.TokenSandbox, U("sandbox"));
    Config(3, U("ACCESS_TOKEN = null"));
    pix->ConfigurarPSP(3);
    EXPECT_EQ(sicoob.TokenSandbox, U("sandbox")); // kept: assigned only when filled

    Config(13, U("CLIENT_ID = 'ps', CLIENT_SECRET = 'pss', ACCESS_TOKEN = 'pay'"));
    pix->ConfigurarPSP(13);
    EXPECT_EQ(dynamic_cast<TKvPSPPagSeguro&>(*pix->Cliente(13)).TokenPay, U("pay"));

    // For code 2, CLIENT_ID ends up in ConsumerKey. Emptying the column also empties the key,
    // unlike the Sicoob token above, so an old id does not linger.
    Config(2, U("CLIENT_ID = 'ck', CLIENT_SECRET = 'cs'"));
    pix->ConfigurarPSP(2);
    EXPECT_EQ(dynamic_cast<TKvPSPSantander&>(*pix->Cliente(2)).ConsumerKey(), U("ck"));
    Config(2, U("CLIENT_ID = null"));
    pix->ConfigurarPSP(2);
    EXPECT_EQ(dynamic_cast<TKvPSPSantander&>(*pix->Cliente(2)).ConsumerKey(), U("")); // the id is always assigned, even empty

    Config(15, U("CLIENT_ID = 'sid', CLIENT_SECRET = 'ssec', ACCESS_TOKEN = 'sacc', CHAVE_PIX = 'loja@example.com'"));
    pix->ConfigurarPSP(15);
    auto& shipay = dynamic_cast<TKvPSPShipay&>(*pix->Cliente(15));
    EXPECT_EQ(shipay.ClientID(), U("sid"));
    EXPECT_EQ(shipay.SecretKey(), U("ssec"));
    EXPECT_EQ(shipay.AccessKey, U("sacc"));
    EXPECT_EQ(shipay.ChavePIX(), U("")); // Shipay takes no key

    // Row 6 has no token of its own, so the EMPRESA column supplies it.
    Empresa(U("ACCESSTOKEN_MERCADOPAGO = 'tok-empresa'"));
    pix->ConfigurarPSP(6);
    EXPECT_EQ(dynamic_cast<TKvPSPMercadoPago&>(*pix->Cliente(6)).AccessToken(), U("tok-empresa"));
}

// Only a positive validity is taken from the row. The cases share one service, so 3600 right after
// 600 also proves that the value is reset on each configuration and not carried over.
TEST_F(ServicoPix, ValidadeDaCobranca)
{
    struct Caso {
        const char* valor;
        int esperado;
    };
    for (const Caso& c : {Caso{"600", 600}, Caso{"0", 3600}, Caso{"-5", 3600}, Caso{"null", 3600}}) {
        // The value is spliced in as SQL text, so "null" stores a real NULL and not a word.
        Config(7, QStringLiteral("EXPIRACAO_SEG = %1").arg(QString::fromLatin1(c.valor)));
        pix->ConfigurarPSP(7);
        EXPECT_EQ(pix->ExpiracaoSeg(), c.esperado) << c.valor;
    }
    // A missing row is not an error: the provider is configured with the default validity and an
    // empty id.
    exec(U("delete from PIX_PSP_CONFIG where CODIGO = 8"));
    pix->ConfigurarPSP(8);
    EXPECT_EQ(pix->ExpiracaoSeg(), 3600);
    EXPECT_EQ(dynamic_cast<TKvPSPCertificate&>(*pix->Cliente(8)).ClientID(), U(""));
}

// Provider 7 is configured first, and each later failure must leave it as the current one,
// whatever stage it fails at.
TEST_F(ServicoPix, FalhasDaConfiguracaoGuardamOUltimoProvedorBom)
{
    pix->ConfigurarPSP(7);
    EXPECT_EQ(pix->BancoAtual(), 7);
    // Code 5 has a name and a row like the others, but no client for dynamic charges, so it is
    // refused just like the out-of-range -1 and 16.
    for (int c : {-1, 5, 16})
        EXPECT_EQ(Falha(c), QStringLiteral("API PIX %1 nao suportada pelo fluxo dinamico Kv.").arg(c));
    Config(9, U("CHAVE_PIX = 'nao e chave'"));
    EXPECT_EQ(Falha(9), U("Chave Inválida: nao e chave"));
    // Environment 1 makes Mercado Pago refuse before its credentials are assigned, so the token
    // stays empty although EMPRESA has one. The environment itself has already been switched by
    // then, and it stays at ambTeste after the failure.
    Empresa(U("API_PIX_AMBIENTE = 1, ACCESSTOKEN_MERCADOPAGO = 'tok'"));
    EXPECT_TRUE(Falha(6).startsWith(U("O Mercado Pago so gera PIX em PRODUCAO")));
    EXPECT_EQ(dynamic_cast<TKvPSPMercadoPago&>(*pix->Cliente(6)).AccessToken(), U("")); // nothing assigned
    EXPECT_EQ(pix->PixCD().Ambiente, ambTeste);
    Dados->idEmpresa = 99;
    EXPECT_EQ(Falha(7), U("Cadastro da EMPRESA nao encontrado."));
    EXPECT_EQ(pix->BancoAtual(), 7);
}

// ConfigurarPSP is not called here, yet each change of settings takes effect, so the check loads
// them itself. It reports a problem through its return value and `msg` instead of throwing.
TEST_F(ServicoPix, ConfiguracaoValidaLeOQueOClienteGuarda)
{
    QString msg;
    EXPECT_FALSE(pix->ConfiguracaoValida(5, msg));
    EXPECT_EQ(msg, U("Informe a Chave PIX estatica em \"Configurar credenciais\"."));
    Config(5, U("CHAVE_PIX = ' loja@example.com '"));
    EXPECT_TRUE(pix->ConfiguracaoValida(5, msg));
    EXPECT_EQ(pix->ChavePixEstatica(), U("loja@example.com"));
    // For the static key EMPRESA.CHAVE_PIX wins over the row of code 5, the opposite of the Banco
    // do Brasil fields, where the row wins.
    Empresa(U("CHAVE_PIX = '+5511999990000'"));
    EXPECT_EQ(pix->ChavePixEstatica(), U("+5511999990000"));

    EXPECT_FALSE(pix->ConfiguracaoValida(7, msg));
    EXPECT_EQ(msg, U("Preencha Client ID e Client Secret de ITAU (botao Configurar credenciais)."));
    Config(7, U("CLIENT_ID = 'i', CLIENT_SECRET = 's', CHAVE_PIX = 'loja@example.com'"));
    EXPECT_TRUE(pix->ConfiguracaoValida(7, msg)) << msg.toStdString();
    // The key kept from the earlier configuration still counts.
    Config(7, U("CHAVE_PIX = null"));
    EXPECT_TRUE(pix->ConfiguracaoValida(7, msg)) << msg.toStdString();

    EXPECT_FALSE(pix->ConfiguracaoValida(16, msg));
    EXPECT_EQ(msg, U("API PIX 16 nao suportada pelo fluxo dinamico Kv."));
}

// Pins which check answers first. A blank TxId is reported even with no provider configured, while
// a charge or refund with good arguments reports the missing provider.
TEST_F(ServicoPix, OperacoesSemProvedorConfigurado)
{
    QString a, b, erro;
    EXPECT_FALSE(pix->CriarCobranca(Currency::FromInt(10), U("x"), {}, {}, a, b, erro));
    EXPECT_EQ(erro, U("PSP nao configurado (chame ConfigurarPSP antes)."));
    EXPECT_FALSE(pix->ConsultarCobranca(U("  "), a, b, erro));
    EXPECT_EQ(erro, U("TxId vazio."));
    EXPECT_FALSE(pix->EstornarPix(U("E1"), Currency::FromInt(1), U("DEV1"), erro));
    EXPECT_EQ(erro, U("PSP nao configurado (chame ConfigurarPSP antes)."));
    // Configuring succeeds without any credentials, since completeness is left to
    // ConfiguracaoValida. With a provider present, the argument checks become visible: a default
    // Currency is zero, and an e2eid of blanks counts as empty.
    pix->ConfigurarPSP(7);
    EXPECT_FALSE(pix->CriarCobranca(Currency(), U("x"), {}, {}, a, b, erro));
    EXPECT_EQ(erro, U("Valor da cobranca deve ser maior que zero."));
    EXPECT_FALSE(pix->EstornarPix(U(" "), Currency::FromInt(1), U("DEV1"), erro));
    EXPECT_EQ(erro, U("endToEndId (e2eid) vazio - somente PIX dinamico confirmado pode ser devolvido."));
    EXPECT_FALSE(pix->EstornarPix(U("E1"), Currency(), U("DEV1"), erro));
    EXPECT_EQ(erro, U("Valor da devolucao deve ser maior que zero."));
}

class OfertaDeDevolucao : public ServicoPix {
protected:
    // A null `e2eid` or `psp` becomes SQL NULL and other text gets quotes, while `valor` goes in
    // unquoted as a number. The last arg() takes its four texts at once, so a marker inside one of
    // them is not replaced by another.
    void Pix(int codigo, int venda, const char* status, const char* e2eid, const char* valor, const char* psp)
    {
        exec(QStringLiteral("insert into PIX (CODIGO, FK_VENDA, STATUS, E2EID, VALOR, PSP) values (%1, %2, '%3', %4, "
                            "%5, %6)")
                 .arg(codigo)
                 .arg(venda)
                 .arg(QString::fromLatin1(status),
                      e2eid ? QStringLiteral("'%1'").arg(QString::fromLatin1(e2eid)) : U("null"),
                      QString::fromLatin1(valor),
                      psp ? QStringLiteral("'%1'").arg(QString::fromLatin1(psp)) : U("null")));
    }
    // Reads through `direto`, a different connection from the module's, so a status written by the
    // service shows up only once it has been committed.
    QString Status(int codigo)
    {
        return teste::Ler(direto, QStringLiteral("select STATUS from PIX where CODIGO = %1").arg(codigo)).comoTexto();
    }
};

// Only rows 1 and 2 qualify, 10.00 + 5.50 = 15.50; the others fail on the e2e id, the status or
// the sale number. With the answer no, BancoAtual still at -1 shows that no provider is configured
// before the operator agrees.
TEST_F(OfertaDeDevolucao, PerguntaPeloTotalEComNaoNadaSai)
{
    Pix(1, 42, "CONCLUIDA", "E1", "10.00", "ITAU");
    Pix(2, 42, "CONCLUIDA", "E2", "5.50", "ITAU");
    Pix(3, 42, "CONCLUIDA", nullptr, "7.00", "MERCADO PAGO"); // no e2e id: never offered
    Pix(4, 42, "ATIVA", "E4", "3.00", "ITAU");
    Pix(5, 43, "CONCLUIDA", "E5", "1.00", "ITAU");
    pix->OferecerDevolucaoVenda(42);
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(perguntas[0], U("Confirmação | A venda 42 possui R$ 15,50 recebido(s) via PIX.\n"
                              "Deseja DEVOLVER o(s) PIX ao pagador agora?\n"
                              "(Tambem pode ser feito depois em Financeiro > PIX - Conciliacao e Devolucao)"));
    EXPECT_TRUE(avisos.empty());
    EXPECT_EQ(LogPix(), U(""));
    EXPECT_EQ(pix->BancoAtual(), -1);

    perguntas.clear();
    pix->OferecerDevolucaoVenda(44); // nothing received by PIX: no question at all
    EXPECT_TRUE(perguntas.empty());
}

// Rows whose provider cannot be configured fail one by one; the loop goes on and the summary
// counts them. No request leaves the machine.
TEST_F(OfertaDeDevolucao, FalhaDeUmaLinhaNaoParaAsOutras)
{
    // "PIX ESTATICO" resolves to code 5, which has no dynamic client, and "MERCADO PAGO" to code
    // 6, which refuses environment 1. Both rows thus fail while being configured, each for its own
    // reason.
    Pix(1, 42, "CONCLUIDA", "E1", "10.00", "PIX ESTATICO");
    Pix(2, 42, "CONCLUIDA", "E2", "5.50", "MERCADO PAGO");
    Empresa(U("API_PIX_AMBIENTE = 1"));
    resposta = true;
    pix->OferecerDevolucaoVenda(42);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0], U("Atenção | 0 devolucao(oes) solicitada(s), 2 falha(s). Acompanhe em Financeiro > PIX - "
                           "Conciliacao e Devolucao (detalhes no LogPIX.txt)."));
    // The last line also ends in CRLF, so skipping empty parts drops the piece after it and leaves
    // one entry per failed row, in row order.
    const QStringList linhas = LogPix().split(U("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_TRUE(linhas[0].endsWith(U(" - Falha devolucao: API PIX 5 nao suportada pelo fluxo dinamico Kv.")));
    EXPECT_TRUE(linhas[1].contains(U(" - Falha devolucao: O Mercado Pago so gera PIX em PRODUCAO")));
    // Failed rows keep CONCLUIDA and their e2e id, which is what the offer looks for, so they can
    // be offered again.
    EXPECT_EQ(Status(1), U("CONCLUIDA"));
    EXPECT_EQ(Status(2), U("CONCLUIDA"));
}

// The first half shows that the method commits by itself: the new status is visible from the other
// connection and the module's write transaction is closed.
TEST_F(OfertaDeDevolucao, MarcarDevolvidoGravaSozinhoEEngoleAFalha)
{
    Pix(1, 42, "CONCLUIDA", "E1", "10.00", "ITAU");
    pix->MarcarPixDevolvido(1);
    EXPECT_EQ(Status(1), U("DEVOLVIDA"));
    EXPECT_FALSE(Dados->Transacao().ativa());
    // The server refuses the update: logged, not raised, and nothing left open.
    exec(U("CREATE EXCEPTION EX_PIX_TRAVADO 'PIX travado'"));
    // The trigger fires on updates only, so row 2 can still be inserted after it exists.
    exec(U("CREATE TRIGGER PIX_TRAVADO FOR PIX ACTIVE BEFORE UPDATE AS BEGIN EXCEPTION EX_PIX_TRAVADO; END"));
    Pix(2, 42, "CONCLUIDA", "E2", "5.50", "ITAU");
    EXPECT_NO_THROW(pix->MarcarPixDevolvido(2));
    EXPECT_EQ(Status(2), U("CONCLUIDA"));
    EXPECT_FALSE(Dados->Transacao().ativa());
    EXPECT_TRUE(LogPix().contains(U(" - MarcarPixDevolvido: "))) << LogPix().toStdString();
}

} // namespace
