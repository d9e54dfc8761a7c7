// The updater against the loopback fake of the update service: the check, the download, the
// package's checks and unpacking, the incoming folder and the cancel, each in a program folder
// of its own.

#include "admin/update/uAtualizador.h"
#include "admin/update/uAtualizadorPacote.h"
#include "admin/update/uTravaAplicacao.h"
#include "base/Excecoes.h"
#include "log/uLogOperacao.h"

#include "CertificadosDeTeste.h"
#include "PastaDoProgramaDeTeste.h"
#include "ServidorTls.h"
#include "ZipDeTeste.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kalvo;
using kalvo::teste::DeclararTamanho;
using kalvo::teste::EntradaZip;
using kalvo::teste::MontarZip;
using kalvo::teste::RespostaRoteirizada;
using kalvo::teste::ServidorTls;

namespace {

// Runs TAtualizador from check to unpacked package against a scripted TLS server on the loopback,
// in a program folder made for the test. A test scripts the manifest and the package, starts a
// job, waits for it with Esperar and then compares the state, the error text, the log and the
// files on disk. The address reaches the updater through the shared LigacoesAtualizador(), which
// TearDown clears for the next test. A derived fixture delivers packages through the incoming
// folder, and the last test checks on which thread the change notices arrive.
const CertificadosDeTeste& Certs() { return CertificadosDeTeste::Instancia(); }

// This is the name of the running test binary. Packages must carry an entry of that name for the
// updater to treat it as the program's executable.
QString NomeDoExecutavel() { return QFileInfo(CaminhoDoExecutavel()).fileName(); }

RespostaRoteirizada Resposta(int status, const QByteArray& corpo = {}, QList<QByteArray> cabecalhos = {})
{
    RespostaRoteirizada r;
    r.status = status;
    r.corpo = corpo;
    r.cabecalhos = cabecalhos;
    return r;
}

QByteArray Sha(const QByteArray& b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex(); }

// Size and digest are computed from pacote, so the manifest is true for those bytes and a test
// breaks the match by serving others. The extra text is pasted before the closing brace and must
// start with its own comma. Values are not escaped, so they must hold no quotes or backslashes.
QByteArray ManifestoDe(const QByteArray& versao, const QByteArray& arquivo, const QByteArray& pacote, const QByteArray& extra = {})
{
    return "{\"versao\":\"" + versao + "\",\"arquivo\":\"" + arquivo + "\",\"tamanho\":" + QByteArray::number(pacote.size())
        + ",\"sha256\":\"" + Sha(pacote) + "\"" + extra + "}";
}

// Every file of a folder with its bytes, the updater's own folder and the logs aside.
QMap<QString, QByteArray> Conteudo(const QString& pasta)
{
    // Keyed by relative path and sorted, so two snapshots are equal exactly when the same files
    // hold the same bytes, in whatever order the folder was walked.
    QMap<QString, QByteArray> m;
    // Hidden files are included, so a stray dot file would also show up as a difference.
    QDirIterator it(pasta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString caminho = it.next();
        const QString rel = QDir(pasta).relativeFilePath(caminho);
        // These two folders change during a normal run and would make each comparison fail. The
        // final slash limits the match to the folders themselves.
        if (rel.startsWith(QLatin1String("atualizacao/")) || rel.startsWith(QLatin1String("logs/")))
            continue;
        QFile f(caminho);
        f.open(QIODevice::ReadOnly);
        m.insert(rel, f.readAll());
    }
    return m;
}

class Atualizacao : public teste::PastaDoProgramaDeTeste {
protected:
    void SetUp() override
    {
        PastaDoProgramaDeTeste::SetUp();
        servidor = std::make_unique<ServidorTls>(Certs().servidor.certPem, Certs().servidor.chavePem);
        Gravar(Pasta() + QStringLiteral("ca.pem"), Certs().caPem);
        Gravar(Pasta() + NomeDoExecutavel(), "programa antigo");
        a = std::make_unique<TAtualizador>();
        a->DefinirArquivoCA(Pasta() + QStringLiteral("ca.pem"));
        a->DefinirLeitorDaVersao([] { return TVersao::DoTexto(QStringLiteral("1.5.0.3")); });
        Configurar(servidor->url(QStringLiteral("/atualiza")));
    }
    void TearDown() override
    {
        // The updater goes first: its destruction cancels a running job and waits for it, and that
        // job may still use the hooks and the server released below.
        a.reset();
        LigacoesAtualizador() = {};
        servidor.reset();
        PastaDoProgramaDeTeste::TearDown();
    }

    static void Configurar(const QString& endereco)
    {
        // The address comes in two steps: the outer function prepares, and the one it returns
        // gives the address. Both hold the text by value, because they are called after Configurar
        // has returned.
        LigacoesAtualizador().PrepararEndereco = [endereco] { return [endereco] { return endereco; }; };
    }

    // The manifest and its package at the fake service.
    void Publicar(const QByteArray& pacote, const QByteArray& versao = "2.0.0.7", const QByteArray& extra = {})
    {
        // The manifest names the package by a bare file name, which is resolved against the
        // manifest's own address and so lands on /atualiza/pacote.zip.
        servidor->Roteirizar("/atualiza/versao.json", Resposta(200, ManifestoDe(versao, "pacote.zip", pacote, extra)));
        servidor->Roteirizar("/atualiza/pacote.zip", Resposta(200, pacote));
    }

    static QByteArray PacoteBom()
    {
        // Each entry tests a rule for modes: the executable is stored without Unix modes, the
        // library with 0755 and the report with 0600. The name ending in a slash makes a folder
        // entry.
        return MontarZip({{NomeDoExecutavel().toUtf8(), "programa novo", -1},
                          {"lib/libkalvo.so", "biblioteca", 0755},
                          {"Relatorio/", {}},
                          {"Relatorio/venda.json", "{}", 0600}});
    }

    QString Log() const { return QString::fromUtf8(Ler(ArquivoDoLog(QStringLiteral("Atualizacao")))); }
    int PedidosPara(const QByteArray& caminho) const
    {
        // Paths are compared whole, so a request that was redirected counts under each path it
        // asked for.
        int n = 0;
        for (const auto& p : servidor->Pedidos())
            n += p.caminho == caminho;
        return n;
    }
    // A package waiting from an earlier download.
    void PacoteAnterior()
    {
        // The marker holds the version after a UTF-8 byte order mark. The literal is split because
        // a hexadecimal escape takes in all hexadecimal digits that follow, and "\xBF1" would be
        // read as one number.
        Gravar(TAtualizador::PastaPronta() + QStringLiteral("_pacote.ok"), "\xEF\xBB\xBF" "1.9.0.0");
        // A file that no test package contains, to show that the old folder goes as a whole.
        Gravar(TAtualizador::PastaPronta() + QStringLiteral("velho.txt"), "velho");
    }
    // A failed ASSERT leaves Rodar but not the calling test, which then continues with its own
    // checks.
    void Rodar() { a->VerificarEBaixar(); ASSERT_TRUE(a->Esperar(30000)); }

    // Members are destroyed in reverse order, so even without TearDown the updater would go before
    // the server it talks to.
    std::unique_ptr<ServidorTls> servidor;
    std::unique_ptr<TAtualizador> a;
};

TEST_F(Atualizacao, PacoteBomFicaPronto)
{
    const QByteArray pacote = PacoteBom();
    // A digest published in upper case matches the computed one.
    servidor->Roteirizar("/atualiza/versao.json",
                         Resposta(200, ManifestoDe("2.0.0.7", "pacote.zip", pacote, ",\"identidade\":false").replace(Sha(pacote), Sha(pacote).toUpper())));
    servidor->Roteirizar("/atualiza/pacote.zip", Resposta(200, pacote));
    // Taken after SetUp and before the run, so it holds the program as installed.
    const auto antes = Conteudo(Pasta());
    Rodar();
    ASSERT_EQ(a->Estado(), eaPronta) << a->Erro().toStdString();
    // The operator sees three parts of the version, while the marker file and Completa() keep all
    // four.
    EXPECT_EQ(a->DescricaoEstado(), QStringLiteral("Versão 2.0.0 pronta para instalar."));
    EXPECT_TRUE(a->TemPacotePronto());
    EXPECT_EQ(a->VersaoPronta().Completa(), QStringLiteral("2.0.0.7"));
    EXPECT_EQ(a->Percentual(), 100);
    const QString pronta = TAtualizador::PastaPronta();
    EXPECT_EQ(Ler(pronta + QStringLiteral("_pacote.ok")), QByteArray("\xEF\xBB\xBF" "2.0.0.7"));
    EXPECT_FALSE(QFileInfo::exists(pronta + QStringLiteral("_identidade.obrigatoria")));
    EXPECT_EQ(Ler(pronta + NomeDoExecutavel()), "programa novo");
    EXPECT_EQ(Ler(pronta + QStringLiteral("Relatorio/venda.json")), "{}");
    // Zipped without Unix modes, the executable still starts; other files by their modes.
    const auto exe = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // Masking with the three execute bits leaves out the read and write bits, which depend on
    // other rules.
    EXPECT_EQ(QFile::permissions(pronta + NomeDoExecutavel()) & exe, exe);
    EXPECT_EQ(QFile::permissions(pronta + QStringLiteral("lib/libkalvo.so")) & exe, exe);
    EXPECT_EQ(QFile::permissions(pronta + QStringLiteral("Relatorio/venda.json")) & exe, QFileDevice::Permissions());
    // The entry was zipped with 0600, yet other users must be able to read the unpacked file.
    EXPECT_TRUE(QFile::permissions(pronta + QStringLiteral("Relatorio/venda.json")) & QFileDevice::ReadOther);
    EXPECT_FALSE(QFileInfo::exists(TAtualizador::PastaAtualizacao() + QStringLiteral("baixando.part")));
    EXPECT_EQ(Conteudo(Pasta()), antes); // nothing of the program touched

    const auto pedidos = servidor->Pedidos();
    // One request for the manifest and one for the package; a retry or an extra check would show
    // here.
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_EQ(pedidos[0].Cabecalho("User-Agent"), "Kalvo/1.5.0.3 (" + NomeDoExecutavel().toUtf8() + ")");
    EXPECT_TRUE(Log().contains(QStringLiteral("pacote conferido e extraido")));

    // The same version waiting: nothing to download again.
    Publicar(pacote);
    Rodar();
    EXPECT_EQ(a->Estado(), eaPronta);
    EXPECT_EQ(PedidosPara("/atualiza/pacote.zip"), 1);
}

TEST_F(Atualizacao, IdentidadeObrigatoriaMarcada)
{
    // The manifest demands an identity and the package brings its file, so it is accepted. The
    // same demand without the file is refused in the next test.
    Publicar(MontarZip({{"identidade-revenda.json", "{}"}, {"a.txt", "a"}}), "2.0.0.7", ",\"identidade\":true");
    Rodar();
    ASSERT_EQ(a->Estado(), eaPronta) << a->Erro().toStdString();
    // The demand is kept beside the package as a marker file, so it can still be read after the
    // manifest is gone.
    EXPECT_EQ(Ler(TAtualizador::PastaPronta() + QStringLiteral("_identidade.obrigatoria")), "1");
}

TEST_F(Atualizacao, PacotesRecusadosNaoDeixamNada)
{
    const QByteArray bom = PacoteBom();
    QByteArray virado = bom;
    // One bit changes and the length does not, so the size check passes and the digest alone can
    // tell the two packages apart.
    virado[virado.size() / 2] = char(virado[virado.size() / 2] ^ 0x01);
    // Its size and digest are those the manifest states, so it gets through both checks and is
    // refused only on being opened as a zip.
    const QByteArray naoZip(bom.size(), 'x');
    struct Caso {
        const char* nome;
        QByteArray manifesto; // the package the manifest describes
        QByteArray servido;   // what the service sends
        QByteArray extra;
        const char* erro;
    };
    // An empty "servido" means that the service sends the very package the manifest describes. The
    // cases with bad entries therefore pass size and digest, and their refusal comes from the
    // check of the contents. For the 2 GiB case, 0x50000000 is 1,342,177,280 bytes: one entry
    // would fit, but two add up to 2,684,354,560, above the 2,147,483,648 of 2 GiB.
    const Caso casos[] = {
        {"um byte a menos", bom, bom.left(bom.size() - 1), {},
         "O pacote chegou incompleto (%1 de %2 bytes). Vou tentar de novo na próxima abertura."},
        {"um byte trocado", virado, bom, {},
         "O pacote baixado não confere com a assinatura publicada. Nada foi alterado no sistema."},
        {"nao e zip", naoZip, naoZip, {}, "O arquivo baixado não é um pacote válido."},
        {"sobe pasta", MontarZip({{"a.txt", "a"}, {"../x", "fora"}}), {}, {}, "O arquivo baixado não é um pacote válido."},
        {"caminho absoluto", MontarZip({{(Pasta() + QStringLiteral("fora-absoluto")).toUtf8(), "fora"}}), {}, {},
         "O arquivo baixado não é um pacote válido."},
        {"barra invertida", MontarZip({{"..\\x", "fora"}}), {}, {}, "O arquivo baixado não é um pacote válido."},
        {"letra de unidade", MontarZip({{"C:x", "fora"}}), {}, {}, "O arquivo baixado não é um pacote válido."},
        {"link simbolico", MontarZip({{"a.txt", "a"}, {"link", "/etc/passwd", 0777, true}}), {}, {},
         "O arquivo baixado não é um pacote válido."},
        {"identidade ausente", bom, {}, ",\"identidade\":true", "O pacote nao trouxe a identidade obrigatoria."},
        // An entry inflating past what it declares, and declared sizes past 2 GiB in all.
        {"infla demais", DeclararTamanho(MontarZip({{"a.txt", QByteArray(4000, 'a')}}), 100), {}, {},
         "O arquivo baixado não é um pacote válido."},
        {"mais de 2 GiB", DeclararTamanho(MontarZip({{"a.txt", "a"}, {"b.txt", "b"}}), 0x50000000u), {}, {},
         "O arquivo baixado não é um pacote válido."},
        {"mais que o tamanho", bom, bom + QByteArray(4096, 'z'), {},
         "Falhou ao baixar a atualização: O servidor mandou mais que os %1 bytes do pacote."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Put back in each round, so that the checks below show a failed download also removing
        // the package that was ready before it.
        PacoteAnterior();
        const auto antes = Conteudo(Pasta());
        servidor->Roteirizar("/atualiza/versao.json", Resposta(200, ManifestoDe("2.0.0.7", "pacote.zip", c.manifesto, c.extra)));
        servidor->Roteirizar("/atualiza/pacote.zip", Resposta(200, c.servido.isEmpty() ? c.manifesto : c.servido));
        Rodar();
        EXPECT_EQ(a->Estado(), eaErro);
        const qint64 servido = c.servido.isEmpty() ? c.manifesto.size() : c.servido.size();
        QString esperado = QString::fromUtf8(c.erro);
        // The text with two numbers also contains %1, so it must be tested first. With a package
        // of 1000 bytes cut by one, it reads "999 de 1000 bytes"; the text with one number takes
        // the size from the manifest.
        if (esperado.contains(QLatin1String("%2")))
            esperado = esperado.arg(servido).arg(c.manifesto.size());
        else if (esperado.contains(QLatin1String("%1")))
            esperado = esperado.arg(c.manifesto.size());
        EXPECT_EQ(a->Erro(), esperado);
        EXPECT_FALSE(a->TemPacotePronto());
        EXPECT_FALSE(QFileInfo::exists(TAtualizador::PastaPronta()));
        EXPECT_FALSE(QFileInfo::exists(TAtualizador::PastaAtualizacao() + QStringLiteral("baixando.part")));
        // Where the absolute entry, and on the next line the one that climbs a folder, would have
        // landed had they been unpacked.
        EXPECT_FALSE(QFileInfo::exists(Pasta() + QStringLiteral("fora-absoluto")));
        EXPECT_FALSE(QFileInfo::exists(Pasta() + QStringLiteral("atualizacao/x")));
        EXPECT_EQ(Conteudo(Pasta()), antes);
    }
    // The short package was refused on its size: no digest was computed for it.
    const QString log = Log();
    // The log grows over all the cases, and the single entry belongs to the package with a changed
    // byte.
    EXPECT_EQ(log.count(QStringLiteral("sha256 divergente")), 1);
}

TEST_F(Atualizacao, LimiteDosTamanhosDeclaradosSomados)
{
    // Under a small limit: each entry fits, together they do not; nothing is written.
    Gravar(Pasta() + QStringLiteral("p.zip"), MontarZip({{"a.txt", QByteArray(600, 'a')}, {"b.txt", QByteArray(600, 'b')}}));
    const QString destino = Pasta() + QStringLiteral("destino/");
    // The two entries declare 600 bytes each: either fits in 1000, but the sum of 1200 does not.
    EXPECT_THROW(ExtrairPacote(Pasta() + QStringLiteral("p.zip"), destino, NomeDoExecutavel(), 1000), EPacoteInvalido);
    // The first entry would have fitted by itself, so its absence shows that the sum is checked
    // before anything is written.
    EXPECT_FALSE(QFileInfo::exists(destino + QStringLiteral("a.txt")));
    // A total equal to the limit is accepted.
    ExtrairPacote(Pasta() + QStringLiteral("p.zip"), destino, NomeDoExecutavel(), 1200);
    EXPECT_EQ(Ler(destino + QStringLiteral("b.txt")), QByteArray(600, 'b'));
}

TEST_F(Atualizacao, ChecagemSemDownload)
{
    const QByteArray pacote = PacoteBom();
    struct Caso { const char* nome; QByteArray manifesto; TEstadoAtualizacao estado; const char* erro; };
    // The "v" in front is accepted, and 1.5.0 brings nothing new to 1.5.0.3. In the second case
    // 2.0.0 is newer, but its minimum of 1.6 is above the installed version, so the download is
    // refused with the minimum written as 1.6.0. The third manifest has a version and no file
    // name.
    const Caso casos[] = {
        {"mesma versao", ManifestoDe("v1.5.0", "pacote.zip", pacote), eaSemNovidade, ""},
        {"minima acima", ManifestoDe("2.0.0", "pacote.zip", pacote, ",\"minima\":\"1.6\""), eaErro,
         "A versão 2.0.0 exige que o sistema esteja pelo menos na 1.6.0 (aqui está na 1.5.0). Atualize pelo instalador "
         "completo."},
        {"manifesto torto", "{\"versao\":\"2.0\"}", eaErro, "O manifesto não diz qual arquivo baixar."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        servidor->Roteirizar("/atualiza/versao.json", Resposta(200, c.manifesto));
        Rodar();
        EXPECT_EQ(a->Estado(), c.estado);
        EXPECT_EQ(a->Erro(), QString::fromUtf8(c.erro));
    }
    servidor->Roteirizar("/atualiza/versao.json", Resposta(404, "nada", {}));
    Rodar();
    // The fake's reason phrase is always "Resposta".
    EXPECT_EQ(a->Erro(), QStringLiteral("Não consegui falar com o servidor de atualizações. O servidor respondeu 404 (Resposta)."));
    // Counted over all the rounds above: none of these outcomes may lead to a download.
    EXPECT_EQ(PedidosPara("/atualiza/pacote.zip"), 0);
}

TEST_F(Atualizacao, FonteDoEnderecoQueFalhaFicaOciosa)
{
    // The outer function succeeds and the one it returns throws, as when the address is kept in a
    // database that cannot be reached.
    LigacoesAtualizador().PrepararEndereco = [] {
        return []() -> QString { throw Exception(QStringLiteral("banco fora")); };
    };
    // Configured means that the hook is set; whether it can deliver an address comes out when the
    // job runs.
    EXPECT_TRUE(a->Configurado());
    Rodar();
    // An address that cannot be read is no error for the operator: the job ends idle and the
    // reason goes to the log.
    EXPECT_EQ(a->Estado(), eaOciosa);
    EXPECT_TRUE(Log().contains(QStringLiteral("url indisponivel")));
    EXPECT_TRUE(Log().contains(QStringLiteral("sem URL configurada - nada a fazer")));
    EXPECT_TRUE(servidor->Pedidos().isEmpty());

    LigacoesAtualizador() = {};
    EXPECT_FALSE(a->Configurado());
}

TEST_F(Atualizacao, ManifestoSoPorHttps)
{
    ServidorTls http(ServidorTls::SemTls{});
    const QString semEsquema = http.url(QStringLiteral("/atualiza")).mid(7);
    for (const QString& endereco : {http.url(QStringLiteral("/atualiza")), semEsquema}) {
        SCOPED_TRACE(endereco.toStdString());
        Configurar(endereco);
        Rodar();
        EXPECT_EQ(a->Estado(), eaErro);
        EXPECT_EQ(a->Erro(), QStringLiteral("O endereço de atualização usa http, e por http o pacote pode ser trocado no "
                                            "caminho. Troque o endereço para https."));
        EXPECT_TRUE(Log().contains(QStringLiteral("endereco sem https")));
    }
    // The refusal comes before any connection: the plain server saw no request from either
    // address.
    EXPECT_TRUE(http.Pedidos().isEmpty());
}

TEST_F(Atualizacao, PacotePorHttpConfereODigestoDoManifesto)
{
    ServidorTls http(ServidorTls::SemTls{});
    const QByteArray pacote = PacoteBom();
    const QByteArray endereco = http.url(QStringLiteral("/p.zip")).toUtf8();
    // The good round must come first and clean up after itself, or the altered one would find the
    // version already there.
    for (bool adulterado : {false, true}) {
        SCOPED_TRACE(adulterado);
        // The manifest still travels over https, and its digest is what vouches for a package
        // fetched over plain http from an absolute address.
        servidor->Roteirizar("/atualiza/versao.json", Resposta(200, ManifestoDe("2.0.0.7", endereco, pacote)));
        QByteArray servido = pacote;
        // One bit of one byte changes and the length stays the same, so the refusal has to come
        // from the digest.
        if (adulterado)
            servido[10] = char(servido[10] ^ 0x20);
        http.Roteirizar("/p.zip", Resposta(200, servido));
        Rodar();
        EXPECT_TRUE(Log().contains(QStringLiteral("o pacote vem por http - quem o protege e o sha256 do manifesto")));
        if (adulterado) {
            EXPECT_EQ(a->Estado(), eaErro);
            EXPECT_EQ(a->Erro(), QStringLiteral("O pacote baixado não confere com a assinatura publicada. Nada foi alterado no sistema."));
            EXPECT_FALSE(a->TemPacotePronto());
        } else {
            EXPECT_EQ(a->Estado(), eaPronta) << a->Erro().toStdString();
            QDir(TAtualizador::PastaPronta()).removeRecursively();
        }
    }
}

TEST_F(Atualizacao, Redirecionamentos)
{
    const QByteArray pacote = PacoteBom();
    // Relative, "/" and "//" hops, then the package.
    servidor->Roteirizar("/atualiza/versao.json", Resposta(302, {}, {"Location: outro.json"}));
    servidor->Roteirizar("/atualiza/outro.json", Resposta(301, {}, {"Location: /meio/v.json"}));
    servidor->Roteirizar("/meio/v.json",
                         Resposta(307, {}, {"Location: //localhost:" + QByteArray::number(servidor->porta()) + "/fim/v.json"}));
    // The bare "pacote.zip" is resolved against the address where the manifest was finally found,
    // hence /fim/ and not /atualiza/.
    servidor->Roteirizar("/fim/v.json", Resposta(200, ManifestoDe("2.0.0.7", "pacote.zip", pacote)));
    servidor->Roteirizar("/fim/pacote.zip", Resposta(200, pacote));
    Rodar();
    EXPECT_EQ(a->Estado(), eaPronta) << a->Erro().toStdString();
    // The log shows the relative Location already resolved to a full address.
    EXPECT_TRUE(Log().contains(QStringLiteral("/atualiza/versao.json -> ") + servidor->url(QStringLiteral("/atualiza/outro.json"))));

    // Five followed, the sixth refused.
    for (int saltos : {5, 6}) {
        SCOPED_TRACE(saltos);
        // A package left by the previous round would count as ready and hide the outcome of this
        // one.
        QDir(TAtualizador::PastaPronta()).removeRecursively();
        servidor->Roteirizar("/atualiza/versao.json", Resposta(302, {}, {"Location: /r1"}));
        // The manifest's path makes the first hop and the loop adds saltos - 1 more. For 5 that is
        // versao.json to /r1, then /r1 to /r2 and on to /r5, which answers with the manifest.
        for (int i = 1; i < saltos; ++i)
            servidor->Roteirizar("/r" + QByteArray::number(i), Resposta(302, {}, {"Location: /r" + QByteArray::number(i + 1)}));
        // The package address is absolute because a bare name would be resolved against /r5 or /r6
        // and point to the root of the server.
        servidor->Roteirizar("/r" + QByteArray::number(saltos), Resposta(200, ManifestoDe("2.0.0.7", servidor->url(QStringLiteral("/atualiza/pacote.zip")).toUtf8(), pacote)));
        servidor->Roteirizar("/atualiza/pacote.zip", Resposta(200, pacote));
        Rodar();
        if (saltos == 5) {
            EXPECT_EQ(a->Estado(), eaPronta) << a->Erro().toStdString();
        } else {
            EXPECT_EQ(a->Erro(), QStringLiteral("Não consegui falar com o servidor de atualizações. O servidor de atualizações "
                                                "redirecionou demais."));
        }
    }

    // Down to http after two https hops.
    ServidorTls http(ServidorTls::SemTls{});
    // The drop to http comes at the third hop, so each redirect has to be checked and not just the
    // first.
    servidor->Roteirizar("/atualiza/versao.json", Resposta(302, {}, {"Location: /h1"}));
    servidor->Roteirizar("/h1", Resposta(302, {}, {"Location: /h2"}));
    servidor->Roteirizar("/h2", Resposta(302, {}, {"Location: " + http.url(QStringLiteral("/v.json")).toUtf8()}));
    Rodar();
    EXPECT_EQ(a->Erro(), QStringLiteral("Não consegui falar com o servidor de atualizações. O servidor de atualizações "
                                        "redirecionou de https para http (")
                             + http.url(QStringLiteral("/v.json"))
                             + QStringLiteral("). Recusado: por http o pacote pode ser trocado no caminho."));
    // The http address was refused before it was contacted.
    EXPECT_TRUE(http.Pedidos().isEmpty());

    // Another scheme and an empty Location.
    servidor->Roteirizar("/atualiza/versao.json", Resposta(302, {}, {"Location: ftp://localhost/v.json"}));
    Rodar();
    EXPECT_EQ(a->Erro(), QStringLiteral("Não consegui falar com o servidor de atualizações. O servidor redirecionou para um "
                                        "endereço que não é http/https: ftp://localhost/v.json"));
    // A redirect status without a Location header ends in an error of its own instead of being
    // retried.
    servidor->Roteirizar("/atualiza/versao.json", Resposta(302, {}, {}));
    Rodar();
    EXPECT_EQ(a->Erro(), QStringLiteral("Não consegui falar com o servidor de atualizações. O servidor mandou redirecionar, mas "
                                        "não disse para onde."));
}

TEST_F(Atualizacao, DoisPedidosSeguidosFazemUmJob)
{
    // With no newer version the job ends after the manifest, so a second job would show up as a
    // second request.
    RespostaRoteirizada lenta = Resposta(200, ManifestoDe("1.5.0", "pacote.zip", "x"));
    // The delay keeps the first job busy when the second call arrives; with a quick answer the
    // first could already be over, and a second job would be legitimate.
    lenta.atrasoMs = 500;
    servidor->Roteirizar("/atualiza/versao.json", lenta);
    a->VerificarEBaixar();
    a->VerificarEBaixar();
    EXPECT_TRUE(a->Ocupado());
    ASSERT_TRUE(a->Esperar(30000));
    EXPECT_EQ(PedidosPara("/atualiza/versao.json"), 1);
    EXPECT_EQ(a->Estado(), eaSemNovidade);
}

TEST_F(Atualizacao, CancelarDuranteODownload)
{
    const QByteArray pacote = PacoteBom();
    servidor->Roteirizar("/atualiza/versao.json", Resposta(200, ManifestoDe("2.0.0.7", "pacote.zip", pacote)));
    RespostaRoteirizada lenta = Resposta(200, {});
    lenta.modo = RespostaRoteirizada::EmPedacos;
    // The package goes out 16 bytes at a time, 100 ms apart, which leaves time to cancel halfway.
    // A package of 480 bytes would take 30 pieces and about three seconds.
    for (qsizetype i = 0; i < pacote.size(); i += 16)
        lenta.pedacos << pacote.mid(i, 16);
    lenta.intervaloMs = 100;
    servidor->Roteirizar("/atualiza/pacote.zip", lenta);
    a->VerificarEBaixar();
    QElapsedTimer t;
    t.start();
    // Waits for the first bytes to arrive, since an earlier cancel would stop the manifest and not
    // the download. The limit of 20 seconds keeps a broken run from hanging.
    while (a->BytesBaixados() == 0 && t.elapsed() < 20000)
        QThread::msleep(10);
    EXPECT_EQ(a->Estado(), eaBaixando);
    EXPECT_LT(a->Percentual(), 100);
    a->Cancelar();
    ASSERT_TRUE(a->Esperar(30000));
    // Cancelling is no error: the version read from the manifest stays known and is offered again.
    EXPECT_EQ(a->Estado(), eaDisponivel);
    EXPECT_EQ(a->DescricaoEstado(), QStringLiteral("Versão 2.0.0 disponível."));
    EXPECT_FALSE(QFileInfo::exists(TAtualizador::PastaAtualizacao() + QStringLiteral("baixando.part")));
    EXPECT_FALSE(a->TemPacotePronto());
    EXPECT_TRUE(Log().contains(QStringLiteral("cancelado pelo operador")));
}

TEST_F(Atualizacao, CancelarDuranteOManifestoNaoBaixa)
{
    RespostaRoteirizada parada;
    // The request is taken and gets no answer, so the job is still waiting when it is cancelled.
    parada.modo = RespostaRoteirizada::Silenciar;
    servidor->Roteirizar("/atualiza/versao.json", parada);
    a->VerificarEBaixar();
    QElapsedTimer t;
    t.start();
    // The cancel must meet a request in flight, so the test waits until the server has recorded
    // it.
    while (servidor->Pedidos().isEmpty() && t.elapsed() < 20000)
        QThread::msleep(10);
    a->Cancelar();
    ASSERT_TRUE(a->Esperar(10000)); // well before the answer time-out
    // No manifest was read, so there is no version to offer and the state goes back to idle,
    // unlike a cancel during the download.
    EXPECT_EQ(a->Estado(), eaOciosa);
    EXPECT_EQ(PedidosPara("/atualiza/pacote.zip"), 0);

    // At exit a request in flight is cancelled and waited for.
    servidor->Roteirizar("/atualiza/versao.json", parada);
    a->VerificarEBaixar();
    t.restart();
    // The request of the first half is still counted, so the second one has arrived when the count
    // reaches 2.
    while (PedidosPara("/atualiza/versao.json") < 2 && t.elapsed() < 20000)
        QThread::msleep(10);
    t.restart();
    // No call to Cancelar here: destroying the updater has to stop the job by itself, and within
    // ten seconds.
    a.reset();
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(PedidosPara("/atualiza/pacote.zip"), 0);
}

// Delivers packages through the incoming folder instead of the service. The hooks and the server
// of the base fixture stay in place, so a test can also see whether the service was asked.
class EntradaLocal : public Atualizacao {
protected:
    // Without comPacote just the manifest is written, which makes a delivery that is still
    // incomplete.
    void Entregar(const QByteArray& pacote, const QByteArray& versao, const QByteArray& extra = {}, bool comPacote = true)
    {
        Gravar(TAtualizador::PastaEntrada() + QStringLiteral("versao.json"), ManifestoDe(versao, "pacote.zip", pacote, extra));
        if (comPacote)
            Gravar(TAtualizador::PastaEntrada() + QStringLiteral("pacote.zip"), pacote);
    }
    bool Entregue(const char* nome) const { return QFileInfo::exists(TAtualizador::PastaEntrada() + QString::fromLatin1(nome)); }
};

TEST_F(EntradaLocal, CasosDaPastaDeEntrada)
{
    const QByteArray pacote = PacoteBom();
    struct Caso {
        const char* nome;
        QByteArray versao;
        QByteArray extra;
        bool comPacote;
        bool tomado;      // went to "pronta"
        bool ficou;       // the incoming files are still there
        const char* log;
    };
    const Caso casos[] = {
        {"mais nova", "2.0.0.7", {}, true, true, false, "consumida - versao 2.0.0 foi para a fila"},
        {"nao e mais nova", "1.5.0.9", {}, true, false, false, "pacote 1.5.0 nao e mais novo que o instalado 1.5.0"},
        {"reaplicar a mesma", "1.5.0.9", ",\"reaplicar\":true", true, true, false, "versao 1.5.0 pronta para instalar"},
        {"sem o pacote", "2.0.0.7", {}, false, false, true, "falta pacote.zip"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears what the previous case left, above all a ready package, which would make
        // TemPacotePronto() true for the wrong reason.
        QDir(TAtualizador::PastaAtualizacao()).removeRecursively();
        Entregar(pacote, c.versao, c.extra, c.comPacote);
        a->Verificar();
        ASSERT_TRUE(a->Esperar(30000));
        EXPECT_EQ(a->TemPacotePronto(), c.tomado) << a->Erro().toStdString();
        EXPECT_EQ(Entregue("versao.json"), c.ficou);
        // The log is not cleared between cases, so each one looks for a text that the earlier
        // cases do not write.
        EXPECT_TRUE(Log().contains(QString::fromLatin1(c.log)));
    }
    // A package taken from the folder is no reason to ask the service.
    EXPECT_EQ(PedidosPara("/atualiza/versao.json"), 2);
}

TEST_F(EntradaLocal, TravaDeOutroProcessoNaoMexeEmNada)
{
    Entregar(PacoteBom(), "2.0.0.7");
    // The first pipe tells the parent that the child has the lock, and the second keeps the child
    // alive until the parent has finished checking.
    int pronto[2], fim[2];
    ASSERT_EQ(pipe(pronto), 0);
    ASSERT_EQ(pipe(fim), 0);
    // The child only makes system calls: other threads of this process may hold locks at the fork.
    const QByteArray arquivo = QFile::encodeName(TTravaAplicacao::Arquivo(Pasta()));
    // The lock path was encoded before this point, because the child must not allocate memory.
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        const int fd = ::open(arquivo.constData(), O_RDWR | O_CREAT, 0644);
        // 'S' is sent only if the file was opened and the exclusive lock obtained. LOCK_NB makes a
        // lock held elsewhere an immediate 'N' instead of a wait.
        const char c = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'S' : 'N';
        (void)!write(pronto[1], &c, 1);
        // Blocks until the parent writes its byte; the lock is held for all that time.
        char x;
        (void)!read(fim[0], &x, 1);
        // Leaves without running destructors or exit handlers, which belong to the parent's test
        // run. The system closes the descriptor, and with it the lock goes.
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(pronto[0], &c, 1), 1);
    ASSERT_EQ(c, 'S');
    EXPECT_TRUE(a->ConsumirEntradaLocal()); // handled: no online check now
    EXPECT_TRUE(Entregue("versao.json"));
    EXPECT_TRUE(Entregue("pacote.zip"));
    EXPECT_FALSE(QFileInfo::exists(TAtualizador::PastaPronta()));
    (void)!write(fim[1], "x", 1);
    int status = 0;
    // The child must be gone, and its lock with it, before the second attempt below.
    waitpid(filho, &status, 0);
    // The lock file is never deleted; free again, the package is taken.
    EXPECT_TRUE(QFileInfo::exists(TTravaAplicacao::Arquivo(Pasta())));
    EXPECT_TRUE(a->ConsumirEntradaLocal());
    EXPECT_TRUE(a->TemPacotePronto());
    EXPECT_TRUE(QFileInfo::exists(TTravaAplicacao::Arquivo(Pasta())));
}

// It leaves its application object behind for the rest of the program.
TEST_F(Atualizacao, AvisosChegamPelaFilaDaLinhaPrincipal)
{
    // QCoreApplication keeps references to argc and argv for as long as it lives, and this object
    // outlives the test, so they have to be static.
    static int argc = 1;
    static char nome[] = "admin_update_atualizador";
    static char* argv[] = {nome, nullptr};
    auto* app = new QCoreApplication(argc, argv);
    int avisos = 0;
    // Once false it stays false, so a single notice on another thread is enough to fail the test.
    bool naLinhaPrincipal = true;
    a->DefinirAoMudar([&] {
        ++avisos;
        naLinhaPrincipal = naLinhaPrincipal && QThread::currentThread() == app->thread();
        // Each notice throws after it has been counted, so a count above one shows that a failing
        // notice does not hold back the next.
        throw Exception(QStringLiteral("um aviso que falha não para nada"));
    });
    Publicar(PacoteBom());
    Rodar();
    EXPECT_EQ(a->Estado(), eaPronta);
    EXPECT_EQ(avisos, 0); // queued, not called from the task
    // Delivers the queued notices on this thread, where the application object was created.
    QCoreApplication::processEvents();
    EXPECT_GT(avisos, 3); // checking, available, downloading, checking the package, ready
    EXPECT_TRUE(naLinhaPrincipal);
}

} // namespace
