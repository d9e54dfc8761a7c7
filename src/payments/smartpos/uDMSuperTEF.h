#pragma once

// The smart-POS card service as the program uses it: the company's settings, the shop's client
// record with its terminals, creating a payment, its status at the service's pace, its
// cancellation, the approved payment written into the sale's payment row, and a period of
// payments brought up to date in the database. Main thread only.

#include "payments/smartpos/DTSuperTEF.h"

#include <QDateTime>
#include <QHash>
#include <QVector>

namespace kalvo::smartpos {

// Every wait of the module and its payment screen; tests give a virtual one.
class TRelogio {
public:
    virtual ~TRelogio() = default;
    virtual qint64 AgoraMs() = 0;
    // Processes pending events while it waits.
    virtual void Esperar(int ms) = 0;
};
TRelogio& RelogioDoSistema();

struct TPosDispositivo {
    int Id = 0;
    int Status = 0; // 1: active
    QString Banco, Chave;
    int ClienteId = 0;
    QDateTime CreatedAt, UpdatedAt, DataAtivacao;
    QString Nome;
};

struct TClienteTEF {
    int Id = 0;
    bool Status = false;
    int Ativo = 0;
    QString Chave, CNPJ_CPF, NomeEmpresa, Contato;
    int LimitePOS = 0;
    QDateTime CreatedAt;
    QString SitefEmpresa, SitefCnpjCpf, SitefBanco;
    QVector<TPosDispositivo> POS;
};

// Payment statuses of the service as the program reads them.
enum : int { stsPendente = 1, stsAprovado = 4, stsCancelado = 5, stsNaoEncontrado = 999 };

// "2025-03-01T10:20:30.000000Z" and "2025-03-01 10:20:30"; invalid when it does not read.
QDateTime DataHoraJSON(const Json& o, const char* chave);
// The status of a detail answer: 1, 4, 5 or 999. Throws when "payment_status" is no integer.
int StatusDoDetalhe(const Json& o);
// What is missing of the three settings, in the operator's words; empty when none.
QStringList ConfiguracoesQueFaltam(const QString& baseUrl, const QString& token, const QString& chave);

class TDMSuperTEF {
public:
    explicit TDMSuperTEF(TRelogio* relogio = nullptr);

    TDTSuperTEF DTUniSuperTEF;
    TClienteTEF ClienteTEF;

    // From the company row when the central data module is there; else the values stay.
    void RecarregarConfig();
    // For tests and the configuration centre's check: the three settings as given.
    void DefinirConfig(const QString& baseUrl, const QString& token, const QString& chave);
    QString MotivoFalhaConfig();
    TClienteTEF LoadClientTEF();
    bool LoadClientPOS();
    int AddPagamento_RetornaID(int posId, int tipoTransacao, bool imprimirComprovante, const QString& descricao,
                               const QString& orderId, Currency valor, int parcelas, int tipoParcelamento);
    std::optional<Json> GetPaymentDetail(int payUniqueId, bool esperarIntervalo);
    int GetPaymentStatus(int payUniqueId);
    bool CancelarPagamentoSolicitado(int payUniqueId);
    bool SalvarDadosTEF(int uniqueIdPagamento, qint64 vendasMasterId, qint64 vendasFpgCodigo);
    std::optional<Json> ListarPagamentosPeriodoJSON(const QDate& dataInicial, const QDate& dataFinal, int page,
                                                    const QString& orderId = {}, int posId = 0);
    int SincronizarPagamentosPeriodo(const QDate& dataInicial, const QDate& dataFinal);
    QString ResumoPagamentoTEF(int payUniqueId);

    TRelogio& Relogio() const { return *relogio_; }
    static constexpr int IntervaloConsultaMs = 4500;

private:
    QString Base() const;
    // The answer text without the token, for the log.
    QString SemToken(QString texto) const;
    void RegistrarFalhaConsulta(int id, const QString& motivo);

    TRelogio* relogio_;
    QString baseUrl_, token_, chave_;
    QString ultimaFalha_;
    QHash<int, qint64> ultimaConsulta_;
};

extern TDMSuperTEF* DMSuperTEF;

} // namespace kalvo::smartpos
