#include "data/services/uGanchosServicos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/vfs.h>

namespace kalvo {

TGanchoBaixarBoletosDaVenda GanchoBaixarBoletosDaVenda;
TGanchoBaixarBoletosDaNFe GanchoBaixarBoletosDaNFe;
TGanchoBaixarBoletosDaOS GanchoBaixarBoletosDaOS;
TGanchoRegistroOnlineAtivo GanchoRegistroOnlineAtivo;
TGanchoBaixarBoletoDoTitulo GanchoBaixarBoletoDoTitulo;
TGanchoRegistrarBoletosNovos GanchoRegistrarBoletosNovos;
TGanchoRegistrarEstornoFinanceiro GanchoRegistrarEstornoFinanceiro;
TGanchoNormalizarFoto GanchoNormalizarFotoDoCampo;
TGanchoPastaNaRede GanchoPastaNaRede;

bool BaixarBoletosDaVenda(qint64 venda, QString& motivo)
{
    motivo.clear();
    return GanchoBaixarBoletosDaVenda ? GanchoBaixarBoletosDaVenda(venda, motivo) : true;
}

bool BaixarBoletosDaNFe(qint64 nfe, const QString& documento, QString& motivo, int& baixados)
{
    motivo.clear();
    baixados = 0;
    return GanchoBaixarBoletosDaNFe ? GanchoBaixarBoletosDaNFe(nfe, documento, motivo, baixados) : true;
}

bool BaixarBoletosDaOS(qint64 os, QString& motivo, QString& parcelasEmRemessa)
{
    motivo.clear();
    parcelasEmRemessa.clear();
    return GanchoBaixarBoletosDaOS ? GanchoBaixarBoletosDaOS(os, motivo, parcelasEmRemessa) : true;
}

bool RegistroOnlineAtivo() { return GanchoRegistroOnlineAtivo && GanchoRegistroOnlineAtivo(); }

bool BaixarBoletoDoTitulo(qint64 titulo, const QString& modulo, const QString& documento, QString& motivo)
{
    motivo.clear();
    if (!GanchoBaixarBoletoDoTitulo) {
        motivo = QString::fromUtf8(kBoletoNaoCarregado);
        return false;
    }
    return GanchoBaixarBoletoDoTitulo(titulo, modulo, documento, motivo);
}

int RegistrarBoletosNovos(const QList<qint64>& titulos, QString& motivo)
{
    motivo.clear();
    if (!GanchoRegistrarBoletosNovos) {
        motivo = QString::fromUtf8(kBoletoNaoCarregado);
        return -1;
    }
    return GanchoRegistrarBoletosNovos(titulos, motivo);
}

void NormalizarFotoDoCampo(db::Campo& foto)
{
    if (GanchoNormalizarFotoDoCampo)
        GanchoNormalizarFotoDoCampo(foto);
}

bool PastaNaRede(const QString& caminho)
{
    if (GanchoPastaNaRede)
        return GanchoPastaNaRede(caminho);
    const QString c = caminho.trimmed();
    if (c.startsWith(QLatin1String("//")) || c.startsWith(QLatin1String("\\\\")))
        return true;
    // The nearest existing folder: the file itself may be missing.
    QFileInfo f(c);
    QString pasta = f.isDir() ? f.absoluteFilePath() : f.absolutePath();
    while (!pasta.isEmpty() && !QFileInfo::exists(pasta) && pasta != QLatin1String("/"))
        pasta = QFileInfo(pasta).absolutePath();
    struct statfs s {};
    if (pasta.isEmpty() || ::statfs(QFile::encodeName(pasta).constData(), &s) != 0)
        return false;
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
