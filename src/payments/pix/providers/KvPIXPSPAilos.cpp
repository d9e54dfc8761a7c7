/*
 * Adapts the shared bank client to this provider's success codes, token fields and root CA.
 * RootCrt serves twice: its name goes into the token body, and ConfigurarHeaders adds the file to
 * what the transfer trusts.
 */
#include "payments/pix/providers/KvPIXPSPAilos.h"

#include "payments/pix/psp/KvPixHttp.h"

#include <QFile>
#include <QTemporaryFile>

namespace kalvo::pix {

namespace {

QByteArray Conteudo(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TKvPSPAilos::TKvPSPAilos() : TKvPSPBanco(12)
{
    fpQuandoReceberRespostaEndPoint = [](const QString& EndPoint, const QString&, const QString& Method,
                                         int& ResultCode, QByteArray&) {
        // Only these pairs change: a PUT on "/pix" answered 200 becomes 201, while a GET on "/pix"
        // keeps its 200.
        if (ResultCode == 200
            && ((Method == QLatin1String("PUT") && Recurso(EndPoint) == QLatin1String("/pix"))
                || (Method == QLatin1String("POST") && Recurso(EndPoint) == QLatin1String("/cob"))))
            ResultCode = 201;
    };
}

TKvPSPAilos::~TKvPSPAilos() = default;

void TKvPSPAilos::Clear()
{
    TKvPSPBanco::Clear();
    RootCrt.clear();
}

void TKvPSPAilos::CamposExtrasDoToken(QList<QPair<QString, QString>>& campos)
{
    campos.append({QStringLiteral("cacert"), RootCrt});
    campos.append({QStringLiteral("key"), ArquivoChavePrivada()});
    campos.append({QStringLiteral("cert"), ArquivoCertificado()});
}

void TKvPSPAilos::ConfigurarHeaders(const QString& Method, const QString& URL)
{
    TKvPSPBanco::ConfigurarHeaders(Method, URL);
    const QString raiz = RootCrt.trimmed();
    if (raiz.isEmpty())
        return;
    TKvPixHttp& h = Http();
    if (h.ArquivoCA.isEmpty()) {
        h.ArquivoCA = raiz;
        return;
    }
    // The transfer takes one CA file: both go into one, the server still verified against it.
    raizes_ = std::make_unique<QTemporaryFile>();
    if (!raizes_->open())
        return;
    // The line break keeps one file's last line from running into the next file's first.
    raizes_->write(Conteudo(h.ArquivoCA) + '\n' + Conteudo(raiz));
    // The transfer opens the file by name, so buffered bytes must be on disk first. raizes_ keeps
    // the file from being deleted meanwhile.
    raizes_->flush();
    h.ArquivoCA = raizes_->fileName();
}

} // namespace kalvo::pix
