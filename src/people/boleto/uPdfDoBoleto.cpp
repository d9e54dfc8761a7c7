/*
 * Downloads a boleto's PDF and saves it. One request object is reused through the redirect loop,
 * and the last answer must pass the status and content tests before the folder or file is touched.
 * Each failure raises Exception, so a normal return means the PDF is on disk.
 */
#include "people/boleto/uPdfDoBoleto.h"

#include "base/Excecoes.h"
#include "dfe/transport/KvHttpTroca.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace kalvo {

namespace {

constexpr int MaximoDeRedirecionamentos = 5;

bool Redireciona(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

void BaixarPdfDoBoleto(const QString& url, const QString& arquivo, const TKvTemposPdf& tempos)
{
    TKvPedidoHttp p;
    p.url = url.trimmed();
    p.metodo = QStringLiteral("GET");
    p.tempoConexaoMs = tempos.conexaoMs;
    p.tempoLimiteMs = tempos.respostaMs;
    p.arquivoCA = tempos.arquivoCA;
    p.caSomaSistema = true;
    p.cabecalhos << QStringLiteral("Accept: application/pdf");

    TKvRespostaHttp r;
    for (int saltos = 0;; ++saltos) {
        r = TrocarHttp(p);
        if (!r.completou)
            throw Exception(r.erro);
        // A redirect past the limit stays as the answer and ends in the status error below; the
        // sixth request is the last.
        if (!Redireciona(r.status) || saltos >= MaximoDeRedirecionamentos)
            break;
        // Location may be relative, so it is resolved against the address just fetched.
        const QUrl destino = QUrl(p.url).resolved(QUrl(r.Cabecalho(QStringLiteral("Location"))));
        // Never off https: an http (or other) address leaves the redirect's answer standing.
        if (destino.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || destino.host().isEmpty())
            break;
        p.url = destino.toString();
    }
    if (r.status != 200)
        throw Exception(QStringLiteral("O banco respondeu %1 (%2) ao pedir o PDF do boleto.")
                            .arg(r.status)
                            .arg(r.textoStatus.trimmed()));
    if (!r.corpo.startsWith("%PDF"))
        throw Exception(QStringLiteral("O banco não devolveu um PDF no link do boleto."));

    const QString pasta = QFileInfo(arquivo).absolutePath();
    if (!QDir().mkpath(pasta))
        throw Exception(QStringLiteral("A pasta do PDF do boleto não pôde ser criada: ") + pasta);
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier PDF
    // intact.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(r.corpo) != r.corpo.size() || !f.commit())
        throw Exception(QStringLiteral("O PDF do boleto não pôde ser gravado em ") + arquivo);
}

} // namespace kalvo
