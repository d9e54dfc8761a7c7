/*
 * Sends bytes to a print queue of the system spooler, with one ImprimirBruto call per EnviaString.
 * GetPrinterName resolves the port text against a fresh list each time, so Conectar only proves
 * that the queue exists, and one removed since then is noticed at the next send. Lookup and
 * spooler errors are raised again through DoException, so that they also reach the device log.
 */
#include "printing/device/KvDeviceRaw.h"

#include "base/Excecoes.h"
#include "platform/os/Spooler.h"
#include "printing/device/KvDevice.h"

namespace kalvo {

namespace {
const QString kSemPadrao = QStringLiteral("Erro Nenhuma impressora Padrão foi detectada");

QString NaoEncontrada(const QString& nome)
{
    return QStringLiteral("Impressora não encontrada [%1]").arg(nome);
}

// The share of "\\server\share", or empty for a local name.
QString Compartilhamento(const QString& nome)
{
    if (!nome.startsWith(QLatin1String("\\\\")))
        return {};
    const qsizetype barra = nome.indexOf(u'\\', 2);
    // "\\srv\caixa" has its next backslash at index 5 and gives "caixa"; "\\srv" has none and
    // gives an empty text.
    return barra < 0 ? QString() : nome.mid(barra + 1);
}
} // namespace

int EscolherImpressora(const QString& APorta, const QStringList& AImpressoras, const QString& APadrao)
{
    QString nome = APorta;
    if (nome.startsWith(QLatin1String("RAW:"), Qt::CaseInsensitive))
        nome = nome.mid(4);
    // The asterisk asks for the default queue. When none is set, or it is not in the list, the
    // first queue is taken; only an empty list raises.
    if (nome == QLatin1String("*")) {
        if (AImpressoras.isEmpty())
            throw Exception(kSemPadrao);
        const qsizetype i = APadrao.isEmpty() ? -1 : AImpressoras.indexOf(APadrao);
        return i < 0 ? 0 : int(i);
    }
    for (qsizetype i = 0; i < AImpressoras.size(); ++i)
        if (AImpressoras.at(i).compare(nome, Qt::CaseInsensitive) == 0)
            return int(i);
    // A separate second pass, so that a full queue name wins over an equal share name wherever the
    // two stand in the list. "RAW:caixa" finds "\\srv\caixa" here.
    for (qsizetype i = 0; i < AImpressoras.size(); ++i) {
        const QString share = Compartilhamento(AImpressoras.at(i));
        if (!share.isEmpty() && share.compare(nome, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    throw Exception(NaoEncontrada(nome));
}

QString TKvDeviceRaw::NomeDaClasse() const
{
    return QStringLiteral("TKvDeviceRaw");
}

QString TKvDeviceRaw::GetPrinterName() const
{
    GravaLog(QStringLiteral("GetPrinterIndex"));
    const os::TFilasDeImpressao filas = os::ListarFilasDeImpressao();
    int i = -1;
    try {
        i = EscolherImpressora(fpPorta, filas.filas, filas.padrao);
    } catch (const Exception& e) {
        // Does not return, so i is a valid index below.
        DoException(e.mensagem());
    }
    GravaLog(QStringLiteral("  %1").arg(i));
    return filas.filas.at(i);
}

void TKvDeviceRaw::Conectar(const QString& APorta, int ATimeOutMilissegundos)
{
    TKvDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
    GetPrinterName();
}

void TKvDeviceRaw::EnviaString(const QByteArray& AString)
{
    GravaLog(QStringLiteral("  TKvDeviceRaw.EnviaStringWindows"));
    const QString fila = GetPrinterName();
    try {
        os::ImprimirBruto(fila, Owner().NomeDocumento(), AString);
    } catch (const os::ErroDoSpooler& e) {
        DoException(QStringLiteral("Erro ao imprimir na impressora [%1]: %2").arg(fila, e.mensagem()));
    }
}

void TKvDeviceRaw::AcharPortasRAW(QStringList& AStringList) const
{
    for (const QString& fila : os::ListarFilasDeImpressao().filas)
        AStringList << QStringLiteral("RAW:") + fila;
}

// Unlike EscolherImpressora, this takes no prefix, asterisk or share name, and answers -1 instead
// of raising.
int TKvDeviceRaw::GetLabelPrinterIndex(const QString& APrinterName) const
{
    const QStringList filas = os::ListarFilasDeImpressao().filas;
    for (qsizetype i = 0; i < filas.size(); ++i)
        if (filas.at(i).compare(APrinterName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace kalvo
