// The remote collection of logs: its rules as tables, then against the loopback fake of the
// support service, each case in a program folder and a temporary folder of its own.

#include "admin/update/uCapturaLog.h"
#include "base/Excecoes.h"
#include "log/uLogOperacao.h"

#include "CertificadosDeTeste.h"
#include "PastaDoProgramaDeTeste.h"
#include "ServidorTls.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>
#include <sys/stat.h>
#include <zip.h>

using namespace kalvo;
using kalvo::teste::PedidoRecebido;
using kalvo::teste::RespostaRoteirizada;
using kalvo::teste::ServidorTls;

namespace {

// One set of certificates serves all the cases; SetUp asks for it early so that nothing it may
// leave in the temporary folder falls into the folder under test.
const CertificadosDeTeste& Certs()
{
    return CertificadosDeTeste::Instancia();
}

// The method stays -1 until an archive entry fills it, so a name missing from the map can't pass
// for a compressed entry.
struct EntradaRecebida {
    QByteArray bytes;
    int metodo = -1;
};

// The entries of a received archive, read back with libzip.
QMap<QString, EntradaRecebida> Entradas(const QByteArray& zipBytes)
{
    QMap<QString, EntradaRecebida> m;
    zip_error_t erro;
    zip_error_init(&erro);
    // The 0 tells libzip not to free the buffer, which it reads in place. The bytes belong to the
    // caller and outlive the archive, closed before this function returns.
    zip_source_t* fonte = zip_source_buffer_create(zipBytes.constData(), zip_uint64_t(zipBytes.size()), 0, &erro);
    zip_t* z = fonte ? zip_open_from_source(fonte, ZIP_RDONLY, &erro) : nullptr;
    if (!z) {
        // A failed open leaves the source with the caller, who has to free it. After a successful
        // open the archive owns it and zip_close releases it.
        if (fonte)
            zip_source_free(fonte);
        zip_error_fini(&erro);
        // A fatal assertion can't be used in a function that returns a value, so the failure is
        // recorded and an empty map goes back.
        ADD_FAILURE() << "o corpo nao e um zip";
        return m;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        EntradaRecebida e;
        e.metodo = st.comp_method;
        // The size in the entry's record is the uncompressed one, so a single read fills the whole
        // buffer.
        e.bytes.resize(qsizetype(st.size));
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        zip_fread(f, e.bytes.data(), st.size);
        zip_fclose(f);
        // The map sorts by name, so the expected lists below are in name order and don't depend on
        // the order inside the archive.
        m.insert(QString::fromUtf8(st.name), e);
    }
    zip_close(z);
    zip_error_fini(&erro);
    return m;
}

RespostaRoteirizada Resposta(int status, const QByteArray& corpo = "ok")
{
    RespostaRoteirizada r;
    r.status = status;
    r.corpo = corpo;
    return r;
}

// Runs the collection against a local TLS server with TMPDIR pointing to an empty folder, which
// makes every temporary file of the collection visible. The server's handler notes those files and
// gives the scripted answer under the lock; the tests touch both only while no post is under way.
class CapturaDeLog : public teste::PastaDoProgramaDeTeste {
protected:
    void SetUp() override
    {
        PastaDoProgramaDeTeste::SetUp();
        // A fatal failure in SetUp keeps googletest from running the test body, so no case works
        // with an invalid folder.
        ASSERT_TRUE(temporaria.isValid());
        Certs(); // made before the temporary folder is ours
        tmpAntes = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporaria.path()));
        servidor = std::make_unique<ServidorTls>(Certs().servidor.certPem, Certs().servidor.chavePem);
        // What the temporary folder holds while the archive is being posted.
        servidor->Responder([this](const PedidoRecebido&) {
            std::lock_guard g(trava);
            // Hidden files are listed too, so a temporary file whose name starts with a dot would
            // not go unnoticed.
            for (const QFileInfo& i : QDir(temporaria.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
                struct stat st {};
                ::stat(QFile::encodeName(i.absoluteFilePath()).constData(), &st);
                // Name and permission bits in octal, so a file open to its owner alone ends in "
                // 600".
                vistosNoEnvio << QStringLiteral("%1 %2").arg(i.fileName()).arg(int(st.st_mode & 0777), 0, 8);
            }
            return resposta;
        });
        Gravar(Pasta() + QStringLiteral("ca.pem"), Certs().caPem);
        opcoes.arquivoCA = Pasta() + QStringLiteral("ca.pem");
        // A fixed today keeps the expected days independent of the clock: yesterday is 2025-02-28,
        // the last day of a February without a 29th.
        opcoes.hoje = QDate(2025, 3, 1);
    }
    void TearDown() override
    {
        // The server goes first because its handler uses this fixture and lists the temporary
        // folder.
        servidor.reset();
        // The archive never outlives a collection.
        EXPECT_TRUE(
            QDir(temporaria.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        qputenv("TMPDIR", tmpAntes);
        PastaDoProgramaDeTeste::TearDown();
    }

    void Dia(const char* dia, const char* arquivo, const QByteArray& bytes)
    {
        Gravar(PastaDosLogs() + QLatin1String(dia) + u'/' + QLatin1String(arquivo), bytes);
    }
    // Collects for terminal 3. The default address ends in /painel/pedido, whose last part gives
    // way to log.php, and the slash in the document number shows whether the query is encoded.
    void Capturar(const QString& de, const QString& ate, const QString& endereco = {})
    {
        CapturarLog(endereco.isEmpty() ? servidor->url(QStringLiteral("/painel/pedido")) : endereco,
                    QStringLiteral("12.345.678/0001-90"), de, ate, 3, opcoes);
    }
    QString Log() const { return QString::fromUtf8(Ler(ArquivoDoLog(QStringLiteral("Suporte")))); }

    QTemporaryDir temporaria;
    QByteArray tmpAntes;
    std::unique_ptr<ServidorTls> servidor;
    TOpcoesCapturaLog opcoes;
    std::mutex trava;
    // Answer for the next post; a test replaces it before calling Capturar.
    RespostaRoteirizada resposta = Resposta(200);
    QStringList vistosNoEnvio;
};

} // namespace

TEST(CapturaDeLogRegras, EnderecoDoEnvio)
{
    const std::pair<const char*, const char*> casos[] = {
        {" https://painel.kalvo.com/suporte/pedido.php ", "https://painel.kalvo.com/suporte/log.php"},
        {"https://painel.kalvo.com/suporte/", "https://painel.kalvo.com/suporte/log.php"},
        {"https://painel.kalvo.com", "https://painel.kalvo.com/log.php"},
        {"painel/pedido", "painel/log.php"},
        {"painel.kalvo.com", ""},
        {"", ""},
    };
    for (const auto& [endereco, envio] : casos) {
        SCOPED_TRACE(endereco);
        EXPECT_EQ(EnderecoDoEnvioDeLog(QString::fromLatin1(endereco)), QString::fromLatin1(envio));
    }
}

// The period is never refused: each unreadable end falls back on its own, the first to yesterday
// and the last to today, and only then are order and length put right.
TEST(CapturaDeLogRegras, Periodo)
{
    struct Caso {
        const char* de;
        const char* ate;
        const char* deLido;
        const char* ateLido;
    };
    // Counting both ends, 15 days up to March 1 start on February 15, which is where January 1 is
    // moved to. The year 2000 is not cut that way: it counts as unreadable, so the result is
    // February 28 and not February 15.
    const Caso casos[] = {
        {"2025-01-01", "2025-03-01", "2025-02-15", "2025-03-01"},       // at most 15 day folders
        {"2025-02-15", "2025-03-01", "2025-02-15", "2025-03-01"},       // exactly 14 days between them
        {"ontem", "2025-03-01", "2025-02-28", "2025-03-01"},            // unreadable: yesterday
        {"2025-02-27", "", "2025-02-27", "2025-03-01"},                 // unreadable: today
        {"2025-03-05", "2025-03-01", "2025-03-05", "2025-03-05"},       // first after last: that day alone
        {"2025-02-20T10:00", "2025/02/21", "2025-02-20", "2025-02-21"}, // only the positions count
        {"2000-02-20", "2025-02-30", "2025-02-28", "2025-03-01"},       // year 2000, a day February lacks
        {"2025-13-01", "2025-2-1", "2025-02-28", "2025-03-01"},         // month 13, too short
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.de) + " / " + c.ate);
        const TPeriodoLog p = PeriodoDoLog(QString::fromLatin1(c.de), QString::fromLatin1(c.ate), QDate(2025, 3, 1));
        EXPECT_EQ(p.de.toString(Qt::ISODate), QString::fromLatin1(c.deLido));
        EXPECT_EQ(p.ate.toString(Qt::ISODate), QString::fromLatin1(c.ateLido));
    }
}

// The period cut to its last 15 days; every "*.log" directly in each day folder, byte for byte,
// deflated; the query, the header and the private archive as the service saw them.
TEST_F(CapturaDeLog, PostaOsDiasDoPeriodo)
{
    // This day and March 2 lie just outside the two ends of the cut period, so an error of one day
    // at either end would add an entry.
    Dia("2025-02-14", "Email.log", "fora do periodo");
    // 7000 very repetitive bytes, a content that deflating makes smaller.
    Dia("2025-02-15", "Email.log", QByteArray("primeiro dia\r\n").repeated(500));
    // The logs are UTF-8: the archive carries the accents byte for byte.
    Dia("2025-02-15", "NFe.log", "nota \xc3\xa9 autorizada \xe2\x82\xac\r\n");
    Dia("2025-02-15", "leia.txt", "nao e log");
    Dia("2025-02-15", "antigos/Caixa.log", "em subpasta");
    // An empty log is still a log: it must arrive as an entry with no bytes.
    Dia("2025-02-20", "Caixa.log", "");
    Dia("2025-03-01", "Email.log", "ultimo dia");
    Dia("2025-03-02", "Email.log", "depois do periodo");

    Capturar(QStringLiteral("2025-01-01"), QStringLiteral("2025-03-01"));

    const QList<PedidoRecebido> pedidos = servidor->Pedidos();
    ASSERT_EQ(pedidos.size(), 1);
    const PedidoRecebido& p = pedidos[0];
    EXPECT_EQ(p.metodo, "POST");
    // The service is told the period really sent, after the cut, and the slash of the document
    // number travels as %2F.
    EXPECT_EQ(p.caminho, "/painel/log.php?cnpj=12.345.678%2F0001-90&terminal=3&de=2025-02-15&ate=2025-03-01");
    EXPECT_EQ(p.Cabecalho("Content-Type"), "application/zip");
    const QMap<QString, EntradaRecebida> e = Entradas(p.corpo);
    EXPECT_EQ(e.keys(), (QStringList{QStringLiteral("2025-02-15/Email.log"), QStringLiteral("2025-02-15/NFe.log"),
                                     QStringLiteral("2025-02-20/Caixa.log"), QStringLiteral("2025-03-01/Email.log")}));
    EXPECT_EQ(e.value(QStringLiteral("2025-02-15/Email.log")).bytes, QByteArray("primeiro dia\r\n").repeated(500));
    EXPECT_EQ(e.value(QStringLiteral("2025-02-15/NFe.log")).bytes, "nota \xc3\xa9 autorizada \xe2\x82\xac\r\n");
    EXPECT_EQ(e.value(QStringLiteral("2025-02-20/Caixa.log")).bytes, "");
    EXPECT_EQ(e.value(QStringLiteral("2025-03-01/Email.log")).bytes, "ultimo dia");
    EXPECT_EQ(e.value(QStringLiteral("2025-02-15/Email.log")).metodo, ZIP_CM_DEFLATE);

    // Exactly one file existed during the post, so no second copy of the logs lay beside the
    // archive.
    ASSERT_EQ(vistosNoEnvio.size(), 1);
    EXPECT_TRUE(vistosNoEnvio[0].startsWith(QLatin1String("kalvolog_"))) << vistosNoEnvio[0].toStdString();
    EXPECT_TRUE(vistosNoEnvio[0].endsWith(QLatin1String(".zip 600"))) << vistosNoEnvio[0].toStdString();
    // The log line keeps the dates as they were asked for, unlike the query, which carries the cut
    // ones.
    EXPECT_TRUE(Log().contains(QStringLiteral("log de 2025-01-01 a 2025-03-01 enviado (%1 bytes)").arg(p.corpo.size())))
        << Log().toStdString();
}

TEST_F(CapturaDeLog, DiasPedidosNoEndereco)
{
    Dia("2025-02-27", "Email.log", "anteontem");
    Dia("2025-02-28", "Email.log", "ontem");
    Dia("2025-03-01", "Email.log", "hoje");
    struct Caso {
        const char* de;
        const char* ate;
        const char* consulta;
        QStringList entradas;
    };
    const Caso casos[] = {
        {"??",
         "2025-03-01",
         "de=2025-02-28&ate=2025-03-01",
         {QStringLiteral("2025-02-28/Email.log"), QStringLiteral("2025-03-01/Email.log")}},
        {"2025-02-28", "2025-02-27", "de=2025-02-28&ate=2025-02-28", {QStringLiteral("2025-02-28/Email.log")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.de);
        // The server keeps the posts of all rows, so each row is measured against the count before
        // it.
        const qsizetype antes = servidor->Pedidos().size();
        Capturar(QString::fromLatin1(c.de), QString::fromLatin1(c.ate));
        const QList<PedidoRecebido> pedidos = servidor->Pedidos();
        ASSERT_EQ(pedidos.size(), antes + 1);
        EXPECT_TRUE(pedidos.back().caminho.endsWith(c.consulta)) << pedidos.back().caminho.toStdString();
        EXPECT_EQ(Entradas(pedidos.back().corpo).keys(), c.entradas);
    }
}

TEST_F(CapturaDeLog, SemLogNadaEnviado)
{
    Capturar(QStringLiteral("2025-02-01"), QStringLiteral("2025-02-10")); // no log folder yet
    EXPECT_TRUE(Log().contains(QStringLiteral("nao ha pasta de log em ") + PastaDosLogs())) << Log().toStdString();

    Dia("2025-01-20", "Email.log", "antes");
    // The log folder exists now, but its only planted day lies before the period, which leads to a
    // message of its own.
    Capturar(QStringLiteral("2025-02-01"), QStringLiteral("2025-02-10"));
    EXPECT_TRUE(Log().contains(QStringLiteral("INFO")));
    EXPECT_TRUE(Log().contains(QStringLiteral("o painel pediu o log de 2025-02-01 a 2025-02-10 e nao ha nada gravado")))
        << Log().toStdString();
    EXPECT_TRUE(servidor->Pedidos().isEmpty());
}

// Without an address folder, or without a terminal, nothing happens at all.
TEST_F(CapturaDeLog, SemEnderecoOuTerminalNadaAcontece)
{
    Dia("2025-03-01", "Email.log", "hoje");
    // No slash in this address, so there is no place to derive log.php from; the next call has a
    // good address and terminal 0.
    CapturarLog(QStringLiteral("painel.kalvo.com"), QStringLiteral("1"), {}, {}, 3, opcoes);
    CapturarLog(servidor->url(QStringLiteral("/painel/pedido")), QStringLiteral("1"), {}, {}, 0, opcoes);
    EXPECT_TRUE(servidor->Pedidos().isEmpty());
    // Not even a log line may appear, unlike the cases where a collection starts and finds
    // nothing.
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(CapturaDeLog, TetoDoPacote)
{
    Dia("2025-03-01", "Email.log", QByteArray("linha do dia\r\n").repeated(2000));
    opcoes.teto = 1 << 30;
    Capturar(QStringLiteral("2025-03-01"), QStringLiteral("2025-03-01"));
    ASSERT_EQ(servidor->Pedidos().size(), 1);
    // The compressed size is measured and not written down as a constant. The limits below are set
    // around it, counting on the same log giving an archive of the same size each time.
    const qint64 tamanho = servidor->Pedidos()[0].corpo.size();

    opcoes.teto = tamanho; // exactly the limit: still sent
    Capturar(QStringLiteral("2025-03-01"), QStringLiteral("2025-03-01"));
    EXPECT_EQ(servidor->Pedidos().size(), 2);

    opcoes.teto = tamanho - 1; // one byte over it: refused
    Capturar(QStringLiteral("2025-03-01"), QStringLiteral("2025-03-01"));
    EXPECT_EQ(servidor->Pedidos().size(), 2);
    EXPECT_TRUE(Log().contains(
        QStringLiteral("o log de 2025-03-01 a 2025-03-01 deu %1 bytes e o teto e %2 -- peca um periodo menor")
            .arg(tamanho)
            .arg(tamanho - 1)))
        << Log().toStdString();
}

// An answer with an error status is only logged and the call returns normally, while a failure of
// the connection itself is thrown to the caller.
TEST_F(CapturaDeLog, RespostasEFalhas)
{
    Dia("2025-03-01", "Email.log", "hoje");

    resposta = Resposta(500, "banco do painel fora");
    // Empty dates mean yesterday and today, so the log of March 1 is found.
    Capturar({}, {});
    EXPECT_EQ(servidor->Pedidos().size(), 1);
    EXPECT_TRUE(Log().contains(QStringLiteral("o painel respondeu 500: banco do painel fora"))) << Log().toStdString();

    // Plain http: the logs carry customer data, nothing goes out.
    ServidorTls semTls{ServidorTls::SemTls{}};
    Capturar({}, {}, semTls.url(QStringLiteral("/painel/pedido")));
    EXPECT_TRUE(semTls.Pedidos().isEmpty());
    EXPECT_TRUE(Log().contains(QStringLiteral("captura de log")));
    EXPECT_TRUE(Log().contains(QStringLiteral("endereco sem https - nada enviado")));

    // The service's certificate is checked: without its CA the post fails, and so does a
    // network failure; both reach the caller.
    opcoes.arquivoCA.clear();
    EXPECT_THROW(Capturar({}, {}), Exception);
    // Still the single post answered with 500: the refused connection delivered no request.
    EXPECT_EQ(servidor->Pedidos().size(), 1);
    EXPECT_GE(servidor->HandshakesRecusados(), 1);

    // With the certificate accepted again, the reset connection is the only cause left for the
    // next failure.
    opcoes.arquivoCA = Pasta() + QStringLiteral("ca.pem");
    RespostaRoteirizada reset;
    reset.modo = RespostaRoteirizada::Resetar;
    resposta = reset;
    EXPECT_THROW(Capturar({}, {}), Exception);
}
