/*
 * Finds the .xsd file for a schema stem and a version, and converts versions between text and
 * number. LocalizarArquivoSchema keeps the folder's file names in a member list, looks for the
 * exact name, then falls back to the nearest lower version. The service table lookup uses the
 * version it reports back.
 */
#include "dfe/transport/KvDFe.h"
#include "dfe/transport/KvDFeInterno.h"

#include "dfe/codes/KvDFeException.h"

#include <QDir>

namespace kalvo {

namespace {

// Stray blanks in shipped schema file names ("e112120_v1.00 .xsd") do not hide a schema.
QString SemBrancos(const QString& nome)
{
    QString r = nome;
    r.remove(QLatin1Char(' '));
    return r;
}

} // namespace

QString TKvDFe::NomeSchemaDoServico(const QString&) const
{
    // An empty name makes LerServicoDeParams skip the schema step and keep the version found in
    // the table.
    return {};
}

double TKvDFe::VersaoDoNomeSchema(const QString& NomeArquivo) const
{
    // Zero means no version could be read. With "_v" as separator, "nfe_v4.00.xsd" leaves "4.00"
    // and gives 4.
    const qsizetype p = NomeArquivo.indexOf(FPSeparadorVersaoSchema, 0, Qt::CaseInsensitive);
    if (p < 0)
        return 0;
    const QString resto = NomeArquivo.mid(p + FPSeparadorVersaoSchema.size());
    const qsizetype fim = resto.indexOf(QLatin1String(".xsd"), 0, Qt::CaseInsensitive);
    return TextoParaVersao(fim < 0 ? resto : resto.left(fim));
}

QString TKvDFe::VersaoParaTexto(double Versao) const
{
    return Versao > 0 ? QString::number(Versao, 'f', 2) : QString();
}

double TKvDFe::TextoParaVersao(const QString& Texto) const
{
    bool ok = false;
    const double v = SemBrancos(Texto).toDouble(&ok);
    return ok ? v : 0;
}

QString TKvDFe::LocalizarArquivoSchema(const QString& NomeSchema, double& Versao)
{
    if (NomeSchema.isEmpty())
        return {};
    const QString pasta = Configuracoes().Arquivos().PathSchemas();
    // The names are read again only when the folder changes or the list is empty.
    if (pasta != FPathSchemas) {
        FListaDeSchemas.clear();
        FPathSchemas = pasta;
    }
    if (FListaDeSchemas.isEmpty()) {
        const QStringList nomes = QDir(pasta).entryList(QDir::Files);
        for (const QString& n : nomes)
            if (n.endsWith(QLatin1String(".xsd"), Qt::CaseInsensitive))
                FListaDeSchemas << n;
        if (FListaDeSchemas.isEmpty())
            throw EKvDFeException(QStringLiteral("Nenhum arquivo de Schema encontrado na pasta: ") + CRLF + pasta);
        FListaDeSchemas.sort();
    }

    const QString procurado = Versao > 0 ? NomeSchema + FPSeparadorVersaoSchema + VersaoParaTexto(Versao) + QStringLiteral(".xsd")
                                         : NomeSchema + QStringLiteral(".xsd");
    // An exact hit leaves Versao as the caller gave it. The folder is joined to the name as it
    // stands, so PathSchemas must end in a separator.
    for (const QString& n : std::as_const(FListaDeSchemas))
        if (SemBrancos(n).compare(procurado, Qt::CaseInsensitive) == 0)
            return pasta + n;
    if (Versao <= 0)
        return {};

    // The stem compares without regard to case: the stem "Nfe" names "nfe_v4.00.xsd".
    const QString prefixo = NomeSchema + FPSeparadorVersaoSchema;
    QString vencedor;
    double melhor = 0;
    for (const QString& n : std::as_const(FListaDeSchemas)) {
        if (!n.startsWith(prefixo, Qt::CaseInsensitive))
            continue;
        const double v = VersaoDoNomeSchema(n);
        // The highest version not above the requested one wins: asked for 4.00 with 2.00 and 3.10
        // present, 3.10 is chosen. Versao becomes 0 when none fits.
        if (v > melhor && v <= Versao) {
            melhor = v;
            vencedor = n;
        }
    }
    Versao = melhor;
    return vencedor.isEmpty() ? QString() : pasta + vencedor;
}

} // namespace kalvo
