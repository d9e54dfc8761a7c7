#pragma once

// The financial reconciliation event (ECONF) of an authorised NFC-e: the card payments that no
// integrated card solution took are reported afterwards. Each report is a CONC_FINANCEIRA row
// with its payments in CONC_FINANCEIRA_DET, sent through the NF-e engine, with a trail of its
// own in "LogECONF.txt" in the program folder.

#include "base/Currency.h"
#include "nfe/model/KvNFeTipos.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace kalvo {

namespace nfe {
class TKvNFe;
struct TdetPagCollectionItem;
} // namespace nfe

struct TResultadoECONF {
    bool Ok = false;
    QString Protocolo;
    int CodStatus = 0;
    QString Mensagem;
    QString Erro;
    qint64 FkConc = 0; // the CONC_FINANCEIRA row, 0 when none
};

// One reported card payment as the sale's payment line holds it.
struct TPagamentoECONF {
    QString Tipo; // "C" credit card, "E" debit card
    Currency Valor;
    QDateTime DataPagamento; // null when the line has none
    QString Autorizacao;
    QString CnpjAdquirente;
    QString CnpjPagador;
    nfe::TBandeiraCartao Bandeira = nfe::TBandeiraCartao::bcOutros; // already resolved
};

// The event's payment group. The payer, its state, the acquirer, the network and the
// authorisation go in only when the payer document (the line's, else the issuer's) is a CNPJ:
// 14 characters not beginning with "000", which is how a CPF padded to 14 looks.
void PreencherGrupoECONF(nfe::TdetPagCollectionItem& grupo, const TPagamentoECONF& pagamento,
                         const QString& cnpjEmitente, const QString& ufEmitente, const QDateTime& agora);

// Appends "yyyy-mm-dd hh:nn:ss text" to LogECONF.txt; a failure is ignored.
void GravarLogECONF(const QString& texto, const QDateTime& quando = {});

class TDmECONF {
public:
    // Without an engine, the fiscal data module's; without a configuration step, the module's
    // ConfiguraNFe("NFCe", "EVENTO") before each send.
    explicit TDmECONF(nfe::TKvNFe* kv = nullptr, std::function<void()> configurar = {});
    ~TDmECONF();
    TDmECONF(const TDmECONF&) = delete;
    TDmECONF& operator=(const TDmECONF&) = delete;

    // Neither raises: the result's Erro and the trail carry the reason.
    TResultadoECONF EnviarECONF(qint64 AFkVenda);
    TResultadoECONF CancelarECONF(qint64 AFkConc);

    // The clock of the event, its rows and the trail.
    std::function<QDateTime()> Agora;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Created on first use over the fiscal data module and kept until exit.
TDmECONF& ObterDmECONF();

} // namespace kalvo
