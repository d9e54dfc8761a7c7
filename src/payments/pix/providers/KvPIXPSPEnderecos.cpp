/*
 * Looks up hosts and settings in INI text that is either a file in the program folder or the
 * resource built into the program. ValorDaTabelaPSP parses whichever applies on each call, while
 * EnderecosDaTabelaPSP lists the built-in table alone. No state is kept between calls.
 */
#include "payments/pix/providers/KvPIXPSPEnderecos.h"

#include "base/IniFile.h"
#include "base/Programa.h"

#include <QFile>

namespace kalvo::pix {

namespace {

QString LerTexto(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

TIniFile TabelaDoTexto(const QString& texto)
{
    TIniFile ini;
    // Splitting at the line feed leaves the carriage return of a CRLF file; ValorDaTabelaPSP trims
    // one that ends a value.
    ini.SetStrings(texto.split(QLatin1Char('\n')));
    return ini;
}

} // namespace

QString NomeDaTabelaDeEnderecosPSP()
{
    return QStringLiteral("KvPIXPSPEnderecos.ini");
}

QString TextoEmbutidoDosEnderecosPSP()
{
    return LerTexto(QStringLiteral(":/KVPIXPSPENDERECOS"));
}

QString TextoDaTabelaDeEnderecosPSP()
{
    const QString arquivo = PastaDoPrograma() + NomeDaTabelaDeEnderecosPSP();
    return QFile::exists(arquivo) ? LerTexto(arquivo) : TextoEmbutidoDosEnderecosPSP();
}

QString ValorDaTabelaPSP(const QString& secaoEChave)
{
    // Read on every call: a handful of lines, and a file put beside the program counts at once.
    const TIniFile ini = TabelaDoTexto(TextoDaTabelaDeEnderecosPSP());
    // "Itau/Token.Producao" reads key Token.Producao of section Itau; only the first slash
    // separates.
    return ini.ReadString(secaoEChave.section(QLatin1Char('/'), 0, 0), secaoEChave.section(QLatin1Char('/'), 1))
        .trimmed();
}

QStringList EnderecosDaTabelaPSP()
{
    const TIniFile ini = TabelaDoTexto(TextoEmbutidoDosEnderecosPSP());
    QStringList r;
    for (const QString& secao : ini.ReadSections())
        for (const QString& chave : ini.ReadSection(secao))
            if (ini.ReadString(secao, chave).startsWith(QLatin1String("https://")))
                r << secao + QLatin1Char('/') + chave;
    return r;
}

} // namespace kalvo::pix
