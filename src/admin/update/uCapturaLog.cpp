#include "admin/update/uCapturaLog.h"

#include "base/Excecoes.h"
#include "log/uLogOperacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <curl/curl.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Suporte");
const QString kCaptura = QStringLiteral("captura de log");
constexpr int kMaisDias = 14;

QString Dia(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

int Numero(const QString& texto, int inicio, int tamanho)
{
    bool ok = false;
    const int n = texto.mid(inicio, tamanho).toInt(&ok);
    return ok ? n : -1;
}

struct FecharZip {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// The archive's entries, read when it is closed: every "*.log" directly in each day folder that
// exists. A file that cannot be opened is logged and left out.
int Empacotar(zip_t* z, const QString& pastaLogs, const TPeriodoLog& periodo)
{
    int entradas = 0;
    for (QDate d = periodo.de; d <= periodo.ate; d = d.addDays(1)) {
        const QString dia = Dia(d);
        const QDir pasta(pastaLogs + dia);
        if (!pasta.exists())
            continue;
        const QFileInfoList arquivos =
            pasta.entryInfoList({QStringLiteral("*.log")}, QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo& info : arquivos) {
            const QString nome = dia + u'/' + info.fileName();
            QFile f(info.absoluteFilePath());
            if (!f.open(QIODevice::ReadOnly)) {
                LogAviso(kArea, kCaptura,
                         QStringLiteral("nao consegui ler ") + nome + QStringLiteral(": ") + f.errorString());
                continue;
            }
            f.close();
            const QByteArray caminho = QFile::encodeName(info.absoluteFilePath());
            zip_source_t* fonte = zip_source_file(z, caminho.constData(), 0, -1);
            const zip_int64_t i = fonte ? zip_file_add(z, nome.toUtf8().constData(), fonte, ZIP_FL_ENC_UTF_8) : -1;
            if (i < 0) {
                if (fonte)
                    zip_source_free(fonte);
                LogAviso(kArea, kCaptura,
                         QStringLiteral("nao consegui ler ") + nome + QStringLiteral(": ")
                             + QString::fromUtf8(zip_strerror(z)));
                continue;
            }
            zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 0);
            ++entradas;
        }
    }
    return entradas;
}

// Only the start of an answer is kept: it goes to one log line.
constexpr qsizetype kRespostaGuardada = 64 * 1024;

size_t GuardarResposta(char* dados, size_t tamanho, size_t n, void* destino)
{
    auto* corpo = static_cast<QByteArray*>(destino);
    const qsizetype cabe = std::min<qsizetype>(qsizetype(tamanho * n), kRespostaGuardada - corpo->size());
    if (cabe > 0)
        corpo->append(dados, cabe);
    return tamanho * n;
}

struct Resposta {
    long status = 0;
    QByteArray corpo;
};

// The archive posted as it is; the certificate and the host name are always checked.
Resposta Postar(const QString& url, const QByteArray& corpo, const TOpcoesCapturaLog& o)
{
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, void (*)(CURL*)> c(curl_easy_init(), curl_easy_cleanup);
    if (!c)
        throw Exception(QStringLiteral("Falhou ao enviar o log: sem cliente HTTP."));
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> cabecalhos(nullptr, curl_slist_free_all);
    cabecalhos.reset(curl_slist_append(nullptr, "Content-Type: application/zip"));
    cabecalhos.reset(curl_slist_append(cabecalhos.release(), "Expect:"));
    const QByteArray endereco = url.toUtf8();
    const QByteArray ca = QFile::encodeName(o.arquivoCA);
    char erro[CURL_ERROR_SIZE] = {};
    Resposta r;
    curl_easy_setopt(c.get(), CURLOPT_URL, endereco.constData());
    curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    if (!o.arquivoCA.isEmpty())
        curl_easy_setopt(c.get(), CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT_MS, long(o.conexaoMs));
    curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_TIME, long(std::max(1, (o.respostaMs + 999) / 1000)));
    curl_easy_setopt(c.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(c.get(), CURLOPT_POSTFIELDS, corpo.constData());
    curl_easy_setopt(c.get(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(corpo.size()));
    curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, cabecalhos.get());
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, &GuardarResposta);
    curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &r.corpo);
    curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, erro);
    const CURLcode codigo = curl_easy_perform(c.get());
    if (codigo != CURLE_OK)
        throw Exception(QStringLiteral("Falhou ao enviar o log: ")
                        + QString::fromUtf8(*erro ? erro : curl_easy_strerror(codigo)));
    curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &r.status);
    return r;
}

} // namespace

TLigacoesSuporte& LigacoesSuporte()
{
    static TLigacoesSuporte ligacoes;
    return ligacoes;
}

QString EnderecoDoEnvioDeLog(const QString& aEndereco)
{
    const QString e = aEndereco.trimmed();
    const qsizetype barra = e.lastIndexOf(u'/');
    if (barra < 0)
        return {};
    // Scheme and host alone: the file goes at the root of the host, not in place of it.
    const qsizetype esquema = e.indexOf(QLatin1String("://"));
    if (esquema >= 0 && barra == esquema + 2)
        return e + QStringLiteral("/log.php");
    return e.left(barra + 1) + QStringLiteral("log.php");
}

QDate LerDiaDoLog(const QString& aTexto)
{
    if (aTexto.size() < 10)
        return {};
    const int ano = Numero(aTexto, 0, 4);
    const int mes = Numero(aTexto, 5, 2);
    const int dia = Numero(aTexto, 8, 2);
    if (ano <= 2000 || mes < 1 || mes > 12 || dia < 1 || dia > 31)
        return {};
    return QDate(ano, mes, dia); // null for a day its month lacks
}

TPeriodoLog PeriodoDoLog(const QString& aDe, const QString& aAte, const QDate& aHoje)
{
    TPeriodoLog p{LerDiaDoLog(aDe), LerDiaDoLog(aAte)};
    if (!p.de.isValid())
        p.de = aHoje.addDays(-1);
    if (!p.ate.isValid())
        p.ate = aHoje;
    if (p.de > p.ate)
        p.ate = p.de;
    if (p.de.daysTo(p.ate) > kMaisDias)
        p.de = p.ate.addDays(-kMaisDias);
    return p;
}

void CapturarLog(const QString& aEndereco, const QString& aCnpj, const QString& aDe, const QString& aAte, int aTerminal,
                 const TOpcoesCapturaLog& aOpcoes)
{
    const QString envio = EnderecoDoEnvioDeLog(aEndereco);
    if (envio.isEmpty() || aTerminal <= 0)
        return;
    // The logs carry customer data: never over plain http.
    if (!envio.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        LogAviso(kArea, kCaptura, QStringLiteral("endereco sem https - nada enviado"));
        return;
    }
    const TPeriodoLog periodo = PeriodoDoLog(aDe, aAte, aOpcoes.hoje.isValid() ? aOpcoes.hoje : QDate::currentDate());
    const QString pastaLogs = PastaDosLogs();
    if (!QDir(pastaLogs).exists()) {
        LogAviso(kArea, kCaptura, QStringLiteral("nao ha pasta de log em ") + pastaLogs);
        return;
    }

    // A private file (mode 0600, unpredictable name), removed on every way out.
    QTemporaryFile arquivo(QDir::tempPath() + QStringLiteral("/kalvolog_XXXXXX.zip"));
    if (!arquivo.open()) {
        LogErro(kArea, kCaptura, QStringLiteral("nao consegui criar o arquivo temporario: ") + arquivo.errorString());
        return;
    }
    arquivo.close();
    const QByteArray caminho = QFile::encodeName(arquivo.fileName());
    int erroZip = 0;
    std::unique_ptr<zip_t, FecharZip> z(zip_open(caminho.constData(), ZIP_CREATE | ZIP_TRUNCATE, &erroZip));
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, erroZip);
        LogErro(kArea, kCaptura,
                QStringLiteral("nao consegui criar o pacote: ") + QString::fromUtf8(zip_error_strerror(&e)));
        zip_error_fini(&e);
        return;
    }
    if (Empacotar(z.get(), pastaLogs, periodo) == 0) {
        LogInfo(kArea, kCaptura,
                QStringLiteral("o painel pediu o log de ") + aDe + QStringLiteral(" a ") + aAte
                    + QStringLiteral(" e nao ha nada gravado"));
        return;
    }
    if (zip_close(z.get()) != 0) {
        LogErro(kArea, kCaptura,
                QStringLiteral("nao consegui fechar o pacote: ") + QString::fromUtf8(zip_strerror(z.get())));
        return;
    }
    z.release();

    const qint64 tamanho = QFileInfo(arquivo.fileName()).size();
    if (tamanho > aOpcoes.teto) {
        LogErro(kArea, kCaptura,
                QStringLiteral("o log de %1 a %2 deu %3 bytes e o teto e %4 -- peca um periodo menor")
                    .arg(aDe, aAte)
                    .arg(tamanho)
                    .arg(aOpcoes.teto));
        return;
    }
    QByteArray corpo;
    {
        QFile f(arquivo.fileName());
        if (!f.open(QIODevice::ReadOnly)) {
            LogErro(kArea, kCaptura, QStringLiteral("nao consegui ler o pacote: ") + f.errorString());
            return;
        }
        corpo = f.readAll();
    }
    const QString url = envio + QStringLiteral("?cnpj=") + QString::fromLatin1(QUrl::toPercentEncoding(aCnpj))
                        + QStringLiteral("&terminal=") + QString::number(aTerminal) + QStringLiteral("&de=")
                        + Dia(periodo.de) + QStringLiteral("&ate=") + Dia(periodo.ate);
    const Resposta r = Postar(url, corpo, aOpcoes);
    if (r.status == 200)
        LogInfo(kArea, kCaptura, QStringLiteral("log de %1 a %2 enviado (%3 bytes)").arg(aDe, aAte).arg(corpo.size()));
    else
        LogAviso(kArea, kCaptura,
                 QStringLiteral("o painel respondeu %1: %2").arg(r.status).arg(QString::fromUtf8(r.corpo)));
}

} // namespace kalvo
