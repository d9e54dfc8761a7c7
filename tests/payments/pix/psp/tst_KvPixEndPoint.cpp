/*
 * Drives the PIX endpoints of TKvPSP from the caller's side, mostly against a local fake provider,
 * and compares the request that arrived, the records that were filled or the error that was
 * raised. One table fixes the order of the listing parameters, another the method, path, query and
 * body of the operations, and a third the arguments refused before anything is sent. The later
 * tests keep one client through several calls, from charge to payment to refund. A call that goes
 * out empties its request record, so the tests fill it again before the next one.
 */
#include "payments/pix/psp/KvPixEndPoint.h"

#include "payments/pix/api/KvPIXSchemaLivre.h"
#include "payments/pix/api/KvPIXSchemasCob.h"
#include "payments/pix/api/KvPIXSchemasCobV.h"
#include "payments/pix/api/KvPIXSchemasDevolucao.h"
#include "payments/pix/api/KvPIXSchemasPaginacao.h"
#include "payments/pix/api/KvPIXSchemasPix.h"
#include "payments/pix/psp/KvPixEndPointsCobranca.h"
#include "payments/pix/psp/KvPixEndPointsRecorrencia.h"
#include "payments/pix/psp/KvPixEndPointsWebhook.h"

#include <gtest/gtest.h>

#include <functional>

#include "ChamadaDeTeste.h"
#include "TextoDaFalha.h"

using namespace kalvo;
using namespace kalvo::pix;
using kalvo::pix::teste::ChamadaDeTeste;
using kalvo::teste::PedidoRecebido;
using kalvo::teste::PspFalso;
using kalvo::teste::TextoDaFalha;

namespace {

// The expected query text keeps the clock time and adds a Z, so 18:30:15.250 goes out as
// 18:30:15.250Z with no shift between time zones. The 250 milliseconds show that the fraction is
// sent, and 08:00 shows that it is written as .000 when it is zero.
const QDateTime Inicio(QDate(2024, 5, 10), QTime(8, 0));
const QDateTime Fim(QDate(2024, 5, 11), QTime(18, 30, 15, 250));
// Already percent-encoded, with %3A for each colon, because it is compared with the raw query as
// it arrived. The listing test further down compares the pairs before encoding and so writes plain
// colons.
const QString Ini = QStringLiteral("inicio=2024-05-10T08%3A00%3A00.000Z&fim=2024-05-11T18%3A30%3A15.250Z");
// Exactly 32 characters, the length the identifier check demands. Cutting one off with left(31)
// gives the refused case.
const QString E2e = QStringLiteral("E1234567820260110100000000000001");
// 26 characters, the lower end of the 26 to 35 range that the charge test expects of a txid. No
// test creates a charge with it on an open shop, so it also serves as the unknown charge.
const QString TxId = QStringLiteral("KVTXID0123456789ABCDEFGHIJ");
const QString Cobranca = QStringLiteral(R"({"calendario":{"expiracao":3600},"valor":{"original":"10.00"}})");

// Returns what follows the first question mark, still encoded: "/cob/X?revisao=2" gives
// "revisao=2". A path without a question mark gives an empty array, which the tables write as an
// empty query.
QByteArray Consulta(const PedidoRecebido& p)
{
    const qsizetype q = p.caminho.indexOf('?');
    return q < 0 ? QByteArray() : p.caminho.mid(q + 1);
}

// Every record an operation sends, filled.
void PreencherCorpos(TKvPSP& psp)
{
    // The records filled with this need only count as filled, so one arbitrary field is enough.
    // The charge and refund records get real fields instead.
    const QString livre = QStringLiteral(R"({"x":1})");
    psp.epPix().DevolucaoSolicitada().SetAsJSON(QStringLiteral(R"({"valor":"5.00"})"));
    psp.epCob().CobSolicitada().SetAsJSON(Cobranca);
    psp.epCob().CobRevisada().SetAsJSON(Cobranca);
    psp.epCobV().CobVSolicitada().SetAsJSON(QStringLiteral(R"({"valor":{"original":"10.00"}})"));
    psp.epCobV().CobVRevisada().SetAsJSON(QStringLiteral(R"({"valor":{"original":"10.00"}})"));
    psp.epRec().RecorrenciaSolicitada().SetAsJSON(livre);
    psp.epRec().RecorrenciaRevisada().SetAsJSON(livre);
    psp.epSolicRec().SolicitacaoSolicitada().SetAsJSON(livre);
    psp.epSolicRec().SolicitacaoRevisada().SetAsJSON(livre);
    psp.epCobR().CobRSolicitada().SetAsJSON(livre);
    psp.epCobR().CobRRevisada().SetAsJSON(livre);
    psp.epWebhook().WebhookSolicitado().SetAsJSON(livre);
    psp.epWebhookRec().WebhookRecSolicitado().SetAsJSON(livre);
    psp.epWebhookCobR().WebhookCobRSolicitado().SetAsJSON(livre);
}

} // namespace

// ParametrosDeListagem builds the query of the listings, and the order of its pairs is part of
// what is checked. Joining them into one text makes a swapped, missing or extra pair fail the
// comparison.
TEST(ListagemPIX, ParesNaOrdemDaAPI)
{
    struct Caso {
        const char* nome;
        // Changes a listing that already holds the two dates, so each case sets just what differs
        // from the plain period.
        std::function<void(TKvListagemPIX&)> montar;
        const char* pares; // name=value joined by "&", not encoded
    };
    const Caso casos[] = {
        {"só as datas", [](TKvListagemPIX&) {}, "inicio=2024-05-10T08:00:00.000Z&fim=2024-05-11T18:30:15.250Z"},
        {"tudo, na ordem",
         [](TKvListagemPIX& l) {
             // An endpoint's own parameters come right after the dates and before the shared ones,
             // whatever order the fields are assigned in.
             l.Proprias = {{QStringLiteral("idRec"), QStringLiteral("R1")}};
             // The flag says that this listing takes a document at all. The punctuation is dropped
             // and the number of digits picks the name: 123.456.789-09 leaves 11 digits and goes
             // out as cpf=12345678909.
             l.ComCpfCnpj = true;
             l.CpfCnpj = QStringLiteral("123.456.789-09");
             l.ComConvenio = true;
             l.Convenio = QStringLiteral(" c1 ");
             // Naming the presence parameter is enough to have it sent. Its value was not set
             // here, so it goes out as false rather than being left out.
             l.NomePresenca = QStringLiteral("locationPresente");
             l.Status = QStringLiteral("ATIVA");
             l.PagAtual = 2;
             l.ItensPorPagina = 50;
         },
         "inicio=2024-05-10T08:00:00.000Z&fim=2024-05-11T18:30:15.250Z&idRec=R1&cpf=12345678909&convenio=c1"
         "&locationPresente=false&status=ATIVA&paginacao.paginaAtual=2&paginacao.itensPorPagina=50"},
        {"catorze dígitos vão como cnpj",
         [](TKvListagemPIX& l) {
             // 11.222.333/0001-81 leaves 14 digits, so the same field is now sent under the name
             // cnpj.
             l.ComCpfCnpj = true;
             l.CpfCnpj = QStringLiteral("11.222.333/0001-81");
         },
         "inicio=2024-05-10T08:00:00.000Z&fim=2024-05-11T18:30:15.250Z&cnpj=11222333000181"},
        {"convênio vazio e paginação negativa ficam fora",
         [](TKvListagemPIX& l) {
             // The value is trimmed before it is tested, so two blanks count as no convênio even
             // with the flag on. The page of -1 is dropped because by default paging values are
             // sent only when positive.
             l.ComConvenio = true;
             l.Convenio = QStringLiteral("  ");
             l.PagAtual = -1;
         },
         "inicio=2024-05-10T08:00:00.000Z&fim=2024-05-11T18:30:15.250Z"},
        {"webhooks: paginação quando não é zero",
         [](TKvListagemPIX& l) {
             // This switch changes the paging test from "positive" to "not zero". The -1 is
             // therefore sent, while the page number, never set here, stays out.
             l.PaginacaoNaoZero = true;
             l.ItensPorPagina = -1;
         },
         "inicio=2024-05-10T08:00:00.000Z&fim=2024-05-11T18:30:15.250Z&paginacao.itensPorPagina=-1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Made anew for each case, so that a flag set by one case cannot reach the next.
        TKvListagemPIX l;
        l.Inicio = Inicio;
        l.Fim = Fim;
        c.montar(l);
        QStringList pares;
        for (const auto& p : ParametrosDeListagem(l))
            pares << p.first + QLatin1Char('=') + p.second;
        EXPECT_EQ(pares.join(QLatin1Char('&')), QString::fromUtf8(c.pares));
    }

    // The right check digits for 123456789 are 09: the first sum is 210, remainder 1 by 11, which
    // gives 0; the second is 255, remainder 2, which gives 9. Ending in 00 therefore has the right
    // length but fails on the last digit, and the listing raises instead of sending it.
    TKvListagemPIX errado;
    errado.ComCpfCnpj = true;
    errado.CpfCnpj = QStringLiteral("123.456.789-00");
    EXPECT_EQ(TextoDaFalha([&] { ParametrosDeListagem(errado); }),
              QStringLiteral("CPF inválido: dígito verificador não confere."));
}

// One row per operation. A row fixes the exact request, so a change in a path, a parameter name or
// the parameter order shows up under the operation's name.
TEST(EndPointsPIX, MetodoCaminhoEConsultaDeCadaOperacao)
{
    struct Caso {
        const char* nome;
        std::function<void(TKvPSP&)> chamar;
        const char* metodo;
        QString caminho; // after the base address
        // Compared as it travelled, percent-encoded; empty means the operation must send no query.
        QString consulta;
    };
    // The at sign has to reach the path as %40, which proves that keys are encoded as a path
    // segment.
    const QString chave = QStringLiteral("k@x.com");
    // Optional arguments leave the query when they hold their neutral value: revision 0, an empty
    // document, stcNENHUM. A txid filter adds txIdPresente=true by itself. With no txid a creation
    // is a POST to the collection, and with one it is a PUT to that txid.
    const Caso casos[] = {
        {"ConsultarPix", [](TKvPSP& p) { p.epPix().ConsultarPix(E2e); }, "GET", "/pix/" + E2e, ""},
        {"ConsultarPixRecebidos",
         [](TKvPSP& p) { p.epPix().ConsultarPixRecebidos(Inicio, Fim, QStringLiteral("abc"), {}, 2, 50); }, "GET", "/pix",
         Ini + "&txid=abc&txIdPresente=true&paginacao.paginaAtual=2&paginacao.itensPorPagina=50"},
        {"SolicitarDevolucaoPix", [](TKvPSP& p) { p.epPix().SolicitarDevolucaoPix(E2e, QStringLiteral("D1")); }, "PUT",
         "/pix/" + E2e + "/devolucao/D1", ""},
        {"ConsultarDevolucaoPix", [](TKvPSP& p) { p.epPix().ConsultarDevolucaoPix(E2e, QStringLiteral("D1")); }, "GET",
         "/pix/" + E2e + "/devolucao/D1", ""},
        {"CriarCobrancaImediata sem txid", [](TKvPSP& p) { p.epCob().CriarCobrancaImediata(); }, "POST", "/cob", ""},
        {"CriarCobrancaImediata com txid", [](TKvPSP& p) { p.epCob().CriarCobrancaImediata(TxId); }, "PUT",
         "/cob/" + TxId, ""},
        {"RevisarCobrancaImediata", [](TKvPSP& p) { p.epCob().RevisarCobrancaImediata(TxId); }, "PATCH", "/cob/" + TxId, ""},
        {"ConsultarCobrancaImediata revisão 0", [](TKvPSP& p) { p.epCob().ConsultarCobrancaImediata(TxId, 0); }, "GET",
         "/cob/" + TxId, ""},
        {"ConsultarCobrancaImediata revisão 2", [](TKvPSP& p) { p.epCob().ConsultarCobrancaImediata(TxId, 2); }, "GET",
         "/cob/" + TxId, "revisao=2"},
        {"ConsultarCobrancas com CPF",
         [](TKvPSP& p) { p.epCob().ConsultarCobrancas(Inicio, Fim, QStringLiteral("123.456.789-09"), false, stcNENHUM); },
         "GET", "/cob", Ini + "&cpf=12345678909&locationPresente=false"},
        {"ConsultarCobrancas com CNPJ e status",
         [](TKvPSP& p) {
             // The document comes without punctuation here and is still recognised by its 14
             // digits. Together with the case above, this covers both values of the presence flag,
             // and a status both absent and present.
             p.epCob().ConsultarCobrancas(Inicio, Fim, QStringLiteral("11222333000181"), true, stcATIVA, 1, 10);
         },
         "GET", "/cob",
         Ini + "&cnpj=11222333000181&locationPresente=true&status=ATIVA&paginacao.paginaAtual=1&paginacao.itensPorPagina=10"},
        {"cobv CriarCobranca", [](TKvPSP& p) { p.epCobV().CriarCobranca(TxId); }, "PUT", "/cobv/" + TxId, ""},
        {"cobv RevisarCobranca", [](TKvPSP& p) { p.epCobV().RevisarCobranca(TxId); }, "PATCH", "/cobv/" + TxId, ""},
        {"cobv ConsultarCobranca", [](TKvPSP& p) { p.epCobV().ConsultarCobranca(TxId, 1); }, "GET", "/cobv/" + TxId,
         "revisao=1"},
        {"cobv ConsultarCobrancas",
         [](TKvPSP& p) { p.epCobV().ConsultarCobrancas(Inicio, Fim, {}, false, stcCONCLUIDA); }, "GET", "/cobv",
         Ini + "&locationPresente=false&status=CONCLUIDA"},
        {"CriarRecorrencia", [](TKvPSP& p) { p.epRec().CriarRecorrencia(); }, "POST", "/rec", ""},
        {"RevisarRecorrencia", [](TKvPSP& p) { p.epRec().RevisarRecorrencia(QStringLiteral("RR1")); }, "PATCH", "/rec/RR1", ""},
        {"ConsultarRecorrencia",
         [](TKvPSP& p) { p.epRec().ConsultarRecorrencia(QStringLiteral("RR1"), QStringLiteral("tx")); }, "GET", "/rec/RR1",
         "txid=tx"},
        {"ConsultarRecorrencias com convênio",
         [](TKvPSP& p) {
             // The convênio is the last argument but goes out before locationPresente, since the
             // listing order decides and not the order of the arguments.
             p.epRec().ConsultarRecorrencias(Inicio, Fim, {}, true, strAPROVADA, QStringLiteral("conv1"));
         },
         "GET", "/rec", Ini + "&convenio=conv1&locationPresente=true&status=APROVADA"},
        {"CriarSolicitacaoConfirmacao", [](TKvPSP& p) { p.epSolicRec().CriarSolicitacaoConfirmacao(); }, "POST",
         "/solicrec", ""},
        {"RevisarSolicitacao", [](TKvPSP& p) { p.epSolicRec().RevisarSolicitacao(QStringLiteral("SC1")); }, "PATCH",
         "/solicrec/SC1", ""},
        {"ConsultarSolicitacao", [](TKvPSP& p) { p.epSolicRec().ConsultarSolicitacao(QStringLiteral("SC1")); }, "GET",
         "/solicrec/SC1", ""},
        {"CriarLocation", [](TKvPSP& p) { p.epLocRec().CriarLocation(); }, "POST", "/locrec", ""},
        {"DesvincularLocation", [](TKvPSP& p) { p.epLocRec().DesvincularLocation(7); }, "DELETE", "/locrec/7/idRec", ""},
        {"ConsultarLocation", [](TKvPSP& p) { p.epLocRec().ConsultarLocation(7); }, "GET", "/locrec/7", ""},
        {"ConsultarLocations", [](TKvPSP& p) { p.epLocRec().ConsultarLocations(Inicio, Fim, false); }, "GET", "/locrec",
         Ini + "&idRecPresente=false"},
        {"cobr CriarCobranca sem txid", [](TKvPSP& p) { p.epCobR().CriarCobranca(); }, "POST", "/cobr", ""},
        {"cobr CriarCobranca com txid", [](TKvPSP& p) { p.epCobR().CriarCobranca(TxId); }, "PUT", "/cobr/" + TxId, ""},
        {"cobr RevisarCobranca", [](TKvPSP& p) { p.epCobR().RevisarCobranca(TxId); }, "PATCH", "/cobr/" + TxId, ""},
        {"cobr ConsultarCobranca", [](TKvPSP& p) { p.epCobR().ConsultarCobranca(TxId); }, "GET", "/cobr/" + TxId, ""},
        {"SolicitarRetentativa", [](TKvPSP& p) { p.epCobR().SolicitarRetentativa(TxId, QDate(2024, 5, 20)); }, "POST",
         "/cobr/" + TxId + "/retentativa/2024-05-20", ""},
        {"cobr ConsultarCobrancas",
         [](TKvPSP& p) {
             // The recurrence id takes the place of an endpoint's own parameter, straight after
             // the dates. This listing has no presence flag, so none may appear.
             p.epCobR().ConsultarCobrancas(Inicio, Fim, QStringLiteral("RR1"), {}, srcATIVA, QStringLiteral("c"));
         },
         "GET", "/cobr", Ini + "&idRec=RR1&convenio=c&status=ATIVA"},
        {"ConfigurarWebhook", [&](TKvPSP& p) { p.epWebhook().ConfigurarWebhook(chave); }, "PUT", "/webhook/k%40x.com", ""},
        {"ConsultarWebhook", [&](TKvPSP& p) { p.epWebhook().ConsultarWebhook(chave); }, "GET", "/webhook/k%40x.com", ""},
        {"CancelarWebhook", [&](TKvPSP& p) { p.epWebhook().CancelarWebhook(chave); }, "DELETE", "/webhook/k%40x.com", ""},
        {"ConsultarWebhooks", [](TKvPSP& p) { p.epWebhook().ConsultarWebhooks(Inicio, Fim, 0, 20); }, "GET", "/webhook",
         Ini + "&paginacao.itensPorPagina=20"},
        {"ConfigurarWebhookRec", [](TKvPSP& p) { p.epWebhookRec().ConfigurarWebhookRec(); }, "PUT",
         "/webhookrec/loja%40example.com", ""},
        {"ConsultarWebhookRec", [](TKvPSP& p) { p.epWebhookRec().ConsultarWebhookRec(); }, "GET", "/webhookrec", ""},
        {"CancelarWebhookRec", [](TKvPSP& p) { p.epWebhookRec().CancelarWebhookRec(); }, "DELETE", "/webhookrec", ""},
        {"ConfigurarWebhookCobR", [](TKvPSP& p) { p.epWebhookCobR().ConfigurarWebhookCobR(); }, "PUT",
         "/webhookcobr/loja%40example.com", ""},
        {"ConsultarWebhookCobR", [](TKvPSP& p) { p.epWebhookCobR().ConsultarWebhookCobR(); }, "GET",
         "/webhookcobr/loja%40example.com", ""},
        {"CancelarWebhookCobR", [](TKvPSP& p) { p.epWebhookCobR().CancelarWebhookCobR(); }, "DELETE",
         "/webhookcobr/loja%40example.com", ""},
    };
    ChamadaDeTeste t;
    // The key for the operations that take none as an argument. For webhookrec just the PUT puts
    // it in the path, while the GET and DELETE use the bare address; webhookcobr carries it in all
    // three.
    t.cliente.SetChavePIX(QStringLiteral("loja@example.com"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Filled before every case because the previous call emptied the record it sent. Without
        // this a later operation on the same record would be refused as not filled and no request
        // would arrive.
        PreencherCorpos(t.cliente);
        // The client and the fake are shared by the whole table, so the requests pile up and a
        // case is judged by how many it added.
        const int antes = int(t.Chamadas().size());
        c.chamar(t.cliente); // the fake knows none of these: each answers 404
        const auto chamadas = t.Chamadas();
        // Exactly one request per operation, with no repeat after the 404. It is an assertion
        // because last() needs an element; a failure ends the whole test, and the remaining rows
        // do not run.
        ASSERT_EQ(chamadas.size(), antes + 1);
        const PedidoRecebido& p = chamadas.last();
        EXPECT_EQ(p.metodo, QByteArray(c.metodo));
        EXPECT_EQ(QString::fromUtf8(PspFalso::CaminhoSemConsulta(p)), QStringLiteral("/sandbox") + c.caminho);
        EXPECT_EQ(QString::fromUtf8(Consulta(p)), c.consulta);
        // Comparing with a QByteArray compares the text, where two char pointers would compare
        // addresses. PUT and PATCH always carry JSON here. Among the POSTs, the retry of a charge
        // and the creation of a location have no body and must arrive with none.
        if (c.metodo == QByteArrayLiteral("PUT") || c.metodo == QByteArrayLiteral("PATCH")
            || (c.metodo == QByteArrayLiteral("POST") && !p.caminho.contains("retentativa")
                && !p.caminho.endsWith("/locrec"))) {
            EXPECT_EQ(p.Cabecalho("Content-Type"), QByteArray("application/json"));
            EXPECT_FALSE(p.corpo.isEmpty());
        } else {
            EXPECT_TRUE(p.corpo.isEmpty());
        }
    }
}

// Bad arguments must raise with the exact message and leave the network untouched.
TEST(EndPointsPIX, ArgumentosRecusadosAntesDeQualquerPedido)
{
    struct Caso {
        const char* nome;
        std::function<void(TKvPSP&)> chamar;
        const char* mensagem;
    };
    // The order of the checks shows in the messages. Two blanks are reported as missing and not as
    // a wrong length. The empty txid is reported although CobRevisada is empty as well, so
    // identifiers are checked before the record.
    const Caso casos[] = {
        {"e2eid de 31", [](TKvPSP& p) { p.epPix().ConsultarPix(E2e.left(31)); },
         "EndToEndIdentification deve ser 32 caracteres alfanuméricos"},
        {"e2eid vazio", [](TKvPSP& p) { p.epPix().ConsultarPix(QStringLiteral("  ")); },
         "Parâmetros e2eid inválido ou não informado"},
        {"idDevolucao vazio", [](TKvPSP& p) { p.epPix().ConsultarDevolucaoPix(E2e, {}); },
         "Parâmetros idDevolucao inválido ou não informado"},
        {"DevolucaoSolicitada vazia", [](TKvPSP& p) { p.epPix().SolicitarDevolucaoPix(E2e, QStringLiteral("D1")); },
         "Objeto DevolucaoSolicitada não preenchido"},
        {"CobSolicitada vazia", [](TKvPSP& p) { p.epCob().CriarCobrancaImediata(); }, "Objeto CobSolicitada não preenchido"},
        {"txid vazio antes do objeto", [](TKvPSP& p) { p.epCob().RevisarCobrancaImediata({}); },
         "Parâmetros txid inválido ou não informado"},
        {"CobVSolicitada vazia", [](TKvPSP& p) { p.epCobV().CriarCobranca(TxId); }, "Objeto CobVSolicitada não preenchido"},
        {"CPF errado", [](TKvPSP& p) { p.epCob().ConsultarCobrancas(Inicio, Fim, QStringLiteral("123.456.789-00")); },
         "CPF inválido: dígito verificador não confere."},
        {"data da retentativa", [](TKvPSP& p) { p.epCobR().SolicitarRetentativa(TxId, QDate()); },
         "Parâmetros DataLiquidacao inválido ou não informado"},
        {"Id 0", [](TKvPSP& p) { p.epLocRec().ConsultarLocation(0); }, "Parâmetros Id inválido ou não informado"},
        {"idRec vazio", [](TKvPSP& p) { p.epRec().ConsultarRecorrencia({}); }, "Parâmetros idRec inválido ou não informado"},
        {"RecorrenciaSolicitada nunca lida", [](TKvPSP& p) { p.epRec().CriarRecorrencia(); },
         "Objeto RecorrenciaSolicitada não preenchido"},
        {"chave do webhook", [](TKvPSP& p) { p.epWebhook().CancelarWebhook({}); },
         "Parâmetros Chave inválido ou não informado"},
        {"webhookcobr sem ChavePIX", [](TKvPSP& p) { p.epWebhookCobR().ConsultarWebhookCobR(); }, "Chave Pix não informada"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new client for each case, so its records are empty, which the "não preenchido" cases
        // depend on, and it has no ChavePIX, which the last case depends on.
        ChamadaDeTeste t;
        EXPECT_EQ(TextoDaFalha([&] { c.chamar(t.cliente); }), QString::fromUtf8(c.mensagem));
        // Looks at everything the fake received, token requests included: the arguments are
        // checked before the client even authenticates.
        EXPECT_TRUE(t.psp.Pedidos().isEmpty());
        // The error is also logged, with its class name in front of the message the caller sees.
        EXPECT_TRUE(t.log.contains(QStringLiteral("EKvPixException: ") + QString::fromUtf8(c.mensagem)));
    }

    // Without the central bank's rules the identifier checks are the PSP's.
    ChamadaDeTeste t;
    t.cliente.DefinirIsBacen(false);
    // False here is the fake's 404 coming back, not a refusal; a refusal would raise and end the
    // test.
    EXPECT_FALSE(t.cliente.epPix().ConsultarPix(E2e.left(31)));
    EXPECT_FALSE(t.cliente.epPix().ConsultarDevolucaoPix(E2e, {}));
    // Both calls reached the provider, one with a 31-character id and one with an empty refund id.
    EXPECT_EQ(t.Chamadas().size(), 2);
}

// A refused call must cost the caller nothing: the records, request and answer alike, survive so
// that the argument can be corrected and the call repeated.
TEST(EndPointsPIX, FalhaDeArgumentoNaoLimpaOsRegistros)
{
    ChamadaDeTeste t;
    TKvPixEndPointPix& ep = t.cliente.epPix();
    ep.Pix().SetAsJSON(QStringLiteral(R"({"endToEndId":"E1234567820260110100000000000001","valor":"1.00"})"));
    ep.DevolucaoSolicitada().SetAsJSON(QStringLiteral(R"({"valor":"5.00"})"));
    // Kept as text, since the records themselves are what the failed call might change.
    const QString pix = ep.Pix().AsJSON(), devolucao = ep.DevolucaoSolicitada().AsJSON();
    // The empty e2eid raises. A non-empty text proves that it did, otherwise the two comparisons
    // below would say nothing about a failed call.
    EXPECT_FALSE(TextoDaFalha([&] { ep.SolicitarDevolucaoPix({}, QStringLiteral("D1")); }).isEmpty());
    EXPECT_EQ(ep.Pix().AsJSON(), pix);
    EXPECT_EQ(ep.DevolucaoSolicitada().AsJSON(), devolucao);

    // A call that goes out clears them, the request too.
    EXPECT_FALSE(ep.SolicitarDevolucaoPix(E2e, QStringLiteral("D1")));
    EXPECT_TRUE(ep.Pix().IsEmpty());
    EXPECT_TRUE(ep.DevolucaoSolicitada().IsEmpty());
    // The problem is filled in after the clearing, so the reason for the failure is still there
    // when the call returns false.
    EXPECT_EQ(ep.Problema().status, 404);
}

// An answer with a success status and an unreadable body is neither true nor a quiet false: the
// reader's own error reaches the caller.
TEST(EndPointsPIX, RespostaIlegivelLevantaOErroDoLeitor)
{
    ChamadaDeTeste t;
    t.psp.Rota("PUT", "/sandbox/cob/" + TxId.toUtf8(), PspFalso::Json(201, "isto não é json"));
    t.cliente.epCob().CobSolicitada().SetAsJSON(Cobranca);
    TKvPIXCobGerada leitor;
    // The expected message is taken from the same kind of record reading the same text, so the
    // test does not depend on the reader's wording.
    const QString esperado = TextoDaFalha([&] { leitor.SetAsJSON(QStringLiteral("isto não é json")); });
    // Without this, a reader that raised nothing would make both texts empty and the comparison
    // below would pass.
    ASSERT_FALSE(esperado.isEmpty());
    EXPECT_EQ(TextoDaFalha([&] { t.cliente.epCob().CriarCobrancaImediata(TxId); }), esperado);
}

// Success depends on the exact status. A 200 counts as a failure and shows in Problema() with
// status 200, although it is no HTTP error.
TEST(EndPointsPIX, CancelarWebhookSoCom204)
{
    ChamadaDeTeste t;
    t.psp.Uma("DELETE", "/sandbox/webhook/k", PspFalso::Json(200, "{}"));
    EXPECT_FALSE(t.cliente.epWebhook().CancelarWebhook(QStringLiteral("k")));
    EXPECT_EQ(t.cliente.epWebhook().Problema().status, 200);
    t.psp.Uma("DELETE", "/sandbox/webhook/k", PspFalso::Json(204, {}));
    EXPECT_TRUE(t.cliente.epWebhook().CancelarWebhook(QStringLiteral("k")));
}

// One charge followed through its life on a single client, so that each step also shows that the
// records of the step before do not leak into it.
TEST(EndPointsPIX, CobrancaDaCriacaoAoPagamento)
{
    ChamadaDeTeste t;
    // Takes the fake's copy-and-paste code as it comes; the test itself only looks for the
    // location inside it.
    t.cd.ValidarCopiaECola = false;
    kalvo::teste::LojaPix loja;
    // The first two queries answer ATIVA and the third finds the charge paid, which is why the
    // loop below runs twice.
    loja.consultasAtePagar = 2;
    t.psp.AbrirLoja(loja);
    TKvPixEndPointCob& cob = t.cliente.epCob();
    cob.CobSolicitada().SetAsJSON(Cobranca);
    ASSERT_TRUE(cob.CriarCobrancaImediata());
    // The request record is emptied after a success too, not just after the 404 of the earlier
    // test.
    EXPECT_TRUE(cob.CobSolicitada().IsEmpty());
    // Created without a txid, so the identifier is read from the answer and has to match the one
    // the fake recorded.
    const QString txid = cob.CobGerada().txId();
    EXPECT_EQ(txid, t.psp.UltimoTxId());
    EXPECT_GE(txid.size(), 26);
    EXPECT_LE(txid.size(), 35);
    EXPECT_EQ(cob.CobGerada().status, stcATIVA);
    EXPECT_TRUE(cob.CobGerada().pixCopiaECola.contains(cob.CobGerada().location));

    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(cob.ConsultarCobrancaImediata(txid));
        EXPECT_EQ(cob.CobCompleta().status, stcATIVA);
    }
    ASSERT_TRUE(cob.ConsultarCobrancaImediata(txid));
    EXPECT_EQ(cob.CobCompleta().status, stcCONCLUIDA);
    // Asserted, because Items(0) on the next line needs a payment to exist.
    ASSERT_EQ(cob.CobCompleta().pix().Count(), 1);
    EXPECT_EQ(cob.CobCompleta().pix().Items(0)->endToEndId(), t.psp.E2eDaCobranca(txid));

    ASSERT_TRUE(t.cliente.epPix().ConsultarPixRecebidos(Inicio, Fim));
    EXPECT_EQ(t.cliente.epPix().PixConsultados().pix().Count(), 1);
    ASSERT_TRUE(cob.ConsultarCobrancas(Inicio, Fim));
    EXPECT_EQ(cob.CobsConsultadas().cobs().Count(), 1);

    // A revision, and the PSP removing the charge.
    cob.CobRevisada().SetAsJSON(QStringLiteral(R"({"solicitacaoPagador":"revista"})"));
    ASSERT_TRUE(cob.RevisarCobrancaImediata(txid));
    // A revision answers into CobGerada, as a creation does, while queries fill CobCompleta. The
    // single PATCH takes the revision number to 1.
    EXPECT_EQ(cob.CobGerada().revisao(), 1);
    t.psp.RemoverCobranca(txid);
    // A charge removed by the provider can still be queried: the call succeeds and the removal
    // shows only in the status.
    ASSERT_TRUE(cob.ConsultarCobrancaImediata(txid));
    EXPECT_EQ(cob.CobCompleta().status, stcREMOVIDA_PELO_PSP);

    // An unknown charge: false with the problem, and the authentication kept.
    EXPECT_FALSE(cob.ConsultarCobrancaImediata(TxId));
    EXPECT_EQ(cob.Problema().status, 404);
    // A 404 is an answer about the charge and must not throw the login away.
    EXPECT_TRUE(t.cliente.Autenticado());
}

// Runs the same refund once for each status the provider may give, to tie the text on the wire to
// the enum value.
TEST(EndPointsPIX, Devolucao)
{
    struct Caso {
        const char* status;
        TKvPIXStatusDevolucao esperado;
    };
    const Caso casos[] = {
        {"EM_PROCESSAMENTO", stdEM_PROCESSAMENTO},
        {"DEVOLVIDO", stdDEVOLVIDO},
        {"NAO_REALIZADO", stdNAO_REALIZADO},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.status);
        ChamadaDeTeste t;
        t.cd.ValidarCopiaECola = false;
        kalvo::teste::LojaPix loja;
        loja.statusDevolucao = c.status;
        t.psp.AbrirLoja(loja);
        TKvPixEndPointPix& pix = t.cliente.epPix();
        t.cliente.epCob().CobSolicitada().SetAsJSON(Cobranca);
        ASSERT_TRUE(t.cliente.epCob().CriarCobrancaImediata());
        // Pays at once, without the queries the previous test needed. The refund path takes the
        // payment's e2eid, which is read from the fake just after.
        t.psp.PagarCobranca(t.psp.UltimoTxId());
        const QString e2e = t.psp.E2eDaCobranca(t.psp.UltimoTxId());

        pix.DevolucaoSolicitada().SetAsJSON(QStringLiteral(R"({"valor":"5.00","natureza":"ORIGINAL"})"));
        ASSERT_TRUE(pix.SolicitarDevolucaoPix(e2e, QStringLiteral("D1")));
        // Copied, so that it outlives the list it is taken from.
        const PedidoRecebido p = t.Chamadas().last();
        EXPECT_EQ(p.metodo, QByteArray("PUT"));
        EXPECT_EQ(p.caminho, "/sandbox/pix/" + e2e.toUtf8() + "/devolucao/D1");
        // The record writes its fields in its own order: valor was read first, yet natureza goes
        // out first.
        EXPECT_EQ(p.corpo, QByteArray(R"({"natureza":"ORIGINAL","valor":"5.00"})"));
        EXPECT_EQ(pix.Devolucao().status, c.esperado);
        EXPECT_EQ(pix.Devolucao().id(), QStringLiteral("D1"));
        // Kept to tell a repeated refund from a new one, as the calls below overwrite the record.
        const QString rtrId = pix.Devolucao().rtrId;

        // The same id again is the same refund.
        pix.DevolucaoSolicitada().SetAsJSON(QStringLiteral(R"({"valor":"5.00","natureza":"ORIGINAL"})"));
        // The request was emptied by the first call and had to be filled again. Repeating a refund
        // id must give back the same rtrId, so a retry does not refund twice.
        ASSERT_TRUE(pix.SolicitarDevolucaoPix(e2e, QStringLiteral("D1")));
        EXPECT_EQ(pix.Devolucao().rtrId, rtrId);
        ASSERT_TRUE(pix.ConsultarDevolucaoPix(e2e, QStringLiteral("D1")));
        EXPECT_EQ(pix.Devolucao().rtrId, rtrId);
    }
}

TEST(EndPointsPIX, DonoDoEndPoint)
{
    // The two classes differ on a null owner: the charge endpoint raises in its constructor, and
    // the webhook one can be built without an owner.
    EXPECT_EQ(TextoDaFalha([] { TKvPixEndPointCob semDono(nullptr); }), QStringLiteral("Componente KvPSP não atribuido"));
    EXPECT_TRUE(TextoDaFalha([] { TKvPixEndPointWebhook semDono(nullptr); }).isEmpty());

    // The records of a charge take the PSP's rules as they were when the endpoint was made.
    ChamadaDeTeste t;
    // Switched before this client's first use of epCob(), so that the charge records are built
    // under the changed rule.
    t.cliente.DefinirIsBacen(false);
    EXPECT_FALSE(t.cliente.epCob().CobGerada().IsBacen());
    EXPECT_EQ(t.cliente.epCob().EndPoint(), QStringLiteral("/cob"));
}
