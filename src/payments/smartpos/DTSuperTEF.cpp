/*
 * Client of the SuperTEF web service for customers, POS terminals and payments. The operations
 * come in pairs: the method ending in JSON builds the path and body and returns the reply object
 * as received, and its typed partner calls it and copies the fields into a struct. The requests
 * all pass through Executar, which reads the address, token, CA file and time limit from the
 * object, so these must be set before a call. An exchange that does not complete raises; a reply
 * that is not a JSON object becomes nullopt, which the typed methods turn into a default record or
 * list.
 */
#include "payments/smartpos/DTSuperTEF.h"

#include "base/Excecoes.h"
#include "base/NiveisJson.h"
#include "dfe/transport/KvHttpTroca.h"

#include <QLocale>
#include <QRegularExpression>

namespace kalvo::smartpos {

namespace {

QString Caminho(const char* base, int id)
{
    return QString::fromLatin1(base) + QString::number(id);
}

// Shared by creation and update. Every field is sent each time, so an update must carry the
// customer's full data: a field left empty goes out as an empty string, not as "unchanged".
Json CorpoCliente(const TDadosCliente& c)
{
    Json j = Json::object();
    j["ativo"] = c.Ativo;
    j["cnpj_cpf"] = c.CNPJ_CPF.toStdString();
    j["nome_empresa"] = c.NomeEmpresa.toStdString();
    j["contato"] = c.Contato.toStdString();
    j["limite_pos"] = c.LimitePOS;
    j["sitef_empresa"] = c.SitefEmpresa.toStdString();
    j["sitef_cnpj_cpf"] = c.SitefCNPJ_CPF.toStdString();
    j["sitef_banco"] = c.SitefBanco.toStdString();
    return j;
}

Json CorpoPOS(const QString& clienteChave, const QString& nome)
{
    Json j = Json::object();
    j["cliente_chave"] = clienteChave.toStdString();
    // Fixed for both uses of this body, so an update of a terminal sends status 1 as well.
    j["status"] = 1;
    j["nome"] = nome.toStdString();
    return j;
}

// Reads the page counters and then the items, each through lerItem. No reply gives a default list,
// and a reply whose "data" is missing or not an array gives the counters with no items.
template <typename T, typename F>
TListaPaginada<T> LerLista(const std::optional<Json>& o, F lerItem)
{
    TListaPaginada<T> l;
    if (!o)
        return l;
    l.Total = TDTSuperTEF::LerInteiro(*o, "total");
    l.PerPage = TDTSuperTEF::LerInteiro(*o, "per_page");
    l.CurrentPage = TDTSuperTEF::LerInteiro(*o, "current_page");
    l.LastPage = TDTSuperTEF::LerInteiro(*o, "last_page");
    l.ToPage = TDTSuperTEF::LerInteiro(*o, "to");
    const auto it = o->find("data");
    if (it != o->end() && it->is_array())
        for (const Json& e : *it) {
            // One bad item raises and drops the whole list, so a caller does not take a partial
            // page for a complete one.
            if (!e.is_object())
                throw Exception(QStringLiteral("Item da lista do SuperTEF não é um objeto."));
            l.Data.append(lerItem(e));
        }
    return l;
}

// Stands in for a missing reply: the Ler functions find no key in it and give empty texts, zeros
// and false. A caller can therefore recognise a missing answer by an Id of 0.
const Json& Vazio()
{
    static const Json v = Json::object();
    return v;
}

} // namespace

std::optional<Json> ObjetoJSON(const QByteArray& corpo)
{
    Json j;
    try {
        // The last argument turns syntax errors into a discarded value instead of an exception.
        // The callback that limits the nesting still leaves by an exception of its own, which is
        // why the catch is needed.
        j = Json::parse(corpo.constData(), corpo.constData() + corpo.size(), LimitarNiveisJSON<Json>, false);
    } catch (const EJsonFundoDemais&) {
        return std::nullopt;
    }
    // An empty body, broken JSON and a valid array or bare number all end here, so callers can use
    // find on the result without testing its type.
    if (j.is_discarded() || !j.is_object())
        return std::nullopt;
    return j;
}

// Brings any JSON value to text, so the readers below accept a field sent either as a number or as
// a string. Null becomes empty, the same as a missing key; an object or array becomes its compact
// JSON.
QString TDTSuperTEF::TextoDoValor(const Json& v)
{
    if (v.is_null())
        return {};
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

QString TDTSuperTEF::LerTexto(const Json& o, const char* chave)
{
    const auto it = o.find(chave);
    return it == o.end() ? QString() : TextoDoValor(*it);
}

int TDTSuperTEF::LerInteiro(const Json& o, const char* chave)
{
    bool ok = false;
    // Goes through text, so 5 and "5" both give 5. "5.0", true, an empty text and a number beyond
    // the range of int all give 0, so 0 cannot be told from a missing field.
    const int v = LerTexto(o, chave).trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

bool TDTSuperTEF::LerLogico(const Json& o, const char* chave)
{
    const auto it = o.find(chave);
    if (it == o.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    // A value that is not a boolean counts as true only when its text is "true" in any letter
    // case; the number 1 gives false.
    return TextoDoValor(*it).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

// Plain decimals are converted digit by digit as text, so that money does not pass through binary
// rounding on the way into Currency. Anything else that reads as a number goes through double, and
// the rest gives zero.
Currency TDTSuperTEF::LerReal(const Json& o, const char* chave)
{
    const QString t = LerTexto(o, chave).trimmed();
    // Built once and kept. It accepts "10.1" and "-3" but not "1e3", which falls to the double
    // conversion below and gives 1000.
    static const QRegularExpression simples(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    if (simples.match(t).hasMatch())
        if (const auto c = Currency::TryFromString(QString(t).replace(u'.', u',')))
            return *c;
    bool ok = false;
    // The C locale keeps the point as decimal mark whatever the machine's regional settings are.
    const double d = QLocale::c().toDouble(t, &ok);
    return ok ? Currency::FromDouble(d) : Currency();
}

// Percent-encodes the UTF-8 bytes, not the characters: "ã" is two bytes and becomes "%C3%A3", and
// a space becomes "%20", not "+". Letters, digits and the four marks tested below pass unchanged.
QString TDTSuperTEF::CodificarURL(const QString& texto)
{
    static const char hex[] = "0123456789ABCDEF";
    QString r;
    for (const char ch : texto.toUtf8()) {
        // Plain char may be signed; without the cast a byte above 127 would be negative and index
        // outside hex.
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.'
            || b == '_' || b == '~') {
            r += QChar(b);
        } else {
            r += u'%';
            r += QChar(hex[b >> 4]);
            r += QChar(hex[b & 15]);
        }
    }
    return r;
}

// Each part ends in "&" and the last one is cut off at the end. With nothing but Page 2 set, the
// result is "pagamentos?pos_id=&page=2".
QString TDTSuperTEF::CaminhoListarPagamentos(const TFiltroPagamentos& f)
{
    QString q;
    if (!f.ClienteChave.isEmpty())
        q += QStringLiteral("cliente_chave=") + CodificarURL(f.ClienteChave) + u'&';
    // pos_id and page are sent even when 0, with an empty value, while the other filters are left
    // out when not set.
    q += QStringLiteral("pos_id=") + (f.POSId ? QString::number(f.POSId) : QString()) + u'&';
    if (!f.OrderID.isEmpty())
        q += QStringLiteral("order_id=") + CodificarURL(f.OrderID) + u'&';
    q += QStringLiteral("page=") + (f.Page ? QString::number(f.Page) : QString()) + u'&';
    if (f.DataInicial.isValid())
        q += QStringLiteral("data_inicial=") + f.DataInicial.toString(QStringLiteral("yyyy-MM-dd")) + u'&';
    if (f.DataFinal.isValid())
        q += QStringLiteral("data_final=") + f.DataFinal.toString(QStringLiteral("yyyy-MM-dd")) + u'&';
    // There is always an "&" to cut, because pos_id and page are added unconditionally.
    q.chop(1);
    return QStringLiteral("pagamentos?") + q;
}

// Sends one request and waits for its reply. caminho must come without a leading slash and with
// its query values already encoded; corpo may be null and is read only during the call.
std::optional<Json> TDTSuperTEF::Executar(const char* metodo, const QString& caminho, const Json* corpo)
{
    QString base = BaseURL;
    // Drops any slashes at the end of the base address, so that the one added below is the only
    // one between base and path.
    while (base.endsWith(u'/'))
        base.chop(1);
    TKvPedidoHttp p;
    p.url = base + u'/' + caminho;
    p.metodo = QString::fromLatin1(metodo);
    p.cabecalhos << QStringLiteral("Authorization: Bearer ") + Token << QStringLiteral("Accept: application/json");
    if (corpo) {
        p.cabecalhos << QStringLiteral("Content-Type: application/json");
        p.corpo = QByteArray::fromStdString(corpo->dump(-1, ' ', true));
        // Set only along with a body; a GET, or the PUT that cancels a payment, leaves it at its
        // default.
        p.enviarCorpo = true;
    }
    p.arquivoCA = ArquivoCA;
    p.tempoLimiteMs = TempoLimiteMs;
    const TKvRespostaHttp r = TrocarHttp(p);
    // Raised when the exchange did not complete. A completed one returns its body whatever it
    // says, so a refusal from the service also reaches the caller as an object.
    if (!r.completou)
        throw Exception(QStringLiteral("Falha na comunicação com o SuperTEF: ") + r.erro);
    return ObjetoJSON(r.corpo);
}

// Missing fields do not raise; they take the empty value of their type. Here "status" is read as a
// logical value, while LerPOS reads its own "status" as an integer.
TCliente TDTSuperTEF::LerCliente(const Json& o)
{
    TCliente c;
    c.Status = LerLogico(o, "status");
    c.Ativo = LerInteiro(o, "ativo");
    c.CNPJ_CPF = LerTexto(o, "cnpj_cpf");
    c.NomeEmpresa = LerTexto(o, "nome_empresa");
    c.Contato = LerTexto(o, "contato");
    c.LimitePOS = LerInteiro(o, "limite_pos");
    c.SitefEmpresa = LerTexto(o, "sitef_empresa");
    c.SitefCNPJ_CPF = LerTexto(o, "sitef_cnpj_cpf");
    c.SitefBanco = LerTexto(o, "sitef_banco");
    c.Chave = LerTexto(o, "chave");
    c.SofthouseId = LerInteiro(o, "softhouse_id");
    c.UpdatedAt = LerTexto(o, "updated_at");
    c.CreatedAt = LerTexto(o, "created_at");
    c.Id = LerInteiro(o, "id");
    return c;
}

TPOS TDTSuperTEF::LerPOS(const Json& o)
{
    TPOS p;
    p.Status = LerInteiro(o, "status");
    p.Banco = LerTexto(o, "banco");
    p.Chave = LerTexto(o, "chave");
    p.ClienteId = LerInteiro(o, "cliente_id");
    p.CreatedAt = LerTexto(o, "created_at");
    p.UpdatedAt = LerTexto(o, "updated_at");
    p.DateAtivacao = LerTexto(o, "date_ativacao");
    p.DeletedAt = LerTexto(o, "deleted_at");
    p.Id = LerInteiro(o, "id");
    p.Nome = LerTexto(o, "nome");
    return p;
}

TPagamento TDTSuperTEF::LerPagamento(const Json& o)
{
    TPagamento p;
    p.PaymentUniqueid = LerInteiro(o, "payment_uniqueid");
    p.CreatedAt = LerTexto(o, "created_at");
    p.PaymentStatus = LerInteiro(o, "payment_status");
    p.PaymentMessage = LerTexto(o, "payment_message");
    // The order and the card data are separate inner objects. When one is missing or null, its
    // part of the struct keeps its defaults and the rest of the payment is still read.
    if (const auto it = o.find("payment_order"); it != o.end() && it->is_object()) {
        const Json& po = *it;
        p.PaymentOrder.PosId = LerInteiro(po, "pos_id");
        p.PaymentOrder.InstallmentType = LerInteiro(po, "installment_type");
        p.PaymentOrder.TransactionType = LerTexto(po, "transaction_type");
        p.PaymentOrder.InstallmentCount = LerInteiro(po, "installment_count");
        p.PaymentOrder.Amount = LerReal(po, "amount");
        p.PaymentOrder.OrderId = LerTexto(po, "order_id");
        p.PaymentOrder.Description = LerTexto(po, "description");
    }
    if (const auto it = o.find("payment_data"); it != o.end() && it->is_object()) {
        const Json& pd = *it;
        p.PaymentData.PosId = LerInteiro(pd, "pos_id");
        p.PaymentData.IdPayment = LerTexto(pd, "id_payment");
        p.PaymentData.CardholderName = LerTexto(pd, "cardholder_name");
        p.PaymentData.Brand = LerTexto(pd, "brand");
        p.PaymentData.NSU = LerTexto(pd, "nsu");
        p.PaymentData.AuthorizationCode = LerTexto(pd, "authorization_code");
        p.PaymentData.AuthorizationDateTime = LerTexto(pd, "authorization_date_time");
        p.PaymentData.AcquirerBanco = LerTexto(pd, "acquirer_banco");
        p.PaymentData.AcquirerCNPJ = LerTexto(pd, "acquirer_cnpj");
    }
    return p;
}

std::optional<Json> TDTSuperTEF::CriarClienteJSON(const TDadosCliente& c)
{
    const Json corpo = CorpoCliente(c);
    return Executar("POST", QStringLiteral("clientes"), &corpo);
}
TCliente TDTSuperTEF::CriarCliente(const TDadosCliente& c)
{
    // The pattern of the typed methods: without a reply object the empty one is read instead,
    // giving a default record. A failed exchange still raises through here.
    return LerCliente(CriarClienteJSON(c).value_or(Vazio()));
}

std::optional<Json> TDTSuperTEF::ListarClientesJSON()
{
    return Executar("GET", QStringLiteral("clientes"));
}
TListaClientes TDTSuperTEF::ListarClientes()
{
    // LerLista takes the optional itself, so a missing reply becomes an empty list there and needs
    // no Vazio.
    return LerLista<TCliente>(ListarClientesJSON(), LerCliente);
}

std::optional<Json> TDTSuperTEF::DetalharClienteJSON(const QString& chave)
{
    return Executar("GET", QStringLiteral("clientes/") + chave);
}
TCliente TDTSuperTEF::DetalharCliente(const QString& chave)
{
    return LerCliente(DetalharClienteJSON(chave).value_or(Vazio()));
}

std::optional<Json> TDTSuperTEF::AtualizarClienteJSON(const QString& chave, const TDadosCliente& c)
{
    const Json corpo = CorpoCliente(c);
    return Executar("PUT", QStringLiteral("clientes/") + chave, &corpo);
}
TCliente TDTSuperTEF::AtualizarCliente(const QString& chave, const TDadosCliente& c)
{
    return LerCliente(AtualizarClienteJSON(chave, c).value_or(Vazio()));
}

std::optional<Json> TDTSuperTEF::CriarPOSJSON(const QString& clienteChave, const QString& nome)
{
    const Json corpo = CorpoPOS(clienteChave, nome);
    return Executar("POST", QStringLiteral("pos"), &corpo);
}
TPOS TDTSuperTEF::CriarPOS(const QString& clienteChave, const QString& nome)
{
    return LerPOS(CriarPOSJSON(clienteChave, nome).value_or(Vazio()));
}

std::optional<Json> TDTSuperTEF::ListarPOSJSON(const QString& clienteChave)
{
    // The customer's key goes into the query string here, so it is encoded; in the calls that
    // create, update or delete a terminal it travels in the body.
    return Executar("GET", QStringLiteral("pos?cliente_chave=") + CodificarURL(clienteChave));
}
TListaPOS TDTSuperTEF::ListarPOS(const QString& clienteChave)
{
    return LerLista<TPOS>(ListarPOSJSON(clienteChave), LerPOS);
}

std::optional<Json> TDTSuperTEF::DetalharPOSJSON(int posId)
{
    return Executar("GET", Caminho("pos/", posId));
}
TPOS TDTSuperTEF::DetalharPOS(int posId)
{
    return LerPOS(DetalharPOSJSON(posId).value_or(Vazio()));
}

std::optional<Json> TDTSuperTEF::AtualizarPOSJSON(int posId, const QString& clienteChave, const QString& nome)
{
    const Json corpo = CorpoPOS(clienteChave, nome);
    return Executar("PUT", Caminho("pos/", posId), &corpo);
}
TPOS TDTSuperTEF::AtualizarPOS(int posId, const QString& clienteChave, const QString& nome)
{
    return LerPOS(AtualizarPOSJSON(posId, clienteChave, nome).value_or(Vazio()));
}

std::optional<Json> TDTSuperTEF::ExcluirPOSJSON(int posId, const QString& clienteChave)
{
    // This DELETE carries a body: the path names the terminal, and the body names the customer it
    // belongs to.
    Json corpo = Json::object();
    corpo["cliente_chave"] = clienteChave.toStdString();
    return Executar("DELETE", Caminho("pos/", posId), &corpo);
}
TExcluirPOSResponse TDTSuperTEF::ExcluirPOS(int posId, const QString& clienteChave)
{
    // Only the service's message is kept; it is empty when there was no reply object or no such
    // field.
    return {LerTexto(ExcluirPOSJSON(posId, clienteChave).value_or(Vazio()), "message")};
}

std::optional<Json> TDTSuperTEF::CriarPagamentoJSON(const TNovoPagamento& p)
{
    Json corpo = Json::object();
    corpo["cliente_chave"] = p.ClienteChave.toStdString();
    // A terminal number of 0 means none was chosen and is sent as null, not as the number 0.
    corpo["pos_id"] = p.POSId ? Json(p.POSId) : Json(nullptr);
    corpo["transaction_type"] = p.TransactionType.toStdString();
    corpo["installment_count"] = p.InstallmentCount;
    corpo["installment_type"] = p.InstallmentType;
    // Sent as a JSON number, not as text: 10.50 goes out as 10.5.
    corpo["amount"] = p.Amount.ToDouble();
    corpo["order_id"] = p.OrderID.toStdString();
    corpo["description"] = p.Description.toStdString();
    return Executar("POST", QStringLiteral("pagamentos"), &corpo);
}
TPagamento TDTSuperTEF::CriarPagamento(const TNovoPagamento& p)
{
    return LerPagamento(CriarPagamentoJSON(p).value_or(Vazio()));
}

std::optional<Json> TDTSuperTEF::ListarPagamentosJSON(const TFiltroPagamentos& f)
{
    return Executar("GET", CaminhoListarPagamentos(f));
}
TListaPagamentos TDTSuperTEF::ListarPagamentos(const TFiltroPagamentos& f)
{
    return LerLista<TPagamento>(ListarPagamentosJSON(f), LerPagamento);
}

std::optional<Json> TDTSuperTEF::DetalharPagamentoJSON(int uniqueId)
{
    // Looks the payment up by its unique id, the number LerPagamento stores in PaymentUniqueid,
    // not by IdPayment from the card data.
    return Executar("GET", Caminho("pagamentos/by-uniqueid/", uniqueId));
}
TPagamento TDTSuperTEF::DetalharPagamento(int uniqueId)
{
    return LerPagamento(DetalharPagamentoJSON(uniqueId).value_or(Vazio()));
}

std::optional<Json> TDTSuperTEF::RejeitarPagamentoJSON(int uniqueId)
{
    return Executar("PUT", Caminho("pagamentos/cancelar/", uniqueId));
}
TRejeitarPagamentoResponse TDTSuperTEF::RejeitarPagamento(int uniqueId)
{
    // Kept in a named object because several reads follow, and the iterator below points into it.
    const Json o = RejeitarPagamentoJSON(uniqueId).value_or(Vazio());
    TRejeitarPagamentoResponse r;
    r.Status = LerLogico(o, "status");
    r.Message = LerTexto(o, "message");
    // The payment comes nested under "data"; when the reply holds only a status and a message,
    // Data stays a default payment.
    if (const auto it = o.find("data"); it != o.end() && it->is_object())
        r.Data = LerPagamento(*it);
    return r;
}

} // namespace kalvo::smartpos
