/*
 * Stores the PDF folder, document name and copy count of a printout and turns its numbers into
 * pt-BR text. The folder and name setters split a full path between them, so either can update
 * both fields. PathPDF works out the final folder at each call, leaving the stored one untouched.
 * The three number formatters share one helper, which takes its mask or decimal count from
 * CasasDecimais.
 */
#include "dfe/report/KvDFeReport.h"

#include "dfe/codes/KvDFeUtil.h"

#include "base/Programa.h"
#include "base/TextoBR.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace kalvo {

namespace {

// ",0." and n zeros, or "0" without decimals.
QString MascaraDeCasas(int casas)
{
    return casas <= 0 ? QStringLiteral("0") : QStringLiteral(",0.") + QString(casas, QLatin1Char('0'));
}

QString Formatar(TDetFormato formato, const QString& mascara, int casas, double valor)
{
    QString m = formato == TDetFormato::tdetMascara ? mascara : MascaraDeCasas(casas);
    // Only a custom mask can be empty here, since a decimal count gives at least "0"; it then
    // falls back to two decimals.
    if (m.isEmpty())
        m = QStringLiteral(",0.00");
    return FormatFloatBR(m, valor);
}

// A folder and a file name of a path whose last part has an extension.
struct PastaENome {
    QString pasta;
    QString nome;
};

PastaENome Separar(const QString& caminho)
{
    // Without a slash lastIndexOf gives -1, so the folder is empty and the whole text is the name.
    const qsizetype barra = caminho.lastIndexOf(QLatin1Char('/'));
    return {caminho.left(barra + 1), caminho.mid(barra + 1)};
}

} // namespace

void TCasasDecimais::SetqCom(int valor) { FqCom = std::clamp(valor, 0, 4); }
void TCasasDecimais::SetvUnCom(int valor) { FvUnCom = std::clamp(valor, 0, 10); }
void TCasasDecimais::SetAliquota(int valor) { FAliquota = std::clamp(valor, 0, 4); }

TKvDFeReport::TKvDFeReport() = default;

TKvDFeReport::~TKvDFeReport() = default;

QString TKvDFeReport::PathPDF() const
{
    QString pasta = FPathPDF.trimmed();
    if (pasta.isEmpty())
        pasta = PastaDoPrograma() + QStringLiteral("pdf/");
    if (UsaSeparadorPathPDF)
        pasta = AjustarPathPDF(pasta);
    return ComBarraFinal(pasta);
}

void TKvDFeReport::SetPathPDF(const QString& valor)
{
    if (valor == FPathPDF)
        return;
    const QString caminho = valor.trimmed();
    PastaENome partes{caminho, QString()};
    // "/a/b/x.pdf" is split into "/a/b/" and "x.pdf", while "/a/b" has no suffix and stays whole
    // as a folder.
    if (!QFileInfo(caminho).suffix().isEmpty())
        partes = Separar(caminho);
    FPathPDF = partes.pasta.isEmpty() ? QString() : ComBarraFinal(partes.pasta);
    // The name passed on has no slash, so SetNomeDocumento leaves the folder stored just above as
    // it is.
    if (!partes.nome.isEmpty())
        SetNomeDocumento(partes.nome);
}

void TKvDFeReport::SetNomeDocumento(const QString& valor)
{
    if (valor == FNomeDocumento)
        return;
    PastaENome partes = Separar(valor.trimmed());
    if (!partes.pasta.isEmpty())
        FPathPDF = ComBarraFinal(partes.pasta);
    // "notas/" ends here with only the folder changed; "notas/x" goes on and stores "x.pdf".
    if (partes.nome.isEmpty())
        return;
    if (QFileInfo(partes.nome).suffix().isEmpty())
        partes.nome += QStringLiteral(".pdf");
    FNomeDocumento = partes.nome;
}

void TKvDFeReport::SetNumCopias(int valor)
{
    if (valor >= 0)
        FNumCopias = valor;
}

QString TKvDFeReport::FormatarQuantidade(double dValor, bool dForcarDecimais) const
{
    double inteira = 0;
    // With two decimals, 3.0 has no fraction and gives "3", while 2.5 goes through the mask and
    // gives "2,50".
    if (!dForcarDecimais && !(std::modf(dValor, &inteira) > 0))
        return FormatFloatBR(QString(), dValor);
    return Formatar(CasasDecimais.Formato, CasasDecimais.MaskqCom, CasasDecimais.qCom(), dValor);
}

QString TKvDFeReport::FormatarValorUnitario(double dValor) const
{
    return Formatar(CasasDecimais.Formato, CasasDecimais.MaskvUnCom, CasasDecimais.vUnCom(), dValor);
}

QString TKvDFeReport::FormatarAliquota(double dValor) const
{
    return Formatar(CasasDecimais.Formato, CasasDecimais.MaskAliquota, CasasDecimais.Aliquota(), dValor);
}

QString TKvDFeReport::EnvolverComTag(const QString& texto, const QString& palavra, const QString& tag)
{
    if (palavra.isEmpty())
        return texto;
    // The closing tag is derived by putting a slash after each "<" of the opening one.
    QString fecha = tag;
    fecha.replace(QLatin1Char('<'), QStringLiteral("</"));
    QString r = texto;
    return r.replace(palavra, tag + palavra + fecha);
}

} // namespace kalvo
