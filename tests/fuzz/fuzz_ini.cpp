// The INI reader over a file's bytes (encoding found, lines kept): every section and key read
// in each form, and a key written afterwards changes that key alone.

#include "AlvoDeFuzz.h"

#include "base/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kalvo;

namespace {

const QString& Arquivo()
{
    static QTemporaryDir pasta;
    static const QString arquivo = QDir(pasta.path()).filePath(QStringLiteral("fuzz.ini"));
    return arquivo;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    {
        QFile f(Arquivo());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(fuzz::Bytes(dados, tamanho)) != qint64(tamanho))
            fuzz::Falhar("não foi possível gravar a entrada");
    }
    TIniFile ini(Arquivo(), ciUtf8, giAoAtualizar);
    QList<std::pair<QString, QString>> valores;
    for (const QString& secao : ini.ReadSections()) {
        ini.SectionExists(secao);
        for (const QString& chave : ini.ReadSection(secao)) {
            KALVO_FUZZ_CONFERIR(ini.ValueExists(secao, chave));
            valores.append({secao + u'\n' + chave, ini.ReadString(secao, chave)});
            ini.ReadStringComoEscrito(secao, chave);
            ini.ReadInteger(secao, chave, 0);
            ini.ReadInt64(secao, chave, 0);
            ini.ReadBool(secao, chave, false);
        }
    }
    // The same lines in memory read alike (a line holding a lone CR is refused there, with why).
    TIniFile memoria;
    if (fuzz::Ler([&] { memoria.SetStrings(ini.GetStrings()); }))
        KALVO_FUZZ_CONFERIR(memoria.ReadSections() == ini.ReadSections());

    if (!valores.isEmpty()) {
        const QString secao = valores.first().first.section(u'\n', 0, 0);
        const QString chave = valores.first().first.section(u'\n', 1);
        if (fuzz::Ler([&] { ini.WriteString(secao, chave, QStringLiteral("novo valor")); })) {
            KALVO_FUZZ_CONFERIR(ini.ReadString(secao, chave) == QStringLiteral("novo valor"));
            for (const auto& [onde, valor] : valores) {
                const QString s = onde.section(u'\n', 0, 0), k = onde.section(u'\n', 1);
                if (s.compare(secao, Qt::CaseInsensitive) != 0 || k.compare(chave, Qt::CaseInsensitive) != 0)
                    KALVO_FUZZ_CONFERIR(ini.ReadString(s, k) == valor);
            }
        }
    }
    return 0;
}
