/*
 * Drives the four PIX recurrence resources at a PSP, /rec, /solicrec, /locrec and /cobr, with one
 * class each on top of TKvPixEndPoint. A call logs itself, checks any required arguments, takes
 * its body from a request record or its query from Listagem, and hands them to Executar with the
 * HTTP status it expects. Only when Executar returns true is the answer parsed into a result
 * record. The caller therefore fills the request record before a create or revise call and reads
 * the result record after a true return; after a false one these methods have written nothing
 * there, so it may still hold an earlier answer.
 */
#include "payments/pix/psp/KvPixEndPointsRecorrencia.h"

#include "payments/pix/api/KvPIXSchemaLivre.h"
#include "payments/pix/api/KvPIXSchemasLocation.h"
#include "payments/pix/api/KvPIXSchemasPaginacao.h"
#include "payments/pix/psp/KvPSP.h"

namespace kalvo::pix {

namespace {

// A record nobody has read yet is still null and is skipped, not created. An existing one is
// emptied in place and not destroyed, so a reference taken from a getter earlier stays usable
// after Clear.
template <class T>
void Limpar(const std::unique_ptr<T>& r)
{
    if (r)
        r->Clear();
}

// Spaces alone count as missing, to match the trimmed() applied to the ids before they are sent:
// an id of two spaces would otherwise end up as an empty path segment.
bool Branco(const QString& t)
{
    return t.trimmed().isEmpty();
}

// Serves the log lines only; the query gets the bool itself through TKvListagemPIX.
QString Booleano(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

TKvPixEndPointRec::TKvPixEndPointRec(TKvPSP* AOwner) : TKvPixEndPoint(AOwner, QStringLiteral("/rec")) {}
// The destructor is defined here because deleting the unique_ptr records needs their complete
// type, which this file includes.
TKvPixEndPointRec::~TKvPixEndPointRec() = default;

// Reading a getter is what brings its record into being, so even a read without a write turns a
// null request record into an empty one for the next CorpoDe.
TKvPIXSchemaLivre& TKvPixEndPointRec::RecorrenciaSolicitada() { return Feito(solicitada_); }
TKvPIXSchemaLivre& TKvPixEndPointRec::RecorrenciaGerada() { return Feito(gerada_); }
TKvPIXSchemaLivre& TKvPixEndPointRec::RecorrenciaRevisada() { return Feito(revisada_); }
TKvPIXSchemaLivre& TKvPixEndPointRec::RecorrenciaCompleta() { return Feito(completa_); }
TKvPIXSchemaLivre& TKvPixEndPointRec::RecorrenciasConsultadas() { return Feito(consultadas_); }

void TKvPixEndPointRec::Clear()
{
    Limpar(solicitada_);
    Limpar(gerada_);
    Limpar(revisada_);
    Limpar(completa_);
    Limpar(consultadas_);
}

bool TKvPixEndPointRec::CriarRecorrencia()
{
    RegistrarLog(QStringLiteral("CriarRecorrencia"));
    // Passes the raw pointer and not RecorrenciaSolicitada(), because the getter would create the
    // record: this way CorpoDe can tell a request never filled in (null) from one that exists.
    const QString corpo = CorpoDe(solicitada_.get(), "RecorrenciaSolicitada");
    QString resposta;
    if (!Executar(QStringLiteral("POST"), {}, {}, &corpo, 201, resposta))
        return false;
    RecorrenciaGerada().SetAsJSON(resposta);
    return true;
}

// Changes an existing recurrence with the contents of RecorrenciaRevisada. The blank check runs
// before the body is built and before anything is sent.
bool TKvPixEndPointRec::RevisarRecorrencia(const QString& aIdRec)
{
    RegistrarLog(QStringLiteral("RevisarRecorrencia(idRec: %1)").arg(aIdRec));
    ExigirParametro(Branco(aIdRec), "idRec");
    const QString corpo = CorpoDe(revisada_.get(), "RecorrenciaRevisada");
    QString resposta;
    if (!Executar(QStringLiteral("PATCH"), {aIdRec.trimmed()}, {}, &corpo, 200, resposta))
        return false;
    // The answer goes to the same record CriarRecorrencia fills, so a revision replaces what the
    // creation left there.
    RecorrenciaGerada().SetAsJSON(resposta);
    return true;
}

// Reads one recurrence into RecorrenciaCompleta, which leaves RecorrenciaGerada from an earlier
// create or revise call untouched.
bool TKvPixEndPointRec::ConsultarRecorrencia(const QString& aIdRec, const QString& aTxId)
{
    RegistrarLog(QStringLiteral("ConsultarRecorrencia(%1)").arg(aIdRec));
    ExigirParametro(Branco(aIdRec), "idRec");
    TKvParesConsulta consulta;
    // The txid is optional: a blank one leaves the query empty, while " abc " adds the pair txid
    // and abc.
    if (!Branco(aTxId))
        consulta << qMakePair(QStringLiteral("txid"), aTxId.trimmed());
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {aIdRec.trimmed()}, consulta, nullptr, 200, resposta))
        return false;
    RecorrenciaCompleta().SetAsJSON(resposta);
    return true;
}

// Lists recurrences over a period. The filters are gathered in a TKvListagemPIX and Listagem turns
// them into query pairs; the answer lands in RecorrenciasConsultadas.
bool TKvPixEndPointRec::ConsultarRecorrencias(const QDateTime& aInicio, const QDateTime& aFim, const QString& aCpfCnpj,
                                              bool aLocationPresente, TKvPIXStatusRecorrencia aStatus,
                                              const QString& aConvenio, int aPagAtual, int aItensPorPagina)
{
    // All eight values go into one arg call, which replaces the markers in a single pass, so a
    // "%1" inside a caller's text is not expanded again. That overload takes only strings, hence
    // QString::number for the two integers.
    RegistrarLog(QStringLiteral("ConsultarRecorrencias(%1, %2, %3, %4, %5, %6, %7, %8)")
                     .arg(DataHoraDeLog(aInicio), DataHoraDeLog(aFim), aCpfCnpj, Booleano(aLocationPresente),
                          StatusRecorrenciaParaTexto(aStatus), aConvenio, QString::number(aPagAtual),
                          QString::number(aItensPorPagina)));
    TKvListagemPIX l;
    l.Inicio = aInicio;
    l.Fim = aFim;
    // The flag is set whether or not aCpfCnpj holds text; an empty value is left for Listagem to
    // deal with.
    l.ComCpfCnpj = true;
    l.CpfCnpj = aCpfCnpj;
    // The PIX API filters by agreement too.
    l.ComConvenio = true;
    l.Convenio = aConvenio;
    l.NomePresenca = QStringLiteral("locationPresente");
    l.Presenca = aLocationPresente;
    // The status travels as text from the same conversion the log uses, so the log shows the value
    // handed to Listagem.
    l.Status = StatusRecorrenciaParaTexto(aStatus);
    l.PagAtual = aPagAtual;
    l.ItensPorPagina = aItensPorPagina;
    const TKvParesConsulta consulta = Listagem(l);
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {}, consulta, nullptr, 200, resposta))
        return false;
    RecorrenciasConsultadas().SetAsJSON(resposta);
    return true;
}


TKvPixEndPointSolicRec::TKvPixEndPointSolicRec(TKvPSP* AOwner) : TKvPixEndPoint(AOwner, QStringLiteral("/solicrec")) {}
TKvPixEndPointSolicRec::~TKvPixEndPointSolicRec() = default;

TKvPIXSchemaLivre& TKvPixEndPointSolicRec::SolicitacaoSolicitada() { return Feito(solicitada_); }
TKvPIXSchemaLivre& TKvPixEndPointSolicRec::SolicitacaoGerada() { return Feito(gerada_); }
TKvPIXSchemaLivre& TKvPixEndPointSolicRec::SolicitacaoCompleta() { return Feito(completa_); }
TKvPIXSchemaLivre& TKvPixEndPointSolicRec::SolicitacaoRevisada() { return Feito(revisada_); }

void TKvPixEndPointSolicRec::Clear()
{
    Limpar(solicitada_);
    Limpar(gerada_);
    Limpar(completa_);
    Limpar(revisada_);
}

// Posts SolicitacaoSolicitada, which the caller must have filled in, and keeps the answer to a 201
// in SolicitacaoGerada.
bool TKvPixEndPointSolicRec::CriarSolicitacaoConfirmacao()
{
    RegistrarLog(QStringLiteral("CriarSolicitacaoConfirmacao"));
    const QString corpo = CorpoDe(solicitada_.get(), "SolicitacaoSolicitada");
    QString resposta;
    if (!Executar(QStringLiteral("POST"), {}, {}, &corpo, 201, resposta))
        return false;
    SolicitacaoGerada().SetAsJSON(resposta);
    return true;
}

bool TKvPixEndPointSolicRec::RevisarSolicitacao(const QString& aIdSolicRec)
{
    RegistrarLog(QStringLiteral("RevisarSolicitacao(idSolicRec: %1)").arg(aIdSolicRec));
    ExigirParametro(Branco(aIdSolicRec), "idSolicRec");
    const QString corpo = CorpoDe(revisada_.get(), "SolicitacaoRevisada");
    QString resposta;
    if (!Executar(QStringLiteral("PATCH"), {aIdSolicRec.trimmed()}, {}, &corpo, 201, resposta))
        return false;
    // Shares SolicitacaoGerada with the creation, so only the latest of the two answers is kept;
    // SolicitacaoCompleta is written by ConsultarSolicitacao alone.
    SolicitacaoGerada().SetAsJSON(resposta);
    return true;
}

// Fetches one request by its id, trimmed, without body or query, into SolicitacaoCompleta.
bool TKvPixEndPointSolicRec::ConsultarSolicitacao(const QString& aIdSolicRec)
{
    RegistrarLog(QStringLiteral("ConsultarSolicitacao(%1)").arg(aIdSolicRec));
    ExigirParametro(Branco(aIdSolicRec), "idSolicRec");
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {aIdSolicRec.trimmed()}, {}, nullptr, 200, resposta))
        return false;
    SolicitacaoCompleta().SetAsJSON(resposta);
    return true;
}


TKvPixEndPointLocRec::TKvPixEndPointLocRec(TKvPSP* AOwner) : TKvPixEndPoint(AOwner, QStringLiteral("/locrec")) {}
// The header only forward-declares the three location types. The unique_ptr members need them
// complete to delete them, so this destructor cannot move into the header.
TKvPixEndPointLocRec::~TKvPixEndPointLocRec() = default;

TKvPIXRecLocationGerada& TKvPixEndPointLocRec::LocationGerada() { return Feito(gerada_); }
TKvPIXRecLocation& TKvPixEndPointLocRec::LocationCompleta() { return Feito(completa_); }
TKvPIXRecLocConsultadas& TKvPixEndPointLocRec::LocationsConsultadas() { return Feito(consultadas_); }

void TKvPixEndPointLocRec::Clear()
{
    Limpar(gerada_);
    Limpar(completa_);
    Limpar(consultadas_);
}

// Needs no request record: the POST carries neither path segment, query nor body, and the new
// location is read from the answer.
bool TKvPixEndPointLocRec::CriarLocation()
{
    RegistrarLog(QStringLiteral("CriarLocation"));
    QString resposta;
    if (!Executar(QStringLiteral("POST"), {}, {}, nullptr, 201, resposta))
        return false;
    LocationGerada().SetAsJSON(resposta);
    return true;
}

// Removes the link between a location and its recurrence, not the location itself.
bool TKvPixEndPointLocRec::DesvincularLocation(qint64 aId)
{
    RegistrarLog(QStringLiteral("DesvincularLocation(Id: %1)").arg(aId));
    // Zero stands for an id that was not given.
    ExigirParametro(aId == 0, "Id");
    QString resposta;
    // The segments name the link under the location: id 42 gives 42 and idRec after /locrec. The
    // answer is expected as 200 with a body, since the location is parsed from it below.
    if (!Executar(QStringLiteral("DELETE"), {QString::number(aId), QStringLiteral("idRec")}, {}, nullptr, 200, resposta))
        return false;
    // Overwrites the result of an earlier ConsultarLocation, as both calls fill the same record.
    LocationCompleta().SetAsJSON(resposta);
    return true;
}

bool TKvPixEndPointLocRec::ConsultarLocation(qint64 aId)
{
    RegistrarLog(QStringLiteral("ConsultarLocation(%1)").arg(aId));
    ExigirParametro(aId == 0, "Id");
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {QString::number(aId)}, {}, nullptr, 200, resposta))
        return false;
    LocationCompleta().SetAsJSON(resposta);
    return true;
}

// Lists locations over a period. This listing sets neither a CPF/CNPJ nor a status filter, so
// those fields of TKvListagemPIX keep their defaults.
bool TKvPixEndPointLocRec::ConsultarLocations(const QDateTime& aInicio, const QDateTime& aFim, bool idRecPresente,
                                              const QString& aConvenio, int aPagAtual, int aItensPorPagina)
{
    RegistrarLog(QStringLiteral("ConsultarLocations(%1, %2, %3, %4, %5, %6)")
                     .arg(DataHoraDeLog(aInicio), DataHoraDeLog(aFim), Booleano(idRecPresente), aConvenio,
                          QString::number(aPagAtual), QString::number(aItensPorPagina)));
    TKvListagemPIX l;
    l.Inicio = aInicio;
    l.Fim = aFim;
    l.ComConvenio = true;
    l.Convenio = aConvenio;
    // The PIX API filters by a linked recurrence; sent always, as locationPresente is.
    l.NomePresenca = QStringLiteral("idRecPresente");
    l.Presenca = idRecPresente;
    l.PagAtual = aPagAtual;
    l.ItensPorPagina = aItensPorPagina;
    const TKvParesConsulta consulta = Listagem(l);
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {}, consulta, nullptr, 200, resposta))
        return false;
    LocationsConsultadas().SetAsJSON(resposta);
    return true;
}


TKvPixEndPointCobR::TKvPixEndPointCobR(TKvPSP* AOwner) : TKvPixEndPoint(AOwner, QStringLiteral("/cobr")) {}
TKvPixEndPointCobR::~TKvPixEndPointCobR() = default;

TKvPIXSchemaLivre& TKvPixEndPointCobR::CobRSolicitada() { return Feito(solicitada_); }
TKvPIXSchemaLivre& TKvPixEndPointCobR::CobRGerada() { return Feito(gerada_); }
TKvPIXSchemaLivre& TKvPixEndPointCobR::CobRRevisada() { return Feito(revisada_); }
TKvPIXSchemaLivre& TKvPixEndPointCobR::CobRCompleta() { return Feito(completa_); }
TKvPIXSchemaLivre& TKvPixEndPointCobR::CobsRConsultadas() { return Feito(consultadas_); }

// Runs the base Clear as well, so the state held by TKvPixEndPoint is reset along with the five
// records.
void TKvPixEndPointCobR::Clear()
{
    TKvPixEndPoint::Clear();
    Limpar(solicitada_);
    Limpar(gerada_);
    Limpar(revisada_);
    Limpar(completa_);
    Limpar(consultadas_);
}

// Creates a recurring charge, with the txid deciding the verb. With " abc123 " the call is a PUT
// on abc123, the caller choosing the id; with a blank one it is a POST on the bare resource. Both
// expect 201 and send the same body.
bool TKvPixEndPointCobR::CriarCobranca(const QString& TxId)
{
    RegistrarLog(QStringLiteral("CriarCobrancaRecorrente(txid: %1)").arg(TxId));
    const QString corpo = CorpoDe(solicitada_.get(), "CobRSolicitada");
    // Trimmed once up front, so the choice of verb and the path segment rest on the same text.
    const QString txid = TxId.trimmed();
    QString resposta;
    if (!Executar(txid.isEmpty() ? QStringLiteral("POST") : QStringLiteral("PUT"),
                  txid.isEmpty() ? QStringList() : QStringList{txid}, {}, &corpo, 201, resposta))
        return false;
    CobRGerada().SetAsJSON(resposta);
    return true;
}

bool TKvPixEndPointCobR::RevisarCobranca(const QString& TxId)
{
    RegistrarLog(QStringLiteral("RevisarCobrancaRecorrente(txId: %1)").arg(TxId));
    ExigirParametro(Branco(TxId), "txid");
    const QString corpo = CorpoDe(revisada_.get(), "CobRRevisada");
    QString resposta;
    if (!Executar(QStringLiteral("PATCH"), {TxId.trimmed()}, {}, &corpo, 200, resposta))
        return false;
    // A revision overwrites the answer of CriarCobranca; ConsultarCobranca uses CobRCompleta
    // instead.
    CobRGerada().SetAsJSON(resposta);
    return true;
}

bool TKvPixEndPointCobR::ConsultarCobranca(const QString& TxId)
{
    RegistrarLog(QStringLiteral("ConsultarCobrancaRecorrente(txId: %1)").arg(TxId));
    ExigirParametro(Branco(TxId), "txid");
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {TxId.trimmed()}, {}, nullptr, 200, resposta))
        return false;
    CobRCompleta().SetAsJSON(resposta);
    return true;
}

// Asks for another settlement attempt of a charge on a given day. Everything needed is in the
// path, so no body is sent.
bool TKvPixEndPointCobR::SolicitarRetentativa(const QString& TxId, const QDate& aDataLiquidacao)
{
    // Formatted before the checks because the log line needs it; an invalid date gives empty text
    // here and is caught by the second ExigirParametro. Month and day are zero-padded, so the
    // segment has a fixed form.
    const QString data = aDataLiquidacao.toString(QStringLiteral("yyyy-MM-dd"));
    RegistrarLog(QStringLiteral("SolicitarRetentativa(txId: %1; data: %2)").arg(TxId, data));
    ExigirParametro(Branco(TxId), "txid");
    ExigirParametro(!aDataLiquidacao.isValid(), "DataLiquidacao");
    QString resposta;
    if (!Executar(QStringLiteral("POST"), {TxId.trimmed(), QStringLiteral("retentativa"), data}, {}, nullptr, 201,
                  resposta))
        return false;
    // Fills the same record as ConsultarCobranca, so the charge as answered here replaces the one
    // last queried.
    CobRCompleta().SetAsJSON(resposta);
    return true;
}

// Lists recurring charges over a period into CobsRConsultadas, with optional filters by
// recurrence, CPF/CNPJ, status and agreement.
bool TKvPixEndPointCobR::ConsultarCobrancas(const QDateTime& aInicio, const QDateTime& aFim, const QString& idRec,
                                            const QString& aCpfCnpj, TKvPIXStatusRegistroCobranca aStatus,
                                            const QString& aConvenio, int aPagAtual, int aItensPorPagina)
{
    RegistrarLog(QStringLiteral("ConsultarCobrancasRecorrentes(%1, %2, %3, %4, %5, %6, %7, %8)")
                     .arg(DataHoraDeLog(aInicio), DataHoraDeLog(aFim), idRec, aCpfCnpj,
                          StatusRegistroCobrancaParaTexto(aStatus), aConvenio, QString::number(aPagAtual),
                          QString::number(aItensPorPagina)));
    TKvListagemPIX l;
    l.Inicio = aInicio;
    l.Fim = aFim;
    // TKvListagemPIX gets the idRec filter through Proprias, its list of extra pairs, and a blank
    // idRec adds no pair at all.
    if (!Branco(idRec))
        l.Proprias << qMakePair(QStringLiteral("idRec"), idRec.trimmed());
    l.ComCpfCnpj = true;
    l.CpfCnpj = aCpfCnpj;
    l.ComConvenio = true;
    l.Convenio = aConvenio;
    l.Status = StatusRegistroCobrancaParaTexto(aStatus);
    l.PagAtual = aPagAtual;
    l.ItensPorPagina = aItensPorPagina;
    const TKvParesConsulta consulta = Listagem(l);
    QString resposta;
    if (!Executar(QStringLiteral("GET"), {}, consulta, nullptr, 200, resposta))
        return false;
    CobsRConsultadas().SetAsJSON(resposta);
    return true;
}

} // namespace kalvo::pix
