#include "log/uLogOperacao.h"

#include "base/Arquivos.h"
#include "base/Programa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/inotify.h>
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
    // The context as every line writes it (" u=.. e=..[ t=..][ r=..]"), encoded once per change.
    QByteArray ctxLinha = " u=0 e=0";
    std::shared_ptr<const TRelogioLog> relogio;
    // Each area's file of the day, so that a line does not rebuild its path.
    std::mutex caminhos;
    QString programaDosCaminhos;
    int diaDosCaminhos = 0;
    qint64 geracaoDosCaminhos = 0; // counts the changes of day or program folder
    QHash<QString, QByteArray> caminhoDaArea;
};

Estado& estado()
{
    static Estado* const e = new Estado;
    return *e;
}

QDateTime agora()
{
    std::shared_ptr<const TRelogioLog> r;
    {
        std::lock_guard l(estado().contexto);
        r = estado().relogio;
    }
    return r ? (*r)() : QDateTime::currentDateTime();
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

QString hhnnss(const QTime& t)
{
    return QString::asprintf("%02d%02d%02d", t.hour(), t.minute(), t.second());
}

// The local time of one line, in the pieces the line, the day folder and the rotation use.
struct Instante {
    int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0, ms = 0;
    int Dia() const { return ano * 10000 + mes * 100 + dia; }
    qint64 Segundo() const { return qint64(Dia()) * 100000 + hora * 3600 + minuto * 60 + segundo; }
};

Instante instanteDe(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
}

// The system clock: the calendar is worked out once a second per thread (the zone is read
// again then), which is most of what a stamp costs.
Instante agoraLocal()
{
    thread_local time_t segundoVisto = -1;
    thread_local std::tm partes{};
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    if (ts.tv_sec != segundoVisto) {
        ::tzset();
        ::localtime_r(&ts.tv_sec, &partes);
        segundoVisto = ts.tv_sec;
    }
    return {partes.tm_year + 1900, partes.tm_mon + 1, partes.tm_mday, partes.tm_hour, partes.tm_min,
            partes.tm_sec, int(ts.tv_nsec / 1000000)};
}

char* digitos(char* p, int valor, int largura)
{
    for (int i = largura - 1; i >= 0; --i) {
        p[i] = char('0' + valor % 10);
        valor /= 10;
    }
    return p + largura;
}

// "yyyy-mm-dd hh:nn:ss.zzz"
char* carimbo(char* p, const Instante& t)
{
    p = digitos(p, t.ano, 4);
    *p++ = '-';
    p = digitos(p, t.mes, 2);
    *p++ = '-';
    p = digitos(p, t.dia, 2);
    *p++ = ' ';
    p = digitos(p, t.hora, 2);
    *p++ = ':';
    p = digitos(p, t.minuto, 2);
    *p++ = ':';
    p = digitos(p, t.segundo, 2);
    *p++ = '.';
    return digitos(p, t.ms, 3);
}

char* copiar(char* p, const char* texto, std::size_t n)
{
    std::memcpy(p, texto, n);
    return p + n;
}

template <std::size_t N>
char* literal(char* p, const char (&texto)[N])
{
    return copiar(p, texto, N - 1);
}

// The one-line form of a text written straight as UTF-8: CR LF, LF and CR become " / ", TAB a
// blank; a lone surrogate becomes U+FFFD so that the file stays valid UTF-8. At most 3 bytes a
// UTF-16 unit.
char* utf8EmUmaLinha(char* p, QStringView texto)
{
    const char16_t* c = texto.utf16();
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t u = c[i];
        if (u < 0x80) {
            if (u == u'\r') {
                if (i + 1 < n && c[i + 1] == u'\n')
                    ++i;
                p = literal(p, " / ");
            } else if (u == u'\n') {
                p = literal(p, " / ");
            } else {
                *p++ = u == u'\t' ? ' ' : char(u);
            }
        } else if (u < 0x800) {
            *p++ = char(0xC0 | (u >> 6));
            *p++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(c[i + 1])) {
            const char32_t v = QChar::surrogateToUcs4(char16_t(u), c[++i]);
            *p++ = char(0xF0 | (v >> 18));
            *p++ = char(0x80 | ((v >> 12) & 0x3F));
            *p++ = char(0x80 | ((v >> 6) & 0x3F));
            *p++ = char(0x80 | (v & 0x3F));
        } else {
            const char32_t v = QChar::isSurrogate(u) ? char32_t(0xFFFD) : u;
            *p++ = char(0xE0 | (v >> 12));
            *p++ = char(0x80 | ((v >> 6) & 0x3F));
            *p++ = char(0x80 | (v & 0x3F));
        }
    }
    return p;
}

QByteArray utf8EmUmaLinha(const QString& texto)
{
    QByteArray b(3 * texto.size(), Qt::Uninitialized);
    b.truncate(utf8EmUmaLinha(b.data(), texto) - b.data());
    return b;
}

bool soBrancos(const QString& texto)
{
    for (const QChar c : texto)
        if (!c.isSpace())
            return false;
    return true;
}

QByteArray linhaDoContexto(const Contexto& ctx)
{
    QByteArray b = " u=" + QByteArray::number(ctx.usuario) + " e=" + QByteArray::number(ctx.empresa);
    if (!ctx.terminal.isEmpty())
        b += " t=" + utf8EmUmaLinha(ctx.terminal);
    if (!ctx.referencia.isEmpty())
        b += " r=" + utf8EmUmaLinha(ctx.referencia);
    return b;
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

// The area's file of the line's day, from the cache while the day and the program folder hold;
// `geracao` grows when either changes.
QByteArray caminhoDoArquivo(const QString& area, const Instante& t, qint64& geracao)
{
    const QString programa = PastaDoPrograma();
    Estado& e = estado();
    std::lock_guard l(e.caminhos);
    if (e.diaDosCaminhos != t.Dia() || e.programaDosCaminhos != programa) {
        e.caminhoDaArea.clear();
        e.diaDosCaminhos = t.Dia();
        e.programaDosCaminhos = programa;
        ++e.geracaoDosCaminhos;
    }
    geracao = e.geracaoDosCaminhos;
    auto it = e.caminhoDaArea.constFind(area);
    if (it == e.caminhoDaArea.constEnd()) {
        // A program that invents areas without end does not grow the cache without end.
        if (e.caminhoDaArea.size() >= 256)
            e.caminhoDaArea.clear();
        const QString dia = QString::asprintf("%04d-%02d-%02d/", t.ano, t.mes, t.dia);
        it = e.caminhoDaArea.insert(
            area, QFile::encodeName(programa + QStringLiteral("logs/") + dia + nomeDaArea(area) + QStringLiteral(".log")));
    }
    return *it;
}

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
bool moverSemSobrescrever(const QByteArray& o, const QByteArray& d)
{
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
    struct stat st;
    return ::stat(d.constData(), &st) != 0 && ::rename(o.constData(), d.constData()) == 0;
}

bool moverSemSobrescrever(const QString& origem, const QString& destino)
{
    return moverSemSobrescrever(QFile::encodeName(origem), QFile::encodeName(destino));
}

// The area files stay open between lines: one append per line, as durable as an open, write
// and close (the line is in the file when the call returns), without the two calls around it.
// That the path still names the open file is kept by an inotify watch on the folders leading
// to it (the day folder, the log folder and the program folder): a move, a removal or a file
// moved over it there is queued before the call that made it returns, and a line reads that
// queue, which costs far less than looking the path up. Anything queued closes every file;
// the next lines open them again. The size is counted as lines are written, and read from
// the file itself once a second and before a rotation, so that lines another program appends
// to the same file count too.
struct ArquivoAberto {
    int fd = -1;
    qint64 tamanho = 0;
    qint64 conferidoEm = -1; // the line's second when the size was last read from the file
    qint64 naoGirouEm = -1;  // the second whose rotated name was taken: no retry within it
};

constexpr std::size_t maximoDeAbertos = 64;
constexpr uint32_t mudancasDeNome =
    IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Under the write lock.
struct Abertos {
    int vigia = -1; // the inotify instance; without one no file is kept between lines
    std::set<QByteArray> pastasVigiadas;
    std::map<QByteArray, ArquivoAberto> arquivos;
    qint64 geracao = 0; // of the paths the files and watches belong to
};

Abertos& abertos()
{
    static auto* const a = new Abertos;
    return *a;
}

void fecharArquivos()
{
    Abertos& a = abertos();
    for (const auto& [caminho, arquivo] : a.arquivos)
        ::close(arquivo.fd);
    a.arquivos.clear();
    // Watches of folders removed since are gone: the next open watches its folders again (a
    // folder still watched keeps its watch).
    a.pastasVigiadas.clear();
}

// Also the watches: a new instance carries none of an old day's or an old program folder's.
void fecharTudo()
{
    Abertos& a = abertos();
    fecharArquivos();
    if (a.vigia >= 0)
        ::close(a.vigia);
    a.vigia = -1;
}

// Before each line: a new day or program folder closes everything of the old one (a line of
// an older one, from a thread that took its path just before the change, closes nothing);
// a name change seen closes the files.
void conferirAbertos(qint64 geracao)
{
    Abertos& a = abertos();
    if (geracao > a.geracao) {
        fecharTudo();
        a.geracao = geracao;
        return;
    }
    if (a.vigia < 0)
        return;
    alignas(inotify_event) char eventos[4096];
    ssize_t n = ::read(a.vigia, eventos, sizeof eventos);
    if (n < 0 && errno == EAGAIN)
        return;
    while (n > 0)
        n = ::read(a.vigia, eventos, sizeof eventos);
    if (errno == EAGAIN)
        fecharArquivos();
    else
        fecharTudo();
}

// The folders leading to the file are watched before it is opened, so that a change between
// the two is not missed. False when they cannot be: the file is then not kept.
bool vigiar(const QByteArray& caminho)
{
    Abertos& a = abertos();
    if (a.vigia < 0) {
        a.vigia = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (a.vigia < 0)
            return false;
    }
    QByteArray pasta = caminho;
    for (int nivel = 0; nivel < 3; ++nivel) {
        const qsizetype barra = pasta.lastIndexOf('/');
        if (barra <= 0)
            break;
        pasta.truncate(barra);
        if (a.pastasVigiadas.count(pasta))
            continue;
        if (::inotify_add_watch(a.vigia, pasta.constData(), mudancasDeNome) < 0)
            return false;
        a.pastasVigiadas.insert(pasta);
    }
    return true;
}

bool lerTamanho(ArquivoAberto& f, const Instante& t)
{
    struct stat st;
    if (::fstat(f.fd, &st) != 0)
        return false;
    // Only a regular file is ever rotated.
    f.tamanho = S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    f.conferidoEm = t.Segundo();
    return true;
}

// Opens the area's file, creating its folder when missing; `vigiado` tells whether it may be kept.
bool abrir(const QByteArray& caminho, const Instante& t, ArquivoAberto& f, bool& vigiado)
{
    vigiado = vigiar(caminho);
    constexpr int modo = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
    f.fd = ::open(caminho.constData(), modo, 0666);
    if (f.fd < 0 && errno == ENOENT) {
        QDir().mkpath(QFile::decodeName(caminho.left(caminho.lastIndexOf('/'))));
        vigiado = vigiar(caminho);
        f.fd = ::open(caminho.constData(), modo, 0666);
    }
    if (f.fd < 0)
        return false;
    if (!lerTamanho(f, t)) {
        ::close(f.fd);
        return false;
    }
    return true;
}

// A file above the limit moves aside before the line, which starts a new one. A failed move
// (a rotated file of the same second exists) leaves the line to the current file.
bool girar(const QByteArray& caminho, const Instante& t)
{
    char hora[7];
    digitos(digitos(digitos(hora, t.hora, 2), t.minuto, 2), t.segundo, 2);
    return moverSemSobrescrever(caminho, caminho.chopped(4) + '_' + QByteArray(hora, 6) + ".log");
}

bool anexar(const QByteArray& caminho, const QByteArray& linha, const Instante& t)
{
    auto& arquivos = abertos().arquivos;
    auto it = arquivos.find(caminho);
    ArquivoAberto avulso; // a file that cannot be watched: opened and closed for this line
    ArquivoAberto* f = &avulso;
    if (it != arquivos.end()) {
        f = &it->second;
    } else {
        bool vigiado = false;
        if (!abrir(caminho, t, avulso, vigiado))
            return false;
        if (vigiado) {
            if (arquivos.size() >= maximoDeAbertos) {
                ::close(arquivos.begin()->second.fd);
                arquivos.erase(arquivos.begin());
            }
            it = arquivos.emplace(caminho, avulso).first;
            f = &it->second;
        }
    }
    const auto largar = [&] {
        ::close(f->fd);
        if (f != &avulso)
            arquivos.erase(it);
    };

    const bool tentarGiro = f->tamanho > limiteDoArquivo && f->naoGirouEm != t.Segundo();
    if ((tentarGiro || f->conferidoEm != t.Segundo()) && !lerTamanho(*f, t)) {
        largar();
        return false;
    }
    if (f->tamanho > limiteDoArquivo && f->naoGirouEm != t.Segundo()) {
        if (!girar(caminho, t)) {
            f->naoGirouEm = t.Segundo();
        } else {
            ::close(f->fd);
            bool vigiado = false;
            if (!abrir(caminho, t, *f, vigiado)) {
                if (f != &avulso)
                    arquivos.erase(it);
                return false;
            }
        }
    }
    if (!EscreverTudo(f->fd, linha)) {
        largar(); // the next attempt opens the file again
        return false;
    }
    f->tamanho += linha.size();
    if (f == &avulso)
        ::close(avulso.fd);
    return true;
}

QByteArray montarLinha(TNivelLog nivel, const Instante& t, const QByteArray& ctx, const QString& mensagem,
                       const QString& detalhe)
{
    const bool comDetalhe = !soBrancos(detalhe);
    QByteArray b(64 + ctx.size() + 3 * (mensagem.size() + detalhe.size()), Qt::Uninitialized);
    char* p = carimbo(b.data(), t);
    p = literal(p, " [");
    p = copiar(p, textoDoNivel(nivel), 5);
    *p++ = ']';
    p = copiar(p, ctx.constData(), std::size_t(ctx.size()));
    p = literal(p, " | ");
    p = utf8EmUmaLinha(p, mensagem);
    if (comDetalhe) {
        p = literal(p, " | ");
        p = utf8EmUmaLinha(p, detalhe);
    }
    p = literal(p, "\r\n");
    b.truncate(p - b.data());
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
        QByteArray ctx;
        std::shared_ptr<const TRelogioLog> relogio;
        {
            std::lock_guard l(estado().contexto);
            ctx = estado().ctxLinha;
            relogio = estado().relogio;
        }
        // One instant for the stamp, the day folder and the rotation name.
        const Instante t = relogio ? instanteDe((*relogio)()) : agoraLocal();
        qint64 geracao = 0;
        const QByteArray caminho = caminhoDoArquivo(area, t, geracao);

        const QByteArray linha = montarLinha(nivel, t, ctx, mensagem, detalhe);

        std::lock_guard l(estado().escrita);
        conferirAbertos(geracao);
        for (int tentativa = 1; tentativa <= tentativasDeEscrita; ++tentativa) {
            if (anexar(caminho, linha, t))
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
        Contexto& c = estado().ctx;
        c.usuario = usuario;
        c.empresa = empresa;
        c.terminal = t;
        estado().ctxLinha = linhaDoContexto(c);
    } catch (...) {
    }
}

void DefinirReferenciaLog(const QString& texto) noexcept
{
    try {
        const QString r = LimparTextoLog(texto.trimmed());
        std::lock_guard l(estado().contexto);
        estado().ctx.referencia = r;
        estado().ctxLinha = linhaDoContexto(estado().ctx);
    } catch (...) {
    }
}

void DefinirRelogioLog(TRelogioLog relogio)
{
    auto r = relogio ? std::make_shared<const TRelogioLog>(std::move(relogio)) : nullptr;
    std::lock_guard l(estado().contexto);
    estado().relogio = std::move(r);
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
