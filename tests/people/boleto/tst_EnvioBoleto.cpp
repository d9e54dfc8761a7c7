// Registration and write-off of boletos at the banks' APIs, and the bank's PDF, against the
// fake bank on 127.0.0.1.

#include "BancoFalso.h"
#include "CertificadosDeTeste.h"
#include "PastaDoProgramaDeTeste.h"

#include "base/Excecoes.h"
#include "people/boleto/KvBoleto.h"
#include "people/boleto/uPdfDoBoleto.h"
#include "people/boleto/uRegrasBoleto.h"

#include <QFile>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace kalvo;
using kalvo::teste::BancoFalso;
using kalvo::teste::PedidoRecebido;
using kalvo::teste::PspFalso;
using kalvo::teste::RespostaRoteirizada;

namespace {

// Runs the whole exchange with the banks' APIs against a local fake: Configurar fills a boleto,
// BancoFalso is given credentials and scripted answers and writes its address into the table in
// the program's folder, and Enviar then talks to it. The tests read both ends, the returns kept
// for the titles and the requests the fake received. The address table and the script must be in
// place before Enviar. The cases go from registration and write-off to tokens, failures on the
// way, client certificates, the log and the download of the PDF.
constexpr const char* ClientId = "cliente-loja-77";
// A distinctive text, because OLogNaoGuardaSegredos searches the log for it and a common word
// could match by chance.
constexpr const char* Segredo = "segredo-Qx81-nao-vaza";
// The space between the two scopes has to survive the form encoding of the token request, which
// the registration test decodes and compares.
constexpr const char* Escopo = "boleto-cobranca.read boleto-cobranca.write";

// Ties a bank's type to the section name by which the fake bank and the address table know it.
struct Banco {
    TKvTipoCobranca tipo;
    const char* secao;
};

// The banks that the registration and refusal tests go through; a bank added here is run by both
// of them.
const Banco Bancos[] = {
    {cobBancoC6, "C6"},     {cobBancoInter, "Inter"}, {cobBTGPactual, "BTG"},
    {cobBancoCora, "Cora"}, {cobBancoAsaas, "Asaas"},
};

// Gives each test a program folder with its own address table, CA file and log, and a boleto ready
// to send. Tests change the prepared boleto after Configurar and before Enviar.
class EnvioBoleto : public teste::PastaDoProgramaDeTeste {
protected:
    // Writes the test CA into the folder on the first call and returns the same path on later
    // ones, so a test can configure several boletos in a row.
    QString Ca()
    {
        const QString ca = Pasta() + QStringLiteral("ca.pem");
        if (!QFile::exists(ca))
            Gravar(ca, CertificadosDeTeste::Instancia().caPem);
        return ca;
    }

    // Fills every field that some bank asks for, so one set-up serves them all. The boleto must be
    // new, as the titles are added to its list. Title n is called VENDA-n and is worth n hundred
    // reais and fifty cents: 10000 * n + 50 at scale -2 gives 100.50, 200.50 and 300.50, and the
    // registration test tells the titles apart by these values.
    void Configurar(TKvBoleto& b, TKvTipoCobranca tipo, int titulos = 3)
    {
        b.Banco.SetTipoCobranca(tipo);
        b.Cedente.Nome = QStringLiteral("MERCEARIA SAO JOAO LTDA");
        b.Cedente.CNPJCPF = QStringLiteral("11222333000181");
        b.Cedente.Conta = QStringLiteral("1234567");
        b.Cedente.ContaDigito = QStringLiteral("8");
        b.Cedente.PIX.Chave = QStringLiteral("loja@example.com");
        b.Cedente.CedenteWS.ClientID = QString::fromLatin1(ClientId);
        b.Cedente.CedenteWS.ClientSecret = QString::fromLatin1(Segredo);
        b.Cedente.CedenteWS.Scope = QString::fromLatin1(Escopo);
        b.Cedente.CedenteWS.IndicadorPix = true;
        TKvWebService& ws = b.Configuracoes.WebService;
        ws.Ambiente = AmbienteDoWebService(tipo, true);
        ws.VersaoDF = QStringLiteral("V2");
        // Makes the client accept the fake's server certificate; clearing it is how the
        // certificate test gets a server that is not recognised.
        ws.ArquivoCA = Ca();
        ws.TimeOut = 5000;
        ws.LogNivel = logSimples;
        ws.PathGravarRegistro = Pasta() + QStringLiteral("Boleto/Logs");
        ws.NomeArquivoLog = QStringLiteral("BoletoKv.log");
        for (int n = 1; n <= titulos; ++n) {
            TKvTitulo& t = b.CriarTituloNaLista();
            t.NumeroDocumento = QStringLiteral("VENDA-%1").arg(n);
            // Zero stands for a number not yet given; a write-off that has nothing else to go by
            // stays local, as BaixaSemIdNaoVaiAoBanco checks.
            t.NossoNumero = QStringLiteral("0");
            t.Carteira = QStringLiteral("21");
            t.Vencimento = QDate(2027, 1, 10).addDays(n);
            t.ValorDocumento = Currency::FromScaled(10000 * n + 50, -2);
            t.Sacado.NomeSacado = QStringLiteral("CLIENTE %1").arg(n);
            t.Sacado.CNPJCPF = QStringLiteral("12345678909");
            t.Sacado.CEP = QStringLiteral("01001-000");
        }
    }

    // Reads the file that PathGravarRegistro and NomeArquivoLog name in Configurar; the two places
    // must be changed together.
    QString Log() const { return QString::fromUtf8(Ler(Pasta() + QStringLiteral("Boleto/Logs/BoletoKv.log"))); }
};

// Looks the section up in Bancos; a type that is not there gives an empty string.
QString Secao(TKvTipoCobranca tipo)
{
    for (const Banco& b : Bancos)
        if (b.tipo == tipo)
            return QString::fromLatin1(b.secao);
    return {};
}

// Collects the HTTP codes in the order of the returns, so one comparison covers both how many
// there are and what each holds. A title that got no HTTP answer shows as 0.
QList<int> Status(const TKvBoleto& b)
{
    QList<int> r;
    for (const TKvRetornoWeb& w : b.ListaRetornoWeb)
        r << w.HTTPResultCode;
    return r;
}

// Sends three titles to each bank and follows them through: one return for each title in order,
// the ids and links read from the answer, the amounts in the requests, and one token for the whole
// batch.
TEST_F(EnvioBoleto, RegistraTresTitulosEmCadaBanco)
{
    for (const Banco& banco : Bancos) {
        SCOPED_TRACE(banco.secao);
        BancoFalso f(QString::fromLatin1(banco.secao));
        f.Credenciais(ClientId, Segredo);
        f.ApontarTabela(Pasta());
        // One scripted answer for each title, used up in the order of the registrations.
        f.Roteirizar(f.Respostas(3));
        TKvBoleto b;
        Configurar(b, banco.tipo);
        b.Enviar();

        ASSERT_EQ(b.ListaRetornoWeb.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const TKvRetornoWeb& w = b.ListaRetornoWeb[size_t(i)];
            EXPECT_EQ(w.HTTPResultCode, 200);
            EXPECT_EQ(w.Header.Indice, i);
            // The id is read twice, straight from the JSON and through the return's index, and
            // both ways must agree.
            EXPECT_EQ(IdDaCobrancaNoJson(banco.tipo, QStringLiteral("V2"), w.JSON), f.Id(i + 1));
            EXPECT_EQ(IdDaCobrancaDoRetorno(b, i), f.Id(i + 1));
            // Banks that hand over no PDF must give an empty link, so the expected value follows
            // the same rule the program uses.
            const bool pdf = BancoEntregaPdfDoBoleto(banco.tipo);
            EXPECT_EQ(UrlDoPdfNoJson(banco.tipo, w.JSON), pdf ? f.UrlDoPdf(i + 1) : QString());
            const bool pix = banco.tipo == cobBancoC6 || banco.tipo == cobBancoInter;
            EXPECT_EQ(PixCopiaEColaNoJson(banco.tipo, QStringLiteral("V2"), w.JSON), pix ? f.Pix(i + 1) : QString());
            if (banco.tipo == cobBancoInter) {
                // Only the charge read after the registration has them.
                EXPECT_EQ(LinhaDigitavelDoRetorno(b, i), f.Linha(i + 1));
                EXPECT_EQ(CodigoDeBarrasDoRetorno(b, i), f.CodigoDeBarras(i + 1));
                EXPECT_EQ(w.TituloRet.EMV, f.Pix(i + 1));
            }
        }

        // The registrations came in the titles' order.
        const QList<PedidoRecebido> registros = f.PedidosEm(f.MetodoDoRegistro(), f.CaminhoDoRegistro());
        ASSERT_EQ(registros.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Some APIs take the amount in reais and others in cents, so either form will do: the
            // second title is 200.5 or 20050. The shorter 200.5 also matches 200.50.
            const QByteArray reais = QByteArray::number(100 * (i + 1)) + ".5",
                             centavos = QByteArray::number(10000 * (i + 1) + 50);
            EXPECT_TRUE(registros[i].corpo.contains(reais) || registros[i].corpo.contains(centavos))
                << registros[i].corpo.constData();
        }

        // A bank with no token path takes the secret itself in the access_token header of each
        // request.
        if (f.CaminhoDoToken().isEmpty()) {
            EXPECT_EQ(registros[0].Cabecalho("access_token"), Segredo);
        } else {
            const QList<PedidoRecebido> tokens = f.PedidosEm("POST", f.CaminhoDoToken());
            // Three registrations but a single token request, so the token was reused within the
            // batch.
            ASSERT_EQ(tokens.size(), 1);
            const QUrlQuery q(QString::fromUtf8(tokens[0].corpo));
            EXPECT_EQ(q.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded), QString::fromLatin1(Escopo));
            EXPECT_EQ(q.queryItemValue(QStringLiteral("grant_type")), QStringLiteral("client_credentials"));
            EXPECT_EQ(f.Psp().TokensEmitidos(), 1); // the fake checked the credentials
            // The last of the three is looked at, which shows that the first token still served
            // there.
            EXPECT_EQ(registros[2].Cabecalho("Authorization"), "Bearer tok-1");

            // Within the token's life a second call asks for none.
            b.ListadeBoletos.Delete(2);
            b.ListadeBoletos.Delete(1);
            f.Roteirizar(f.Respostas(1));
            b.Enviar();
            // One entry, not four: the list of returns starts over on each Enviar.
            EXPECT_EQ(Status(b), QList<int>{200});
            EXPECT_EQ(f.PedidosEm("POST", f.CaminhoDoToken()).size(), 1);
        }
    }
}

// Each bank wants its own method and path for a write-off, and the path carries either the id of
// the charge or, for Inter without Pix, the title's number.
TEST_F(EnvioBoleto, BaixaPeloIdDaCobrancaOuPeloNossoNumero)
{
    struct Caso {
        TKvTipoCobranca tipo;
        bool pix;
        // Empty means that no id is applied and the write-off goes by NossoNumero, as in the Inter
        // v2 row, whose path ends in 00000000042/cancelar.
        QString id;
        QByteArray metodo;
        QByteArray caminho;
    } casos[] = {
        {cobBTGPactual, true, QStringLiteral("/12345"), "POST", "/v1/bank-slips/12345/cancel"},
        {cobBancoInter, false, {}, "POST", "/cobranca/v2/boletos/00000000042/cancelar"},
        {cobBancoInter, true, QStringLiteral("inter-id-9"), "POST", "/cobranca/v3/cobrancas/inter-id-9/cancelar"},
        {cobBancoC6, true, QStringLiteral("c6-id-9"), "PUT", "/v1/bank_slips/c6-id-9/cancel"},
        {cobBancoCora, true, QStringLiteral("inv_9"), "DELETE", "/v2/invoices/inv_9"},
        {cobBancoAsaas, true, QStringLiteral("pay_9"), "DELETE", "/v3/payments/pay_9"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho.constData());
        BancoFalso f(Secao(c.tipo));
        f.Credenciais(ClientId, Segredo);
        f.ApontarTabela(Pasta());
        TKvBoleto b;
        Configurar(b, c.tipo, 1);
        // Set after Configurar, which turns Pix on. For Inter this flag decides between the v2
        // path with the number and the v3 path with the id.
        b.Cedente.CedenteWS.IndicadorPix = c.pix;
        b.Configuracoes.WebService.Operacao = tpBaixa;
        TKvTitulo& t = b.ListadeBoletos[0];
        t.NossoNumero = QStringLiteral("00000000042");
        // A leading slash in the table is dropped before the id is applied: /12345 becomes 12345.
        if (!c.id.isEmpty())
            ASSERT_TRUE(AplicarIdDaCobranca(b, t, c.id.mid(c.id.startsWith(u'/') ? 1 : 0)));
        b.Enviar();
        EXPECT_EQ(Status(b), QList<int>{200});
        EXPECT_EQ(f.PedidosEm(c.metodo, c.caminho).size(), 1);
    }
}

// With neither an id nor a usable number there is nothing to put in the path, so the title gets a
// return with status 0 and no write-off request leaves.
TEST_F(EnvioBoleto, BaixaSemIdNaoVaiAoBanco)
{
    for (const QString& nn : {QString(), QStringLiteral("0")}) {
        BancoFalso f(QStringLiteral("Inter"));
        f.Credenciais(ClientId, Segredo);
        f.ApontarTabela(Pasta());
        TKvBoleto b;
        Configurar(b, cobBancoInter, 1);
        // Chooses the write-off by number, the one that depends on the field left empty or zero
        // here.
        b.Cedente.CedenteWS.IndicadorPix = false;
        b.Configuracoes.WebService.Operacao = tpBaixa;
        b.ListadeBoletos[0].NossoNumero = nn;
        b.Enviar();
        EXPECT_EQ(Status(b), QList<int>{0});
        EXPECT_TRUE(f.PedidosEm("POST", "/cobranca/").isEmpty());
    }
}

// A token near its end must be replaced before the next call, not used until the bank refuses it.
TEST_F(EnvioBoleto, TokenVencidoPedeOutro)
{
    BancoFalso f(QStringLiteral("BTG"));
    f.Credenciais(ClientId, Segredo, 5); // shorter than the margin kept before the end
    f.ApontarTabela(Pasta());
    f.Roteirizar(f.Respostas(2));
    TKvBoleto b;
    Configurar(b, cobBTGPactual, 1);
    // The same boleto is sent twice; the first call takes a token, and the second finds it too
    // close to its end and asks for another.
    b.Enviar();
    b.Enviar();
    EXPECT_EQ(Status(b), QList<int>{200});
    EXPECT_EQ(f.Psp().TokensEmitidos(), 2);
    // The last registration must carry the second token, which shows that it was used and not just
    // fetched.
    EXPECT_EQ(f.PedidosEm("POST", f.CaminhoDoRegistro()).last().Cabecalho("Authorization"), "Bearer tok-1-2");
}

// Inter's code and line come from a second request that reads the charge. If that one fails, the
// title is still registered at the bank, so it has to keep its 200 and its id.
TEST_F(EnvioBoleto, InterSemACobrancaLidaFicaRegistradoSemCodigo)
{
    BancoFalso f(QStringLiteral("Inter"));
    f.Credenciais(ClientId, Segredo);
    f.ApontarTabela(Pasta());
    f.Roteirizar(f.Respostas(1));
    // Replaces a single answer, the reading of the first charge, and leaves the registration
    // before it as scripted.
    f.Psp().Uma("GET", "/cobranca/v3/cobrancas/" + f.Id(1).toUtf8(), PspFalso::Problema(500, "Erro", "instavel"));
    TKvBoleto b;
    Configurar(b, cobBancoInter, 1);
    b.Enviar();
    ASSERT_EQ(Status(b), QList<int>{200});
    EXPECT_EQ(IdDaCobrancaNoJson(cobBancoInter, {}, b.ListaRetornoWeb[0].JSON), f.Id(1));
    EXPECT_TRUE(CodigoDeBarrasDoRetorno(b, 0).isEmpty());
    QString motivo;
    // With no code from the bank there is nothing to compare, and the check must say no instead of
    // passing an empty value.
    EXPECT_FALSE(ConferirCodigoDeBarrasDoRegistro(b, 0, motivo));
    // The reason for the failed reading reaches the user through the return's message, although
    // the status is that of the registration.
    EXPECT_TRUE(b.ListaRetornoWeb[0].MsgRetorno.contains(QStringLiteral("instavel")));
}

// Asaas wants a customer before a charge. One already on file under the same CPF has to be reused,
// or each sale would create a duplicate.
TEST_F(EnvioBoleto, AsaasReaproveitaOCliente)
{
    BancoFalso f(QStringLiteral("Asaas"));
    f.ApontarTabela(Pasta());
    // The search answers with an existing customer, whose id must then show up in the body of the
    // payment.
    f.Psp().Rota("GET", "/v3/customers", PspFalso::Json(200, R"({"data":[{"id":"cus_000777"}]})"));
    f.Roteirizar(f.Respostas(1));
    TKvBoleto b;
    Configurar(b, cobBancoAsaas, 1);
    b.Enviar();
    ASSERT_EQ(Status(b), QList<int>{200});
    EXPECT_TRUE(f.PedidosEm("POST", "/v3/customers").isEmpty());
    const QList<PedidoRecebido> busca = f.PedidosEm("GET", "/v3/customers");
    ASSERT_EQ(busca.size(), 1);
    EXPECT_TRUE(busca[0].caminho.endsWith("cpfCnpj=12345678909"));
    EXPECT_TRUE(f.PedidosEm("POST", "/v3/payments")[0].corpo.contains("cus_000777"));
}

// A title whose answer never comes gets status 0 and a message, and the loop goes on to the next
// one.
TEST_F(EnvioBoleto, UmTituloQueFalhaNoCaminhoNaoParaOsOutros)
{
    BancoFalso f(QStringLiteral("Cora"));
    f.Credenciais(ClientId, Segredo);
    f.ApontarTabela(Pasta());
    QList<RespostaRoteirizada> r = f.Respostas(3);
    // The fake takes the second request and stays silent, so only the time limit ends it.
    r[1] = PspFalso::Modo(RespostaRoteirizada::Silenciar);
    f.Roteirizar(r);
    TKvBoleto b;
    Configurar(b, cobBancoCora);
    // Shortened from the 5000 of Configurar, because the test waits out this whole limit.
    b.Configuracoes.WebService.TimeOut = 800;
    b.Enviar();
    EXPECT_EQ(Status(b), (QList<int>{200, 0, 200}));
    EXPECT_FALSE(b.ListaRetornoWeb[1].MsgRetorno.isEmpty());
    // The third return holds the third id, so the failure in the middle did not shift answers to
    // other titles.
    EXPECT_EQ(IdDaCobrancaNoJson(cobBancoCora, {}, b.ListaRetornoWeb[2].JSON), f.Id(3));
    EXPECT_TRUE(DescreverRecusaDoTitulo(b, 1, true).contains(QStringLiteral("não respondeu")));
}

// A refusal must keep the bank's list of faults with the title it belongs to, for each bank's own
// error format, while the next title is registered as usual.
TEST_F(EnvioBoleto, RecusaDoBancoTrazAsFaltasDoTitulo)
{
    for (const Banco& banco : Bancos) {
        SCOPED_TRACE(banco.secao);
        BancoFalso f(QString::fromLatin1(banco.secao));
        f.Credenciais(ClientId, Segredo);
        f.ApontarTabela(Pasta());
        QList<RespostaRoteirizada> r = f.Respostas(2);
        r[0] = f.Recusa(400, "Requisicao invalida", "payer.tax_id", "CPF do pagador invalido");
        f.Roteirizar(r);
        TKvBoleto b;
        Configurar(b, banco.tipo, 2);
        b.Enviar();
        EXPECT_EQ(Status(b), (QList<int>{400, 200}));
        ASSERT_EQ(b.ListaRetornoWeb[0].ListaRejeicao.size(), 1u);
        EXPECT_EQ(b.ListaRetornoWeb[0].ListaRejeicao[0].Mensagem, QStringLiteral("CPF do pagador invalido"));
        QString msg;
        // One refused title is enough for a no, even with the other accepted, and the message
        // begins with that title's document number.
        EXPECT_FALSE(RegistroOnlineAceito(b, msg));
        EXPECT_TRUE(msg.startsWith(QStringLiteral("Título VENDA-1: O banco recusou o registro (HTTP 400).")))
            << msg.toStdString();
        EXPECT_TRUE(msg.contains(QStringLiteral("CPF do pagador invalido"))) << msg.toStdString();
    }
}

// Failures that come before any title is sent, no connection or no token, still have to leave one
// return for each title, since callers read the list by the title's index.
TEST_F(EnvioBoleto, BancoForaDoArOuTokenRecusadoRespondeCadaTitulo)
{
    {
        // Nobody listens on the table's address.
        BancoFalso f(QStringLiteral("Inter"));
        // Writes the table by hand in place of ApontarTabela, so the address leads to a port where
        // the fake is not.
        Gravar(Pasta() + QStringLiteral("KvBoletoEnderecos.ini"), "[Inter]\nAPI.Homologacao=https://localhost:1\n");
        TKvBoleto b;
        Configurar(b, cobBancoInter);
        b.Enviar();
        EXPECT_EQ(Status(b), (QList<int>{0, 0, 0}));
        EXPECT_FALSE(b.ListaRetornoWeb[2].MsgRetorno.isEmpty());
    }
    {
        BancoFalso f(QStringLiteral("C6"));
        f.Credenciais(ClientId, Segredo);
        f.ApontarTabela(Pasta());
        // The bank's own words on the refused token are copied to each of the three titles, and no
        // registration is tried without a token.
        f.Psp().Uma("POST", f.CaminhoDoToken(), PspFalso::Problema(401, "Unauthorized", "cliente bloqueado no banco"));
        TKvBoleto b;
        Configurar(b, cobBancoC6);
        b.Enviar();
        EXPECT_EQ(Status(b), (QList<int>{401, 401, 401}));
        for (const TKvRetornoWeb& w : b.ListaRetornoWeb)
            EXPECT_EQ(w.MsgRetorno, QStringLiteral("cliente bloqueado no banco"));
        EXPECT_TRUE(f.PedidosEm("POST", f.CaminhoDoRegistro()).isEmpty());
    }
}

// Covers both sides of the handshake: the fake, built with true, turns away a client without a
// certificate, and the client turns away a server whose CA it does not know.
TEST_F(EnvioBoleto, CertificadoDoClienteEDoServidor)
{
    const CertificadosDeTeste& c = CertificadosDeTeste::Instancia();
    Gravar(Pasta() + QStringLiteral("cliente.pfx"), c.empresa.pfx);
    Gravar(Pasta() + QStringLiteral("cliente.crt"), c.empresa.certPem);
    Gravar(Pasta() + QStringLiteral("cliente.key"), c.empresa.chavePem);
    // The two ways to supply the client's certificate, one PFX with a password or a PEM pair, and
    // the case with neither.
    enum Forma { Nenhum, Pfx, ParPem };
    const struct {
        Forma forma;
        bool servidorConfiavel;
        int status;
    } casos[] = {{Nenhum, true, 0}, {Pfx, true, 200}, {ParPem, true, 200}, {Pfx, false, 0}};
    for (const auto& caso : casos) {
        // Packs the case into one number: 11 is the PFX with a known server, 10 the same PFX with
        // an unknown one, 21 the PEM pair.
        SCOPED_TRACE(int(caso.forma) * 10 + caso.servidorConfiavel);
        BancoFalso f(QStringLiteral("Inter"), true);
        f.Credenciais(ClientId, Segredo);
        f.ApontarTabela(Pasta());
        f.Roteirizar(f.Respostas(1));
        TKvBoleto b;
        Configurar(b, cobBancoInter, 1);
        TKvWebService& ws = b.Configuracoes.WebService;
        if (caso.forma == Pfx) {
            ws.ArquivoPFX = Pasta() + QStringLiteral("cliente.pfx");
            ws.SenhaPFX = CertificadosDeTeste::Senha;
        } else if (caso.forma == ParPem) {
            ws.ArquivoCRT = Pasta() + QStringLiteral("cliente.crt");
            ws.ArquivoKEY = Pasta() + QStringLiteral("cliente.key");
        }
        // Without the CA file the fake's certificate leads to no known root, so the call must fail
        // although the client's certificate is good.
        if (!caso.servidorConfiavel)
            ws.ArquivoCA.clear();
        b.Enviar();
        EXPECT_EQ(Status(b), QList<int>{caso.status});
        // Counts the requests on the server's side too: a failed handshake must leave no
        // registration at the bank.
        EXPECT_EQ(f.PedidosEm("POST", f.CaminhoDoRegistro()).size(), caso.status ? 1 : 0);
    }
}

// Faults in the configuration are found before the first request, so Enviar throws instead of
// filling returns. A half-done batch would be worse than none.
TEST_F(EnvioBoleto, SemCredencialOuCertificadoLegivelNadaSai)
{
    Gravar(Pasta() + QStringLiteral("cliente.pfx"), CertificadosDeTeste::Instancia().empresa.pfx);
    const struct {
        const char* caso;
        // Spoils one setting of a boleto that would otherwise be sent; blanks in place of the
        // client id count as missing.
        std::function<void(TKvBoleto&)> estragar;
    } casos[] = {
        {"sem client id", [](TKvBoleto& b) { b.Cedente.CedenteWS.ClientID = QStringLiteral("  "); }},
        {"sem segredo", [](TKvBoleto& b) { b.Cedente.CedenteWS.ClientSecret.clear(); }},
        {"pfx ausente",
         [this](TKvBoleto& b) { b.Configuracoes.WebService.ArquivoPFX = Pasta() + QStringLiteral("nao.pfx"); }},
        {"senha errada",
         [this](TKvBoleto& b) {
             b.Configuracoes.WebService.ArquivoPFX = Pasta() + QStringLiteral("cliente.pfx");
             b.Configuracoes.WebService.SenhaPFX = "outra";
         }},
        {"chave sem certificado",
         [this](TKvBoleto& b) { b.Configuracoes.WebService.ArquivoKEY = Pasta() + QStringLiteral("cliente.pfx"); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        BancoFalso f(QStringLiteral("C6"));
        f.Credenciais(ClientId, Segredo);
        f.ApontarTabela(Pasta());
        TKvBoleto b;
        Configurar(b, cobBancoC6);
        c.estragar(b);
        // The three checks go together: an exception, no returns and no request at the fake, not
        // even for a token.
        EXPECT_THROW(b.Enviar(), Exception);
        EXPECT_TRUE(b.ListaRetornoWeb.empty());
        EXPECT_TRUE(f.Psp().Pedidos().isEmpty());
    }
    // A bank without an API is refused with a text that points to the other way of charging, the
    // remittance file.
    TKvBoleto b;
    Configurar(b, cobItau);
    try {
        b.Enviar();
        ADD_FAILURE() << "um banco sem API enviou";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(),
                  QStringLiteral("Registro online não disponível para este banco: use a cobrança por remessa."));
    }
}

// Runs a registration and a write-off with a client certificate, so that each kind of secret
// passes through the code that logs, and then searches the log for them.
TEST_F(EnvioBoleto, OLogNaoGuardaSegredos)
{
    const CertificadosDeTeste& c = CertificadosDeTeste::Instancia();
    Gravar(Pasta() + QStringLiteral("cliente.pfx"), c.empresa.pfx);
    BancoFalso f(QStringLiteral("Inter"), true);
    f.Credenciais(ClientId, Segredo);
    f.ApontarTabela(Pasta());
    f.Roteirizar(f.Respostas(1));
    TKvBoleto b;
    Configurar(b, cobBancoInter, 1);
    b.Configuracoes.WebService.ArquivoPFX = Pasta() + QStringLiteral("cliente.pfx");
    b.Configuracoes.WebService.SenhaPFX = CertificadosDeTeste::Senha;
    b.Enviar();
    ASSERT_EQ(Status(b), QList<int>{200});
    // Moves the id from the return to the title, which the write-off needs; it must be done before
    // the next Enviar starts a new list of returns.
    AplicarIdDaCobranca(b, b.ListadeBoletos[0], IdDaCobrancaDoRetorno(b, 0));
    b.Configuracoes.WebService.Operacao = tpBaixa;
    b.Enviar();
    ASSERT_EQ(Status(b), QList<int>{200});

    const QString log = Log();
    // The requests must be in the log at all, or an empty file would pass the search for secrets
    // below.
    EXPECT_TRUE(log.contains(QStringLiteral("POST ") + f.Psp().url(QStringLiteral("/oauth/v2/token"))
                             + QStringLiteral(" -> 200")));
    EXPECT_TRUE(log.contains(QStringLiteral("/cobranca/v3/cobrancas/inter-id-1/cancelar -> 200")));
    QStringList segredos{QString::fromLatin1(Segredo), QString::fromLatin1(f.Psp().UltimoToken()),
                         QString::fromLatin1(CertificadosDeTeste::Senha)};
    // A few lines of the key, and of the PFX as Base64.
    const QList<QByteArray> chave = c.empresa.chavePem.split('\n');
    segredos << QString::fromLatin1(chave.value(1)) << QString::fromLatin1(c.empresa.pfx.toBase64().mid(40, 32));
    for (const QString& s : segredos) {
        // Any text contains the empty string, so an empty secret would make the next check fail
        // for the wrong reason.
        ASSERT_FALSE(s.isEmpty());
        EXPECT_FALSE(log.contains(s)) << s.toStdString();
    }
}

// Downloads the boleto's PDF by link and checks that the file appears on success only. A redirect
// is followed within https but not down to http, and a page that is not a PDF counts as an error.
TEST_F(EnvioBoleto, PdfDoBanco)
{
    BancoFalso f(QStringLiteral("Cora"));
    f.Psp().Uma("GET", "/pdf/lento.pdf", PspFalso::Modo(RespostaRoteirizada::Silenciar));
    TKvTemposPdf tempos;
    tempos.arquivoCA = Ca();
    // Keeps the wait on the silent link short.
    tempos.respostaMs = 800;
    const struct {
        QString url;
        QString erro; // empty: saved
    } casos[] = {
        {f.UrlDoPdf(1), {}},
        {f.UrlOutros(QStringLiteral("redir")), {}},
        {f.UrlOutros(QStringLiteral("redir-http")), QStringLiteral("O banco respondeu 302 (")},
        {f.UrlOutros(QStringLiteral("pagina.html")), QStringLiteral("O banco não devolveu um PDF no link do boleto.")},
        {f.UrlOutros(QStringLiteral("404")), QStringLiteral("O banco respondeu 404 (")},
        {f.Psp().url(QStringLiteral("/pdf/lento.pdf")), QStringLiteral("Erro: 10060")},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.url.toStdString());
        // A folder of its own for each case, which nobody creates beforehand, so the download has
        // to make it and no file of an earlier case can be mistaken for this one.
        const QString arquivo = Pasta() + QStringLiteral("Boleto/PDF/%1/boleto.pdf").arg(++n);
        QString erro;
        try {
            BaixarPdfDoBoleto(c.url, arquivo, tempos);
        } catch (const Exception& e) {
            erro = e.mensagem();
        }
        if (c.erro.isEmpty()) {
            EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
            EXPECT_EQ(Ler(arquivo), BancoFalso::Pdf());
        } else {
            EXPECT_TRUE(erro.startsWith(c.erro)) << erro.toStdString();
            // After an error no file may remain, not even a partial one, because its presence
            // would look like a finished download.
            EXPECT_FALSE(QFile::exists(arquivo));
        }
    }
    // The http redirect reached the fake only once: its Location was not followed.
    EXPECT_EQ(f.PedidosEm("GET", "/pdf/x.pdf").size(), 1);
}

} // namespace
