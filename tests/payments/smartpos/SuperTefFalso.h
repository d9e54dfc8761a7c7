/*
 * Plays the card service for the tests: each request reaches one handler that picks the answer by
 * method and path. A test sets the public answers and queues the detail scripts first, then lets
 * the client run, and afterwards counts the requests the server recorded. Once a cancellation has
 * been asked, detail queries can switch to an answer of their own. The lock covers the scripts and
 * the cancellation flag, but not the public answers, so those are set while no request is running.
 * A clock that moves only when someone waits on it completes the set.
 */
#pragma once

// The smart-POS card service played on 127.0.0.1 over TLS under "/api": the client record, its
// terminals, payments created with increasing ids, per-payment scripts of detail answers (the
// last one repeats), the cancellation's answer and the pages of a period's listing.

#include "ServicoDeTeste.h"

#include "payments/smartpos/uDMSuperTEF.h"

#include <QMap>
#include <QUrlQuery>
#include <deque>
#include <mutex>
#include <optional>

namespace kalvo::teste {

class SuperTefFalso : public ServicoDeTeste {
public:
    using Json = kalvo::smartpos::Json;
    // A detail answer; `falha` resets the connection instead.
    struct Resposta {
        int status = 200;
        QByteArray corpo;
        // When set, `status` and `corpo` are ignored.
        bool falha = false;
    };

    SuperTefFalso()
    {
        servidor.Responder([this](const PedidoRecebido& p) { return Atender(p); });
    }

    // The address ends in a slash, so a path appended to it must not begin with one.
    QString BaseUrl() const { return servidor.url(QStringLiteral("/api/")); }

    // What the routes answer; set before the requests.
    QByteArray cliente = R"({"id":9,"status":true,"ativo":1,"chave":"k1","cnpj_cpf":"11222333000181",
        "nome_empresa":"MERCEARIA SAO JOAO","contato":"Ana","limite_pos":3,"created_at":"01/02/2025"})";
    QByteArray terminais = R"({"data":[{"id":7,"status":1,"nome":"POS Caixa 1"}]})";
    Resposta criacao{201, R"({"payment_uniqueid":501})"};
    Resposta cancelamento{200, R"({"status":true})"};
    QMap<int, Resposta> paginas; // by page number; missing: an empty page
    // What a detail query answers once a cancellation was asked; none: the script goes on.
    std::optional<Resposta> aposCancelamento;

    // Replaces the script of payment `id` and forgets any cancellation, whichever payment it was
    // for. With the answers A and B, the queries get A, B, B and so on. An empty script gives the
    // "not found" answer.
    void Detalhes(int id, std::deque<Resposta> respostas)
    {
        std::lock_guard g(m_);
        cancelado_ = false;
        detalhes_[id] = std::move(respostas);
    }
    // An approved payment's detail with its card data.
    static QByteArray Aprovado(int id, const char* valor = "15.5")
    {
        // The id is also worked into the card data, so 501 yields NSU501 and AUT501 and a test can
        // tell whose data was saved. `valor` is placed without quotes and so must be a valid JSON
        // number.
        return QStringLiteral(R"({"payment_uniqueid":%1,"payment_status":4,"payment_message":"Pago",
            "created_at":"2025-03-01T10:20:30.000000Z","payment_order":{"pos_id":7,"installment_type":1,
            "transaction_type":"2","installment_count":1,"amount":%2,"order_id":"Venda Cod. [1]"},
            "payment_data":{"nsu":"NSU%1","brand":"VISA","authorization_code":"AUT%1","cardholder_name":"ANA",
            "authorization_date_time":"2025-03-01T10:21:00.000000Z","acquirer_banco":"CIELO",
            "acquirer_cnpj":"01027058000191"}})")
            .arg(id)
            .arg(QLatin1String(valor))
            .toUtf8();
    }
    static QByteArray Status(int status, const char* mensagem = "")
    {
        // The message is inserted without escaping, so it must not contain quotes or backslashes.
        return QStringLiteral(R"({"payment_status":%1,"payment_message":"%2"})")
            .arg(status)
            .arg(QLatin1String(mensagem))
            .toUtf8();
    }
    int Consultas(int id) const
    {
        int n = 0;
        // The whole path is compared, so a query for 50 is not counted among those for 501.
        for (const auto& p : servidor.Pedidos())
            if (p.caminho == "/api/pagamentos/by-uniqueid/" + QByteArray::number(id))
                ++n;
        return n;
    }
    int Pedidos(const QByteArray& metodo, const QByteArray& prefixo) const
    {
        int n = 0;
        // Only the beginning of the path is compared. "/api/pagamentos?" counts the listings
        // alone, while "/api/pagamentos" would take in the detail queries too.
        for (const auto& p : servidor.Pedidos())
            if (p.metodo == metodo && p.caminho.startsWith(prefixo))
                ++n;
        return n;
    }

private:
    static RespostaRoteirizada Json200(const QByteArray& corpo, int status = 200)
    {
        RespostaRoteirizada r;
        r.status = status;
        r.corpo = corpo;
        r.cabecalhos << "Content-Type: application/json";
        return r;
    }
    static RespostaRoteirizada De(const Resposta& r)
    {
        if (r.falha) {
            RespostaRoteirizada x;
            x.modo = RespostaRoteirizada::Resetar;
            return x;
        }
        return Json200(r.corpo, r.status);
    }
    // Routes are tried from top to bottom, and a path or method that fits none gets the 404 at the
    // end. The lock is held for the whole request, so a script cannot change halfway through an
    // answer.
    RespostaRoteirizada Atender(const PedidoRecebido& p)
    {
        std::lock_guard g(m_);
        const QByteArray c = p.caminho;
        if (p.metodo == "GET" && c.startsWith("/api/clientes/"))
            return Json200(cliente);
        if (p.metodo == "GET" && c.startsWith("/api/pos?"))
            return Json200(terminais);
        if (p.metodo == "POST" && c == "/api/pagamentos")
            return De(criacao);
        if (p.metodo == "PUT" && c.startsWith("/api/pagamentos/cancelar/")) {
            // Set whatever `cancelamento` answers, even a failure, and without looking at the id
            // in the path.
            cancelado_ = true;
            return De(cancelamento);
        }
        if (p.metodo == "GET" && c.startsWith("/api/pagamentos/by-uniqueid/")) {
            const int id = c.mid(int(qstrlen("/api/pagamentos/by-uniqueid/"))).toInt();
            // Takes precedence over the scripts of all payments and consumes nothing from them.
            if (cancelado_ && aposCancelamento)
                return De(*aposCancelamento);
            // An id without a script gets an empty queue here, which leads to the same 404 as a
            // script that was given empty.
            auto& fila = detalhes_[id];
            if (fila.empty())
                return Json200(R"({"errors":[["Pagamento nao encontrado"]]})", 404);
            const Resposta r = fila.front();
            // The last answer is never removed, so a client that polls longer than the script
            // keeps getting it.
            if (fila.size() > 1)
                fila.pop_front();
            return De(r);
        }
        if (p.metodo == "GET" && c.startsWith("/api/pagamentos?")) {
            const QUrlQuery q(QString::fromUtf8(c.mid(c.indexOf('?') + 1)));
            // A request without a page number reads as page 0. A page not set in `paginas` answers
            // an empty list with last_page 1, which ends the paging.
            const int pagina = q.queryItemValue(QStringLiteral("page")).toInt();
            return De(paginas.value(pagina, Resposta{200, R"({"data":[],"last_page":1})"}));
        }
        return Json200(R"({"message":"rota desconhecida"})", 404);
    }

    std::mutex m_;
    bool cancelado_ = false;
    std::map<int, std::deque<Resposta>> detalhes_;
};

// Time that passes only when waited for.
struct RelogioVirtual : kalvo::smartpos::TRelogio {
    qint64 agora = 0;
    std::vector<int> esperas;
    qint64 AgoraMs() override { return agora; }
    void Esperar(int ms) override
    {
        // Each wait is recorded and also moves the clock, so the client sees the time as really
        // passed.
        esperas.push_back(ms);
        agora += ms;
    }
};

} // namespace kalvo::teste
