/*
 * Turns label records into a stream of printer commands and writes it to a port opened as a file.
 * FluxoEpl2 lays the labels out in pairs, with Etiqueta writing one column and Campo quoting each
 * value. The stream is built whole in memory, apart from the port, so GravarNaPortaZebra only
 * resolves the path and sends the bytes.
 */
#include "catalogue/etiquetas/uEtiquetaZebra.h"

#include "base/Cp1252.h"
#include "base/TextoBR.h"
#include "printing/device/KvMapaDePortas.h"

#include <QFile>
#include <QStringList>

namespace kalvo {

namespace {

// A line break would end the command and start another: control characters become blanks.
QString Escapar(QString s)
{
    for (QChar& c : s)
        if (c.unicode() < 32)
            c = u' ';
    // Backslashes are doubled before quotes are escaped. In the other order the backslash added
    // for a quote would itself be doubled, and the quote would end the field.
    s.replace(u'\\', QLatin1String("\\\\"));
    s.replace(u'"', QLatin1String("\\\""));
    return s;
}

QString Campo(const QString& prefixo, const QString& valor)
{
    return prefixo + u'"' + Escapar(valor) + u'"';
}

// Lines 4 to 10 of one label; `x` is its column (125 the left, 442 the right).
void Etiqueta(QStringList& l, const TEtiquetaZebra& e, const QString& fantasia, const QString& x)
{
    // The column is put into the prefix before the value is joined, so a "%1" inside a product
    // text is never taken as a placeholder.
    l << Campo(QStringLiteral("A%1,00,0,1,1,2,N,").arg(x),
               fantasia.trimmed() + QStringLiteral("       No.") + e.tamanho.trimmed())
      << Campo(QStringLiteral("B%1,22,0,1,2,4,45,B,").arg(x), QString::number(e.codigo))
      << Campo(QStringLiteral("A%1,98,0,1,1,1,N,").arg(x), e.descricao.trimmed())
      << Campo(QStringLiteral("A%1,116,0,1,1,1,N,").arg(x), QStringLiteral("Ref: ") + e.referencia.trimmed())
      << Campo(QStringLiteral("A%1,134,0,1,1,1,N,").arg(x), QStringLiteral("Cor: ") + e.cor.trimmed())
      << Campo(QStringLiteral("A%1,152,0,1,1,1,N,").arg(x),
               QStringLiteral("DT: ") + FormatarData(e.ultimaCompra) + QStringLiteral(" - ") + e.antatu.trimmed())
      << Campo(QStringLiteral("A%1,152,0,2,1,2,N,").arg(x),
               QStringLiteral("R$ ") + FormatFloatBR(QStringLiteral("0.00"), e.preco));
}

} // namespace

QByteArray FluxoEpl2(const std::vector<TEtiquetaZebra>& etiquetas, const QString& fantasia)
{
    QStringList l;
    // Each turn prints one row of the roll. With 3 labels, the first turn takes 0 and 1 and the
    // second takes 2 alone, so P1 is sent twice. No labels give an empty stream.
    for (size_t i = 0; i < etiquetas.size(); i += 2) {
        l << QStringLiteral("N") << QStringLiteral("160,8") << QStringLiteral("R0,0");
        Etiqueta(l, etiquetas[i], fantasia, QStringLiteral("125"));
        if (i + 1 < etiquetas.size())
            Etiqueta(l, etiquetas[i + 1], fantasia, QStringLiteral("442"));
        l << QStringLiteral("P1");
    }
    QByteArray fluxo;
    for (const QString& linha : l)
        fluxo += ParaCp1252(linha) + "\r\n";
    return fluxo;
}

QString CaminhoDaPortaZebra(const QString& porta)
{
    QString p = porta.trimmed();
    // Only one final colon is removed, after trimming: " com1: " becomes "com1".
    if (p.endsWith(u':'))
        p.chop(1);
    return CaminhoDaPorta(p);
}

void GravarNaPortaZebra(const QString& porta, const QByteArray& fluxo)
{
    const QString caminho = CaminhoDaPortaZebra(porta);
    if (caminho.isEmpty())
        throw EPortaEtiqueta(QStringLiteral("A porta %1 não existe.").arg(porta));
    QFile f(caminho);
    // WriteOnly truncates, so when the port is mapped to an ordinary file each print replaces the
    // one before.
    if (!f.open(QIODevice::WriteOnly))
        throw EPortaEtiqueta(
            QStringLiteral("Não foi possível abrir a porta %1 (%2): %3").arg(porta, caminho, f.errorString()));
    // QFile buffers what it is given, so a device error may appear only at flush(); both results
    // are tested.
    if (f.write(fluxo) != fluxo.size() || !f.flush())
        throw EPortaEtiqueta(
            QStringLiteral("Não foi possível gravar na porta %1 (%2): %3").arg(porta, caminho, f.errorString()));
}

} // namespace kalvo
