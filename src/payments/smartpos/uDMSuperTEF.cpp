/*
 * Creates, follows, cancels and records card payments through the service's HTTP interface. The
 * settings come from EMPRESA; LoadClientTEF must fill ClienteTEF before AddPagamento_RetornaID,
 * which sends the client key found there. The id it returns is then polled with GetPaymentStatus
 * and written to VENDAS_FPG by SalvarDadosTEF, while SincronizarPagamentosPeriodo updates the rows
 * of a whole period. Detail queries share ultimaConsulta_, which spaces them out per payment, with
 * relogio_ doing the waiting. Creating and polling log a failure and answer with a value; the
 * other requests let the exception reach the caller.
 */
#include "payments/smartpos/uDMSuperTEF.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "dfe/transport/KvHttpTroca.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace kalvo::smartpos {

TDMSuperTEF* DMSuperTEF = nullptr;

namespace {

const QString kArea = QStringLiteral("Fechamento");

// Milliseconds count from the construction of the clock, not from the time of day, so only the
// difference between two readings has a meaning.
class TRelogioDoSistema final : public TRelogio {
public:
    TRelogioDoSistema() { t_.start(); }
    qint64 AgoraMs() override { return t_.elapsed(); }
    // Events are handled during the wait, so the window keeps painting and its buttons respond.
    // Their handlers therefore run inside the caller's call and may change its state. With zero or
    // less it returns at once.
    void Esperar(int ms) override
    {
        const qint64 fim = t_.elapsed() + ms;
        while (t_.elapsed() < fim) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    }

private:
    QElapsedTimer t_;
};

bool Sucesso(int status)
{
    return status >= 200 && status <= 299;
}

bool TemObjeto(const Json& o, const char* chave)
{
    const auto it = o.find(chave);
    return it != o.end() && it->is_object();
}

// The result refers into o, or to one shared empty object when the key is missing or holds
// something else. It must not be kept longer than o.
const Json& Objeto(const Json& o, const char* chave)
{
    static const Json vazio = Json::object();
    const auto it = o.find(chave);
    return it != o.end() && it->is_object() ? *it : vazio;
}

// An integer the service sent as a number or as its text.
std::optional<int> InteiroEstrito(const Json& v)
{
    // A number with a fraction part, even 4.0, is not accepted; 4, "4" and " 4 " all give 4.
    if (v.is_number_integer())
        return v.get<int>();
    if (v.is_string()) {
        bool ok = false;
        // The whole text must be a number that fits an int: "4a" or an overflowing value clears ok
        // and ends as no value.
        const int i = QString::fromStdString(v.get<std::string>()).trimmed().toInt(&ok, 10);
        if (ok)
            return i;
    }
    return std::nullopt;
}

// Only the presence of the key is checked, so a null value passes and is left to the reader that
// follows.
const Json& Requerido(const Json& o, const char* chave)
{
    const auto it = o.find(chave);
    if (it == o.end())
        throw Exception(QStringLiteral("Resposta do SuperTEF sem o campo \"%1\".").arg(QLatin1String(chave)));
    return *it;
}

QDateTime DataHoraDaData(const QString& texto)
{
    // A format has to match the whole text, so each precision needs its own attempt. A date alone
    // becomes midnight of that day, and text that fits none gives an invalid value.
    for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm"}) {
        const QDateTime d = QDateTime::fromString(texto, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    const QDate d = QDate::fromString(texto, QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

// An active main transaction is preferred, so the reading sees what that transaction has changed
// and not yet committed. Otherwise the shared reading transaction is used.
db::Transacao& Leitura()
{
    if (Dados->Transacao().ativa())
        return Dados->Transacao();
    Dados->GarantirTransacaoLeitura();
    return Dados->TransacaoLeitura();
}

// An empty variant is bound as null, so an unreadable date clears the column instead of storing an
// invalid one.
QVariant DataOuNulo(const QDateTime& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

} // namespace

TRelogio& RelogioDoSistema()
{
    // Built at the first use and shared by the modules that were given no clock of their own.
    static TRelogioDoSistema r;
    return r;
}

// The text is brought to one shape before it is read: "T" becomes a blank, the fraction is cut and
// a final "Z" dropped, so the time part 14:07:09.123Z reads as 14:07:09. No time zone is applied;
// the hour stays as written.
QDateTime DataHoraJSON(const Json& o, const char* chave)
{
    QString t = TDTSuperTEF::LerTexto(o, chave).trimmed();
    t.replace(u'T', u' ');
    if (const int p = t.indexOf(u'.'); p >= 0)
        t.truncate(p);
    t.remove(u'Z');
    t = t.trimmed();
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"}) {
        const QDateTime d = QDateTime::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

// The numeric status decides when it is one of the three known ones, then the message, then the
// error list. Whatever remains undecided counts as pending, so polling goes on. A status that is
// not an integer raises, which GetPaymentStatus turns into pending as well.
int StatusDoDetalhe(const Json& o)
{
    if (const auto it = o.find("payment_status"); it != o.end()) {
        const auto st = InteiroEstrito(*it);
        if (!st)
            throw Exception(QStringLiteral("Status de pagamento do SuperTEF inválido: ")
                            + TDTSuperTEF::TextoDoValor(*it));
        if (*st == stsPendente || *st == stsAprovado || *st == stsCancelado)
            return *st;
        // For another code the message decides, compared whole and ignoring case: "recusado" gives
        // stsCancelado, while "Pago parcial" matches nothing and stays pending.
        const QString m = TDTSuperTEF::LerTexto(o, "payment_message").trimmed();
        const auto igual = [&](const char* t) { return m.compare(QLatin1String(t), Qt::CaseInsensitive) == 0; };
        if (igual("Pago"))
            return stsAprovado;
        if (igual("Cancelado/erro") || igual("Cancelado") || igual("Recusado"))
            return stsCancelado;
        return stsPendente;
    }
    if (const auto it = o.find("errors"); it != o.end() && it->is_array() && !it->empty()) {
        // The first error may be the text itself or a list holding it, so one inner level is
        // opened. Only the not-found text gives stsNaoEncontrado; another error says nothing about
        // the payment and leaves it pending.
        const Json* e = &(*it)[0];
        if (e->is_array() && !e->empty())
            e = &(*e)[0];
        return TDTSuperTEF::TextoDoValor(*e).contains(QLatin1String("Pagamento nao encontrado")) ? stsNaoEncontrado
                                                                                                 : stsPendente;
    }
    return stsPendente;
}

// An empty list means the settings are complete. DefinirConfig has already trimmed the values, so
// a setting of blanks only is reported as missing.
QStringList ConfiguracoesQueFaltam(const QString& baseUrl, const QString& token, const QString& chave)
{
    QStringList f;
    if (baseUrl.isEmpty())
        f << QStringLiteral("URL API TEF");
    if (token.isEmpty())
        f << QStringLiteral("Token da API");
    if (chave.isEmpty())
        f << QStringLiteral("Chave do Cliente");
    return f;
}

// A null clock selects the shared one. A clock passed in is kept by pointer and must live as long
// as the module.
TDMSuperTEF::TDMSuperTEF(TRelogio* relogio) : relogio_(relogio ? relogio : &RelogioDoSistema())
{
    RecarregarConfig();
}

// The address and the token are held twice: here for the requests built in this class, and in
// DTUniSuperTEF for those it makes. Setting them together keeps both talking to the same service
// with the same token.
void TDMSuperTEF::DefinirConfig(const QString& baseUrl, const QString& token, const QString& chave)
{
    baseUrl_ = baseUrl.trimmed();
    token_ = token.trimmed();
    chave_ = chave.trimmed();
    DTUniSuperTEF.BaseURL = baseUrl_;
    DTUniSuperTEF.Token = token_;
}

void TDMSuperTEF::RecarregarConfig()
{
    // Without a connection, or without the company's row further down, the settings already held
    // remain. Values given through DefinirConfig therefore keep working with no database.
    if (!Dados || !Dados->Conexao().conectado())
        return;
    db::Consulta q(Leitura(), QStringLiteral("select SUPER_TEF_BASEURL, SUPER_TEF_TOKEN, SUPER_TEF_CLIENTKEY from "
                                             "EMPRESA where CODIGO = :E"));
    q.param(QStringLiteral("E"), Dados->idEmpresa);
    q.executar();
    if (q.eof())
        return;
    DefinirConfig(q.campo(0).comoTexto(), q.campo(1).comoTexto(), q.campo(2).comoTexto());
}

// The settings are read again first, so the message reflects what is stored now. The second text
// applies when nothing is missing, so the cause has to be a wrong value or the connection.
QString TDMSuperTEF::MotivoFalhaConfig()
{
    RecarregarConfig();
    const QStringList f = ConfiguracoesQueFaltam(baseUrl_, token_, chave_);
    if (!f.isEmpty())
        return QStringLiteral("Configuracao do SuperTEF incompleta.\r\nFalta preencher: ")
               + f.join(QStringLiteral(", "))
               + QStringLiteral(".\r\n\r\nConfiguracoes > Central de Configuracoes > Financeiro > Cartao e TEF.");
    return QStringLiteral("O SuperTEF nao respondeu com os dados do cliente.\r\nConfira a URL, o token e a chave em "
                          "Configuracoes > Central de Configuracoes > Financeiro > Cartao e TEF, e a conexao com a "
                          "internet.");
}

QString TDMSuperTEF::Base() const
{
    // Trailing slashes go because each path added later starts with its own; a base ending in "//"
    // still gives a single one.
    QString b = baseUrl_;
    while (b.endsWith(u'/'))
        b.chop(1);
    return b;
}

QString TDMSuperTEF::SemToken(QString texto) const
{
    // Replacing an empty text would insert the asterisks between all the characters, so a missing
    // token leaves the text alone.
    if (!token_.isEmpty())
        texto.replace(token_, QStringLiteral("***"));
    return texto;
}

// Incomplete settings give back an empty client but leave ClienteTEF as it was. No answer from the
// service, in contrast, empties ClienteTEF too.
TClienteTEF TDMSuperTEF::LoadClientTEF()
{
    RecarregarConfig();
    if (!ConfiguracoesQueFaltam(baseUrl_, token_, chave_).isEmpty())
        return {};
    const std::optional<Json> r = DTUniSuperTEF.DetalharClienteJSON(chave_);
    TClienteTEF c;
    if (r) {
        // All the required fields are checked before the first is read, so an answer lacking one
        // raises with ClienteTEF unchanged.
        const Json& o = *r;
        for (const char* k : {"id", "status", "ativo", "chave", "cnpj_cpf", "nome_empresa", "contato", "limite_pos"})
            Requerido(o, k);
        c.Id = TDTSuperTEF::LerInteiro(o, "id");
        c.Status = TDTSuperTEF::LerLogico(o, "status");
        c.Ativo = TDTSuperTEF::LerInteiro(o, "ativo");
        c.Chave = TDTSuperTEF::LerTexto(o, "chave");
        c.CNPJ_CPF = TDTSuperTEF::LerTexto(o, "cnpj_cpf");
        c.NomeEmpresa = TDTSuperTEF::LerTexto(o, "nome_empresa");
        c.Contato = TDTSuperTEF::LerTexto(o, "contato");
        c.LimitePOS = TDTSuperTEF::LerInteiro(o, "limite_pos");
        c.CreatedAt = DataHoraDaData(TDTSuperTEF::LerTexto(o, "created_at").trimmed());
        c.SitefEmpresa = TDTSuperTEF::LerTexto(o, "sitef_empresa");
        c.SitefCnpjCpf = TDTSuperTEF::LerTexto(o, "sitef_cnpj_cpf");
        c.SitefBanco = TDTSuperTEF::LerTexto(o, "sitef_banco");
    }
    // This also discards the former terminals, so it has to come before LoadClientPOS fills the
    // list again.
    ClienteTEF = c;
    if (!r)
        return ClienteTEF;
    // A short pause separates the two requests. It runs on the module's clock, so a replaced clock
    // decides how long it takes.
    relogio_->Esperar(100);
    LoadClientPOS();
    return ClienteTEF;
}

bool TDMSuperTEF::LoadClientPOS()
{
    if (!ConfiguracoesQueFaltam(baseUrl_, token_, chave_).isEmpty())
        return false;
    // A missing answer is turned into an empty object, so it raises through the same check as an
    // answer without "data".
    const Json r = DTUniSuperTEF.ListarPOSJSON(chave_).value_or(Json::object());
    const Json& dados = Requerido(r, "data");
    if (!dados.is_array())
        throw Exception(QStringLiteral("Resposta do SuperTEF sem a lista de terminais."));
    // The old terminals are dropped only once the answer has proved to hold a list.
    ClienteTEF.POS.clear();
    for (const Json& e : dados) {
        TPosDispositivo p;
        p.Id = TDTSuperTEF::LerInteiro(e, "id");
        p.Status = TDTSuperTEF::LerInteiro(e, "status");
        p.ClienteId = TDTSuperTEF::LerInteiro(e, "cliente_id");
        p.Chave = TDTSuperTEF::LerTexto(e, "chave");
        p.Nome = TDTSuperTEF::TextoDoValor(Requerido(e, "nome"));
        p.CreatedAt = DataHoraJSON(e, "created_at");
        p.UpdatedAt = DataHoraJSON(e, "updated_at");
        p.DataAtivacao = DataHoraJSON(e, "date_ativacao");
        p.Banco = TDTSuperTEF::LerTexto(e, "banco");
        ClienteTEF.POS.append(p);
    }
    return false;
}

// Returns the service's id for the new payment, or -1 for each kind of failure, so no exception
// from the request reaches the caller. The reasons are in the log, except for missing settings and
// an answer without an id, which give -1 silently.
int TDMSuperTEF::AddPagamento_RetornaID(int posId, int tipoTransacao, bool imprimirComprovante,
                                        const QString& descricao, const QString& orderId, Currency valor, int parcelas,
                                        int tipoParcelamento)
{
    // The remembered failure belongs to earlier polling; clearing it lets the first failure after
    // this be logged even if its text is the same.
    ultimaFalha_.clear();
    // The key tested is the one in ClienteTEF, not the configured chave_, so LoadClientTEF must
    // have succeeded before.
    if (baseUrl_.isEmpty() || token_.isEmpty() || ClienteTEF.Chave.isEmpty())
        return -1;
    try {
        Json corpo = Json::object();
        corpo["cliente_chave"] = ClienteTEF.Chave.toStdString();
        corpo["pos_id"] = posId;
        // The type goes as text, unlike the installment fields, which go as numbers: type 2 is
        // sent as "2".
        corpo["transaction_type"] = std::to_string(tipoTransacao);
        corpo["installment_count"] = parcelas;
        corpo["installment_type"] = tipoParcelamento;
        corpo["amount"] = valor.ToDouble();
        corpo["order_id"] = orderId.toStdString();
        corpo["description"] = descricao.toStdString();
        corpo["print_receipt"] = imprimirComprovante;
        TKvPedidoHttp p;
        p.url = Base() + QStringLiteral("/pagamentos");
        p.metodo = QStringLiteral("POST");
        p.cabecalhos << QStringLiteral("Authorization: Bearer ") + token_
                     << QStringLiteral("Content-Type: application/json") << QStringLiteral("Accept: application/json");
        p.corpo = QByteArray::fromStdString(corpo.dump(-1, ' ', true));
        p.arquivoCA = DTUniSuperTEF.ArquivoCA;
        p.tempoLimiteMs = DTUniSuperTEF.TempoLimiteMs;
        const TKvRespostaHttp r = TrocarHttp(p);
        // No complete exchange is different from a refusal: it has no status to judge, so it goes
        // to the handler below, which logs it.
        if (!r.completou)
            throw Exception(QStringLiteral("Falha na comunicação com o SuperTEF: ") + r.erro);
        if (!Sucesso(r.status)) {
            // The token is masked before the text is cut to 300 characters. In the other order, a
            // token crossing the cut would no longer match and its beginning would be logged.
            LogErro(kArea, QStringLiteral("SuperTEF recusou o pagamento"),
                    QStringLiteral("HTTP %1 | %2").arg(r.status).arg(SemToken(QString::fromUtf8(r.corpo)).left(300)));
            return -1;
        }
        const std::optional<Json> o = ObjetoJSON(r.corpo);
        if (!o)
            throw Exception(QStringLiteral("Resposta do SuperTEF não é um objeto JSON."));
        const auto it = o->find("payment_uniqueid");
        if (it == o->end())
            return -1;
        if (!it->is_number_integer())
            throw Exception(QStringLiteral("Id de pagamento do SuperTEF inválido: ") + TDTSuperTEF::TextoDoValor(*it));
        return it->get<int>();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("SuperTEF falha ao criar pagamento"), SemToken(QString::fromUtf8(e.what())));
        return -1;
    }
}

// Repeated questions about one payment are kept IntervaloConsultaMs apart. If that were 3000, a
// query that ended at 10000 and is repeated at 11200 would wait 1800 ms. The first query for an id
// never waits, nor does one with esperarIntervalo false.
std::optional<Json> TDMSuperTEF::GetPaymentDetail(int payUniqueId, bool esperarIntervalo)
{
    if (esperarIntervalo)
        if (const auto it = ultimaConsulta_.constFind(payUniqueId); it != ultimaConsulta_.cend()) {
            const qint64 falta = *it + IntervaloConsultaMs - relogio_->AgoraMs();
            if (falta > 0)
                relogio_->Esperar(int(falta));
        }
    // The destructor notes the time on leaving, by return or by exception. The interval thus runs
    // from the end of the request, and failed or unpaced queries also delay the next paced one.
    struct Marca {
        TDMSuperTEF* m;
        int id;
        ~Marca() { m->ultimaConsulta_[id] = m->relogio_->AgoraMs(); }
    } marca{this, payUniqueId};
    return DTUniSuperTEF.DetalharPagamentoJSON(payUniqueId);
}

// Polling would repeat the same failure at each turn, so a text equal to the last one is not
// logged again. The id is part of the text, so another payment with the same reason gets its own
// entry.
void TDMSuperTEF::RegistrarFalhaConsulta(int id, const QString& motivo)
{
    const QString t = QStringLiteral("pagamento %1 | %2").arg(id).arg(SemToken(motivo));
    if (t == ultimaFalha_)
        return;
    ultimaFalha_ = t;
    LogErro(kArea, QStringLiteral("SuperTEF consulta falhou"), t);
}

int TDMSuperTEF::GetPaymentStatus(int payUniqueId)
{
    // A query that fails or does not read is no answer: the payment may be paid on the
    // terminal, so it stays pending until the caller's ceiling.
    std::optional<Json> o;
    try {
        o = GetPaymentDetail(payUniqueId, true);
    } catch (const std::exception& e) {
        // The exception stops here so that one failed request does not end the caller's polling;
        // the next call simply asks again.
        RegistrarFalhaConsulta(payUniqueId, QString::fromUtf8(e.what()));
        return stsPendente;
    }
    if (!o) {
        RegistrarFalhaConsulta(payUniqueId, QStringLiteral("o servidor nao devolveu resposta"));
        return stsPendente;
    }
    int st = stsPendente;
    try {
        st = StatusDoDetalhe(*o);
    } catch (const std::exception& e) {
        RegistrarFalhaConsulta(payUniqueId, QString::fromUtf8(e.what()));
        return stsPendente;
    }
    // A remembered failure means the service had stopped answering properly. The return is logged
    // once, and clearing the text lets a later failure with the same reason be logged again.
    if (!ultimaFalha_.isEmpty()) {
        LogInfo(kArea, QStringLiteral("SuperTEF consulta voltou"), QStringLiteral("pagamento %1").arg(payUniqueId));
        ultimaFalha_.clear();
    }
    return st;
}

// False means that nothing was asked or that the service refused; a broken exchange raises,
// because the outcome is then unknown. The -1 of a payment that was not created is turned away
// without a request.
bool TDMSuperTEF::CancelarPagamentoSolicitado(int payUniqueId)
{
    if (payUniqueId <= 0 || baseUrl_.isEmpty() || token_.isEmpty())
        return false;
    TKvPedidoHttp p;
    p.url = Base() + QStringLiteral("/pagamentos/cancelar/") + QString::number(payUniqueId);
    p.metodo = QStringLiteral("PUT");
    p.enviarCorpo = true;
    p.cabecalhos << QStringLiteral("Authorization: Bearer ") + token_ << QStringLiteral("Accept: application/json");
    p.arquivoCA = DTUniSuperTEF.ArquivoCA;
    p.tempoLimiteMs = DTUniSuperTEF.TempoLimiteMs;
    const TKvRespostaHttp r = TrocarHttp(p);
    if (!r.completou)
        throw Exception(QStringLiteral("Falha na comunicação com o SuperTEF: ") + r.erro);
    return Sucesso(r.status);
}

namespace {

// The card columns of a listed or detailed payment; a group the answer lacks is left out, so
// the row keeps what it holds.
struct TColunasDoPagamento {
    // Each placeholder in sets must have its value in params, or in valor for the amount. Ligar
    // relies on that pairing.
    QStringList sets;
    std::vector<std::pair<QString, QVariant>> params;
    Currency valor;
    // Tells whether sets contains VALORPAGAMENTO; the amount is kept out of params because it is
    // bound as currency.
    bool temValor = false;
};

// Builds the set list and its values side by side, so the statement names only columns the answer
// can fill. The status, date and FEZ_TEF are added in every case, so the list is never empty and
// the update stays valid SQL.
TColunasDoPagamento ColunasDoPagamento(const Json& o)
{
    TColunasDoPagamento c;
    // Cut to the column: an overlong text must not lose an approved payment.
    const auto texto = [&](const char* coluna, const Json& g, const char* chave, int tamanho) {
        // The column name also serves as the parameter name: for NSU this gives "NSU = :NSU".
        c.sets << QStringLiteral("%1 = :%1").arg(QLatin1String(coluna));
        c.params.emplace_back(QLatin1String(coluna), TDTSuperTEF::LerTexto(g, chave).left(tamanho));
    };
    if (TemObjeto(o, "payment_data")) {
        const Json& d = Objeto(o, "payment_data");
        texto("NSU", d, "nsu", 60);
        texto("REDE", d, "acquirer_banco", 60);
        texto("REDECNPJ", d, "acquirer_cnpj", 20);
        texto("BANDEIRA", d, "brand", 60);
        texto("CODIGOAUTORIZACAO", d, "authorization_code", 128);
        texto("DONOCARTAO", d, "cardholder_name", 100);
        c.sets << QStringLiteral("DT_TEF_AUTORIZADO = :DT_TEF_AUTORIZADO");
        c.params.emplace_back(QStringLiteral("DT_TEF_AUTORIZADO"),
                              DataOuNulo(DataHoraJSON(d, "authorization_date_time")));
    }
    if (TemObjeto(o, "payment_order")) {
        const Json& po = Objeto(o, "payment_order");
        c.sets << QStringLiteral("PARCELAS = :PARCELAS");
        c.params.emplace_back(QStringLiteral("PARCELAS"), TDTSuperTEF::LerInteiro(po, "installment_count"));
        texto("TIPO_TEF", po, "transaction_type", 10);
        c.sets << QStringLiteral("VALORPAGAMENTO = :VALORPAGAMENTO");
        c.valor = TDTSuperTEF::LerReal(po, "amount");
        c.temValor = true;
    }
    texto("TEF_STATUS", o, "payment_message", 20);
    c.sets << QStringLiteral("DT_TEF = :DT_TEF");
    c.params.emplace_back(QStringLiteral("DT_TEF"), DataOuNulo(DataHoraJSON(o, "created_at")));
    // A literal, so it needs no value in params. It also marks the row as charged, which the
    // transactions listing requires.
    c.sets << QStringLiteral("FEZ_TEF = 'S'");
    return c;
}

void Ligar(db::Consulta& q, const TColunasDoPagamento& c)
{
    for (const auto& [nome, valor] : c.params)
        q.param(nome, valor);
    // The amount is bound only when its placeholder exists, and is rounded to the two decimals of
    // money.
    if (c.temValor)
        q.paramMoeda(QStringLiteral("VALORPAGAMENTO"), c.valor.Arredondado(2));
}

} // namespace

// Writes the payment's card data to one row of the sale and tells whether a row took it. Both
// groups must be in the answer; otherwise it returns false before a transaction is opened, and the
// row keeps what it has.
bool TDMSuperTEF::SalvarDadosTEF(int uniqueIdPagamento, qint64 vendasMasterId, qint64 vendasFpgCodigo)
{
    const std::optional<Json> o = GetPaymentDetail(uniqueIdPagamento, true);
    if (!o || !TemObjeto(*o, "payment_data") || !TemObjeto(*o, "payment_order"))
        return false;
    const TColunasDoPagamento c = ColunasDoPagamento(*o);
    // A transaction of its own, committed before it answers: an approved payment must survive
    // whatever happens to the sale's transaction afterwards.
    db::Transacao tr(Dados->Conexao());
    tr.iniciar();
    // The sale and the row code must both match, so a code belonging to another sale changes
    // nothing and gives false. CODIGOPAGAMENTO is set here, and it is what later lets the
    // synchronisation find this row.
    db::Consulta q(tr, QStringLiteral("update VENDAS_FPG set ") + c.sets.join(QStringLiteral(", "))
                           + QStringLiteral(", CODIGOPAGAMENTO = :CODIGOPAGAMENTO where VENDAS_MASTER = :VENDAS_MASTER "
                                            "and CODIGO = :CODIGO"));
    Ligar(q, c);
    q.param(QStringLiteral("CODIGOPAGAMENTO"), QString::number(uniqueIdPagamento));
    q.param(QStringLiteral("VENDAS_MASTER"), vendasMasterId);
    q.param(QStringLiteral("CODIGO"), vendasFpgCodigo);
    q.executar();
    const bool mudou = q.linhasAfetadas() > 0;
    tr.commit();
    return mudou;
}

// Asks for one page of the payments created for the configured client. Nothing is returned when
// settings are missing or the body is not a JSON object; a broken exchange or an HTTP error
// raises.
std::optional<Json> TDMSuperTEF::ListarPagamentosPeriodoJSON(const QDate& dataInicial, const QDate& dataFinal, int page,
                                                             const QString& orderId, int posId)
{
    if (!ConfiguracoesQueFaltam(baseUrl_, token_, chave_).isEmpty())
        return std::nullopt;
    const QString f = QStringLiteral("yyyy-MM-dd");
    QString url = Base() + QStringLiteral("/pagamentos?cliente_chave=") + TDTSuperTEF::CodificarURL(chave_)
                  + QStringLiteral("&page=") + QString::number(page) + QStringLiteral("&data_inicial=")
                  + dataInicial.toString(f) + QStringLiteral("&data_final=") + dataFinal.toString(f);
    // An empty order and a terminal of zero or less mean no such filter, so the parameter is left
    // out instead of being sent empty.
    if (!orderId.isEmpty())
        url += QStringLiteral("&order_id=") + TDTSuperTEF::CodificarURL(orderId);
    if (posId > 0)
        url += QStringLiteral("&pos_id=") + QString::number(posId);
    TKvPedidoHttp p;
    p.url = url;
    p.cabecalhos << QStringLiteral("Authorization: Bearer ") + token_ << QStringLiteral("Accept: application/json");
    p.arquivoCA = DTUniSuperTEF.ArquivoCA;
    p.tempoLimiteMs = DTUniSuperTEF.TempoLimiteMs;
    const TKvRespostaHttp r = TrocarHttp(p);
    if (!r.completou)
        throw Exception(QStringLiteral("Falha na comunicação com o SuperTEF: ") + r.erro);
    if (!Sucesso(r.status))
        throw Exception(
            QStringLiteral("Falha ao consultar pagamentos SuperTEF. HTTP %1 - %2").arg(r.status).arg(r.textoStatus));
    return ObjetoJSON(r.corpo);
}

// Updates the rows already in VENDAS_FPG and inserts none: a listed payment unknown to the
// database changes nothing. The result counts the payments that matched, not the rows. If a later
// page raises, the earlier ones are already committed.
int TDMSuperTEF::SincronizarPagamentosPeriodo(const QDate& dataInicial, const QDate& dataFinal)
{
    RecarregarConfig();
    if (!ConfiguracoesQueFaltam(baseUrl_, token_, chave_).isEmpty())
        return 0;
    int contagem = 0;
    int ultima = 1;
    for (int pagina = 1; pagina <= ultima; ++pagina) {
        const std::optional<Json> o = ListarPagamentosPeriodoJSON(dataInicial, dataFinal, pagina);
        if (!o)
            break;
        // The limit is read anew from each answer: a last_page of 3 leads to pages 1, 2 and 3, and
        // 0 ends after the first.
        ultima = std::max(1, TDTSuperTEF::LerInteiro(*o, "last_page"));
        const auto dados = o->find("data");
        // A page without a list has nothing to store, but the next one is still asked for.
        if (dados == o->end() || !dados->is_array())
            continue;
        // Each page in a transaction of its own, committed before the next is asked.
        db::Transacao tr(Dados->Conexao());
        tr.iniciar();
        for (const Json& item : *dados) {
            if (!item.is_object())
                continue;
            const TColunasDoPagamento c = ColunasDoPagamento(item);
            db::Consulta q(tr, QStringLiteral("update VENDAS_FPG set ") + c.sets.join(QStringLiteral(", "))
                                   + QStringLiteral(" where CODIGOPAGAMENTO = :CODIGOPAGAMENTO"));
            // The statement is built for each item because two items may carry different groups,
            // and so different columns and parameters.
            Ligar(q, c);
            q.param(QStringLiteral("CODIGOPAGAMENTO"),
                    QString::number(TDTSuperTEF::LerInteiro(item, "payment_uniqueid")));
            q.executar();
            if (q.linhasAfetadas() > 0)
                ++contagem;
        }
        tr.commit();
    }
    return contagem;
}

// One line for a paid card, such as "NSU 123 CREDITO AUT 456 3x". It is empty while the answer
// lacks one of the two groups. The query is paced, so it may wait when it follows closely on
// another one for the same payment.
QString TDMSuperTEF::ResumoPagamentoTEF(int payUniqueId)
{
    const std::optional<Json> o = GetPaymentDetail(payUniqueId, true);
    if (!o || !TemObjeto(*o, "payment_data") || !TemObjeto(*o, "payment_order"))
        return {};
    const Json& d = Objeto(*o, "payment_data");
    QString r = (QStringLiteral("NSU ") + TDTSuperTEF::LerTexto(d, "nsu") + u' ' + TDTSuperTEF::LerTexto(d, "brand")
                 + QStringLiteral(" AUT ") + TDTSuperTEF::LerTexto(d, "authorization_code"))
                    .trimmed();
    const int parcelas = TDTSuperTEF::LerInteiro(Objeto(*o, "payment_order"), "installment_count");
    // A single installment is not mentioned; the suffix starts at "2x".
    if (parcelas > 1)
        r += QStringLiteral(" %1x").arg(parcelas);
    return r;
}

} // namespace kalvo::smartpos
