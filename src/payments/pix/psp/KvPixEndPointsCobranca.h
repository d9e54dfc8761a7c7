/*
 * Declares three endpoint objects, each holding the request and result records of one resource. A
 * caller fills a request record through its accessor, calls the operation, and reads the result
 * record when it returns true or Problema when it returns false. The records live as long as the
 * endpoint and are cleared in place when a call is made, so data needed later has to be copied
 * before the next operation.
 */
#pragma once

// The endpoints of received PIX with their refunds, of immediate charges and of charges with a
// due date. A created charge is completed and checked before it is handed on.

#include "payments/pix/api/KvPIXTipos.h"
#include "payments/pix/psp/KvPixEndPoint.h"

class QDate;

namespace kalvo::pix {

// Forward declarations are enough for the unique_ptr members and the references; code that reads a
// record includes its schema header itself.
class TKvPIX;
class TKvPIXConsultados;
class TKvPIXDevolucao;
class TKvPIXDevolucaoSolicitada;
class TKvPIXCobSolicitada;
class TKvPIXCobGerada;
class TKvPIXCobRevisada;
class TKvPIXCobCompleta;
class TKvPIXCobsConsultadas;
class TKvPIXCobVSolicitada;
class TKvPIXCobVGerada;
class TKvPIXCobVRevisada;
class TKvPIXCobVCompleta;
class TKvPIXCobsVConsultadas;

// Queries received payments, and requests or reads a refund of one payment, named by its e2eid.
// Refund answers go to Devolucao; Pix is cleared by the call, not updated.
class TKvPixEndPointPix : public TKvPixEndPoint {
public:
    explicit TKvPixEndPointPix(TKvPSP* AOwner);
    ~TKvPixEndPointPix() override;

    // These accessors are const but hand out writable records, which is how a caller fills the
    // request ones.
    TKvPIX& Pix() const { return *pix_; }
    TKvPIXConsultados& PixConsultados() const { return *pixConsultados_; }
    TKvPIXDevolucao& Devolucao() const { return *devolucao_; }
    TKvPIXDevolucaoSolicitada& DevolucaoSolicitada() const { return *devolucaoSolicitada_; }

    void Clear() override;

    bool ConsultarPix(const QString& e2eid);
    // PagAtual and ItensPorPagina are sent only when above 0, so the defaults send no paging keys.
    bool ConsultarPixRecebidos(const QDateTime& Inicio, const QDateTime& Fim, const QString& TxId = {},
                               const QString& CpfCnpj = {}, int PagAtual = 0, int ItensPorPagina = 0);
    bool SolicitarDevolucaoPix(const QString& e2eid, const QString& idDevolucao);
    bool ConsultarDevolucaoPix(const QString& e2eid, const QString& idDevolucao);

private:
    void ConferirDevolucao(const QString& e2eid, const QString& idDevolucao) const;

    std::unique_ptr<TKvPIX> pix_;
    std::unique_ptr<TKvPIXConsultados> pixConsultados_;
    std::unique_ptr<TKvPIXDevolucao> devolucao_;
    std::unique_ptr<TKvPIXDevolucaoSolicitada> devolucaoSolicitada_;
};

// Creates, revises and queries immediate charges. Its constructor passes the PSP's IsBacen on to
// the records, so the PSP must be able to answer that by then.
class TKvPixEndPointCob : public TKvPixEndPoint {
public:
    explicit TKvPixEndPointCob(TKvPSP* AOwner);
    ~TKvPixEndPointCob() override;

    TKvPIXCobSolicitada& CobSolicitada() const { return *cobSolicitada_; }
    // Filled by creation and by revision alike.
    TKvPIXCobGerada& CobGerada() const { return *cobGerada_; }
    TKvPIXCobRevisada& CobRevisada() const { return *cobRevisada_; }
    TKvPIXCobCompleta& CobCompleta() const { return *cobCompleta_; }
    TKvPIXCobsConsultadas& CobsConsultadas() const { return *cobsConsultadas_; }

    void Clear() override;

    // An empty TxId leaves the provider to assign one (POST); the answer is checked.
    bool CriarCobrancaImediata(const QString& TxId = {});
    // CobRevisada must be filled first: an empty one raises before anything is sent.
    bool RevisarCobrancaImediata(const QString& TxId);
    // Revisao 0: the current revision.
    bool ConsultarCobrancaImediata(const QString& TxId, int Revisao = 0);
    bool ConsultarCobrancas(const QDateTime& Inicio, const QDateTime& Fim, const QString& CpfCnpj = {},
                            bool LocationPresente = false, TKvPIXStatusCobranca AStatus = stcNENHUM,
                            int PagAtual = 0, int ItensPorPagina = 0);

private:
    std::unique_ptr<TKvPIXCobSolicitada> cobSolicitada_;
    std::unique_ptr<TKvPIXCobGerada> cobGerada_;
    std::unique_ptr<TKvPIXCobRevisada> cobRevisada_;
    std::unique_ptr<TKvPIXCobCompleta> cobCompleta_;
    std::unique_ptr<TKvPIXCobsConsultadas> cobsConsultadas_;
};

// Has the same shape as the immediate charges, but the caller must name every charge, since
// creation takes no empty TxId.
class TKvPixEndPointCobV : public TKvPixEndPoint {
public:
    explicit TKvPixEndPointCobV(TKvPSP* AOwner);
    ~TKvPixEndPointCobV() override;

    TKvPIXCobVSolicitada& CobVSolicitada() const { return *cobVSolicitada_; }
    TKvPIXCobVGerada& CobVGerada() const { return *cobVGerada_; }
    TKvPIXCobVRevisada& CobVRevisada() const { return *cobVRevisada_; }
    TKvPIXCobVCompleta& CobVCompleta() const { return *cobVCompleta_; }
    TKvPIXCobsVConsultadas& CobsVConsultadas() const { return *cobsVConsultadas_; }

    void Clear() override;

    bool CriarCobranca(const QString& TxId);
    bool RevisarCobranca(const QString& TxId);
    // Revisao 0 sends no revision key.
    bool ConsultarCobranca(const QString& TxId, int Revisao = 0);
    bool ConsultarCobrancas(const QDateTime& aInicio, const QDateTime& aFim, const QString& aCpfCnpj = {},
                            bool aLocationPresente = false, TKvPIXStatusCobranca aStatus = stcNENHUM,
                            int aPagAtual = 0, int aItensPorPagina = 0);

private:
    std::unique_ptr<TKvPIXCobVSolicitada> cobVSolicitada_;
    std::unique_ptr<TKvPIXCobVGerada> cobVGerada_;
    std::unique_ptr<TKvPIXCobVRevisada> cobVRevisada_;
    std::unique_ptr<TKvPIXCobVCompleta> cobVCompleta_;
    // Holds the answer of the last successful listing until the next call clears it.
    std::unique_ptr<TKvPIXCobsVConsultadas> cobsVConsultadas_;
};

} // namespace kalvo::pix
