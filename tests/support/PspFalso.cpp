#include "PspFalso.h"

#include "CertificadosDeTeste.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QUrlQuery>

#include <zlib.h>

#include <mutex>

namespace kalvo::teste {

namespace {

QByteArray Comprimir(const QByteArray& dados, int windowBits)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    QByteArray saida(qsizetype(deflateBound(&z, uLong(dados.size())) + 32), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = uInt(saida.size());
    deflate(&z, Z_FINISH);
    saida.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return saida;
}

} // namespace

struct PspFalso::Impl {
    std::unique_ptr<ServidorTls> servidor;
    mutable std::mutex trava;
    QMap<QByteArray, RespostaRoteirizada> rotas;
    QMap<QByteArray, QList<RespostaRoteirizada>> umas;
    QMap<QByteArray, RotaDeToken> tokens;
    int emitidos = 0;
    QByteArray ultimoToken;

    static QByteArray Chave(const QByteArray& metodo, const QByteArray& caminho) { return metodo + ' ' + caminho; }

    RespostaRoteirizada EmitirToken(const PedidoRecebido& p, const RotaDeToken& rota)
    {
        QByteArray id, segredo;
        const QByteArray autorizacao = p.Cabecalho("Authorization");
        if (autorizacao.toLower().startsWith("basic ")) {
            const QByteArray par = QByteArray::fromBase64(autorizacao.mid(6).trimmed());
            id = par.left(par.indexOf(':'));
            segredo = par.mid(par.indexOf(':') + 1);
        } else if (p.Cabecalho("Content-Type").toLower().contains("json")) {
            const QJsonObject o = QJsonDocument::fromJson(p.corpo).object();
            id = o.value(QStringLiteral("client_id")).toString().toUtf8();
            segredo = o.value(QStringLiteral("client_secret")).toString().toUtf8();
        } else {
            const QUrlQuery q(QString::fromUtf8(p.corpo));
            id = q.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded).toUtf8();
            segredo = q.queryItemValue(QStringLiteral("client_secret"), QUrl::FullyDecoded).toUtf8();
        }
        if (id != rota.clientId || segredo != rota.clientSecret)
            return Problema(401, "Unauthorized", "credenciais inválidas");
        ++emitidos;
        ultimoToken = emitidos == 1 ? rota.token : rota.token + '-' + QByteArray::number(emitidos);
        QJsonObject o{{QStringLiteral("access_token"), QString::fromUtf8(ultimoToken)},
                      {QStringLiteral("token_type"), QStringLiteral("Bearer")}};
        if (rota.expiresIn >= 0)
            o.insert(QStringLiteral("expires_in"), rota.expiresIn);
        if (!rota.refreshToken.isEmpty())
            o.insert(QStringLiteral("refresh_token"), QString::fromUtf8(rota.refreshToken));
        return Json(200, QJsonDocument(o).toJson(QJsonDocument::Compact));
    }

    RespostaRoteirizada Atender(const PedidoRecebido& p)
    {
        std::lock_guard<std::mutex> g(trava);
        const QByteArray chave = Chave(p.metodo, CaminhoSemConsulta(p));
        auto uma = umas.find(chave);
        if (uma != umas.end() && !uma->isEmpty())
            return uma->takeFirst();
        if (p.metodo == "POST" && tokens.contains(CaminhoSemConsulta(p)))
            return EmitirToken(p, tokens.value(CaminhoSemConsulta(p)));
        if (rotas.contains(chave))
            return rotas.value(chave);
        return Problema(404, "Not Found", "rota desconhecida: " + chave);
    }
};

PspFalso::PspFalso(bool exigirCertificado) : d(std::make_unique<Impl>())
{
    const CertificadosDeTeste& c = CertificadosDeTeste::Instancia();
    d->servidor = std::make_unique<ServidorTls>(c.servidor.certPem, c.servidor.chavePem,
                                                exigirCertificado ? c.caPem : QByteArray());
    d->servidor->Responder([this](const PedidoRecebido& p) { return d->Atender(p); });
}

PspFalso::~PspFalso() = default;

ServidorTls& PspFalso::Servidor() { return *d->servidor; }

int PspFalso::porta() const { return d->servidor->porta(); }

QString PspFalso::url(const QString& caminho, bool comoIp) const
{
    return QStringLiteral("https://%1:%2%3")
        .arg(comoIp ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost"))
        .arg(porta())
        .arg(caminho);
}

void PspFalso::Rota(const QByteArray& metodo, const QByteArray& caminho, const RespostaRoteirizada& resposta)
{
    std::lock_guard<std::mutex> g(d->trava);
    d->rotas[Impl::Chave(metodo, caminho)] = resposta;
}

void PspFalso::Uma(const QByteArray& metodo, const QByteArray& caminho, const RespostaRoteirizada& resposta)
{
    std::lock_guard<std::mutex> g(d->trava);
    d->umas[Impl::Chave(metodo, caminho)] << resposta;
}

void PspFalso::Token(const QByteArray& caminho, const RotaDeToken& rota)
{
    std::lock_guard<std::mutex> g(d->trava);
    d->tokens[caminho] = rota;
}

int PspFalso::TokensEmitidos() const
{
    std::lock_guard<std::mutex> g(d->trava);
    return d->emitidos;
}

QByteArray PspFalso::UltimoToken() const
{
    std::lock_guard<std::mutex> g(d->trava);
    return d->ultimoToken;
}

QList<PedidoRecebido> PspFalso::Pedidos() const { return d->servidor->Pedidos(); }

QByteArray PspFalso::CaminhoSemConsulta(const PedidoRecebido& p)
{
    const qsizetype q = p.caminho.indexOf('?');
    return q < 0 ? p.caminho : p.caminho.left(q);
}

RespostaRoteirizada PspFalso::Json(int status, const QByteArray& corpo, QList<QByteArray> cabecalhos)
{
    RespostaRoteirizada r;
    r.status = status;
    r.corpo = corpo;
    r.cabecalhos = std::move(cabecalhos);
    if (!corpo.isEmpty())
        r.cabecalhos.prepend("Content-Type: application/json");
    return r;
}

RespostaRoteirizada PspFalso::Problema(int status, const QByteArray& title, const QByteArray& detail)
{
    QJsonObject o{{QStringLiteral("type"), QStringLiteral("https://pix.bcb.gov.br/api/v2/error/Teste")},
                  {QStringLiteral("title"), QString::fromUtf8(title)},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("detail"), QString::fromUtf8(detail)}};
    return Json(status, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

RespostaRoteirizada PspFalso::Redirecionar(int status, const QByteArray& location)
{
    RespostaRoteirizada r;
    r.status = status;
    r.corpo.clear();
    r.cabecalhos << "Location: " + location;
    return r;
}

RespostaRoteirizada PspFalso::Modo(RespostaRoteirizada::Modo modo)
{
    RespostaRoteirizada r;
    r.modo = modo;
    return r;
}

QByteArray PspFalso::Gzip(const QByteArray& dados) { return Comprimir(dados, 15 + 16); }

QByteArray PspFalso::Zlib(const QByteArray& dados) { return Comprimir(dados, 15); }

} // namespace kalvo::teste
