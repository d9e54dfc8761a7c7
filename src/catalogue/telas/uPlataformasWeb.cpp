/*
 * Builds web search addresses for a product text from an INI table in which a section describes
 * one site. PlataformasWeb picks the file and LerPlataformasWeb turns its sections into records,
 * which EnderecoDaBusca then joins with the encoded text.
 */
#include "catalogue/telas/uPlataformasWeb.h"

#include "base/IniFile.h"
#include "base/Programa.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace kalvo {

std::vector<TPlataformaWeb> LerPlataformasWeb(const QString& aArquivo)
{
    TIniFile ini;
    QFile f(aArquivo);
    // A file that does not open leaves ini unfilled; no error is raised here.
    if (f.open(QIODevice::ReadOnly))
        ini.SetStrings(QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))));
    std::vector<TPlataformaWeb> r;
    for (const QString& s : ini.ReadSections()) {
        TPlataformaWeb p{ini.ReadString(s, QStringLiteral("Nome")), ini.ReadString(s, QStringLiteral("Endereco")),
                         ini.ReadString(s, QStringLiteral("Espaco"), QStringLiteral("+")),
                         ini.ReadString(s, QStringLiteral("Sufixo"))};
        // A section without name or address is skipped.
        if (!p.Nome.isEmpty() && !p.Endereco.isEmpty())
            r.push_back(p);
    }
    return r;
}

std::vector<TPlataformaWeb> PlataformasWeb()
{
    const QString local = PastaDoPrograma() + QStringLiteral("BuscaWeb.ini");
    return LerPlataformasWeb(QFile::exists(local) ? local : QStringLiteral(":/BUSCAWEB"));
}

QByteArray EnderecoDaBusca(const TPlataformaWeb& aPlataforma, const QString& aTexto)
{
    if (aTexto.trimmed().isEmpty())
        return {};
    QByteArrayList pedacos;
    // With Espaco "+", "dor de cabeça" gives "dor+de+cabe%C3%A7a"; two blanks in a row give an
    // empty piece, hence "++".
    for (const QString& p : aTexto.split(u' '))
        pedacos << QUrl::toPercentEncoding(p);
    return aPlataforma.Endereco.toUtf8() + pedacos.join(aPlataforma.Espaco.toUtf8()) + aPlataforma.Sufixo.toUtf8();
}

} // namespace kalvo
