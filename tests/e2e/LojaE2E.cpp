/*
 * Prepares a complete shop in its own folder for end-to-end tests: database, connection, schemas,
 * reports, certificates and a fake tax service. The constructor does it all through Montar and
 * leaves the reason in FFalha when a step fails. Tests may then add e-mail and PDF settings or a
 * private print server, run programs, and look at the results in the database, the printed files
 * and the logs. SQL goes through one direct connection, opened on first use; Montar drops it once
 * the shop's rows are set.
 */
#include "LojaE2E.h"

#include "BancoDeTeste.h"
#include "CertificadosDeTeste.h"
#include "CupsPrivado.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QStringDecoder>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace kalvo::teste {

namespace {

// The literals hold accented text in UTF-8, which a Latin-1 conversion would garble.
QString T(const char* s) { return QString::fromUtf8(s); }

// A short write counts as failure too. Passing Append keeps what the file already holds.
bool Gravar(const QString& arquivo, const QByteArray& bytes, QIODevice::OpenMode modo = QIODevice::WriteOnly)
{
    QFile f(arquivo);
    return f.open(modo) && f.write(bytes) == bytes.size();
}

// Copies a folder with its subfolders and stops at the first failure, leaving what was already
// copied. An existing target folder is accepted, but QFile::copy does not overwrite, so an
// existing file makes the copy fail.
bool CopiarPasta(const QString& de, const QString& para)
{
    QDir origem(de);
    // A missing source is a failure here; listing it would give no entries and pass for a
    // successful copy.
    if (!origem.exists() || !QDir().mkpath(para))
        return false;
    for (const QFileInfo& i : origem.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString alvo = para + u'/' + i.fileName();
        if (i.isDir() ? !CopiarPasta(i.filePath(), alvo) : !QFile::copy(i.filePath(), alvo))
            return false;
    }
    return true;
}

} // namespace

LojaE2E::LojaE2E()
{
    const auto& certs = CertificadosDeTeste::Instancia();
    FSefaz = std::make_unique<SefazFalsa>(certs.servidor.certPem, certs.servidor.chavePem, certs.caPem);
    // Some steps of Montar return false without a reason; the general text makes sure that FFalha
    // is filled after any failed return.
    if (!Montar() && FFalha.isEmpty())
        FFalha = T("a pasta da loja não ficou pronta");
}

LojaE2E::~LojaE2E()
{
    // The destructor's body runs before the members are destroyed, so the connection and the print
    // server end while the folder they use is still there.
    if (FDireto)
        FDireto->desconectar();
    FCups.reset();
}

QString LojaE2E::Banco() const { return FPasta.filePath(T("kalvo.fdb")); }
QString LojaE2E::Cupom() const { return FPasta.filePath(T("impressora.prn")); }

// The order matters: the database copy comes first, because the connection step and the updates
// use it, and the folder for schemas is made before the older set is copied into it.
bool LojaE2E::Montar()
{
    const QString modelo = qEnvironmentVariable("KALVO_E2E_MODELO");
    const QString fonte = qEnvironmentVariable("KALVO_E2E_FONTE");
    // The copy is tried only when both variables are set; a failed copy gives the same message.
    if (modelo.isEmpty() || fonte.isEmpty() || !QFile::copy(modelo + T("/loja.fdb"), Banco())) {
        FFalha = T("sem o modelo da loja (KALVO_E2E_MODELO) ou a fonte (KALVO_E2E_FONTE)");
        return false;
    }
    // QFile::copy carries the permissions over, so a read-only model would give a database that
    // cannot be written.
    QFile::setPermissions(Banco(), QFile::ReadOwner | QFile::WriteOwner);
    const QString pasta = FPasta.path();
    // As scripts/demo.sh: Banco.ini for the embedded engine, the connection published.
    if (!Gravar(FPasta.filePath(T("Banco.ini")), T("[BD]\r\nIP=\r\nPath=%1\r\nUSER=SYSDBA\r\n").arg(Banco()).toUtf8()))
        return false;
    QProcess conexao;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // KALVO_HOME is set for this child process only; the environment of the tests does not change.
    env.insert(T("KALVO_HOME"), pasta);
    conexao.setProcessEnvironment(env);
    conexao.start(qEnvironmentVariable("KALVO_DB"),
                  {T("conexao"), T("--banco"), Banco(), T("--publicar"), Banco(), pasta});
    // The wait also fails when the program could not be started. Its error output may then be
    // empty, but the prefix alone keeps FFalha from being blank.
    if (!conexao.waitForFinished(60000) || conexao.exitCode() != 0) {
        FFalha = T("kalvo-db conexao: ") + QString::fromUtf8(conexao.readAllStandardError());
        return false;
    }
    // The installation's folders: schemas as the install rule lays them out, report layouts;
    // the demo's NCM list beside the program, as scripts/demo.sh puts it.
    if (!CopiarPasta(fonte + T("/share/schemas/nfe/PL_010_V1.30"), pasta + T("/Schemas"))
        || !CopiarPasta(fonte + T("/share/schemas/nfe/PL_009_V4"), pasta + T("/Schemas/PL_009_V4"))
        || !CopiarPasta(fonte + T("/share/reports"), pasta + T("/Relatorio"))
        || !QFile::copy(fonte + T("/db/demo/KvNCM.json"), pasta + T("/KvNCM.json")))
        return false;
    // The company certificate the fake trusts, and the fake's table and root.
    const auto& certs = CertificadosDeTeste::Instancia();
    // The folder has to exist first, as opening a file for writing does not create it.
    if (!QDir().mkpath(pasta + T("/Certificados"))
        || !Gravar(pasta + T("/Certificados/empresa.pfx"), certs.empresa.pfx)
        || !Gravar(pasta + T("/ca.pem"), certs.caPem))
        return false;
    const QString tabela = FSefaz->EscreverIniServicos({}, T("URL-QRCode=https://qrcode.exemplo/nfce\n"
                                                             "URL-ConsultaNFCe=https://consulta.exemplo/nfce\n"));
    if (!QFile::copy(tabela, pasta + T("/REViVEzUdoveviz.ini")))
        return false;
    // Appended, and begun with a line break, so the section starts on its own line whatever the
    // file held before.
    if (!Gravar(pasta + T("/Instalacao.ini"), T("\r\n[Fiscal]\r\nArquivoCA=%1/ca.pem\r\n").arg(pasta).toUtf8(),
                QIODevice::Append))
        return false;
    // The store's rows the fixture owns: the certificate's company and password, a fiscal
    // balance kept, the port here.
    Executar(T("update EMPRESA set CNPJ = '11.222.333/0001-81', EXIBE_ESTOQUE_FISCAL = 'S' where CODIGO = 1"));
    // The password comes from the same source as the certificate file written above, so the two
    // agree.
    Executar(T("update VENDAS_PARAMETROS set SENHACERTIFICADO = '%1'").arg(T(CertificadosDeTeste::Senha)));
    // A FILE: port sends the receipt to the file that Cupom() names, where a test can read it.
    Executar(T("update VENDAS_TERMINAIS set PORTA = 'FILE:%1'").arg(Cupom()));
    // The updates above opened this connection through Direto(). Dropping it closes the database
    // on this side; the next use opens a new one.
    FDireto->desconectar();
    FDireto.reset();
    return true;
}

// A port above zero turns sending on and points the mail settings at a server on this machine,
// without password or encryption. With zero or less only the sending flag is turned off and the
// mail settings stay as they are.
void LojaE2E::PrepararNFe(int portaSmtp)
{
    const QString pdf = FPasta.filePath(T("PDF_NFe"));
    QDir().mkpath(pdf);
    Executar(T("update EMPRESA set ENVIAR_EMAIL_NFE = '%1' where CODIGO = 1").arg(portaSmtp > 0 ? T("S") : T("N")));
    Executar(T("update VENDAS_PARAMETROS set PATHPDF_NFE = '%1' where EMPRESA = 1").arg(pdf));
    if (portaSmtp > 0)
        Executar(T("update VENDAS_PARAMETROS set EMAILHOST = '127.0.0.1', EMAILPORTA = '%1', "
                   "EMAILUSER = 'nfe@boavista.example.com', EMAILSENHA = null, EMAILSSL = 'N', EMAILTLS = 'N'")
                     .arg(portaSmtp));
}

// Returns an empty text when the printer is ready and the reason otherwise.
QString LojaE2E::PrepararImpressora()
{
    FCups = std::make_unique<CupsPrivado>();
    if (!FCups->Ativo())
        return FCups->Motivo();
    const QString fila = T("DANFE");
    // The queue writes its jobs to the folder that Impressos() reads, so both must use the same
    // name.
    if (!FCups->CriarFilaDeArquivos(fila, FPasta.filePath(T("impressos"))) || !FCups->DefinirPadrao(fila))
        return T("a fila da impressora padrão não foi criada");
    // The program of this process asks this server for its queues and its default one.
    qputenv("CUPS_SERVER", FCups->Servidor().toLatin1());
    // CUPS lets LPDEST and PRINTER override the server's default queue. Left set, they could send
    // the job to a queue other than the one created here.
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    return {};
}

// Waits for the expected number of jobs and returns the PDF files found, sorted by name. When time
// runs out it returns what is there, so the caller has to check the count.
QStringList LojaE2E::Impressos(int esperados, int ms) const
{
    // The back end writes the job's title after its file: a title means the file is whole.
    const QDir pasta(FPasta.filePath(T("impressos")));
    // Counts finished lines, one per title; before the first job the file does not exist and the
    // count is 0.
    const auto prontos = [&] {
        QFile f(pasta.filePath(T(".titulos")));
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    };
    // Expecting none cannot end early: the loop then runs the full 1.5 seconds, whatever ms says,
    // to give an unwanted job time to appear.
    QDeadlineTimer prazo(esperados > 0 ? ms : 1500);
    while ((esperados == 0 || prontos() < esperados) && !prazo.hasExpired())
        QThread::msleep(50);
    QStringList r;
    for (const QString& a : pasta.entryList({T("*.pdf")}, QDir::Files, QDir::Name))
        r << pasta.filePath(a);
    return r;
}

db::Conexao& LojaE2E::Direto()
{
    // Connects on first use and again after Montar has dropped the connection. Only the file and
    // the user are set.
    if (!FDireto) {
        FDireto = std::make_unique<db::Conexao>();
        db::ParametrosConexao p;
        p.banco = Banco();
        p.usuario = T("SYSDBA");
        FDireto->conectar(p);
    }
    return *FDireto;
}

// Counts the lines of today's log for one area that contain the text; a line with it twice counts
// once. The folder is the current date in ISO form, as in logs/2024-02-05/. A log that cannot be
// opened counts as 0.
int LojaE2E::LinhasDoLog(const QString& area, const QString& texto) const
{
    QFile f(FPasta.filePath(T("logs/%1/%2.log").arg(QDate::currentDate().toString(Qt::ISODate), area)));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int n = 0;
    while (!f.atEnd())
        if (QString::fromUtf8(f.readLine()).contains(texto))
            ++n;
    return n;
}

// Returns the logs that cannot be opened or do not decode as UTF-8. The optional count of files
// seen lets a caller tell "all good" from "no logs at all".
QStringList LojaE2E::LogsForaDeUtf8(int* vistos) const
{
    QStringList ruins;
    int n = 0;
    QDirIterator it(FPasta.filePath(T("logs")), {T("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ++n;
        // A decoder remembers its errors, so each file gets a new one; otherwise one bad log would
        // mark those after it.
        QStringDecoder utf8(QStringDecoder::Utf8);
        if (!f.open(QIODevice::ReadOnly)) {
            ruins << f.fileName();
            continue;
        }
        const QString texto = utf8.decode(f.readAll());
        if (utf8.hasError())
            ruins << f.fileName();
    }
    if (vistos)
        *vistos = n;
    return ruins;
}

// Returns the exit code, or -1 when the program did not start, crashed or ran past 60 seconds.
// After a failed wait saida is left untouched.
int LojaE2E::Rodar(const QString& programa, const QStringList& argumentos, QString* saida)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000))
        return -1;
    // The exit code has meaning only after a normal exit, so a crash is mapped to -1.
    const int codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // The diagnostics only when it failed: a checker's notes on stderr are not its answer.
    if (saida)
        *saida = QString::fromUtf8(p.readAllStandardOutput() + (codigo != 0 ? p.readAllStandardError() : QByteArray()));
    return codigo;
}

// The qualified name is needed because the member hides the free function of the same name;
// without it the call would look only at the class.
void LojaE2E::Executar(const QString& sql) { teste::Executar(Direto(), sql); }
db::Valor LojaE2E::Ler(const QString& sql) { return teste::Ler(Direto(), sql); }

} // namespace kalvo::teste
