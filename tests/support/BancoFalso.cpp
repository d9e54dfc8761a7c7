/*
 * Makes a PspFalso answer like one of five banks, chosen by the name given to the constructor,
 * which steers the branches in the other methods. The constructor sets the fixed routes;
 * Credenciais adds the token route, ApontarTabela writes the address file that leads a client
 * here, and Roteirizar queues the registration answers that Respostas or Recusa built. Titles are
 * numbered from 1, and Id(n) ties together a title's registration answer, PDF address and Pix
 * text.
 */
#include "BancoFalso.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kalvo::teste {

namespace {

// A JSON document holds an array or an object at its root; any other value comes out as "{}".
QByteArray Compacto(const QJsonValue& v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

BancoFalso::BancoFalso(const QString& banco, bool exigirCertificado) : banco_(banco), psp_(exigirCertificado)
{
    // Write-offs succeed with an empty object. They are matched by prefix because the rest of the
    // path varies with the charge. Inter's prefix also covers its registration path, while BTG's
    // closing slash keeps the two apart.
    const RespostaRoteirizada ok = PspFalso::Json(200, "{}");
    if (banco_ == QLatin1String("C6"))
        psp_.RotaComPrefixo("PUT", "/v1/bank_slips/", ok);
    else if (banco_ == QLatin1String("Inter"))
        psp_.RotaComPrefixo("POST", "/cobranca/v", ok);
    else if (banco_ == QLatin1String("BTG"))
        psp_.RotaComPrefixo("POST", "/v1/bank-slips/", ok);
    else if (banco_ == QLatin1String("Cora"))
        psp_.RotaComPrefixo("DELETE", "/v2/invoices/", ok);
    else if (banco_ == QLatin1String("Asaas")) {
        psp_.RotaComPrefixo("DELETE", "/v3/payments/", ok);
        // The customer search finds nobody, so a client that looks first goes on to create one and
        // gets a fixed id.
        psp_.Rota("GET", "/v3/customers", PspFalso::Json(200, R"({"object":"list","data":[]})"));
        psp_.Rota("POST", "/v3/customers", PspFalso::Json(200, R"({"object":"customer","id":"cus_000001"})"));
    }
    RespostaRoteirizada pdf;
    pdf.corpo = Pdf();
    pdf.cabecalhos << "Content-Type: application/pdf";
    psp_.RotaComPrefixo("GET", "/pdf/", pdf);
    RespostaRoteirizada html;
    html.corpo = "<html><body>Boleto indisponivel</body></html>";
    html.cabecalhos << "Content-Type: text/html";
    psp_.Rota("GET", "/outros/pagina.html", html);
    // The address of the fake is needed already here, which works because psp_ is constructed
    // before this body runs.
    psp_.Rota("GET", "/outros/redir", PspFalso::Redirecionar(302, psp_.url(QStringLiteral("/pdf/x.pdf")).toUtf8()));
    QByteArray http = psp_.url(QStringLiteral("/pdf/x.pdf")).toUtf8();
    // Changes the scheme alone, keeping host, port and path, so the redirect differs from the one
    // above only in leaving https.
    http.replace("https://", "http://");
    psp_.Rota("GET", "/outros/redir-http", PspFalso::Redirecionar(302, http));
    psp_.Rota("GET", "/outros/404", PspFalso::Problema(404, "Not Found", "boleto inexistente"));
}

void BancoFalso::Credenciais(const QByteArray& clientId, const QByteArray& clientSecret, int expiresIn)
{
    // Lets a test call this for any bank: where there is no token path, nothing is added.
    if (CaminhoDoToken().isEmpty())
        return;
    RotaDeToken t;
    t.clientId = clientId;
    t.clientSecret = clientSecret;
    t.expiresIn = expiresIn;
    psp_.Token(CaminhoDoToken(), t);
}

void BancoFalso::ApontarTabela(const QString& pasta) const
{
    QByteArray ini = "[" + banco_.toUtf8() + "]\n";
    // Gives lines such as "API.Producao=" followed by the fake's address, the same for all three
    // environments, so whichever one the client picks ends up here.
    for (const char* amb : {"Producao", "Homologacao", "SandBox"})
        ini += QByteArray("API.") + amb + "=" + psp_.url().toUtf8() + "\n";
    QDir().mkpath(pasta);
    // The file is truncated on opening, so pointing a second bank at the same folder replaces the
    // first one's section.
    QFile f(QDir(pasta).filePath(QStringLiteral("KvBoletoEnderecos.ini")));
    if (f.open(QIODevice::WriteOnly))
        f.write(ini);
}

// The closing slash is part of the path for C6 and Cora and absent for the others. Cora's
// write-off shares this path and differs by method; C6's sits under another version. The last
// return serves Asaas.
QByteArray BancoFalso::CaminhoDoRegistro() const
{
    if (banco_ == QLatin1String("C6"))
        return "/v2/bank_slips/";
    if (banco_ == QLatin1String("Inter"))
        return "/cobranca/v3/cobrancas";
    if (banco_ == QLatin1String("BTG"))
        return "/v1/bank-slips";
    if (banco_ == QLatin1String("Cora"))
        return "/v2/invoices/";
    return "/v3/payments";
}

QByteArray BancoFalso::CaminhoDoToken() const
{
    if (banco_ == QLatin1String("C6"))
        return "/v1/auth/";
    if (banco_ == QLatin1String("Inter"))
        return "/oauth/v2/token";
    if (banco_ == QLatin1String("BTG"))
        return "/oauth2/token";
    if (banco_ == QLatin1String("Cora"))
        return "/token";
    // Credenciais relies on this empty value to skip the token route.
    return {};
}

QString BancoFalso::Id(int n) const
{
    // BTG ids are digits only, so title 1 is "12345"; for the others it is the bank's name in
    // lower case, as in "inter-id-1".
    return banco_ == QLatin1String("BTG") ? QString::number(12344 + n)
                                          : banco_.toLower() + QStringLiteral("-id-%1").arg(n);
}

QString BancoFalso::CodigoDeBarras(int n) const
{
    // Padded on the left to the fixed length of 44, so title 12 is 42 sevens followed by "12".
    // Linha does the same with threes up to 47.
    return QString::number(n).rightJustified(44, u'7');
}
QString BancoFalso::Linha(int n) const
{
    return QString::number(n).rightJustified(47, u'3');
}
QString BancoFalso::Pix(int n) const
{
    return QStringLiteral("00020101021226PIX-") + Id(n);
}
QString BancoFalso::UrlDoPdf(int n) const
{
    return psp_.url(QStringLiteral("/pdf/") + Id(n) + QStringLiteral(".pdf"));
}

// Builds one answer per title in the bank's own nesting; zero titles give an empty list. Inter's
// answer carries just the request id, and its barcode, line and Pix come from the lookup route
// that Roteirizar adds. BTG's is an array, the case Compacto has its first branch for.
QList<RespostaRoteirizada> BancoFalso::Respostas(int titulos) const
{
    QList<RespostaRoteirizada> r;
    for (int n = 1; n <= titulos; ++n) {
        const QString id = Id(n);
        // Ten digits with leading zeros: title 1 gives "0000000001".
        const QString nn = QString::number(n).rightJustified(10, u'0');
        QJsonValue j;
        if (banco_ == QLatin1String("C6"))
            j = QJsonObject{{"id", id},
                            {"external_reference_id", id},
                            {"bar_code", CodigoDeBarras(n)},
                            {"digitable_line", Linha(n)},
                            {"our_number", nn},
                            {"payment_method", QJsonObject{{"pix", QJsonObject{{"qr_code", Pix(n)}}}}}};
        else if (banco_ == QLatin1String("Inter"))
            j = QJsonObject{{"codigoSolicitacao", id}};
        else if (banco_ == QLatin1String("BTG"))
            j = QJsonArray{QJsonObject{
                {"bankSlipId", id}, {"barCode", CodigoDeBarras(n)}, {"digitableLine", Linha(n)}, {"ourNumber", nn}}};
        else if (banco_ == QLatin1String("Cora"))
            j = QJsonObject{{"id", id},
                            {"payment_options", QJsonObject{{"bank_slip", QJsonObject{{"barcode", CodigoDeBarras(n)},
                                                                                      {"digitable", Linha(n)},
                                                                                      {"our_number", nn},
                                                                                      {"url", UrlDoPdf(n)}}}}},
                            {"pix", QJsonObject{{"emv", Pix(n)}}}};
        else
            j = QJsonObject{{"object", "payment"}, {"id", id}, {"nossoNumero", nn}, {"bankSlipUrl", UrlDoPdf(n)}};
        r << PspFalso::Json(200, Compacto(j));
    }
    return r;
}

// Queues the answers in list order, one registration each. For Inter it also sets up the lookup
// that a client makes afterwards with the id it received.
void BancoFalso::Roteirizar(const QList<RespostaRoteirizada>& respostas)
{
    for (int i = 0; i < respostas.size(); ++i) {
        psp_.Uma(MetodoDoRegistro(), CaminhoDoRegistro(), respostas[i]);
        if (banco_ != QLatin1String("Inter"))
            continue;
        // The charge the registration's id points at.
        const int n = i + 1;
        // Numbered by position and not read from the answer. If the first answer is a refusal, the
        // second still belongs to Id(2), and an answer whose id was changed no longer leads to
        // this route. Each call starts again from title 1.
        const QJsonObject cobranca{
            {"cobranca",
             QJsonObject{{"codigoSolicitacao", Id(n)}, {"seuNumero", QString::number(n)}, {"situacao", "A_RECEBER"}}},
            {"boleto", QJsonObject{{"nossoNumero", QString::number(n).rightJustified(11, u'0')},
                                   {"codigoBarras", CodigoDeBarras(n)},
                                   {"linhaDigitavel", Linha(n)}}},
            {"pix", QJsonObject{{"txid", Id(n)}, {"pixCopiaECola", Pix(n)}}}};
        psp_.Rota("GET", "/cobranca/v3/cobrancas/" + Id(n).toUtf8(), PspFalso::Json(200, Compacto(cobranca)));
    }
}

// Inter puts the text in both title and detail and lists the fault under "violacoes". Asaas has no
// place for a general text, so texto is left out there and only the field and its fault appear.
// The remaining banks share the last shape.
RespostaRoteirizada BancoFalso::Recusa(int status, const QByteArray& texto, const QByteArray& campo,
                                       const QByteArray& falta) const
{
    const QString t = QString::fromUtf8(texto), c = QString::fromUtf8(campo), f = QString::fromUtf8(falta);
    if (banco_ == QLatin1String("Inter"))
        return PspFalso::Json(
            status, Compacto(QJsonObject{
                        {"title", t},
                        {"detail", t},
                        {"violacoes", QJsonArray{QJsonObject{{"razao", f}, {"propriedade", c}, {"valor", ""}}}}}));
    if (banco_ == QLatin1String("Asaas"))
        return PspFalso::Json(
            status, Compacto(QJsonObject{{"errors", QJsonArray{QJsonObject{{"code", c}, {"description", f}}}}}));
    return PspFalso::Json(
        status,
        Compacto(QJsonObject{{"message", t},
                             {"errors", QJsonArray{QJsonObject{{"code", "invalid"}, {"field", c}, {"message", f}}}}}));
}

QList<PedidoRecebido> BancoFalso::PedidosEm(const QByteArray& metodo, const QByteArray& prefixo) const
{
    QList<PedidoRecebido> r;
    // Keeps the order in which the fake lists its requests. Since paths match by prefix, asking
    // for BTG's registrations by POST also returns its write-offs, whose paths begin the same way.
    for (const PedidoRecebido& p : psp_.Pedidos())
        if (p.metodo == metodo && PspFalso::CaminhoSemConsulta(p).startsWith(prefixo))
            r << p;
    return r;
}

QByteArray BancoFalso::Pdf()
{
    // Has the opening and closing marks of a PDF but no pages or cross-reference table: enough for
    // code that checks or stores the bytes, not for showing a document.
    return QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
}

} // namespace kalvo::teste
