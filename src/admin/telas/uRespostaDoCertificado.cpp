/*
 * Tells the operator why a certificate installation did not help, and tests a PFX password by
 * trial loading; the two functions share no state.
 */
#include "admin/telas/uRespostaDoCertificado.h"

#include "dfe/crypto/KvDFeSSL.h"

namespace kalvo {

QString AvisoDosCertificadosNovos(const TCertificadosInstalados& aNovos, const QString& aCNPJ, const QDateTime& aAgora)
{
    if (aNovos.empty())
        return QStringLiteral("Nenhum certificado novo entrou neste computador: o certificado já estava instalado.");
    // One unexpired certificate of the company is enough: the rest of the list may be expired or
    // belong to another CNPJ.
    for (const TCertificadoInstalado& c : aNovos)
        if (CertificadoDoCNPJ(c, LimparCNPJ(aCNPJ)) && !CertificadoInstaladoVencido(c, aAgora))
            return {};
    // Only the first new certificate is named, and its expiry is reported before a CNPJ mismatch.
    const TCertificadoInstalado& primeiro = aNovos.front();
    if (CertificadoInstaladoVencido(primeiro, aAgora))
        return QStringLiteral("O certificado instalado (") + primeiro.Titular + QStringLiteral(") venceu em ")
            + primeiro.Vencimento.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(": instale o certificado novo.");
    return QStringLiteral("O certificado instalado (") + primeiro.Titular + QStringLiteral(", documento ") + primeiro.CNPJ
        + QStringLiteral(") não é do CNPJ da empresa: confira se o arquivo é o certificado certo.");
}

bool PfxAbreComSenha(const QString& aArquivo, const QString& aSenha)
{
    // Any std::exception means no, so a wrong password is not told apart from other failures to
    // load.
    try {
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetArquivoPFX(aArquivo);
        ssl.SetSenha(aSenha.toUtf8());
        ssl.CarregarCertificado();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace kalvo
