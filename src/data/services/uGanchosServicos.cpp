/*
 * Keeps one process-wide set of callbacks and wraps them in functions, so the data services can
 * call optional modules without linking to them. Each wrapper clears its output arguments, looks
 * up its callback in LigacoesServicos() and forwards the call, or gives a fixed answer when none
 * is bound. That answer is permission to go on for bulk write-offs, a refusal with a message for
 * issuing, printing or registering, and a local test for network folders. Callbacks must be bound
 * before the first call that depends on them.
 */
#include "data/services/uGanchosServicos.h"

#include "data/module/uDados.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/vfs.h>

namespace kalvo {

TLigacoesServicos& LigacoesServicos()
{
    // Built on first use, so binding code may run from any start-up order. The reference stays
    // valid until the program ends, and every wrapper reads this same object.
    static TLigacoesServicos ligacoes;
    return ligacoes;
}

bool BaixarBoletosDaVenda(qint64 venda, QString& motivo)
{
    motivo.clear();
    const auto& f = LigacoesServicos().BaixarBoletosDaVenda;
    // With no callback the answer is true and motivo stays empty, so TDados::EstornaFinanceiro
    // goes straight on to its deletes.
    return f ? f(venda, motivo) : true;
}

bool BaixarBoletosDaNFe(qint64 nfe, const QString& documento, QString& motivo, int& baixados)
{
    motivo.clear();
    baixados = 0;
    const auto& f = LigacoesServicos().BaixarBoletosDaNFe;
    return f ? f(nfe, documento, motivo, baixados) : true;
}

bool BaixarBoletosDaOS(qint64 os, QString& motivo, QString& parcelasEmRemessa)
{
    motivo.clear();
    parcelasEmRemessa.clear();
    const auto& f = LigacoesServicos().BaixarBoletosDaOS;
    return f ? f(os, motivo, parcelasEmRemessa) : true;
}

bool RegistroOnlineAtivo()
{
    const auto& f = LigacoesServicos().RegistroOnlineAtivo;
    return f && f();
}

bool BaixarBoletoDoTitulo(qint64 titulo, const QString& modulo, const QString& documento, QString& motivo)
{
    motivo.clear();
    const auto& f = LigacoesServicos().BaixarBoletoDoTitulo;
    // Unlike the bulk write-offs above, a single title is refused when no callback is bound, so
    // callers must handle false here.
    if (!f) {
        motivo = QString::fromUtf8(kBoletoNaoCarregado);
        return false;
    }
    return f(titulo, modulo, documento, motivo);
}

int RegistrarBoletosNovos(const QList<qint64>& titulos, QString& motivo)
{
    motivo.clear();
    const auto& f = LigacoesServicos().RegistrarBoletosNovos;
    if (!f) {
        motivo = QString::fromUtf8(kBoletoNaoCarregado);
        // The -1 comes together with a text in motivo.
        return -1;
    }
    return f(titulos, motivo);
}

bool BaixarBoletoDaParcelaNFe(qint64 nfe, const QString& documento, qint64 parcela, QString& motivo, int& baixados)
{
    motivo.clear();
    baixados = 0;
    const auto& f = LigacoesServicos().BaixarBoletoDaParcelaNFe;
    return f ? f(nfe, documento, parcela, motivo, baixados) : true;
}

bool BaixarBoletosOnlineDaNFe(qint64 nfe, const QString& documento, QString& motivo, int& baixados)
{
    motivo.clear();
    baixados = 0;
    const auto& f = LigacoesServicos().BaixarBoletosOnlineDaNFe;
    return f ? f(nfe, documento, motivo, baixados) : true;
}

QString ParcelasDaNFeEmRemessa(qint64 nfe)
{
    const auto& f = LigacoesServicos().ParcelasDaNFeEmRemessa;
    return f ? f(nfe) : QString();
}

bool EmitirBoletoDaParcelaNFe(qint64 nfe, qint64 parcela, bool registroOnline, QString& pdf, QString& motivo)
{
    pdf.clear();
    motivo.clear();
    const auto& f = LigacoesServicos().EmitirBoletoDaParcelaNFe;
    if (!f) {
        motivo = QString::fromUtf8(kBoletoNaoCarregado);
        return false;
    }
    return f(nfe, parcela, registroOnline, pdf, motivo);
}

bool ImprimirBoletoDaParcelaNFe(qint64 nfe, qint64 parcela, const QString& pdf, QString& motivo)
{
    motivo.clear();
    const auto& f = LigacoesServicos().ImprimirBoletoDaParcelaNFe;
    if (!f) {
        motivo = QString::fromUtf8(kBoletoNaoCarregado);
        return false;
    }
    return f(nfe, parcela, pdf, motivo);
}

void RegistrarEstornoFinanceiro(qint64 venda, int operador, const QString& formaPagamento)
{
    if (const auto& f = LigacoesServicos().RegistrarEstornoFinanceiro)
        f(venda, operador, formaPagamento);
}

void TDados::ConsultaCliente(int& Codigo, QString& Razao, QString& Fantasia)
{
    // Cleared first, so an unbound lookup leaves code 0 and empty names rather than the caller's
    // old values.
    Codigo = 0;
    Razao.clear();
    Fantasia.clear();
    if (const auto& f = LigacoesServicos().ConsultaCliente)
        f(Codigo, Razao, Fantasia);
}

void NormalizarFotoDoCampo(db::Campo& foto)
{
    if (const auto& f = LigacoesServicos().NormalizarFotoDoCampo)
        f(foto);
}

bool PastaNaRede(const QString& caminho)
{
    // A bound test decides alone and gets the path untrimmed; nothing below runs then.
    if (const auto& f = LigacoesServicos().PastaNaRede)
        return f(caminho);
    const QString c = caminho.trimmed();
    if (c.startsWith(QLatin1String("//")) || c.startsWith(QLatin1String("\\\\")))
        return true;
    // The nearest existing folder: the file itself may be missing.
    QFileInfo f(c);
    QString pasta = f.isDir() ? f.absoluteFilePath() : f.absolutePath();
    // Climbs until something exists: for "/mnt/rede/a/b.fdb" with no folder "a", "/mnt/rede" is
    // tested. The root is its own parent, so the loop has to stop there.
    while (!pasta.isEmpty() && !QFileInfo::exists(pasta) && pasta != QLatin1String("/"))
        pasta = QFileInfo(pasta).absolutePath();
    struct statfs s {};
    // A folder that cannot be queried counts as local.
    if (pasta.isEmpty() || ::statfs(QFile::encodeName(pasta).constData(), &s) != 0)
        return false;
    // f_type is signed, and where it is 32 bits wide the constants with the top bit set would be
    // negative; the unsigned cast makes them compare equal.
    switch (static_cast<unsigned long>(s.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
        return true;
    default:
        return false;
    }
}

} // namespace kalvo
