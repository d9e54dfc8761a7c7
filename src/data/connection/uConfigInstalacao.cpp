/*
 * Turns the installation settings file of one folder into a TConfigInstalacao. The checks run in a
 * fixed order, existence, then permissions, then content, and the first two can end the read
 * before any key is looked at. An Exception raised while reading ends up as text in Problema, and
 * what was filled before it stays in the result.
 */
#include "data/connection/uConfigInstalacao.h"

#include "base/Excecoes.h"
#include "base/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace kalvo {

TConfigInstalacao LerConfigInstalacao(const QString& pasta)
{
    TConfigInstalacao c;
    const QString arquivo = QDir(pasta).filePath(QString::fromLatin1(kArquivoInstalacao));
    struct stat st {};
    if (::stat(QFile::encodeName(arquivo).constData(), &st) != 0)
        return c;
    c.Arquivo = arquivo;
    // 077 covers every group and other bit, execute included: 0640 & 077 is 040, refused; 0600
    // gives 0 and passes.
    if ((st.st_mode & 077) != 0) {
        c.Problema = QStringLiteral("%1 pode ser lido por outros usuarios (permissoes %2): as chaves dele nao valem; "
                                    "deixe-o so para o dono (chmod 600)")
                         .arg(arquivo)
                         .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
        return c;
    }
    try {
        const TIniFile ini(arquivo);
        const QString secaoChaves = QStringLiteral("Chaves");
        const QString hex = ini.ReadString(secaoChaves, QStringLiteral("Conexao"));
        const QByteArray chave = QByteArray::fromHex(hex.toLatin1());
        // fromHex skips characters that are not hex digits, so the decoded size alone would let a
        // text with stray characters through; hence the text itself must be 64 ASCII hex digits.
        // The test below 128 comes first because isxdigit is defined just for small values.
        const bool soHex = hex.size() == 2 * 32
            && std::all_of(hex.begin(), hex.end(), [](QChar ch) { return ch.unicode() < 128 && std::isxdigit(ch.unicode()); });
        if (soHex && chave.size() == 32)
            c.ChaveConexao = chave;
        else if (!hex.isEmpty())
            c.Problema = QStringLiteral("a chave Conexao de %1 nao tem 64 digitos hexadecimais").arg(arquivo);
        c.ChaveEmbaralhador = ini.ReadString(secaoChaves, QStringLiteral("Embaralhador"));
        const QString secaoBanco = QStringLiteral("Banco");
        // Kept beside the value because an entry written with nothing after it and a missing entry
        // both read as empty.
        c.TemSenhaBanco = ini.ValueExists(secaoBanco, QStringLiteral("Senha"));
        c.SenhaBanco = ini.ReadStringComoEscrito(secaoBanco, QStringLiteral("Senha"));
        c.SenhaCopia = ini.ReadStringComoEscrito(QStringLiteral("Copia"), QStringLiteral("Senha"));
        c.ChaveSeloMensagem = ini.ReadStringComoEscrito(QStringLiteral("Falabox"), QStringLiteral("ChaveSelo"));
        c.BuildFalabox = ini.ReadString(QStringLiteral("Falabox"), QStringLiteral("Build"));
        c.EnderecoCep = ini.ReadString(QStringLiteral("Cep"), QStringLiteral("Endereco")).trimmed();
        c.EnderecoCnpj = ini.ReadString(QStringLiteral("Cnpj"), QStringLiteral("Endereco")).trimmed();
    } catch (const Exception& e) {
        c.Problema = e.mensagem();
    }
    return c;
}

} // namespace kalvo
