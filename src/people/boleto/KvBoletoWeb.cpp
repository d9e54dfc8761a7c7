// Registration and write-off at the bank's API: the address table, the client certificate, the
// access token and the log of each exchange; what goes in each request is the bank's back end.

#include "base/Excecoes.h"
#include "base/JsonDeFora.h"
#include "base/IniFile.h"
#include "base/Programa.h"
#include "payments/pix/psp/KvPixHttp.h"
#include "payments/pix/psp/KvPixLogSeguro.h"
#include "people/boleto/KvBoleto.h"
#include "people/boleto/KvBoletoWebBancos.h"
#include "people/boleto/uRegrasBoleto.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace kalvo {

namespace {

// The table's "certificate could not be read" code of the exchange.
constexpr int CertificadoIlegivel = 12185;

// An unreadable file gives an empty text instead of an error, so the lack shows up later, when
// EnderecosDoBanco finds no address for the bank.
QString LerTexto(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString TextoDaTabelaDeEnderecos()
{
    const QString arquivo = PastaDoPrograma() + QStringLiteral("KvBoletoEnderecos.ini");
    // A table beside the program replaces the built-in one whole. The two are not merged, so a
    // bank left out of that file has no address even if the resource lists it.
    return QFile::exists(arquivo) ? LerTexto(arquivo) : LerTexto(QStringLiteral(":/KVBOLETOENDERECOS"));
}

// These spellings are the endings of the table's keys, as in "API.Producao", so changing one here
// means changing the table too.
QString NomeDoAmbiente(TKvTipoAmbienteWS a)
{
    switch (a) {
    case tawsProducao:
        return QStringLiteral("Producao");
    case tawsHomologacao:
        return QStringLiteral("Homologacao");
    case tawsSandBox:
        return QStringLiteral("SandBox");
    }
    return {};
}

struct TEnderecos {
    QString api;
    QString oauth;
};

// The section is the back end's Secao(), so "Inter" in homologation reads "API.Homologacao" and
// "OAuth.Homologacao" there. A missing API address throws; a missing OAuth one does not.
TEnderecos EnderecosDoBanco(const QString& secao, TKvTipoAmbienteWS ambiente)
{
    TIniFile ini;
    ini.SetStrings(TextoDaTabelaDeEnderecos().split(QLatin1Char('\n')));
    const QString amb = NomeDoAmbiente(ambiente);
    TEnderecos e;
    e.api = ini.ReadString(secao, QStringLiteral("API.") + amb).trimmed();
    e.oauth = ini.ReadString(secao, QStringLiteral("OAuth.") + amb).trimmed();
    // A bank that issues its token at the API's own address needs only the API key. The copy is
    // taken before the slashes are cut, and the loops below trim both.
    if (e.oauth.isEmpty())
        e.oauth = e.api;
    // The paths joined to these addresses begin with "/", so the trailing slashes go: an ending of
    // "//" is cut twice and the join has a single slash.
    while (e.api.endsWith(QLatin1Char('/')))
        e.api.chop(1);
    while (e.oauth.endsWith(QLatin1Char('/')))
        e.oauth.chop(1);
    if (e.api.isEmpty())
        throw Exception(
            QStringLiteral("O endereço da API do banco (%1, %2) não está na tabela de endereços.").arg(secao, amb));
    return e;
}

// Opening the file here turns a wrong path into a message that names it, before any request goes
// out. An empty file counts as unreadable; the contents and the password are not checked.
void ConferirArquivo(const QString& arquivo, const QString& oque)
{
    QFile f(arquivo);
    if (arquivo.isEmpty() || !f.open(QIODevice::ReadOnly) || f.size() == 0)
        throw Exception(QStringLiteral("%1 não pôde ser lido: %2").arg(oque, arquivo));
}

// Certificate, time limit and log path are fixed at construction, while each exchange refills
// headers and body. The session holds a reference to the boleto, which must outlive it, but its
// own copy of the secrets, so a secret learned later needs a new session.
class TSessao : public TKvSessaoBanco {
public:
    TSessao(const TKvBoleto& boleto, QStringList segredos) : boleto_(boleto), segredos_(std::move(segredos))
    {
        const TKvWebService& ws = boleto.Configuracoes.WebService;
        // The PFX wins: when it is set, the CRT and KEY are not looked at, the same order as the
        // file checks in Enviar. Both forms take their password from SenhaPFX.
        if (!ws.ArquivoPFX.trimmed().isEmpty()) {
            http_.PFXFile = ws.ArquivoPFX.trimmed();
            http_.KeyPassword = ws.SenhaPFX;
        } else if (!ws.ArquivoCRT.trimmed().isEmpty()) {
            http_.CertificateFile = ws.ArquivoCRT.trimmed();
            http_.PrivateKeyFile = ws.ArquivoKEY.trimmed();
            http_.KeyPassword = ws.SenhaPFX;
        }
        http_.Timeout = ws.TimeOut;
        http_.ArquivoCA = ws.ArquivoCA;
        // The log needs the level, the folder and the file name. If one is lacking, log_ stays
        // empty, which Registrar reads as logging turned off.
        if (ws.LogNivel >= logSimples && !ws.PathGravarRegistro.trimmed().isEmpty()
            && !ws.NomeArquivoLog.trimmed().isEmpty())
            log_ = QDir(ws.PathGravarRegistro.trimmed()).filePath(ws.NomeArquivoLog.trimmed());
    }

    QString base;
    QStringList autorizacao;

    TKvRespostaBanco Trocar(const TKvPedidoBanco& p) override { return TrocarEm(base + p.caminho, p); }

    // Takes the whole address because the token may be issued at another one than base. Trocar
    // ends here too, so both kinds of exchange are logged alike.
    TKvRespostaBanco TrocarEm(const QString& url, const TKvPedidoBanco& p)
    {
        http_.Clear();
        http_.Headers = autorizacao + p.cabecalhos;
        http_.Headers << QStringLiteral("Accept: application/json");
        http_.Document = p.corpo;
        http_.MimeType = p.tipo;
        QElapsedTimer relogio;
        relogio.start();
        TKvRespostaBanco r;
        r.completou = http_.HTTPMethod(p.metodo, url);
        // A status counts only when the exchange completed. Otherwise it is 0 and erro holds the
        // reason, which is how callers tell a failed connection from a refusal by the bank.
        r.status = r.completou ? http_.ResultCode : 0;
        r.corpo = http_.ResponseBody;
        r.erro = r.completou ? QString() : http_.LastError;
        Registrar(p.metodo, url, r, relogio.elapsed());
        // Enviar must single out the unreadable certificate from other failures, and the answer
        // itself is given only the error's text.
        ultimoCodigo_ = http_.LastErrorCode;
        return r;
    }

    int UltimoCodigoDeFalha() const { return ultimoCodigo_; }

private:
    // Method, address, status and time only: bodies and headers carry the secrets.
    void Registrar(const QString& metodo, const QString& url, const TKvRespostaBanco& r, qint64 ms)
    {
        if (log_.isEmpty())
            return;
        // A completed exchange ends in, say, "-> 200 (312 ms)"; a failed one in "-> 0", the error
        // text and the time.
        QString linha = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
                        + QLatin1Char(' ') + metodo + QLatin1Char(' ') + url + QStringLiteral(" -> ")
                        + (r.completou ? QString::number(r.status) : QStringLiteral("0 ") + r.erro)
                        + QStringLiteral(" (%1 ms)").arg(ms);
        // The masking runs on the finished line, so a secret that appears in the address or in the
        // error text is covered as well.
        linha = pix::MascararLinhaPIX(linha, segredos_);
        QDir().mkpath(QFileInfo(log_).absolutePath());
        QFile f(log_);
        if (f.open(QIODevice::Append | QIODevice::Text))
            f.write(linha.toUtf8() + '\n');
    }

    const TKvBoleto& boleto_;
    QStringList segredos_;
    pix::TKvPixHttp http_;
    QString log_;
    int ultimoCodigo_ = 0;
};

// Every title gets the same answer (the token's refusal, or the bank down).
void ResponderTodos(TKvBoleto& boleto, const TKvRespostaBanco& r)
{
    for (int i = 0; i < boleto.ListadeBoletos.Count(); ++i) {
        TKvRetornoWeb w;
        w.Header.Operacao = boleto.Configuracoes.WebService.Operacao;
        // Indice is the title's position in ListadeBoletos, which links an answer to its title.
        w.Header.Indice = i;
        w.Header.Data_Hora = QDateTime::currentDateTime();
        AplicarResposta(r, w);
        // A 2xx answer without a token would leave a success status on the title although nothing
        // was registered, so the status goes back to 0 and a message explains it.
        if (r.completou && r.status >= 200 && r.status <= 299) {
            w.HTTPResultCode = 0;
            w.MsgRetorno = QStringLiteral("O banco não devolveu o token de acesso.");
        }
        boleto.ListaRetornoWeb.push_back(std::move(w));
    }
}

// The write-off goes by the charge's id, or for some banks by the nosso número; without it
// nothing is asked (a "0" is the bank's number still to come).
bool TemIdDaBaixa(const TKvBoleto& b, const TKvTitulo& t)
{
    const bool porId = BaixaPeloIdDaCobranca(b.Banco.TipoCobranca(), b.Cedente.CedenteWS.IndicadorPix);
    QString id = (porId ? t.NossoNumeroCorrespondente : t.NossoNumero).trimmed();
    while (id.startsWith(QLatin1Char('/')))
        id.remove(0, 1);
    // "000" has three zeros in three characters and is turned down like "0", while "100" passes. A
    // lone "/" is already empty after the loop.
    return !id.isEmpty() && id.count(QLatin1Char('0')) != id.size();
}

} // namespace

// Problems of configuration throw, while a refusal or a failed connection is recorded per title,
// so one bad title does not stop the rest. The checks come before the count of titles, so a
// missing credential is reported even when the list is empty.
void TKvBoleto::Enviar()
{
    ListaRetornoWeb.clear();
    const std::unique_ptr<TKvBancoWeb> banco = BancoWebDe(Banco.TipoCobranca());
    if (!banco)
        throw Exception(QStringLiteral("Registro online não disponível para este banco: use a cobrança por remessa."));

    const TKvCedenteWS& cred = Cedente.CedenteWS;
    const TKvWebService& ws = Configuracoes.WebService;
    if (banco->ExigeClientID() && cred.ClientID.trimmed().isEmpty())
        throw Exception(QStringLiteral("Informe o Client ID da API do banco em Financeiro > Boleto > Configuração."));
    if (banco->ExigeSegredo() && cred.ClientSecret.trimmed().isEmpty())
        throw Exception(
            QStringLiteral("Informe o Client Secret da API do banco em Financeiro > Boleto > Configuração."));
    if (!ws.ArquivoPFX.trimmed().isEmpty())
        ConferirArquivo(ws.ArquivoPFX.trimmed(), QStringLiteral("O certificado (PFX) do cliente"));
    else if (!ws.ArquivoCRT.trimmed().isEmpty() || !ws.ArquivoKEY.trimmed().isEmpty()) {
        ConferirArquivo(ws.ArquivoCRT.trimmed(), QStringLiteral("O certificado do cliente"));
        ConferirArquivo(ws.ArquivoKEY.trimmed(), QStringLiteral("A chave privada do cliente"));
    }
    const TEnderecos end = EnderecosDoBanco(banco->Secao(), ws.Ambiente);
    if (ListadeBoletos.Count() == 0)
        return;

    // The token kept from an earlier send joins the secrets to mask, since it may still be the one
    // in use.
    QStringList segredos{cred.ClientSecret, QString::fromLatin1(ws.SenhaPFX)};
    if (!FToken.Token.isEmpty())
        segredos << QString::fromLatin1(FToken.Token);
    TSessao sessao(*this, segredos);
    sessao.base = end.api;

    QByteArray token;
    if (banco->UsaToken()) {
        // The kept token is tied to the bank, the OAuth address and the client. Changing the
        // environment to one with another address, for example, changes the key and forces a new
        // token.
        const QString chave =
            banco->Secao() + QLatin1Char('|') + end.oauth + QLatin1Char('|') + cred.ClientID.trimmed();
        if (FToken.Chave == chave && !FToken.Token.isEmpty() && QDateTime::currentDateTimeUtc() < FToken.Expira)
            token = FToken.Token;
        else {
            // Cleared before asking, so a failed request does not leave the old token behind.
            FToken = {};
            const TKvPedidoBanco pedido = banco->PedidoToken(*this);
            const TKvRespostaBanco r = sessao.TrocarEm(end.oauth + pedido.caminho, pedido);
            // A certificate that cannot be read would fail for each title in the same way, so it
            // stops the whole send instead of being answered title by title.
            if (!r.completou && sessao.UltimoCodigoDeFalha() == CertificadoIlegivel)
                throw Exception(r.erro);
            const nlohmann::json j = LerJsonDeFora<nlohmann::json>(r.corpo, QStringLiteral("do banco"));
            if (r.completou && r.status >= 200 && r.status <= 299 && j.is_object() && j.contains("access_token")
                && j["access_token"].is_string())
                token = QByteArray::fromStdString(j["access_token"].get<std::string>());
            if (token.isEmpty()) {
                ResponderTodos(*this, r);
                return;
            }
            // One hour is assumed when the bank gives no usable lifetime. With 3600 the token is
            // reused for 3590 seconds; with 5 the subtraction gives -5, raised to 0, and the next
            // send asks again.
            qint64 vida = 3600;
            if (j.contains("expires_in"))
                vida = InteiroJson(j["expires_in"]).value_or(vida);
            FToken.Chave = chave;
            FToken.Token = token;
            // A little before the bank's end, so a request never goes out on a dying token.
            FToken.Expira = QDateTime::currentDateTimeUtc().addSecs(qMax<qint64>(0, vida - 10));
        }
        segredos << QString::fromLatin1(token);
    }
    // A second session is needed because the first copied its secrets before the new token was
    // known; this one masks the token as well.
    TSessao envio(*this, segredos);
    envio.base = end.api;
    envio.autorizacao = banco->Autorizacao(*this, token);

    for (int i = 0; i < ListadeBoletos.Count(); ++i) {
        TKvRetornoWeb w;
        w.Header.Operacao = ws.Operacao;
        w.Header.Indice = i;
        w.Header.Data_Hora = QDateTime::currentDateTime();
        // The title still gets its entry in the list, so the answers stay aligned with the titles.
        if (ws.Operacao == tpBaixa && !TemIdDaBaixa(*this, ListadeBoletos[i]))
            w.MsgRetorno = QStringLiteral("O título não tem o id da cobrança no banco: a baixa não foi pedida.");
        else if (ws.Operacao == tpBaixa)
            banco->Baixar(envio, *this, ListadeBoletos[i], w);
        else
            banco->Registrar(envio, *this, ListadeBoletos[i], w);
        // The answers of earlier titles remain in the list when this throws, but the current one
        // is not added.
        if (w.HTTPResultCode == 0 && envio.UltimoCodigoDeFalha() == CertificadoIlegivel)
            throw Exception(w.MsgRetorno);
        ListaRetornoWeb.push_back(std::move(w));
    }
}

// The path stays empty here: a back end that needs one calls this method and then fills in
// caminho, which Enviar joins to the OAuth address.
TKvPedidoBanco TKvBancoWeb::PedidoToken(const TKvBoleto& boleto) const
{
    const TKvCedenteWS& c = boleto.Cedente.CedenteWS;
    // The values are percent-encoded because a "&" or "+" inside a secret would otherwise change
    // the form; "a&b" goes as "a%26b".
    QByteArray corpo = "grant_type=client_credentials&client_id=" + QUrl::toPercentEncoding(c.ClientID.trimmed());
    if (!c.ClientSecret.trimmed().isEmpty())
        corpo += "&client_secret=" + QUrl::toPercentEncoding(c.ClientSecret.trimmed());
    if (!c.Scope.trimmed().isEmpty())
        corpo += "&scope=" + QUrl::toPercentEncoding(c.Scope.trimmed());
    TKvPedidoBanco p;
    p.corpo = corpo;
    p.tipo = QStringLiteral("application/x-www-form-urlencoded");
    return p;
}

QStringList TKvBancoWeb::Autorizacao(const TKvBoleto&, const QByteArray& token) const
{
    return {QStringLiteral("Authorization: Bearer ") + QString::fromLatin1(token)};
}

QString TextoDoBanco(const QByteArray& corpo)
{
    const nlohmann::json j = LerJsonDeFora<nlohmann::json>(corpo, QStringLiteral("do banco"));
    // The first non-empty string wins, so the order matters: with both "error" and
    // "error_description" present, the description is returned. A body with none of them is shown
    // raw, cut to 300 characters.
    if (j.is_object())
        for (const char* m : {"message", "mensagem", "detail", "error_description", "title", "error"})
            if (j.contains(m) && j[m].is_string() && !j[m].get<std::string>().empty())
                return QString::fromStdString(j[m].get<std::string>()).trimmed();
    return QString::fromUtf8(corpo).trimmed().left(300);
}

namespace {

// Tries the names in order and passes over a member that is neither a string nor an integer. A
// numeric code such as 422 comes back as "422".
QString Membro(const nlohmann::json& o, std::initializer_list<const char*> nomes)
{
    for (const char* m : nomes)
        if (o.contains(m)) {
            const nlohmann::json& v = o[m];
            if (v.is_string())
                return QString::fromStdString(v.get<std::string>()).trimmed();
            // Tested before the signed case because the library counts unsigned numbers as
            // integers too, and a value above the qint64 range would not survive that conversion.
            if (v.is_number_unsigned())
                return QString::number(v.get<quint64>());
            if (v.is_number_integer())
                return QString::number(v.get<qint64>());
        }
    return {};
}

// The lists of faults the banks send with a refusal, each in its own words.
void LerRejeicoes(const QByteArray& corpo, std::vector<TKvRejeicao>& lista)
{
    const nlohmann::json j = LerJsonDeFora<nlohmann::json>(corpo, QStringLiteral("do banco"));
    if (!j.is_object())
        return;
    // A body may carry more than one of these lists, and the entries of each are appended in this
    // order.
    for (const char* nome : {"errors", "violacoes", "erros", "details"}) {
        if (!j.contains(nome) || !j[nome].is_array())
            continue;
        for (const nlohmann::json& e : j[nome]) {
            if (!e.is_object())
                continue;
            TKvRejeicao x;
            x.Campo = Membro(e, {"field", "propriedade", "campo", "path"});
            x.Codigo = Membro(e, {"code", "codigo"});
            x.Mensagem = Membro(e, {"message", "description", "razao", "mensagem", "detail"});
            x.Valor = Membro(e, {"value", "valor"});
            // An entry with neither message nor code tells the user nothing, so it is dropped even
            // if it names a field.
            if (!x.Mensagem.isEmpty() || !x.Codigo.isEmpty())
                lista.push_back(std::move(x));
        }
    }
}

} // namespace

// The return value tells a back end whether the body is worth reading for the charge's data.
// Status and raw body are stored in both cases; on success MsgRetorno is left untouched.
bool AplicarResposta(const TKvRespostaBanco& resposta, TKvRetornoWeb& r)
{
    r.HTTPResultCode = resposta.completou ? resposta.status : 0;
    r.JSON = QString::fromUtf8(resposta.corpo);
    if (!resposta.completou) {
        r.MsgRetorno = resposta.erro;
        return false;
    }
    // Any status outside 200 to 299 counts as a refusal, redirections included.
    if (resposta.status >= 200 && resposta.status <= 299)
        return true;
    r.CodRetorno = QString::number(resposta.status);
    r.MsgRetorno = TextoDoBanco(resposta.corpo);
    LerRejeicoes(resposta.corpo, r.ListaRejeicao);
    return false;
}

} // namespace kalvo
