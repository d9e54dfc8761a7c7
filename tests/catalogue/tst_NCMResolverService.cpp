/*
 * Runs the NCM lookup against a scripted local TLS server, so that requests, parsing, caching and
 * error texts are checked without the real service. One lookup is a POST that returns an event id,
 * then a GET on a path ending in that id, whose event stream carries the answer. The fixture
 * writes the server address and the CA file to Instalacao.ini, and a test scripts the responses
 * before it calls ResolverDetalhado. One service object lives through each test and keeps its
 * cache, so the descriptions change wherever a new request is wanted.
 */
#include "catalogue/rules/uKvNCMs.h"
#include "catalogue/rules/uNCMResolverService.h"
#include "base/Excecoes.h"
#include "log/uLogOperacao.h"

#include <QFile>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "CertificadosDeTeste.h"
#include "PastaDoProgramaDeTeste.h"
#include "ServidorTls.h"

using namespace kalvo;
using teste::RespostaRoteirizada;
using teste::ServidorTls;

namespace {

const QByteArray kChamada = "/gradio_api/call/PredictNCM";
// The last segment must equal the event_id in the default body of Chamada, because the client
// builds this path from that answer.
const QByteArray kEvento = "/gradio_api/call/PredictNCM/ev-1";

// Builds one complete server-sent event, which the blank line at the end closes. Its data is a
// JSON array with the label and its candidates first and the description second. Both confiancas
// and descricao are inserted as raw JSON, so a description must bring its own quotes.
QByteArray Completo(const char* label, const char* confiancas, const char* descricao = "\"Canetas esferográficas\"")
{
    return QByteArray("event: complete\ndata: [{\"label\": \"") + label + "\", \"confidences\": " + confiancas + "}, "
         + descricao + "]\n\n";
}

RespostaRoteirizada Fluxo(const QByteArray& corpo)
{
    RespostaRoteirizada r;
    r.corpo = corpo;
    r.cabecalhos = {"Content-Type: text/event-stream"};
    return r;
}

RespostaRoteirizada Chamada(const QByteArray& corpo = "{\"event_id\": \"ev-1\"}")
{
    RespostaRoteirizada r;
    r.corpo = corpo;
    r.cabecalhos = {"Content-Type: application/json"};
    return r;
}

class ServicoNCM : public teste::PastaDoProgramaDeTeste {
protected:
    void SetUp() override
    {
        PastaDoProgramaDeTeste::SetUp();
        const auto& certs = CertificadosDeTeste::Instancia();
        servidor = std::make_unique<ServidorTls>(certs.servidor.certPem, certs.servidor.chavePem);
        Gravar(Pasta() + QStringLiteral("ca.pem"), certs.caPem);
        Configurar(servidor->url(QString()));
        servico.TempoLimiteConexaoMs = 3000;
        // Short enough to keep the silent cases quick. The delays in CadaFalhaComSeuTexto are
        // chosen to exceed it, so raising this value means raising them too.
        servico.TempoLimiteRespostaMs = 800;
    }

    void Configurar(const QString& endereco)
    {
        QByteArray ini = "[Fiscal]\nArquivoCA=" + (Pasta() + QStringLiteral("ca.pem")).toUtf8() + "\n";
        // An empty address leaves out the whole [Ncm] section, which is how a test gets an
        // installation without the service configured.
        if (!endereco.isEmpty())
            ini += "[Ncm]\nEndereco=" + endereco.toUtf8() + "\n";
        Gravar(Pasta() + QStringLiteral("Instalacao.ini"), ini);
    }

    void Roteiro(const RespostaRoteirizada& fluxo, const RespostaRoteirizada& chamada = Chamada())
    {
        servidor->Roteirizar(kChamada, chamada);
        servidor->Roteirizar(kEvento, fluxo);
    }

    int Chamadas() const
    {
        int n = 0;
        // Adds 1 for each POST. Since a lookup that is not answered by the cache starts with one
        // POST, this counts the lookups that went out, without their GETs.
        for (const auto& p : servidor->Pedidos())
            n += p.metodo == "POST";
        return n;
    }

    QByteArray Log() const { return Ler(ArquivoDoLog(QStringLiteral("Produtos"))); }

    std::unique_ptr<ServidorTls> servidor;
    TNCMResolverService servico;
};

TEST_F(ServicoNCM, ChamadaEFluxoComoOServicoEspera)
{
    RespostaRoteirizada fluxo = Fluxo({});
    fluxo.modo = RespostaRoteirizada::EmPedacos;
    // The completion arrives in a later piece than the "generating" event, so the client has to
    // pass over other events and keep reading.
    fluxo.pedacos = {"event: generating\ndata: null\n\n",
                     Completo("96081000", "[{\"label\": \"96081000\", \"confidence\": 0.83}, {\"label\": \"\", "
                                          "\"confidence\": 0.1}, {\"label\": \"96082000\", \"confidence\": 0.07}]")};
    fluxo.intervaloMs = 50;
    Roteiro(fluxo);
    // Trimmed, this is 26 characters plus 120 times x, 146 in all. The request must carry the
    // first 120 of them, that is the 26 and 94 x, so the trimming comes before the cut.
    const QString descricao = QStringLiteral("  caneta esferográfica azul ") + QString(120, QLatin1Char('x'));
    const TNCMResultado r = servico.ResolverDetalhado(descricao);
    ASSERT_TRUE(r.Sucesso) << r.Erro.toStdString();
    EXPECT_EQ(r.NCM, QStringLiteral("96081000"));
    EXPECT_DOUBLE_EQ(r.Confianca, 0.83);
    EXPECT_EQ(r.DescricaoNCM, QStringLiteral("Canetas esferográficas"));
    ASSERT_EQ(r.Sugestoes.size(), 2); // the blank label is dropped
    EXPECT_EQ(r.Sugestoes[1].NCM, QStringLiteral("96082000"));
    EXPECT_EQ(r.Decisao(), ndAceitar);
    EXPECT_TRUE(r.Erro.isEmpty());

    const auto pedidos = servidor->Pedidos();
    ASSERT_EQ(pedidos.size(), 2);
    const auto& post = pedidos[0];
    EXPECT_EQ(post.metodo, "POST");
    EXPECT_EQ(post.caminho, kChamada);
    EXPECT_EQ(post.Cabecalho("Content-Type"), "application/json");
    EXPECT_EQ(post.Cabecalho("Accept"), "application/json");
    EXPECT_EQ(post.Cabecalho("User-Agent"), "NCM-API-Request");
    const auto corpo = nlohmann::ordered_json::parse(post.corpo.toStdString());
    ASSERT_TRUE(corpo.is_object());
    // The body holds the "data" key and nothing else, with the description as the only element of
    // its array.
    ASSERT_EQ(corpo.size(), 1u);
    EXPECT_EQ(QString::fromStdString(corpo["data"][0].get<std::string>()), descricao.trimmed().left(120));
    EXPECT_EQ(corpo["data"].size(), 1u);
    const auto& get = pedidos[1];
    EXPECT_EQ(get.metodo, "GET");
    EXPECT_EQ(get.caminho, kEvento);
    EXPECT_EQ(get.Cabecalho("Accept"), "text/event-stream");
    EXPECT_TRUE(Log().contains("Consulta de NCM pela descricao (fim)")) << Log().toStdString();
    EXPECT_TRUE(Log().contains(" -> 96081000 (83%)")) << Log().toStdString();
}

TEST(ResultadoNCM, DecisaoPercentualEResumo)
{
    // From 0.70 a result is accepted, from 0.40 suggested, below that discarded. The decision uses
    // the raw confidence, not the rounded percentage: 0.3999 shows as 40% and is still discarded.
    // Halves round to the even number, so 12.5 gives 12 and 37.5 gives 38. A code checked and
    // found out of force drops from accept to suggest even at 0.95, while an unchecked one is
    // judged by confidence alone.
    struct {
        const char* nome;
        bool sucesso;
        const char* ncm;
        double confianca;
        bool conferida, vigente;
        TNCMDecisao decisao;
        int perc;
        const char* resumo;
    } const casos[] = {
        {"0,70 aceita", true, "96081000", 0.70, false, false, ndAceitar, 70, "96081000 (70%)"},
        {"0,40 sugere", true, "96081000", 0.40, false, false, ndSugerir, 40, "96081000 (40%)"},
        {"0,3999 descarta", true, "96081000", 0.3999, false, false, ndDescartar, 40, "96081000 (40%)"},
        {"meio vai ao par de baixo", true, "96081000", 0.125, false, false, ndDescartar, 12, "96081000 (12%)"},
        {"meio vai ao par de cima", true, "96081000", 0.375, false, false, ndDescartar, 38, "96081000 (38%)"},
        {"fora da nomenclatura", true, "96081000", 0.95, true, false, ndSugerir, 95,
         "96081000 (95%) [fora da nomenclatura vigente]"},
        {"vigente conferido", true, "96081000", 0.95, true, true, ndAceitar, 95, "96081000 (95%)"},
        {"sem sucesso", false, "96081000", 0.95, false, false, ndDescartar, 95, "sem resultado"},
        {"código em branco", true, "  ", 0.95, false, false, ndDescartar, 95, "   (95%)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TNCMResultado r;
        r.Sucesso = c.sucesso;
        r.NCM = QLatin1String(c.ncm);
        r.Confianca = c.confianca;
        r.VigenciaConferida = c.conferida;
        r.Vigente = c.vigente;
        EXPECT_EQ(r.Decisao(), c.decisao);
        EXPECT_EQ(r.ConfiancaPerc(), c.perc);
        EXPECT_EQ(r.Resumo(), QLatin1String(c.resumo));
    }
    // Digits in a length of 8, 12, 13 or 14 are enough, after trimming. The check digit is not
    // verified: 12345678 passes although 1234567 would call for a 0.
    for (const char* gtin : {"12345678", "123456789012", "7891234567895", "17891234567892", " 7891234567895 "})
        EXPECT_TRUE(TNCMResolverService::EhGTIN(QLatin1String(gtin))) << gtin;
    for (const char* texto : {"1234567", "123456789", "789123456789A", "caneta"})
        EXPECT_FALSE(TNCMResolverService::EhGTIN(QLatin1String(texto))) << texto;
}

TEST_F(ServicoNCM, PrimeiroCandidatoDiferenteDaZero)
{
    // The label and the first candidate disagree, so the 0.9 belongs to another code. The
    // confidence is then 0, not borrowed, and the result is discarded although the lookup itself
    // succeeded.
    Roteiro(Fluxo(Completo("96081000", "[{\"label\": \"96082000\", \"confidence\": 0.9}]")));
    const TNCMResultado r = servico.ResolverDetalhado(QStringLiteral("caneta"));
    ASSERT_TRUE(r.Sucesso);
    EXPECT_EQ(r.Confianca, 0);
    EXPECT_EQ(r.Decisao(), ndDescartar);
}

TEST_F(ServicoNCM, NomenclaturaConferida)
{
    const QByteArray fluxo = Completo("96081000", "[{\"label\": \"96081000\", \"confidence\": 0.95}]");
    QStringList conferidos;
    // Stands in for the official list and rejects each code, recording what it was asked so that
    // the test can see the label arrive once and unchanged.
    servico.ValidadorVigencia = [&](const QString& ncm) {
        conferidos << ncm;
        return false;
    };
    Roteiro(Fluxo(fluxo));
    TNCMResultado r = servico.ResolverDetalhado(QStringLiteral("caneta"));
    EXPECT_EQ(conferidos, QStringList{QStringLiteral("96081000")});
    EXPECT_TRUE(r.VigenciaConferida);
    EXPECT_FALSE(r.Vigente);
    // 0.95 alone would be accepted; the failed check lowers it to a suggestion.
    EXPECT_EQ(r.Decisao(), ndSugerir);
    EXPECT_TRUE(r.Resumo().endsWith(QLatin1String(" [fora da nomenclatura vigente]")));

    // a check that raises leaves the code unchecked: the confidence decides
    servico.ValidadorVigencia = [](const QString&) -> bool { throw Exception(QStringLiteral("lista ilegível")); };
    Roteiro(Fluxo(fluxo));
    // A different description, because the answer for "caneta" is already in the cache and would
    // be returned without a new request.
    r = servico.ResolverDetalhado(QStringLiteral("lapis"));
    ASSERT_TRUE(r.Sucesso);
    EXPECT_FALSE(r.VigenciaConferida);
    EXPECT_EQ(r.Decisao(), ndAceitar);
    EXPECT_TRUE(Log().contains("Conferencia de vigencia do NCM falhou")) << Log().toStdString();
    // The searched text stops before the accented letter, so the check does not depend on how the
    // log encodes it.
    EXPECT_TRUE(Log().contains("96081000 -- lista ileg")) << Log().toStdString();
}

TEST_F(ServicoNCM, CacheDasRespostasBoas)
{
    const QByteArray fluxo = Completo("96081000", "[{\"label\": \"96081000\", \"confidence\": 0.8}]");
    Roteiro(Fluxo(fluxo));
    EXPECT_TRUE(servico.ResolverDetalhado(QStringLiteral("  caneta azul ")).Sucesso);
    // Outer spaces and letter case do not count in the cache key, so this call is answered without
    // a second POST.
    EXPECT_TRUE(servico.ResolverDetalhado(QStringLiteral("CANETA AZUL")).Sucesso);
    EXPECT_EQ(Chamadas(), 1);
    EXPECT_EQ(servico.TamanhoCache(), 1);

    // the same 120 characters go out twice, and are kept apart
    const QString comum(120, QLatin1Char('a'));
    Roteiro(Fluxo(fluxo));
    Roteiro(Fluxo(fluxo));
    EXPECT_TRUE(servico.ResolverDetalhado(comum + QStringLiteral("1")).Sucesso);
    EXPECT_TRUE(servico.ResolverDetalhado(comum + QStringLiteral("2")).Sucesso);
    EXPECT_EQ(Chamadas(), 3);
    EXPECT_EQ(servico.TamanhoCache(), 3);
    const auto pedidos = servidor->Pedidos();
    // Each lookup leaves a POST and a GET in the list, so the POSTs sit at the even positions: 0
    // for the pen, 2 and 4 for the two long descriptions.
    EXPECT_EQ(pedidos[2].corpo, pedidos[4].corpo);

    // a failure is asked again
    servidor->Roteirizar(kChamada, Chamada("{}"));
    EXPECT_FALSE(servico.ResolverDetalhado(QStringLiteral("borracha")).Sucesso);
    Roteiro(Fluxo(fluxo));
    EXPECT_TRUE(servico.ResolverDetalhado(QStringLiteral("borracha")).Sucesso);
    // 1 for the pen, 2 for the long descriptions and 2 for "borracha", whose failed first answer
    // was not kept.
    EXPECT_EQ(Chamadas(), 5);
    servico.LimparCache();
    EXPECT_EQ(servico.TamanhoCache(), 0);
}

TEST_F(ServicoNCM, CadaFalhaComSeuTexto)
{
    const QByteArray bom = Completo("96081000", "[{\"label\": \"96081000\", \"confidence\": 0.8}]");
    RespostaRoteirizada resetar;
    resetar.modo = RespostaRoteirizada::Resetar;
    // a heartbeat, then nothing until after the answer limit
    RespostaRoteirizada calado = Fluxo("event: heartbeat\ndata: null\n\n");
    calado.modo = RespostaRoteirizada::EmPedacos;
    calado.pedacos = {bom};
    // The good answer comes after 2500 ms of silence, well past the limit of 800 ms, so the client
    // must already have given up.
    calado.intervaloMs = 2500;
    calado.semTamanho = true;
    // heartbeats that never go silent, and the completion only after the answer limit
    RespostaRoteirizada pulsando = Fluxo({});
    pulsando.modo = RespostaRoteirizada::EmPedacos;
    // 15 heartbeats 100 ms apart keep the stream busy for about 1500 ms. No single pause reaches
    // 800 ms, so only a limit on the whole answer can end this case; one that restarts with each
    // arrival would wait for the good completion.
    for (int i = 0; i < 15; ++i)
        pulsando.pedacos << "event: heartbeat\ndata: null\n\n";
    pulsando.pedacos << bom;
    pulsando.intervaloMs = 100;
    pulsando.semTamanho = true;
    // Longer than the 200 characters that the error text quotes from a response, so the first case
    // also checks the cut.
    const QByteArray longa(300, 'z');

    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        QString erro;          // the whole text, or its beginning when `comeco`
        // Set where the message ends in a text from the network layer, which can vary; there only
        // the beginning is compared.
        bool comeco;
        const char* log;       // nullptr: no error line
    } const casos[] = {
        {"sem event_id", [&] { servidor->Roteirizar(kChamada, Chamada(longa)); },
         QStringLiteral("API NCM nao retornou event_id (resposta: ") + QString(200, QLatin1Char('z')) + QLatin1Char(')'),
         false, "API de NCM sem event_id"},
        {"chamada que não é JSON", [&] { servidor->Roteirizar(kChamada, Chamada("<html>")); },
         QStringLiteral("API NCM nao retornou event_id (resposta: <html>)"), false, "API de NCM sem event_id"},
        {"falha do GET", [&] { Roteiro(resetar); }, QStringLiteral("Falha no GET event API NCM: "), true,
         "GET do evento da API de NCM falhou"},
        {"sem completude", [&] { Roteiro(Fluxo("event: error\ndata: null\n\n")); },
         QStringLiteral("API NCM nao retornou evento de completude (timeout ou erro)."), false,
         "API de NCM sem evento de completude"},
        {"sem data", [&] { Roteiro(Fluxo("event: complete\n\n")); },
         QStringLiteral("API NCM retornou completude sem campo data."), false, nullptr},
        {"data que não é lista", [&] { Roteiro(Fluxo("event: complete\ndata: {\"label\": \"1\"}\n\n")); },
         QStringLiteral("API NCM retornou data em formato inesperado."), false, nullptr},
        {"rótulo vazio", [&] { Roteiro(Fluxo(Completo(" ", "[]"))); },
         QStringLiteral("API NCM retornou resposta sem codigo NCM utilizavel."), false, nullptr},
        {"fluxo calado", [&] { Roteiro(calado); },
         QStringLiteral("API NCM nao retornou evento de completude (timeout ou erro)."), false,
         "API de NCM sem evento de completude"},
        {"só batimentos", [&] { Roteiro(pulsando); },
         QStringLiteral("API NCM nao retornou evento de completude (timeout ou erro)."), false,
         "API de NCM sem evento de completude"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.preparar();
        // The counter gives each case its own description, so no case can be answered from the
        // cache of another.
        const TNCMResultado r = servico.ResolverDetalhado(QStringLiteral("produto %1").arg(++n));
        EXPECT_FALSE(r.Sucesso);
        if (c.comeco) {
            EXPECT_TRUE(r.Erro.startsWith(c.erro)) << r.Erro.toStdString();
        } else {
            EXPECT_EQ(r.Erro, c.erro);
        }
        EXPECT_EQ(r.Decisao(), ndDescartar);
        if (c.log) {
            EXPECT_TRUE(Log().contains(c.log)) << Log().toStdString();
        }
    }
    // None of the failures may be kept, or a passing fault of the service would stick to the
    // product.
    EXPECT_EQ(servico.TamanhoCache(), 0);
}

TEST_F(ServicoNCM, RecusasSemPedido)
{
    struct {
        const char* texto;
        const char* erro;
        const char* log;
    } const casos[] = {
        {" 7891234567895 ", "Codigo de barras nao serve para classificar NCM: a consulta e pela DESCRICAO do produto.",
         "Consulta de NCM recusada (veio GTIN)"},
        {"   ", "Texto vazio: nada a consultar.", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // Starts with a value to prove that a refusal clears the code and does not leave the
        // previous one with the caller.
        QString ncm = QStringLiteral("antes"), erro;
        EXPECT_FALSE(servico.Resolver(QLatin1String(c.texto), ncm, erro));
        EXPECT_EQ(erro, QLatin1String(c.erro));
        EXPECT_TRUE(ncm.isEmpty());
        if (c.log) {
            EXPECT_TRUE(Log().contains(c.log)) << Log().toStdString();
        }
    }
    Configurar({});
    EXPECT_EQ(servico.ResolverDetalhado(QStringLiteral("caneta")).Erro, QStringLiteral("Consulta de NCM não configurada."));
    // All three refusals, the barcode, the blank text and the unconfigured service, are decided
    // before a connection is made.
    EXPECT_TRUE(servidor->Pedidos().isEmpty());
}

TEST_F(ServicoNCM, ConexaoRecusada)
{
    // The port has to be read before the server is destroyed; afterwards it is a local port where
    // a connection is refused at once.
    const int porta = servidor->porta();
    servidor.reset(); // nobody listens there any more
    Configurar(QStringLiteral("https://127.0.0.1:%1").arg(porta));
    const TNCMResultado r = servico.ResolverDetalhado(QStringLiteral("caneta"));
    EXPECT_FALSE(r.Sucesso);
    EXPECT_TRUE(r.Erro.startsWith(QLatin1String("Falha no POST API NCM: Erro: "))) << r.Erro.toStdString();
    EXPECT_TRUE(Log().contains("POST da API de NCM falhou")) << Log().toStdString();
    EXPECT_TRUE(Log().contains("caneta -> sem resultado")) << Log().toStdString();
}

TEST_F(ServicoNCM, VigenciaPelaListaOficialQuandoElaExiste)
{
    auto lista = std::make_shared<TKvNCMs>();
    // With no list file yet, the link is refused and the validator stays empty, so lookups would
    // go on without a check instead of failing each time.
    EXPECT_FALSE(LigarVigenciaNCM(servico, lista));
    EXPECT_FALSE(servico.ValidadorVigencia);
    Gravar(lista->Arquivo(), "{\"Nomenclaturas\":[{\"Codigo\":\"9608.10.00\",\"Data_Inicio\":\"01/01/2022\","
                            "\"Data_Fim\":\"31/12/2022\"}]}");
    // The same list object is tried again once the file exists, so the earlier refusal must not
    // stick to it.
    ASSERT_TRUE(LigarVigenciaNCM(servico, lista));
    Roteiro(Fluxo(Completo("96081000", "[{\"label\": \"96081000\", \"confidence\": 0.95}]")));
    const TNCMResultado r = servico.ResolverDetalhado(QStringLiteral("caneta"));
    EXPECT_TRUE(r.VigenciaConferida);
    EXPECT_FALSE(r.Vigente); // ended in 2022
    EXPECT_EQ(r.Decisao(), ndSugerir);
}

TEST(ResolverNCM, UmaInstanciaNoPrograma)
{
    // Compares addresses: two calls must return the same object, so that its callers share one
    // cache and one validator.
    EXPECT_EQ(&ObterResolverNCM(), &ObterResolverNCM());
}

} // namespace
