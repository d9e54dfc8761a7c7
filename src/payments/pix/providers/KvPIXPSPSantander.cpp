/*
 * Bends the standard PIX calls to what Santander accepts and bends its answers back. Two hooks set
 * in the constructor do most of it: one rewrites method and URL before sending, the other corrects
 * the status code and unwraps sandbox lists after receiving. The overrides deal with the token
 * check, the PFX and the date filters. Much of the behaviour depends on Ambiente(), where ambTeste
 * is the sandbox.
 */
#include "payments/pix/providers/KvPIXPSPSantander.h"

#include "payments/pix/api/KvPIXDataHora.h"
#include "payments/pix/api/KvPIXUtil.h"

#include "base/JsonDeFora.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

namespace {

// The first element of the answer's list; the answer as it came when the list is empty or
// missing.
void PrimeiroDaLista(QByteArray& resposta, const char* lista)
{
    const auto j = LerJsonDeFora<nlohmann::ordered_json, EKvPixHttpException>(resposta, QStringLiteral("do PSP Santander"));
    if (!j.is_object())
        return;
    const auto it = j.find(lista);
    if (it == j.end() || !it->is_array() || it->empty())
        return;
    resposta = QByteArray::fromStdString(it->front().dump());
}

} // namespace

TKvPSPSantander::TKvPSPSantander() : TKvPSPBanco(2)
{
    fpQuandoAcessarEndPoint = [this](const QString& e, QString& u, QString& m) { QuandoAcessarEndPoint(e, u, m); };
    fpQuandoReceberRespostaEndPoint = [this](const QString& e, const QString& u, const QString& m, int& c,
                                             QByteArray& r) { QuandoReceberResposta(e, u, m, c, r); };
}

void TKvPSPSantander::ConferirRespostaDoToken(const QByteArray& resposta)
{
    // The token answer must echo the configured client id; a token issued for another one is
    // refused before use.
    if (TextoDoJSON(resposta, "client_id").trimmed() != ClientID())
        throw EKvPixHttpException(QStringLiteral("Cliente_Id diferente do Informado"));
}

bool TKvPSPSantander::UsaPFX(const QString& Method, const QString& URL)
{
    return Ambiente() != ambTeste && TKvPSPBanco::UsaPFX(Method, URL);
}

void TKvPSPSantander::PrepararParametrosConsulta(const QString& Method, const QString& EndPoint)
{
    TKvQueryParams& q = URLQueryParams();
    if (Method != QLatin1String("GET") || Recurso(EndPoint) != QLatin1String("/pix") || q.IsEmpty())
        return;
    for (const QString& nome : {QStringLiteral("inicio"), QStringLiteral("fim")}) {
        const QString valor = q.Value(nome);
        // The period limits are rewritten to whole seconds, so a time of 10:20:30.456 goes out as
        // 10:20:30.
        if (!valor.isEmpty())
            q.SetValue(nome, TextoPIXParaDataHora(valor).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
    }
}

void TKvPSPSantander::QuandoAcessarEndPoint(const QString& EndPoint, QString& URL, QString& Method)
{
    const bool cob = EhRecurso(EndPoint, {"/cob", "/cobv"});
    if (cob && Method == QLatin1String("POST")) {
        Method = QStringLiteral("PUT");
        URL += QLatin1Char('/') + NovoTxIdAleatorio();
    }
    // This must follow the step above: a sandbox creation first gains its txid as a PUT and then
    // goes out as a POST to that same URL.
    if (Ambiente() == ambTeste && Method == QLatin1String("PUT"))
        Method = QStringLiteral("POST");
    if (cob && Method == QLatin1String("PATCH"))
        URL.replace(QLatin1String("/api/v1"), QLatin1String("/api/v2"));
}

void TKvPSPSantander::QuandoReceberResposta(const QString& EndPoint, const QString& URL, const QString& Method,
                                            int& ResultCode, QByteArray& RespostaHttp)
{
    const bool post = Method == QLatin1String("POST");
    if (EhRecurso(EndPoint, {"/cob", "/cobv"})) {
        // Callers expect 201 for a creation, so a 200 is raised to it.
        if (post && ResultCode == 200)
            ResultCode = 201;
        if (post && Ambiente() == ambTeste)
            PrimeiroDaLista(RespostaHttp, "cobs");
    } else if (Recurso(EndPoint) == QLatin1String("/pix") && Ambiente() == ambTeste && Method == QLatin1String("GET")
               && !URL.contains(QLatin1String("inicio"))) {
        // Without "inicio" in the URL the query is for a single PIX, which the sandbox wraps in a
        // list. A query by period keeps its list.
        PrimeiroDaLista(RespostaHttp, "pix");
    }
}

} // namespace kalvo::pix
