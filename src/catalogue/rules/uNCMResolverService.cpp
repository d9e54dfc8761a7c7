/*
 * Turns a product description into an NCM suggestion and judges how far it can be relied on.
 * ResolverDetalhado refuses blank texts and barcodes, looks in the cache, and otherwise lets
 * ConsultarServicoNCM make the two HTTP calls and ConferirVigencia test the code against
 * ValidadorVigencia; both fill the same TNCMResultado. A failed step leaves Sucesso false and a
 * text in Erro, and only successes enter the cache. Decisao later weighs Confianca and the
 * nomenclature flags. LigarVigenciaNCM has to run before the first query for its check to reach
 * the cached answers.
 */
#include "catalogue/rules/uNCMResolverService.h"

#include "base/Excecoes.h"
#include "base/IniFile.h"
#include "base/Programa.h"
#include "catalogue/rules/uKvNCMs.h"
#include "dfe/transport/KvHttpTroca.h"
#include "log/uLogOperacao.h"

#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cmath>

namespace kalvo {

namespace {

using Json = nlohmann::ordered_json;

const QString kArea = QStringLiteral("Produtos");
const QString kCaminho = QStringLiteral("/gradio_api/call/PredictNCM");

QString Instalacao(const QString& secao, const QString& chave)
{
    const QString ini = PastaDoPrograma() + QStringLiteral("Instalacao.ini");
    return QFileInfo::exists(ini) ? TIniFile(ini).ReadString(secao, chave).trimmed() : QString();
}

// A value that is not a string reads as empty, where get<std::string> would throw, so callers
// treat a wrong type as a missing field.
QString Texto(const Json& j)
{
    return j.is_string() ? QString::fromStdString(j.get<std::string>()) : QString();
}

// The last argument turns exceptions off: malformed bytes give a discarded value, for which
// is_object and is_array are both false, so callers need only test the shape.
Json Ler(const QByteArray& bytes)
{
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

} // namespace

TNCMDecisao TNCMResultado::Decisao() const
{
    if (!Sucesso || NCM.trimmed().isEmpty())
        return ndDescartar;
    // Tested before the thresholds, so a code found out of force is only suggested even at 0.95.
    // When the check did not take place, the confidence alone decides.
    if (VigenciaConferida && !Vigente)
        return ndSugerir;
    // The raw value is compared, not ConfiancaPerc: 0.698 is shown as 70% and is still ndSugerir.
    if (Confianca >= 0.70)
        return ndAceitar;
    if (Confianca >= 0.40)
        return ndSugerir;
    return ndDescartar;
}

int TNCMResultado::ConfiancaPerc() const
{
    // 0.125 gives 12.5 and becomes 12; 0.375 gives 37.5 and becomes 38.
    return int(std::nearbyint(Confianca * 100)); // the default rounding mode: ties to even
}

QString TNCMResultado::Resumo() const
{
    if (!Sucesso)
        return QStringLiteral("sem resultado");
    QString s = NCM + QStringLiteral(" (") + QString::number(ConfiancaPerc()) + QStringLiteral("%)");
    if (VigenciaConferida && !Vigente)
        s += QStringLiteral(" [fora da nomenclatura vigente]");
    return s;
}

struct TNCMResolverService::Impl {
    // Keyed by the trimmed, upper-case description. The nomenclature flags are stored with the
    // answer, so a change of ValidadorVigencia reaches old entries only after LimparCache.
    QHash<QString, TNCMResultado> cache;
};

TNCMResolverService::TNCMResolverService() : d(std::make_unique<Impl>()) {}
TNCMResolverService::~TNCMResolverService() = default;

bool TNCMResolverService::EhGTIN(const QString& s)
{
    const QString t = s.trimmed();
    if (t.size() != 8 && t.size() != 12 && t.size() != 13 && t.size() != 14)
        return false;
    // Compared with '0' and '9' because QChar::isDigit also accepts the digits of other scripts.
    // The check digit is not verified, so 13 digits of any kind count as a barcode while a
    // 10-digit text passes as a description.
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

void TNCMResolverService::LimparCache()
{
    d->cache.clear();
}
int TNCMResolverService::TamanhoCache() const
{
    return int(d->cache.size());
}

bool TNCMResolverService::Resolver(const QString& texto, QString& ncm, QString& erro)
{
    const TNCMResultado r = ResolverDetalhado(texto);
    ncm = r.NCM;
    erro = r.Erro;
    return r.Sucesso;
}

TNCMResultado TNCMResolverService::ResolverDetalhado(const QString& texto)
{
    TNCMResultado r;
    const QString limpo = texto.trimmed();
    if (limpo.isEmpty()) {
        r.Erro = QStringLiteral("Texto vazio: nada a consultar.");
        return r;
    }
    if (EhGTIN(texto)) {
        r.Erro =
            QStringLiteral("Codigo de barras nao serve para classificar NCM: a consulta e pela DESCRICAO do produto.");
        LogAviso(kArea, QStringLiteral("Consulta de NCM recusada (veio GTIN)"), limpo);
        return r;
    }
    // "Parafuso M6 " and "PARAFUSO M6" share one entry. The key holds the whole text although the
    // service receives the first 120 characters.
    const QString chave = limpo.toUpper();
    if (const auto achou = d->cache.constFind(chave); achou != d->cache.constEnd())
        return *achou;

    const TInicioPasso inicio = LogInicio(kArea, QStringLiteral("Consulta de NCM pela descricao"));
    try {
        ConsultarServicoNCM(limpo.left(120), r);
        ConferirVigencia(r);
    } catch (...) {
        // The step opened by LogInicio is closed on this path too; the exception then goes on to
        // the caller.
        LogFim(kArea, QStringLiteral("Consulta de NCM pela descricao"),
               limpo.left(60) + QStringLiteral(" -> ") + r.Resumo(), inicio);
        throw;
    }
    LogFim(kArea, QStringLiteral("Consulta de NCM pela descricao"),
           limpo.left(60) + QStringLiteral(" -> ") + r.Resumo(), inicio);
    // A failure is not kept, so the next call with the same text asks the service again.
    if (r.Sucesso)
        d->cache.insert(chave, r);
    return r;
}

void TNCMResolverService::ConsultarServicoNCM(const QString& texto, TNCMResultado& r)
{
    QString base = Instalacao(QStringLiteral("Ncm"), QStringLiteral("Endereco"));
    if (base.isEmpty()) {
        r.Erro = QStringLiteral("Consulta de NCM não configurada.");
        return;
    }
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString ca = Instalacao(QStringLiteral("Fiscal"), QStringLiteral("ArquivoCA"));

    TKvPedidoHttp post;
    post.url = base + kCaminho;
    post.metodo = QStringLiteral("POST");
    post.cabecalhos << QStringLiteral("Content-Type: application/json") << QStringLiteral("Accept: application/json");
    post.agente = QStringLiteral("NCM-API-Request");
    // Json::array keeps the single text a list: the body is {"data":["PARAFUSO M6"]}.
    post.corpo = QByteArray::fromStdString(Json{{"data", Json::array({texto.toStdString()})}}.dump());
    // The call answers at once; the single exchange bounds the connection and each silence.
    post.tempoLimiteMs = TempoLimiteConexaoMs;
    post.arquivoCA = ca;
    post.caSomaSistema = true; // the installation's roots are the tax authority's; this service has a public one
    const TKvRespostaHttp chamada = TrocarHttp(post);
    if (!chamada.completou) {
        r.Erro = QStringLiteral("Falha no POST API NCM: ") + chamada.erro;
        LogErro(kArea, QStringLiteral("POST da API de NCM falhou"), chamada.erro);
        return;
    }
    const Json resposta = Ler(chamada.corpo);
    QString evento;
    if (resposta.is_object())
        if (const auto it = resposta.find("event_id"); it != resposta.end())
            evento = Texto(*it).trimmed();
    // Covers a body that is not JSON, one without the field and a field that is not text; the
    // first 200 characters go into the error to tell them apart.
    if (evento.isEmpty()) {
        const QString trecho = QString::fromUtf8(chamada.corpo).left(200);
        r.Erro = QStringLiteral("API NCM nao retornou event_id (resposta: ") + trecho + QLatin1Char(')');
        LogErro(kArea, QStringLiteral("API de NCM sem event_id"), trecho);
        return;
    }

    TKvPedidoHttp get;
    // The identifier becomes a path segment, so it is percent-encoded to keep a slash or question
    // mark in it from changing the address.
    get.url = base + kCaminho + QLatin1Char('/') + QString::fromUtf8(QUrl::toPercentEncoding(evento));
    get.cabecalhos << QStringLiteral("Accept: text/event-stream");
    get.agente = post.agente;
    get.arquivoCA = ca;
    get.caSomaSistema = true;
    get.tempoLimiteMs = TempoLimiteConexaoMs;
    // Heartbeats keep breaking the silence that tempoLimiteMs measures; this total is what ends a
    // stream that stays open.
    get.prazoTotalMs = TempoLimiteRespostaMs;
    const TKvRespostaHttp leitura = TrocarHttp(get);
    if (!leitura.completou) {
        r.Erro = QStringLiteral("Falha no GET event API NCM: ") + leitura.erro;
        LogErro(kArea, QStringLiteral("GET do evento da API de NCM falhou"), leitura.erro);
        return;
    }
    const QString fluxo = QString::fromUtf8(leitura.corpo);
    const qsizetype completo = fluxo.indexOf(QLatin1String("event: complete"));
    if (completo < 0) {
        r.Erro = QStringLiteral("API NCM nao retornou evento de completude (timeout ou erro).");
        LogErro(kArea, QStringLiteral("API de NCM sem evento de completude"));
        return;
    }
    // The search starts at the completion event, so data lines of earlier events are passed over.
    const qsizetype dados = fluxo.indexOf(QLatin1String("data: "), completo);
    if (dados < 0) {
        r.Erro = QStringLiteral("API NCM retornou completude sem campo data.");
        return;
    }
    // The 6 skips "data: ". Everything up to the end of the stream is parsed as one JSON value, so
    // the array has to be the last thing in it.
    const Json lista = Ler(fluxo.mid(dados + 6).trimmed().toUtf8());
    if (!lista.is_array()) {
        r.Erro = QStringLiteral("API NCM retornou data em formato inesperado.");
        return;
    }
    // The size tests matter: operator[] on a const array does no bounds check. The expected shape
    // is [{"label": code, "confidences": [{"label": code, "confidence": 0.82}]}, description].
    if (!lista.empty() && lista[0].is_object()) {
        const Json& previsto = lista[0];
        if (const auto it = previsto.find("label"); it != previsto.end())
            r.NCM = Texto(*it);
        if (const auto it = previsto.find("confidences"); it != previsto.end() && it->is_array())
            for (const Json& c : *it) {
                if (!c.is_object())
                    continue;
                TNCMSugestao s;
                if (const auto l = c.find("label"); l != c.end())
                    s.NCM = Texto(*l);
                if (const auto v = c.find("confidence"); v != c.end() && v->is_number())
                    s.Confianca = v->get<double>();
                if (!s.NCM.trimmed().isEmpty())
                    r.Sugestoes << s;
            }
    }
    if (lista.size() > 1 && lista[1].is_string())
        r.DescricaoNCM = Texto(lista[1]);
    if (r.NCM.trimmed().isEmpty()) {
        r.Erro = QStringLiteral("API NCM retornou resposta sem codigo NCM utilizavel.");
        return;
    }
    // When the first candidate is another code, Confianca stays 0 and the thresholds of Decisao
    // reject the answer.
    if (!r.Sugestoes.isEmpty() && r.Sugestoes.first().NCM == r.NCM)
        r.Confianca = r.Sugestoes.first().Confianca;
    r.Sucesso = true;
}

void TNCMResolverService::ConferirVigencia(TNCMResultado& r)
{
    r.Vigente = false;
    r.VigenciaConferida = false;
    if (!r.Sucesso || r.NCM.trimmed().isEmpty() || !ValidadorVigencia)
        return;
    try {
        r.Vigente = ValidadorVigencia(r.NCM.trimmed());
        // Set only after the validator returned, so one that throws leaves the code unchecked and
        // not "out of force".
        r.VigenciaConferida = true;
    } catch (const std::exception& e) {
        r.Vigente = false;
        LogAviso(kArea, QStringLiteral("Conferencia de vigencia do NCM falhou"),
                 r.NCM + QStringLiteral(" -- ") + MensagemDaExcecao(e));
    } catch (...) {
        r.Vigente = false;
        LogAviso(kArea, QStringLiteral("Conferencia de vigencia do NCM falhou"), r.NCM + QStringLiteral(" -- ?"));
    }
}

TNCMResolverService& ObterResolverNCM()
{
    static TNCMResolverService instancia;
    return instancia;
}

bool LigarVigenciaNCM(TNCMResolverService& servico, std::shared_ptr<TKvNCMs> lista)
{
    if (!lista || !QFileInfo::exists(lista->Arquivo()))
        return false;
    // The captured shared_ptr keeps the list alive as long as the validator. Because the exception
    // ends here, an unreadable list reaches ConferirVigencia as a completed check with the answer
    // false, and Decisao then suggests at most.
    servico.ValidadorVigencia = [lista](const QString& ncm) {
        try {
            return lista->Validar(ncm);
        } catch (const std::exception&) {
            return false;
        }
    };
    return true;
}

} // namespace kalvo
