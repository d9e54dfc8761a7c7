#include "log/uLogOperacao.h"

#include "base/Arquivos.h"
#include "base/Cp1252.h"
#include "base/Programa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kalvo {

namespace {

constexpr qint64 limiteDoArquivo = 5242880;
constexpr int tentativasDeEscrita = 5;

struct Contexto {
    int usuario = 0;
    int empresa = 0;
    QString terminal;
    QString referencia;
};

// Never destroyed: background threads may still log while the process exits.
struct Estado {
    std::mutex escrita;  // only around the file write and its retry waits
    std::mutex contexto; // guards the context and the clock, which other threads read per line
    Contexto ctx;
    TRelogioLog relogio;
};

Estado& estado()
{
    static Estado* const e = new Estado;
    return *e;
}

QDateTime agora()
{
    TRelogioLog r;
    {
        std::lock_guard l(estado().contexto);
        r = estado().relogio;
    }
    return r ? r() : QDateTime::currentDateTime();
}

void lerEstado(Contexto& ctx, TRelogioLog& relogio)
{
    std::lock_guard l(estado().contexto);
    ctx = estado().ctx;
    relogio = estado().relogio;
}

const char* textoDoNivel(TNivelLog nivel)
{
    switch (nivel) {
    case nlPasso: return "PASSO";
    case nlInfo: return "INFO ";
    case nlAviso: return "AVISO";
    case nlErro: return "ERRO ";
    }
    return "INFO ";
}

QString textoDoDia(const QDate& d)
{
    return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
}

QString carimbo(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second(), t.msec());
}

QString hhnnss(const QTime& t)
{
    return QString::asprintf("%02d%02d%02d", t.hour(), t.minute(), t.second());
}

// The area becomes one file name: no separators or control characters, and a name made
// only of dots cannot climb out of the day folder.
QString nomeDaArea(const QString& area)
{
    QString n = area.trimmed();
    if (n.isEmpty())
        return QStringLiteral("Sistema");
    bool soPontos = true;
    for (QChar& c : n) {
        if (c == u' ' || c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'_';
        if (c != u'.')
            soPontos = false;
    }
    if (soPontos)
        n.fill(u'_');
    return n;
}

QString raizDosLogs() { return PastaDoPrograma() + QStringLiteral("logs/"); }

QString pastaDoDia(const QDateTime& dt) { return raizDosLogs() + textoDoDia(dt.date()) + u'/'; }

// Every digit, or 0: a legacy name part such as "2024o105" is simply not a date.
int lerInteiro(QStringView s)
{
    if (s.isEmpty())
        return 0;
    int v = 0;
    for (const QChar c : s) {
        if (c < u'0' || c > u'9')
            return 0;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// A move that never replaces an existing file: a rotated file or an older day's log
// must not be overwritten by a later move of the same second.
bool moverSemSobrescrever(const QString& origem, const QString& destino)
{
    const QByteArray o = QFile::encodeName(origem);
    const QByteArray d = QFile::encodeName(destino);
    if (::renameat2(AT_FDCWD, o.constData(), AT_FDCWD, d.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // Filesystems without the flag: a hard link fails when the target exists.
    if (::link(o.constData(), d.constData()) == 0) {
        ::unlink(o.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    return !QFileInfo::exists(destino) && ::rename(o.constData(), d.constData()) == 0;
}

// The area files stay open between lines: one append per line, as durable as an open, write
// and close (the line is in the file when the call returns), without the two calls around it.
// A file moved or removed under us is seen by its identity and opened again.
struct ArquivoAberto {
    int fd = -1;
    dev_t dispositivo = 0;
    ino_t inode = 0;
};

constexpr std::size_t maximoDeAbertos = 64;

// Under the write lock.
std::map<QByteArray, ArquivoAberto>& abertos()
{
    static auto* const m = new std::map<QByteArray, ArquivoAberto>;
    return *m;
}

void fecharAberto(std::map<QByteArray, ArquivoAberto>::iterator it)
{
    ::close(it->second.fd);
    abertos().erase(it);
}

bool anexar(const QByteArray& caminho, const QByteArray& linha)
{
    auto& mapa = abertos();
    auto it = mapa.find(caminho);
    if (it != mapa.end()) {
        struct stat atual;
        if (::stat(caminho.constData(), &atual) != 0 || it->second.dispositivo != atual.st_dev
            || it->second.inode != atual.st_ino) {
            fecharAberto(it);
            it = mapa.end();
        }
    }
    if (it == mapa.end()) {
        const int fd = ::open(caminho.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            return false;
        }
        if (mapa.size() >= maximoDeAbertos)
            fecharAberto(mapa.begin());
        it = mapa.emplace(caminho, ArquivoAberto{fd, st.st_dev, st.st_ino}).first;
    }
    if (EscreverTudo(it->second.fd, linha))
        return true;
    // The next attempt opens the file again.
    fecharAberto(it);
    return false;
}

QByteArray montarLinha(TNivelLog nivel, const QDateTime& dt, const Contexto& ctx,
                       const QString& mensagem, const QString& detalhe)
{
    QString s;
    s.reserve(64 + mensagem.size() + detalhe.size() + ctx.terminal.size() + ctx.referencia.size());
    s += carimbo(dt);
    s += QLatin1String(" [");
    s += QLatin1String(textoDoNivel(nivel));
    s += QLatin1String("] u=");
    s += QString::number(ctx.usuario);
    s += QLatin1String(" e=");
    s += QString::number(ctx.empresa);
    if (!ctx.terminal.isEmpty()) {
        s += QLatin1String(" t=");
        s += ctx.terminal;
    }
    if (!ctx.referencia.isEmpty()) {
        s += QLatin1String(" r=");
        s += ctx.referencia;
    }
    s += QLatin1String(" | ");
    s += LimparTextoLog(mensagem);
    if (!detalhe.trimmed().isEmpty()) {
        s += QLatin1String(" | ");
        s += LimparTextoLog(detalhe);
    }
    QByteArray b = ParaCp1252(s);
    b += "\r\n";
    return b;
}

} // namespace

QString LimparTextoLog(const QString& texto)
{
    QString s = texto;
    s.replace(QLatin1String("\r\n"), QLatin1String(" / "));
    s.replace(u'\n', QLatin1String(" / "));
    s.replace(u'\r', QLatin1String(" / "));
    s.replace(u'\t', u' ');
    return s;
}

void EscreverLog(TNivelLog nivel, const QString& area, const QString& mensagem,
                 const QString& detalhe) noexcept
{
    try {
        Contexto ctx;
        TRelogioLog relogio;
        lerEstado(ctx, relogio);
        // One instant for the stamp, the day folder and the rotation name.
        const QDateTime dt = relogio ? relogio() : QDateTime::currentDateTime();

        const QString pasta = pastaDoDia(dt);
        const QString arquivo = pasta + nomeDaArea(area) + QStringLiteral(".log");
        const QByteArray caminho = QFile::encodeName(arquivo);

        struct stat st;
        if (::stat(caminho.constData(), &st) == 0) {
            if (S_ISREG(st.st_mode) && st.st_size > limiteDoArquivo)
                moverSemSobrescrever(arquivo, arquivo.chopped(4) + u'_' + hhnnss(dt.time())
                                                  + QStringLiteral(".log"));
        } else {
            QDir().mkpath(pasta);
        }

        const QByteArray linha = montarLinha(nivel, dt, ctx, mensagem, detalhe);

        std::lock_guard l(estado().escrita);
        for (int tentativa = 1; tentativa <= tentativasDeEscrita; ++tentativa) {
            if (anexar(caminho, linha))
                break;
            if (tentativa < tentativasDeEscrita)
                std::this_thread::sleep_for(std::chrono::milliseconds(10 * tentativa));
        }
    } catch (...) {
        // the log never fails its caller
    }
}

void LogPasso(const QString& area, const QString& mensagem, const QString& detalhe) noexcept
{
    EscreverLog(nlPasso, area, mensagem, detalhe);
}

void LogInfo(const QString& area, const QString& mensagem, const QString& detalhe) noexcept
{
    EscreverLog(nlInfo, area, mensagem, detalhe);
}

void LogAviso(const QString& area, const QString& mensagem, const QString& detalhe) noexcept
{
    EscreverLog(nlAviso, area, mensagem, detalhe);
}

void LogErro(const QString& area, const QString& mensagem, const QString& detalhe) noexcept
{
    EscreverLog(nlErro, area, mensagem, detalhe);
}

TInicioPasso LogInicio(const QString& area, const QString& mensagem) noexcept
{
    TInicioPasso inicio;
    inicio.monotonico = std::chrono::steady_clock::now();
    try {
        inicio.dataHora = agora();
        EscreverLog(nlPasso, area, mensagem + QStringLiteral(" (inicio)"));
    } catch (...) {
    }
    return inicio;
}

void LogFim(const QString& area, const QString& mensagem, const QString& extra,
            const TInicioPasso& inicio) noexcept
{
    try {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - inicio.monotonico)
                            .count();
        QString detalhe = QString::number(ms) + QStringLiteral(" ms");
        if (!extra.trimmed().isEmpty())
            detalhe += QStringLiteral(" | ") + extra;
        EscreverLog(nlPasso, area, mensagem + QStringLiteral(" (fim)"), detalhe);
    } catch (...) {
    }
}

void DefinirContextoLog(int usuario, int empresa, const QString& terminal) noexcept
{
    try {
        const QString t = LimparTextoLog(terminal);
        std::lock_guard l(estado().contexto);
        estado().ctx.usuario = usuario;
        estado().ctx.empresa = empresa;
        estado().ctx.terminal = t;
    } catch (...) {
    }
}

void DefinirReferenciaLog(const QString& texto) noexcept
{
    try {
        const QString r = LimparTextoLog(texto.trimmed());
        std::lock_guard l(estado().contexto);
        estado().ctx.referencia = r;
    } catch (...) {
    }
}

void DefinirRelogioLog(TRelogioLog relogio)
{
    std::lock_guard l(estado().contexto);
    estado().relogio = std::move(relogio);
}

void LogSessaoAberta(const QString& versao) noexcept
{
    try {
        LogInfo(QStringLiteral("Sessao"), QStringLiteral("sistema aberto"),
                QStringLiteral("versao %1 | exe %2").arg(versao, CaminhoDoExecutavel()));
    } catch (...) {
    }
}

QString PastaDosLogs() { return raizDosLogs(); }

QString PastaDoDiaLog() { return pastaDoDia(agora()); }

QString ArquivoDoLog(const QString& area)
{
    return PastaDoDiaLog() + nomeDaArea(area) + QStringLiteral(".log");
}

bool SepararNomeLogAntigo(const QString& nome, QString& area, QString& data, QString& resto)
{
    area.clear();
    data.clear();
    resto.clear();
    const QStringList partes = nome.split(u'_');
    for (qsizetype i = 0; i < partes.size(); ++i) {
        const QString& p = partes.at(i);
        if (p.size() != 8)
            continue;
        const QDate d(lerInteiro(QStringView(p).mid(0, 4)), lerInteiro(QStringView(p).mid(4, 2)),
                      lerInteiro(QStringView(p).mid(6, 2)));
        if (!d.isValid())
            continue;
        data = textoDoDia(d);
        area = partes.mid(0, i).join(u'_');
        resto = partes.mid(i + 1).join(u'_');
        return !area.isEmpty();
    }
    return false;
}

void ArrumarPastaLogs(int dias) noexcept
{
    try {
        const QString raiz = raizDosLogs();
        if (!QFileInfo(raiz).isDir())
            return;
        const QDateTime dt = agora();
        QDir dir(raiz);

        const QFileInfoList antigos =
            dir.entryInfoList({QStringLiteral("*.log")}, QDir::Files | QDir::Hidden);
        for (const QFileInfo& f : antigos) {
            try {
                QString area, data, resto;
                if (!SepararNomeLogAntigo(f.fileName().chopped(4), area, data, resto))
                    continue;
                const QString pasta = raiz + data + u'/';
                QDir().mkpath(pasta);
                QString alvo = pasta + area + (resto.isEmpty() ? QString() : u'_' + resto)
                               + QStringLiteral(".log");
                if (QFileInfo::exists(alvo))
                    alvo = alvo.chopped(4) + u'_' + hhnnss(dt.time())
                           + QString::asprintf("%03d", dt.time().msec()) + QStringLiteral(".log");
                moverSemSobrescrever(f.absoluteFilePath(), alvo);
            } catch (...) {
            }
        }

        if (dias <= 0)
            return;
        const QDate hoje = dt.date();
        // Links are skipped: deleting through one would empty a folder outside the logs.
        const QFileInfoList pastas = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot
                                                       | QDir::NoSymLinks | QDir::Hidden);
        for (const QFileInfo& p : pastas) {
            try {
                const QString n = p.fileName();
                if (n.size() != 10 || n.at(4) != u'-' || n.at(7) != u'-')
                    continue;
                const QDate d(lerInteiro(QStringView(n).mid(0, 4)),
                              lerInteiro(QStringView(n).mid(5, 2)),
                              lerInteiro(QStringView(n).mid(8, 2)));
                if (d.isValid() && d.daysTo(hoje) > dias)
                    QDir(p.absoluteFilePath()).removeRecursively();
            } catch (...) {
            }
        }
    } catch (...) {
    }
}

} // namespace kalvo
