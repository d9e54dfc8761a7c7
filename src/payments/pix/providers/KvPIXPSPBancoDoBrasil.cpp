/*
 * Adapts the shared bank client to this bank's two API versions. BBAPIVersao decides the host,
 * path and method of a request and whether a client certificate is demanded. On the way out the
 * path, method and query are rewritten; on the way back QuandoReceberResposta brings codes and
 * field names to the common form, and TratarRetornoComErro turns the bank's two error shapes into
 * Problema. SimularPagamentoPIX stands apart, paying a code on the test portal with a key of its
 * own.
 */
#include "payments/pix/providers/KvPIXPSPBancoDoBrasil.h"

#include "payments/pix/api/KvPIXDataHora.h"
#include "payments/pix/api/KvPIXSchemasProblema.h"
#include "payments/pix/providers/KvPIXPSPEnderecos.h"
#include "payments/pix/providers/KvPIXPSPTabela.h"
#include "payments/pix/psp/KvPixHttp.h"

#include "base/JsonDeFora.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

namespace {

const char* const ChavePortal = "BancoDoBrasil/ChaveAplicacaoPortalTestes";
const QString Origem = QStringLiteral("do PSP Banco do Brasil");

QString TextoJ(const nlohmann::ordered_json& j, const char* chave)
{
    const auto it = j.find(chave);
    if (it == j.end() || it->is_null())
        return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

// A number, or a text read as an integer; -1 when it is not one.
int Inteiro(const nlohmann::ordered_json& j, const char* chave)
{
    const auto it = j.find(chave);
    if (it != j.end() && it->is_number_integer()) {
        // The cast must give the same number back: 404 passes, while 5000000000 does not fit an
        // int and gives -1.
        const auto n = InteiroJson(*it);
        return n && *n == int(*n) ? int(*n) : -1;
    }
    bool ok = false;
    // Missing keys and fractions end here as well: neither "" nor "1.5" reads as an integer, so
    // both give -1.
    const int n = TextoJ(j, chave).trimmed().toInt(&ok);
    return ok ? n : -1;
}

// Local time to UTC with the computer's current offset.
QString ParaUTC(const QString& texto)
{
    const QDateTime local = TextoPIXParaDataHora(texto);
    // At UTC-3 the offset is -10800 seconds; subtracting it adds three hours, so 09:00 becomes
    // 12:00.
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    return DataHoraParaTextoPIX(local.addSecs(-offset));
}

} // namespace

QString ChaveAplicacaoPortalTestesBB()
{
    return ValorDaTabelaPSP(QString::fromLatin1(ChavePortal));
}

TKvPSPBancoDoBrasil::TKvPSPBancoDoBrasil() : TKvPSPBanco(0)
{
    // Both hooks capture this object and read BBAPIVersao when they run, so a version set after
    // construction still counts.
    fpQuandoAcessarEndPoint = [this](const QString& e, QString& u, QString& m) { QuandoAcessarEndPoint(e, u, m); };
    fpQuandoReceberRespostaEndPoint = [this](const QString& e, const QString& u, const QString& m, int& c,
                                             QByteArray& r) { QuandoReceberResposta(e, u, m, c, r); };
}

QString TKvPSPBancoDoBrasil::ObterURLAmbientePadrao(TKvPixCDAmbiente Ambiente)
{
    // The test environment has one host for both versions, production one for each. The version's
    // path is added in every case.
    const bool v2 = BBAPIVersao == apiVersao2;
    const TKvEnderecoPSP host = Ambiente != ambProducao ? TKvEnderecoPSP{"BancoDoBrasil/API.Homologacao", ""}
                                : v2                    ? TKvEnderecoPSP{"BancoDoBrasil/API.Producao", ""}
                                                        : TKvEnderecoPSP{"BancoDoBrasil/APIGeral.Producao", ""};
    return EnderecoPSP(host) + (v2 ? QStringLiteral("/pix/v2") : QStringLiteral("/pix/v1"));
}

void TKvPSPBancoDoBrasil::ConfigurarHeaders(const QString& Method, const QString& URL)
{
    TKvPSPBanco::ConfigurarHeaders(Method, URL);
    // Without a component, or with a blank CNPJ, the header is left out instead of being sent
    // empty.
    const QString cnpj = KvPixCD() ? KvPixCD()->DadosAutomacao().CNPJSoftwareHouse.trimmed() : QString();
    if (!cnpj.isEmpty())
        Http().Headers << QStringLiteral("x-bb-portal-devx-cnpj-parceiro:") + cnpj;
}

void TKvPSPBancoDoBrasil::PrepararParametrosConsulta(const QString& Method, const QString& EndPoint)
{
    TKvQueryParams& q = URLQueryParams();
    // Only the search of received PIX is converted, and "fim" only when "inicio" is there too;
    // other requests keep their dates as given.
    if (Method == QLatin1String("GET") && Recurso(EndPoint) == QLatin1String("/pix")
        && !q.Value(QStringLiteral("inicio")).isEmpty()) {
        q.SetValue(QStringLiteral("inicio"), ParaUTC(q.Value(QStringLiteral("inicio"))));
        if (!q.Value(QStringLiteral("fim")).isEmpty())
            q.SetValue(QStringLiteral("fim"), ParaUTC(q.Value(QStringLiteral("fim"))));
    }
    // Not tied to the method or end point: once set, the key goes into the query of whatever
    // request passes here.
    if (!DeveloperApplicationKey.isEmpty())
        q.SetValue(QStringLiteral("gw-dev-app-key"), DeveloperApplicationKey);
}

QString TKvPSPBancoDoBrasil::CaminhoDoEndPoint(const QString& Method, const QString& EndPoint)
{
    QString caminho = TKvPSPBanco::CaminhoDoEndPoint(Method, EndPoint);
    // Version 2 and end points other than exactly "/cob" keep the base's path.
    if (BBAPIVersao != apiVersao1 || Recurso(EndPoint) != QLatin1String("/cob"))
        return caminho;
    // In test a new charge goes to "/cobqrcode/", in production to the base's path with a closing
    // slash. Both methods are accepted, so it does not matter whether POST has already been turned
    // into PUT.
    if ((Method == QLatin1String("POST") || Method == QLatin1String("PUT")) && Ambiente() == ambTeste)
        caminho = QStringLiteral("/cobqrcode");
    if (!caminho.endsWith(QLatin1Char('/')))
        caminho += QLatin1Char('/');
    return caminho;
}

void TKvPSPBancoDoBrasil::QuandoAcessarEndPoint(const QString&, QString&, QString& Method)
{
    // Version 1 creates with PUT, so POST is rewritten and no certificate is asked for. Version 2
    // keeps the method and checks the certificate instead.
    if (BBAPIVersao == apiVersao1) {
        if (Method == QLatin1String("POST"))
            Method = QStringLiteral("PUT");
        return;
    }
    ConferirCertificado();
}

void TKvPSPBancoDoBrasil::AntesDoPedidoDeToken()
{
    // The token server asks for the same certificate: nothing leaves with half of it.
    ConferirCertificado();
}

void TKvPSPBancoDoBrasil::ConferirCertificado() const
{
    // Only version 2 in production needs the certificate; the other combinations pass without one.
    if (BBAPIVersao != apiVersao2 || Ambiente() != ambProducao)
        return;
    // A PFX is enough alone; otherwise certificate and key are both needed, each as content or as
    // a file. A certificate file without a key raises.
    const bool semPFX = PFX().isEmpty() && ArquivoPFX().isEmpty();
    const bool semCertificado = Certificado().isEmpty() && ArquivoCertificado().isEmpty();
    const bool semChave = ChavePrivada().isEmpty() && ArquivoChavePrivada().isEmpty();
    if (semPFX && (semCertificado || semChave))
        throw EKvPixHttpException(QStringLiteral("Certificado e/ou Chave Privada não informados"));
}

void TKvPSPBancoDoBrasil::QuandoReceberResposta(const QString& EndPoint, const QString& URL, const QString& Method,
                                                int& ResultCode, QByteArray& RespostaHttp)
{
    const bool cob = Recurso(EndPoint) == QLatin1String("/cob");
    // A charge search by date that fails with whatever code is reported as not implemented. The
    // "inicio" in the address tells it from other GETs on "/cob".
    if (cob && Method == QLatin1String("GET") && ResultCode != 200 && URL.toLower().contains(QLatin1String("inicio")))
        throw EKvPixException(QStringLiteral("Endpoint não implementado pelo PSP"));
    // Error answers leave here with code and body untouched.
    if (ResultCode != 200 && ResultCode != 201)
        return;
    // A creation answered 200 is reported as 201, which includes a version 1 POST sent as PUT.
    if (Method == QLatin1String("PUT") && EhRecurso(EndPoint, {"/cob", "/pix", "/cobv"}))
        ResultCode = 201;
    // Renames the bank's field in the raw text. Skipped when pixCopiaECola is already there, since
    // the object could then hold that key twice.
    if (!RespostaHttp.contains("pixCopiaECola") && RespostaHttp.contains("textoImagemQRcode"))
        RespostaHttp.replace("textoImagemQRcode", "pixCopiaECola");
    // The reverse of the PUT rule: a changed charge answered 201 is reported as 200.
    if (cob && Method == QLatin1String("PATCH"))
        ResultCode = 200;
}

void TKvPSPBancoDoBrasil::TratarRetornoComErro(int ResultCode, const QByteArray& RespostaHttp, TKvPIXProblema& Problema)
{
    // The shape is told from the raw bytes before parsing. With both names present "ocorrencia"
    // wins, and with neither the base handles the answer.
    const bool ocorrencia = RespostaHttp.contains("\"ocorrencia\"");
    const bool statusCode = !ocorrencia && RespostaHttp.contains("\"statusCode\"");
    if (!ocorrencia && !statusCode) {
        TKvPSPBanco::TratarRetornoComErro(ResultCode, RespostaHttp, Problema);
        return;
    }
    RegistrarLog(QStringLiteral("TratarRetornoComErro( ") + QString::number(ResultCode) + QStringLiteral(" )"), 3);
    // This path bypasses the base's handling, so a 401 has to drop the authentication here.
    if (ResultCode == 401)
        fpAutenticado = false;
    Problema.Clear();
    const auto j = LerJsonDeFora<nlohmann::ordered_json, EKvPixHttpException>(RespostaHttp, Origem);
    if (j.is_object()) {
        if (ocorrencia) {
            const auto erros = j.find("erros");
            // Only the first entry of "erros" is reported. An empty list leaves the title empty,
            // for the fallback at the end.
            if (erros != j.end() && erros->is_array() && !erros->empty() && erros->front().is_object()) {
                const auto& e = erros->front();
                Problema.title = TextoJ(e, "ocorrencia");
                Problema.status = Inteiro(e, "codigo");
                Problema.detail = TextoJ(e, "mensagem");
            }
        } else {
            Problema.title = TextoJ(j, "error");
            // A text that is no integer gives 0 here, not the -1 of Inteiro.
            Problema.status = TextoJ(j, "statusCode").toInt();
            Problema.detail = TextoJ(j, "message");
        }
    }
    // Covers a body that is no object, an empty "erros" and an entry without a title: the problem
    // is then filled from the HTTP result.
    if (Problema.title.isEmpty())
        PreencherProblemaComHttp(Problema);
}

QStringList TKvPSPBancoDoBrasil::SegredosProprios() const
{
    // Both keys travel in request addresses, which are logged, so they are listed as values to
    // keep out of the log.
    return {DeveloperApplicationKey, ChaveAplicacaoPortalTestesBB()};
}

void TKvPSPBancoDoBrasil::SimularPagamentoPIX(const QString& pixCopiaECola, int& Code, QString& Texto)
{
    // Code and key are checked before the request is prepared, so a refusal here sends nothing.
    if (pixCopiaECola.trimmed().isEmpty())
        throw EKvPixException(QStringLiteral("Parâmetros %1 inválido ou não informado").arg(QStringLiteral("pixCopiaECola")));
    const QString chave = ChaveAplicacaoPortalTestesBB();
    if (chave.isEmpty())
        throw EKvPSPException(QStringLiteral("Propriedade %1 não atribuida").arg(QString::fromLatin1(ChavePortal)));
    PrepararHTTP();
    nlohmann::ordered_json corpo{{"pix", pixCopiaECola.toStdString()}};
    DefinirCorpoJSON(QString::fromStdString(corpo.dump()));
    ConfigurarAutenticacao(QStringLiteral("POST"), QStringLiteral("/boletos-pix/pagar"));
    // The portal's test address whatever Ambiente() says.
    const QString url = EnderecoPSP({"BancoDoBrasil/PortalDesenvolvedor.Homologacao",
                                     "/testes-portal-desenvolvedor/v1/boletos-pix/pagar"});
    int codigo = 0;
    QByteArray resposta;
    // The key is joined only to the address sent; url stays without it, so the error text below
    // does not show it.
    TransmitirHttp(QStringLiteral("POST"), url + QStringLiteral("?gw-app-key=") + CodificarURLPIX(chave), codigo, resposta);
    if (codigo != 200)
        LevantarErroHttp(codigo, QStringLiteral("POST"), url);
    const auto o = ObjetoJsonDeFora<nlohmann::ordered_json, EKvPixHttpException>(resposta, Origem);
    // Code is -1 when "code" is missing or no integer, and Texto is empty when "texto" is missing.
    Code = Inteiro(o, "code");
    Texto = TextoJ(o, "texto");
}

} // namespace kalvo::pix
