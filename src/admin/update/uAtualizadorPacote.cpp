/*
 * Computes a file's SHA-256 with OpenSSL and checks and unpacks a zip with libzip. ExtrairPacote
 * goes over the archive twice: the first pass reads the entries' metadata and collects an Entrada
 * for each, the second creates the folders and inflates the files. A refusal in the first pass
 * therefore leaves the disk untouched, while a damaged stream found in the second leaves files
 * behind. The archive is opened read-only and released with zip_discard, so it is not modified.
 */
#include "admin/update/uAtualizadorPacote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <openssl/evp.h>
#include <zip.h>

#include <memory>
#include <sys/stat.h>
#include <vector>

namespace kalvo {

namespace {

using Arquivo = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// ZIP_CHECKCONS asks libzip for stricter consistency checks on opening. A failure gives a null
// pointer, which callers must test; the error code is not passed on.
Arquivo AbrirZip(const QString& caminho)
{
    int erro = 0;
    const QByteArray nome = QFile::encodeName(caminho);
    return Arquivo(zip_open(nome.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &erro), &zip_discard);
}

// A name that stays inside the folder once written there.
bool NomeSeguro(const QString& nome)
{
    if (nome.isEmpty() || nome.startsWith(u'/') || nome.contains(u'\\') || nome.contains(u':'))
        return false;
    // Compares whole parts: "a/../b" is refused, while "a..b" passes.
    for (const QString& parte : nome.split(u'/'))
        if (parte == QLatin1String(".."))
            return false;
    return true;
}

// What the first pass keeps of an entry; the second reopens it by indice and uses tamanho as the
// ceiling for its inflated bytes.
struct Entrada {
    zip_uint64_t indice;
    QString nome;
    zip_uint64_t tamanho;
    bool pasta;
    bool executavel;
};

} // namespace

QString Sha256DoArquivo(const QString& aArquivo)
{
    QFile f(aArquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não consegui ler o pacote: ") + f.errorString());
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    // Reading in blocks of 1 MiB keeps memory use the same for any package size.
    std::vector<char> bloco(1 << 20);
    for (;;) {
        const qint64 n = f.read(bloco.data(), qint64(bloco.size()));
        // A negative count is an error and 0 the end of the file; mixing them up would return the
        // digest of a partly read package.
        if (n < 0)
            throw Exception(QStringLiteral("Não consegui ler o pacote: ") + f.errorString());
        if (n == 0)
            break;
        EVP_DigestUpdate(ctx.get(), bloco.data(), size_t(n));
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int tam = 0;
    EVP_DigestFinal_ex(ctx.get(), md, &tam);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(tam)).toHex());
}

// Opening does not inflate the entries, so a damaged one can still pass here and fail later in
// ExtrairPacote.
bool ZipValido(const QString& aArquivo)
{
    return AbrirZip(aArquivo) != nullptr;
}

void ExtrairPacote(const QString& aArquivo, const QString& aPasta, const QString& aExecutavel, qint64 aLimite)
{
    Arquivo z = AbrirZip(aArquivo);
    if (!z)
        throw EPacoteInvalido();
    const zip_int64_t total = zip_get_num_entries(z.get(), 0);
    std::vector<Entrada> entradas;
    qint64 declarado = 0;
    for (zip_int64_t i = 0; i < total; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // libzip marks in valid which fields it filled in; name and size are both needed by the
        // checks below.
        if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)
            || !(st.valid & ZIP_STAT_SIZE))
            throw EPacoteInvalido();
        const QString nome = QString::fromUtf8(st.name);
        if (!NomeSeguro(nome))
            throw EPacoteInvalido();
        zip_uint8_t sistema = 0;
        zip_uint32_t atributos = 0;
        zip_file_get_external_attributes(z.get(), zip_uint64_t(i), 0, &sistema, &atributos);
        // Archives made on Unix keep the file mode in the upper 16 bits: 0x81ED0000 gives octal
        // 100755, a regular file with execute bits. For other systems modo is 0, so the entry
        // counts as neither a link nor an executable.
        const mode_t modo = sistema == ZIP_OPSYS_UNIX ? mode_t(atributos >> 16) : 0;
        if (S_ISLNK(modo))
            throw EPacoteInvalido();
        // Each size is tested alone before it is added, so a huge one cannot turn negative in the
        // cast to qint64. With the default 2 GiB, two entries of 1.5 GiB pass this test, but the
        // second brings the sum to 3 GiB and is refused.
        if (st.size > zip_uint64_t(aLimite))
            throw EPacoteInvalido();
        declarado += qint64(st.size);
        if (declarado > aLimite)
            throw EPacoteInvalido();
        // A zip marks a folder entry by the slash at the end of its name.
        const bool pasta = nome.endsWith(u'/');
        entradas.push_back({zip_uint64_t(i), nome, st.size, pasta, (modo & 0111) != 0});
    }

    QDir raiz(aPasta);
    if (!raiz.mkpath(QStringLiteral(".")))
        throw Exception(QStringLiteral("Não consegui criar a pasta ") + aPasta);
    std::vector<char> bloco(1 << 16);
    for (const Entrada& e : entradas) {
        const QString destino = raiz.filePath(e.nome);
        if (e.pasta) {
            QDir().mkpath(destino);
            continue;
        }
        // An archive need not list its folders, so the file's parent is created here.
        QDir().mkpath(QFileInfo(destino).absolutePath());
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> zf(zip_fopen_index(z.get(), e.indice, 0), &zip_fclose);
        if (!zf)
            throw EPacoteInvalido();
        QFile saida(destino);
        if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Exception(QStringLiteral("Não consegui gravar ") + destino + QStringLiteral(": ")
                            + saida.errorString());
        zip_uint64_t escritos = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(zf.get(), bloco.data(), bloco.size());
            if (n < 0)
                throw EPacoteInvalido(); // a damaged stream or a wrong checksum
            if (n == 0)
                break;
            escritos += zip_uint64_t(n);
            // The first pass trusted the declared size; this holds the entry to it, before the
            // block that goes past it is written.
            if (escritos > e.tamanho)
                throw EPacoteInvalido();
            if (saida.write(bloco.data(), n) != n)
                throw Exception(QStringLiteral("Não consegui gravar ") + destino + QStringLiteral(": ")
                                + saida.errorString());
        }
        saida.close();
        // Zipped without Unix modes the program could not start: its executable is always 0755.
        const bool executavel = e.executavel || e.nome == aExecutavel;
        const QFileDevice::Permissions leitura =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const QFileDevice::Permissions execucao = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        // Set explicitly for each file, so the result does not depend on the process's umask.
        QFile::setPermissions(destino, executavel ? leitura | execucao : leitura);
    }
}

} // namespace kalvo
