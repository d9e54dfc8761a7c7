/*
 * Reads and changes INI settings while the lines a change does not touch keep their text, order
 * and line ends. Carregar decodes the bytes and Separar cuts the text into Linha objects, sorted
 * as section, key or other; the public reads search those lines in memory and do not go back to
 * the disk. Changes go through Mudar, which in the immediate mode reloads the file, applies the
 * change and saves it at once, and otherwise marks it as pending for UpdateFile. Names are
 * compared without regard to case.
 */
#include "base/IniFile.h"

#include "base/Arquivos.h"
#include "base/Cp1252.h"
#include "base/Excecoes.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kalvo {

namespace {

// tlOutra covers blanks, comments and text without a usable key. Searches pass over such lines,
// but they are written back as they came.
enum TTipoLinha { tlOutra, tlSecao, tlChave };

// tipo, nome and igual are derived from texto, so Classificar must run again after any change to
// it.
struct Linha {
    QString texto;
    QString fim; // "\r\n", "\n", or empty on a last line without one
    TTipoLinha tipo = tlOutra;
    QString nome;      // section or key, trimmed
    // Position in texto, not in the trimmed copy; Valor counts from it and so has a meaning only
    // on tlChave lines.
    qsizetype igual = -1;

    Linha(QString t, QString f) : texto(std::move(t)), fim(std::move(f)) { Classificar(); }

    void Classificar()
    {
        tipo = tlOutra;
        nome.clear();
        igual = -1;
        const QString t = texto.trimmed();
        if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
            return;
        if (t.startsWith(u'[')) {
            // A header without "]" takes the rest of the line as its name. Text after the "]" is
            // ignored but stays in texto.
            const qsizetype fecha = t.indexOf(u']');
            tipo = tlSecao;
            nome = t.mid(1, fecha < 0 ? -1 : fecha - 1).trimmed();
            return;
        }
        // The first "=" splits the line, so a value may hold others: "a=b=c" is key a with value
        // "b=c".
        igual = texto.indexOf(u'=');
        if (igual < 0)
            return;
        nome = texto.left(igual).trimmed();
        // A line such as "=x" has no key name and stays tlOutra.
        if (!nome.isEmpty())
            tipo = tlChave;
    }

    QString Valor() const { return texto.mid(igual + 1); }

    bool ComentarioOuBranco() const
    {
        const QString t = texto.trimmed();
        return t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#');
    }
};

// A decimal integer with an optional sign, blanks around ignored.
std::optional<qint64> Inteiro(const QString& valor)
{
    // The loop lets only digits and one leading sign reach toLongLong. Empty text, a sign alone
    // and numbers beyond 64 bits then fail through ok.
    const QString t = valor.trimmed();
    for (qsizetype i = 0; i < t.size(); ++i) {
        const bool sinal = i == 0 && (t[i] == u'-' || t[i] == u'+');
        if (!sinal && (t[i] < u'0' || t[i] > u'9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 n = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

bool Igual(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Refuses names that Classificar would read back differently: "a]b" would return as section "a",
// and a line break would split the header.
void ConferirSecao(const QString& arquivo, const QString& secao)
{
    const QString s = secao.trimmed();
    if (s.isEmpty() || s.contains(u']') || s.contains(u'\r') || s.contains(u'\n'))
        throw Exception(QStringLiteral("Não foi possível gravar no arquivo %1: o nome de seção \"%2\" não é aceito "
                                       "(vazio, com \"]\" ou com quebra de linha).")
                            .arg(QDir::toNativeSeparators(arquivo), secao));
}

// The refused characters would change how the line is read at the next load: "a=b" would return as
// key a, ";a" as a comment and "[a" as a section.
void ConferirChave(const QString& arquivo, const QString& chave)
{
    const QString c = chave.trimmed();
    if (c.isEmpty() || c.contains(u'=') || c.contains(u'\r') || c.contains(u'\n') || c.startsWith(u';')
        || c.startsWith(u'#') || c.startsWith(u'['))
        throw Exception(QStringLiteral("Não foi possível gravar no arquivo %1: o nome de chave \"%2\" não é aceito "
                                       "(vazio, com \"=\", com quebra de linha ou começando por ;, # ou [).")
                            .arg(QDir::toNativeSeparators(arquivo), chave));
}

// After a line break the rest of the value would become a line of its own, which could then be
// read as a key or a section.
void ConferirValor(const QString& arquivo, const QString& chave, const QString& valor)
{
    if (valor.contains(u'\r') || valor.contains(u'\n'))
        throw Exception(QStringLiteral("Não foi possível gravar no arquivo %1: o valor de \"%2\" tem quebra de linha, "
                                       "que o arquivo não guarda.")
                            .arg(QDir::toNativeSeparators(arquivo), chave));
}

} // namespace

// State behind TIniFile. While pendente is set, linhas holds changes that have not been written;
// with an empty arquivo the lines live in memory only.
struct TIniFile::Dados {
    QString arquivo;
    TCodificacaoIni codificacao = ciUtf8;
    // Applies while the file does not exist; the content of an existing file decides codificacao.
    TCodificacaoIni codificacaoNova = ciUtf8;
    TGravacaoIni gravacao = giImediata;
    std::vector<Linha> linhas;
    bool pendente = false;

    QString Nome() const { return arquivo.isEmpty() ? QStringLiteral("(em memória)") : arquivo; }

    QString FimPadrao() const
    {
        // New lines take the first line end found, so a file with "\n" does not become mixed.
        // Without any line end to copy, "\r\n" is used.
        for (const auto& l : linhas)
            if (!l.fim.isEmpty())
                return l.fim;
        return QStringLiteral("\r\n");
    }

    // "a\r\nb" gives "a" with "\r\n" and "b" with no end. A final line break does not add an empty
    // line after it, so joining texto and fim rebuilds the same text.
    void Separar(const QString& texto)
    {
        linhas.clear();
        qsizetype inicio = 0;
        while (inicio < texto.size()) {
            const qsizetype lf = texto.indexOf(u'\n', inicio);
            if (lf < 0) {
                linhas.emplace_back(texto.mid(inicio), QString());
                break;
            }
            const bool cr = lf > inicio && texto[lf - 1] == u'\r';
            const qsizetype fimTexto = cr ? lf - 1 : lf;
            linhas.emplace_back(texto.mid(inicio, fimTexto - inicio),
                                cr ? QStringLiteral("\r\n") : QStringLiteral("\n"));
            inicio = lf + 1;
        }
    }

    void Carregar()
    {
        linhas.clear();
        // Set before the file is opened, because a reload may find it gone and the next write then
        // creates it anew.
        codificacao = codificacaoNova;
        if (arquivo.isEmpty())
            return;
        const QByteArray caminho = QFile::encodeName(arquivo);
        const int fd = ::open(caminho.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return; // a missing file (or folder) reads as empty
            throw Exception(QStringLiteral("Não foi possível ler o arquivo %1: %2.")
                                .arg(QDir::toNativeSeparators(arquivo), MotivoDoErro(errno)));
        }
        QByteArray bytes;
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // A signal interrupted the read before any data came; it is simply tried again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                // Kept before close, which may change errno.
                const int erro = errno;
                ::close(fd);
                throw Exception(QStringLiteral("Não foi possível ler o arquivo %1: %2.")
                                    .arg(QDir::toNativeSeparators(arquivo), MotivoDoErro(erro)));
            }
            if (n == 0)
                break;
            bytes.append(buf, n);
        }
        ::close(fd);

        QString texto;
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            codificacao = ciUtf8ComBom;
            texto = QString::fromUtf8(bytes.mid(3));
        } else {
            // The decoder object is used for its error flag. In Windows-1252 an accented letter is
            // a single high byte, and followed by a plain letter it is not valid UTF-8, which
            // sends the bytes to DeCp1252.
            QStringDecoder utf8(QStringDecoder::Utf8);
            texto = utf8(bytes);
            if (utf8.hasError()) {
                codificacao = ciCp1252;
                texto = DeCp1252(bytes);
            } else {
                codificacao = ciUtf8;
            }
        }
        Separar(texto);
    }

    // Not const, as it may move codificacao to UTF-8; Mudar puts the old value back when the write
    // throws.
    QByteArray Bytes()
    {
        QString texto;
        for (const auto& l : linhas)
            texto += l.texto + l.fim;
        if (codificacao == ciCp1252 && DeCp1252(ParaCp1252(texto)) != texto)
            codificacao = ciUtf8; // keeps characters Windows-1252 has no byte for
        switch (codificacao) {
        case ciCp1252:
            return ParaCp1252(texto);
        case ciUtf8ComBom:
            return QByteArray("\xEF\xBB\xBF") + texto.toUtf8();
        case ciUtf8:
            break;
        }
        return texto.toUtf8();
    }

    void Gravar()
    {
        SubstituirArquivo(arquivo, Bytes());
        // Reached only when the replacement did not throw, so after a failure the change stays
        // pending.
        pendente = false;
    }

    // Without a file name there is nothing to write to, so an object in memory takes the deferred
    // path whatever gravacao says.
    bool Imediata() const { return gravacao == giImediata && !arquivo.isEmpty(); }

    // Runs a change; in the immediate mode on the file as it is now, written at once. A failed
    // write leaves the memory as the disk is.
    template <typename F>
    void Mudar(F mudanca)
    {
        // Starting from the current file keeps what others wrote to it since the last load; only
        // this change is added.
        if (Imediata())
            Carregar();
        // Copied after the reload, so that a failed write restores what was just read and not
        // older lines.
        const auto antes = linhas;
        const auto codificacaoAntes = codificacao;
        // The change returns false when it altered nothing, which spares the write and leaves
        // pendente as it was.
        if (!mudanca())
            return;
        if (!Imediata()) {
            pendente = true;
            return;
        }
        try {
            Gravar();
        } catch (...) {
            linhas = antes;
            codificacao = codificacaoAntes;
            throw;
        }
    }

    // Index of the first line of that key in the section (every header of that name counts).
    std::optional<std::size_t> AcharChave(const QString& secao, const QString& chave) const
    {
        // Keys above the first header belong to no section and are not found.
        bool dentro = false;
        const QString s = secao.trimmed(), c = chave.trimmed();
        for (std::size_t i = 0; i < linhas.size(); ++i) {
            const auto& l = linhas[i];
            if (l.tipo == tlSecao)
                dentro = Igual(l.nome, s);
            else if (dentro && l.tipo == tlChave && Igual(l.nome, c))
                return i;
        }
        return std::nullopt;
    }

    std::optional<QString> Bruto(const QString& secao, const QString& chave) const
    {
        const auto i = AcharChave(secao, chave);
        if (!i)
            return std::nullopt;
        return linhas[*i].Valor();
    }

    void Inserir(std::size_t pos, const QString& texto)
    {
        const QString fim = FimPadrao();
        // A last line without an end would run into the new one: "x=1" and "y=2" would become
        // "x=1y=2".
        if (pos > 0 && linhas[pos - 1].fim.isEmpty())
            linhas[pos - 1].fim = fim;
        linhas.insert(linhas.begin() + std::ptrdiff_t(pos), Linha(texto, fim));
    }

    bool Escrever(const QString& secao, const QString& chave, const QString& valor)
    {
        const QString s = secao.trimmed(), c = chave.trimmed();
        if (const auto i = AcharChave(s, c)) {
            auto& l = linhas[*i];
            // Compared with its blanks, so "a" written over " a" counts as a change.
            if (l.Valor() == valor)
                return false;
            // The key keeps the spelling of the file, but blanks around "=" go: writing "b" to key
            // host over "Host = a" gives "Host=b". The line end is left alone.
            l.texto = l.nome + u'=' + valor;
            l.Classificar();
            return true;
        }
        // New key: after the last non-blank line of the section's first header.
        for (std::size_t i = 0; i < linhas.size(); ++i) {
            if (linhas[i].tipo != tlSecao || !Igual(linhas[i].nome, s))
                continue;
            std::size_t fim = i + 1;
            while (fim < linhas.size() && linhas[fim].tipo != tlSecao)
                ++fim;
            // Steps back over blank lines so that the key joins the others: with "[A]", "x=1", "",
            // "[B]" the position goes from 3 to 2.
            while (fim > i + 1 && linhas[fim - 1].texto.trimmed().isEmpty())
                --fim;
            Inserir(fim, c + u'=' + valor);
            return true;
        }
        // No such section yet. The header goes in first, because the key is then placed at the new
        // end, right below it.
        Inserir(linhas.size(), u'[' + s + u']');
        Inserir(linhas.size(), c + u'=' + valor);
        return true;
    }

    // Removes every block with that name, not just the first, and reports whether there was one.
    bool ApagarSecao(const QString& secao)
    {
        const QString s = secao.trimmed();
        bool mudou = false;
        std::size_t i = 0;
        while (i < linhas.size()) {
            if (linhas[i].tipo != tlSecao || !Igual(linhas[i].nome, s)) {
                ++i;
                continue;
            }
            std::size_t fim = i + 1;
            while (fim < linhas.size() && linhas[fim].tipo != tlSecao)
                ++fim;
            // Comments and blanks just above the next header belong to that section.
            if (fim < linhas.size())
                while (fim > i + 1 && linhas[fim - 1].ComentarioOuBranco())
                    --fim;
            // i now stands on the line that followed the block, so it is not advanced.
            linhas.erase(linhas.begin() + std::ptrdiff_t(i), linhas.begin() + std::ptrdiff_t(fim));
            mudou = true;
        }
        return mudou;
    }

    // Removes repeated keys too, in every block of that name; one left behind would become the
    // value that AcharChave finds.
    bool ApagarChave(const QString& secao, const QString& chave)
    {
        const QString s = secao.trimmed(), c = chave.trimmed();
        bool mudou = false;
        bool dentro = false;
        for (std::size_t i = 0; i < linhas.size();) {
            const auto& l = linhas[i];
            if (l.tipo == tlSecao)
                dentro = Igual(l.nome, s);
            if (dentro && l.tipo == tlChave && Igual(l.nome, c)) {
                // l must not be used after this, since the erase moves the following lines down;
                // the next one is now at i.
                linhas.erase(linhas.begin() + std::ptrdiff_t(i));
                mudou = true;
            } else {
                ++i;
            }
        }
        return mudou;
    }
};

TIniFile::TIniFile(const QString& arquivo, TCodificacaoIni codificacaoDeArquivoNovo, TGravacaoIni gravacao)
    : d(std::make_unique<Dados>())
{
    d->arquivo = arquivo;
    d->codificacaoNova = codificacaoDeArquivoNovo;
    d->gravacao = gravacao;
    // A missing file leaves the object empty, while other read failures throw from the
    // constructor.
    d->Carregar();
}

TIniFile::TIniFile() : d(std::make_unique<Dados>()) {}
// Defined here because unique_ptr needs the complete Dados to destroy it. The destructor writes
// nothing, so deferred changes need UpdateFile first.
TIniFile::~TIniFile() = default;
// The source is left with a null d, so it may only be destroyed or assigned to.
TIniFile::TIniFile(TIniFile&&) noexcept = default;
TIniFile& TIniFile::operator=(TIniFile&&) noexcept = default;

QString TIniFile::FileName() const
{
    return d->arquivo;
}

TCodificacaoIni TIniFile::Codificacao() const
{
    return d->codificacao;
}

QString TIniFile::ReadString(const QString& secao, const QString& chave, const QString& padrao) const
{
    const auto v = d->Bruto(secao, chave);
    // A key that is present without a value gives empty text, not padrao.
    return v ? v->trimmed() : padrao;
}

QString TIniFile::ReadStringComoEscrito(const QString& secao, const QString& chave, const QString& padrao) const
{
    return d->Bruto(secao, chave).value_or(padrao);
}

qint64 TIniFile::ReadInt64(const QString& secao, const QString& chave, qint64 padrao) const
{
    const auto v = d->Bruto(secao, chave);
    // Text that is not an integer counts the same as a missing key.
    const auto n = v ? Inteiro(*v) : std::nullopt;
    return n.value_or(padrao);
}

int TIniFile::ReadInteger(const QString& secao, const QString& chave, int padrao) const
{
    const qint64 n = ReadInt64(secao, chave, padrao);
    // A number that fits 64 bits but not int, such as 3000000000, gives padrao instead of a cut
    // value.
    return (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) ? padrao : int(n);
}

bool TIniFile::ReadBool(const QString& secao, const QString& chave, bool padrao) const
{
    const auto v = d->Bruto(secao, chave);
    if (!v)
        return padrao;
    const QString t = v->trimmed();
    if (Igual(t, QStringLiteral("true")))
        return true;
    if (Igual(t, QStringLiteral("false")))
        return false;
    const auto n = Inteiro(t);
    // Any integer other than zero is true, so "2" and "-1" are too; other words give padrao.
    return n ? *n != 0 : padrao;
}

void TIniFile::WriteString(const QString& secao, const QString& chave, const QString& valor)
{
    // The checks come before Mudar, so a refused name or value touches neither the memory nor the
    // file.
    ConferirSecao(d->Nome(), secao);
    ConferirChave(d->Nome(), chave);
    ConferirValor(d->Nome(), chave, valor);
    d->Mudar([&] { return d->Escrever(secao, chave, valor); });
}

void TIniFile::WriteInteger(const QString& secao, const QString& chave, qint64 valor)
{
    WriteString(secao, chave, QString::number(valor));
}

void TIniFile::WriteBool(const QString& secao, const QString& chave, bool valor)
{
    // These come back through the integer branch of ReadBool.
    WriteString(secao, chave, valor ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString& secao) const
{
    // A header without keys under it counts as absent.
    return !ReadSection(secao).isEmpty();
}

bool TIniFile::ValueExists(const QString& secao, const QString& chave) const
{
    return d->AcharChave(secao, chave).has_value();
}

QStringList TIniFile::ReadSection(const QString& secao) const
{
    QStringList chaves;
    bool dentro = false;
    const QString s = secao.trimmed();
    for (const auto& l : d->linhas) {
        // Blocks with the same name are read as one, and a repeated key is listed once, in its
        // first spelling.
        if (l.tipo == tlSecao)
            dentro = Igual(l.nome, s);
        else if (dentro && l.tipo == tlChave && !chaves.contains(l.nome, Qt::CaseInsensitive))
            chaves.append(l.nome);
    }
    return chaves;
}

QStringList TIniFile::ReadSections() const
{
    QStringList secoes;
    for (const auto& l : d->linhas)
        if (l.tipo == tlSecao && !secoes.contains(l.nome, Qt::CaseInsensitive))
            secoes.append(l.nome);
    return secoes;
}

void TIniFile::EraseSection(const QString& secao)
{
    d->Mudar([&] { return d->ApagarSecao(secao); });
}

void TIniFile::DeleteKey(const QString& secao, const QString& chave)
{
    d->Mudar([&] { return d->ApagarChave(secao, chave); });
}

void TIniFile::UpdateFile()
{
    // Writes the lines as they are in memory, without reading the file again first.
    if (d->pendente && !d->arquivo.isEmpty())
        d->Gravar();
}

QStringList TIniFile::GetStrings() const
{
    QStringList r;
    r.reserve(qsizetype(d->linhas.size()));
    for (const auto& l : d->linhas)
        r.append(l.texto);
    return r;
}

void TIniFile::SetStrings(const QStringList& linhas)
{
    // Each entry has to stay one line; the whole list is checked before anything is replaced.
    for (const auto& l : linhas)
        if (l.contains(u'\r') || l.contains(u'\n'))
            throw Exception(QStringLiteral("Não foi possível gravar no arquivo %1: uma linha tem quebra de linha dentro.")
                                .arg(QDir::toNativeSeparators(d->Nome())));
    d->Mudar([&] {
        // Taken before the lines are cleared, as afterwards there would be no line end left to
        // copy.
        const QString fim = d->FimPadrao();
        d->linhas.clear();
        for (const auto& l : linhas)
            d->linhas.emplace_back(l, fim);
        return true;
    });
}

} // namespace kalvo
