/*
 * Answers HTTPS requests as a payment provider would, from replies the test scripted or from a
 * small in-memory Pix store. Every request goes through Impl::Atender(), which tries one-time
 * replies, token routes, fixed routes, prefixes and then the store, and ends in a 404. The store
 * keeps charges, payments and refunds as JSON objects, changes them as requests arrive, and can
 * spoil chosen parts of its answers. The test's calls and the request handler share this state
 * under trava, so a test can change the behaviour between requests.
 */
#include "PspFalso.h"

#include "CertificadosDeTeste.h"
#include "payments/pix/brcode/KvPIXBRCode.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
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
    // deflateBound() gives the largest size the output can take, so one deflate() call with
    // Z_FINISH is enough and no loop is needed. The buffer is then cut to the bytes really
    // written.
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

QByteArray Base64Url(const QByteArray& dados)
{
    // The segments of a JWS use the URL alphabet and carry no padding.
    return dados.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString Agora()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// A body that isn't a JSON object, or is empty, gives an empty object, so callers see missing
// fields rather than an error.
QJsonObject Objeto(const QByteArray& corpo)
{
    return QJsonDocument::fromJson(corpo).object();
}

QByteArray Texto(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// An empty e2e means the charge is unpaid; Pagar() fills it once.
struct Cobranca {
    QJsonObject dados;   // the charge as the store answers it
    int consultas = 0;
    QString e2e;         // once paid
    bool removida = false;
};

} // namespace

// Atender() takes trava and the other methods here count on it being held. The mutex isn't
// recursive, so none of them may lock it again.
struct PspFalso::Impl {
    std::unique_ptr<ServidorTls> servidor;
    mutable std::mutex trava;
    QMap<QByteArray, RespostaRoteirizada> rotas;
    QMap<QByteArray, QList<RespostaRoteirizada>> umas;
    QMap<QByteArray, RotaDeToken> tokens;
    QMap<QByteArray, RespostaRoteirizada> prefixos; // "METODO prefixo"
    int emitidos = 0;
    QByteArray ultimoToken;

    bool lojaAberta = false;
    LojaPix loja;
    Adulteracao adulteracao = Adulteracao::Nenhuma;
    QMap<QString, Cobranca> cobrancas;
    // QMap sorts by txid, so the order of creation is kept apart for the listing.
    QList<QString> ordem;       // txids in creation order
    QMap<QString, QJsonObject> pix;        // by e2e
    QMap<QString, QJsonObject> devolucoes; // by e2e + "/" + id
    // Only locations handed out by CriarCobranca() are here; any other id under /qr/v2/ answers
    // 404.
    QMap<QString, QString> locations;      // location id -> txid
    QString ultimoTxId;
    // One counter serves locations, payments and refunds, so a number used by one is never used by
    // another.
    int sequencia = 0;

    QString Host() const { return QStringLiteral("localhost:%1").arg(servidor->porta()); }

    // The BR Code the store hands out, tampered as switched.
    QString CopiaECola(const QString& url)
    {
        kalvo::pix::TKvPIXQRCodeDinamico q;
        q.SetMerchantName(loja.nome);
        q.SetMerchantCity(loja.cidade);
        q.SetURL(url);
        // The key has to go in before AsString(), which builds the text from these fields.
        if (adulteracao == Adulteracao::ChaveNoDinamico)
            q.MerchantAccountInformation.SetValueID(1, loja.chave);
        QString codigo = q.AsString();
        // The CRC is the last four characters. Changing the last one to 0, or to 1 when it was
        // already 0, makes sure that the value differs.
        if (adulteracao == Adulteracao::CrcErrado)
            codigo[codigo.size() - 1] = codigo.endsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0');
        else if (adulteracao == Adulteracao::CrcMinusculo)
            codigo = codigo.left(codigo.size() - 4) + codigo.right(4).toLower();
        else if (adulteracao == Adulteracao::QuebraDeLinha)
            codigo += QLatin1Char('\n');
        return codigo;
    }

    RespostaRoteirizada CriarCobranca(const QString& txidPedido, const QByteArray& corpo)
    {
        const QJsonObject pedido = Objeto(corpo);
        // Without a txid of the caller's own, KV and 30 hexadecimal digits make one of 32
        // characters.
        const QString txid = !txidPedido.isEmpty()
                                 ? txidPedido
                                 : QStringLiteral("KV") + QUuid::createUuid().toString(QUuid::Id128).toUpper().left(30);
        // A repeated txid is refused before anything is stored, so the first charge stays as it
        // was.
        if (cobrancas.contains(txid))
            return Problema(409, "Conflict", "txid já usado");
        QString idLoc, url, codigo;
        // A lower-case CRC needs a CRC with letters in it.
        for (int tentativa = 0;; ++tentativa) {
            // Both numbers grow with each attempt: the first charge tries 1-0, then 2-1. The URL
            // changes each time, and the CRC with it.
            idLoc = QStringLiteral("%1-%2").arg(++sequencia).arg(tentativa);
            url = Host() + QStringLiteral("/qr/v2/") + idLoc;
            if (adulteracao == Adulteracao::LocationHttp)
                url = QStringLiteral("http://") + url;
            // The changed path is never registered in locations, so following the code's own URL
            // gives 404 while the location in the JSON still works.
            const QString urlDoCodigo = adulteracao == Adulteracao::OutroCaminho
                                            ? Host() + QStringLiteral("/qr/v2/outro-") + idLoc
                                            : url;
            codigo = CopiaECola(urlDoCodigo);
            const QString crc = codigo.trimmed().right(4);
            // Other modes leave on the first turn. For the lower-case mode, a CRC such as 4821 has
            // no letters and is tried again, while 4a2f is accepted; the limit on attempts keeps
            // the loop from running forever.
            if (adulteracao != Adulteracao::CrcMinusculo || crc != crc.toUpper() || tentativa > 100)
                break;
        }
        // Only the JSON location points elsewhere; the copy-and-paste code keeps the local URL, so
        // the two disagree.
        const QString location = adulteracao == Adulteracao::LocationEstrangeira
                                     ? QStringLiteral("pix.outro-psp.example/qr/v2/") + idLoc
                                     : url;
        locations[idLoc] = txid;

        QJsonObject calendario = pedido.value(QStringLiteral("calendario")).toObject();
        calendario.insert(QStringLiteral("criacao"), Agora());
        if (!calendario.contains(QStringLiteral("expiracao")))
            calendario.insert(QStringLiteral("expiracao"), 3600);
        // The reply starts as a copy of the request, so fields such as valor come back as sent.
        // The store's own fields are inserted afterwards and replace what the caller sent under
        // the same names.
        QJsonObject c = pedido;
        c.insert(QStringLiteral("calendario"), calendario);
        c.insert(QStringLiteral("txid"), txid);
        c.insert(QStringLiteral("revisao"), 0);
        QJsonObject loc{{QStringLiteral("id"), sequencia}, {QStringLiteral("tipoCob"), QStringLiteral("cob")},
                        {QStringLiteral("criacao"), Agora()}};
        // Without a location, the loc object still goes out with its id, type and creation time.
        if (adulteracao != Adulteracao::SemLocation) {
            loc.insert(QStringLiteral("location"), location);
            c.insert(QStringLiteral("location"), location);
        }
        c.insert(QStringLiteral("loc"), loc);
        c.insert(QStringLiteral("status"), QStringLiteral("ATIVA"));
        if (!c.contains(QStringLiteral("chave")))
            c.insert(QStringLiteral("chave"), loja.chave);
        if (adulteracao != Adulteracao::SemCopiaECola)
            c.insert(QStringLiteral("pixCopiaECola"), codigo);
        cobrancas[txid].dados = c;
        ordem << txid;
        ultimoTxId = txid;
        return Json(201, Texto(c));
    }

    void Pagar(Cobranca& c)
    {
        // A second payment of the same charge does nothing, so its e2e and time stay those of the
        // first.
        if (!c.e2e.isEmpty())
            return;
        // The number is padded to 11 digits: with sequencia at 7 the id ends in 00000000007 and
        // has 32 characters in all.
        c.e2e = QStringLiteral("E12345678202601101000%1").arg(++sequencia, 11, 10, QLatin1Char('0'));
        const QString txid = c.dados.value(QStringLiteral("txid")).toString();
        const QJsonObject p{{QStringLiteral("endToEndId"), c.e2e},
                            {QStringLiteral("txid"), txid},
                            {QStringLiteral("valor"), c.dados.value(QStringLiteral("valor")).toObject().value(QStringLiteral("original"))},
                            {QStringLiteral("chave"), c.dados.value(QStringLiteral("chave"))},
                            {QStringLiteral("horario"), Agora()}};
        // The payment is stored twice, here for the /pix routes and inside the charge for the /cob
        // routes.
        pix[c.e2e] = p;
        c.dados.insert(QStringLiteral("status"), QStringLiteral("CONCLUIDA"));
        c.dados.insert(QStringLiteral("pix"), QJsonArray{p});
    }

    QJsonObject Parametros(const PedidoRecebido& p, int total) const
    {
        // Without a question mark indexOf() gives -1 and the whole path is read as a query, in
        // which neither inicio nor fim is found.
        const QUrlQuery q(QString::fromUtf8(p.caminho.mid(p.caminho.indexOf('?') + 1)));
        QJsonObject r;
        for (const char* k : {"inicio", "fim"})
            if (q.hasQueryItem(QLatin1String(k)))
                r.insert(QLatin1String(k), q.queryItemValue(QLatin1String(k), QUrl::FullyDecoded));
        // Lists go out whole as a single page; inicio and fim are echoed but don't narrow them.
        r.insert(QStringLiteral("paginacao"),
                 QJsonObject{{QStringLiteral("paginaAtual"), 0}, {QStringLiteral("itensPorPagina"), 100},
                             {QStringLiteral("quantidadeDePaginas"), 1}, {QStringLiteral("quantidadeTotalDeItens"), total}});
        return r;
    }

    // The store's answer; false when the request is none of its routes.
    bool Loja(const PedidoRecebido& p, RespostaRoteirizada& r)
    {
        // False leaves the final 404 to Atender(). True means r is filled, be it with data or with
        // an error.
        const QByteArray caminho = CaminhoSemConsulta(p);
        if (caminho.startsWith("/qr/v2/") && p.metodo == "GET") {
            const QString id = QString::fromUtf8(caminho.mid(7));
            if (adulteracao == Adulteracao::Location404 || !locations.contains(id)) {
                r = Problema(404, "Not Found", "location desconhecida");
                return true;
            }
            if (adulteracao == Adulteracao::LocationAbc) {
                r = Json(200, "abc");
                return true;
            }
            const QString txid = locations.value(id);
            const QJsonObject carga{{QStringLiteral("txid"), txid},
                                    {QStringLiteral("revisao"), 0},
                                    {QStringLiteral("status"), QStringLiteral("ATIVA")},
                                    {QStringLiteral("chave"), adulteracao == Adulteracao::JwsOutraChave
                                                                  ? QStringLiteral("outra@example.com")
                                                                  : loja.chave}};
            // The third segment is fixed text rather than a signature over the first two, so the
            // token can be decoded but doesn't verify.
            const QByteArray jws = Base64Url(R"({"alg":"PS256","typ":"JWT","kid":"kv-1"})") + '.'
                                 + Base64Url(Texto(carga)) + '.' + Base64Url("assinatura-falsa");
            // Json() adds its own content type when the body isn't empty. Passing an empty body
            // and setting it afterwards leaves application/jose as the only one.
            r = Json(200, {}, {"Content-Type: application/jose"});
            r.corpo = jws;
            return true;
        }
        if (!caminho.startsWith(loja.prefixo + '/'))
            return false;
        // With the prefix /v2, the path /v2/cob/ABC gives cob and ABC. split() returns at least
        // one element, so rec[0] exists even when nothing follows the slash.
        const QList<QByteArray> rec = caminho.mid(loja.prefixo.size() + 1).split('/');
        const QString id1 = rec.size() > 1 ? QString::fromUtf8(QByteArray::fromPercentEncoding(rec[1])) : QString();
        if (rec[0] == "cob") {
            if (rec.size() == 1 && p.metodo == "POST")
                r = CriarCobranca({}, p.corpo);
            else if (rec.size() == 2 && p.metodo == "PUT")
                r = CriarCobranca(id1, p.corpo);
            else if (rec.size() == 1 && p.metodo == "GET") {
                QJsonArray cobs;
                for (const QString& t : std::as_const(ordem))
                    cobs << cobrancas.value(t).dados;
                r = Json(200, Texto({{QStringLiteral("parametros"), Parametros(p, int(cobs.size()))},
                                     {QStringLiteral("cobs"), cobs}}));
            } else if (rec.size() == 2 && (p.metodo == "GET" || p.metodo == "PATCH")) {
                if (!cobrancas.contains(id1)) {
                    r = Problema(404, "Not Found", "cobrança desconhecida");
                    return true;
                }
                Cobranca& c = cobrancas[id1];
                if (p.metodo == "PATCH") {
                    const QJsonObject revisao = Objeto(p.corpo);
                    // Each top-level key is replaced as a whole: a new valor object takes the
                    // place of the old one and isn't merged with it.
                    for (auto it = revisao.begin(); it != revisao.end(); ++it)
                        c.dados.insert(it.key(), it.value());
                    // The first PATCH takes revisao from 0 to 1.
                    c.dados.insert(QStringLiteral("revisao"), c.dados.value(QStringLiteral("revisao")).toInt() + 1);
                } else if (!c.removida && c.e2e.isEmpty() && loja.consultasAtePagar > 0
                           && ++c.consultas > loja.consultasAtePagar) {
                    // With consultasAtePagar at 2, the first two GETs answer ATIVA and the third
                    // pays and already shows CONCLUIDA. Zero turns this off and leaves payment to
                    // PagarCobranca(). Listing the charges doesn't count as a query.
                    Pagar(c);
                }
                r = Json(200, Texto(c.dados));
            } else {
                return false;
            }
            return true;
        }
        if (rec[0] == "pix") {
            if (rec.size() == 1 && p.metodo == "GET") {
                QJsonArray lista;
                // The map is sorted by e2e, and the zero padding makes that the order of payment.
                for (const QJsonObject& o : std::as_const(pix))
                    lista << o;
                r = Json(200, Texto({{QStringLiteral("parametros"), Parametros(p, int(lista.size()))},
                                     {QStringLiteral("pix"), lista}}));
            } else if (rec.size() == 2 && p.metodo == "GET") {
                r = pix.contains(id1) ? Json(200, Texto(pix.value(id1))) : Problema(404, "Not Found", "pix desconhecido");
            } else if (rec.size() == 4 && rec[2] == "devolucao" && (p.metodo == "PUT" || p.metodo == "GET")) {
                // The payment's id is part of the key, so two payments can each have a refund with
                // the same id.
                const QString chave = id1 + QLatin1Char('/') + QString::fromUtf8(QByteArray::fromPercentEncoding(rec[3]));
                // A repeated PUT creates nothing and answers the stored refund again with 201,
                // even if the new body asks for another amount.
                if (p.metodo == "PUT" && !devolucoes.contains(chave)) {
                    const QJsonObject pedido = Objeto(p.corpo);
                    QJsonObject d{{QStringLiteral("id"), QString::fromUtf8(QByteArray::fromPercentEncoding(rec[3]))},
                                  {QStringLiteral("rtrId"), QStringLiteral("D12345678202601101000%1").arg(++sequencia, 11, 10, QLatin1Char('0'))},
                                  {QStringLiteral("valor"), pedido.value(QStringLiteral("valor"))},
                                  {QStringLiteral("horario"), QJsonObject{{QStringLiteral("solicitacao"), Agora()}}},
                                  {QStringLiteral("status"), QString::fromLatin1(loja.statusDevolucao)}};
                    if (pedido.contains(QStringLiteral("natureza")))
                        d.insert(QStringLiteral("natureza"), pedido.value(QStringLiteral("natureza")));
                    devolucoes[chave] = d;
                }
                if (!devolucoes.contains(chave))
                    r = Problema(404, "Not Found", "devolução desconhecida");
                else
                    r = Json(p.metodo == "PUT" ? 201 : 200, Texto(devolucoes.value(chave)));
            } else {
                return false;
            }
            return true;
        }
        return false;
    }

    // Method and path form one key, such as GET /v2/cob, so the same path can answer differently
    // by method.
    static QByteArray Chave(const QByteArray& metodo, const QByteArray& caminho) { return metodo + ' ' + caminho; }

    // Credentials are taken from the Basic header if there is one, otherwise from a JSON body,
    // otherwise from a form body. Sources are never combined.
    RespostaRoteirizada EmitirToken(const PedidoRecebido& p, const RotaDeToken& rota)
    {
        QByteArray id, segredo;
        const QByteArray autorizacao = p.Cabecalho("Authorization");
        if (autorizacao.toLower().startsWith("basic ")) {
            const QByteArray par = QByteArray::fromBase64(autorizacao.mid(6).trimmed());
            // Only the first colon separates: loja:a:b gives the id loja and the secret a:b.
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
        // The first token goes out as configured and later ones get a suffix: abc, then abc-2,
        // abc-3. This lets a test tell a renewed token from the old one. The counter is shared by
        // all token routes, and refused requests don't advance it.
        ultimoToken = emitidos == 1 ? rota.token : rota.token + '-' + QByteArray::number(emitidos);
        QJsonObject o{{QStringLiteral("access_token"), QString::fromUtf8(ultimoToken)},
                      {QStringLiteral("token_type"), QStringLiteral("Bearer")}};
        // A negative expiresIn leaves the field out, while zero is sent as a token that has
        // already expired.
        if (rota.expiresIn >= 0)
            o.insert(QStringLiteral("expires_in"), rota.expiresIn);
        if (!rota.refreshToken.isEmpty())
            o.insert(QStringLiteral("refresh_token"), QString::fromUtf8(rota.refreshToken));
        if (rota.ecoarClientId)
            o.insert(QStringLiteral("client_id"), QString::fromUtf8(id));
        return Json(200, QJsonDocument(o).toJson(QJsonDocument::Compact));
    }

    RespostaRoteirizada Atender(const PedidoRecebido& p)
    {
        // Held for the whole request, so a change made by the test takes effect between two
        // requests and never halfway through one.
        std::lock_guard<std::mutex> g(trava);
        const QByteArray chave = Chave(p.metodo, CaminhoSemConsulta(p));
        auto uma = umas.find(chave);
        // Each queued reply is used once, in the order added. When the queue is empty the same
        // request falls through to the lasting routes, which allows one failure followed by
        // success.
        if (uma != umas.end() && !uma->isEmpty())
            return uma->takeFirst();
        // Comes before the fixed routes, so a Rota() for POST on the same path isn't reached while
        // the token route exists.
        if (p.metodo == "POST" && tokens.contains(CaminhoSemConsulta(p)))
            return EmitirToken(p, tokens.value(CaminhoSemConsulta(p)));
        if (rotas.contains(chave))
            return rotas.value(chave);
        qsizetype maior = -1;
        RespostaRoteirizada porPrefixo;
        for (auto it = prefixos.cbegin(); it != prefixos.cend(); ++it)
            if (chave.startsWith(it.key()) && it.key().size() > maior) {
                maior = it.key().size();
                porPrefixo = it.value();
            }
        if (maior >= 0)
            return porPrefixo;
        RespostaRoteirizada r;
        if (lojaAberta && Loja(p, r))
            return r;
        return Problema(404, "Not Found", "rota desconhecida: " + chave);
    }
};

PspFalso::PspFalso(bool exigirCertificado) : d(std::make_unique<Impl>())
{
    const CertificadosDeTeste& c = CertificadosDeTeste::Instancia();
    // An empty CA is passed when no client certificate is to be required.
    d->servidor = std::make_unique<ServidorTls>(c.servidor.certPem, c.servidor.chavePem,
                                                exigirCertificado ? c.caPem : QByteArray());
    // The handler captures this object's address and reads d through it, so it depends on the
    // object staying in place while the server runs.
    d->servidor->Responder([this](const PedidoRecebido& p) { return d->Atender(p); });
}

PspFalso::~PspFalso() = default;

ServidorTls& PspFalso::Servidor() { return *d->servidor; }

int PspFalso::porta() const { return d->servidor->porta(); }

// Both forms reach the same server and differ only in the host name, which matters when the client
// checks the certificate against it.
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
    // A second call for the same method and path replaces the reply, whereas Uma() adds to a
    // queue.
    d->rotas[Impl::Chave(metodo, caminho)] = resposta;
}

void PspFalso::Uma(const QByteArray& metodo, const QByteArray& caminho, const RespostaRoteirizada& resposta)
{
    std::lock_guard<std::mutex> g(d->trava);
    d->umas[Impl::Chave(metodo, caminho)] << resposta;
}

void PspFalso::RotaComPrefixo(const QByteArray& metodo, const QByteArray& prefixo, const RespostaRoteirizada& resposta)
{
    std::lock_guard<std::mutex> g(d->trava);
    d->prefixos[Impl::Chave(metodo, prefixo)] = resposta;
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

void PspFalso::AbrirLoja(const LojaPix& loja)
{
    std::lock_guard<std::mutex> g(d->trava);
    // Replaces the settings only; charges, payments and refunds already stored remain.
    d->loja = loja;
    d->lojaAberta = true;
}

void PspFalso::Adulterar(Adulteracao a)
{
    std::lock_guard<std::mutex> g(d->trava);
    // Modes that spoil the code or the location affect charges created from now on, since the text
    // is stored at creation. Those that act when a location is fetched also affect earlier
    // charges.
    d->adulteracao = a;
}

void PspFalso::PagarCobranca(const QString& txid)
{
    std::lock_guard<std::mutex> g(d->trava);
    if (d->cobrancas.contains(txid))
        d->Pagar(d->cobrancas[txid]);
}

void PspFalso::RemoverCobranca(const QString& txid)
{
    std::lock_guard<std::mutex> g(d->trava);
    if (!d->cobrancas.contains(txid))
        return;
    Cobranca& c = d->cobrancas[txid];
    // The flag stops GETs from counting towards automatic payment, so the removed status isn't
    // overwritten by later queries.
    c.removida = true;
    c.dados.insert(QStringLiteral("status"), QStringLiteral("REMOVIDA_PELO_PSP"));
}

QString PspFalso::UltimoTxId() const
{
    std::lock_guard<std::mutex> g(d->trava);
    return d->ultimoTxId;
}

QString PspFalso::E2eDaCobranca(const QString& txid) const
{
    std::lock_guard<std::mutex> g(d->trava);
    // value() gives an empty charge for an unknown txid without inserting it, so unknown and
    // unpaid both return an empty string.
    return d->cobrancas.value(txid).e2e;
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
    // An empty body gets no content type, and headers given by the caller follow the one added
    // here.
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
    // Leaves the redirect without a body, whatever the type starts with.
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

// Adding 16 to the window bits makes zlib write a gzip header and trailer; plain 15 gives the zlib
// wrapper.
QByteArray PspFalso::Gzip(const QByteArray& dados) { return Comprimir(dados, 15 + 16); }

QByteArray PspFalso::Zlib(const QByteArray& dados) { return Comprimir(dados, 15); }

} // namespace kalvo::teste
