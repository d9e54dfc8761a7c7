#include "dfe/transport/KvDFeHttpOpenSSL.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvDFeOpenSSL.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/crypto/KvDFeToken.h"
#include "dfe/transport/KvHttpTroca.h"

#include <QUrl>

namespace kalvo {

namespace {

QString EntreAspasSoap(const QString& acao)
{
    QString r = acao;
    r.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

// Headers that speak for the caller: they go only to the host the caller chose.
bool EhCredencial(const QString& cabecalho)
{
    const QString nome = cabecalho.section(QLatin1Char(':'), 0, 0).trimmed();
    return nome.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0
        || nome.compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0;
}

// Host and port, the port filled in from the scheme when the address leaves it out.
bool MesmoServidor(const QUrl& a, const QUrl& b)
{
    auto porta = [](const QUrl& u) {
        return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && porta(a) == porta(b);
}

} // namespace

QString TDFeHttpOpenSSL::LastErrorDesc() const
{
    return FLastErrorMsg;
}

bool TDFeHttpOpenSSL::Trocar(const QString& url, const QString& metodo, const QByteArray& corpo, bool comSoapAction,
                             bool comCredenciais)
{
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
    FLastErrorMsg.clear();
    DataResp.clear();
    HeaderResp.clear();

    TKvPedidoHttp pedido;
    pedido.url = url;
    pedido.metodo = metodo;
    pedido.corpo = corpo;
    pedido.agente = QStringLiteral("Kalvo DFe/1.0");
    pedido.tempoLimiteMs = FpDFeSSL.TimeOut();
    pedido.tls13 = FpDFeSSL.SSLType() == TSSLType::LT_TLSv1_3;
    pedido.arquivoCA = FpDFeSSL.ArquivoCA();
    pedido.proxyHost = FpDFeSSL.ProxyHost();
    pedido.proxyPorta = FpDFeSSL.ProxyPort();
    pedido.proxyUsuario = FpDFeSSL.ProxyUser();
    pedido.proxySenha = FpDFeSSL.ProxyPass();
    // A status query and the send that follows it share one handshake (on a token, one
    // signature on the card).
    pedido.manterSessaoTls = true;

    auto* crypt = dynamic_cast<TDFeOpenSSL*>(&FpDFeSSL.SSLCryptClass());
    if (comCredenciais && FpDFeSSL.UseCertificateHTTP() && crypt && crypt->Certificado() && crypt->ChavePrivada()) {
        pedido.chave = crypt->ChavePrivada();
        pedido.certificado = crypt->Certificado();
        pedido.cadeia = crypt->Cadeia();
        // A token without raw RSA cannot make RSA-PSS signatures: TLS 1.2 with PKCS#1 v1.5 ones.
        // One with it takes TLS 1.3 like a PFX key.
        pedido.chaveNoToken = ChaveNoToken(pedido.chave) && !TokenAssinaRSACru(pedido.chave);
    }

    const bool comCorpo = metodo == QLatin1String("POST") || metodo == QLatin1String("PUT");
    pedido.enviarCorpo = comCorpo;
    if (comCorpo && !MimeType.isEmpty()) {
        // One charset only: the facade's default already names it.
        const bool temCharset = MimeType.contains(QLatin1String("charset="), Qt::CaseInsensitive);
        pedido.cabecalhos << QStringLiteral("Content-Type: ") + MimeType
                                 + (temCharset ? QString() : QStringLiteral("; charset=utf-8"));
    }
    pedido.cabecalhos << QStringLiteral("Accept-Charset: utf-8");
    if (comSoapAction && !SoapAction.isEmpty())
        pedido.cabecalhos << QStringLiteral("SOAPAction: ") + EntreAspasSoap(SoapAction);
    for (const QString& h : std::as_const(HeaderReq))
        if (comCredenciais || !EhCredencial(h))
            pedido.cabecalhos << h;
    pedido.cabecalhos << QStringLiteral("Expect:");

    const TKvRespostaHttp r = TrocarHttp(pedido);
    FpHTTPResultCode = r.status;
    DataResp = r.corpo;
    HeaderResp = r.cabecalhos;
    FpInternalErrorCode = r.codigoInterno;
    FLastErrorMsg = r.erro;
    if (!r.completou && ChaveNoToken(pedido.chave)) {
        // What the token said about the handshake's signature is the operator's reason.
        const QString falha = FalhaDaChaveNoToken(pedido.chave);
        if (!falha.isEmpty())
            FLastErrorMsg += QStringLiteral("\r\n") + falha;
        if (TokenDaChaveRemovido(pedido.chave)) {
            EsquecerSessoesTls(pedido.certificado); // nothing speaks for a card that is gone
            FpDFeSSL.DescarregarCertificado();      // the next exchange loads it anew
        }
    }
    return r.completou;
}

void TDFeHttpOpenSSL::Execute()
{
    TDFeSSLHttpClass::Execute();
    const QUrl original(URL);
    QString url = URL;
    QString metodo = Method.toUpper();
    QByteArray corpo = DataReq;
    bool comSoapAction = true;
    bool comCredenciais = true;
    for (int redirecionamentos = 0;; ++redirecionamentos) {
        if (!Trocar(url, metodo, corpo, comSoapAction, comCredenciais))
            throw EKvDFeException(FLastErrorMsg);
        const int status = FpHTTPResultCode;
        const bool redireciona = status == 301 || status == 302 || status == 303 || status == 307;
        if (!redireciona || redirecionamentos >= MaximoRedirecionamentos)
            break;
        QString local;
        for (const QString& h : std::as_const(HeaderResp))
            if (h.startsWith(QLatin1String("Location:"), Qt::CaseInsensitive)) {
                local = h.mid(9).section(QLatin1Char(';'), 0, 0).trimmed();
                break;
            }
        if (local.isEmpty())
            break;
        const QUrl novo = QUrl(url).resolved(QUrl(local));
        const QString destino = novo.toString();
        // Only https: over plain http the answer could be swapped on the way.
        if (novo.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
            FLastErrorMsg =
                QStringLiteral("Redirecionamento recusado de %1 para %2: só é seguido para https").arg(url, destino);
            throw EKvDFeException(FLastErrorMsg);
        }
        if (status == 303 || ((status == 301 || status == 302) && metodo == QLatin1String("POST"))) {
            metodo = QStringLiteral("GET");
            corpo.clear();
            comSoapAction = false;
        }
        // The certificate, the authorisation and the document go only to the host the caller
        // chose; another host gets a bare request, and a body that would go on is refused.
        comCredenciais = MesmoServidor(novo, original);
        if (!comCredenciais && !corpo.isEmpty()) {
            FLastErrorMsg = QStringLiteral("Redirecionamento recusado de %1 para %2: o conteúdo da requisição não é "
                                           "reenviado a outro servidor")
                                .arg(url, destino);
            throw EKvDFeException(FLastErrorMsg);
        }
        url = novo.toString(QUrl::FullyEncoded);
    }
}

} // namespace kalvo
