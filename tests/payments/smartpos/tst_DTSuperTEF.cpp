/*
 * Drives the TDTSuperTEF client against a local fake service and checks both directions: the
 * method, path, headers and JSON body it sends, and the values it reads from replies. The fixture
 * gives the client the server's address, a token and the test CA, without which the TLS connection
 * is refused. Tests then inspect the requests the server recorded, in order, or load a reply
 * before the call and inspect the result. The static helpers for paths, URL encoding and JSON
 * values are tested alone, with no service.
 */
#include "payments/smartpos/DTSuperTEF.h"

#include "ServicoDeTeste.h"
#include "base/Excecoes.h"

#include "EscutaLoopback.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::smartpos;
using kalvo::teste::ServicoDeTeste;

namespace {

// Server and client are built anew for each test, so the recorded requests start at index 0.
struct Cliente : ::testing::Test {
    ServicoDeTeste s;
    TDTSuperTEF c;
    void SetUp() override
    {
        c.BaseURL = s.servidor.url(QStringLiteral("/api/"));
        c.Token = QStringLiteral("tok-secreto");
        c.ArquivoCA = s.ca;
    }
    // Returns the top-level keys in the order Json iterates them. The expected lists are not
    // alphabetical (nome_empresa comes before contato), so comparing the vectors also checks the
    // order in which the fields were written.
    std::vector<std::string> Chaves(const QByteArray& corpo)
    {
        std::vector<std::string> k;
        const Json j = Json::parse(corpo.toStdString());
        for (auto it = j.begin(); it != j.end(); ++it)
            k.push_back(it.key());
        return k;
    }
};

const TDadosCliente kDados{1,
                           QStringLiteral("11222333000181"),
                           QStringLiteral("Mercearia São João"),
                           QStringLiteral("Ana"),
                           3,
                           QStringLiteral("E1"),
                           QStringLiteral("C1"),
                           QStringLiteral("B1")};
const std::vector<std::string> kChavesCliente{"ativo",      "cnpj_cpf",      "nome_empresa",   "contato",
                                              "limite_pos", "sitef_empresa", "sitef_cnpj_cpf", "sitef_banco"};
const std::vector<std::string> kChavesPOS{"cliente_chave", "status", "nome"};

} // namespace

TEST_F(Cliente, CadaOperacaoTemMetodoCaminhoECorpo)
{
    // The amount is given with a decimal comma, 1234,56, and must arrive as the JSON number
    // 1234.56.
    TNovoPagamento np{
        QStringLiteral("k1"), 7, QStringLiteral("2"), 3, 2, Currency::FromString("1234,56"), QStringLiteral("o1"),
        QStringLiteral("d")};
    // Each row pairs a call with the request it must produce. Row positions matter: the checks
    // after the loop pick requests 0, 4 and 9 by index, so a row inserted before them shifts those
    // numbers.
    struct Caso {
        std::function<void()> chamar;
        QByteArray metodo, caminho;
        std::vector<std::string> chaves; // empty: no body
    } casos[] = {
        {[&] { c.CriarCliente(kDados); }, "POST", "/api/clientes", kChavesCliente},
        {[&] { c.ListarClientes(); }, "GET", "/api/clientes", {}},
        {[&] { c.DetalharCliente(QStringLiteral("k1")); }, "GET", "/api/clientes/k1", {}},
        {[&] { c.AtualizarCliente(QStringLiteral("k1"), kDados); }, "PUT", "/api/clientes/k1", kChavesCliente},
        {[&] { c.CriarPOS(QStringLiteral("k1"), QStringLiteral("Caixa 1")); }, "POST", "/api/pos", kChavesPOS},
        {[&] { c.ListarPOS(QStringLiteral("k 1")); }, "GET", "/api/pos?cliente_chave=k%201", {}},
        {[&] { c.DetalharPOS(7); }, "GET", "/api/pos/7", {}},
        {[&] { c.AtualizarPOS(7, QStringLiteral("k1"), QStringLiteral("Caixa 1")); }, "PUT", "/api/pos/7", kChavesPOS},
        {[&] { c.ExcluirPOS(7, QStringLiteral("k1")); }, "DELETE", "/api/pos/7", {"cliente_chave"}},
        {[&] { c.CriarPagamento(np); },
         "POST",
         "/api/pagamentos",
         {"cliente_chave", "pos_id", "transaction_type", "installment_count", "installment_type", "amount", "order_id",
          "description"}},
        {[&] { c.ListarPagamentos({}); }, "GET", "/api/pagamentos?pos_id=&page=", {}},
        {[&] { c.DetalharPagamento(501); }, "GET", "/api/pagamentos/by-uniqueid/501", {}},
        {[&] { c.RejeitarPagamento(501); }, "PUT", "/api/pagamentos/cancelar/501", {}},
    };
    for (const Caso& k : casos) {
        k.chamar();
        const auto p = s.servidor.Pedidos().last();
        SCOPED_TRACE(k.caminho.toStdString());
        EXPECT_EQ(p.metodo, k.metodo);
        EXPECT_EQ(p.caminho, k.caminho);
        EXPECT_EQ(p.Cabecalho("Authorization"), "Bearer tok-secreto");
        if (k.chaves.empty()) {
            EXPECT_TRUE(p.corpo.isEmpty());
        } else {
            EXPECT_EQ(Chaves(p.corpo), k.chaves);
            EXPECT_EQ(p.Cabecalho("Content-Type"), "application/json");
        }
    }
    // Request 9 is CriarPagamento, the tenth row. The terminal goes out as a number, while the
    // transaction type stays text.
    const auto pag = Json::parse(s.servidor.Pedidos()[9].corpo.toStdString());
    EXPECT_EQ(pag["pos_id"], 7);
    EXPECT_EQ(pag["transaction_type"], "2");
    EXPECT_DOUBLE_EQ(pag["amount"].get<double>(), 1234.56);
    // Characters outside ASCII go escaped.
    EXPECT_TRUE(s.servidor.Pedidos()[0].corpo.contains("S\\u00e3o Jo\\u00e3o"));
    // Request 4 is CriarPOS, whose call passes no status: the client fills in 1 itself.
    EXPECT_EQ(Json::parse(s.servidor.Pedidos()[4].corpo.toStdString())["status"], 1);
}

TEST_F(Cliente, PagamentoSemTerminalLevaNulo)
{
    // Only the client key is set, so the terminal keeps its default and pos_id reads back as null,
    // not 0.
    TNovoPagamento np;
    np.ClienteChave = QStringLiteral("k1");
    c.CriarPagamento(np);
    EXPECT_TRUE(Json::parse(s.servidor.Pedidos().last().corpo.toStdString())["pos_id"].is_null());
}

TFiltroPagamentos Pagina(int p)
{
    TFiltroPagamentos f;
    f.Page = p;
    return f;
}

TEST(CaminhoListarPagamentos, ChavesNaOrdemEVaziasMantidas)
{
    // pos_id and page stay in the query even when unset, as in pos_id=&page=2, while the client
    // key, order and dates drop out when they have no value. The full case fixes the order of the
    // six keys.
    struct Caso {
        TFiltroPagamentos f;
        QString caminho;
    } casos[] = {
        {{}, QStringLiteral("pagamentos?pos_id=&page=")},
        {Pagina(2), QStringLiteral("pagamentos?pos_id=&page=2")},
        {{QStringLiteral("k1"), 3, QStringLiteral("Venda Cod. [12]"), 1, QDate(2025, 3, 1), QDate(2025, 3, 31)},
         QStringLiteral("pagamentos?cliente_chave=k1&pos_id=3&order_id=Venda%20Cod.%20%5B12%5D&page=1&data_inicial="
                        "2025-03-01&data_final=2025-03-31")},
    };
    for (const Caso& k : casos)
        EXPECT_EQ(TDTSuperTEF::CaminhoListarPagamentos(k.f), k.caminho);
}

TEST(CodificarURL, ReservadosInsegurosEUtf8)
{
    // Letters, digits and - . _ ~ pass unchanged. A space becomes %20, not a plus sign, and the
    // encoding works on UTF-8 bytes, so the single letter ã becomes two groups, %C3%A3.
    const std::pair<const char*, const char*> casos[] = {
        {"Venda Cod. [12]", "Venda%20Cod.%20%5B12%5D"},
        {" !#$%&'()*+,/:;=?@[]", "%20%21%23%24%25%26%27%28%29%2A%2B%2C%2F%3A%3B%3D%3F%40%5B%5D"},
        {"\"<>{}|\\^`", "%22%3C%3E%7B%7D%7C%5C%5E%60"},
        {"aZ09-._~", "aZ09-._~"},
        {"São", "S%C3%A3o"},
    };
    for (const auto& [de, para] : casos)
        EXPECT_EQ(TDTSuperTEF::CodificarURL(QString::fromUtf8(de)), QString::fromUtf8(para)) << de;
}

TEST(LeitoresDeResposta, ValoresComoOServicoOsManda)
{
    // LerLogico takes a JSON true or the text "true" in any letter case, but not the number 1.
    // LerInteiro takes 7 or the text "2"; the fraction 2.5, the text "x" and a missing key give 0
    // without an exception.
    const Json o = Json::parse(R"({"s1":"true","s2":1,"s3":true,"s4":"TrUe","i1":"2","i2":2.5,"i3":7,"i4":"x",
        "n":null,"a":12.34,"a2":"15.5","t":12})");
    EXPECT_TRUE(TDTSuperTEF::LerLogico(o, "s1"));
    EXPECT_FALSE(TDTSuperTEF::LerLogico(o, "s2"));
    EXPECT_TRUE(TDTSuperTEF::LerLogico(o, "s3"));
    EXPECT_TRUE(TDTSuperTEF::LerLogico(o, "s4"));
    EXPECT_FALSE(TDTSuperTEF::LerLogico(o, "n"));
    EXPECT_EQ(TDTSuperTEF::LerInteiro(o, "i1"), 2);
    EXPECT_EQ(TDTSuperTEF::LerInteiro(o, "i2"), 0);
    EXPECT_EQ(TDTSuperTEF::LerInteiro(o, "i3"), 7);
    EXPECT_EQ(TDTSuperTEF::LerInteiro(o, "i4"), 0);
    EXPECT_EQ(TDTSuperTEF::LerInteiro(o, "falta"), 0);
    EXPECT_EQ(TDTSuperTEF::LerReal(o, "a"), Currency::FromString("12,34"));
    EXPECT_EQ(TDTSuperTEF::LerReal(o, "a2"), Currency::FromString("15,5"));
    EXPECT_EQ(TDTSuperTEF::LerReal(o, "n"), Currency());
    // A number asked for as text is converted, and null gives an empty string.
    EXPECT_EQ(TDTSuperTEF::LerTexto(o, "t"), QStringLiteral("12"));
    EXPECT_EQ(TDTSuperTEF::LerTexto(o, "n"), QString());
}

TEST_F(Cliente, RespostasLidasSejaQualForOStatus)
{
    // The HTTP status 500 does not stop the reading: the fields are still filled, and the texts
    // "true" and "2" become a logical and an integer.
    s.Json(R"({"status":"true","ativo":"2","nome_empresa":"Loja","id":9})", 500);
    const TCliente cl = c.DetalharCliente(QStringLiteral("k1"));
    EXPECT_TRUE(cl.Status);
    EXPECT_EQ(cl.Ativo, 2);
    EXPECT_EQ(cl.NomeEmpresa, QStringLiteral("Loja"));
    EXPECT_EQ(cl.Id, 9);

    s.Json(R"({"payment_uniqueid":501,"payment_status":4,"payment_order":{"amount":12.34,"installment_count":3},
        "payment_data":{"nsu":"123","brand":"VISA"}})");
    const TPagamento p = c.DetalharPagamento(501);
    EXPECT_EQ(p.PaymentOrder.Amount, Currency::FromString("12,34"));
    EXPECT_EQ(p.PaymentOrder.InstallmentCount, 3);
    EXPECT_EQ(p.PaymentData.Brand, QStringLiteral("VISA"));

    s.Json(R"({"total":2,"last_page":1,"data":[{"id":1,"nome":"A"},{"id":2,"nome":"B"}]})");
    const TListaPOS l = c.ListarPOS(QStringLiteral("k1"));
    ASSERT_EQ(l.Data.size(), 2);
    EXPECT_EQ(l.Data[1].Nome, QStringLiteral("B"));
    EXPECT_EQ(l.Total, 2);
}

TEST_F(Cliente, RespostaQueNaoEObjetoDaVazio)
{
    // The first body is valid JSON but an array; the second does not parse. In both cases the JSON
    // form returns no value and the typed form returns default fields, without throwing.
    for (const QByteArray& corpo : {QByteArray("[1,2]"), QByteArray("<html>oops</html>")}) {
        s.Json(corpo);
        EXPECT_FALSE(c.DetalharClienteJSON(QStringLiteral("k1")).has_value());
        s.Json(corpo);
        const TCliente cl = c.DetalharCliente(QStringLiteral("k1"));
        EXPECT_EQ(cl.NomeEmpresa, QString());
        EXPECT_EQ(cl.Id, 0);
    }
}

TEST_F(Cliente, CadeiaDesconhecidaRecusada)
{
    c.ArquivoCA.clear(); // the system roots do not know the test CA
    EXPECT_THROW(c.DetalharCliente(QStringLiteral("k1")), Exception);
    // The refusal comes during the TLS handshake, before an HTTP request is sent, so nothing is
    // recorded.
    EXPECT_TRUE(s.servidor.Pedidos().isEmpty());
}

TEST(ClienteSemServico, ConexaoRecusadaLevanta)
{
    // A port that was free a moment ago: nothing listens there now.
    const int fd = kalvo::teste::EscutarNoLoopback();
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    // The port is read while the socket is still open, and getsockname gives it in network byte
    // order, hence ntohs.
    const int porta = ntohs(a.sin_port);
    ::close(fd);
    TDTSuperTEF c;
    c.BaseURL = QStringLiteral("https://localhost:%1/").arg(porta);
    EXPECT_THROW(c.ListarPOSJSON(QStringLiteral("k1")), Exception);
}
