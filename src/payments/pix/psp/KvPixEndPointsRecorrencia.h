/*
 * Declares four endpoint classes that are used alike: fill a request record through its getter,
 * call a method that returns bool, then read the result record that method fills. Each object owns
 * its records, so a reference from a getter must not outlive the endpoint. One record can serve
 * several methods, and a later successful call then replaces the earlier answer.
 */
#pragma once

// The endpoints of the recurrence resources: recurrences, their confirmation requests, their
// locations and the recurring charges. Their records are made on first read.

#include "payments/pix/api/KvPIXTipos.h"
#include "payments/pix/api/KvPIXSchemasLivres.h"
#include "payments/pix/psp/KvPixEndPoint.h"

#include <QDate>

namespace kalvo::pix {

// Forward declarations are enough for the references and unique_ptr members below, as long as the
// destructor is defined where the types are complete.
class TKvPIXRecLocationGerada;
class TKvPIXRecLocation;
class TKvPIXRecLocConsultadas;

// Clear leaves Problema as it is (the next failed call clears it).
class TKvPixEndPointRec : public TKvPixEndPoint {
public:
    explicit TKvPixEndPointRec(TKvPSP* AOwner);
    ~TKvPixEndPointRec() override;

    TKvPIXRecSolicitada& RecorrenciaSolicitada();
    TKvPIXRecGerada& RecorrenciaGerada();
    TKvPIXRecRevisada& RecorrenciaRevisada();
    TKvPIXRecCompleta& RecorrenciaCompleta();
    TKvPIXRecsConsultadas& RecorrenciasConsultadas();

    void Clear() override;

    bool CriarRecorrencia();
    bool RevisarRecorrencia(const QString& aIdRec);
    // aTxId narrows the query and may stay blank; aIdRec is required.
    bool ConsultarRecorrencia(const QString& aIdRec, const QString& aTxId = {});
    // The period is required; the defaults stand for filters and paging not asked for.
    bool ConsultarRecorrencias(const QDateTime& aInicio, const QDateTime& aFim, const QString& aCpfCnpj = {},
                               bool aLocationPresente = false, TKvPIXStatusRecorrencia aStatus = strNENHUM,
                               const QString& aConvenio = {}, int aPagAtual = 0, int aItensPorPagina = 0);

private:
    // Null until the matching getter is first read. All five share one type, so the record names
    // in the getters must be other names for TKvPIXSchemaLivre; the definitions would not match
    // otherwise.
    std::unique_ptr<TKvPIXSchemaLivre> solicitada_, gerada_, revisada_, completa_, consultadas_;
};

class TKvPixEndPointSolicRec : public TKvPixEndPoint {
public:
    explicit TKvPixEndPointSolicRec(TKvPSP* AOwner);
    ~TKvPixEndPointSolicRec() override;

    TKvPIXSolicitacaoRecSolicitada& SolicitacaoSolicitada();
    // Same type as SolicitacaoCompleta but a separate record: this one holds the answer to a
    // create or revise call, the other the answer to a query.
    TKvPIXSolicitacaoRecCompleta& SolicitacaoGerada();
    TKvPIXSolicitacaoRecCompleta& SolicitacaoCompleta();
    TKvPIXSolicitacaoRecRevisada& SolicitacaoRevisada();

    void Clear() override;

    bool CriarSolicitacaoConfirmacao();
    bool RevisarSolicitacao(const QString& aIdSolicRec);
    bool ConsultarSolicitacao(const QString& aIdSolicRec);

private:
    std::unique_ptr<TKvPIXSchemaLivre> solicitada_, gerada_, completa_, revisada_;
};

// The one class here without a request record, since no call on locations sends a body.
class TKvPixEndPointLocRec : public TKvPixEndPoint {
public:
    explicit TKvPixEndPointLocRec(TKvPSP* AOwner);
    ~TKvPixEndPointLocRec() override;

    TKvPIXRecLocationGerada& LocationGerada();
    TKvPIXRecLocation& LocationCompleta();
    TKvPIXRecLocConsultadas& LocationsConsultadas();

    void Clear() override;

    bool CriarLocation();
    // Takes the id of the location, not of the recurrence, and leaves the answer in
    // LocationCompleta.
    bool DesvincularLocation(qint64 aId);
    bool ConsultarLocation(qint64 aId);
    bool ConsultarLocations(const QDateTime& aInicio, const QDateTime& aFim, bool idRecPresente = false,
                            const QString& aConvenio = {}, int aPagAtual = 0, int aItensPorPagina = 0);

private:
    // Distinct types, unlike the free-form records of the other classes, so they cannot be swapped
    // by mistake.
    std::unique_ptr<TKvPIXRecLocationGerada> gerada_;
    std::unique_ptr<TKvPIXRecLocation> completa_;
    std::unique_ptr<TKvPIXRecLocConsultadas> consultadas_;
};

class TKvPixEndPointCobR : public TKvPixEndPoint {
public:
    explicit TKvPixEndPointCobR(TKvPSP* AOwner);
    ~TKvPixEndPointCobR() override;

    TKvPIXCobRSolicitada& CobRSolicitada();
    TKvPIXCobRGerada& CobRGerada();
    TKvPIXCobRRevisada& CobRRevisada();
    TKvPIXCobRCompleta& CobRCompleta();
    TKvPIXCobsRConsultadas& CobsRConsultadas();

    void Clear() override;

    // With no TxId the charge is created by POST; with one, by PUT under that id.
    bool CriarCobranca(const QString& TxId = {});
    bool RevisarCobranca(const QString& TxId);
    bool ConsultarCobranca(const QString& TxId);
    // The date must be valid, and the answer lands in CobRCompleta.
    bool SolicitarRetentativa(const QString& TxId, const QDate& aDataLiquidacao);
    bool ConsultarCobrancas(const QDateTime& aInicio, const QDateTime& aFim, const QString& idRec = {},
                            const QString& aCpfCnpj = {}, TKvPIXStatusRegistroCobranca aStatus = srcNENHUM,
                            const QString& aConvenio = {}, int aPagAtual = 0, int aItensPorPagina = 0);

private:
    std::unique_ptr<TKvPIXSchemaLivre> solicitada_, gerada_, revisada_, completa_, consultadas_;
};

} // namespace kalvo::pix
