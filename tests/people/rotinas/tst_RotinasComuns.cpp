// The public CNPJ lookup: the answer's reading as a table, and the module over a loopback fake.
#include "people/rotinas/uRotinasComuns.h"

#include "CertificadosDeTeste.h"
#include "PastaDoProgramaDeTeste.h"
#include "ServidorTls.h"
#include "base/Excecoes.h"
#include "log/uLogOperacao.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// An answer with the awkward parts on purpose: a null e-mail, numbers where text is kept
// (cnae_fiscal, codigo_municipio_ibge), a street split into type and name, and a plain string
// among the partners' objects.
const QByteArray kCompleto = R"({
  "cnpj": "11222333000181", "razao_social": "PADARIA BOA VISTA LTDA", "nome_fantasia": "BOA VISTA",
  "descricao_tipo_de_logradouro": "RUA", "logradouro": "DAS FLORES", "numero": "120", "complemento": "LOJA 2",
  "bairro": "CENTRO", "municipio": "CAMPINAS", "uf": "SP", "cep": "13010000", "email": null,
  "descricao_situacao_cadastral": "ATIVA", "descricao_identificador_matriz_filial": "MATRIZ",
  "porte": "MICRO EMPRESA", "cnae_fiscal": 1091102, "codigo_municipio_ibge": 3509502,
  "ddd_telefone_1": "1932334455", "opcao_pelo_simples": true,
  "qsa": [{"nome_socio": "ANA LIMA"}, "lixo", {"nome_socio": "BRUNO REIS"}, {"nome_socio": "CARLA DIAS"}]})";

// The two texts separate two failures of a successful status: a body that cannot be read as the
// expected object, and a readable object that names no company.
const QString kIlegivel = QStringLiteral("O serviço de consulta de CNPJ devolveu uma resposta que não deu para ler. "
                                         "Tente de novo em instantes ou preencha os dados à mão.");
const QString kSemDados =
    QStringLiteral("O serviço de consulta não devolveu os dados deste CNPJ. Preencha os dados à mão.");

// The text for statuses without a message of their own; the number is shown to the user, so 503
// and 302 give different texts.
QString Indisponivel(int status)
{
    return QStringLiteral("O serviço de consulta de CNPJ está indisponível no momento (código %1). Tente de novo em "
                          "instantes ou preencha os dados à mão.")
        .arg(status);
}

TEST(RespostaCNPJ, CorpoCompletoPreencheOsDezesseteCampos)
{
    TPessoa p;
    // Starts with an old message, because a good answer has to clear it: callers tell success by
    // the error being empty.
    QString erro = QStringLiteral("antigo");
    InterpretarRespostaCNPJ(200, kCompleto, p, erro);
    EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
    EXPECT_EQ(p.razao, QStringLiteral("PADARIA BOA VISTA LTDA"));
    EXPECT_EQ(p.fantasia, QStringLiteral("BOA VISTA"));
    // The type and the name of the street are joined with one space; when the type is absent the
    // name stands alone, as a case of the next test shows.
    EXPECT_EQ(p.logradouro, QStringLiteral("RUA DAS FLORES"));
    EXPECT_EQ(p.numero, QStringLiteral("120"));
    EXPECT_EQ(p.bairro, QStringLiteral("CENTRO"));
    EXPECT_EQ(p.municipio, QStringLiteral("CAMPINAS"));
    EXPECT_EQ(p.uf, QStringLiteral("SP"));
    EXPECT_EQ(p.cep, QStringLiteral("13010000"));
    EXPECT_EQ(p.email, QString()); // null
    EXPECT_EQ(p.complemento, QStringLiteral("LOJA 2"));
    EXPECT_EQ(p.situacao, QStringLiteral("ATIVA"));
    EXPECT_EQ(p.tipo, QStringLiteral("MATRIZ"));
    EXPECT_EQ(p.porte, QStringLiteral("MICRO EMPRESA"));
    EXPECT_EQ(p.cnae, QStringLiteral("1091102")); // numbers as their text
    EXPECT_EQ(p.ibge, QStringLiteral("3509502"));
    EXPECT_EQ(p.telefone, QStringLiteral("1932334455"));
    // Only objects of the array count.
    EXPECT_EQ(p.socioAdministrador, QStringLiteral("ANA LIMA, BRUNO REIS, CARLA DIAS"));
}

TEST(RespostaCNPJ, PorStatusECorpo)
{
    struct Caso {
        int status;
        QByteArray corpo;
        QString erro;
        QString socios;     // when erro is empty
        QString logradouro; // when erro is empty
    };
    // The status decides before the body does: 404 and 503 fail even with the complete answer
    // attached, while 204 with a body is read like 200. For a readable body, a blank razao_social
    // counts as missing. A wrong type in a field that is read, even inside one partner, makes the
    // whole answer unreadable, whereas a partner that is not an object is merely skipped.
    const Caso casos[] = {
        {200, "{}", kSemDados, {}, {}},
        {200, R"({"razao_social": "   "})", kSemDados, {}, {}},
        {200, "<html><body>Manutencao</body></html>", kIlegivel, {}, {}},
        {200, "   \r\n", kIlegivel, {}, {}},
        {200, "[1, 2]", kIlegivel, {}, {}},
        {200, R"({"razao_social": "X", "logradouro": "A)", kIlegivel, {}, {}}, // cut short
        // An object or an array where a text is read.
        {200, R"({"razao_social": "X", "municipio": {"nome": "CAMPINAS"}})", kIlegivel, {}, {}},
        {200, R"({"razao_social": ["X"]})", kIlegivel, {}, {}},
        {200, R"({"razao_social": "X", "qsa": [{"nome_socio": {"a": 1}}]})", kIlegivel, {}, {}},
        {200, R"({"razao_social": "X", "qsa": []})", {}, {}, {}},
        {200, R"({"razao_social": "X", "logradouro": "DAS FLORES"})", {}, {}, QStringLiteral("DAS FLORES")},
        {204,
         R"({"razao_social": "X", "qsa": [{"nome_socio": "A"}, {"nome_socio": "B"}, {"nome_socio": "C"}]})",
         {},
         QStringLiteral("A, B, C"),
         {}},
        {400,
         "{}",
         QStringLiteral("O serviço de consulta recusou este CNPJ como inválido. Confira o número digitado."),
         {},
         {}},
        {404,
         kCompleto,
         QStringLiteral("CNPJ não encontrado na base pública da Receita. Empresa aberta há pouco ainda não aparece "
                        "nela (a base é atualizada uma vez por mês). Preencha os dados à mão."),
         {},
         {}},
        {429,
         "",
         QStringLiteral("Muitas consultas de CNPJ em pouco tempo: o serviço pediu para aguardar. Tente de novo em um "
                        "minuto ou preencha os dados à mão."),
         {},
         {}},
        {503, kCompleto, Indisponivel(503), {}, {}},
        {302, "", Indisponivel(302), {}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.corpo.toStdString());
        SCOPED_TRACE(c.status);
        TPessoa p;
        QString erro;
        InterpretarRespostaCNPJ(c.status, c.corpo, p, erro);
        EXPECT_EQ(erro, c.erro);
        // On failure only the message is compared; what the person holds then is not part of this
        // table.
        if (c.erro.isEmpty()) {
            EXPECT_EQ(p.socioAdministrador, c.socios);
            EXPECT_EQ(p.logradouro, c.logradouro);
        }
    }
}

TEST(RespostaCNPJ, LimparPessoaEsvaziaTudo)
{
    TPessoa p;
    QString erro;
    // Filled first, so that the emptiness checked below comes from LimparPessoa and not from a new
    // object.
    InterpretarRespostaCNPJ(200, kCompleto, p, erro);
    LimparPessoa(p);
    // Pointers let one loop cover the seventeen fields. The list is written by hand, so a field
    // added to TPessoa is checked only once it is added here too.
    for (const QString* campo :
         {&p.razao, &p.fantasia, &p.logradouro, &p.numero, &p.bairro, &p.municipio, &p.uf, &p.cep, &p.email,
          &p.complemento, &p.situacao, &p.tipo, &p.porte, &p.cnae, &p.ibge, &p.telefone, &p.socioAdministrador})
        EXPECT_TRUE(campo->isEmpty());
}

// Runs the real module against a TLS server on this machine. Members are destroyed in reverse
// order, so rotinas goes first, before the folder holding its CA file and the server it calls.
struct BuscaCNPJ : PastaDoProgramaDeTeste {
    ServidorTls servidor{CertificadosDeTeste::Instancia().servidor.certPem,
                         CertificadosDeTeste::Instancia().servidor.chavePem};
    QTemporaryDir dir;
    QString arquivoCA;
    std::unique_ptr<TDMRotinas> rotinas;

    void SetUp() override
    {
        PastaDoProgramaDeTeste::SetUp();
        // The certificate reaches the disk when `ca` closes at the end of SetUp, before any test
        // makes a request. The module gets only the path, which stays valid as long as `dir`
        // lives.
        QFile ca(dir.filePath(QStringLiteral("ca.pem")));
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(CertificadosDeTeste::Instancia().caPem);
        arquivoCA = ca.fileName();
        rotinas = std::make_unique<TDMRotinas>();
        // The address ends in a slash and the CNPJ is put after it, giving
        // /api/cnpj/v1/11222333000181 on the server's side.
        rotinas->SetEndereco(servidor.url(QStringLiteral("/api/cnpj/v1/")));
        rotinas->SetArquivoCA(arquivoCA);
        rotinas->SetTimeOut(3000);
    }
    // Turns the raised exception into its text, so a test can compare it directly. An empty result
    // means nothing was raised; exceptions of other types pass through and fail the test.
    QString Falha(const QString& cnpj)
    {
        try {
            rotinas->BuscaCNPJ(cnpj);
        } catch (const Exception& e) {
            return e.mensagem();
        }
        return {};
    }
    QString Log() const { return QString::fromUtf8(Ler(ArquivoDoLog(QStringLiteral("Cadastro")))); }
};

TEST_F(BuscaCNPJ, PedidoComCabecalhosELinhasDoLog)
{
    RespostaRoteirizada r;
    r.corpo = kCompleto;
    r.cabecalhos << "Content-Type: application/json; charset=utf-8";
    // The answer must be scripted before the lookup, which does not return until it has been
    // answered or has failed.
    servidor.Roteirizar(r);
    rotinas->BuscaCNPJ(QStringLiteral("11222333000181"));
    EXPECT_EQ(rotinas->Pessoa.razao, QStringLiteral("PADARIA BOA VISTA LTDA"));
    // Stops the test here unless exactly one request arrived, since first() on an empty list is
    // not allowed.
    ASSERT_EQ(servidor.Pedidos().size(), 1);
    const PedidoRecebido p = servidor.Pedidos().first();
    EXPECT_EQ(p.metodo, QByteArray("GET"));
    EXPECT_EQ(p.caminho, QByteArray("/api/cnpj/v1/11222333000181"));
    EXPECT_EQ(p.Cabecalho("Accept"), QByteArray("application/json, text/plain; q=0.9, text/html;q=0.8,"));
    EXPECT_EQ(p.Cabecalho("Accept-Charset"), QByteArray("utf-8, *;q=0.8"));
    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("Busca de CNPJ"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("cnpj=11222333000181"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("uf=SP municipio=CAMPINAS"))) << log.toStdString();
}

TEST_F(BuscaCNPJ, RespostaSemDadosLevantaOTextoEDeixaOCorpoNoLog)
{
    RespostaRoteirizada r;
    r.status = 503;
    // FIM begins at position 306 (6 characters of tag plus 300 of filler), well past the 200 that
    // the log keeps, so its absence proves the cut.
    r.corpo = QByteArray("<html>") + QByteArray(300, 'x') + "FIM</html>";
    servidor.Roteirizar(r);
    EXPECT_EQ(Falha(QStringLiteral("11222333000181")), Indisponivel(503));
    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("Busca de CNPJ sem dados"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("http=503 | <html>xxx"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("FIM"))); // the first 200 characters only
}

TEST_F(BuscaCNPJ, RedirecionamentoNaoESeguido)
{
    RespostaRoteirizada r;
    r.status = 302;
    r.corpo.clear();
    // The target is on the same server, so a client that followed it would leave a second request
    // behind. One request and the 302 text together show that the redirect was taken as a final
    // answer.
    r.cabecalhos << "Location: /api/cnpj/v1/99999999000199";
    servidor.Roteirizar(r);
    EXPECT_EQ(Falha(QStringLiteral("11222333000181")), Indisponivel(302));
    EXPECT_EQ(servidor.Pedidos().size(), 1);
}

TEST_F(BuscaCNPJ, RecusadoAntesDeQualquerPedido)
{
    struct Caso {
        const char* cnpj;
        const char* texto;
    };
    const QString tamanho = QStringLiteral("O CNPJ da consulta deve ter 14 letras ou números.");
    // Length alone would let some of these through: the ones with a slash, with dots and with %2F
    // all have exactly 14 characters. Since the CNPJ becomes part of the address, such characters
    // would change the path requested. The others are too short, too long or empty.
    const Caso casos[] = {
        {"11222333/00018", "O CNPJ da consulta deve ter 14 letras ou números."},
        {"../../admin/x1", "O CNPJ da consulta deve ter 14 letras ou números."},
        {"1122233300018", "O CNPJ da consulta deve ter 14 letras ou números."},
        {"11222333000181?", "O CNPJ da consulta deve ter 14 letras ou números."},
        {"1122233300%2F1", "O CNPJ da consulta deve ter 14 letras ou números."},
        {"", "O CNPJ da consulta deve ter 14 letras ou números."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cnpj);
        EXPECT_EQ(Falha(QString::fromUtf8(c.cnpj)), QString::fromUtf8(c.texto));
    }
    // A valid CNPJ with no address configured fails with a different text.
    rotinas->SetEndereco(QString());
    EXPECT_EQ(Falha(QStringLiteral("11222333000181")), QStringLiteral("Consulta de CNPJ não configurada."));
    // Checked once at the end, for all refusals together: none of them may have reached the
    // server.
    EXPECT_TRUE(servidor.Pedidos().isEmpty());
}

TEST_F(BuscaCNPJ, LetrasDoCnpjVaoComoEstao)
{
    RespostaRoteirizada r;
    // The name alone is enough for the lookup to succeed, so the body carries nothing else. The
    // letters in the CNPJ below count toward its 14 characters and go into the path unchanged.
    r.corpo = R"({"razao_social": "NOVA"})";
    servidor.Roteirizar(r);
    rotinas->BuscaCNPJ(QStringLiteral("12ABC34501DE35"));
    EXPECT_EQ(servidor.Pedidos().first().caminho, QByteArray("/api/cnpj/v1/12ABC34501DE35"));
}

TEST_F(BuscaCNPJ, SemServidorOuSemConfiancaNaoRespondeu)
{
    // Only this beginning is fixed. The detail after it comes from the failed connection, so the
    // test requires merely that some text follows.
    const QString inicio = QStringLiteral("Não foi possível consultar o CNPJ: o serviço de consulta não respondeu. "
                                          "Confira a internet deste computador e tente de novo, ou preencha os dados à "
                                          "mão.\r\n\r\nDetalhe: ");
    // A server whose certificate no root vouches for is no answer either.
    rotinas->SetArquivoCA(QString());
    QString texto = Falha(QStringLiteral("11222333000181"));
    EXPECT_TRUE(texto.startsWith(inicio)) << texto.toStdString();
    EXPECT_GT(texto.size(), inicio.size());
    // The connection breaks off while the certificate is checked, before the request is sent, so
    // the server has nothing recorded.
    EXPECT_TRUE(servidor.Pedidos().isEmpty());

    // The server takes a port and is destroyed at the end of the block, which leaves an address
    // where nobody is listening.
    int porta = 0;
    {
        ServidorTls fechado(CertificadosDeTeste::Instancia().servidor.certPem,
                            CertificadosDeTeste::Instancia().servidor.chavePem);
        porta = fechado.porta();
    }
    // The CA file is put back so that this second failure comes from the closed port and not again
    // from the certificate.
    rotinas->SetArquivoCA(arquivoCA);
    rotinas->SetEndereco(QStringLiteral("https://localhost:%1/api/cnpj/v1").arg(porta));
    texto = Falha(QStringLiteral("11222333000181"));
    EXPECT_TRUE(texto.startsWith(inicio)) << texto.toStdString();
    EXPECT_GT(texto.size(), inicio.size());
    EXPECT_TRUE(Log().contains(QStringLiteral("Busca de CNPJ sem resposta")));
}

TEST_F(BuscaCNPJ, EnderecoVemDoArquivoDaInstalacao)
{
    // The file is written, and its permissions narrowed to its owner, before CriarDMRotinas runs,
    // because the address is expected to be there as soon as the module exists.
    const QString arquivo = Pasta() + QStringLiteral("Instalacao.ini");
    Gravar(arquivo, "[Cnpj]\r\nEndereco=https://cnpj.exemplo/api/cnpj/v1\r\n");
    ::chmod(QFile::encodeName(arquivo).constData(), 0600);
    CriarDMRotinas();
    ASSERT_NE(DMRotinas, nullptr);
    EXPECT_EQ(DMRotinas->Endereco(), QStringLiteral("https://cnpj.exemplo/api/cnpj/v1"));
    // DMRotinas is global, so it has to be released and back to null, or the module would remain
    // for the tests that follow.
    LiberarDMRotinas();
    EXPECT_EQ(DMRotinas, nullptr);
}

} // namespace
