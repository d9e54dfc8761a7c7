// Each bank's requests and where its answers keep the charge's id, barcode, line, PDF link and
// PIX code. Shaped after the banks' published APIs as far as they are known here.

#include "people/boleto/KvBoletoWebBancos.h"

#include "people/boleto/uRegrasBoleto.h"
#include "base/JsonDeFora.h"

#include <QUrl>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace kalvo {

namespace {

using json = nlohmann::json;

// Trims and converts to UTF-8, the encoding the JSON library requires when it writes strings out.
std::string S(const QString& t)
{
    return t.trimmed().toStdString();
}

// Documents and postal codes may be typed with punctuation, and the requests carry digits only:
// "12345-678" becomes "12345678".
QString Digitos(const QString& t)
{
    QString r;
    for (const QChar c : t)
        if (c.isDigit())
            r += c;
    return r;
}

// In reais with two places, as a JSON number (the scale is the decimal exponent: -2 is cents).
double Reais(Currency v)
{
    // Going through whole cents fixes the amount at two places before the division: 12345 cents
    // become 123.45.
    return double(v.ToScaled(-2)) / 100.0;
}

// An invalid date gives an empty string, which then goes out in the request as it is.
std::string Data(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

json Ler(const QByteArray& corpo)
{
    json j = LerJsonDeFora<json>(corpo, QStringLiteral("do banco"));
    // A discarded value becomes null, so Txt finds no object in it and returns empty texts instead
    // of the caller having to test the parse.
    return j.is_discarded() ? json() : j;
}

// A string or number member along a path of objects; empty otherwise.
QString Txt(const json& j, std::initializer_list<const char*> caminho)
{
    const json* no = &j;
    for (const char* m : caminho) {
        // The test comes before the access because indexing a constant JSON object by a key it
        // lacks is undefined in this library. An array in the middle of the path also ends the
        // search.
        if (!no->is_object() || !no->contains(m))
            return {};
        no = &(*no)[m];
    }
    if (no->is_string())
        return QString::fromStdString(no->get<std::string>()).trimmed();
    if (no->is_number_unsigned())
        return QString::number(no->get<quint64>());
    if (no->is_number_integer())
        return QString::number(no->get<qint64>());
    // Integers were handled above, so this catches fractions only, written with two places: 12.5
    // becomes "12.50".
    if (no->is_number())
        return QString::number(no->get<double>(), 'f', 2);
    return {};
}

TKvPedidoBanco Pedido(const QString& metodo, const QString& caminho, const json& corpo = json())
{
    TKvPedidoBanco p;
    p.metodo = metodo;
    p.caminho = caminho;
    // A null value stands for no body, as in the GET, DELETE and cancel requests that pass none.
    // An empty object would still be sent as "{}".
    if (!corpo.is_null())
        p.corpo = QByteArray::fromStdString(corpo.dump());
    return p;
}

// Encodes a value for a single path segment or query value: "a/b" becomes "a%2Fb" and cannot add a
// level to the path.
QString Seg(const QString& t)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(t.trimmed()));
}

// The lines of Mensagem come before those of Detalhamento and blank ones are dropped. Each back
// end then cuts the result to its own limit, so the details are the first to be lost.
QStringList Mensagens(const TKvTitulo& t)
{
    QStringList r;
    for (const QString& l : t.Mensagem + t.Detalhamento)
        if (!l.trimmed().isEmpty())
            r << l.trimmed();
    return r;
}

bool Juridica(const TKvSacado& s)
{
    // Fourteen digits make a company; any other length, an empty document included, is treated as
    // a person.
    return Digitos(s.CNPJCPF).size() == 14;
}

// The charge id of a write-off: the one the registration kept, else the nosso número.
QString IdDaBaixa(const TKvTitulo& t)
{
    const QString id = t.NossoNumeroCorrespondente.trimmed();
    return id.isEmpty() ? t.NossoNumero.trimmed() : id;
}

// The API version in the configuration changes only the registration: its path, the PIX block and
// which id is kept. The token and the cancellation use the v1 paths in both cases.
class TC6 : public TKvBancoWeb {
public:
    QString Secao() const override { return QStringLiteral("C6"); }
    TKvPedidoBanco PedidoToken(const TKvBoleto& b) const override
    {
        TKvPedidoBanco p = TKvBancoWeb::PedidoToken(b);
        p.caminho = QStringLiteral("/v1/auth/");
        return p;
    }
    void Registrar(TKvSessaoBanco& s, const TKvBoleto& b, const TKvTitulo& t, TKvRetornoWeb& r) const override
    {
        const bool v2 = ApiVersao2(b.Configuracoes.WebService.VersaoDF);
        const TKvSacado& p = t.Sacado;
        // The nested braces become JSON objects because each inner pair starts with a string; the
        // list of instructions is marked as an array since an empty brace would not be one.
        json corpo = {
            {"external_reference_id", S(t.SeuNumero.isEmpty() ? t.NumeroDocumento : t.SeuNumero)},
            {"amount", Reais(t.ValorDocumento)},
            {"due_date", Data(t.Vencimento)},
            {"instructions", json::array()},
            {"billing_scheme", S(t.Carteira)},
            {"payer",
             {{"name", S(p.NomeSacado)},
              {"tax_id", S(Digitos(p.CNPJCPF))},
              {"email", S(p.Email)},
              {"address",
               {{"street", S(p.Logradouro)},
                {"number", S(p.Numero)},
                {"complement", S(p.Complemento)},
                {"city", S(p.Cidade)},
                {"state", S(p.UF)},
                {"zip_code", S(Digitos(p.CEP))}}}}},
        };
        // At most four lines go out; with six messages the last two are left off.
        for (const QString& m : Mensagens(t).mid(0, 4))
            corpo["instructions"].push_back(S(m));
        // An empty or "0" number means there is none to send yet, so the field is left out and the
        // answer's "our_number" supplies it.
        const QString nn = t.NossoNumero.trimmed();
        if (!nn.isEmpty() && nn != QLatin1String("0"))
            corpo["our_number"] = S(nn);
        // The PIX block depends on both conditions: with version 1 the indicator has no effect on
        // the request.
        if (v2 && b.Cedente.CedenteWS.IndicadorPix)
            corpo["payment_method"] = {{"pix", {{"key", S(b.Cedente.PIX.Chave)}}}};
        const TKvRespostaBanco resposta = s.Trocar(Pedido(
            QStringLiteral("POST"), v2 ? QStringLiteral("/v2/bank_slips/") : QStringLiteral("/v1/bank_slips/"), corpo));
        if (!AplicarResposta(resposta, r))
            return;
        const json j = Ler(resposta.corpo);
        r.IDBoleto.IDBoleto = Txt(j, {"id"});
        r.IDBoleto.CodBarras = Txt(j, {"bar_code"});
        r.IDBoleto.LinhaDig = Txt(j, {"digitable_line"});
        r.IDBoleto.NossoNum = Txt(j, {"our_number"});
        // IdDaBaixa looks at this field first, so what is stored here decides what a write-off
        // puts in its path: the reference sent by the program in version 2, the bank's own id in
        // version 1.
        r.TituloRet.NossoNumeroCorrespondente = v2 ? Txt(j, {"external_reference_id"}) : Txt(j, {"id"});
        // Without a PIX block in the answer the path breaks off and the code stays empty, with no
        // need for a test here.
        r.TituloRet.EMV = Txt(j, {"payment_method", "pix", "qr_code"});
        r.TituloRet.CodBarras = r.IDBoleto.CodBarras;
        r.TituloRet.LinhaDig = r.IDBoleto.LinhaDig;
        r.TituloRet.NossoNumero = r.IDBoleto.NossoNum;
    }
    void Baixar(TKvSessaoBanco& s, const TKvBoleto&, const TKvTitulo& t, TKvRetornoWeb& r) const override
    {
        // The result of AplicarResposta is not needed, because a cancellation has no charge data
        // to read; status and message are already in r.
        AplicarResposta(
            s.Trocar(Pedido(QStringLiteral("PUT"), QStringLiteral("/v1/bank_slips/%1/cancel").arg(Seg(IdDaBaixa(t))))),
            r);
    }
};

class TInter : public TKvBancoWeb {
public:
    QString Secao() const override { return QStringLiteral("Inter"); }
    TKvPedidoBanco PedidoToken(const TKvBoleto& b) const override
    {
        TKvPedidoBanco p = TKvBancoWeb::PedidoToken(b);
        p.caminho = QStringLiteral("/oauth/v2/token");
        return p;
    }
    QStringList Autorizacao(const TKvBoleto& b, const QByteArray& token) const override
    {
        QStringList h = TKvBancoWeb::Autorizacao(b, token);
        // Account and digit are joined without a separator: "12345" and "6" give "123456". With
        // both empty the header is left out.
        const QString conta = b.Cedente.Conta.trimmed() + b.Cedente.ContaDigito.trimmed();
        if (!conta.isEmpty())
            h << QStringLiteral("x-conta-corrente: ") + conta;
        return h;
    }
    // The registration answers with the request's id; the boleto comes from the charge.
    void Registrar(TKvSessaoBanco& s, const TKvBoleto&, const TKvTitulo& t, TKvRetornoWeb& r) const override
    {
        const TKvSacado& p = t.Sacado;
        // Only the fallback NumeroDocumento is cut to 15 characters. "numDiasAgenda" is the
        // distance from the due date to the payment limit: due on the 10th with a limit on the
        // 25th gives 15, while a limit before the due date or an invalid date gives 0.
        json corpo = {
            {"seuNumero", S(t.SeuNumero.isEmpty() ? t.NumeroDocumento.left(15) : t.SeuNumero)},
            {"valorNominal", Reais(t.ValorDocumento)},
            {"dataVencimento", Data(t.Vencimento)},
            {"numDiasAgenda", t.DataLimitePagto.isValid() && t.Vencimento.isValid()
                                  ? qMax<qint64>(0, t.Vencimento.daysTo(t.DataLimitePagto))
                                  : 0},
            {"pagador",
             {{"cpfCnpj", S(Digitos(p.CNPJCPF))},
              {"tipoPessoa", Juridica(p) ? "JURIDICA" : "FISICA"},
              {"nome", S(p.NomeSacado)},
              {"endereco", S(p.Logradouro)},
              {"numero", S(p.Numero)},
              {"bairro", S(p.Bairro)},
              {"cidade", S(p.Cidade)},
              {"uf", S(p.UF)},
              {"cep", S(Digitos(p.CEP))},
              {"email", S(p.Email)}}},
        };
        const QStringList m = Mensagens(t);
        if (!m.isEmpty()) {
            json linhas = json::object();
            // The messages become numbered members, "linha1" to "linha5", each cut to 78
            // characters; further messages are left off.
            for (int i = 0; i < qMin(5, int(m.size())); ++i)
                linhas["linha" + std::to_string(i + 1)] = S(m[i].left(78));
            corpo["mensagem"] = linhas;
        }
        const TKvRespostaBanco resposta =
            s.Trocar(Pedido(QStringLiteral("POST"), QStringLiteral("/cobranca/v3/cobrancas"), corpo));
        if (!AplicarResposta(resposta, r))
            return;
        const QString id = Txt(Ler(resposta.corpo), {"codigoSolicitacao"});
        // The id is stored before the charge is queried, so that it is in the answer even if the
        // query fails and a write-off by id remains possible.
        r.IDBoleto.IDBoleto = id;
        r.TituloRet.NossoNumeroCorrespondente = id;
        // Without the id there is nothing to query. The title keeps the success status of the
        // registration, but no barcode or line.
        if (id.isEmpty())
            return;
        const TKvRespostaBanco cobranca =
            s.Trocar(Pedido(QStringLiteral("GET"), QStringLiteral("/cobranca/v3/cobrancas/") + Seg(id)));
        // The query is applied to a separate answer because its failure would overwrite the
        // registration's success status in r; only its message and, on success, its body are taken
        // over.
        TKvRetornoWeb lida;
        if (!AplicarResposta(cobranca, lida)) {
            // The charge exists at the bank: the title stays registered, without its barcode.
            r.MsgRetorno = QStringLiteral("A cobrança foi registrada, mas a consulta dela falhou: ") + lida.MsgRetorno;
            return;
        }
        // The charge's body replaces the registration's, which held the request's id but not the
        // boleto's data.
        r.JSON = lida.JSON;
        const json j = Ler(cobranca.corpo);
        r.IDBoleto.CodBarras = Txt(j, {"boleto", "codigoBarras"});
        r.IDBoleto.LinhaDig = Txt(j, {"boleto", "linhaDigitavel"});
        r.IDBoleto.NossoNum = Txt(j, {"boleto", "nossoNumero"});
        r.TituloRet.CodBarras = r.IDBoleto.CodBarras;
        r.TituloRet.LinhaDig = r.IDBoleto.LinhaDig;
        r.TituloRet.NossoNumero = r.IDBoleto.NossoNum;
        r.TituloRet.SeuNumero = Txt(j, {"cobranca", "seuNumero"});
        r.TituloRet.EMV = Txt(j, {"pix", "pixCopiaECola"});
    }
    // With PIX the charge is written off by its id; without, the boleto by its nosso número.
    void Baixar(TKvSessaoBanco& s, const TKvBoleto& b, const TKvTitulo& t, TKvRetornoWeb& r) const override
    {
        const json corpo = {{"motivoCancelamento", "APEDIDODOCLIENTE"}};
        // The two cases use different versions of the API, so the path and the kind of number
        // change together; sending one kind of number to the other path would ask for the wrong
        // thing.
        const QString caminho = b.Cedente.CedenteWS.IndicadorPix
                                    ? QStringLiteral("/cobranca/v3/cobrancas/%1/cancelar").arg(Seg(IdDaBaixa(t)))
                                    : QStringLiteral("/cobranca/v2/boletos/%1/cancelar").arg(Seg(t.NossoNumero));
        AplicarResposta(s.Trocar(Pedido(QStringLiteral("POST"), caminho, corpo)), r);
    }
};

class TBTG : public TKvBancoWeb {
public:
    QString Secao() const override { return QStringLiteral("BTG"); }
    // Builds the request without the base method, since the credentials go in the header and not
    // in the body.
    TKvPedidoBanco PedidoToken(const TKvBoleto& b) const override
    {
        const TKvCedenteWS& c = b.Cedente.CedenteWS;
        TKvPedidoBanco p;
        p.caminho = QStringLiteral("/oauth2/token");
        p.tipo = QStringLiteral("application/x-www-form-urlencoded");
        p.corpo = "grant_type=client_credentials";
        if (!c.Scope.trimmed().isEmpty())
            p.corpo += "&scope=" + QUrl::toPercentEncoding(c.Scope.trimmed());
        // Basic authentication joins id and secret with a colon and encodes them in Base64: "id"
        // and "secret" give "aWQ6c2VjcmV0".
        p.cabecalhos
            << QStringLiteral("Authorization: Basic ")
                   + QString::fromLatin1(
                       (c.ClientID.trimmed() + QLatin1Char(':') + c.ClientSecret.trimmed()).toUtf8().toBase64());
        return p;
    }
    QStringList Autorizacao(const TKvBoleto& b, const QByteArray& token) const override
    {
        QStringList h = TKvBancoWeb::Autorizacao(b, token);
        const QString chave = b.Cedente.CedenteWS.KeyUser.trimmed();
        // KeyUser, when filled in, names the company; otherwise the digits of the beneficiary's
        // document do.
        const QString empresa = chave.isEmpty() ? Digitos(b.Cedente.CNPJCPF) : chave;
        h << QStringLiteral("x-company-id: ") + empresa;
        return h;
    }
    void Registrar(TKvSessaoBanco& s, const TKvBoleto& b, const TKvTitulo& t, TKvRetornoWeb& r) const override
    {
        const TKvSacado& p = t.Sacado;
        // The messages travel as a single description, joined by spaces and cut to 200 characters,
        // so line breaks between them are lost.
        const json corpo = {
            {"amount", Reais(t.ValorDocumento)},
            {"dueDate", Data(t.Vencimento)},
            {"externalId", S(t.NumeroDocumento)},
            {"accountNumber", S(b.Cedente.Conta + b.Cedente.ContaDigito)},
            {"payer",
             {{"name", S(p.NomeSacado)},
              {"taxId", S(Digitos(p.CNPJCPF))},
              {"email", S(p.Email)},
              {"address",
               {{"street", S(p.Logradouro)},
                {"number", S(p.Numero)},
                {"neighborhood", S(p.Bairro)},
                {"city", S(p.Cidade)},
                {"state", S(p.UF)},
                {"zipCode", S(Digitos(p.CEP))}}}}},
            {"instructions", {{"description", S(Mensagens(t).join(QLatin1Char(' ')).left(200))}}},
        };
        const TKvRespostaBanco resposta =
            s.Trocar(Pedido(QStringLiteral("POST"), QStringLiteral("/v1/bank-slips"), corpo));
        if (!AplicarResposta(resposta, r))
            return;
        json j = Ler(resposta.corpo);
        // The answer may be a list, of which the first item is used, matching the single title
        // sent. An empty list becomes null and the fields below stay empty.
        if (j.is_array())
            j = j.empty() ? json() : j.front();
        r.IDBoleto.CodBarras = Txt(j, {"barCode"});
        r.IDBoleto.LinhaDig = Txt(j, {"digitableLine"});
        r.IDBoleto.NossoNum = Txt(j, {"ourNumber"});
        // The bank's slip id is returned in SeuNumero, unlike the other back ends, which put the
        // charge's id in NossoNumeroCorrespondente.
        r.TituloRet.SeuNumero = Txt(j, {"bankSlipId"});
        r.TituloRet.CodBarras = r.IDBoleto.CodBarras;
        r.TituloRet.LinhaDig = r.IDBoleto.LinhaDig;
        r.TituloRet.NossoNumero = r.IDBoleto.NossoNum;
    }
    // The kept id carries the path's "/" in front.
    void Baixar(TKvSessaoBanco& s, const TKvBoleto&, const TKvTitulo& t, TKvRetornoWeb& r) const override
    {
        QString id = IdDaBaixa(t);
        // The slashes must go before the encoding: Seg would turn a leading one into "%2F" and
        // make it part of the id.
        while (id.startsWith(QLatin1Char('/')))
            id.remove(0, 1);
        AplicarResposta(
            s.Trocar(Pedido(QStringLiteral("POST"), QStringLiteral("/v1/bank-slips/%1/cancel").arg(Seg(id)))), r);
    }
};

class TCora : public TKvBancoWeb {
public:
    QString Secao() const override { return QStringLiteral("Cora"); }
    // The client is known by its certificate: no secret.
    bool ExigeSegredo() const override { return false; }
    // With no secret configured, the base method leaves "client_secret" out of the form, so the
    // body carries only the grant, the client id and a scope if there is one.
    TKvPedidoBanco PedidoToken(const TKvBoleto& b) const override
    {
        TKvPedidoBanco p = TKvBancoWeb::PedidoToken(b);
        p.caminho = QStringLiteral("/token");
        return p;
    }
    void Registrar(TKvSessaoBanco& s, const TKvBoleto& b, const TKvTitulo& t, TKvRetornoWeb& r) const override
    {
        const TKvSacado& p = t.Sacado;
        // The boleto is requested in both cases, and PIX is added to it rather than replacing it.
        json formas = json::array({"BANK_SLIP"});
        if (b.Cedente.CedenteWS.IndicadorPix)
            formas.push_back("PIX");
        json termos = {{"due_date", Data(t.Vencimento)}};
        // Fine and interest are left out when they do not apply, instead of being sent as zero.
        if (t.PercentualMulta > 0)
            termos["fine"] = {{"rate", t.PercentualMulta}};
        // The amount is used as a rate only when the title's interest is a monthly percentage, so
        // an exempt title sends none even if a value is filled in.
        if (t.CodigoMora == cjTaxaMensal && t.ValorMoraJuros.Raw() > 0)
            termos["interest"] = {{"rate", t.ValorMoraJuros.ToDouble()}};
        // The amount here is an integer in cents, so 150.00 goes as 15000, where the other back
        // ends send reais through Reais. The service is named by the first message or, without
        // messages, by the document number.
        const json corpo = {
            {"code", S(t.SeuNumero.isEmpty() ? t.NumeroDocumento : t.SeuNumero)},
            {"customer",
             {{"name", S(p.NomeSacado)},
              {"email", S(p.Email)},
              {"document", {{"identity", S(Digitos(p.CNPJCPF))}, {"type", Juridica(p) ? "CNPJ" : "CPF"}}},
              {"address",
               {{"street", S(p.Logradouro)},
                {"number", S(p.Numero)},
                {"district", S(p.Bairro)},
                {"city", S(p.Cidade)},
                {"state", S(p.UF)},
                {"complement", S(p.Complemento)},
                {"zip_code", S(Digitos(p.CEP))}}}}},
            {"services",
             json::array({{{"name", S(Mensagens(t).value(0, QStringLiteral("Documento ") + t.NumeroDocumento))},
                           {"amount", t.ValorDocumento.ToScaled(-2)}}})}, // in cents
            {"payment_terms", termos},
            {"payment_forms", formas},
        };
        TKvPedidoBanco pedido = Pedido(QStringLiteral("POST"), QStringLiteral("/v2/invoices/"), corpo);
        // The key is created anew on each call, so it identifies this one request and not the
        // title.
        pedido.cabecalhos << QStringLiteral("Idempotency-Key: ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const TKvRespostaBanco resposta = s.Trocar(pedido);
        if (!AplicarResposta(resposta, r))
            return;
        const json j = Ler(resposta.corpo);
        r.IDBoleto.IDBoleto = Txt(j, {"id"});
        r.IDBoleto.CodBarras = Txt(j, {"payment_options", "bank_slip", "barcode"});
        r.IDBoleto.LinhaDig = Txt(j, {"payment_options", "bank_slip", "digitable"});
        r.IDBoleto.NossoNum = Txt(j, {"payment_options", "bank_slip", "our_number"});
        r.IDBoleto.URLPDF = Txt(j, {"payment_options", "bank_slip", "url"});
        r.TituloRet.NossoNumeroCorrespondente = r.IDBoleto.IDBoleto;
        r.TituloRet.NossoNumero = r.IDBoleto.NossoNum;
        // The PIX code sits at the top of the answer, outside "payment_options", and stays empty
        // when PIX was not requested.
        r.TituloRet.EMV = Txt(j, {"pix", "emv"});
    }
    void Baixar(TKvSessaoBanco& s, const TKvBoleto&, const TKvTitulo& t, TKvRetornoWeb& r) const override
    {
        AplicarResposta(s.Trocar(Pedido(QStringLiteral("DELETE"), QStringLiteral("/v2/invoices/") + Seg(IdDaBaixa(t)))),
                        r);
    }
};

// The API takes its key in a header; the key is the configuration's client secret.
class TAsaas : public TKvBancoWeb {
public:
    QString Secao() const override { return QStringLiteral("Asaas"); }
    // Enviar then skips the whole token exchange and its cache, and calls Autorizacao with an
    // empty token.
    bool UsaToken() const override { return false; }
    bool ExigeClientID() const override { return false; }
    QStringList Autorizacao(const TKvBoleto& b, const QByteArray&) const override
    {
        return {QStringLiteral("access_token: ") + b.Cedente.CedenteWS.ClientSecret.trimmed()};
    }
    void Registrar(TKvSessaoBanco& s, const TKvBoleto&, const TKvTitulo& t, TKvRetornoWeb& r) const override
    {
        const TKvSacado& p = t.Sacado;
        // Prepared before the search but sent only if no customer is found; an existing customer's
        // data is not updated from the title.
        const json cliente = {
            {"name", S(p.NomeSacado)},         {"cpfCnpj", S(Digitos(p.CNPJCPF))}, {"email", S(p.Email)},
            {"postalCode", S(Digitos(p.CEP))}, {"address", S(p.Logradouro)},       {"addressNumber", S(p.Numero)},
            {"province", S(p.Bairro)},
        };
        // The payer once per document: an existing customer is reused.
        const TKvRespostaBanco busca =
            s.Trocar(Pedido(QStringLiteral("GET"), QStringLiteral("/v3/customers?cpfCnpj=") + Seg(Digitos(p.CNPJCPF))));
        // A failed search ends the registration, and its status and message become the title's
        // answer. On success the later exchanges overwrite them.
        if (!AplicarResposta(busca, r))
            return;
        const json achados = Ler(busca.corpo);
        QString idCliente;
        // The array must be tested for being empty first, because front() on an empty one is
        // undefined. When several customers share the document, the first is taken.
        if (achados.is_object() && achados.contains("data") && achados["data"].is_array() && !achados["data"].empty())
            idCliente = Txt(achados["data"].front(), {"id"});
        if (idCliente.isEmpty()) {
            const TKvRespostaBanco rc =
                s.Trocar(Pedido(QStringLiteral("POST"), QStringLiteral("/v3/customers"), cliente));
            if (!AplicarResposta(rc, r))
                return;
            // The charge refers to its payer by this id alone, which is why the customer has to
            // exist before the payment is created.
            idCliente = Txt(Ler(rc.corpo), {"id"});
        }
        // The value goes in reais, and the joined messages are cut to 500 characters.
        json corpo = {
            {"customer", S(idCliente)},
            {"billingType", "BOLETO"},
            {"value", Reais(t.ValorDocumento)},
            {"dueDate", Data(t.Vencimento)},
            {"description", S(Mensagens(t).join(QLatin1Char(' ')).left(500))},
            {"externalReference", S(t.SeuNumero.isEmpty() ? t.NumeroDocumento : t.SeuNumero)},
        };
        if (t.PercentualMulta > 0)
            corpo["fine"] = {{"value", t.PercentualMulta}};
        // The same two conditions as in TCora: a monthly rate and a value above zero, otherwise no
        // interest is sent.
        if (t.CodigoMora == cjTaxaMensal && t.ValorMoraJuros.Raw() > 0)
            corpo["interest"] = {{"value", t.ValorMoraJuros.ToDouble()}};
        const TKvRespostaBanco resposta =
            s.Trocar(Pedido(QStringLiteral("POST"), QStringLiteral("/v3/payments"), corpo));
        if (!AplicarResposta(resposta, r))
            return;
        const json j = Ler(resposta.corpo);
        // Only the id, the bank's number and the PDF link are read from this answer; barcode, line
        // and PIX code are not filled in here.
        r.IDBoleto.IDBoleto = Txt(j, {"id"});
        r.IDBoleto.NossoNum = Txt(j, {"nossoNumero"});
        r.IDBoleto.URLPDF = Txt(j, {"bankSlipUrl"});
        r.TituloRet.NossoNumeroCorrespondente = r.IDBoleto.IDBoleto;
        r.TituloRet.NossoNumero = r.IDBoleto.NossoNum;
    }
    void Baixar(TKvSessaoBanco& s, const TKvBoleto&, const TKvTitulo& t, TKvRetornoWeb& r) const override
    {
        AplicarResposta(s.Trocar(Pedido(QStringLiteral("DELETE"), QStringLiteral("/v3/payments/") + Seg(IdDaBaixa(t)))),
                        r);
    }
};

} // namespace

// Returns a new object owned by the caller. The back ends keep no data of their own, so one can
// serve a whole list of titles. A new bank needs its class, a case here and a section in the
// address table with the name its Secao() returns.
std::unique_ptr<TKvBancoWeb> BancoWebDe(TKvTipoCobranca tipo)
{
    switch (tipo) {
    case cobBancoC6:
        return std::make_unique<TC6>();
    case cobBancoInter:
        return std::make_unique<TInter>();
    case cobBTGPactual:
        return std::make_unique<TBTG>();
    case cobBancoCora:
        return std::make_unique<TCora>();
    case cobBancoAsaas:
        return std::make_unique<TAsaas>();
    default:
        // Null means the bank has no online registration, and Enviar turns it into the message
        // that points to the remittance file.
        return nullptr;
    }
}

} // namespace kalvo
