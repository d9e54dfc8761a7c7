/*
 * Finds the Firebird client library and explains, in words for the operator, why it cannot be
 * loaded. The check goes from cheap to costly: the file exists, its ELF header fits this process,
 * the system loader accepts it. A failed load leads back to the bytes already read, whose dynamic
 * section names the objects the library needs, so that absent ones can be listed. The version
 * comes from the file name at first and from the library itself once it is loaded.
 */
#include "data/connection/uSessaoFirebird.h"

#include "base/Programa.h"
#include "platform/db/BibliotecaCliente.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>

namespace kalvo {

namespace {

constexpr int kBits = int(sizeof(void*) * 8);

#if defined(__x86_64__)
constexpr int kMaquina = EM_X86_64;
constexpr int kMaquinaIrma = EM_386; // the same processor family in the other word size
#elif defined(__i386__)
constexpr int kMaquina = EM_386;
constexpr int kMaquinaIrma = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMaquina = EM_AARCH64;
constexpr int kMaquinaIrma = EM_ARM;
#else
constexpr int kMaquina = -1;
constexpr int kMaquinaIrma = -1;
#endif
constexpr int kClasse = kBits == 64 ? ELFCLASS64 : ELFCLASS32;

struct Cabecalho {
    bool valido = false;
    int classe = 0;
    int maquina = 0;
};

// The ELF identification and machine of the file (little-endian, as every target here).
Cabecalho lerCabecalho(const QByteArray& b)
{
    Cabecalho c;
    // 64 bytes is the size of a 64-bit ELF header, so the fixed offsets read below exist. An
    // unreadable file arrives as an empty array and fails here as well.
    if (b.size() < 64 || std::memcmp(b.constData(), ELFMAG, SELFMAG) != 0 || b[EI_DATA] != ELFDATA2LSB)
        return c;
    c.classe = b[EI_CLASS];
    if (c.classe != ELFCLASS32 && c.classe != ELFCLASS64)
        return c;
    // e_machine sits at offset 18, low byte first: 0x3E 0x00 gives 62, EM_X86_64. Where char is
    // signed, the quint8 casts stop a byte such as 0xB7 from being widened as a negative number.
    c.maquina = int(quint8(b[18])) | (int(quint8(b[19])) << 8);
    c.valido = true;
    return c;
}

// Names of the shared objects the library needs (DT_NEEDED), from its dynamic section.
QStringList dependencias(const QByteArray& b)
{
    QStringList r;
    // Only the 64-bit layout is parsed; a 32-bit build gets an empty list, and the caller then
    // falls back to the loader's own message.
    if (kClasse != ELFCLASS64 || size_t(b.size()) < sizeof(Elf64_Ehdr))
        return r;
    Elf64_Ehdr eh;
    std::memcpy(&eh, b.constData(), sizeof eh);
    const auto tamanho = quint64(b.size());
    // Compares by subtraction because pos + n could wrap around in 64 bits. With a 100-byte file,
    // pos 90 and n 20, the test 20 <= 10 fails and the range is refused.
    auto cabe = [&](quint64 pos, quint64 n) { return pos <= tamanho && n <= tamanho - pos; };
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || !cabe(eh.e_shoff, quint64(eh.e_shnum) * sizeof(Elf64_Shdr)))
        return r;
    auto secao = [&](int i) {
        Elf64_Shdr s;
        std::memcpy(&s, b.constData() + eh.e_shoff + quint64(i) * sizeof(Elf64_Shdr), sizeof s);
        return s;
    };
    for (int i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr dyn = secao(i);
        if (dyn.sh_type != SHT_DYNAMIC || dyn.sh_link >= eh.e_shnum || !cabe(dyn.sh_offset, dyn.sh_size))
            continue;
        const Elf64_Shdr textos = secao(int(dyn.sh_link));
        if (!cabe(textos.sh_offset, textos.sh_size))
            continue;
        for (quint64 k = 0; k + sizeof(Elf64_Dyn) <= dyn.sh_size; k += sizeof(Elf64_Dyn)) {
            Elf64_Dyn e;
            std::memcpy(&e, b.constData() + dyn.sh_offset + k, sizeof e);
            if (e.d_tag == DT_NULL)
                break;
            if (e.d_tag != DT_NEEDED || e.d_un.d_val >= textos.sh_size)
                continue;
            const char* inicio = b.constData() + textos.sh_offset + e.d_un.d_val;
            // The length stops at the end of the string table, so a name without its terminating
            // zero cannot run past it.
            const auto n = qstrnlen(inicio, uint(textos.sh_size - e.d_un.d_val));
            r << QString::fromLocal8Bit(inicio, qsizetype(n));
        }
    }
    return r;
}

// Present beside the library, or where the loader finds it.
bool dependenciaPresente(const QString& nome, const QString& pasta)
{
    if (QFileInfo::exists(pasta + nome))
        return true;
    const QByteArray n = nome.toLocal8Bit();
    // RTLD_NOLOAD succeeds only for an object already in the process, without loading anything;
    // the handle still adds a reference, which dlclose gives back.
    if (void* h = dlopen(n.constData(), RTLD_LAZY | RTLD_NOLOAD)) {
        dlclose(h);
        return true;
    }
    if (void* h = dlopen(n.constData(), RTLD_LAZY | RTLD_LOCAL)) {
        dlclose(h);
        return true;
    }
    return false;
}

// "3.0.11" from libfbclient.so.3.0.11, the file a versioned name points at (a bare ".so.2" is
// the interface number, not a version).
QString versaoDoNome(const QString& caminho)
{
    static const QRegularExpression numeros(QStringLiteral("\\.so\\.(\\d+\\.\\d+\\.\\d+(?:\\.\\d+)*)$"));
    // canonicalFilePath follows the symbolic links, so libfbclient.so.2 is matched by its target's
    // name.
    const auto m = numeros.match(QFileInfo(caminho).canonicalFilePath());
    return m.hasMatch() ? m.captured(1) : QString();
}

// "LI-V6.3.11.33637 Firebird 3.0" -> "3.0.11.33637".
QString versaoDoCliente(void* h)
{
    using Versao = void (*)(char*);
    auto f = reinterpret_cast<Versao>(dlsym(h, "isc_get_client_version"));
    if (!f)
        return {};
    char texto[256] = {};
    f(texto);
    static const QRegularExpression re(QStringLiteral("V\\d+\\.\\d+\\.(\\d+)\\.(\\d+).*Firebird (\\d+)\\.(\\d+)"));
    const auto m = re.match(QString::fromLatin1(texto));
    if (!m.hasMatch())
        return {};
    // The first two numbers of the V part are skipped: the sample gives captures 11, 33637, 3 and
    // 0, which are put back as 3, 0, 11, 33637.
    return QStringLiteral("%1.%2.%3.%4").arg(m.captured(3), m.captured(4), m.captured(1), m.captured(2));
}

} // namespace

void ConferirFbclient(const QString& caminho, QString& versao, QString& problema)
{
    versao.clear();
    problema.clear();
    const QFileInfo info(caminho);
    const QString pasta = info.absolutePath() + '/';
    const QString nome = info.fileName();
    if (!info.isFile()) {
        problema = QStringLiteral("O arquivo %1 não está em %2. É ele que liga o sistema ao banco de dados Firebird: "
                                  "instale o cliente do Firebird de %3 bits (pacote libfbclient2) ou copie o %1 "
                                  "para essa pasta.")
                       .arg(nome, pasta)
                       .arg(kBits);
        return;
    }
    // Provisional: it stays when the load fails, so that the messages can still name a version.
    versao = versaoDoNome(caminho);
    QFile f(caminho);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    const Cabecalho c = lerCabecalho(bytes);
    // Tested before the general mismatch below, which would otherwise call an intact library of
    // the other word size corrupted.
    if (c.valido && c.classe != kClasse && c.maquina == kMaquinaIrma) {
        problema = QStringLiteral("O %1 de %2 é de %3 bits, e este programa é de %4 bits. Troque-o pelo %1 de %4 bits "
                                  "(o do pacote libfbclient2 desta máquina).")
                       .arg(nome, pasta)
                       .arg(kBits == 64 ? 32 : 64)
                       .arg(kBits);
        return;
    }
    if (!c.valido || c.classe != kClasse || c.maquina != kMaquina) {
        problema = QStringLiteral("O %1 de %2 não é uma biblioteca válida - o arquivo está corrompido ou incompleto. "
                                  "Copie-o de novo.")
                       .arg(nome, pasta);
        return;
    }
    // Loaded for a moment; kept mapped, since the client does not like to be unloaded.
    dlerror();
    // RTLD_NOW resolves the symbols at once, so an absent function fails here and not at its first
    // call; RTLD_LOCAL keeps the library's names from serving objects loaded later.
    void* h = dlopen(QFile::encodeName(info.absoluteFilePath()).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (h) {
        if (const QString v = versaoDoCliente(h); !v.isEmpty())
            versao = v;
        dlclose(h);
        return;
    }
    // Copied now: the library checks below call dlerror too, which frees this text.
    const char* erro = dlerror();
    const QString motivo = QString::fromLocal8Bit(erro ? erro : "");
    QStringList faltando;
    for (const QString& dep : dependencias(bytes))
        if (!dependenciaPresente(dep, pasta))
            faltando << dep;
    const QString comVersao = versao.isEmpty() ? nome : nome + ' ' + versao;
    if (!faltando.isEmpty()) {
        problema = QStringLiteral("O %1 de %2 não carrega: falta nesta máquina %3 (%4 bits), de que ele depende. "
                                  "Copie para %2 os arquivos que acompanham o %5, ou instale o pacote libfbclient2 "
                                  "com as suas dependências.")
                       .arg(comVersao, pasta, faltando.join(QStringLiteral(", ")))
                       .arg(kBits)
                       .arg(nome);
        return;
    }
    problema = QStringLiteral("O %1 de %2 não carrega. O sistema respondeu: %3.")
                   .arg(comVersao, pasta, motivo);
}

// When the database layer already reports a loaded library, its path wins over the program folder
// and the loader's search.
QString CaminhoDoFbclient()
{
    const QString carregada = db::CaminhoDaBibliotecaCarregada();
    if (!carregada.isEmpty())
        return carregada;
    const QString daPasta = PastaDoPrograma() + db::NomeDaBibliotecaCliente();
    if (QFileInfo::exists(daPasta))
        return daPasta;
    if (void* h = dlopen(db::NomeDaBibliotecaCliente().toLocal8Bit().constData(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE)) {
        link_map* mapa = nullptr;
        QString achado;
        // The bare name went through the loader's search, so the link map is what tells the full
        // path it settled on; the text is copied before dlclose.
        if (dlinfo(h, RTLD_DI_LINKMAP, &mapa) == 0 && mapa && mapa->l_name)
            achado = QString::fromLocal8Bit(mapa->l_name);
        dlclose(h);
        if (!achado.isEmpty())
            return achado;
    }
    return daPasta; // the check then says it is missing there
}

} // namespace kalvo
