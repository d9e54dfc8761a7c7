/*
 * Starts, wakes and detects the separate Marvesto process, and works out the password of its copy
 * engine. Nothing is kept in memory here: the folder path is the shared key, hashed into the names
 * of a mutex, an event and an autostart entry, so both programs must spell and hash it alike.
 * After login the computer's role is read from the database, and a role without the server
 * registers the autostart entry before launching the program.
 */
#include "data/localmode/uMarvestoCliente.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/connection/uChaveConexao.h"
#include "data/connection/uConfigInstalacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/os/ObjetoNomeado.h"
#include "log/uLogOperacao.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Marvesto");
// Must equal the synchroniser's: it sets the copy engine up with the password derived from it.
const QString kRotuloSenhaDaCopia = QStringLiteral("Marvesto.Copia.SYSDBA");

QString semSeparador(QString pasta)
{
    // A lone separator survives, so the root folder does not become an empty text.
    while (pasta.size() > 1 && (pasta.endsWith(u'/') || pasta.endsWith(u'\\')))
        pasta.chop(1);
    return pasta;
}

QString comSeparador(const QString& pasta)
{
    const QString p = semSeparador(pasta);
    return p.endsWith(u'/') ? p : p + u'/';
}

QString senhaDeFabrica(const QString& pasta) { return LerConfigInstalacao(pasta).SenhaCopia; }

QString senhaDerivada(const QString& pasta)
{
    if (!TemChaveDaConexao() || !QFileInfo::exists(QDir(pasta).filePath(QStringLiteral("Conexao.dat"))))
        return {};
    return DerivarSenhaDaChave(kRotuloSenhaDaCopia);
}

QString aspas(const QString& caminho) { return u'"' + caminho + u'"'; }

// Exec of a desktop entry: the path quoted, with the characters the format reserves escaped.
QString linhaExec(const QString& executavel)
{
    QString e;
    for (QChar c : executavel) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            e += u'\\';
        e += c;
    }
    return QStringLiteral("Exec=\"") + e + u'"';
}

} // namespace

QString HashDaPasta(const QString& pasta, bool separador)
{
    // Trailing separators are normalised before the hash, so "/opt/Kalvo//" and "/opt/kalvo" both
    // hash "/OPT/KALVO" when separador is false. Changing this step renames the mutex and the
    // event.
    const QString p = (separador ? comSeparador(pasta) : semSeparador(pasta)).toUpper();
    return QString::fromLatin1(QCryptographicHash::hash(p.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString NomeDoMutexDoMarvesto(const QString& pasta) { return QStringLiteral("Global\\Marvesto_") + HashDaPasta(pasta, false); }

QString NomeDoEventoDoMarvesto(const QString& pasta)
{
    return QStringLiteral("Global\\Marvesto_acordar_") + HashDaPasta(pasta, false);
}

QString NomeNoRun(const QString& pasta) { return QStringLiteral("Marvesto_") + HashDaPasta(pasta, true).left(8); }

QString PastaDoRun()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart");
}

QString ExecutavelDoMarvesto(const QString& pasta) { return QDir(pasta).filePath(QString::fromLatin1(kExecutavelMarvesto)); }

QString SenhaDaCopiaPelaPasta(const QString& pasta)
{
    const QString derivada = senhaDerivada(pasta);
    return derivada.isEmpty() ? senhaDeFabrica(pasta) : derivada;
}

QString SenhaAlternativaDaCopia(const QString& pasta)
{
    const QString fabrica = senhaDeFabrica(pasta);
    // When the first choice was the installation setting, the derived password is tried without
    // the Conexao.dat condition; otherwise the setting is. If that second candidate is empty, the
    // setting is returned, even when it equals the first or is empty too.
    QString outra = SenhaDaCopiaPelaPasta(pasta) == fabrica ? DerivarSenhaDaChave(kRotuloSenhaDaCopia) : fabrica;
    return outra.isEmpty() ? fabrica : outra;
}

bool MarvestoRodando(const QString& pasta) { return ObjetoNomeadoExiste(NomeDoMutexDoMarvesto(pasta)); }

void AcordarMarvesto(const QString& pasta) { SinalizarObjetoNomeado(NomeDoEventoDoMarvesto(pasta)); }

bool IniciarMarvesto(const QString& pasta, const QString& motivo)
{
    const QString exe = ExecutavelDoMarvesto(pasta);
    // The file is checked before the mutex, so the answer is false without the executable even if
    // a process is still running.
    if (!QFileInfo(exe).isFile())
        return false;
    if (MarvestoRodando(pasta))
        return true;
    QProcess p;
    p.setProgram(exe);
    p.setWorkingDirectory(QFileInfo(exe).absolutePath());
    p.setStandardInputFile(QProcess::nullDevice());
    // The detached process outlives this one. Success means it was launched, and its mutex may not
    // exist yet, so MarvestoRodando can still say false right after.
    if (!p.startDetached()) {
        LogErro(kArea, QStringLiteral("nao abriu"), exe + QStringLiteral(": ") + p.errorString());
        return false;
    }
    LogInfo(kArea, motivo, exe);
    return true;
}

void RegistrarNoRun(const QString& executavel, bool ligar)
{
    const QString pasta = PastaDoRun();
    if (ligar && !QDir().mkpath(pasta))
        return;
    // The entry is named after this program's folder, not after the folder of executavel, so
    // switching off finds the same file whatever path is passed.
    const QString arquivo = QDir(pasta).filePath(NomeNoRun(PastaDoPrograma()) + QStringLiteral(".desktop"));
    const QString exec = linhaExec(executavel);
    if (ligar) {
        QFile atual(arquivo);
        if (atual.open(QIODevice::ReadOnly)) {
            // An entry with the same Exec line is left as it is, which spares a write and a log
            // line at each login.
            const QStringList linhas = QString::fromUtf8(atual.readAll()).split(u'\n');
            if (linhas.contains(exec))
                return;
        }
        // QSaveFile writes aside and replaces the entry at commit, so a failed write leaves the
        // earlier one whole.
        QSaveFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Marvesto\n%1\nPath=%2\n"
                               "X-GNOME-Autostart-enabled=true\n")
                    .arg(exec, QFileInfo(executavel).absolutePath())
                    .toUtf8());
        if (!f.commit())
            return;
        LogInfo(kArea, QStringLiteral("sobe com o Windows"), aspas(executavel));
    } else if (QFile::exists(arquivo) && QFile::remove(arquivo)) {
        LogInfo(kArea, QStringLiteral("nao sobe mais com o Windows"), aspas(executavel));
    }
}

// A failure is logged and goes no further, so login carries on without the synchroniser.
void IniciarMarvestoPeloPapel(db::Conexao& conexao, const QString& computador)
{
    try {
        const QString papel =
            db::LerValor(conexao, QStringLiteral("select PAPEL_SEM_SERVIDOR from VENDAS_TERMINAIS where NOME = :N"),
                         [&](db::Consulta& q) { q.param(QStringLiteral("N"), computador); })
                .comoTexto()
                .trimmed()
                .toUpper();
        // Other roles, a blank one included, leave here with any existing autostart entry
        // untouched.
        if (papel != QLatin1String("C") && papel != QLatin1String("Q"))
            return;
        const QString pasta = PastaDoPrograma();
        const QString exe = ExecutavelDoMarvesto(pasta);
        if (QFileInfo(exe).isFile()) {
            RegistrarNoRun(exe, true);
            IniciarMarvesto(pasta, QStringLiteral("aberto pelo login"));
        } else {
            LogAviso(kArea, QStringLiteral("papel sem servidor sem o programa"),
                     QStringLiteral("o computador e ") + (papel == QLatin1String("C") ? QStringLiteral("caixa") : QStringLiteral("consulta"))
                         + QStringLiteral(" sem servidor e falta ") + exe);
        }
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("conferir o papel do computador"), MensagemDe(e));
    }
}

} // namespace kalvo
