// The PIX charge service against the loopback fake provider: every host of the providers'
// address table points at it, the test CA is the installation's trusted root, and the
// settings come from the embedded database as the program keeps them.

#include "BancoDeTeste.h"
#include "CertificadosDeTeste.h"
#include "ModuloDeTeste.h"
#include "PspFalso.h"

#include "base/Cp1252.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "payments/pix/providers/KvPIXPSPEnderecos.h"
#include "payments/pix/providers/KvPIXPSPMercadoPago.h"
#include "payments/pix/providers/KvPIXPSPShipay.h"
#include "payments/pix/psp/KvPSPCertificate.h"
#include "payments/pix/psp/KvPixCD.h"
#include "payments/pix/uDmPix.h"
#include "platform/db/Conexao.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kalvo;
using kalvo::teste::PedidoRecebido;
using kalvo::teste::PspFalso;

namespace {

// The literals here hold accented text, so they have to be read as UTF-8.
QString U(const char* t) { return QString::fromUtf8(t); }

// These paths must agree with Prefixo: the first segment is the section and key of an address
// table entry in lower case, and the rest is the provider's own path. The environment is part of
// that segment, so a client set to another environment would call a path these tests do not serve.
const QByteArray kItau = "/itau-gateway-producao/pix_recebimentos/v2";
const QByteArray kTokenItau = "/itau-token-producao/as/token.oauth2";
const QByteArray kBB = "/bancodobrasil-apigeral-producao/pix/v1";
const QByteArray kTokenBB = "/bancodobrasil-oauth-producao/oauth/token";
const QByteArray kShipay = "/shipay-api-homologacao";
const QByteArray kMercadoPago = "/mercadopago-api-producao/v1/payments";

// "/bancodobrasil-oauth-producao" for "BancoDoBrasil/OAuth.Producao".
QByteArray Prefixo(const QString& secaoEChave)
{
    // The separators become dashes so that each entry is a single path segment. All the providers
    // share one fake server, and this segment is what tells their requests apart.
    QString p = secaoEChave.toLower();
    p.replace(u'/', u'-').replace(u'.', u'-');
    return '/' + p.toUtf8();
}

// Builds a whole installation for each test: a folder, a fake provider, a database, the data
// module and the service on top. Provider 7 is ready to use after SetUp; the tests for other
// providers add their own routes. The test reads and writes rows over its own connection, apart
// from the service's.
class ServicoNoPsp : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        psp = std::make_unique<PspFalso>();
        Gravar(U("ca.pem"), CertificadosDeTeste::Instancia().caPem);
        // Opened for appending, so that what the folder's Instalacao.ini already holds is kept and
        // the [Fiscal] section goes after it.
        QFile ini(pasta->arquivo(U("Instalacao.ini")));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(QStringLiteral("\n[Fiscal]\nArquivoCA=%1\n").arg(pasta->arquivo(U("ca.pem"))).toUtf8());
        ini.close();
        // Needs the fake's address, so it comes after the fake is made, and before the module and
        // the service that will look providers up.
        EscreverTabelaDeEnderecos();

        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        exec(U("insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')"));
        teste::InserirEmpresa(direto, 1, U("Mercadinho"));
        // Each provider gets its own credentials, so a mix-up shows as a wrong value and not as a
        // lucky match. API_PIX_AMBIENTE 0 goes with the "producao" paths above, and API_PIX_BANCO
        // '7' is the fallback when a PIX row names no known provider.
        exec(U("update EMPRESA set RAZAO = 'MERCADINHO LTDA', CIDADE = 'SAO PAULO', UF = 'SP', CEP = '01001000', "
               "API_PIX_AMBIENTE = 0, API_PIX_BANCO = '7', CLIENTID_BB = 'id-bb', CLIENTSECRET_BB = 'segredo-bb', "
               "APPKEY_BB = 'app-bb', CHAVE_PIX_BB = 'loja@example.com' where CODIGO = 1"));
        exec(U("update PIX_PSP_CONFIG set CLIENT_ID = 'id-1', CLIENT_SECRET = 'segredo-1', "
               "CHAVE_PIX = 'loja@example.com' where CODIGO = 7"));
        exec(U("update PIX_PSP_CONFIG set CLIENT_ID = 'cli-1', CLIENT_SECRET = 'segredo-sh', ACCESS_TOKEN = 'ace-sh' "
               "where CODIGO = 15"));
        // Opened once the rows are in place, on the same database file the test's own connection
        // uses.
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;

        teste::RotaDeToken itau;
        // The same pair as the row of code 7 in PIX_PSP_CONFIG; the two must be changed together.
        itau.clientId = "id-1";
        itau.clientSecret = "segredo-1";
        psp->Token(kTokenItau, itau);
        teste::LojaPix loja;
        loja.prefixo = kItau;
        psp->AbrirLoja(loja);

        // Built after the module, and released before it in TearDown.
        pix = std::make_unique<TDmPix>(pasta->caminho());
        pix->PixCD().NivelLog = 4; // every request and answer in the log: none may show a credential
        // These hooks are shared by the whole program and stand in for the dialogs: every question
        // is answered yes, and each notice is kept as "title | text". They hold this fixture, so
        // TearDown has to clear them before it goes away.
        LigacoesPix().confirmar = [this](const QString&, const QString&) { return true; };
        LigacoesPix().avisar = [this](const QString& t, const QString& x) { avisos << t + U(" | ") + x; };
    }
    void TearDown() override
    {
        // Taken down from the top: hooks first, then the service, then the module it works on. The
        // global Dados is set to null before its object is freed, the test's connection is closed
        // before the database goes, and the folder with the files is last.
        LigacoesPix() = {};
        pix.reset();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        psp.reset();
        pasta.reset();
    }

    void EscreverTabelaDeEnderecos()
    {
        // Turns the provider table into an ini text where every address leads to the fake.
        // "BancoDoBrasil/OAuth.Producao" becomes the key OAuth.Producao under [BancoDoBrasil],
        // pointing at /bancodobrasil-oauth-producao.
        QString texto, secao;
        for (const QString& e : pix::EnderecosDaTabelaPSP()) {
            const QString s = e.section(u'/', 0, 0);
            // A header is written when the section differs from the previous entry's. The
            // assignment inside arg() remembers the section while it is being written.
            if (s != secao)
                texto += QStringLiteral("\n[%1]\n").arg(secao = s);
            texto += e.section(u'/', 1) + u'=' + psp->url(QString::fromUtf8(Prefixo(e))) + u'\n';
        }
        Gravar(pix::NomeDaTabelaDeEnderecosPSP(), texto.toUtf8());
    }
    void Gravar(const QString& nome, const QByteArray& dados)
    {
        // Replaces any earlier content, and the file is closed when f goes out of scope. The
        // assertion below leaves this helper only; the caller goes on.
        QFile f(pasta->arquivo(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dados);
    }
    void exec(const QString& sql) { teste::Executar(direto, sql); }
    QString Status(int codigo)
    {
        // Read over the test's own connection, so it shows what the service really committed.
        return teste::Ler(direto, QStringLiteral("select STATUS from PIX where CODIGO = %1").arg(codigo)).comoTexto();
    }
    QString LogPix() const
    {
        // This log is in Windows-1252 and has to be decoded as such. A file that cannot be opened
        // gives an empty text, which makes the "contains" checks fail.
        QFile f(pix->ArquivoLogPix());
        return f.open(QIODevice::ReadOnly) ? DeCp1252(f.readAll()) : QString();
    }
    QString LogDoComponente() const
    {
        // The component writes its own log, in UTF-8, next to the service's one.
        QFile f(pasta->arquivo(U("logs/pixkv.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The requests to a path below the API, without the token requests.
    QList<PedidoRecebido> Pedidos(const QByteArray& metodo) const
    {
        // Looks at provider 7 only. The token path begins with "/itau-token-producao" and so does
        // not match; tests for other providers filter the requests themselves.
        QList<PedidoRecebido> r;
        for (const auto& p : psp->Pedidos())
            if (p.metodo == metodo && PspFalso::CaminhoSemConsulta(p).startsWith(kItau))
                r << p;
        return r;
    }
    bool Criar(Currency valor, const QString& descricao, const QString& nome, const QString& doc)
    {
        // Emptied first, so whatever is found afterwards came from this call. A test that needs an
        // earlier txid must copy it before calling again.
        txid.clear();
        brcode.clear();
        erro.clear();
        return pix->CriarCobranca(valor, descricao, nome, doc, txid, brcode, erro);
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<PspFalso> psp;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    std::unique_ptr<TDmPix> pix;
    QStringList avisos;
    QString txid, brcode, erro;
};

// Takes the amount as written in Brazil, with a decimal comma: "10,00" is ten reais.
Currency Reais(const char* texto) { return Currency::FromString(QString::fromLatin1(texto)); }

} // namespace

// Fixes the exact bytes of the charge body, including the order of the fields.
TEST_F(ServicoNoPsp, CorpoDaCobrancaComEOSemDevedor)
{
    pix->ConfigurarPSP(7);
    // One character over the limit: the description is cut from 141 to 140 and the name from 201
    // to 200.
    const QString longa = QString(141, u'd');
    const QString nomeLongo = QString(201, u'n');
    struct Caso {
        const char* nome;
        QString descricao, devedor, doc;
        QByteArray corpo;
    };
    // The trimmed document decides the payer: 11 digits give cpf, 14 give cnpj, and none leaves
    // out the whole devedor, even with a name given. The amount 10,00 is sent as "10.00".
    const Caso casos[] = {
        {"cpf", U("Venda 12"), U(" Ana Souza "), U(" 12345678909 "),
         R"({"calendario":{"expiracao":3600},"devedor":{"cpf":"12345678909","nome":"Ana Souza"},)"
         R"("valor":{"original":"10.00"},"chave":"loja@example.com","solicitacaoPagador":"Venda 12"})"},
        {"cnpj", U("Venda 13"), U("Loja X"), U("12345678000195"),
         R"({"calendario":{"expiracao":3600},"devedor":{"cnpj":"12345678000195","nome":"Loja X"},)"
         R"("valor":{"original":"10.00"},"chave":"loja@example.com","solicitacaoPagador":"Venda 13"})"},
        {"sem documento, sem devedor", U("Venda 14"), U("Ana"), U(""),
         R"({"calendario":{"expiracao":3600},"valor":{"original":"10.00"},"chave":"loja@example.com",)"
         R"("solicitacaoPagador":"Venda 14"})"},
        {"cortados", longa, nomeLongo, U("12345678909"),
         R"({"calendario":{"expiracao":3600},"devedor":{"cpf":"12345678909","nome":")" + QByteArray(200, 'n')
             + R"("},"valor":{"original":"10.00"},"chave":"loja@example.com","solicitacaoPagador":")"
             + QByteArray(140, 'd') + R"("})"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        ASSERT_TRUE(Criar(Reais("10,00"), k.descricao, k.devedor, k.doc)) << erro.toStdString();
        // A creation may be a POST or a PUT depending on who picks the txid, so both are
        // collected. The last one belongs to the charge just made.
        const auto criadas = Pedidos("POST") + Pedidos("PUT");
        ASSERT_FALSE(criadas.isEmpty());
        EXPECT_EQ(criadas.last().corpo, k.corpo);
        EXPECT_EQ(txid, psp->UltimoTxId());
        EXPECT_TRUE(brcode.startsWith(U("000201"))) << brcode.toStdString();
        EXPECT_TRUE(erro.isEmpty());
    }
}

TEST_F(ServicoNoPsp, BrCodeFeitoAquiQuandoSoVemALocation)
{
    pix->ConfigurarPSP(7);
    // The fake now answers with a location but no copy-and-paste code, so the service has to build
    // the code itself.
    psp->Adulterar(teste::Adulteracao::SemCopiaECola);
    ASSERT_TRUE(Criar(Reais("10,00"), U("Venda 12"), {}, {})) << erro.toStdString();
    EXPECT_TRUE(brcode.startsWith(U("000201")));
    // The fake's location, without its scheme, inside the merchant account of the code.
    EXPECT_TRUE(brcode.contains(QStringLiteral("localhost:%1/qr/v2/").arg(psp->porta()))) << brcode.toStdString();
}

// A failed creation must return false with a readable message and leave txid and brcode empty,
// whatever the cause.
TEST_F(ServicoNoPsp, FalhasAoCriar)
{
    pix->ConfigurarPSP(7);
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        QString erro; // an ending "*" compares the start only
    };
    // Three kinds of failure: a success status with no txid in the body, a problem answer whose
    // title and detail are joined by a blank, and a code that fails its check. The last is
    // compared by its start only.
    const Caso casos[] = {
        // Unchecked, so that the answer reaches the service as it came.
        {"sem txid",
         [&] {
             pix->PixCD().ValidarCopiaECola = false;
             psp->Uma("POST", kItau + "/cob", PspFalso::Json(201, R"({"status":"ATIVA"})"));
         },
         U("PSP nao retornou txid/BRCode da cobranca.")},
        {"problema", [&] { psp->Uma("POST", kItau + "/cob", PspFalso::Problema(400, "Cobranca invalida", "valor ausente")); },
         U("Cobranca invalida valor ausente")},
        {"adulterada", [&] { psp->Adulterar(teste::Adulteracao::CrcErrado); }, U("Falha de seguranca: *")},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        // Both switches go back to normal before each case, because a case leaves its own change
        // behind. They must be set before preparar(), which may change them again.
        psp->Adulterar(teste::Adulteracao::Nenhuma);
        pix->PixCD().ValidarCopiaECola = true;
        k.preparar();
        EXPECT_FALSE(Criar(Reais("10,00"), U("Venda 12"), {}, {}));
        if (k.erro.endsWith(u'*'))
            EXPECT_TRUE(erro.startsWith(k.erro.chopped(1))) << erro.toStdString();
        else
            EXPECT_EQ(erro, k.erro);
        EXPECT_TRUE(txid.isEmpty());
        EXPECT_TRUE(brcode.isEmpty());
    }
    psp->Adulterar(teste::Adulteracao::Nenhuma);

    // The provider gone: the connection is refused and said so, nothing raised.
    psp.reset();
    EXPECT_FALSE(Criar(Reais("10,00"), U("Venda 12"), {}, {}));
    // Compared up to the parenthesis, as the rest of the text is not fixed here. TearDown later
    // resets the same pointer, which is harmless on an empty one.
    EXPECT_TRUE(erro.startsWith(U("Erro: 10061 - Conexão recusada pelo servidor ("))) << erro.toStdString();
}

// Follows charges through the statuses a query can report, then removes one from the shop's side.
TEST_F(ServicoNoPsp, ConsultarEstadosERemoverPeloRecebedor)
{
    pix->ConfigurarPSP(7);
    ASSERT_TRUE(Criar(Reais("10,00"), U("Venda 12"), {}, {})) << erro.toStdString();
    // Copied, because the next Criar clears txid.
    const QString criada = txid;
    QString status, e2e;
    ASSERT_TRUE(pix->ConsultarCobranca(criada, status, e2e, erro)) << erro.toStdString();
    EXPECT_EQ(status, U("ATIVA"));
    // The e2eid exists only once someone has paid; until then the query succeeds and leaves it
    // empty.
    EXPECT_TRUE(e2e.isEmpty());
    psp->PagarCobranca(criada);
    // The blanks around the txid must be trimmed before it goes into the path.
    ASSERT_TRUE(pix->ConsultarCobranca(U(" ") + criada + U(" "), status, e2e, erro));
    EXPECT_EQ(status, U("CONCLUIDA"));
    EXPECT_EQ(e2e, psp->E2eDaCobranca(criada));
    ASSERT_TRUE(Criar(Reais("3,00"), U("Venda 15"), {}, {}));
    psp->RemoverCobranca(txid);
    // A charge removed by the provider is still a successful query, with the removal in its
    // status.
    ASSERT_TRUE(pix->ConsultarCobranca(txid, status, e2e, erro));
    EXPECT_EQ(status, U("REMOVIDA_PELO_PSP"));
    EXPECT_FALSE(pix->ConsultarCobranca(U("NAOEXISTE"), status, e2e, erro));
    // The error is the problem's title and detail in one line: "Not Found" and "cobrança
    // desconhecida".
    EXPECT_EQ(erro, U("Not Found cobrança desconhecida"));

    ASSERT_TRUE(Criar(Reais("5,00"), U("Venda 13"), {}, {}));
    ASSERT_TRUE(pix->RemoverCobranca(txid, erro)) << erro.toStdString();
    const auto patches = Pedidos("PATCH");
    // Asserted before patches[0] is read, and it also shows that a removal sends a single PATCH.
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(PspFalso::CaminhoSemConsulta(patches[0]), kItau + "/cob/" + txid.toUtf8());
    // A removal is a revision that carries nothing but the new status.
    EXPECT_EQ(patches[0].corpo, QByteArray(R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})"));
    ASSERT_TRUE(pix->ConsultarCobranca(txid, status, e2e, erro));
    EXPECT_EQ(status, U("REMOVIDA_PELO_USUARIO_RECEBEDOR"));

    EXPECT_FALSE(pix->RemoverCobranca(U("NAOEXISTE"), erro));
    EXPECT_EQ(erro, U("Not Found cobrança desconhecida"));
    // The charge exists, but the answer is now a 409: the caller gets false and the provider's
    // reason.
    psp->Uma("PATCH", kItau + "/cob/" + txid.toUtf8(), PspFalso::Problema(409, "Cobranca paga", "nao pode sair"));
    EXPECT_FALSE(pix->RemoverCobranca(txid, erro));
    EXPECT_EQ(erro, U("Cobranca paga nao pode sair"));
}

// A refund is judged by the status inside the answer, not just by the HTTP status.
TEST_F(ServicoNoPsp, EstornoEscreveALinhaENaoRealizadoFalha)
{
    pix->ConfigurarPSP(7);
    // The answers are given by hand, since no paid charge stands behind these ids. The path holds
    // E1 without the blanks passed in, so an untrimmed id would miss this answer.
    psp->Uma("PUT", kItau + "/pix/E1/devolucao/DEV7",
             PspFalso::Json(201, R"({"id":"DEV7","rtrId":"D1","valor":"10.00","status":"DEVOLVIDO"})"));
    ASSERT_TRUE(pix->EstornarPix(U(" E1 "), Reais("10,00"), U("DEV7"), erro)) << erro.toStdString();
    // The log writes the amount with a comma for the reader, 10,00, while the request body checked
    // below carries 10.00.
    EXPECT_TRUE(LogPix().contains(U(" - Devolucao solicitada e2eid=E1 id=DEV7 valor=10,00 status=DEVOLVIDO\r\n")))
        << LogPix().toStdString();
    const auto puts = Pedidos("PUT");
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(puts[0].corpo).object().value(U("valor")).toString(), U("10.00"));

    psp->Uma("PUT", kItau + "/pix/E2/devolucao/DEV8",
             PspFalso::Json(201, R"({"id":"DEV8","rtrId":"D2","valor":"10.00","status":"NAO_REALIZADO"})"));
    // The provider answered 201, yet NAO_REALIZADO means that no money went back, so the call has
    // to fail.
    EXPECT_FALSE(pix->EstornarPix(U("E2"), Reais("10,00"), U("DEV8"), erro));
    EXPECT_EQ(erro, U("Devolucao nao realizada pelo PSP (NAO_REALIZADO)."));
    // EstornarPix writes its line for accepted refunds only. The failure line in the next test
    // comes from the loop over a sale's rows.
    EXPECT_FALSE(LogPix().contains(U("e2eid=E2")));

    psp->Uma("PUT", kItau + "/pix/E3/devolucao/DEV9", PspFalso::Problema(422, "Devolucao recusada", "saldo"));
    EXPECT_FALSE(pix->EstornarPix(U("E3"), Reais("10,00"), U("DEV9"), erro));
    EXPECT_EQ(erro, U("Devolucao recusada saldo"));
}

// A sale with four paid PIX rows, each ending differently: accepted, refused, not carried out, and
// accepted but impossible to mark. One bad row must not stop the others.
TEST_F(ServicoNoPsp, OfertaComLinhasAceitaRecusadaENaoRealizada)
{
    auto linha = [&](int codigo, const char* e2e, const char* valor, const char* nomePsp) {
        // Every row belongs to sale 42, the one refunded below. The three texts go into a single
        // arg() call, so a value already put in is not searched for further markers.
        exec(QStringLiteral("insert into PIX (CODIGO, FK_VENDA, STATUS, E2EID, VALOR, PSP) values (%1, 42, "
                            "'CONCLUIDA', '%2', %3, '%4')")
                 .arg(codigo)
                 .arg(QLatin1String(e2e), QLatin1String(valor), QLatin1String(nomePsp)));
    };
    linha(1, "E1", "10.00", "BANCO NOVO"); // no provider by that name: the company's API_PIX_BANCO
    linha(2, "E2", "5.50", "ITAU");
    linha(3, "E3", "2.00", "ITAU");
    linha(4, "E4", "1.00", "ITAU");
    // The exception has to exist before the trigger can name it.
    exec(U("CREATE EXCEPTION EX_PIX_TRAVADO 'PIX travado'"));
    // Blocks updates of row 4 alone, so its refund goes out but the change of its status fails.
    exec(U("CREATE TRIGGER PIX_TRAVADO FOR PIX ACTIVE BEFORE UPDATE AS BEGIN "
           "IF (NEW.CODIGO = 4) THEN EXCEPTION EX_PIX_TRAVADO; END"));
    // Rows 2 and 3 get prepared answers. Rows 1 and 4 are left to the open shop, which answers
    // EM_PROCESSAMENTO.
    psp->Uma("PUT", kItau + "/pix/E2/devolucao/DEV2", PspFalso::Problema(422, "Devolucao recusada", "saldo"));
    psp->Uma("PUT", kItau + "/pix/E3/devolucao/DEV3",
             PspFalso::Json(201, R"({"id":"DEV3","rtrId":"D3","valor":"2.00","status":"NAO_REALIZADO"})"));

    pix->OferecerDevolucaoVenda(42);

    ASSERT_EQ(avisos.size(), 1);
    // Rows 1 and 4 count as requested and rows 2 and 3 as failed. The failed mark of row 4 does
    // not turn its refund into a failure, because the money is already on its way.
    EXPECT_EQ(avisos[0], U("Atenção | 2 devolucao(oes) solicitada(s), 2 falha(s). Acompanhe em Financeiro > PIX - "
                           "Conciliacao e Devolucao (detalhes no LogPIX.txt)."));
    QStringList linhas = LogPix().split(U("\r\n"), Qt::SkipEmptyParts);
    for (auto& l : linhas)
        l = l.section(U(" - "), 1); // without the time stamp
    // The fifth entry is compared with itself, so this line fixes the number of lines and the
    // first four; its text is checked below. value(4) gives an empty text when the line is
    // missing, and the different lengths then fail the comparison.
    EXPECT_EQ(linhas, (QStringList{U("Devolucao solicitada e2eid=E1 id=DEV1 valor=10,00 status=EM_PROCESSAMENTO"),
                                   U("Falha devolucao pix codigo=2: Devolucao recusada saldo"),
                                   U("Falha devolucao pix codigo=3: Devolucao nao realizada pelo PSP (NAO_REALIZADO)."),
                                   U("Devolucao solicitada e2eid=E4 id=DEV4 valor=1,00 status=EM_PROCESSAMENTO"),
                                   linhas.value(4)}))
        << LogPix().toStdString();
    // Row 4 was refunded but its mark failed: logged on one line, and the loop went on.
    EXPECT_TRUE(linhas.value(4).startsWith(U("MarcarPixDevolvido: "))) << linhas.value(4).toStdString();
    // The database message has several lines, and its breaks show up as " / " so that the entry
    // stays on one line.
    EXPECT_TRUE(linhas.value(4).contains(U(" / -PIX travado / "))) << linhas.value(4).toStdString();
    // EM_PROCESSAMENTO is enough to mark the row: an accepted refund is not waited for.
    EXPECT_EQ(Status(1), U("DEVOLVIDA"));
    EXPECT_EQ(Status(2), U("CONCLUIDA"));
    EXPECT_EQ(Status(3), U("CONCLUIDA"));
    EXPECT_EQ(Status(4), U("CONCLUIDA"));
    // One request per row, with no retry after a refusal. The path below shows that row 1, with
    // its unknown provider name, went to provider 7, and that the refund id is DEV plus the row's
    // code.
    EXPECT_EQ(Pedidos("PUT").size(), 4);
    EXPECT_EQ(PspFalso::CaminhoSemConsulta(Pedidos("PUT")[0]), kItau + "/pix/E1/devolucao/DEV1");
}

TEST_F(ServicoNoPsp, BancoDoBrasilComAChaveDoPortal)
{
    // SetUp serves provider 7 only, so this one needs its own token route and shop. The
    // credentials are those of the EMPRESA columns, as the test leaves row 0 of PIX_PSP_CONFIG
    // without any.
    teste::RotaDeToken bb;
    bb.clientId = "id-bb";
    bb.clientSecret = "segredo-bb";
    psp->Token(kTokenBB, bb);
    teste::LojaPix loja;
    loja.prefixo = kBB;
    psp->AbrirLoja(loja);
    pix->ConfigurarPSP(0);
    ASSERT_TRUE(Criar(Reais("7,50"), U("Venda 20"), {}, {})) << erro.toStdString();
    // The token address has another prefix, so what is collected are the API calls alone; creating
    // a charge must take exactly one.
    QList<PedidoRecebido> api;
    for (const auto& p : psp->Pedidos())
        if (PspFalso::CaminhoSemConsulta(p).startsWith(kBB))
            api << p;
    ASSERT_EQ(api.size(), 1);
    // The portal's key travels in the query of the API call, next to the token and not instead of
    // it.
    EXPECT_TRUE(api[0].caminho.contains("gw-dev-app-key=app-bb")) << api[0].caminho.constData();
    EXPECT_EQ(QJsonDocument::fromJson(api[0].corpo).object().value(U("valor")).toObject().value(U("original")).toString(),
              U("7.50"));
}

TEST_F(ServicoNoPsp, ShipayLevaAReferenciaDoPedido)
{
    exec(U("update EMPRESA set API_PIX_AMBIENTE = 1 where CODIGO = 1"));
    // The company was changed over another connection. A read transaction still open in the module
    // might go on seeing the old environment, so it is ended before the provider is configured.
    // With environment 1 the calls go to the "homologacao" path.
    if (Dados->TransacaoLeitura().ativa())
        Dados->TransacaoLeitura().commit();
    pix->ConfigurarPSP(15);
    psp->Rota("POST", kShipay + "/kalvoauth", PspFalso::Json(200, R"({"access_token":"tok-sh"})"));
    psp->Rota("GET", kShipay + "/v1/wallets", PspFalso::Json(200, R"([{"wallet":"pix"}])"));
    // A well-formed code made by the component itself, so that the answer below passes the check
    // on received codes.
    const QString codigo = pix->PixCD().GerarQRCodeDinamico(U("pix.example.com/qr/v2/9f1c"));
    psp->Rota("POST", kShipay + "/order",
              PspFalso::Json(201, QStringLiteral(R"({"order_id":"8a1b2c3d-1111-2222-3333-444455556666",)"
                                                 R"("status":"pending","qr_code_text":"%1","wallet":"pix"})")
                                      .arg(codigo)
                                      .toUtf8()));
    ASSERT_TRUE(Criar(Reais("10,50"), U("  Venda 123 "), {}, {})) << erro.toStdString();
    QByteArray corpo;
    for (const auto& p : psp->Pedidos())
        if (p.metodo == "POST" && PspFalso::CaminhoSemConsulta(p) == kShipay + "/order")
            corpo = p.corpo;
    // The order reference is the trimmed description with "-kv" added: "  Venda 123 " becomes
    // "Venda 123-kv".
    EXPECT_EQ(QJsonDocument::fromJson(corpo).object().value(U("order_ref")).toString(), U("Venda 123-kv"));
    EXPECT_EQ(brcode, codigo);
}

TEST_F(ServicoNoPsp, MercadoPagoComOTokenDaEmpresa)
{
    // Without a token in PIX_PSP_CONFIG for this provider, the one in the company's row is used.
    exec(U("update EMPRESA set ACCESSTOKEN_MERCADOPAGO = 'APP_USR-1' where CODIGO = 1"));
    pix->ConfigurarPSP(6);
    const QString codigo = pix->PixCD().GerarQRCodeDinamico(U("pix.example.com/qr/v2/9f1c"));
    // One payment body serves both the creation and the query, with the same id and code, as the
    // real provider describes a payment the same way in both.
    auto pagamento = [&](const char* status) {
        return QStringLiteral(R"({"id":"1325","status":"%1","transaction_amount":10.5,)"
                              R"("date_created":"2026-01-10T10:00:00.000-03:00",)"
                              R"("date_of_expiration":"2026-01-10T11:00:00.000-03:00",)"
                              R"("point_of_interaction":{"type":"PIX","transaction_data":{"qr_code":"%2"}},)"
                              R"("refunds":[]})")
            .arg(QLatin1String(status), codigo)
            .toUtf8();
    };
    psp->Rota("POST", kMercadoPago, PspFalso::Json(201, pagamento("pending")));
    psp->Rota("GET", kMercadoPago + "/1325", PspFalso::Json(200, pagamento("pending")));
    ASSERT_TRUE(Criar(Reais("10,50"), U("Venda 30"), U("Ana"), U("12345678909"))) << erro.toStdString();
    EXPECT_EQ(txid, U("1325"));
    EXPECT_EQ(brcode, codigo);
    // Read before any query is made, while the creation is still the last request received.
    const PedidoRecebido criado = psp->Pedidos().last();
    EXPECT_EQ(criado.Cabecalho("Authorization"), QByteArray("Bearer APP_USR-1"));
    const QJsonObject corpo = QJsonDocument::fromJson(criado.corpo).object();
    // This provider takes the amount as a JSON number, 10.5, where the others above take the text
    // "7.50" or "10.00".
    EXPECT_EQ(corpo.value(U("transaction_amount")).toDouble(), 10.5);
    EXPECT_TRUE(criado.corpo.contains(R"("identification":{"type":"CPF","number":"12345678909"})")) << criado.corpo.constData();
    QString status, e2e;
    ASSERT_TRUE(pix->ConsultarCobranca(txid, status, e2e, erro)) << erro.toStdString();
    // The provider's "pending" is reported in the common vocabulary as ATIVA, so callers need not
    // know which provider answered.
    EXPECT_EQ(status, U("ATIVA"));
    EXPECT_FALSE(LogDoComponente().contains(U("APP_USR-1")));
}

// Takes one charge from creation to refund at the highest log level set in SetUp, then searches
// both logs for the credentials.
TEST_F(ServicoNoPsp, NenhumLogGuardaCredencial)
{
    pix->ConfigurarPSP(7);
    ASSERT_TRUE(Criar(Reais("10,00"), U("Venda 12"), U("Ana"), U("12345678909"))) << erro.toStdString();
    psp->PagarCobranca(txid);
    QString status, e2e;
    ASSERT_TRUE(pix->ConsultarCobranca(txid, status, e2e, erro));
    ASSERT_TRUE(pix->EstornarPix(e2e, Reais("10,00"), U("DEV1"), erro)) << erro.toStdString();
    ASSERT_FALSE(LogDoComponente().isEmpty()); // the search below has something to look at
    ASSERT_FALSE(LogPix().isEmpty());
    // The secret is searched for in its other forms too: the token obtained with it, and the
    // base64 of id and secret used in a Basic header. The secrets of the providers not in use must
    // not appear either.
    for (const QString& segredo : {U("segredo-1"), QString::fromUtf8(psp->UltimoToken()),
                                   QString::fromLatin1(QByteArray("id-1:segredo-1").toBase64()), U("segredo-bb"),
                                   U("segredo-sh"), U("ace-sh")}) {
        SCOPED_TRACE(segredo.toStdString());
        EXPECT_FALSE(LogDoComponente().contains(segredo));
        EXPECT_FALSE(LogPix().contains(segredo));
    }
}

// Every code with a full row (blanks and control characters around each value): what its
// client holds afterwards.
TEST_F(ServicoNoPsp, ConfigurarCadaCodigo)
{
    // The control characters and blanks have to be trimmed from every value. A filled row also
    // takes precedence over the EMPRESA columns: code 0 is expected to hold id-0 and not id-bb.
    exec(U("update PIX_PSP_CONFIG set CLIENT_ID = ascii_char(9) || ' id-' || CODIGO || ascii_char(13), "
           "CLIENT_SECRET = ' seg-' || CODIGO, ACCESS_TOKEN = 'acc-' || CODIGO || ascii_char(10), "
           "CHAVE_PIX = ' loja@example.com '"));
    // Runs one step past both ends; -1, 16 and the gap at 5 have no client.
    for (int c = -1; c <= 16; ++c) {
        SCOPED_TRACE(c);
        // Remembered because a refused code must leave the provider chosen before it in place.
        const int antes = pix->BancoAtual();
        if (c < 0 || c == 5 || c > 15) {
            try {
                pix->ConfigurarPSP(c);
                // Reached only when nothing was raised, which would otherwise pass unnoticed.
                ADD_FAILURE() << "configurou um codigo sem cliente";
            } catch (const std::exception& e) {
                EXPECT_EQ(MensagemDaExcecao(e), QStringLiteral("API PIX %1 nao suportada pelo fluxo dinamico Kv.").arg(c));
            }
            EXPECT_EQ(pix->BancoAtual(), antes);
            continue;
        }
        pix->ConfigurarPSP(c);
        pix::TKvPSP* p = pix->Cliente(c);
        ASSERT_NE(p, nullptr);
        // Configuring also makes this client the active one of the component, which charges then
        // go through.
        EXPECT_EQ(pix->PixCD().PSP(), p);
        EXPECT_EQ(pix->BancoAtual(), c);
        const QString n = QString::number(c);
        // The providers fall into three kinds with different credentials: a client id and secret,
        // a single access token, or three keys. The type of the client decides which of them are
        // compared.
        if (auto* certificado = dynamic_cast<pix::TKvPSPCertificate*>(p)) {
            EXPECT_EQ(certificado->ClientID(), U("id-") + n);
            EXPECT_EQ(certificado->ClientSecret(), c == 3 ? QString() : U("seg-") + n); // Sicoob has no secret
            EXPECT_EQ(p->ChavePIX(), U("loja@example.com"));
        } else if (auto* mp = dynamic_cast<pix::TKvPSPMercadoPago*>(p)) {
            EXPECT_EQ(mp->AccessToken(), U("acc-6"));
            EXPECT_EQ(p->ChavePIX(), U("loja@example.com"));
        } else {
            // A cast to a reference raises when the type does not match, so a client of a fourth
            // kind fails the test here instead of being skipped.
            auto& shipay = dynamic_cast<pix::TKvPSPShipay&>(*p);
            EXPECT_EQ(shipay.ClientID(), U("id-15"));
            EXPECT_EQ(shipay.SecretKey(), U("seg-15"));
            EXPECT_EQ(shipay.AccessKey, U("acc-15"));
            // The row does hold a PIX key, but this provider's client is not given one.
            EXPECT_EQ(p->ChavePIX(), QString());
        }
    }
}
