#pragma once

// The client of the smart-POS card service's REST API: one call per operation, each in a typed
// form (records) and a JSON form (the parsed answer object, none when the answer is not one).
// Every answer body is read the same way whatever its status; a failure of the transport itself
// raises. The server's chain and host name are always checked (system roots, or ArquivoCA).

#include "base/Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace kalvo::smartpos {

using Json = nlohmann::ordered_json;

struct TCliente {
    bool Status = false;
    int Ativo = 0;
    QString CNPJ_CPF, NomeEmpresa, Contato;
    int LimitePOS = 0;
    QString SitefEmpresa, SitefCNPJ_CPF, SitefBanco, Chave;
    int SofthouseId = 0;
    QString UpdatedAt, CreatedAt;
    int Id = 0;
};

struct TPOS {
    int Status = 0;
    QString Banco, Chave;
    int ClienteId = 0;
    QString CreatedAt, UpdatedAt, DateAtivacao, DeletedAt;
    int Id = 0;
    QString Nome;
};

struct TPaymentOrder {
    int PosId = 0;
    int InstallmentType = 0;
    QString TransactionType;
    int InstallmentCount = 0;
    Currency Amount;
    QString OrderId, Description;
};

struct TPaymentData {
    int PosId = 0;
    QString IdPayment, CardholderName, Brand, NSU, AuthorizationCode, AuthorizationDateTime, AcquirerBanco,
        AcquirerCNPJ;
};

struct TPagamento {
    int PaymentUniqueid = 0;
    QString CreatedAt;
    int PaymentStatus = 0;
    QString PaymentMessage;
    TPaymentOrder PaymentOrder;
    TPaymentData PaymentData;
};

template <typename T>
struct TListaPaginada {
    int Total = 0, PerPage = 0, CurrentPage = 0, LastPage = 0, ToPage = 0;
    QList<T> Data;
};
using TListaClientes = TListaPaginada<TCliente>;
using TListaPOS = TListaPaginada<TPOS>;
using TListaPagamentos = TListaPaginada<TPagamento>;

struct TExcluirPOSResponse {
    QString Message;
};

struct TRejeitarPagamentoResponse {
    bool Status = false;
    QString Message;
    TPagamento Data;
};

struct TDadosCliente {
    int Ativo = 0;
    QString CNPJ_CPF, NomeEmpresa, Contato;
    int LimitePOS = 0;
    QString SitefEmpresa, SitefCNPJ_CPF, SitefBanco;
};

struct TNovoPagamento {
    QString ClienteChave;
    int POSId = 0; // 0 sends a null terminal
    QString TransactionType;
    int InstallmentCount = 0;
    int InstallmentType = 0;
    Currency Amount;
    QString OrderID, Description;
};

struct TFiltroPagamentos {
    QString ClienteChave;
    int POSId = 0;
    QString OrderID;
    int Page = 0;
    QDate DataInicial, DataFinal; // invalid: left out
};

class TDTSuperTEF {
public:
    // No default address: the module always sets it from the company settings.
    QString BaseURL;
    QString Token;
    // Trusted in place of the system's roots (tests only).
    QString ArquivoCA;
    int TempoLimiteMs = 30000;
    void SetToken(const QString& token) { Token = token; }

    TCliente CriarCliente(const TDadosCliente& c);
    std::optional<Json> CriarClienteJSON(const TDadosCliente& c);
    TListaClientes ListarClientes();
    std::optional<Json> ListarClientesJSON();
    TCliente DetalharCliente(const QString& chave);
    std::optional<Json> DetalharClienteJSON(const QString& chave);
    TCliente AtualizarCliente(const QString& chave, const TDadosCliente& c);
    std::optional<Json> AtualizarClienteJSON(const QString& chave, const TDadosCliente& c);

    TPOS CriarPOS(const QString& clienteChave, const QString& nome);
    std::optional<Json> CriarPOSJSON(const QString& clienteChave, const QString& nome);
    TListaPOS ListarPOS(const QString& clienteChave);
    std::optional<Json> ListarPOSJSON(const QString& clienteChave);
    TPOS DetalharPOS(int posId);
    std::optional<Json> DetalharPOSJSON(int posId);
    TPOS AtualizarPOS(int posId, const QString& clienteChave, const QString& nome);
    std::optional<Json> AtualizarPOSJSON(int posId, const QString& clienteChave, const QString& nome);
    TExcluirPOSResponse ExcluirPOS(int posId, const QString& clienteChave);
    std::optional<Json> ExcluirPOSJSON(int posId, const QString& clienteChave);

    TPagamento CriarPagamento(const TNovoPagamento& p);
    std::optional<Json> CriarPagamentoJSON(const TNovoPagamento& p);
    TListaPagamentos ListarPagamentos(const TFiltroPagamentos& f);
    std::optional<Json> ListarPagamentosJSON(const TFiltroPagamentos& f);
    TPagamento DetalharPagamento(int uniqueId);
    std::optional<Json> DetalharPagamentoJSON(int uniqueId);
    TRejeitarPagamentoResponse RejeitarPagamento(int uniqueId);
    std::optional<Json> RejeitarPagamentoJSON(int uniqueId);

    // Missing keys and nulls: empty text, 0, false, 0.
    static QString LerTexto(const Json& o, const char* chave);
    static int LerInteiro(const Json& o, const char* chave);
    static bool LerLogico(const Json& o, const char* chave);
    static Currency LerReal(const Json& o, const char* chave);
    // The text of a JSON value as the service means it: a string as it is, anything else as JSON.
    static QString TextoDoValor(const Json& v);
    // Percent-encodes every UTF-8 byte except letters, digits and "-._~".
    static QString CodificarURL(const QString& texto);
    // The path of a payment listing with its query.
    static QString CaminhoListarPagamentos(const TFiltroPagamentos& f);

    static TCliente LerCliente(const Json& o);
    static TPOS LerPOS(const Json& o);
    static TPagamento LerPagamento(const Json& o);

private:
    std::optional<Json> Executar(const char* metodo, const QString& caminho, const Json* corpo = nullptr);
};

// A JSON answer body as an object; none when it is not JSON, not an object or nested deeper than
// kNiveisJSON.
std::optional<Json> ObjetoJSON(const QByteArray& corpo);

} // namespace kalvo::smartpos
