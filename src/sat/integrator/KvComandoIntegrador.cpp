/*
 * Exchanges one command and its answer with the Integrador through two folders, polling until a
 * file with the wanted session number appears or the time-out passes. EnviaComando drives it:
 * GravarComando publishes the command, AguardarResposta makes one pass over the output folder, and
 * LerTextoIntegrador decodes what was read. The outcome stays in Erro, ErroTimeout, Resposta and
 * IntegradorResposta until the next Clear. Clock and pauses go through TRelogioIntegrador, so a
 * replaced clock governs the whole wait.
 */
#include "sat/integrator/KvComandoIntegrador.h"

#include "base/Cp1252.h"
#include "dfe/xml/dfeLeitor.h"
#include "sat/integrator/KvIntegradorComando.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QThread>

#include <cstdio>
#include <sys/stat.h>

namespace kalvo {

namespace {

// A floor for both the Timeout field and the caller's own value: 10 becomes 25, 30 stays 30.
constexpr int PrazoMinimoSegundos = 25;
constexpr int IntervaloReescritaMs = 5000;
constexpr int PausaEntreBuscasMs = 100;
constexpr int PausaAposListarMs = 50;
constexpr int PausaEntreLeiturasMs = 500;
// Counts the repeats after the first open, so a file that never opens costs six opens and five
// pauses, 2.5 seconds in all.
constexpr int TentativasDeLeitura = 5;

QString ComBarra(const QString& valor)
{
    QString t = valor.trimmed();
    if (!t.isEmpty() && !t.endsWith(QLatin1Char('/')))
        t += QLatin1Char('/');
    return t;
}

bool GravarCp1252(const QString& caminho, const QString& texto)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = ParaCp1252(texto);
    return f.write(bytes) == bytes.size();
}

} // namespace

void TIntegradorResposta::LerResposta(const QString& XML)
{
    TLeitor leitor;
    leitor.Arquivo = XML;
    if (leitor.rExtrai(1, QStringLiteral("Integrador")).isEmpty())
        return;
    if (!leitor.rExtrai(2, QStringLiteral("Identificador")).isEmpty())
        Identificador = leitor.rCampo(TKvTipoCampo::tcInt, QStringLiteral("valor")).toInt();
    if (!leitor.rExtrai(2, QStringLiteral("IntegradorResposta")).isEmpty()) {
        Codigo = leitor.rCampo(TKvTipoCampo::tcStr, QStringLiteral("Codigo")).toString();
        Valor = leitor.rCampo(TKvTipoCampo::tcStr, QStringLiteral("Valor")).toString();
    }
}

QDateTime TRelogioIntegrador::AgoraOuReal() const
{
    return Agora ? Agora() : QDateTime::currentDateTime();
}

qint64 TRelogioIntegrador::TicksOuReal() const
{
    if (Ticks)
        return Ticks();
    // Started once, at the first call, and shared by every instance; a reading means something
    // only as a difference from another one.
    static QElapsedTimer desde = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return desde.elapsed();
}

void TRelogioIntegrador::PausarOuReal(int ms) const
{
    if (Pausa)
        Pausa(ms);
    else
        QThread::msleep(ulong(ms));
}

QString LerTextoIntegrador(const QByteArray& bytes)
{
    QString texto;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        texto = QString::fromUtf8(bytes.mid(3));
    else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        texto = QStringDecoder(QStringDecoder::Utf16)(bytes); // the mark picks the byte order
    else
        texto = DeCp1252(bytes);
    // Drops a mark that decoding may have left at the front, so the text begins with its first
    // real character.
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    // The order matters: pairs become a single LF first, then lone CRs, and only then does LF grow
    // to CR LF. Without the first step "\r\n" would turn into two line breaks.
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    texto.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return texto;
}

struct TComandoIntegrador::Impl {
    TLeitor Leitor;
    // Whole answers of other sessions, by file name: skipped unread while size and time stand.
    struct Conhecida {
        qint64 tamanho;
        qint64 modificada;
        QString sessao;
    };
    QHash<QString, Conhecida> conhecidas;
};

TComandoIntegrador::TComandoIntegrador() : d(std::make_unique<Impl>()) {}
TComandoIntegrador::~TComandoIntegrador() = default;

void TComandoIntegrador::SetPastaInput(const QString& valor)
{
    pastaInput_ = ComBarra(valor);
}

void TComandoIntegrador::SetPastaOutput(const QString& valor)
{
    pastaOutput_ = ComBarra(valor);
}

// Resets the results of the last exchange only. Folders, Timeout and the remembered answers of
// other sessions stay, since those files may still lie in the output folder.
void TComandoIntegrador::Clear()
{
    Erro.clear();
    ErroTimeout = false;
    Resposta.clear();
    IntegradorResposta.Clear();
}

void TComandoIntegrador::Log(const QString& texto) const
{
    if (OnLog)
        OnLog(texto);
}

void TComandoIntegrador::Falhar(const QString& mensagem) const
{
    Log(QStringLiteral("EComandoIntegradorException: ") + mensagem);
    throw EComandoIntegradorException(mensagem);
}

// The copy holds the masked text, unlike the command file itself, and goes to a subfolder named
// after the current day. A blank PastaBackup turns copies off.
void TComandoIntegrador::GravarCopia(const QString& nome, const QString& texto)
{
    if (PastaBackup.trimmed().isEmpty())
        return;
    const QString pasta =
        ComBarra(PastaBackup) + Relogio.AgoraOuReal().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('/');
    // A copy that cannot be kept must not cost the command.
    if (!QDir().mkpath(pasta) || !GravarCp1252(pasta + nome, MascararSegredosIntegrador(texto)))
        Log(QStringLiteral("Erro ao gravar a cópia: ") + pasta + nome);
}

// Writes under a ".tmp" name and renames at the end; the returned ".xml" path is what EnviaComando
// later checks and deletes. A failure after the file was opened removes the ".tmp" before raising.
QString TComandoIntegrador::GravarComando(const QString& base, const QString& Comando)
{
    const QString tmp = base + QStringLiteral(".tmp");
    const QString xml = base + QStringLiteral(".xml");
    Log(QStringLiteral("Criando arquivo: ") + tmp);
    QFile f(tmp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Log(QStringLiteral("   ") + f.errorString());
        Falhar(QStringLiteral("Erro ao criar o arquivo: ") + tmp);
    }
    const QByteArray bytes = ParaCp1252(Comando);
    const bool gravou = f.write(bytes) == bytes.size();
    // Closing flushes the buffered bytes, which has to happen before the rename makes the file
    // visible.
    f.close();
    if (!gravou || !QFileInfo::exists(tmp)) {
        QFile::remove(tmp);
        Falhar(QStringLiteral("Erro ao criar o arquivo: ") + tmp);
    }
    GravarCopia(QFileInfo(xml).fileName(), Comando);
    Log(QStringLiteral("Renomeando arquivo: ") + tmp + QStringLiteral(" para: ") + xml);
    // The Integrador takes only ".xml" files, so it never sees a command half written.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(xml).constData()) != 0) {
        QFile::remove(tmp);
        Falhar(QStringLiteral("Erro ao renomear o arquivo: ") + tmp + QStringLiteral(" para: ") + xml);
    }
    return xml;
}

// Gives an empty text when the file cannot be opened after the last try. AguardarResposta finds no
// closing tag in it and passes over the file like an unfinished one.
QString TComandoIntegrador::LerArquivo(const QString& caminho) const
{
    for (int tentativa = 0;; ++tentativa) {
        QFile f(caminho);
        if (f.open(QIODevice::ReadOnly))
            return LerTextoIntegrador(f.readAll());
        if (tentativa == TentativasDeLeitura)
            return {};
        Relogio.PausarOuReal(PausaEntreLeiturasMs);
    }
}

// One search: true when the wanted answer was found, stored in Resposta and its file removed.
// Files are visited in name order and the first match wins.
bool TComandoIntegrador::AguardarResposta(int numeroSessao)
{
    Log(Relogio.AgoraOuReal().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))
        + QStringLiteral(" - AguardaArqResposta, sessao: ") + QString::number(numeroSessao));
    const QStringList arquivos = QDir(pastaOutput_).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    Relogio.PausarOuReal(PausaAposListarMs);
    TLeitor& leitor = d->Leitor;
    const QString minha = QString::number(numeroSessao);
    // Built anew in each search, so files that have left the folder drop out of the memory. On a
    // match, files later in name order are not carried over and are read again next time.
    QHash<QString, Impl::Conhecida> conhecidas;
    for (const QString& nome : arquivos) {
        const QString caminho = pastaOutput_ + nome;
        struct stat st {};
        const bool temStat = ::stat(QFile::encodeName(caminho).constData(), &st) == 0;
        // In nanoseconds, so a rewrite to the same size within the same second can still be
        // noticed. The value counts only when temStat is true.
        const qint64 modificada = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        const auto antes = d->conhecidas.constFind(nome);
        // The last condition matters when the wanted session changes: a file of session 42
        // remembered while waiting for 17 is skipped then, but must be read once 42 is the one
        // awaited.
        if (temStat && antes != d->conhecidas.cend() && antes->tamanho == qint64(st.st_size)
            && antes->modificada == modificada && antes->sessao != minha) {
            conhecidas.insert(nome, *antes);
            continue;
        }
        const QString texto = LerArquivo(caminho);
        // An answer still being written is left for the next search, not taken cut short.
        if (!texto.contains(QLatin1String("</Integrador>")))
            continue;
        leitor.Arquivo = texto;
        if (leitor.rExtrai(1, QStringLiteral("Identificador")).isEmpty())
            continue;
        const QString sessao = leitor.rCampo(TKvTipoCampo::tcStr, QStringLiteral("Valor")).toString().trimmed();
        // Compared as text after trimming. Only a complete answer with a session reaches the
        // memory below; an unfinished one is not remembered and gets read again.
        if (sessao != minha) {
            if (temStat)
                conhecidas.insert(nome, {qint64(st.st_size), modificada, sessao});
            continue;
        }
        Resposta = texto.trimmed();
        QFile::remove(caminho);
        d->conhecidas = conhecidas;
        return true;
    }
    d->conhecidas = conhecidas;
    return false;
}

QString TComandoIntegrador::EnviaComando(int numeroSessao, const QString& Nome, const QString& Comando,
                                         int TimeOutComando)
{
    Clear();
    const QString sessao = QString::number(numeroSessao);
    // The session number in the name helps to tell files apart, but the answer is matched by the
    // number inside it, so a rewritten command may carry another name.
    const QString base = pastaInput_ + Nome.toLower() + QLatin1Char('-') + sessao;
    QString comando = GravarComando(base, Comando);

    // A positive argument wins over the Timeout field, and the floor applies after that choice:
    // argument 0 with Timeout 30 waits 30 seconds, argument 5 waits 25.
    int prazo = TimeOutComando > 0 ? TimeOutComando : Timeout;
    if (prazo <= PrazoMinimoSegundos)
        prazo = PrazoMinimoSegundos;
    const qint64 inicio = Relogio.TicksOuReal();
    qint64 reescrita = inicio + IntervaloReescritaMs;

    bool achou = AguardarResposta(numeroSessao);
    // The limit is tested between searches, so a search already running is finished and its answer
    // still accepted even when it ends past the limit.
    while (!achou && Relogio.TicksOuReal() - inicio < qint64(prazo) * 1000) {
        Relogio.PausarOuReal(PausaEntreBuscasMs);
        achou = AguardarResposta(numeroSessao);
        if (!achou && Relogio.TicksOuReal() > reescrita) {
            // Moves on from the due time, not from now: due at 5000 ms and noticed at 5120 ms, the
            // next rewrite is due at 10000 ms, so delays do not add up.
            reescrita += IntervaloReescritaMs;
            // Not taken yet: the Integrador takes a file by removing it, so write it afresh.
            if (QFileInfo::exists(comando)) {
                Log(QStringLiteral("Apagando arquivo não processado: ") + comando);
                QFile::remove(comando);
                // The new path must replace the old one in comando, or the next check and the
                // final removal would look at a file that is already gone.
                comando = GravarComando(
                    base + QLatin1Char('-') + Relogio.AgoraOuReal().toString(QStringLiteral("hhmmss")), Comando);
            }
        }
    }
    // Runs on success and on time-out alike, before the error is raised, so that a command nobody
    // took does not remain to be processed later.
    if (QFileInfo::exists(comando)) {
        Log(QStringLiteral("Apagando arquivo: ") + comando);
        QFile::remove(comando);
    }
    if (!achou) {
        ErroTimeout = true;
        Falhar(QStringLiteral("Sem Resposta do Integrador"));
    }

    GravarCopia(Nome + QStringLiteral("-resposta-") + sessao + QStringLiteral(".xml"), Resposta);
    Log(QStringLiteral("RespostaIntegrador: ") + Resposta);
    IntegradorResposta.LerResposta(Resposta);
    // With this code the whole answer is handed back and neither the result fields nor Erro are
    // looked up, so Erro stays empty.
    if (IntegradorResposta.Codigo == QLatin1String("EE"))
        return Resposta;

    TLeitor& leitor = d->Leitor;
    leitor.Arquivo = Resposta;
    QString resultado;
    bool temCampo = false;
    // "retorno" has precedence; "Resposta" is looked up only when it is absent.
    for (const char* campo : {"retorno", "Resposta"}) {
        const QString tag = QString::fromLatin1(campo);
        if (!leitor.rExtrai(1, tag).isEmpty()) {
            resultado = leitor.rCampo(TKvTipoCampo::tcStr, tag).toString();
            temCampo = true;
            break;
        }
    }
    const QString erro = leitor.rExtrai(1, QStringLiteral("Erro"));
    if (!erro.isEmpty())
        Erro = erro;
    // Three outcomes: a field found gives its value, even an empty one; only an Erro gives an
    // empty result with Erro set; neither gives the whole answer.
    if (!temCampo && erro.isEmpty())
        resultado = Resposta;
    return resultado;
}

} // namespace kalvo
