#include "CriadorBanco.h"

#include "FimPorSinal.h"
#include "ScriptsEmbutidos.h"
#include "base/Computador.h"
#include "base/Excecoes.h"
#include "data/connection/uExecute.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryFile>

namespace kalvo {

namespace {

constexpr int kTamanhoMaximoId = 60; // SCHEMA_MIGRACAO.ID

QString isql()
{
    const QString env = qEnvironmentVariable("KALVO_ISQL");
    return env.isEmpty() ? QStringLiteral("/usr/bin/isql-fb") : env;
}

// Runs a script through isql, which handles SET TERM, triggers and EXECUTE BLOCK.
void rodarScript(const db::ParametrosConexao& p, const QString& nome, const QByteArray& sql)
{
    QTemporaryFile arq;
    if (!arq.open())
        throw Exception(QStringLiteral("Não foi possível criar um arquivo temporário para %1.").arg(nome));
    arq.write(sql);
    arq.write("\nCOMMIT;\n");
    arq.flush();
    // The destructor removes it, but a signal ends the tool without destructors.
    struct Temporario {
        explicit Temporario(const QString& c) { ferramenta::TemporarioEmUso(c); }
        ~Temporario() { ferramenta::TemporarioEmUso(QString()); }
    } temporario(arq.fileName());

    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Credentials through the environment, not the command line (visible to other users).
    env.insert(QStringLiteral("ISC_USER"), p.usuario);
    if (!p.senha.isEmpty())
        env.insert(QStringLiteral("ISC_PASSWORD"), p.senha);
    else
        env.remove(QStringLiteral("ISC_PASSWORD"));
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(isql(), {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                        QStringLiteral("-i"), arq.fileName(), p.textoDeConexao()});
    if (!proc.waitForStarted(10000))
        throw Exception(QStringLiteral("Não foi possível executar %1: %2").arg(isql(), proc.errorString()));
    ferramenta::FilhoEmEspera(pid_t(proc.processId()));
    proc.waitForFinished(-1);
    ferramenta::FilhoEmEspera(0);
    const QString saida = QString::fromUtf8(proc.readAll()).trimmed();
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
        throw Exception(QStringLiteral("Falha ao executar %1:\n%2").arg(nome, saida));
}

void apagarExistente(const db::ParametrosConexao& p)
{
    if (p.servidor.isEmpty()) {
        QFile::remove(p.banco);
        return;
    }
    db::Conexao c;
    try {
        c.conectar(p);
    } catch (const db::ErroBanco&) {
        return; // nothing there
    }
    c.apagarBanco();
}

void registrarMigracao(db::Conexao& c, const TMigracao& m, int ordem, qint64 duracaoMs)
{
    db::Transacao tr(c);
    db::Consulta q(tr, QStringLiteral(
        "INSERT INTO SCHEMA_MIGRACAO (ID, ORDEM, DESCRICAO, TIPO, CHECKSUM, SITUACAO, APLICADA_EM, DURACAO_MS, "
        "TENTATIVAS, ERRO, VERSAO_EXE) VALUES (:ID, :ORDEM, :DESCRICAO, :TIPO, :CHECKSUM, 'O', :EM, :DURACAO, 1, '', "
        ":VERSAO)"));
    q.param(QStringLiteral("ID"), m.ID)
        .param(QStringLiteral("ORDEM"), ordem)
        .param(QStringLiteral("DESCRICAO"), m.Descricao.left(200))
        .param(QStringLiteral("TIPO"), QString(m.Tipo))
        .param(QStringLiteral("CHECKSUM"), m.Checksum)
        .param(QStringLiteral("EM"), QDateTime::currentDateTime())
        .param(QStringLiteral("DURACAO"), duracaoMs)
        .param(QStringLiteral("VERSAO"), QStringLiteral(KALVO_VERSAO_TEXTO));
    q.executar();
    tr.commit();
}

void registrarTerminal(const db::ParametrosConexao& p)
{
    db::Conexao c;
    c.conectar(p);
    db::Transacao tr(c);
    db::Consulta empresa(tr, QStringLiteral("SELECT MIN(CODIGO) AS CODIGO FROM EMPRESA"));
    empresa.executar();
    db::Consulta q(tr, QStringLiteral(
        "UPDATE OR INSERT INTO VENDAS_TERMINAIS (NOME, EMPRESA) VALUES (:NOME, :EMPRESA) MATCHING (NOME)"));
    q.param(QStringLiteral("NOME"), NomeDoComputador());
    q.param(QStringLiteral("EMPRESA"), empresa.campo(0).nulo() ? QVariant() : QVariant(empresa.campo(0).comoInteiro()));
    q.executar();
    // The demo's register prints its NFC-e on a roll printer whose port is a file beside the
    // database, asks no destination, and leaves the outcome of each sale to the operator, who
    // is offered all four (F4 NFC-e, F5 order, F6 finish, F7 NF-e).
    // Its closing report is the standard full sheet: without a kind the closing is refused.
    db::Consulta impressora(
        tr,
        QStringLiteral("UPDATE VENDAS_TERMINAIS SET TIPOIMPRESSORA = '2', MODELO = 'EPSON', PAGINA_CODIGO = 'pc860', "
                       "FLAG = 'S', IMPRIME = 'N', TIPOFECHAMENTO = '0', MEIAFOLHA = 'N', EXIBE_F3 = 'N', EXIBE_F4 = 'S', "
                       "EXIBE_F5 = 'S', EXIBE_F6 = 'S', EXIBE_F7 = 'S' WHERE NOME = :NOME"));
    impressora.param(QStringLiteral("NOME"), NomeDoComputador());
    impressora.executar();
    // A server's folder is not this computer's; a path longer than the column keeps the default.
    const QString arquivo = QStringLiteral("FILE:") + QFileInfo(p.banco).absolutePath() + QStringLiteral("/impressora.prn");
    if (p.servidor.isEmpty() && arquivo.size() <= 50) {
        db::Consulta porta(tr, QStringLiteral("UPDATE VENDAS_TERMINAIS SET PORTA = :PORTA WHERE NOME = :NOME"));
        porta.param(QStringLiteral("PORTA"), arquivo);
        porta.param(QStringLiteral("NOME"), NomeDoComputador());
        porta.executar();
    }
    // The company's default seller (VENDEDOR_PADRAO): without it no sale concludes.
    db::Consulta vendedor(tr, QStringLiteral(
        "UPDATE OR INSERT INTO VENDEDORES (CODIGO, EMPRESA, NOME) VALUES (1, 1, 'CAIXA') MATCHING (CODIGO)"));
    vendedor.executar();
    // Homologation with the published test CSC; the certificate's password comes from whoever
    // generated the demo certificate (scripts/demo.sh), never from here.
    db::Consulta fiscal(tr, QStringLiteral(
        "UPDATE VENDAS_PARAMETROS SET AMBIENTE = 1, IDTOKEN = '000001', TOKEN = :TOKEN, SENHACERTIFICADO = :SENHA"));
    fiscal.param(QStringLiteral("TOKEN"), QStringLiteral("DEMONSTRACAO-CSC-0001"));
    const QString senha = qEnvironmentVariable("KALVO_DEMO_SENHA_CERTIFICADO");
    fiscal.param(QStringLiteral("SENHA"), senha.isEmpty() ? QVariant() : QVariant(senha));
    fiscal.executar();
    tr.commit();
}

void rodarPasta(const db::ParametrosConexao& p, const char* pasta)
{
    const QString prefixo = QString::fromLatin1(pasta) + '/';
    for (const ScriptEmbutido* s = scriptsEmbutidos; s->nome; ++s) {
        const QString nome = QString::fromUtf8(s->nome);
        if (nome.startsWith(prefixo))
            rodarScript(p, nome, QByteArray::fromRawData(s->dados, s->tamanho));
    }
}

// The database from its creation on: a signal or a failure removes the file (or, on a server,
// says what was left) rather than leave a half-built database that looks like a good one.
class Obra {
public:
    explicit Obra(const db::ParametrosConexao& p) : p_(p)
    {
        if (p.servidor.isEmpty())
            ferramenta::ArquivoEmConstrucao(QFileInfo(p.banco).absoluteFilePath());
        else
            ferramenta::AvisoSeInterrompido(deixado(false));
    }
    // The server made the database: from now on it is certainly there.
    void criado()
    {
        if (!p_.servidor.isEmpty())
            ferramenta::AvisoSeInterrompido(deixado(true));
    }
    ~Obra()
    {
        ferramenta::ArquivoEmConstrucao({});
        ferramenta::AvisoSeInterrompido({});
    }
    Obra(const Obra&) = delete;
    Obra& operator=(const Obra&) = delete;

    // What was undone after a failure, for its message.
    QString desfazer()
    {
        ferramenta::ArquivoEmConstrucao({});
        ferramenta::AvisoSeInterrompido({});
        if (!p_.servidor.isEmpty())
            return deixado(true);
        if (!QFile::exists(p_.banco) || QFile::remove(p_.banco))
            return QStringLiteral("O banco incompleto %1 foi apagado.").arg(p_.banco);
        return QStringLiteral("Não foi possível apagar o banco incompleto %1.").arg(p_.banco);
    }

private:
    QString deixado(bool certo) const
    {
        return (certo ? QStringLiteral("O banco %1 ficou incompleto no servidor (refaça com --recreate).")
                      : QStringLiteral("O banco %1 pode ter ficado incompleto no servidor (refaça com --recreate)."))
            .arg(p_.textoDeConexao());
    }
    db::ParametrosConexao p_;
};

void construir(const db::ParametrosConexao& p, const TMigracoes& migracoes, bool demo)
{
    rodarPasta(p, "base");

    int ordem = 0;
    for (const TMigracao& m : migracoes) {
        ++ordem;
        QElapsedTimer t;
        t.start();
        rodarScript(p, QStringLiteral("a migração %1").arg(m.ID), m.Corpo.join('\n').toUtf8());
        db::Conexao c;
        c.conectar(p);
        registrarMigracao(c, m, ordem, t.elapsed());
    }

    if (demo) {
        rodarPasta(p, "demo");
        registrarTerminal(p);
    }
}

} // namespace

db::ParametrosConexao ParametrosDoAlvo(const QString& alvo, const QString& usuario, const QString& senha)
{
    db::ParametrosConexao p;
    p.usuario = !usuario.isEmpty() ? usuario
        : !qEnvironmentVariable("KALVO_FB_USER").isEmpty() ? qEnvironmentVariable("KALVO_FB_USER")
                                                           : QStringLiteral("SYSDBA");
    // Embedded databases take no password; a server's comes from the caller or the environment.
    const qsizetype doisPontos = alvo.indexOf(':');
    const bool servidor = doisPontos > 0 && !alvo.startsWith('/');
    if (!servidor) {
        p.banco = alvo;
        return p;
    }
    p.senha = !senha.isEmpty() ? senha : qEnvironmentVariable("KALVO_FB_PASSWORD");
    QString host = alvo.left(doisPontos);
    p.banco = alvo.mid(doisPontos + 1);
    const qsizetype barra = host.indexOf('/');
    if (barra >= 0) {
        bool ok = false;
        p.porta = host.mid(barra + 1).toInt(&ok);
        if (!ok || p.porta <= 0 || p.porta > 65535)
            throw Exception(QStringLiteral("Porta inválida em \"%1\".").arg(alvo));
        host.truncate(barra);
    }
    p.servidor = host;
    return p;
}

void CriarBanco(const OpcoesCriacao& o)
{
    if (o.alvo.trimmed().isEmpty())
        throw Exception(QStringLiteral("Informe o banco a criar."));
    const db::ParametrosConexao p = ParametrosDoAlvo(o.alvo, o.usuario, o.senha);

    QByteArray livro = TfrmExecute::LivroEmbutido();
    if (!o.livro.isEmpty()) {
        QFile f(o.livro);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Não foi possível ler o livro de migrações %1.").arg(o.livro));
        livro = f.readAll();
    }
    const TMigracoes migracoes = TfrmExecute::LerMigracoes(TfrmExecute::LinhasDoLivro(livro));
    // Refused before anything is created: the applied-migrations table keeps only 60 characters.
    for (const TMigracao& m : migracoes)
        if (m.ID.size() > kTamanhoMaximoId)
            throw Exception(QStringLiteral("O identificador da migração \"%1\" passa de %2 caracteres.")
                                .arg(m.ID).arg(kTamanhoMaximoId));

    if (o.recriar)
        apagarExistente(p);
    else if (p.servidor.isEmpty() && QFile::exists(p.banco))
        throw Exception(QStringLiteral("O banco %1 já existe (use --recreate para refazê-lo).").arg(p.banco));

    if (p.servidor.isEmpty())
        QDir().mkpath(QFileInfo(p.banco).absolutePath());
    Obra obra(p); // when the creation itself fails, the engine made no file of ours: nothing to undo
    {
        db::Conexao c;
        c.criarBanco(p);
    }
    obra.criado();
    // The client library put its own signal handlers in place at that first attach.
    ferramenta::RetomarFimPorSinal();
    try {
        construir(p, migracoes, o.demo);
    } catch (const Exception& e) {
        throw Exception(e.mensagem() + QLatin1Char('\n') + obra.desfazer());
    } catch (...) {
        obra.desfazer();
        throw;
    }
}

} // namespace kalvo
