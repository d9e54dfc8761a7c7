// Installing a waiting package over a program folder of its own: the moves, their rollback after
// a failure at any of them, the identity the package carries, and the start-up's rollback after
// the process ended at any step (the built program on the folder), also when that rollback is
// itself cut short. This program is also its own stand-in for the restart and the re-execution.

#include "admin/update/uArquivosDaAtualizacao.h"
#include "admin/update/uAtualizador.h"
#include "admin/update/uInstalacao.h"
#include "admin/update/uTravaAplicacao.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"

#include "BancoDeTeste.h"
#include "CertificadosDeTeste.h"
#include "PastaDoProgramaDeTeste.h"
#include "ServidorTls.h"

#include <QDate>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kalvo;

namespace {

// Name under which the fixtures keep the "installed" executable, the same as that of the running
// test binary.
QString Exe()
{
    return QFileInfo(CaminhoDoExecutavel()).fileName();
}

// Every file of a folder with its bytes, the updater's own folder and the logs aside.
QMap<QString, QByteArray> Conteudo(const QString& pasta)
{
    QMap<QString, QByteArray> m;
    QDirIterator it(pasta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString caminho = it.next();
        const QString rel = QDir(pasta).relativeFilePath(caminho);
        // The paths are relative to the folder given. Called on the program folder, this skips the
        // waiting package; called on the package folder itself, the same files have no such prefix
        // and are all read, so one function takes both pictures.
        if (rel.startsWith(QLatin1String("atualizacao/")) || rel.startsWith(QLatin1String("logs/")))
            continue;
        QFile f(caminho);
        f.open(QIODevice::ReadOnly);
        m.insert(rel, f.readAll());
    }
    return m;
}

// The real file system, with a chosen move (a rename or a second name) failing, or the process
// ended right before a chosen operation (moves and deletions alike).
class TArquivosDeTeste : public IArquivosDaAtualizacao {
public:
    // Both numbers count from 1 since this call, and 0 never matches, so Armar(0, 0) lets
    // everything through. Moves are numbered among moves only; operations also count deletions and
    // synchronized writes.
    void Armar(int aFalharNoMovimento, int aTerminarNaOperacao, std::function<void()> aAntesDaFalha = {})
    {
        falharNoMovimento = aFalharNoMovimento;
        terminarNaOperacao = aTerminarNaOperacao;
        antesDaFalha = std::move(aAntesDaFalha);
        movimentos = operacoes = 0;
    }
    // When set and true for a path, the deletion is refused as if the file were busy.
    std::function<bool(const QString&)> naoApagar;

    bool Mover(const QString& de, const QString& para, QString& erro) override
    {
        // A chosen failure returns before the real call, so the disk stays as it was at that
        // moment.
        return Movimento(erro) && Base().Mover(de, para, erro);
    }
    bool Ligar(const QString& de, const QString& para, QString& erro) override
    {
        return Movimento(erro) && Base().Ligar(de, para, erro);
    }
    bool Apagar(const QString& arquivo, QString& erro) override
    {
        // A deletion advances only the operation count, so the numbers of the moves stay the same
        // however many files are deleted between them.
        Operacao();
        if (naoApagar && naoApagar(arquivo)) {
            erro = QStringLiteral("Dispositivo ou recurso ocupado");
            return false;
        }
        return Base().Apagar(arquivo, erro);
    }
    // Creating folders and synchronizing them are not counted, so the numbers used in the tests
    // leave them out.
    bool CriarPasta(const QString& pasta, QString& erro) override { return Base().CriarPasta(pasta, erro); }
    bool GravarSincronizado(const QString& arquivo, const QByteArray& bytes, QString& erro) override
    {
        // Counted as an operation but not as a move; the installer's journal comes through here
        // and is operation 1.
        Operacao();
        return Base().GravarSincronizado(arquivo, bytes, erro);
    }
    bool Sincronizar(const QString& pasta, QString& erro) override { return Base().Sincronizar(pasta, erro); }

private:
    static IArquivosDaAtualizacao& Base() { return ArquivosDoSistema(); }
    void Operacao()
    {
        // The count goes up before the real work, so ending at n leaves exactly n - 1 operations
        // done. _exit runs no destructor and no exit handler, much like a process that is killed,
        // and 9 is the code the tests look for.
        if (++operacoes == terminarNaOperacao)
            ::_exit(9);
    }
    bool Movimento(QString& erro)
    {
        // Counted first, because every move is also an operation.
        Operacao();
        if (++movimentos != falharNoMovimento)
            return true;
        // Lets a test change the disk at the very moment of the failure, before the installer
        // hears of it and starts its rollback.
        if (antesDaFalha)
            antesDaFalha();
        erro = QStringLiteral("Permissão negada");
        return false;
    }
    int falharNoMovimento = 0, terminarNaOperacao = 0, movimentos = 0, operacoes = 0;
    std::function<void()> antesDaFalha;
};

// Runs f in a child process: its exit code (9 when the file operations ended it).
int Filho(const std::function<void()>& f)
{
    // The child works on a copy of the test's memory and on the same disk. What it arms or changes
    // in objects is gone with it, and the parent sees only the files it leaves.
    const pid_t p = ::fork();
    if (p == 0) {
        f();
        ::_exit(0);
    }
    int estado = 0;
    ::waitpid(p, &estado, 0);
    // -1 tells a child ended by a signal from one that ended by itself.
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

// A child process holding the updater's lock of a folder until the object goes.
class TravaDeOutroProcesso {
public:
    // Two pipes keep both sides in step: the child reports on the first whether it got the lock,
    // and the constructor waits for that byte; on the second the child waits for the order to end.
    // After construction the lock is therefore either held or known to be refused.
    explicit TravaDeOutroProcesso(const QString& pasta)
    {
        (void)!pipe(pronto_);
        (void)!pipe(fim_);
        // Worked out before the fork, so that the child is left with plain system calls.
        const QByteArray arquivo = QFile::encodeName(TTravaAplicacao::Arquivo(pasta));
        filho_ = fork();
        if (filho_ == 0) {
            const int fd = ::open(arquivo.constData(), O_RDWR | O_CREAT, 0644);
            // LOCK_NB makes a lock that is already taken come back as 'N' at once; without it the
            // child would wait and the constructor with it.
            const char c = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'S' : 'N';
            (void)!write(pronto_[1], &c, 1);
            char x;
            (void)!read(fim_[0], &x, 1);
            _exit(0);
        }
        (void)!read(pronto_[0], &tomada_, 1);
    }
    ~TravaDeOutroProcesso()
    {
        (void)!write(fim_[1], "x", 1);
        // The lock goes when the child's descriptor closes at its end, so waiting here means that
        // it is free once the destructor returns.
        waitpid(filho_, nullptr, 0);
        for (int fd : {pronto_[0], pronto_[1], fim_[0], fim_[1]})
            ::close(fd);
    }
    bool Tomada() const { return tomada_ == 'S'; }

private:
    int pronto_[2]{}, fim_[2]{};
    pid_t filho_ = -1;
    char tomada_ = 0;
};

// A small installed version and a package waiting for it. The package replaces two files, the
// executable and the library, and adds two, the report and the one in sub. The two pictures, antes
// and pacote, are what a refused or undone installation must give back.
class Instalacao : public teste::PastaDoProgramaDeTeste {
protected:
    void SetUp() override
    {
        PastaDoProgramaDeTeste::SetUp();
        Gravar(Pasta() + Exe(), "programa antigo");
        Gravar(Pasta() + QStringLiteral("lib/libkalvo.so"), "biblioteca antiga");
        // The package does not carry this file, so it has to survive every installation unchanged
        // and without a .old.
        Gravar(Pasta() + QStringLiteral("Relatorio/venda.json"), "layout");
        const QString pronta = TAtualizador::PastaPronta();
        // The version follows a byte order mark, which the reading has to skip. The literal is in
        // two pieces because the "2" would otherwise be taken as part of the hexadecimal escape.
        Gravar(pronta + QStringLiteral("_pacote.ok"), "\xEF\xBB\xBF" "2.0.0.7");
        Gravar(pronta + Exe(), "programa novo");
        Gravar(pronta + QStringLiteral("lib/libkalvo.so"), "biblioteca nova");
        // Has no counterpart in the program folder, not even the folder novo: installing it takes
        // one move and leaves no .old.
        Gravar(pronta + QStringLiteral("Relatorio/novo/cupom.json"), "cupom");
        // Markers are known at the root in any letter case; in a sub-folder a name is a file.
        Gravar(pronta + QStringLiteral("_IDENTIDADE.Obrigatoria"), "1");
        Gravar(pronta + QStringLiteral("Identidade-Revenda.JSON"), "{}");
        Gravar(pronta + QStringLiteral("sub/_pacote.ok"), "de uma pasta");
        Fotografar();
        a = std::make_unique<TAtualizador>();
        // The updater keeps using this object, which is why a test can arm it again between calls
        // to Aplicar.
        a->DefinirArquivos(&arquivos);
        a->DefinirLeitorDaVersao([] { return TVersao::DoTexto(QStringLiteral("1.5.0.3")); });
    }
    void TearDown() override
    {
        a.reset();
        PastaDoProgramaDeTeste::TearDown();
    }

    // A test that plants more files takes the pictures again, otherwise its own additions would
    // look like damage.
    void Fotografar()
    {
        antes = Conteudo(Pasta());
        pacote = Conteudo(TAtualizador::PastaPronta());
    }

    // The program folder after a full installation. Replaced files leave their old bytes in a .old
    // beside them and added files leave none, while the markers and the identity of SetUp don't
    // appear. The argument serves the test that puts another program in the executable's place.
    QMap<QString, QByteArray> Novo(const QByteArray& exeAntigo = "programa antigo") const
    {
        return {{Exe(), "programa novo"},
                {Exe() + QStringLiteral(".old"), exeAntigo},
                {QStringLiteral("lib/libkalvo.so"), "biblioteca nova"},
                {QStringLiteral("lib/libkalvo.so.old"), "biblioteca antiga"},
                {QStringLiteral("Relatorio/venda.json"), "layout"},
                {QStringLiteral("Relatorio/novo/cupom.json"), "cupom"},
                {QStringLiteral("sub/_pacote.ok"), "de uma pasta"}};
    }

    // The old version byte for byte, the package ready as it came, no journal.
    void ConferirComoAntes(const char* onde)
    {
        SCOPED_TRACE(onde);
        EXPECT_EQ(Conteudo(Pasta()), antes);
        EXPECT_EQ(Conteudo(TAtualizador::PastaPronta()), pacote);
        EXPECT_FALSE(QFileInfo::exists(ArquivoDoDiario(Pasta())));
    }
    // The whole package folder has to be gone, not only its marker, and the journal with it.
    void ConferirInstalado(const char* onde)
    {
        SCOPED_TRACE(onde);
        EXPECT_EQ(Conteudo(Pasta()), Novo());
        EXPECT_FALSE(QFileInfo::exists(TAtualizador::PastaPronta()));
        EXPECT_FALSE(QFileInfo::exists(ArquivoDoDiario(Pasta())));
    }

    QString Log() const { return QString::fromUtf8(Ler(ArquivoDoLog(QStringLiteral("Atualizacao")))); }
    // The log only grows, so a test with several rounds removes it to be sure that a text found
    // comes from the current one.
    void EsquecerLog() const { QFile::remove(ArquivoDoLog(QStringLiteral("Atualizacao"))); }

    TArquivosDeTeste arquivos;
    std::unique_ptr<TAtualizador> a;
    QMap<QString, QByteArray> antes, pacote;
};

TEST_F(Instalacao, ExecutavelEmUsoDaLugarAoNovoEAFaxinaLevaOAntigo)
{
    // The executable is running: a copy of sleep under its name.
    QFile::remove(Pasta() + Exe());
    // QFile::copy does not overwrite, which is why the text file was removed first. Linux refuses
    // to write into a program that is running but allows its file to be renamed or linked, and the
    // installation depends on that.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), Pasta() + Exe()));
    // Kept because these bytes, not "programa antigo", must turn up in the executable's .old.
    const QByteArray sleep = Ler(Pasta() + Exe());
    QProcess rodando;
    rodando.start(Pasta() + Exe(), {QStringLiteral("60")});
    ASSERT_TRUE(rodando.waitForStarted(10000));

    QString erro;
    ASSERT_TRUE(a->Aplicar(erro)) << erro.toStdString();
    EXPECT_FALSE(rodando.waitForFinished(300)); // still running from its old file
    EXPECT_EQ(Conteudo(Pasta()), Novo(sleep));
    EXPECT_FALSE(QFileInfo::exists(TAtualizador::PastaPronta()));
    EXPECT_FALSE(QFileInfo::exists(ArquivoDoDiario(Pasta())));
    EXPECT_TRUE(QFileInfo::exists(TTravaAplicacao::Arquivo(Pasta()))); // never deleted
    EXPECT_FALSE(a->TemPacotePronto());
    EXPECT_EQ(a->Estado(), eaOciosa);
    EXPECT_TRUE(Log().contains(QStringLiteral("aplicar 2.0.0 (fim)"))) << Log().toStdString();
    // The two replaced and the two added files count alike.
    EXPECT_TRUE(Log().contains(QStringLiteral("4 arquivo(s) trocado(s)"))) << Log().toStdString();

    // The next opening's housekeeping: the program folder's own leftovers only.
    Gravar(Pasta() + QStringLiteral("antigo.exe(a)"), "legado");
    Gravar(TAtualizador::PastaAtualizacao() + QStringLiteral("baixando.part"), "meio");
    // Only the root of the program folder is cleaned of .old files, so the library's stays. The
    // interrupted download goes too, and the entry folder exists afterwards.
    a->LimparRestos();
    EXPECT_FALSE(QFileInfo::exists(Pasta() + Exe() + QStringLiteral(".old")));
    EXPECT_TRUE(QFileInfo::exists(Pasta() + QStringLiteral("lib/libkalvo.so.old")));
    EXPECT_FALSE(QFileInfo::exists(Pasta() + QStringLiteral("antigo.exe(a)")));
    EXPECT_FALSE(QFileInfo::exists(TAtualizador::PastaAtualizacao() + QStringLiteral("baixando.part")));
    EXPECT_TRUE(QFileInfo(TAtualizador::PastaEntrada()).isDir());
    EXPECT_TRUE(Log().contains(QStringLiteral("faxina | removido ") + Exe() + QStringLiteral(".old")));
    EXPECT_TRUE(Log().contains(QStringLiteral("faxina | removido legado antigo.exe(a)")));
    // Deleting the file does not end the process either: Linux keeps its content as long as it is
    // in use.
    EXPECT_FALSE(rodando.waitForFinished(100));
    rodando.kill();
    rodando.waitForFinished(10000);
}

TEST_F(Instalacao, VerificacaoEmCursoTerminaAntesESemBaixar)
{
    const auto& certs = CertificadosDeTeste::Instancia();
    teste::ServidorTls servidor(certs.servidor.certPem, certs.servidor.chavePem);
    QTemporaryDir ca;
    Gravar(ca.path() + QStringLiteral("/ca.pem"), certs.caPem);
    a->DefinirArquivoCA(ca.path() + QStringLiteral("/ca.pem"));
    const QString endereco = servidor.url(QStringLiteral("/atualiza"));
    // The address is held by value in both functions, as the inner one may run later, in the
    // background check.
    LigacoesAtualizador().PrepararEndereco = [endereco] { return [endereco] { return endereco; }; };
    // The manifest request hangs: a newer version would follow, and its download would empty
    // "pronta" under the moves.
    teste::RespostaRoteirizada calado;
    calado.modo = teste::RespostaRoteirizada::Silenciar;
    servidor.Roteirizar("/atualiza/versao.json", calado);
    a->VerificarEBaixar();
    QElapsedTimer t;
    t.start();
    // Waits until the request has reached the server; only then is it certain that Aplicar meets a
    // check in progress.
    while (servidor.Pedidos().isEmpty() && t.elapsed() < 20000)
        QThread::msleep(20);
    ASSERT_FALSE(servidor.Pedidos().isEmpty());
    ASSERT_TRUE(a->Ocupado());

    QString erro;
    // Aplicar has to end the hanging check by itself before the first move; the updater is idle
    // when it returns.
    EXPECT_TRUE(a->Aplicar(erro)) << erro.toStdString();
    EXPECT_FALSE(a->Ocupado());
    ConferirInstalado("depois da verificacao");
    // The manifest remains the only request, so no download was started.
    EXPECT_EQ(servidor.Pedidos().size(), 1);
    LigacoesAtualizador() = {};
}

// Four refusals on the same folder, one after another. Each must leave program, package and
// journal as they were, and each scenario takes away what would disturb the next. The one without
// a marker comes last because no package is left after it.
TEST_F(Instalacao, RecusasNaoMexemEmNada)
{
    const QString pronta = TAtualizador::PastaPronta();
    {
        SCOPED_TRACE("a trava de outro processo");
        // Lives only in this block, so the lock is free again for the scenarios below.
        TravaDeOutroProcesso outro(Pasta());
        ASSERT_TRUE(outro.Tomada());
        QString erro;
        EXPECT_FALSE(a->Aplicar(erro));
        EXPECT_EQ(erro, QStringLiteral("Outro terminal deste micro está instalando a atualização agora."));
        ConferirComoAntes("trava");
    }
    {
        SCOPED_TRACE("identidade obrigatoria sem a identidade");
        Gravar(pronta + QStringLiteral("_identidade.obrigatoria"), "1");
        // The marker just written belongs to the package now, so it has to be in the picture
        // compared below.
        Fotografar();
        QString erro;
        EXPECT_FALSE(a->Aplicar(erro));
        EXPECT_EQ(erro, QStringLiteral("Falta a identidade obrigatoria do pacote. Entregue a atualizacao novamente."));
        ConferirComoAntes("identidade");
        QFile::remove(pronta + QStringLiteral("_identidade.obrigatoria"));
    }
    {
        SCOPED_TRACE("um .old antigo que nao sai");
        Gravar(Pasta() + Exe() + QStringLiteral(".old"), "bem antigo");
        Fotografar();
        // The installer needs the .old name free for the current executable. When the earlier one
        // can't be deleted it must stop before moving anything, or the only way back would be
        // lost.
        arquivos.naoApagar = [](const QString& arquivo) { return arquivo.endsWith(QLatin1String(".old")); };
        QString erro;
        EXPECT_FALSE(a->Aplicar(erro));
        EXPECT_EQ(erro, QStringLiteral("Não consegui limpar ") + Exe()
                            + QStringLiteral(".old. Feche o sistema em todos os terminais e tente de novo."));
        ConferirComoAntes(".old");
        arquivos.naoApagar = {};
    }
    {
        SCOPED_TRACE("sem pacote");
        QFile::remove(pronta + QStringLiteral("_pacote.ok"));
        Fotografar();
        QString erro;
        EXPECT_FALSE(a->Aplicar(erro));
        EXPECT_EQ(erro, QStringLiteral("Não há pacote conferido para instalar."));
        ConferirComoAntes("sem pacote");
    }
}

// The six moves are one for each added file and two for each replaced file. A failed second name
// says the file could not be released, a failed move that it could not be installed, with the
// system's reason.
TEST_F(Instalacao, FalhaEmQualquerMovimentoPoeTudoDeVolta)
{
    // In path order: the new report, the executable (its second name, then the new one), the
    // library (the same), the file of the sub-folder.
    struct Caso { int movimento; QString erro; const char* log; };
    const QString negado = QStringLiteral(": Permissão negada");
    // The count covers only files that had an old version. At move 3 the executable already has
    // its second name, so 1 is restored; at move 6 the executable and the library give 2, and the
    // report, merely taken back, is not counted.
    const Caso casos[] = {
        {1, QStringLiteral("Falhou ao instalar Relatorio/novo/cupom.json") + negado, "0 arquivo(s) restaurado(s) de 0"},
        {2, QStringLiteral("Não consegui liberar ") + Exe() + QStringLiteral(". Verifique se ele está aberto em outro programa."),
         "0 arquivo(s) restaurado(s) de 0"},
        {3, QStringLiteral("Falhou ao instalar ") + Exe() + negado, "1 arquivo(s) restaurado(s) de 1 trocado(s)"},
        {4, QStringLiteral("Não consegui liberar lib/libkalvo.so. Verifique se ele está aberto em outro programa."),
         "1 arquivo(s) restaurado(s) de 1 trocado(s)"},
        {5, QStringLiteral("Falhou ao instalar lib/libkalvo.so") + negado, "2 arquivo(s) restaurado(s) de 2 trocado(s)"},
        {6, QStringLiteral("Falhou ao instalar sub/_pacote.ok") + negado, "2 arquivo(s) restaurado(s) de 2 trocado(s)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.movimento);
        EsquecerLog();
        // The rollback runs through the same object, but its moves have higher numbers than the
        // failing one and go through.
        arquivos.Armar(c.movimento, 0);
        QString erro;
        EXPECT_FALSE(a->Aplicar(erro));
        EXPECT_EQ(erro, c.erro);
        EXPECT_TRUE(Log().contains(QStringLiteral("aplicar desfeito | ") + QLatin1String(c.log))) << Log().toStdString();
        // Also the condition for the next row, which starts from this very folder.
        ConferirComoAntes("depois de desfazer");
        EXPECT_TRUE(a->TemPacotePronto());
    }
    // The package stays ready for the next closing.
    arquivos.Armar(0, 0);
    QString erro;
    EXPECT_TRUE(a->Aplicar(erro)) << erro.toStdString();
    ConferirInstalado("na tentativa seguinte");
}

TEST_F(Instalacao, OldSumidoFicaNoAvisoEODiarioOPreserva)
{
    // The library's second name fails after someone deleted the executable's original.
    arquivos.Armar(4, 0, [this] { QFile::remove(Pasta() + Exe() + QStringLiteral(".old")); });
    QString erro;
    // At move 4 the executable is already the new file and its .old has just vanished. The
    // rollback has nothing to restore it from, which gives 0 restored and 1 that did not come
    // back.
    EXPECT_FALSE(a->Aplicar(erro));
    const QString nota = Exe() + QStringLiteral(" (o .old sumiu)");
    EXPECT_EQ(erro, QStringLiteral("Não consegui liberar lib/libkalvo.so. Verifique se ele está aberto em outro programa.")
                        + QStringLiteral("\n\nAtenção: 1 arquivo(s) não voltaram à versão anterior (") + nota
                        + QStringLiteral("). Os originais continuam na pasta do sistema com a extensão .old -- não "
                                         "apague esses arquivos e fale com o suporte antes de abrir o sistema de novo."));
    EXPECT_TRUE(Log().contains(QStringLiteral("aplicar desfeito com pendencias | 0 restaurado(s), 1 NAO voltaram: ") + nota));
    // The name is never left empty, and the package is whole again.
    EXPECT_EQ(Ler(Pasta() + Exe()), "programa novo");
    EXPECT_EQ(Conteudo(TAtualizador::PastaPronta()), pacote);
    // The journal stays: the housekeeping spares what it names, the next start tries again.
    EXPECT_TRUE(QFileInfo::exists(ArquivoDoDiario(Pasta())));
    Gravar(Pasta() + Exe() + QStringLiteral(".old"), "programa antigo"); // found by support
    Gravar(Pasta() + QStringLiteral("outro.old"), "sobra");
    // The executable's .old is named in the journal and stays; the other one belongs to no
    // installation and goes.
    a->LimparRestos();
    EXPECT_TRUE(QFileInfo::exists(Pasta() + Exe() + QStringLiteral(".old")));
    EXPECT_FALSE(QFileInfo::exists(Pasta() + QStringLiteral("outro.old")));

    // The next installation puts those originals back before it starts.
    arquivos.Armar(0, 0);
    erro.clear();
    ASSERT_TRUE(a->Aplicar(erro)) << erro.toStdString();
    // Aplicar first finishes the pending rollback with the original that was put back, and only
    // then installs. That is why the .old checked next holds the old program again.
    EXPECT_TRUE(Log().contains(QStringLiteral("instalacao interrompida desfeita")));
    ConferirInstalado("depois das pendencias");
}

// This fixture gives the updater no database connection, so the identity can't be applied. It is
// kept beside the executable and the log reports it as pending.
TEST_F(Instalacao, IdentidadeNaCopiaFicaAoLadoDoExecutavel)
{
    const QByteArray identidade = R"({"formato":1,"config":{}})";
    Gravar(TAtualizador::PastaPronta() + QStringLiteral("identidade-revenda.json"), identidade);
    QString erro;
    ASSERT_TRUE(a->Aplicar(erro)) << erro.toStdString();
    auto esperado = Novo();
    // Only the file with this exact lower-case name is kept; the Identidade-Revenda.JSON of SetUp
    // leaves nothing in the program folder.
    esperado.insert(QStringLiteral("identidade-revenda.json"), identidade);
    EXPECT_EQ(Conteudo(Pasta()), esperado);
    EXPECT_TRUE(Log().contains(QStringLiteral("identidade pendente | o programa esta na copia do banco")));
}

// The same installation with a test database behind it, so that the identity in the package is
// really applied to the CONFIG row inserted here.
class InstalacaoNoServidor : public Instalacao {
protected:
    void SetUp() override
    {
        Instalacao::SetUp();
        c.conectar(banco.parametros());
        teste::Executar(c, QStringLiteral("insert into CONFIG (VERSAO, TITULO_SISTEMA, EMPRESA) values (500, 'Kalvo', 'Antiga')"));
        a->DefinirConexaoIdentidade(&c);
    }
    void TearDown() override
    {
        c.desconectar();
        Instalacao::TearDown();
    }
    // Writes an identity whose format number decides its fate, 1 accepted and 2 refused, and takes
    // the pictures again because the package has changed.
    void Identidade(int formato)
    {
        Gravar(TAtualizador::PastaPronta() + QStringLiteral("identidade-revenda.json"),
               QStringLiteral(R"({"formato": %1,
                  "config": {"EMPRESA": "Revenda Sul", "CNPJ": "11222333000181", "TITULO_SISTEMA": "Caixa Sul",
                    "SUB_TITULO_SISTEMA": "Frente de loja", "CONTATO": "Ana", "EMAIL_SUPORTE": "suporte@sul.com",
                    "FONE1": "5133334444", "FONE2": "", "SITE": "", "LINK_TREINAMENTO": "", "TELA_ABERTURA": "",
                    "TELA_FUNDO_LOGIN": "", "TELA_FUNDO": "", "TELA_FUNDO_PREVENDA": ""},
                  "responsavel_tecnico": {"CNPJ": "45723174000110", "NOME": "Sul Sistemas", "EMAIL": "", "TELEFONE": ""}})")
                   .arg(formato)
                   .toUtf8());
        Fotografar();
    }
    QString Titulo() { return teste::Ler(c, QStringLiteral("select TITULO_SISTEMA from CONFIG")).comoTexto(); }

    // Declared before the connection so that it is destroyed after it.
    teste::BancoDeTeste banco;
    db::Conexao c;
};

TEST_F(InstalacaoNoServidor, IdentidadeAplicadaOuRecusadaComTudoDeVolta)
{
    // The refusal must undo both sides: the files return to the old version and the title in the
    // database stays as it was.
    Identidade(2);
    QString erro;
    EXPECT_FALSE(a->Aplicar(erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("Formato de identidade invalido."))) << erro.toStdString();
    ConferirComoAntes("recusada");
    EXPECT_EQ(Titulo(), QStringLiteral("Kalvo"));

    // Overwrites the refused identity in the same package, which shows that the refusal left it
    // ready for another attempt.
    Identidade(1);
    erro.clear();
    ASSERT_TRUE(a->Aplicar(erro)) << erro.toStdString();
    EXPECT_EQ(Conteudo(Pasta()), Novo()); // applied, not kept beside the executable
    EXPECT_EQ(Titulo(), QStringLiteral("Caixa Sul"));
}

// The built program on the folder: its start-up rolls back before anything else.
void RodarPrograma(const QString& pasta)
{
    // The path of the built program comes from the environment, and the calling test skips itself
    // when it is missing.
    const QString exe = qEnvironmentVariable("KALVO_EXE");
    ASSERT_FALSE(exe.isEmpty());
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Makes the program work on the test's folder although its own file lies elsewhere.
    env.insert(QStringLiteral("KALVO_HOME"), pasta);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KALVO_CAIXAS_NA_SAIDA"), QStringLiteral("1"));
    // Without a Banco.ini it stops at its first box; the rollback was long done by then.
    const QString log = pasta + QStringLiteral("logs/%1/Sistema.log").arg(QDate::currentDate().toString(Qt::ISODate));
    // A log left by an earlier round would hold the awaited line already and end the wait before
    // the start-up did its work.
    QFile::remove(log);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exe, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    // Ends when the line appears, when the program ends by itself or after 60 seconds. The line
    // comes after the rollback, so the program can be killed once it is there.
    while (t.elapsed() < 60000 && p.state() == QProcess::Running) {
        QFile f(log);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains("| programa iniciado |"))
            break;
        QThread::msleep(50);
    }
    p.kill();
    p.waitForFinished(10000);
}

// Ends the installation before operation 1, then 2 and so on, each time starting the built program
// on what is left. Operation 1 is the journal, 2 to 7 are the six moves and 8 is the deletion of
// the marker. Until the marker goes, the start must restore the old version; afterwards it must
// complete the new one, and the loop ends there.
TEST_F(Instalacao, ProcessoEncerradoEmCadaPassoVoltaNaPartidaDoPrograma)
{
    if (qEnvironmentVariableIsEmpty("KALVO_EXE"))
        GTEST_SKIP() << "sem KALVO_EXE";
    bool terminou = false;
    for (int n = 1; !terminou; ++n) {
        SCOPED_TRACE(n);
        const int codigo = Filho([&] {
            arquivos.Armar(0, n);
            QString erro;
            a->Aplicar(erro);
        });
        // Code 0 would mean that the installation ran to its end before any round had ended it
        // just after the marker's deletion.
        ASSERT_NE(codigo, 0) << "a instalacao terminou sem passar pelo marcador";
        ASSERT_EQ(codigo, 9);
        // Its originals are spared meanwhile.
        a->LimparRestos();
        EsquecerLog();
        RodarPrograma(Pasta());
        // The marker alone tells which of the two results is due: still there, the old version;
        // gone, the new one.
        if (QFileInfo::exists(TAtualizador::PastaPronta() + QStringLiteral("_pacote.ok"))) {
            ConferirComoAntes("desfeita na partida");
            if (n > 1) // the journal was written
                EXPECT_TRUE(Log().contains(QStringLiteral("instalacao interrompida desfeita"))) << Log().toStdString();
        } else {
            // Ended after the marker went: the start finishes it.
            ConferirInstalado("concluida na partida");
            terminou = true;
        }
    }
}

// The rollback itself is cut short before its operation k, and a second one must reach the same
// result from whatever the first left. The marker is still present throughout, so that result is
// the old version.
TEST_F(Instalacao, RecuperacaoInterrompidaTerminaIgualNaSeguinte)
{
    const auto interromperAntesDoMarcador = [&] {
        // Journal, six moves: every file in place, the marker still there.
        return Filho([&] {
            arquivos.Armar(0, 8);
            QString erro;
            a->Aplicar(erro);
        });
    };
    ASSERT_EQ(interromperAntesDoMarcador(), 9);
    ASSERT_EQ(Ler(Pasta() + Exe()), "programa novo");
    for (int k = 1;; ++k) {
        SCOPED_TRACE(k);
        // Armed inside the child, so the parent's copy of the object is not affected.
        const int codigo = Filho([&] {
            arquivos.Armar(0, k);
            RecuperarInstalacao(Pasta(), CaminhoDoExecutavel(), arquivos);
        });
        // Runs in the test process on the real file system and must leave nothing pending.
        const TRecuperacao r = RecuperarInstalacao(Pasta(), CaminhoDoExecutavel(), ArquivosDoSistema());
        EXPECT_EQ(r.pendentes, 0);
        ConferirComoAntes("recuperada de novo");
        // The child finished its rollback with fewer than k operations, so every point of
        // interruption has been tried.
        if (codigo == 0)
            break;
        ASSERT_EQ(codigo, 9);
        // The folder is back at the old version now, so the interrupted installation is made anew
        // for the next k.
        ASSERT_EQ(interromperAntesDoMarcador(), 9);
    }
    // A later installation puts the new version whole.
    arquivos.Armar(0, 0);
    QString erro;
    EXPECT_TRUE(a->Aplicar(erro)) << erro.toStdString();
    ConferirInstalado("instalada depois");
}

// The stand-in (this program under another name): the start-up's rollback, then what it got.
int Substituto(const QByteArray& registro, int argc, char** argv)
{
    // Comes first because it may replace the executable and run it again with the same arguments.
    // In that case it is the restored program that writes the record below.
    RecuperarInstalacaoAoIniciar();
    QFile f(QFile::decodeName(registro));
    if (!f.open(QIODevice::WriteOnly))
        return 2;
    // The size tells which of two copies of the program is running, as the tests give the newer
    // one extra bytes at its end.
    f.write(QByteArray::number(QFileInfo(CaminhoDoExecutavel()).size()) + '\n');
    f.write(QDir::currentPath().toUtf8() + '\n');
    for (int i = 1; i < argc; ++i)
        f.write(QByteArray(argv[i]) + '\n');
    return 0;
}

// Reads the record left by another process, which may not exist yet or not be complete, hence the
// final newline as the sign to stop. Splitting there adds an empty last element. After 30 seconds
// an empty list goes back, and the caller's check of the size fails.
QList<QByteArray> EsperarRegistro(const QString& arquivo)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
        QFile f(arquivo);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray texto = f.readAll();
            if (texto.endsWith('\n'))
                return texto.split('\n');
        }
        QThread::msleep(50);
    }
    return {};
}

// Here the program folder holds a copy of this very test binary under the name kalvo. The
// environment variable set in SetUp is inherited by the processes started from here and makes
// their main write a record instead of running tests.
class Reinicio : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // A blank and a quote: a command line built as text would break on them.
        pasta = tmp.path() + QStringLiteral("/Kalvo d'Agua \"1\"/");
        QDir().mkpath(pasta);
        registro = tmp.path() + QStringLiteral("/registro.txt");
        // Linux offers the running program's own file under this path, whatever its name or
        // folder.
        QFile si(QStringLiteral("/proc/self/exe"));
        ASSERT_TRUE(si.open(QIODevice::ReadOnly));
        programa = si.readAll();
        qputenv("KALVO_TESTE_SUBSTITUTO", QFile::encodeName(registro));
    }
    void TearDown() override
    {
        // Removed again, so that programs started by later tests don't take this path.
        qunsetenv("KALVO_TESTE_SUBSTITUTO");
        DefinirPastaDoPrograma({});
    }
    void Gravar(const QString& caminho, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(caminho).absolutePath());
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The copy must be executable, since the tests start it.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    // Blanks, quotes, an ampersand and a command substitution: a shell would split, change or run
    // them, so they arrive intact only if passed as separate arguments.
    const QStringList argumentos = {QStringLiteral("um dois"), QStringLiteral("it's"), QStringLiteral("\"x\" & y"),
                                    QStringLiteral("$(false)")};

    QTemporaryDir tmp;
    QString pasta, registro;
    QByteArray programa;
};

TEST_F(Reinicio, ReiniciarComecaOProgramaComOsArgumentosNaPastaDele)
{
    Gravar(pasta + QStringLiteral("kalvo"), programa);
    DefinirPastaDoPrograma(pasta);
    TAtualizador a;
    a.DefinirReinicio(pasta + QStringLiteral("kalvo"), 200);
    ASSERT_TRUE(a.Reiniciar(argumentos));
    const QList<QByteArray> r = EsperarRegistro(registro);
    // The record has the size, the folder, one line for each argument and the empty piece after
    // the last newline: four arguments make 7 elements.
    ASSERT_EQ(r.size(), argumentos.size() + 3) << QByteArray(r.join('|')).toStdString();
    // The current folder is reported without a final slash, which cleanPath takes off the expected
    // one as well.
    EXPECT_EQ(QString::fromUtf8(r[1]), QDir::cleanPath(pasta));
    for (int i = 0; i < argumentos.size(); ++i)
        EXPECT_EQ(QString::fromUtf8(r[i + 2]), argumentos[i]);
}

TEST_F(Reinicio, ExecutavelPostoDeVoltaRodaDeNovoComOsMesmosArgumentos)
{
    // The stand-in installs a newer copy of itself over itself, and its process ends right
    // before the package's marker goes.
    Gravar(pasta + QStringLiteral("kalvo"), programa);
    // Bytes after the end of a program don't keep it from running, so this copy behaves the same
    // but differs in size and content.
    const QByteArray novo = programa + "#versao nova";
    Gravar(pasta + QStringLiteral("atualizacao/pronta/kalvo"), novo);
    Gravar(pasta + QStringLiteral("atualizacao/pronta/_pacote.ok"), "2.0.0.0");
    DefinirPastaDoPrograma(pasta);
    TArquivosDeTeste arquivos;
    ASSERT_EQ(Filho([&] {
                  TAtualizador a;
                  a.DefinirArquivos(&arquivos);
                  arquivos.Armar(0, 4); // journal, second name, new file: then the marker
                  QString erro;
                  a.Aplicar(erro);
              }),
              9);
    ASSERT_EQ(QFileInfo(pasta + QStringLiteral("kalvo")).size(), novo.size());
    // The folder was set only for the child made above; from here on the started program has to
    // find its own.
    DefinirPastaDoPrograma({});

    // The new file starts, puts the old one back and becomes it.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A folder named in the environment could lead the program away from the one it lies in.
    env.remove(QStringLiteral("KALVO_HOME"));
    p.setProcessEnvironment(env);
    p.start(pasta + QStringLiteral("kalvo"), argumentos);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The record holds the arguments given to the first start, so they survived the change from
    // the new file to the old one.
    const QList<QByteArray> r = EsperarRegistro(registro);
    ASSERT_EQ(r.size(), argumentos.size() + 3);
    EXPECT_EQ(r[0].toLongLong(), programa.size()); // the old file ran the second time
    for (int i = 0; i < argumentos.size(); ++i)
        EXPECT_EQ(QString::fromUtf8(r[i + 2]), argumentos[i]);
    QFile velho(pasta + QStringLiteral("kalvo"));
    ASSERT_TRUE(velho.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE so that a difference doesn't print two whole programs.
    EXPECT_TRUE(velho.readAll() == programa);
    QFile pronto(pasta + QStringLiteral("atualizacao/pronta/kalvo"));
    ASSERT_TRUE(pronto.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pronto.readAll() == novo);
    EXPECT_FALSE(QFileInfo::exists(ArquivoDoDiario(pasta)));
}

} // namespace

// The stand-in mode comes before the tests: the program is started under another name.
int main(int argc, char** argv)
{
    // Read before googletest is initialized, since that removes the options it knows from argv,
    // and the record must show the arguments exactly as they came.
    if (const QByteArray registro = qgetenv("KALVO_TESTE_SUBSTITUTO"); !registro.isEmpty())
        return Substituto(registro, argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
