#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace kalvo {

// How the bytes of an INI file are written.
enum TCodificacaoIni {
    ciUtf8,       // UTF-8 without a byte-order mark
    ciUtf8ComBom, // UTF-8 with EF BB BF in front
    ciCp1252,     // Windows-1252, as the files of older installations
};

// When changes reach the disk.
enum TGravacaoIni {
    giImediata,   // each Write/Erase/Delete rereads the file and rewrites it at once, as the
                  // Windows INI functions do, so a change is never lost for want of UpdateFile
    giAoAtualizar // changes stay in memory until UpdateFile (many keys in one rewrite)
};

// A Windows INI file. Sections and keys ignore letter case; a value is the text after the first
// "=", trimmed at both ends (as Windows does) and otherwise verbatim: no quotes are removed,
// nothing inside is changed. Lines starting with ";" or "#", blank lines and lines that are no
// key are kept as they are when the file is rewritten, each with its own line end; new lines use
// the file's line end (CR LF for new files). The first of duplicate keys wins, and a section
// written twice reads as one. A missing file reads as empty.
//
// Reading takes UTF-8 when the bytes have a BOM or are valid UTF-8, else Windows-1252, and the
// file is written back in the same encoding; a value that Windows-1252 cannot hold turns a
// Windows-1252 file into UTF-8 rather than losing characters. Rewrites are atomic: a temporary
// file in the same folder, flushed to disk and renamed over the old one.
//
// Failures (a file that exists but cannot be read, a folder that cannot be written, a key or
// value that would break the file's lines) throw kalvo::Exception naming the file.
// One object is used by one thread at a time.
class TIniFile {
public:
    explicit TIniFile(const QString& arquivo, TCodificacaoIni codificacaoDeArquivoNovo = ciUtf8,
                      TGravacaoIni gravacao = giImediata);
    // In memory only (a table shipped inside the program): fill with SetStrings.
    TIniFile();
    ~TIniFile();
    TIniFile(TIniFile&&) noexcept;
    TIniFile& operator=(TIniFile&&) noexcept;
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    QString FileName() const;
    TCodificacaoIni Codificacao() const;

    QString ReadString(const QString& secao, const QString& chave, const QString& padrao = {}) const;
    // The text after "=" with nothing trimmed, for values whose blanks matter (a password).
    QString ReadStringComoEscrito(const QString& secao, const QString& chave, const QString& padrao = {}) const;
    // A decimal integer (sign allowed, blanks around ignored); anything else gives the default.
    int ReadInteger(const QString& secao, const QString& chave, int padrao) const;
    qint64 ReadInt64(const QString& secao, const QString& chave, qint64 padrao) const;
    // An integer (not 0 is true) or "true"/"false" in any case; anything else gives the default.
    bool ReadBool(const QString& secao, const QString& chave, bool padrao) const;

    void WriteString(const QString& secao, const QString& chave, const QString& valor);
    void WriteInteger(const QString& secao, const QString& chave, qint64 valor);
    void WriteBool(const QString& secao, const QString& chave, bool valor); // "1" or "0"

    // True when the section has at least one key (an empty header does not count).
    bool SectionExists(const QString& secao) const;
    bool ValueExists(const QString& secao, const QString& chave) const;
    // Key names of a section, in file order, as written.
    QStringList ReadSection(const QString& secao) const;
    // Section names in file order, as first written, including empty sections.
    QStringList ReadSections() const;
    // Removes the section with its keys and comments (every header of that name).
    void EraseSection(const QString& secao);
    // Removes every line of that key in the section.
    void DeleteKey(const QString& secao, const QString& chave);

    // Writes pending changes (giAoAtualizar); nothing to do when there are none.
    void UpdateFile();

    // The content as lines, and its replacement (a pending change, written by the gravacao rule).
    QStringList GetStrings() const;
    void SetStrings(const QStringList& linhas);

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};

} // namespace kalvo
