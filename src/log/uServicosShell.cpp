/*
 * Reads the version embedded in an ELF executable, and loads report templates while repairing two
 * known problems in them. For a version, LeitorElf fetches the raw bytes of one section, lerVersao
 * turns them into four numbers and VersaoDoArquivo formats them, falling back to a fixed text when
 * either step yields nothing. For a report, CarregarFr3 fills the caller's object first, and
 * CorrigirSubtotalComprovante can then work on that loaded object. Both repairs change only the
 * template in memory, not the .fr3 file.
 */
#include "log/uServicosShell.h"

#include "base/Programa.h"
#include "log/uLogOperacao.h"
#include "log/uRelatorioFr3.h"

#include <QFile>
#include <QStringList>

#include <array>
#include <optional>

namespace kalvo {

namespace {

const QString areaRelatorios = QStringLiteral("Relatorios");

// Linux executables carry no version resource: the build puts "KALVOVER:a.b.c.d" in an
// ELF section of this name. Everything read from the file is bounds-checked.
constexpr char secaoDaVersao[] = ".kalvo_versao";
constexpr char prefixoDaVersao[] = "KALVOVER:";

class LeitorElf {
public:
    explicit LeitorElf(const QString& caminho) : f_(caminho) {}

    // Follows the ELF64 layout: file header, section header table, section name table, then the
    // wanted section. Gives nothing when a step fails or the section is absent. It opens the file
    // itself, so use one reader object per call.
    std::optional<QByteArray> secao(const char* nome)
    {
        if (!f_.open(QIODevice::ReadOnly))
            return {};
        tamanho_ = f_.size();
        QByteArray cab;
        if (!ler(0, 64, cab) || !cab.startsWith("\x7f" "ELF") || cab.at(4) != 2)
            return {}; // not ELF64
        if (cab.at(5) != 1 && cab.at(5) != 2)
            return {};
        // Byte 5 of the header gives the byte order, and num depends on it, so it must be set
        // before the first number is read.
        grande_ = cab.at(5) == 2;

        const quint64 shoff = num(cab, 0x28, 8);
        const quint64 shentsize = num(cab, 0x3A, 2);
        quint64 shnum = num(cab, 0x3C, 2);
        quint64 shstrndx = num(cab, 0x3E, 2);
        if (shoff == 0 || shentsize < 64)
            return {};
        if (shnum == 0 || shstrndx == 0xFFFF) {
            // Many sections: the real count and index live in section 0.
            QByteArray s0;
            if (!ler(shoff, 64, s0))
                return {};
            if (shnum == 0)
                shnum = num(s0, 0x20, 8);
            if (shstrndx == 0xFFFF)
                shstrndx = num(s0, 0x28, 4);
        }
        // The cap on the count also keeps shnum * shentsize from overflowing: at most 2^20 entries
        // of at most 65535 bytes stay below 2^36.
        if (shnum == 0 || shnum > (1u << 20) || shstrndx >= shnum)
            return {};

        QByteArray tabela;
        if (!ler(shoff, shnum * shentsize, tabela))
            return {};
        // Entries lie shentsize bytes apart, which may be more than 64, but only the first 64
        // bytes of each are used.
        auto cabecalho = [&](quint64 i) { return tabela.mid(qsizetype(i * shentsize), 64); };

        const QByteArray cabNomes = cabecalho(shstrndx);
        QByteArray nomes;
        if (!ler(num(cabNomes, 0x18, 8), num(cabNomes, 0x20, 8), nomes))
            return {};

        // The terminating NUL is part of the comparison, so a longer section name that merely
        // starts with the wanted one does not match.
        const QByteArray procurado = QByteArray(nome) + '\0';
        for (quint64 i = 0; i < shnum; ++i) {
            const QByteArray c = cabecalho(i);
            const quint64 posNome = num(c, 0, 4);
            if (posNome >= quint64(nomes.size())
                || nomes.mid(qsizetype(posNome), procurado.size()) != procurado)
                continue;
            constexpr quint64 semConteudo = 8; // SHT_NOBITS
            // Such a section occupies no bytes in the file, so its offset and size cannot be used
            // for reading.
            if (num(c, 4, 4) == semConteudo)
                return {};
            const quint64 tam = num(c, 0x20, 8);
            QByteArray conteudo;
            if (tam > 4096 || !ler(num(c, 0x18, 8), tam, conteudo))
                return {};
            return conteudo;
        }
        return {};
    }

private:
    bool ler(quint64 pos, quint64 n, QByteArray& saida)
    {
        const quint64 total = quint64(tamanho_);
        // Subtracting from the total instead of adding pos and n avoids wrap-around with huge
        // values; pos is checked first so the subtraction cannot go below zero. One read is
        // limited to 64 MiB.
        if (pos > total || n > total - pos || n > (64u << 20))
            return false;
        if (!f_.seek(qint64(pos)))
            return false;
        saida = f_.read(qint64(n));
        return quint64(saida.size()) == n;
    }

    // Builds the value from its most significant byte down, whatever the file's order. The bytes
    // 34 12 in a little-endian file are taken as 12, then 34, giving 0x1234. The caller must have
    // checked that pos + largura lies within b.
    quint64 num(const QByteArray& b, int pos, int largura) const
    {
        quint64 v = 0;
        for (int k = 0; k < largura; ++k) {
            const int i = grande_ ? pos + k : pos + largura - 1 - k;
            v = (v << 8) | quint8(b.at(i));
        }
        return v;
    }

    QFile f_;
    qint64 tamanho_ = 0;
    bool grande_ = false;
};

std::optional<std::array<int, 4>> lerVersao(QByteArray conteudo)
{
    // Drops the terminator and whatever padding follows it, which would otherwise spoil the last
    // part.
    const qsizetype fim = conteudo.indexOf('\0');
    if (fim >= 0)
        conteudo.truncate(fim);
    if (!conteudo.startsWith(prefixoDaVersao))
        return {};
    const QList<QByteArray> partes = conteudo.mid(qsizetype(sizeof(prefixoDaVersao) - 1)).split('.');
    if (partes.size() != 4)
        return {};
    std::array<int, 4> v{};
    for (int i = 0; i < 4; ++i) {
        const QByteArray& p = partes.at(i);
        // At most five digits keeps toInt within range; 99999 still converts and is then refused
        // by the 0xFFFF limit.
        if (p.isEmpty() || p.size() > 5)
            return {};
        for (const char c : p)
            if (c < '0' || c > '9')
                return {};
        v[size_t(i)] = p.toInt();
        if (v[size_t(i)] > 0xFFFF) // each part is a 16-bit half of the version
            return {};
    }
    return v;
}

} // namespace

QString VersaoDoArquivo(const QString& caminho, bool quatroPartes, bool semPontos)
{
    std::optional<std::array<int, 4>> v;
    try {
        if (const auto conteudo = LeitorElf(caminho).secao(secaoDaVersao))
            v = lerVersao(*conteudo);
    } catch (...) {
    }
    if (!v)
        return QStringLiteral("1.0.0");
    QString s = quatroPartes ? QString::asprintf("%d.%d.%d.%d", (*v)[0], (*v)[1], (*v)[2], (*v)[3])
                             : QString::asprintf("%d.%d", (*v)[0], (*v)[1]);
    if (semPontos)
        s.remove(u'.');
    return s;
}

QString SomenteAlfanumericos(const QString& texto)
{
    QString s;
    s.reserve(texto.size());
    for (const QChar c : texto) {
        // Explicit ASCII ranges are used because QChar's letter tests would accept accented
        // letters too. "ab-12é" becomes "AB12".
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z'))
            s += c;
        else if (u >= u'a' && u <= u'z')
            s += QChar(char16_t(u - u'a' + u'A'));
    }
    return s;
}

bool CarregarFr3(TRelatorioFr3& relatorio, const QString& nome)
{
    try {
        const QString caminho = PastaDoPrograma() + QStringLiteral("Relatorio/") + nome;
        LogPasso(areaRelatorios, QStringLiteral("abrindo ") + nome, caminho);
        if (!relatorio.CarregarDoArquivo(caminho)) {
            LogAviso(areaRelatorios, QStringLiteral("relatorio nao encontrado"), caminho);
            return false;
        }
        // Purchase and stock scripts of older templates refer to check boxes that newer
        // templates dropped; running them would fail, so the script goes.
        static const char* const guardas[] = {"ckAjustaPC", "ckAjustaPV", "ckGeraCP", "ckGeraES"};
        const QString script = relatorio.TextoDoScript();
        for (const char* g : guardas) {
            const QString guarda = QLatin1String(g);
            if (script.contains(guarda, Qt::CaseInsensitive) && !relatorio.TemObjeto(guarda)) {
                relatorio.DefinirTextoDoScript(QStringLiteral("begin\r\nend."));
                LogAviso(areaRelatorios, QStringLiteral("script do relatorio de Compras ignorado"),
                         guarda);
                // One missing guard is enough to drop the script. `script` still holds the old
                // text, so going on could replace it and log again.
                break;
            }
        }
        return true;
    } catch (...) {
        // The exception may come after a successful load, so the report is emptied to match the
        // false result.
        relatorio.Limpar();
        LogAviso(areaRelatorios, QStringLiteral("relatorio nao encontrado"), nome);
        return false;
    }
}

void CorrigirSubtotalComprovante(TRelatorioFr3& relatorio)
{
    try {
        const QString memo = QStringLiteral("frxDBPVSUBTOTAL");
        // A missing object has an empty class name, so it leaves here as well.
        if (relatorio.ClasseDoObjeto(memo) != QLatin1String("TfrxMemoView"))
            return;
        if (!SubtotalSomaPrecoUnitario(relatorio.TextoDoMemo(memo)))
            return;
        relatorio.DefinirTextoDoMemo(memo, SubtotalPeloValorDoItem());
        LogInfo(areaRelatorios, QStringLiteral("subtotal do comprovante pelo bruto do item"),
                QStringLiteral("o .fr3 somava o preco unitario"));
    } catch (...) {
    }
}

bool SubtotalSomaPrecoUnitario(const QString& texto)
{
    // Trimming removes any white space at the ends, but inside the text only plain spaces are
    // dropped. The repaired text names another field and does not match, so a second repair
    // changes nothing.
    QString t = texto.trimmed();
    t.remove(u' ');
    return t.compare(QStringLiteral("[SUM(<frxDBItens.\"PRECO\">,DetailData1)]"), Qt::CaseInsensitive) == 0;
}

QString SubtotalPeloValorDoItem()
{
    return QStringLiteral("[SUM(<frxDBItens.\"VALOR_ITEM\">, DetailData1)]");
}

} // namespace kalvo
