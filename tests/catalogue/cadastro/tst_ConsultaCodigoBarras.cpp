// The barcode lookup without a window: the checks before any request, the request against a
// loopback fake of the outside base, the answer applied to a product row, the brand and group
// created, and the photo download with its cache.
#include "CertificadosDeTeste.h"
#include "DadosDeTeste.h"
#include "EstoqueDeTeste.h"
#include "ServidorTls.h"
#include "catalogue/cadastro/uConsultaCodigoBarras.h"
#include "catalogue/cadastro/uFotoProduto.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

using namespace kalvo;
using teste::RespostaRoteirizada;
using teste::ServidorTls;

namespace {

// The request path, the cached file name and the log lines below spell these digits out again, so
// those literals must change together with this one.
const QString kGtin = QStringLiteral("7891234567895");
// Tests search the raw request and the log for these bytes, so the text has to be one that could
// not turn up there for another reason.
const QByteArray kToken = "tok-SEGREDO-123";

QString U(const char* t) { return QString::fromUtf8(t); }

RespostaRoteirizada Resposta(int status, const QByteArray& corpo = {}, const QList<QByteArray>& cabecalhos = {})
{
    RespostaRoteirizada r;
    r.status = status;
    r.corpo = corpo;
    r.cabecalhos = cabecalhos;
    return r;
}

// Encodes in memory. The buffer writes straight into b, which is declared first and so outlives
// it.
QByteArray Jpeg(int largura = 40, int altura = 30)
{
    QImage i(largura, altura, QImage::Format_RGB32);
    i.fill(Qt::red);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    i.save(&buf, "JPG");
    return b;
}

// A file that cannot be opened reads as empty, the same as a file with no bytes.
QByteArray LerArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two fakes keep the hosts apart: cosmos answers the lookup and the direct photo addresses,
// imagens plays the photo proxy and the target of a redirect. Since gtest builds a new fixture for
// each test, both request lists start empty.
class ConsultaCodigoBarras : public teste::EstoqueNoBanco {
protected:
    // dados and pasta come from the base fixture, so its SetUp and abrirEstoque() must run before
    // they are used here.
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        dados->idEmpresa = 1;
        const auto& certs = CertificadosDeTeste::Instancia();
        cosmos = std::make_unique<ServidorTls>(certs.servidor.certPem, certs.servidor.chavePem);
        imagens = std::make_unique<ServidorTls>(certs.servidor.certPem, certs.servidor.chavePem);
        // The addresses take the CA as a file path, so the test CA is written to disk. It has to
        // be closed before the first request, or part of it could still sit in the write buffer.
        QFile ca(pasta->arquivo(QStringLiteral("ca.pem")));
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(certs.caPem);
        ca.close();
        // This is only the base. The lookup adds "/gtins/<digits>.json" to it.
        enderecos.Endereco = cosmos->url(QString());
        enderecos.Site = QStringLiteral("https://site.exemplo");
        // No slash at the end: the proxy address is made by adding "/?url=...", which gives
        // "/proxy/?url=...".
        enderecos.ProxyImagens = imagens->url(QStringLiteral("/proxy"));
        enderecos.ArquivoCA = ca.fileName();
    }
    // The whole log of the Produtos module, for checks that something was not written anywhere in
    // it.
    QByteArray log() const { return LerArquivo(ArquivoDoLog(QStringLiteral("Produtos"))); }

    std::unique_ptr<ServidorTls> cosmos, imagens;
    TEnderecosCosmos enderecos;
};

} // namespace

// Runs without the fixture: the check works on the digits, the token and the addresses alone, so
// it needs neither a database nor a server.
TEST(ConferenciaDaConsulta, RecusasAntesDeQualquerPedido)
{
    TEnderecosCosmos comEndereco;
    comEndereco.Endereco = QStringLiteral("https://api.exemplo");
    TEnderecosCosmos semTls;
    semTls.Endereco = QStringLiteral("http://api.exemplo");
    struct Caso {
        const char* gtin;
        const char* token;
        int endereco; // 0: none, 1: https, 2: http
        const char* titulo; // empty: the lookup goes on
        const char* trecho;
    };
    // The three codes refused as internal are also 13 digits long, so having only digits is not
    // enough to pass. A token of two blanks counts as none, and an http address gets the same
    // notice as no address at all.
    const Caso casos[] = {
        {"7891234567895", "tok", 1, "", ""},
        {"7771234567890", "tok", 1, "Código interno", "gerado pelo próprio sistema"},
        {"7898888123456", "tok", 1, "Código interno", "não gastar a cota do dia."},
        {"2123450012345", "tok", 1, "Código interno", "etiqueta de balança"},
        {"78912A", "tok", 1, "Código de barras", "Digite um código de barras válido (somente números)."},
        {"", "tok", 1, "Código de barras", "somente números"},
        {"7891234567895", "  ", 1, "Consulta indisponível", "O token da Cosmos não está configurado."},
        {"7891234567895", "tok", 0, "Consulta indisponível", "Consulta de código de barras não configurada."},
        {"7891234567895", "tok", 2, "Consulta indisponível", "Consulta de código de barras não configurada."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.gtin);
        // The value 0 falls through to a default-built TEnderecosCosmos, which has no address set.
        const TAvisoCosmos a = ConferirConsultaCosmos(U(c.gtin), U(c.token),
                                                   c.endereco == 1 ? comEndereco : c.endereco == 2 ? semTls : TEnderecosCosmos());
        // An empty title is how the check says that the lookup may go on.
        EXPECT_EQ(a.titulo, U(c.titulo));
        // Every text contains the empty string, so for the accepted case the title above is the
        // real check.
        EXPECT_TRUE(a.texto.contains(U(c.trecho))) << a.texto.toStdString();
    }
    // A null token is refused like a blank one, and the notice has a second line that tells the
    // user where to register it.
    EXPECT_TRUE(ConferirConsultaCosmos(QStringLiteral("7891234567895"), QString(), comEndereco)
                    .texto.contains(U("\r\nCadastre o token em Configurações > Central de Configurações")));
}

// Follows one good lookup from the call to the bytes that reached the fake: one step reported, one
// request made, and the body handed back unchanged for LerRespostaCosmos to read later.
TEST_F(ConsultaCodigoBarras, PedidoComOsQuatroCabecalhosEOTokenSoNoCabecalho)
{
    cosmos->Roteirizar(Resposta(200, "{\"description\": \"CAFE\"}"));
    QStringList passos;
    // The call returns only with the answer in hand, so the callback's steps and the fake's
    // request list can be checked right after it.
    const TRespostaCosmos r = ConsultarCosmos(kGtin, QString::fromLatin1(kToken), enderecos,
                                              [&](const QString& t, const QString& d) { passos << t + u'|' + d; });
    ASSERT_TRUE(r.sucesso) << r.erro.toStdString();
    EXPECT_EQ(r.corpo, QByteArray("{\"description\": \"CAFE\"}"));
    EXPECT_EQ(passos, QStringList{U("Consultando o produto|Procurando 7891234567895 na base da Cosmos")});
    // The list is kept in a local because p below refers to an element inside it.
    const auto pedidos = cosmos->Pedidos();
    ASSERT_EQ(pedidos.size(), 1);
    const auto& p = pedidos.first();
    EXPECT_EQ(p.metodo, QByteArray("GET"));
    EXPECT_EQ(p.caminho, QByteArray("/gtins/7891234567895.json"));
    EXPECT_EQ(p.Cabecalho("X-Cosmos-Token"), kToken);
    EXPECT_EQ(p.Cabecalho("User-Agent"), QByteArray("Cosmos-API-Request"));
    EXPECT_EQ(p.Cabecalho("Content-Type"), QByteArray("application/json;charset=UTF-8"));
    EXPECT_EQ(p.Cabecalho("Accept"), QByteArray("application/json"));
    // Counted over the raw request: the one occurrence is the header checked above, so the token
    // is in neither the path nor another header.
    EXPECT_EQ(p.bruto.count(kToken), 1);
}

TEST_F(ConsultaCodigoBarras, RecusasDoServicoComSeusTextosELinhasDeAviso)
{
    struct Caso {
        int status;
        const char* trecho;
    };
    // The first five statuses have a text of their own. 418 stands for the rest, which get a
    // general text with the number in it.
    const Caso casos[] = {
        {401, "A Cosmos recusou o token desta empresa."},
        {403, "O token desta empresa não tem permissão para esta consulta."},
        {404, "Este código de barras não existe na base da Cosmos."},
        {429, "limite de consultas do plano desta conta foi atingido.\r\nEm plano com franquia diária"},
        {503, "A Cosmos está fora do ar neste momento. Tente de novo mais tarde (erro 503)."},
        {418, "A consulta não foi respondida pela Cosmos (erro 418). Preencha os dados à mão."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.status);
        // The fake sends the token back in its body, so the log check at the end also covers what
        // the service answers.
        cosmos->Roteirizar(Resposta(c.status, "{\"message\": \"" + kToken + "\"}"));
        const TRespostaCosmos r = ConsultarCosmos(kGtin, QString::fromLatin1(kToken), enderecos, {});
        EXPECT_FALSE(r.sucesso);
        EXPECT_TRUE(r.erro.contains(U(c.trecho))) << r.erro.toStdString();
        // All the cases write to the same log. The status is part of the searched text, so each
        // case still finds exactly one line.
        EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Produtos"), QStringLiteral("HTTP %1 - GTIN 7891234567895 - ").arg(c.status)), 1);
    }
    // Two line breaks, so the message on the screen has three lines.
    EXPECT_EQ(TextoDoErroCosmos(429).count(QStringLiteral("\r\n")), 2);
    // The log line's text has its line breaks turned into blanks.
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Produtos"), QStringLiteral("atingido. Em plano")), 1);
    // Six answers carried the token by now, and none of them brought it into the log.
    EXPECT_FALSE(log().contains(kToken));
}

// Two ways a request can leave the expected path: nobody listening at the address, and a server
// that sends the client elsewhere.
TEST_F(ConsultaCodigoBarras, ConexaoRecusadaERedirecionamentoSemToken)
{
    TEnderecosCosmos fechado = enderecos;
    {
        // The address is read while this server lives. The end of the block destroys it, which
        // leaves a well-formed address with nothing listening on it.
        ServidorTls efemero(CertificadosDeTeste::Instancia().servidor.certPem,
                            CertificadosDeTeste::Instancia().servidor.chavePem);
        fechado.Endereco = efemero.url(QString());
    }
    const TRespostaCosmos r = ConsultarCosmos(kGtin, QString::fromLatin1(kToken), fechado, {});
    EXPECT_FALSE(r.sucesso);
    EXPECT_EQ(r.erro, U("Não foi possível falar com a Cosmos. Verifique a conexão com a internet e tente de novo."));
    // The number goes to the log only. The message for the user, compared whole above, speaks of
    // the connection and carries no code.
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Produtos"), QStringLiteral("Exception: Erro: 10061")), 1);

    // A redirect to another server is followed there without the token.
    cosmos->Roteirizar(Resposta(302, {}, {"Location: " + imagens->url(QStringLiteral("/gtins/x.json")).toUtf8()}));
    imagens->Roteirizar(Resposta(200, "{}"));
    const TRespostaCosmos seguido = ConsultarCosmos(kGtin, QString::fromLatin1(kToken), enderecos, {});
    EXPECT_TRUE(seguido.sucesso) << seguido.erro.toStdString();
    ASSERT_EQ(imagens->Pedidos().size(), 1);
    // Searching the raw bytes covers the path and all the headers at once. The token belongs to
    // the lookup's own host and must not follow a redirect to another one.
    EXPECT_FALSE(imagens->Pedidos().first().bruto.contains(kToken));
    // The redirected request is not stripped bare: Accept still goes with it.
    EXPECT_EQ(imagens->Pedidos().first().Cabecalho("Accept"), QByteArray("application/json"));
    EXPECT_FALSE(log().contains(kToken));
}

// Applies three answers in turn to one open row: a full one that creates a brand and a group, the
// same one with a group that exists, and a poor one that must leave earlier values alone. Each
// part starts from the values the one before it left.
TEST_F(ConsultaCodigoBarras, RespostaAplicadaAoProduto)
{
    exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, UF) values (2, 'OUTRA LOJA', 'SP')"));
    // BEBIDAS exists, but in company 2. The lookup runs for company 1, so it must not take this
    // row and has to create its own.
    exec(QStringLiteral("insert into GRUPO (CODIGO, DESCRICAO, EMPRESA) values (7, 'BEBIDAS', 2)"));
    exec(QStringLiteral("insert into GRUPO (CODIGO, DESCRICAO, EMPRESA) values (3, 'LIMPEZA', 1)"));
    exec(QStringLiteral("insert into MARCA (CODIGO, DESCRICAO) values (4, 'CAFE BOM')"));
    // The second and third arguments are extra columns and their SQL values, hence the quotes
    // inside the string.
    produto(10, QStringLiteral("NCM"), QStringLiteral("'09012100'"));

    // Thirty letters more than the 100 that DESCRICAO is expected to keep.
    const QString longa(130, QLatin1Char('D'));
    const QString marcaLonga = QStringLiteral("MARCA DE NOME MUITO COMPRIDO PARA O CAMPO"); // 41
    struct Caso {
        const char* nome;
        QByteArray json;
    };
    // Chosen so that each value needs some treatment: the description is too long, avg_price is 0
    // and must give way to price, and the brand has blanks around it.
    const QByteArray completo =
        "{\"description\": \"" + longa.toUtf8() + "\", \"ncm\": {\"code\": \"09012100\", \"full_description\": "
        "\"Cafe torrado\"}, \"cest\": {\"code\": \"1709600\", \"description\": \"Cafe\"}, \"net_weight\": 500, "
        "\"gross_weight\": 520, \"avg_price\": 0, \"price\": 4.99, \"max_price\": 7, \"brand\": {\"name\": \" "
        + marcaLonga.toUtf8() + " \"}, \"category\": {\"description\": \"Bebidas\"}, \"gtins\": [{\"commercial_unit\": "
        "{\"type_packaging\": \"Caixa\", \"quantity_packaging\": 12}}]}";
    TDadosCosmos c;
    ASSERT_TRUE(LerRespostaCosmos(completo, c));
    db::ConsultaDados q(dados->Transacao());
    q.definirSql(QStringLiteral("select * from PRODUTO where CODIGO = 10"));
    q.abrir();
    // AplicarDadosCosmos writes into the row's fields, so the row is put into edit first.
    q.editar();
    const TAplicadoCosmos a = AplicarDadosCosmos(c, q, *dados, 1);
    EXPECT_EQ(q.campo(QStringLiteral("DESCRICAO")).comoTexto(), longa.left(100));
    EXPECT_EQ(q.campo(QStringLiteral("CEST")).comoTexto(), QStringLiteral("1709600"));
    // The answer's weights are divided by a thousand: 500 becomes 0.5 and 520 becomes 0.52.
    EXPECT_DOUBLE_EQ(q.campo(QStringLiteral("PESO")).comoReal(), 0.5);
    EXPECT_DOUBLE_EQ(q.campo(QStringLiteral("PESO_B")).comoReal(), 0.52);
    // avg_price is 0 and is passed over, so price gives 4.99. max_price, which is 7, is not
    // reached. Comparing as Currency avoids the rounding of a double.
    EXPECT_EQ(q.campo(QStringLiteral("PR_VENDA")).comoMoeda(), Currency::FromString(QStringLiteral("4,99")));
    // Brand: new, cut to 35 for the lookup and the insert. Group: found in this company only, and
    // a new one numbered over the whole table (company 2 holds 7).
    const qint64 marca = q.campo(QStringLiteral("FK_MARCA")).comoInteiro();
    // The only brand in the table has code 4, so the new one gets 5.
    EXPECT_EQ(marca, 5);
    EXPECT_EQ(ler(QStringLiteral("select DESCRICAO from MARCA where CODIGO = 5")).comoTexto(), marcaLonga.left(35));
    EXPECT_EQ(q.campo(QStringLiteral("GRUPO")).comoInteiro(), 8);
    // The report shows the brand's full 41 characters although the table keeps 35, and marks what
    // was created with "agora".
    const QStringList esperadas = {
        U("NCM 09012100: Cafe torrado"), U("CEST 1709600: Cafe"),
        U("Marca: ") + marcaLonga + U("   (cadastrada agora)"), U("Grupo: Bebidas   (cadastrado agora)"),
        U("Embalagem: Caixa com 12 unidades"),
    };
    EXPECT_EQ(a.linhas, esperadas);
    EXPECT_TRUE(a.marcaOuGrupo);
    dados->ComitarConexao();
    // The new group belongs to the company given in the last argument, not to company 2, whose
    // group has the same description.
    EXPECT_EQ(ler(QStringLiteral("select EMPRESA from GRUPO where CODIGO = 8")).comoInteiro(), 1);

    // Again: the cut name and the company's group are found, nothing is created.
    TDadosCosmos de_novo = c;
    // In small letters, while the table holds LIMPEZA: the group is found whatever the case.
    de_novo.grupo = QStringLiteral("limpeza");
    q.editar();
    const TAplicadoCosmos b = AplicarDadosCosmos(de_novo, q, *dados, 1);
    EXPECT_EQ(q.campo(QStringLiteral("FK_MARCA")).comoInteiro(), 5);
    EXPECT_EQ(q.campo(QStringLiteral("GRUPO")).comoInteiro(), 3);
    EXPECT_TRUE(b.linhas.contains(U("Marca: ") + marcaLonga));
    EXPECT_TRUE(b.linhas.contains(U("Grupo: limpeza")));
    // The brand inserted at the start and the one created by the first answer. A lookup by the
    // uncut name would miss the stored 35 characters and add a third.
    EXPECT_EQ(linhas(QStringLiteral("MARCA")), 2);

    // Without "ncm" the NCM stays; prices and weights absent or of another kind leave theirs.
    TDadosCosmos pouco;
    // The description is a number, the price a string and the cest no object, so each counts as
    // absent. The answer as a whole is still an object, and reading it succeeds.
    ASSERT_TRUE(LerRespostaCosmos("{\"description\": 5, \"price\": \"9\", \"max_price\": 3.5, \"gross_weight\": 0, "
                                  "\"cest\": \"x\", \"gtins\": [{\"commercial_unit\": {\"type_packaging\": \" \"}}]}",
                                  pouco));
    q.editar();
    q.campo(QStringLiteral("NCM")).definir(QVariant(QStringLiteral("09012100")));
    const TAplicadoCosmos p = AplicarDadosCosmos(pouco, q, *dados, 1);
    EXPECT_EQ(q.campo(QStringLiteral("NCM")).comoTexto(), QStringLiteral("09012100"));
    EXPECT_EQ(q.campo(QStringLiteral("DESCRICAO")).comoTexto(), longa.left(100));
    // The string "9" is not taken as a price, so the next one, max_price, replaces the 4.99 left
    // by the first answer.
    EXPECT_EQ(q.campo(QStringLiteral("PR_VENDA")).comoMoeda(), Currency::FromString(QStringLiteral("3,50")));
    // A weight of 0 counts as not given and leaves the 0.52 from the first answer.
    EXPECT_DOUBLE_EQ(q.campo(QStringLiteral("PESO_B")).comoReal(), 0.52);
    // A packaging type of one blank gives no line either.
    EXPECT_TRUE(p.linhas.isEmpty());

    // An array, a lone string, broken text and an empty body all fail alike, since only an object
    // at the top can be read.
    for (const char* naoObjeto : {"[1, 2]", "\"texto\"", "nada", ""}) {
        SCOPED_TRACE(naoObjeto);
        TDadosCosmos x;
        EXPECT_FALSE(LerRespostaCosmos(naoObjeto, x));
    }
}

TEST(EnderecosDaFoto, SoDaWebEBuscaCodificada)
{
    struct Caso {
        const char* url;
        const char* esperado;
    };
    // An address that starts with "//" gets https. The scheme is recognised in capitals too and
    // kept as written. Other schemes, a missing host and a bare file name give an empty result,
    // which means there is nothing to download.
    const Caso casos[] = {
        {"https://img.exemplo/a.jpg", "https://img.exemplo/a.jpg"},
        {"//cdn.exemplo/a.jpg", "https://cdn.exemplo/a.jpg"},
        {"HTTP://img.exemplo/a.jpg", "HTTP://img.exemplo/a.jpg"},
        {"file:///etc/passwd", ""},
        {"ftp://img.exemplo/a.jpg", ""},
        {"//", ""},
        {"a.jpg", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(EnderecoDaFoto(U(c.url)), U(c.esperado));
    }
    // The scheme is cut off even in capitals, and the rest, with its own "?x=1", is placed in the
    // url parameter as it stands.
    EXPECT_EQ(EnderecoNoProxy(QStringLiteral("https://proxy.exemplo"), QStringLiteral("HTTPS://img.exemplo/a.jpg?x=1")),
              QStringLiteral("https://proxy.exemplo/?url=img.exemplo/a.jpg?x=1&w=500&output=jpg&bg=white&q=95&we=1"));
    // The outer blanks are trimmed and the rest is percent-coded. Left as it is, the "&" would end
    // the q parameter and cut the search to "CAFÉ".
    EXPECT_EQ(EnderecoDaBuscaDeImagens(QStringLiteral("https://busca.exemplo/imagens?q="), U(" CAFÉ & LEITE 50% "))
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("https://busca.exemplo/imagens?q=CAF%C3%89%20%26%20LEITE%2050%25"));
}

// Takes the photo through its three sources in order: the cache, which is empty at first, then the
// direct address, then the proxy once the direct one refuses.
TEST_F(ConsultaCodigoBarras, FotoBaixadaGuardadaEDepoisDoCache)
{
    const QByteArray jpeg = Jpeg();
    const QString urlDireta = cosmos->url(QStringLiteral("/fotos/a.jpg"));
    // Straight refused with 403: the proxy, with the address as given and no scheme.
    cosmos->Roteirizar("/fotos/a.jpg", Resposta(403, "negado"));
    imagens->Roteirizar(Resposta(200, jpeg, {"Content-Type: image/jpeg"}));
    TFotoBaixada f;
    ASSERT_TRUE(BaixarFotoParaArquivo(urlDireta, kGtin, enderecos, f));
    EXPECT_FALSE(f.doCache);
    // The bytes are kept as received, not encoded again, so they can be compared one by one with
    // those served.
    EXPECT_EQ(f.jpeg, jpeg);
    EXPECT_EQ(f.arquivo, PastaDoPrograma() + QStringLiteral("imgProdutos/7891234567895.jpg"));
    EXPECT_EQ(LerArquivo(f.arquivo), jpeg);
    ASSERT_EQ(cosmos->Pedidos().size(), 1);
    const auto direto = cosmos->Pedidos().first(); // a copy: the list is a temporary
    // The referring page is built from the Site address and the barcode, not from the photo's own
    // address.
    EXPECT_EQ(direto.Cabecalho("Referer"), QByteArray("https://site.exemplo/produtos/7891234567895"));
    EXPECT_EQ(direto.Cabecalho("Sec-Fetch-Dest"), QByteArray("image"));
    EXPECT_TRUE(direto.Cabecalho("User-Agent").startsWith("Mozilla/5.0 (Windows NT 10.0; Win64; x64)"));
    ASSERT_EQ(imagens->Pedidos().size(), 1);
    const QString semEsquema = urlDireta.mid(QStringLiteral("https://").size());
    EXPECT_EQ(imagens->Pedidos().first().caminho,
              ("/proxy/?url=" + semEsquema + "&w=500&output=jpg&bg=white&q=95&we=1").toUtf8());
    // The proxy gets a short User-Agent, while the direct request above sends a browser's full
    // one.
    EXPECT_EQ(imagens->Pedidos().first().Cabecalho("User-Agent"), QByteArray("Mozilla/5.0"));

    // The second time the cache answers, with no request at all.
    TFotoBaixada g;
    ASSERT_TRUE(BaixarFotoParaArquivo(urlDireta, kGtin, enderecos, g));
    EXPECT_TRUE(g.doCache);
    EXPECT_EQ(g.jpeg, jpeg);
    // Still the one direct and the one proxied request from the first download.
    EXPECT_EQ(cosmos->Pedidos().size() + imagens->Pedidos().size(), 2);
}

// All the cases use the same barcode, so a file left behind by one refusal would be served from
// the cache to the next case.
TEST_F(ConsultaCodigoBarras, FotoRecusadaNaoDeixaArquivo)
{
    QByteArray grande = Jpeg();
    // The start is still a proper JPEG, so the size is what sets this case apart from a good
    // photo.
    grande.append(QByteArray(6 * 1024 * 1024, 'x'));
    struct Caso {
        const char* nome;
        const char* url;     // empty: the fake's
        RespostaRoteirizada resposta;
        int pedidos;
    };
    // The first two are refused by their scheme before any request. The last one sends a valid
    // image with status 500, so the status alone must be enough to refuse it.
    const Caso casos[] = {
        {"arquivo local", "file:///etc/hostname", Resposta(200, Jpeg()), 0},
        {"ftp", "ftp://127.0.0.1/a.jpg", Resposta(200, Jpeg()), 0},
        {"6 MB", "", Resposta(200, grande), 1},
        {"nao e imagem", "", Resposta(200, "<html>nada</html>"), 1},
        {"status 500", "", Resposta(500, Jpeg()), 1},
    };
    // Without a proxy there is no second address to try, so each result rests on the one direct
    // answer.
    TEnderecosCosmos semProxy = enderecos;
    semProxy.ProxyImagens.clear();
    int antes = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.pedidos > 0)
            cosmos->Roteirizar(c.resposta);
        TFotoBaixada f;
        // The fake's address is known only at run time, so the table marks it with an empty
        // string.
        const QString url = *c.url ? U(c.url) : cosmos->url(QStringLiteral("/a.jpg"));
        EXPECT_FALSE(BaixarFotoParaArquivo(url, kGtin, semProxy, f));
        EXPECT_TRUE(f.jpeg.isEmpty());
        EXPECT_FALSE(QFile::exists(ArquivoDaFotoEmCache(kGtin)));
        // The fake's list grows over the whole test, so each case is counted as the difference
        // from antes.
        EXPECT_EQ(cosmos->Pedidos().size() - antes, c.pedidos);
        antes = int(cosmos->Pedidos().size());
    }
}

// JPEG has no transparency: a see-through PNG becomes white where it was clear, not black.
TEST_F(ConsultaCodigoBarras, FotoTransparenteFicaComFundoBranco)
{
    // ARGB32 keeps an alpha channel, which RGB32 does not, so the picture really is clear when
    // saved as PNG.
    QImage png(20, 20, QImage::Format_ARGB32);
    png.fill(Qt::transparent);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(png.save(&b, "PNG"));
    cosmos->Roteirizar("/fotos/clara.png", Resposta(200, bytes, {"Content-Type: image/png"}));
    TFotoBaixada f;
    ASSERT_TRUE(BaixarFotoParaArquivo(cosmos->url(QStringLiteral("/fotos/clara.png")), kGtin, enderecos, f));
    QImage lida;
    ASSERT_TRUE(lida.loadFromData(f.jpeg, "JPG"));
    // A pixel in the middle of the 20 by 20 picture. JPEG is lossy, so the check asks for nearly
    // white rather than exactly 255.
    EXPECT_GT(qGray(lida.pixel(10, 10)), 240);
}
